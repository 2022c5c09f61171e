// Linked into the test programs that open OpenGL contexts. Mesa unloads its driver
// when the last context closes; the leak checker then cannot name the driver's own
// allocations, and so cannot suppress them. Loading the driver once more, never to
// be unloaded, keeps its name known.
#include <dlfcn.h>
#include <initializer_list>

namespace
{
const bool driverKept = []
{
    for (auto* path : { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                        "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so" })
        if (dlopen (path, RTLD_NOW | RTLD_NODELETE) != nullptr)
            return true;
    return false;
}();
}
