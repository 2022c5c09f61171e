// The preview menu's tests open OpenGL contexts. Mesa unloads its driver with the
// last context, after which the leak checker can no longer name (and so suppress)
// the driver's own allocations: the driver is loaded once more and never unloaded.
#include <dlfcn.h>
#include <initializer_list>

namespace
{
const bool glDriverKept = []
{
    for (auto* path : { "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                        "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so" })
        if (dlopen (path, RTLD_NOW | RTLD_NODELETE) != nullptr)
            return true;
    return false;
}();
}
