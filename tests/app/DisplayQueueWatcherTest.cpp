#include <gtest/gtest.h>

// With the framework's X layer, after the test framework, which X's macros would break:
// the test reads through the program's own connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "TestHelpers.h"
#include "app/DisplayQueueWatcher.h"

#include <X11/Xlib-xcb.h>
#include <thread>

using namespace testing_support;

namespace
{
/** A press and a release of the left button at a point of the window, sent from a
    connection of the test's own; back once the server has passed them on. */
void sendClick (::Display* sender, juce::ComponentPeer& peer, juce::Point<int> p)
{
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    for (auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow (sender);
        event.xbutton.x = p.x;
        event.xbutton.y = p.y;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        event.xbutton.time = CurrentTime;
        XSendEvent (sender, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    XSync (sender, False);
}

/** A button on the desktop, watched, drawn, with nothing more to come from the display. */
struct ShownButton
{
    ShownButton()
    {
        // In a corner that other tests' pointers keep away from.
        button.onClick = [this] { ++clicks; };
        button.setBounds (1600, 960, 120, 40);
        button.addToDesktop (0);
        button.setVisible (true);
        EXPECT_TRUE (pumpUntil ([this] { return button.getPeer() != nullptr && button.isShowing(); }));
        pumpFor (200);
        // Nothing left to paint: a paint's requests would take the events in on their own.
        button.getPeer()->performAnyPendingRepaintsNow();
        EXPECT_TRUE (pumpUntil ([this] { return juce::XWindowSystem::getInstance()->getNumPaintsPendingForWindow (window()) == 0; }));
    }

    ::Window window() const { return (::Window) (juce::pointer_sized_uint) button.getPeer()->getNativeHandle(); }

    juce::TextButton button { "Add" };
    DisplayQueueWatcher watcher { &button };
    int clicks = 0;
};
}

TEST (DisplayQueueWatcher, AClickTakenIntoTheQueueByARoundTripReachesItsButtonWithoutFurtherInput)
{
    auto* sender = XOpenDisplay (nullptr);
    ASSERT_NE (sender, nullptr);
    ShownButton shown;

    sendClick (sender, *shown.button.getPeer(), { 60, 20 });
    // The pointer query's round trip reads the click into the framework's queue, and the
    // connection has no more news: the click would wait there for the next input.
    juce::Desktop::getMousePosition();
    EXPECT_TRUE (pumpUntil ([&] { return shown.clicks == 1; }, 1000)) << shown.clicks;
    XCloseDisplay (sender);
}

// The GL driver makes its round trips on the render thread through XCB, below Xlib: the
// events that came meanwhile wait in XCB's own queue.
TEST (DisplayQueueWatcher, AClickLeftInXcbsQueueByAnotherThreadsRoundTripReachesItsButtonWithoutFurtherInput)
{
    auto* sender = XOpenDisplay (nullptr);
    ASSERT_NE (sender, nullptr);
    ShownButton shown;

    sendClick (sender, *shown.button.getPeer(), { 60, 20 });
    std::thread renderer ([]
    {
        auto* connection = XGetXCBConnection (juce::XWindowSystem::getInstance()->getDisplay());
        std::free (xcb_get_input_focus_reply (connection, xcb_get_input_focus (connection), nullptr));
    });
    renderer.join();
    EXPECT_TRUE (pumpUntil ([&] { return shown.clicks == 1; }, 1000)) << shown.clicks;
    XCloseDisplay (sender);
}

// A window is made anew when its style changes, and a preview window is deleted when the
// user closes it: the watcher goes on with the new one and lets go of the deleted one.
TEST (DisplayQueueWatcher, FollowsItsWindowMadeAnewAndLetsGoOfItWhenDeleted)
{
    auto* sender = XOpenDisplay (nullptr);
    ASSERT_NE (sender, nullptr);
    auto shown = std::make_unique<ShownButton>();
    shown->button.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    ASSERT_TRUE (pumpUntil ([&] { return shown->button.isShowing(); }));

    sendClick (sender, *shown->button.getPeer(), { 60, 20 });
    juce::Desktop::getMousePosition();
    EXPECT_TRUE (pumpUntil ([&] { return shown->clicks == 1; }, 1000)) << shown->clicks;

    DisplayQueueWatcher outliving (&shown->button);
    shown = nullptr;
    pumpFor (50);
    XCloseDisplay (sender);
}

// The preview-only program's one window is its preview: once the user closes it, a
// question about changes that could not be written may still be open in a window of its own.
TEST (DisplayQueueWatcher, HandsOnTheQueuedEventsOfTheWindowsLeftOnceItsWindowIsDeleted)
{
    auto* sender = XOpenDisplay (nullptr);
    ASSERT_NE (sender, nullptr);
    ShownButton question;
    auto preview = std::make_unique<juce::Component>();
    preview->setBounds (1600, 900, 100, 40);
    preview->addToDesktop (0);
    preview->setVisible (true);
    question.watcher.watch (preview.get());
    preview = nullptr;

    sendClick (sender, *question.button.getPeer(), { 60, 20 });
    juce::Desktop::getMousePosition();
    EXPECT_TRUE (pumpUntil ([&] { return question.clicks == 1; }, 1000)) << question.clicks;
    XCloseDisplay (sender);
}

// Here a change of always-on-top takes the window off the desktop and puts it back: the
// old window is gone before the new one is made, which may then take its place in memory.
TEST (DisplayQueueWatcher, FollowsItsWindowTakenOffTheDesktopAndPutBack)
{
    auto* sender = XOpenDisplay (nullptr);
    ASSERT_NE (sender, nullptr);
    ShownButton shown;

    for (auto onTop : { true, false })
    {
        SCOPED_TRACE (onTop ? "put on top" : "taken off the top");
        const auto clicks = shown.clicks;
        shown.button.setAlwaysOnTop (onTop);
        ASSERT_TRUE (pumpUntil ([&] { return shown.button.isShowing(); }));
        pumpFor (200);
        shown.button.getPeer()->performAnyPendingRepaintsNow();

        sendClick (sender, *shown.button.getPeer(), { 60, 20 });
        juce::Desktop::getMousePosition();
        EXPECT_TRUE (pumpUntil ([&] { return shown.clicks == clicks + 1; }, 1000)) << shown.clicks;
    }
    XCloseDisplay (sender);
}
