/*
 * Gives labels a bold-italic font at half their height and draws text-button text in bold,
 * left-aligned and on one line. The text uses the on-state colour, darkened when the button is
 * disabled. drawInsetButtonText is the drawing step that derived classes reuse with their own
 * justification.
 */
#include "BoldItalicLabelLookAndFeel.h"

#include "Fonts.h"

juce::Font BoldItalicLabelLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the height, capped at 24: a 30-high button gets 15, a 60-high one 24.
    return juce::Font (juce::jmin ((float) buttonHeight * 0.5f, 24.0f), juce::Font::bold);
}

void BoldItalicLabelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto colour = button.findColour (juce::TextButton::textColourOnId, false);
    if (! button.isEnabled())
        colour = colour.darker (0.75f);

    drawInsetButtonText (g, button, colour, juce::Justification::centredLeft);
}

void BoldItalicLabelLookAndFeel::drawInsetButtonText (juce::Graphics& g, juce::TextButton& button,
                                                      juce::Colour colour, juce::Justification justification)
{
    g.setFont (Fonts::forText (getTextButtonFont (button, button.getHeight()), button.getButtonText()));
    g.setColour (colour);

    // Clamped at 0 so a button narrower than 20 gets no negative width.
    const juce::Rectangle<int> area (10, 0, juce::jmax (0, button.getWidth() - 20), juce::jmax (0, button.getHeight()));
    // A scale of 1.0 means the text is never squeezed to fit.
    g.drawFittedText (button.getButtonText(), area, justification, 1, 1.0f);
}

juce::Font BoldItalicLabelLookAndFeel::getLabelFont (juce::Label& label)
{
    return juce::Font ((float) label.getHeight() * 0.5f, juce::Font::bold | juce::Font::italic);
}
