/*
 * Draws the dialog buttons with no fill and a bold dialog font capped at 15.
 */
#include "FlatButtonLookAndFeel.h"

#include "Fonts.h"

void FlatButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool, bool)
{
    if (! button.isConnectedOnRight())
        return;

    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    g.setColour (juce::Colours::white);
    // A vertical line a quarter of the height long, centred on the right edge: for height 40 it
    // runs from 15 to 25.
    g.drawLine (w, h * 0.5f - h * 0.125f, w, h * 0.5f + h * 0.125f, 1.0f);
}

juce::Font FlatButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Six tenths of the height, at most 15: a 20-pixel button gets 12, a 30-pixel one 15.
    return juce::Font (Fonts::dialogTypefaceName(), juce::jmin ((float) buttonHeight * 0.6f, 15.0f),
                       juce::Font::bold);
}
