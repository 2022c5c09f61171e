// The renderer moves from the side bar's holder into its own window. Its GL context
// must let go of the main window as it leaves: the main window would keep the
// context's X window, and a pointer into the freed context for its next repaint.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "preview/PreviewController.h"

// After the framework headers: X11's macros clash with their names.
#include <X11/Xlib.h>

using namespace testing_support;

namespace
{
/** The X windows inside a component's window: a GL context draws into one of its own. */
unsigned int nativeChildren (juce::Component& window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 0;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree (display, (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle(), &root, &parent,
                &children, &count);
    if (children != nullptr)
        XFree (children);
    XCloseDisplay (display);
    return count;
}
}

TEST (PreviewWindowMove, TheRendererTakesNothingOfItsContextAlongToItsWindow)
{
    juce::Component mainWindow;
    mainWindow.setBounds (10, 10, 300, 200);
    mainWindow.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    mainWindow.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return mainWindow.isShowing(); }));

    PreviewController c;
    c.previewHolder = &mainWindow;
    c.ndiOutput = true;
    c.updatePreview();
    ASSERT_EQ (nativeChildren (mainWindow), 1u) << "no GL context on the main window";

    c.windowedPreview = true;
    c.updatePreview();
    ASSERT_NE (c.previewWindow, nullptr);
    EXPECT_EQ (c.preview->getTopLevelComponent(), c.previewWindow.get());
    EXPECT_EQ (nativeChildren (mainWindow), 0u);

    // The main window shown again repaints all of itself, as when a window over it goes.
    mainWindow.setVisible (false);
    mainWindow.setVisible (true);
    pumpFor (300);
}
