/*
 * Changes the button font to bold-italic at half the height, with no cap. Text is drawn centred
 * through the base class's inset step.
 */
#include "CenteredItalicButtonLookAndFeel.h"

juce::Font CenteredItalicButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font ((float) buttonHeight * 0.5f, juce::Font::bold | juce::Font::italic);
}

void CenteredItalicButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    drawInsetButtonText (g, button, button.findColour (juce::TextButton::textColourOnId, false),
                         juce::Justification::centred);
}
