// Feeds arbitrary bytes to the unpacking of the plug-in archive: whatever the archive
// holds, nothing may be written outside its staging folder.
#include "FuzzFolders.h"
#include "document/PluginArchive.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzz_support::ScratchFolder scratch;
    const auto staging = scratch.root.getChildFile ("staging");
    staging.createDirectory();

    PluginArchive::unpack (data, size, staging);
    fuzz_support::expectEverythingInside (scratch.root, staging);
    return 0;
}
