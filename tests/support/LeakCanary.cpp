// A sanitized program that loses one block a system library handed it and exits, for the
// leak-check test: it is started as the tests start the program, so the leak check at exit
// must report it. The argument names the library: "x11" or "glib". It prints the
// sanitizers' options it was given first.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{
using Losing = void (*)();

// Each block is lost on a thread of its own that has ended: no copy of its address is
// left on a stack the leak check looks through.
void* runLosing (void* losing)
{
    reinterpret_cast<Losing> (losing)();
    return nullptr;
}

__attribute__ ((noinline)) void loseWhatX11Gave()
{
    char text[] = "lost";
    char* list[] = { text };
    XTextProperty property;
    XStringListToTextProperty (list, 1, &property);
}

__attribute__ ((noinline)) void loseWhatGlibGave()
{
    // Looked up rather than linked: the build needs no glib of its own.
    if (auto* glib = dlopen ("libglib-2.0.so.0", RTLD_NOW | RTLD_NODELETE))
        if (auto* copy = reinterpret_cast<char* (*) (const char*)> (dlsym (glib, "g_strdup")))
            copy ("lost");
}
}

int main (int argc, char** argv)
{
    for (auto* name : { "ASAN_OPTIONS", "LSAN_OPTIONS" })
        std::printf ("%s\n", std::getenv (name) != nullptr ? std::getenv (name) : "");
    std::fflush (stdout);

    const char* what = argc > 1 ? argv[1] : "";
    Losing losing = std::strcmp (what, "x11") == 0  ? loseWhatX11Gave
                  : std::strcmp (what, "glib") == 0 ? loseWhatGlibGave
                                                    : nullptr;
    if (losing == nullptr)
    {
        std::fprintf (stderr, "usage: leak_canary x11|glib\n");
        return 2;
    }
    pthread_t thread;
    if (pthread_create (&thread, nullptr, runLosing, reinterpret_cast<void*> (losing)) != 0)
        return 3;
    pthread_join (thread, nullptr);
    return 0;
}
