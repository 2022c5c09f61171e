/*
 * Tests the watcher that polls the modification times of a watched preset and of the main setup
 * that goes with it. It calls onChange once for each poll that sees a time newer than the newest
 * seen so far. Times are set with utimensat to exact offsets from a fixed second count, sub-second
 * part included, so results do not depend on the clock or on how quickly files are written. Tests
 * call checkForChanges directly, or pump the message loop to let the watcher's own timer poll.
 */
#include "document/OutputSetupWatcher.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace testing_support;

namespace
{
// A fixed second count that all test times are offset from, so every expected time is exact.
const juce::int64 baseSeconds = 1700000000;

// Sets the modification time to baseSeconds + seconds, plus a sub-second part.
void setTime (const juce::File& file, int seconds, long nanoseconds = 0)
{
    // utimensat sets the access time and the modification time together; both get the same value
    // here. With AT_FDCWD and a full path, the directory descriptor plays no part.
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = (time_t) (baseSeconds + seconds);
    times[0].tv_nsec = times[1].tv_nsec = nanoseconds;
    ASSERT_EQ (0, ::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0));
}

struct WatchedSetup
{
    // The documents folder sits inside testHome, with the preset in the folder that main setup
    // names by "Wall".
    juce::File resolume = testHome().getChildFile ("Documents/Resolume Arena");
    juce::File mainSetup = resolume.getChildFile ("Preferences/AdvancedOutput.xml");
    juce::File preset = resolume.getChildFile ("Presets/Advanced Output/Wall.xml");
    OutputSetupWatcher watcher;
    int changes = 0;

    WatchedSetup()
    {
        writeFixture (mainSetup, "<XmlState presetFile=\"Wall\"/>");
        writeFixture (preset, "<XmlState/>");
        // Both files start at offset 0 before watch() runs, so the times the watcher starts from
        // are known.
        setTime (mainSetup, 0);
        setTime (preset, 0);
        // The counter is attached before watch(), so any call that watching itself triggers would
        // be counted.
        watcher.onChange = [this] { ++changes; };
        watcher.watch (preset);
    }
};
}

TEST (OutputSetupWatcher, ReadsModificationTimesWithTheirSubSecondPart)
{
    auto file = writeFixture (testHome().getChildFile ("a.xml"), "x");
    setTime (file, 0, 250000000);
    // 250,000,000 ns adds 250 ms to the millisecond count, and a missing file or empty File reads
    // as 0.
    EXPECT_EQ (baseSeconds * 1000 + 250, OutputSetupWatcher::getModificationTime (file));
    EXPECT_EQ (0, OutputSetupWatcher::getModificationTime (testHome().getChildFile ("missing.xml")));
    EXPECT_EQ (0, OutputSetupWatcher::getModificationTime (juce::File()));
}

TEST (OutputSetupWatcher, ReportsANewerPresetAndANewerMainSetup)
{
    WatchedSetup s;
    EXPECT_TRUE (s.watcher.isWatching());

    s.watcher.checkForChanges();
    EXPECT_EQ (0, s.changes);

    setTime (s.preset, 1);
    s.watcher.checkForChanges();
    EXPECT_EQ (1, s.changes);

    s.watcher.checkForChanges();
    EXPECT_EQ (1, s.changes) << "a time already seen is no change";

    setTime (s.mainSetup, 2);
    s.watcher.checkForChanges();
    EXPECT_EQ (2, s.changes);
}

TEST (OutputSetupWatcher, BothFilesChangingBeforeOnePollReportOnce)
{
    WatchedSetup s;
    setTime (s.preset, 1);
    setTime (s.mainSetup, 1);
    s.watcher.checkForChanges();
    EXPECT_EQ (1, s.changes);
}

TEST (OutputSetupWatcher, AChangeWithinTheSameSecondIsSeen)
{
    WatchedSetup s;
    setTime (s.preset, 0, 500000000);
    s.watcher.checkForChanges();
    EXPECT_EQ (1, s.changes);
}

TEST (OutputSetupWatcher, UnchangedOlderOrVanishedFilesReportNothing)
{
    WatchedSetup s;
    // A time older than the newest seen counts as no change.
    setTime (s.preset, -1);
    s.watcher.checkForChanges();
    EXPECT_EQ (0, s.changes);

    setTime (s.preset, 3);
    s.watcher.checkForChanges();
    ASSERT_EQ (1, s.changes);

    ASSERT_TRUE (s.preset.deleteFile());
    // A deleted file reports nothing.
    s.watcher.checkForChanges();
    EXPECT_EQ (1, s.changes);

    writeFixture (s.preset, "<XmlState/>");
    setTime (s.preset, 2);
    s.watcher.checkForChanges();
    EXPECT_EQ (1, s.changes) << "a file back with an older time than the last seen";

    setTime (s.preset, 4);
    s.watcher.checkForChanges();
    EXPECT_EQ (2, s.changes);
}

TEST (OutputSetupWatcher, WatchReplacesTheWatchedFiles)
{
    WatchedSetup s;
    auto other = writeFixture (testHome().getChildFile ("Elsewhere/a/b/c.xml"), "<XmlState/>");
    setTime (other, 0);
    // Watching a file elsewhere drops both earlier files, so their newer times below report
    // nothing.
    s.watcher.watch (other);

    setTime (s.preset, 5);
    setTime (s.mainSetup, 5);
    s.watcher.checkForChanges();
    EXPECT_EQ (0, s.changes);

    setTime (other, 5);
    s.watcher.checkForChanges();
    EXPECT_EQ (1, s.changes);
}

TEST (OutputSetupWatcher, TheTimerPollsOnItsOwn)
{
    WatchedSetup s;
    setTime (s.preset, 1);
    // The timer must fire within 3 s without the test calling checkForChanges.
    EXPECT_TRUE (pumpUntil ([&] { return s.changes == 1; }, 3000));
}

// Every rebuild of the model (an undo, a redo, held down as key repeats) watches the setup
// in use again: a change the poll has not seen yet is still reported, and the poll keeps
// its beat however often that comes.
TEST (OutputSetupWatcher, WatchingTheSameFilesAgainNeitherHidesAChangeNorHoldsOffThePoll)
{
    struct Case
    {
        const char* name;
        bool pollByTimer;   // else: the test polls, after the files are watched again
    };

    // The first case polls by hand after watching again; the second re-watches every 100 ms and
    // relies on the timer alone.
    for (const Case c : { Case { "polled after watching again", false }, Case { "watched again every 100 ms", true } })
    {
        SCOPED_TRACE (c.name);
        WatchedSetup s;
        setTime (s.preset, 1);

        if (c.pollByTimer)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 2500;
            while (s.changes == 0 && juce::Time::getMillisecondCounter() < deadline)
            {
                s.watcher.watch (s.preset);
                pumpFor (100);
            }
        }
        else
        {
            s.watcher.watch (s.preset);
            s.watcher.checkForChanges();
        }

        EXPECT_EQ (1, s.changes);
    }
}
