/*
 * Builds a synthetic X key event and sends it to the window's native X window through a connection
 * of its own, so the key arrives as if typed; sendSpaceKey wraps it for the space bar.
 */
#include "XKeys.h"

#include <gtest/gtest.h>

// After the framework's headers: X11 defines names (KeyPress) that clash with them.
#include <X11/Xlib.h>
#include <X11/keysym.h>

void sendKey (juce::Component& window, const char* keyName, bool down)
{
    // Each call opens a connection and closes it after flushing. ASSERT_NE returns early from this
    // void function when no display opens.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    // The window needs a peer; its native handle is taken as the X window id.
    const auto w = (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();

    XEvent event {};
    event.xkey.type = down ? KeyPress : KeyRelease;
    event.xkey.display = display;
    event.xkey.window = w;
    event.xkey.root = DefaultRootWindow (display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    // The name becomes a keysym, then the keycode the current keyboard mapping gives it.
    event.xkey.keycode = XKeysymToKeycode (display, XStringToKeysym (keyName));
    XSendEvent (display, w, True, down ? KeyPressMask : KeyReleaseMask, &event);
    XFlush (display);
    XCloseDisplay (display);
}

void sendSpaceKey (juce::Component& window, bool down)
{
    sendKey (window, "space", down);
}
