#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The rubber-band rectangle that the stage shows while a selection is dragged out. */
class MultiSelectionComponent : public juce::Component
{
public:
    MultiSelectionComponent() = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiSelectionComponent)
};
