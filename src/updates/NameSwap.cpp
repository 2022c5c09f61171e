/*
 * Calls the platform's exchange-rename and sorts failures by errno. Errors meaning the system or
 * file system lacks the feature become unsupported; any other error becomes failed.
 */
#include "updates/NameSwap.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace NameSwap
{
Outcome swap (const juce::File& a, const juce::File& b)
{
    const auto firstPath = a.getFullPathName(), secondPath = b.getFullPathName();
    const auto* first = firstPath.toRawUTF8();
    const auto* second = secondPath.toRawUTF8();

   #if JUCE_MAC
    if (::renamex_np (first, second, RENAME_SWAP) == 0)
        return Outcome::swapped;

    return errno == ENOTSUP || errno == EINVAL ? Outcome::unsupported : Outcome::failed;
   #elif JUCE_LINUX
    if (::renameat2 (AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE) == 0)
        return Outcome::swapped;

    return errno == EINVAL || errno == ENOSYS ? Outcome::unsupported : Outcome::failed;
   #else
    juce::ignoreUnused (first, second);
    // Other platforms always report unsupported.
    return Outcome::unsupported;
   #endif
}
}
