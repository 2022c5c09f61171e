#pragma once

#include <juce_events/juce_events.h>
#include <functional>
#include <map>

/** Polls, once a second, the modification times of Resolume Arena's output-setup
    file in use and of its main setup file, and reports when either became newer. */
class OutputSetupWatcher : private juce::Timer
{
public:
    OutputSetupWatcher() = default;
    ~OutputSetupWatcher() override;

    /** Watches setupFile and the main setup file "Preferences/AdvancedOutput.xml" of the
        Resolume folder three levels above it, and no other; a file watched already keeps
        the time last seen. Starts the one-second poll unless it runs. */
    void watch (const juce::File& setupFile);

    /** One poll: records newer times and calls onChange once when any grew.
        The timer runs this; tests call it directly. */
    void checkForChanges();

    /** The file's modification time in milliseconds, with its sub-second part;
        0 when the path is empty or the file can't be read. */
    static juce::int64 getModificationTime (const juce::File& file);

    bool isWatching() const { return isTimerRunning(); }

    /** Called on the message thread when a watched file became newer. */
    std::function<void()> onChange;

private:
    void timerCallback() override;

    // One entry per file; paths that differ only in case are one file, as on macOS.
    struct PathLessIgnoringCase
    {
        bool operator() (const juce::File& a, const juce::File& b) const
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
        }
    };

    std::map<juce::File, juce::int64, PathLessIgnoringCase> modificationTimes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputSetupWatcher)
};
