#include "NumberEditor.h"

#include "inspector/ArithmeticEvaluator.h"
#include "look/Palette.h"

#include <cmath>

NumberEditor::NumberEditor()
{
    // Every character typed stays: one dropped could join its neighbours into another
    // number ("1x3" into 13). The evaluation takes the whole text or refuses it.
    setJustification (juce::Justification::centredRight);
    setFont (juce::Font (14.0f, juce::Font::bold));
    setColour (juce::TextEditor::highlightColourId, Palette::accentLight);
    setSelectAllWhenFocused (true);

    // The shown text is rounded: only typed text is taken, as when the field is left.
    onReturnKey = [this]
    {
        if (edited)
            evaluateText();
    };
    // A field that shows no value goes back to showing none: its value was never applied.
    onEscapeKey = [this]
    {
        edited = false;
        showText (showsValue ? displayForm (value) : juce::String());
    };
}

juce::String NumberEditor::displayForm (float v)
{
    // Rounded in single precision: 0.005f * 100 is exactly one half in float.
    const float rounded = std::round (v * 100.0f) / 100.0f;
    return juce::String (rounded);
}

juce::String NumberEditor::unroundedForm (float v)
{
    return juce::String (v);
}

void NumberEditor::showText (const juce::String& text)
{
    // The framework keeps the history when the text stays the same.
    if (typed && getText() == text)
        clear();

    setText (text, false);
    shownText = text;
    typed = false;
}

void NumberEditor::setValue (float newValue)
{
    value = newValue;
    showsValue = true;

    // What the user is typing stays until the field commits it.
    if (edited && hasKeyboardFocus (false))
        return;

    edited = false;
    showText (displayForm (value));
}

void NumberEditor::showNoValue()
{
    showsValue = false;

    if (edited && hasKeyboardFocus (false))
        return;

    edited = false;
    showText ({});
}

void NumberEditor::evaluateText()
{
    const auto oldValue = value;
    auto text = getText().trim();

    if (takesPercentSign && text.endsWithChar ('%'))
        text = text.dropLastCharacters (1);

    const auto result = ArithmeticEvaluator::evaluate (text.toStdString(), nullptr, decimalSeparator);
    edited = false;

    // Refused whole, or the value it already holds: the field shows the value as it is.
    if (! result.has_value() || (*result == oldValue && showsValue))
    {
        showText (showsValue ? displayForm (value) : juce::String());
        return;
    }

    value = *result;
    juce::Component::SafePointer<NumberEditor> self (this);

    if (auto callback = onValueChange)
        callback();

    // The owner may have taken another value, or refused it and blanked the field again.
    if (self != nullptr && showsValue)
        showText (displayForm (value));
}

void NumberEditor::focusGained (FocusChangeType cause)
{
    edited = false;
    showText (showsValue ? unroundedForm (value) : juce::String());
    juce::TextEditor::focusGained (cause);
}

void NumberEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    juce::Component::SafePointer<NumberEditor> self (this);

    // Only typed text is taken: the shown text is rounded.
    if (edited)
        evaluateText();

    if (self != nullptr)
        moveCaretToEnd();
}

bool NumberEditor::keyPressed (const juce::KeyPress& key)
{
    // Handled here, before the framework moves the focus on by itself.
    if (key.isKeyCode (juce::KeyPress::tabKey) && findParentComponentOfClass<Traverser>() != nullptr)
    {
        moveFocusToNextField();
        return true;
    }

    if (undoTyping (key))
        return true;

    const auto before = getText();
    const auto used = juce::TextEditor::keyPressed (key);

    if (getText() != before)
        edited = typed = true;

    return used;
}

bool NumberEditor::undoTyping (const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const bool undoKey = key == juce::KeyPress ('z', command, 0);
    const bool redoKey = key == juce::KeyPress ('y', command, 0)
                         || key == juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0);

    if (! undoKey && ! redoKey)
        return false;

    // Nothing typed to undo or redo: the key goes on to the main window.
    if (! (undoKey ? undo() : redo()))
        return false;

    noteTypingUndone();
    return true;
}

void NumberEditor::noteTypingUndone()
{
    edited = getText() != shownText;

    if (edited)
        return;

    // Back at the text shown before the typing: the value may have changed meanwhile.
    const auto now = ! showsValue ? juce::String()
                   : hasKeyboardFocus (false) ? unroundedForm (value)
                                              : displayForm (value);

    if (now != shownText)
        showText (now);
}

void NumberEditor::insertTextAtCaret (const juce::String& textToInsert)
{
    edited = typed = true;
    juce::TextEditor::insertTextAtCaret (textToInsert);
}

void NumberEditor::performPopupMenuAction (int menuItemID)
{
    const auto before = getText();
    juce::TextEditor::performPopupMenuAction (menuItemID);

    if (getText() != before)
    {
        typed = true;
        noteTypingUndone();
    }
}

void NumberEditor::moveFocusToNextField()
{
    auto* traverser = findParentComponentOfClass<Traverser>();

    if (traverser == nullptr)
        return;

    const auto& editors = traverser->editors;
    const auto count = editors.size();
    const auto index = editors.indexOf (this);
    NumberEditor* next = this;

    for (int step = 1; step <= count; ++step)
    {
        auto* candidate = editors.getUnchecked ((index + step) % count);

        if (candidate->isShowing())
        {
            next = candidate;
            break;
        }
    }

    if (next != this)
    {
        next->grabKeyboardFocus();
        return;
    }

    // No other field shows: this one is left and entered again.
    if (edited)
        evaluateText();

    showText (unroundedForm (value));
    selectAll();
}
