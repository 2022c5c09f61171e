#pragma once

#include "BoldItalicLabelLookAndFeel.h"

/** Bold-italic, centred button text, unchanged when disabled; labels as its base. */
class CenteredItalicButtonLookAndFeel : public BoldItalicLabelLookAndFeel
{
public:
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
