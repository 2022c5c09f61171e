/*
 * Lays a label of at most 125 pixels beside a combo box and forwards the chosen item's index to
 * onChange.
 */
#include "inspector/LabeledComboBox.h"

LabeledComboBox::LabeledComboBox()
{
    addAndMakeVisible (label);
    addAndMakeVisible (comboBox);

    comboBox.onChange = [this]
    {
        if (onChange)
            onChange (comboBox.getSelectedItemIndex());
    };
}

void LabeledComboBox::setItems (const juce::String& title, const juce::StringArray& items)
{
    comboBox.clear (juce::dontSendNotification);
    label.setText (title, juce::dontSendNotification);
    comboBox.addItemList (items, 1);
}

void LabeledComboBox::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Narrower than 125, the label takes everything and the combo box gets no width; at 330 the
    // box gets 205.
    const int labelWidth = juce::jmin (w, 125);
    label.setBounds (0, 0, labelWidth, h);
    comboBox.setBounds (labelWidth, 0, w - labelWidth, h);
}
