/*
 * Builds a dialog with a read-only progress bar under its message, while the static current owns
 * the single showing instance. close ends the modal state and deletes the dialog only when current
 * holds it, and the destructor releases current when something else deletes the dialog first.
 */
#include "ProgressDialogComponent.h"

#include "DialogOwners.h"
#include "Palette.h"

std::unique_ptr<ProgressDialogComponent> ProgressDialogComponent::current;

ProgressDialogComponent::ProgressDialogComponent (juce::String title, juce::String message,
                                                  juce::StringArray buttonTexts)
    : DialogComponent (title, message, buttonTexts)
{
    DialogOwners::emptyAtShutdown();

    addAndMakeVisible (progressSlider);
    progressSlider.setInterceptsMouseClicks (false, false);
    progressSlider.setSliderStyle (juce::Slider::LinearBar);
    progressSlider.setColour (juce::Slider::trackColourId, Palette::accent);
    progressSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::transparentBlack);
    progressSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    progressSlider.hideTextBox (true);
    progressSlider.setRange (0.0, 1.0, 0.0);

    resized();
}

ProgressDialogComponent::~ProgressDialogComponent()
{
    // Deleted by someone else (the modal manager, say): don't leave `current` dangling.
    if (current.get() == this)
        current.release();
}

void ProgressDialogComponent::resized()
{
    DialogComponent::resized();

    auto area = getLocalBounds();
    area.removeFromLeft (25);
    area.removeFromRight (25);
    // The bar sits 150 pixels down, 25 in from each side, and is 40 tall.
    area.removeFromTop (150);
    progressSlider.setBounds (area.removeFromTop (40));
}

void ProgressDialogComponent::close (int buttonIndex)
{
    exitModalState (buttonIndex);

    // reset deletes this dialog, so nothing may follow it here.
    if (current.get() == this)
        current.reset();
}
