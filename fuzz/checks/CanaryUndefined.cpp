// Overflows a signed integer on one input: the fuzz run checks with it that undefined
// behaviour stops a target and fails the run, rather than landing in a log.
#include <climits>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 4 && std::memcmp (data, "UB!!", 4) == 0)
    {
        volatile int largest = INT_MAX;
        return largest + (int) size > 0 ? 0 : 0;
    }
    return 0;
}
