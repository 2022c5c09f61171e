/*
 * Shows one 2D point as a title label and two number editors. Either editor's change goes through
 * valueEdited, which, while linked is set, moves the other editor in proportion and then reports
 * through onChange. lastValues holds the pair from the latest setValues or edit and is the base of
 * that proportion, so it must follow every change. shownValues is set only by setValues, so
 * callers can put it back after refusing an edit.
 */
#include "inspector/PointComponent.h"

PointComponent::PointComponent (const juce::String& titleText, const juce::StringArray& labels)
{
    title.setText (titleText, juce::dontSendNotification);
    title.setLookAndFeel (&lookAndFeel);

    // Labels that are missing fall back to "x" and "y".
    firstCaption.setText (labels.size() > 0 ? labels[0] : juce::String ("x"), juce::dontSendNotification);
    secondCaption.setText (labels.size() > 1 ? labels[1] : juce::String ("y"), juce::dontSendNotification);
    firstCaption.setJustificationType (juce::Justification::right);
    secondCaption.setJustificationType (juce::Justification::right);

    for (auto* child : std::initializer_list<juce::Component*> { &title, &firstCaption, &firstField,
                                                                 &secondCaption, &secondField })
        addAndMakeVisible (child);

    // The flag tells valueEdited which field moved, and so which one to adjust.
    firstField.editor.onValueChange = [this] { valueEdited (true); };
    secondField.editor.onValueChange = [this] { valueEdited (false); };
}

PointComponent::~PointComponent()
{
    // The look-and-feel is declared after the title, so it is destroyed first; detaching here
    // keeps the title from pointing at it.
    title.setLookAndFeel (nullptr);
}

// The captions get no place: the titles say enough.
void PointComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int titleWidth = juce::jmin (w, 100);
    const int rest = w - titleWidth;
    // Each field gets half of what the title leaves: at width 300 the title takes 100 and each
    // field 100. Below 100 wide the title takes it all.
    const int firstWidth = juce::jmin (rest, rest / 2);

    title.setBounds (0, 0, titleWidth, h);
    firstField.setBounds (titleWidth, 0, firstWidth, h);
    secondField.setBounds (titleWidth + firstWidth, 0, juce::jmin (rest - firstWidth, rest / 2), h);
}

void PointComponent::setValues (juce::Point<float> values)
{
    firstField.editor.setValue (values.x);
    secondField.editor.setValue (values.y);
    // A later linked edit scales from these values, not from older ones.
    lastValues = values;
    shownValues = values;
}

void PointComponent::showNoValues()
{
    firstField.editor.showNoValue();
    secondField.editor.showNoValue();
}

juce::Point<float> PointComponent::getValues() const
{
    return { firstField.editor.value, secondField.editor.value };
}

void PointComponent::valueEdited (bool first)
{
    if (linked)
    {
        auto& edited = first ? firstField.editor : secondField.editor;
        auto& other = first ? secondField.editor : firstField.editor;
        const auto before = first ? lastValues.x : lastValues.y;
        // With x at 100 and y at 50, typing 200 for x gives a ratio of 0.5 and y becomes 50 + 100
        // × 0.5 = 100. A zero base moves the other value by the same amount instead.
        const auto ratio = before == 0.0f ? 1.0f : other.value / before;
        other.setValue (other.value + (edited.value - before) * ratio);
    }

    // Taken after the adjustment, so the next edit starts from both new values.
    lastValues = getValues();

    if (onChange)
        onChange();
}
