#pragma once

#include "FlatButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A borderless 800 x 450 window with a title, a scrollable message and a
    right-aligned row of buttons. Whoever creates it runs it modally; the modal
    result is the index of the pressed button in the texts given, from 0. */
class DialogComponent : public juce::Component,
                        public juce::Button::Listener
{
public:
    /** The program's own colour id for the dialog background, looked up in
        the default look-and-feel. */
    enum ColourIds
    {
        backgroundColourId = 0x3000001
    };

    DialogComponent (juce::String title, juce::String message, juce::StringArray buttonTexts);
    ~DialogComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Ends the modal state with the given button index. */
    virtual void close (int buttonIndex);

    /** The colour the background is filled with. */
    juce::Colour getBackgroundColour() const;

    // Declared first so it outlives every child drawn with it.
    FlatButtonLookAndFeel lookAndFeel;

    juce::Label messageLabel;
    juce::Viewport viewport;
    juce::Label titleLabel;
    juce::OwnedArray<juce::TextButton> buttons;

private:
    void addButtons (const juce::StringArray& buttonTexts);
    void layOutButtonRow (juce::Rectangle<int> row);
    int messageHeightFor (int width) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogComponent)
};
