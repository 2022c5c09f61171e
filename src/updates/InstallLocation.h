#pragma once

#include <juce_core/juce_core.h>

/** The folder that an update archive is installed into, and the executable
    that starts the installed program. The archive's top-level entries replace
    the folder's entries of the same names. */
struct InstallLocation
{
    juce::File folder;

    /** The executable, relative to the folder: "Quillmere.app/Contents/MacOS/Quillmere"
        on macOS, "Quillmere" elsewhere. */
    static juce::String executablePath();

    juce::File executable() const { return folder.getChildFile (executablePath()); }

    bool isValid() const { return folder != juce::File() && folder.isDirectory(); }

    /** The location of the running program, or an invalid one when the running
        executable does not sit where an installation puts it. */
    static InstallLocation ofExecutable (const juce::File& runningExecutable);
};
