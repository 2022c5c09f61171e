// Feeds arbitrary bytes to the extraction of a downloaded update: whatever the archive
// holds, nothing may be written outside its staging folder.
#include "FuzzFolders.h"
#include "updates/StagedInstall.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzz_support::ScratchFolder scratch;
    const auto installFolder = scratch.root.getChildFile ("install");
    installFolder.createDirectory();

    {
        StagedInstall staged ({ installFolder });
        // Where files land is checked here, not whether they reach the disk: a sync of
        // each would slow every input.
        staged.syncToDisk = [] (const juce::File&) { return true; };
        staged.extract (juce::MemoryBlock (data, size));

        const auto staging = installFolder.getChildFile (StagedInstall::workFolderName).getChildFile ("staged");
        fuzz_support::expectEverythingInside (scratch.root, staging.isDirectory() ? staging : installFolder);
    }

    return 0;
}
