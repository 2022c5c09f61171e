#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz_support
{
/** A fresh, empty folder for one input, removed again when the object goes. */
struct ScratchFolder
{
    ScratchFolder()
    {
        root.deleteRecursively();
        root.createDirectory();
    }

    ~ScratchFolder() { root.deleteRecursively(); }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("quillmere-fuzz-" + juce::String ((int) ::getpid()));
};

/** Stops the run when anything below root lies outside allowed, or is a link. */
inline void expectEverythingInside (const juce::File& root, const juce::File& allowed)
{
    for (auto& item : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        const bool inside = item == allowed || item.isAChildOf (allowed) || allowed.isAChildOf (item);

        if (! inside || item.isSymbolicLink())
        {
            std::fprintf (stderr, "written outside its staging folder: %s\n", item.getFullPathName().toRawUTF8());
            std::abort();
        }
    }
}
}
