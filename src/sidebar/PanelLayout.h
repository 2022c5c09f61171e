#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace PanelLayout
{
/** Stacks the buttons from the top at the area's full width: 50 high, or 5 for a
    spacer without text, never more than the height left. */
inline void stackButtons (const juce::OwnedArray<juce::TextButton>& buttons, juce::Rectangle<int> area)
{
    for (auto* button : buttons)
        button->setBounds (area.removeFromTop (button->getButtonText().isEmpty() ? 5 : 50));
}
}
