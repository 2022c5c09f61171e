#include "TestHelpers.h"
#include "app/DisplayQueueWatcher.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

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
}

TEST (DisplayQueueWatcher, AClickTakenIntoTheQueueByARoundTripReachesItsButtonWithoutFurtherInput)
{
    auto* sender = XOpenDisplay (nullptr);
    ASSERT_NE (sender, nullptr);

    // In a corner that other tests' pointers keep away from.
    juce::TextButton button ("Add");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    button.setBounds (1600, 960, 120, 40);
    button.addToDesktop (0);
    button.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return button.getPeer() != nullptr && button.isShowing(); }));
    pumpFor (200); // drawn, and nothing more to come

    DisplayQueueWatcher watcher;
    sendClick (sender, *button.getPeer(), { 60, 20 });
    // The pointer query's round trip reads the click into the framework's queue, and the
    // connection has no more news: the click would wait there for the next input.
    juce::Desktop::getMousePosition();
    EXPECT_TRUE (pumpUntil ([&] { return clicks == 1; }, 1000)) << clicks;
    XCloseDisplay (sender);
}
