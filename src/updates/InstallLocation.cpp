/*
 * Finds the install folder of a running executable by checking that its path ends in
 * executablePath, then taking the folder above those names.
 */
#include "updates/InstallLocation.h"

juce::String InstallLocation::executablePath()
{
   #if JUCE_MAC
    return "Quillmere.app/Contents/MacOS/Quillmere";
   #else
    return "Quillmere";
   #endif
}

InstallLocation InstallLocation::ofExecutable (const juce::File& runningExecutable)
{
    // Walk up from the executable, checking each name on the way.
    juce::StringArray names;
    names.addTokens (executablePath(), "/", {});

    auto file = runningExecutable;

    // Names are matched from the last back. On macOS, /A/Quillmere.app/Contents/MacOS/Quillmere
    // passes four checks and leaves /A.
    for (int i = names.size(); --i >= 0;)
    {
        if (file.getFileName() != names[i])
            return {};

        file = file.getParentDirectory();
    }

    InstallLocation location;
    location.folder = file;
    return location.isValid() ? location : InstallLocation();
}
