#include "preview/HiddenResizableWindow.h"

HiddenResizableWindow::HiddenResizableWindow (const juce::String& name)
    : juce::ResizableWindow (name, true)
{
    // The base put the window on the desktop with its own flags, before this
    // class's override existed; put it there again with ours.
    addToDesktop (getDesktopWindowStyleFlags());
}

HiddenResizableWindow::~HiddenResizableWindow() = default;

int HiddenResizableWindow::getDesktopWindowStyleFlags() const
{
    int flags = 0;

    if (isDropShadowEnabled())
        flags |= juce::ComponentPeer::windowHasDropShadow;

    if (isUsingNativeTitleBar())
        flags |= juce::ComponentPeer::windowHasTitleBar;

    return flags;
}
