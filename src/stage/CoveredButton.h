#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The part of one covered slice that lies inside a focal, on the focal's stage
    item. On while the slice is included, off while the user excluded it; a
    click toggles it. */
class CoveredButton : public juce::TextButton
{
public:
    CoveredButton();

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** The outline in the button's own coordinates, filling its bounds. */
    juce::Path path;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoveredButton)
};
