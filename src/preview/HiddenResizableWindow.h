#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A resizable top-level window that asks for no taskbar entry. */
class HiddenResizableWindow : public juce::ResizableWindow
{
public:
    explicit HiddenResizableWindow (const juce::String& name);
    ~HiddenResizableWindow() override;

    int getDesktopWindowStyleFlags() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HiddenResizableWindow)
};
