// Preloaded into the sanitized program by the leak-check test: it loses one block as the
// program starts, so the program's own leak check at exit must report it, whatever the
// program does about its leak check itself.
#include <pthread.h>
#include <cstdlib>
#include <cstring>

namespace
{
__attribute__ ((noinline)) void* loseABlockForTheLeakCheck (void*)
{
    auto* volatile block = std::malloc (48);
    std::memset (block, 1, 48);
    return nullptr;
}

// On a thread of its own that has ended: no copy of the block's address is left on a
// stack the leak check looks through.
__attribute__ ((constructor)) void loseABlockAsTheProgramStarts()
{
    pthread_t thread;
    if (pthread_create (&thread, nullptr, loseABlockForTheLeakCheck, nullptr) == 0)
        pthread_join (thread, nullptr);
}
}
