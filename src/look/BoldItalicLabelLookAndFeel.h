#pragma once

#include "OrvaneLookAndFeel.h"

/** Bold-italic label text, and bold, left-aligned button text that always
    takes the button's on-state text colour. */
class BoldItalicLabelLookAndFeel : public OrvaneLookAndFeel
{
public:
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getLabelFont (juce::Label& label) override;

protected:
    /** Draws the button's text on one line, inset by 10 at each side. */
    void drawInsetButtonText (juce::Graphics& g, juce::TextButton& button, juce::Colour colour,
                              juce::Justification justification);
};
