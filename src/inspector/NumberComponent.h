#pragma once

#include "inspector/NumberEditor.h"

/** A number field: the editor with a "-" and a "+" step button to its right. */
class NumberComponent : public juce::Component
{
public:
    NumberComponent();

    /** Joins the nearest traverser's Tab order and lays out the editor and buttons. */
    void resized() override;

    NumberEditor editor;
    juce::TextButton minusButton;
    juce::TextButton plusButton;

private:
    void step (float amount);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberComponent)
};
