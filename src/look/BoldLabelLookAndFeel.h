#pragma once

#include "OrvaneLookAndFeel.h"

/** Bold label text, half the label's height. */
class BoldLabelLookAndFeel : public OrvaneLookAndFeel
{
public:
    juce::Font getLabelFont (juce::Label& label) override;
};
