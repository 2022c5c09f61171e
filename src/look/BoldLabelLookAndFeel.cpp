/*
 * Overrides only the label font; everything else comes from its base.
 */
#include "BoldLabelLookAndFeel.h"

juce::Font BoldLabelLookAndFeel::getLabelFont (juce::Label& label)
{
    return juce::Font ((float) label.getHeight() * 0.5f, juce::Font::plain | juce::Font::bold);
}
