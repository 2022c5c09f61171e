#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A one-line, pill-shaped text field whose bold text is as large as fits.
    Return or leaving the field commits the edit, Escape reverts it; the owner
    hears of a changed commit through onCommit and puts values in with setText
    without being called back. */
class FlatTextEditor : public juce::Component
{
public:
    FlatTextEditor (juce::Colour fillColour, juce::Colour textColour);
    ~FlatTextEditor() override;

    /** Shows a value from outside; does not call onCommit. */
    void setText (const juce::String& text);

    /** Takes the typed text as the value when it changed. */
    void commit();

    /** Goes back to the last committed value. */
    void revert();

    /** Picks the largest bold font, from 0.666 of the height down in six steps,
        at which the text fits, and centres the editor. */
    void fitFont();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Called with the new text after a commit that changed it. May delete this field. */
    std::function<void (juce::String)> onCommit;

    juce::TextEditor editor;
    juce::String committedText;
    juce::Colour fillColour;
    juce::Colour textColour;

private:
    void resetCaretAndReleaseFocus();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatTextEditor)
};
