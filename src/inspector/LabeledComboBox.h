#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A titled combo box that reports the index of the item the user chose. */
class LabeledComboBox : public juce::Component
{
public:
    LabeledComboBox();

    /** Replaces the title and the items (ids 1, 2, 3...); the selection is cleared
        without a notification. */
    void setItems (const juce::String& title, const juce::StringArray& items);

    void resized() override;

    /** Called with the chosen item's index (-1 when the shown text is no item's). */
    std::function<void (int)> onChange;
    juce::Label label;
    juce::ComboBox comboBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledComboBox)
};
