/*
 * Checks the test harness itself. Each test gets a temporary home that holds the documents folder,
 * and a desktop component really paints while messages are pumped. pumpUntil stops at its
 * condition or times out. A forked child can start timers even when the timer lock was held at the
 * fork, and the compiled-in assets are present and readable.
 */
#include "TestHelpers.h"

#include <QuillmereAssets.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

using namespace testing_support;

// The framework's timer thread takes this lock for a moment at every turn of its loop.
extern juce::CriticalSection jucesTimerLock asm ("_ZN4juce5Timer11TimerThread4lockE");

TEST (Harness, HomeIsATemporaryFolderForEachTest)
{
    auto home = testHome();
    EXPECT_TRUE (home.isDirectory());
    EXPECT_TRUE (home.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));

    auto appFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                         .getChildFile ("Quillmere");
    // The documents folder sits inside the temporary home, so anything written there stays within
    // that test's folder.
    EXPECT_TRUE (appFolder.isAChildOf (home)) << appFolder.getFullPathName();
}

TEST (Harness, DesktopComponentPaints)
{
    struct Red : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    };

    Red c;
    c.setBounds (10, 10, 64, 48);
    c.addToDesktop (0);
    c.setVisible (true);
    EXPECT_TRUE (c.isOnDesktop());
    // Pumps messages so the window is shown and painted before the snapshot is taken.
    pumpFor (50);

    auto image = c.createComponentSnapshot (c.getLocalBounds());
    EXPECT_EQ (image.getWidth(), 64);
    // (32, 24) is the centre of the 64 by 48 component.
    EXPECT_EQ (image.getPixelAt (32, 24).getARGB(), juce::Colours::red.getARGB());
    c.removeFromDesktop();
}

TEST (Harness, PumpUntilStopsAtTheCondition)
{
    bool fired = false;
    juce::Timer::callAfterDelay (20, [&] { fired = true; });
    EXPECT_TRUE (pumpUntil ([&] { return fired; }, 2000));
    // A condition that never holds makes pumpUntil return false once its timeout has passed.
    EXPECT_FALSE (pumpUntil ([] { return false; }, 30));
}

TEST (Harness, AChildProcessStartsTimersWhicheverLockTheTimerThreadHeldAtTheFork)
{
    // Another thread holds the lock across the fork, as the timer thread may: that thread
    // does not come along into the child, and would never let go of it there.
    std::atomic<bool> held { false }, release { false };
    std::thread holder ([&]
    {
        const juce::ScopedLock lock (jucesTimerLock);
        held = true;
        while (! release)
            std::this_thread::yield();
    });
    // Wait until the lock is really held before forking; otherwise the child could start with it
    // free and the test would prove nothing.
    while (! held)
        std::this_thread::yield();

    struct Ticking : juce::Timer
    {
        void timerCallback() override {}
    };
    // The fork happens while holder still owns the lock, and the test passes when inChildProcess
    // gives an empty string.
    const auto ended = inChildProcess ([]
    {
        ::alarm (10); // a child that hangs ends, not the test run
        Ticking ticking;
        ticking.startTimer (1000);
        ticking.stopTimer();
        return true;
    });
    // The lock is let go only after inChildProcess has returned.
    release = true;
    holder.join();
    EXPECT_EQ (ended, "");
}

TEST (Assets, CompiledInDataIsPresent)
{
    int size = 0;
    for (auto* name : { "OpenSansRegular_ttf", "OpenSansBold_ttf", "OpenSansBoldItalic_ttf",
                        "timescircle_svg", "QuillmerePlugins_zip", "FlipSheet_png" })
    {
        EXPECT_NE (QuillmereAssets::getNamedResource (name, size), nullptr) << name;
        EXPECT_GT (size, 0) << name;
    }

    auto* png = QuillmereAssets::getNamedResource ("FlipSheet_png", size);
    auto sheet = juce::ImageFileFormat::loadFrom (png, (size_t) size);
    // The sheet must decode at its full size of 4900 by 4760.
    EXPECT_EQ (sheet.getWidth(), 4900);
    EXPECT_EQ (sheet.getHeight(), 4760);

    auto* zipData = QuillmereAssets::getNamedResource ("QuillmerePlugins_zip", size);
    juce::MemoryInputStream in (zipData, (size_t) size, false);
    juce::ZipFile zip (in);
    // The archive must contain the Info.plist of both bundles and the .DS_Store file.
    EXPECT_NE (zip.getEntry ("MacV7/FFGLQuillmere.bundle/Contents/Info.plist"), nullptr);
    EXPECT_NE (zip.getEntry ("MacV7/FFGLQuillmereTestCard.bundle/Contents/Info.plist"), nullptr);
    EXPECT_NE (zip.getEntry ("MacV7/.DS_Store"), nullptr);
}
