#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dialogs' buttons: no background at all, only a short white divider on
    the right edge of a button that has a neighbour there, and a bold dialog
    font. Everything else is JUCE's default dark scheme. */
class FlatButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
};
