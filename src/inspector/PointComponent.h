#pragma once

#include "inspector/NumberComponent.h"
#include "look/BoldLabelLookAndFeel.h"

/** A titled pair of number fields (x and y, or w and h). When linked, editing one
    value scales the other by the same ratio. */
class PointComponent : public juce::Component
{
public:
    PointComponent (const juce::String& titleText, const juce::StringArray& labels);
    ~PointComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Shows two values without notification; they become the base of the ratio. */
    void setValues (juce::Point<float> values);
    /** Shows no values, until the next setValues. */
    void showNoValues();
    /** The two values as the fields hold them now. */
    juce::Point<float> getValues() const;

    std::function<void()> onChange;
    juce::Label title;
    juce::Label firstCaption;
    NumberComponent firstField;
    juce::Label secondCaption;
    NumberComponent secondField;
    BoldLabelLookAndFeel lookAndFeel;
    bool linked = false;
    juce::Point<float> lastValues;
    /** The values last given by setValues: what a refused edit shows again. */
    juce::Point<float> shownValues;

private:
    void valueEdited (bool first);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PointComponent)
};
