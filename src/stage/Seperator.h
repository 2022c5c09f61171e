#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A thin bar that divides groups of tools. */
class Seperator : public juce::Component
{
public:
    Seperator() = default;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Seperator)
};
