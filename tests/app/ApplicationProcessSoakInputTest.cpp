// The soak's input reaches the program whole or is counted as lost: a line never passes
// for delivered when xdotool refused it or is missing, a drag that leaves the window
// never leaves a button down, and keys never go to a window of another program. A
// window of this process stands in for the program's.
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <future>

namespace
{
struct Recorder : juce::Component
{
    Recorder() : juce::Component ("Quillmere")
    {
        setWantsKeyboardFocus (true);
        setBounds (100, 100, 800, 600);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        getPeer()->setTitle ("Quillmere");
        setVisible (true);
    }

    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseUp (const juce::MouseEvent& e) override { ++releases; lastRelease = e.getPosition(); }
    bool keyPressed (const juce::KeyPress& key) override { keys << key.getTextCharacter(); return true; }

    int presses = 0, releases = 0;
    juce::Point<int> lastRelease;
    juce::String keys;
};
}

// After the framework's names: X11's macros clash with them.
#include "SoakUser.h"

using namespace testing_support;
using namespace program_driver;

namespace
{
struct ApplicationProcessSoakInput : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (pumpUntil ([&] { return user.mainWindow() != 0; }));
    }

    /** Performs the line while the message loop runs, as the program's would. */
    bool perform (const juce::String& line)
    {
        auto done = std::async (std::launch::async, [&] { return user.perform (line); });
        pumpUntil ([&] { return done.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 10000);
        const auto delivered = done.get();
        pumpFor (100);
        return delivered;
    }

    bool buttonHeld()
    {
        ::Window root, child;
        int rootX, rootY, x0, y0;
        unsigned int mask = 0;
        XQueryPointer (x.display, DefaultRootWindow (x.display), &root, &child, &rootX, &rootY, &x0, &y0, &mask);
        return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
    }

    Recorder window;
    XDisplay x;
    SoakUser user { x, ::getpid() };
};
}

TEST_F (ApplicationProcessSoakInput, DragsLeavingTheWindowStayInsideAndLetGo)
{
    for (auto* line : { "move 30 40 ; mousedown 1 ; move -80 500 ; move 900 -20 ; mouseup 1",
                        "move 30 40 ; mousedown 1 ; move 5000 5000 ; mouseup 1" })
    {
        const int releasesBefore = window.releases;
        EXPECT_TRUE (perform (line)) << line;
        EXPECT_EQ (window.releases, releasesBefore + 1) << line;
        EXPECT_TRUE (window.getLocalBounds().contains (window.lastRelease)) << line << ": " << window.lastRelease.toString();
        EXPECT_FALSE (buttonHeld()) << line;
    }
}

TEST_F (ApplicationProcessSoakInput, WhatXdotoolRefusesOrCannotDoIsNotDelivered)
{
    EXPECT_FALSE (perform ("move 30 40 ; click --nonsense 1"));
    EXPECT_FALSE (perform ("dialog key Escape")); // no dialog open

    // Without xdotool, not even the button that the line pressed can be let go of.
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const juce::TemporaryFile empty;
    ASSERT_TRUE (empty.getFile().createDirectory());
    ::setenv ("PATH", empty.getFile().getFullPathName().toRawUTF8(), 1);
    const bool delivered = perform ("move 30 40 ; click 1");
    ::setenv ("PATH", path.toRawUTF8(), 1);
    EXPECT_FALSE (delivered);
    EXPECT_EQ (window.presses, 0);
}

TEST_F (ApplicationProcessSoakInput, KeysGoOnlyToTheProgramsWindows)
{
    // A window of another program, holding the keyboard focus.
    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    const auto foreign = XCreateSimpleWindow (other, DefaultRootWindow (other), 0, 0, 200, 200, 0, 0, 0);
    XSelectInput (other, foreign, KeyPressMask);
    XMapRaised (other, foreign);
    XSync (other, False);
    XSetInputFocus (other, foreign, RevertToParent, CurrentTime);
    XSync (other, False);

    EXPECT_FALSE (perform ("key a"));
    EXPECT_FALSE (perform ("move 30 40 ; keydown shift ; click 1 ; keyup shift"));
    EXPECT_FALSE (perform ("type x"));
    XSync (other, False);
    XEvent event;
    EXPECT_FALSE (XCheckWindowEvent (other, foreign, KeyPressMask, &event)) << "a key reached the other program";

    XDestroyWindow (other, foreign);
    XCloseDisplay (other);

    // Once the program's window has the keyboard, they go there.
    ASSERT_TRUE (takeDisplayFocus (window));
    EXPECT_TRUE (perform ("key b"));
    EXPECT_TRUE (perform ("move 30 40 ; type c"));
    EXPECT_EQ (window.keys, "bc");
}
