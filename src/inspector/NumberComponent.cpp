/*
 * Builds a number field whose step buttons move the editor's value by one, show it rounded and
 * report it as a user change; layout also enrolls the editor in the nearest traverser's Tab order.
 */
#include "NumberComponent.h"

#include "look/Palette.h"

namespace
{
void styleStepButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, Palette::text);
    button.setColour (juce::TextButton::textColourOnId, Palette::accentLight);
    // A click on a step button leaves the keyboard focus where it was.
    button.setWantsKeyboardFocus (false);
}
}

NumberComponent::NumberComponent()
{
    addAndMakeVisible (editor);

    plusButton.setButtonText ("+");
    styleStepButton (plusButton);
    addAndMakeVisible (plusButton);
    plusButton.onClick = [this] { step (1.0f); };

    minusButton.setButtonText ("-");
    styleStepButton (minusButton);
    addAndMakeVisible (minusButton);
    minusButton.onClick = [this] { step (-1.0f); };
}

void NumberComponent::step (float amount)
{
    editor.value += amount;
    // Clearing edited drops half-typed text; the callback is copied so it outlives the call even
    // if the owner replaces onValueChange.
    editor.edited = false;
    editor.showText (NumberEditor::displayForm (editor.value));

    if (auto callback = editor.onValueChange)
        callback();
}

void NumberComponent::resized()
{
    // Enrolled at each layout but only once, so Tab follows the order in which the fields were
    // first laid out.
    if (auto* traverser = findParentComponentOfClass<NumberEditor::Traverser>())
        traverser->editors.addIfNotAlreadyThere (&editor);

    const auto w = getWidth(), h = getHeight();
    const auto buttonHeight = juce::jmax (h - 8, 0);

    // At width 100 the plus button spans 82 to 100, the minus button 64 to 82 and the editor 0 to
    // 64.
    const auto plusWidth = juce::jmax (juce::jmin (w, 18), 0);
    const auto plusX = w - plusWidth;
    plusButton.setBounds (plusX, 3, plusWidth, buttonHeight);

    const auto minusWidth = juce::jmax (juce::jmin (plusX, 18), 0);
    const auto minusX = plusX - minusWidth;
    minusButton.setBounds (minusX, 3, minusWidth, buttonHeight);

    editor.setBounds (0, -1, minusX, h);
}
