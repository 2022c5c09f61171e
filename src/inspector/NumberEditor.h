#pragma once

#include "inspector/ArithmeticEvaluator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A one-line editor holding a single-precision value. It shows the value
    rounded to hundredths, and unrounded while it has the focus; typed
    arithmetic is evaluated on Return and when the field is left, and taken
    whole or refused whole: the field then shows the value it holds. Text that
    was not typed is never read back: it is rounded.
    Tab moves to the next field of the nearest Traverser ancestor. The undo and redo
    keys take back typing not yet committed; after that they are the main window's. */
class NumberEditor : public juce::TextEditor
{
public:
    /** The Tab order of the number fields inside the component deriving from it. */
    class Traverser
    {
    public:
        /** Not owned; fields append themselves and are never removed. */
        juce::Array<NumberEditor*> editors;
    };

    NumberEditor();

    /** Stores the value and shows it rounded, without calling onValueChange; text that
        the user is typing into the focused field stays. */
    void setValue (float newValue);

    /** Shows no value until the next setValue; text that the user is typing stays. */
    void showNoValue();

    /** Takes the text as the new value when it evaluates to one; in every case the field
        then shows the value it holds (the owner may have changed or refused it). */
    void evaluateText();

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void insertTextAtCaret (const juce::String& textToInsert) override;
    void performPopupMenuAction (int menuItemID) override;

    /** The value rounded to hundredths, as shown while the field is not being edited. */
    static juce::String displayForm (float v);

    /** The value as shown while the field has the focus. */
    static juce::String unroundedForm (float v);

    /** Gives the focus to the next showing field of the traverser, wrapping around. */
    void moveFocusToNextField();

    float value = 0.0f;

    /** A comma typed reads as a decimal point when this is ','; the user's number format. */
    char decimalSeparator = ArithmeticEvaluator::userDecimalSeparator();

    /** Set for a field of percentages: a percent sign may close the entry ("150%"). */
    bool takesPercentSign = false;

    /** Called after the user changed the value. */
    std::function<void()> onValueChange;

    /** Set when the user changes the text; cleared when the field shows a value of
        its own, on Escape and by an evaluation that succeeds. */
    bool edited = false;

    /** Shows a text of the field's own. The field's undo history then starts again: it
        holds only what was typed since, so a committed value is undone in the document. */
    void showText (const juce::String& text);

private:
    /** Off while the field shows no value. */
    bool showsValue = true;

    /** The text the field last showed of its own; typing undone back to it is no edit. */
    juce::String shownText;

    /** Set when the user changes the text: the undo history may then hold typing. */
    bool typed = false;

    /** The undo and redo keys act on the typing only: the document's history is the
        main window's. */
    bool undoTyping (const juce::KeyPress& key);

    /** After the typing changed by an undo or redo: unedited once back at the shown
        text, which then shows the value as it is now. */
    void noteTypingUndone();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumberEditor)
};
