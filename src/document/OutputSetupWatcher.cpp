/*
 * Polls the modification times of a setup file and of a main setup file found from its location,
 * and calls onChange when either has grown. watch rebuilds the map of watched files, keeping times
 * already recorded, and starts a one-second timer. Each tick runs checkForChanges, which raises
 * the stored times to the current ones. getModificationTime reads the time with stat, in
 * milliseconds.
 */
#include "document/OutputSetupWatcher.h"

#include <sys/stat.h>

OutputSetupWatcher::~OutputSetupWatcher()
{
    stopTimer();
}

// Every rebuild of the model watches again: a file already watched keeps the time last
// seen, so a change between two polls is still reported, and a running poll keeps its beat.
void OutputSetupWatcher::watch (const juce::File& setupFile)
{
    // The map is built fresh, so files no longer watched drop out. An empty path leaves it empty,
    // and the timer still runs.
    decltype (modificationTimes) watched;

    if (setupFile.getFullPathName().isNotEmpty())
    {
        // Three folders up from the setup file: "/R/Output/Sub/x.xml" gives
        // "/R/Preferences/AdvancedOutput.xml".
        auto mainSetupFile = setupFile.getParentDirectory().getParentDirectory().getParentDirectory()
                                 .getChildFile ("Preferences/AdvancedOutput.xml");

        for (auto& file : { setupFile, mainSetupFile })
        {
            const auto known = modificationTimes.find (file);
            watched[file] = known != modificationTimes.end() ? known->second : getModificationTime (file);
        }
    }

    modificationTimes = std::move (watched);

    if (! isTimerRunning())
        startTimer (1000);
}

void OutputSetupWatcher::timerCallback()
{
    checkForChanges();
}

void OutputSetupWatcher::checkForChanges()
{
    bool changed = false;

    for (auto& [file, recorded] : modificationTimes)
    {
        auto now = getModificationTime (file);

        // Only growth counts. A file that vanishes reads as 0 and is never reported, while one
        // that appears goes from 0 to its time and is reported.
        if (now > recorded)
        {
            recorded = now;
            changed = true;
        }
    }

    if (changed && onChange)
        onChange();
}

juce::int64 OutputSetupWatcher::getModificationTime (const juce::File& file)
{
    auto path = file.getFullPathName();

    if (path.isEmpty())
        return 0;

    struct stat info;

    if (::stat (path.toRawUTF8(), &info) != 0)
        return 0;

   #if JUCE_MAC
    const auto& time = info.st_mtimespec;
   #else
    const auto& time = info.st_mtim;
   #endif

    return (juce::int64) time.tv_sec * 1000 + (juce::int64) time.tv_nsec / 1000000;
}
