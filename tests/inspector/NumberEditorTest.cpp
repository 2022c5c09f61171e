#include "TestHelpers.h"

#include "inspector/NumberComponent.h"
#include "look/Palette.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testing_support;

namespace
{
struct Counted
{
    explicit Counted (NumberEditor& e) : editor (e)
    {
        editor.onValueChange = [this] { ++changes; };
    }

    NumberEditor& editor;
    int changes = 0;
};

void type (NumberEditor& editor, const juce::String& text)
{
    for (auto c : text)
        editor.keyPressed (juce::KeyPress (c, 0, c));
}

void press (NumberEditor& editor, int keyCode, juce::ModifierKeys mods = {})
{
    editor.keyPressed (juce::KeyPress (keyCode, mods, 0));
    pumpFor (20); // Return and Escape arrive as messages
}
}

TEST (NumberEditor, IsBuiltForNumbers)
{
    NumberComponent field;
    auto& editor = field.editor;
    EXPECT_EQ (editor.value, 0.0f);
    EXPECT_TRUE (editor.getFont().isBold());
    EXPECT_EQ (editor.getFont().getHeight(), 14.0f);
    EXPECT_EQ (editor.getJustificationType(), juce::Justification (juce::Justification::centredRight));
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId), Palette::accentLight);

    // No character is dropped: the entry is read or refused whole.
    const juce::String typed (juce::CharPointer_UTF8 ("a1 b2e3,(4)\xc3\xa9"));
    editor.insertTextAtCaret (typed);
    EXPECT_EQ (editor.getText(), typed);

    EXPECT_EQ (field.plusButton.getButtonText(), "+");
    EXPECT_EQ (field.minusButton.getButtonText(), "-");
    for (auto* b : { &field.plusButton, &field.minusButton })
    {
        EXPECT_FALSE (b->getWantsKeyboardFocus());
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOnId), Palette::accentLight);
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), Palette::text);
    }
}

TEST (NumberEditor, DisplayForms)
{
    const struct
    {
        float value;
        const char* shown;
        const char* focused;
    } cases[] = {
        { -0.004f, "-0", "-0.004" },
        { 0.005f, "0.01", "0.005" }, // one half once multiplied in float
        { 1e6f, "1e+06", "1e+06" },
        { 10.0f / 3.0f, "3.33", "3.33333" },
        { 12.5f, "12.5", "12.5" },
        { 46340.12f, "46340.1", "46340.1" },
        { -2.345f, "-2.35", "-2.345" },
        { 0.0f, "0", "0" },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (NumberEditor::displayForm (c.value), c.shown) << c.value;
        EXPECT_EQ (NumberEditor::unroundedForm (c.value), c.focused) << c.value;

        // What the field writes, it reads back.
        NumberEditor editor;
        editor.setValue (c.value);
        EXPECT_EQ (editor.getText(), c.shown);
        editor.setValue (c.value + 1.0f);
        editor.setText (c.shown, false);
        editor.evaluateText();
        EXPECT_NEAR (editor.value, c.value, 0.006f * std::abs (c.value) + 0.006f) << c.shown;
    }
}

TEST (NumberEditor, EvaluatesOnReturn)
{
    const struct
    {
        const char* typed;
        float value;
        const char* shown;
        int changes;
    } cases[] = {
        { "1920/2", 960.0f, "960", 1 },
        { "10/3", 10.0f / 3.0f, "3.33", 1 },
        { "(100+20)*3", 360.0f, "360", 1 },
        { "5*2", 10.0f, "10", 0 },    // the value it holds, shown as it is
        { "1+", 10.0f, "10", 0 },     // refused whole: the value shows again
        { "(1", 10.0f, "10", 0 },
        { "()", 10.0f, "10", 0 },
        { "1..2", 10.0f, "10", 0 },
        { "--3", 10.0f, "10", 0 },
        { "", 10.0f, "10", 0 },
        { "1/0", 10.0f, "10", 0 },
        { "0/0", 10.0f, "10", 0 },
    };

    for (auto& c : cases)
    {
        NumberEditor editor;
        Counted counted (editor);
        editor.setValue (10.0f);
        editor.selectAll();
        press (editor, juce::KeyPress::deleteKey);
        type (editor, c.typed);
        ASSERT_EQ (editor.getText(), c.typed);
        press (editor, juce::KeyPress::returnKey);

        EXPECT_EQ (editor.value, c.value) << c.typed;
        EXPECT_EQ (editor.getText(), c.shown) << c.typed;
        EXPECT_EQ (counted.changes, c.changes) << c.typed;
    }
}

// Typed text is taken as a whole, as the user meant it, or refused whole: no character is
// dropped to make another number of it.
TEST (NumberEditor, TakesTheWholeEntryOrRefusesIt)
{
    const struct
    {
        const char* typed;
        char decimalSeparator;
        float value;
        const char* shown;
    } cases[] = {
        { "1e3", '.', 1000.0f, "1000" },
        { "2.5e-1", '.', 0.25f, "0.25" },
        { "2^3", '.', 8.0f, "8" },
        { "1,5", ',', 1.5f, "1.5" },
        { "1,5", '.', 10.0f, "10" },     // a comma outside the user's habit: refused
        { "1,500", '.', 10.0f, "10" },
        { "1e400", '.', 10.0f, "10" },
        { "1x3", '.', 10.0f, "10" },
        { "2 3", '.', 10.0f, "10" },
        { "sin(1)", '.', 10.0f, "10" },
        { "1<2", '.', 10.0f, "10" },
    };

    for (auto& c : cases)
    {
        NumberEditor editor;
        Counted counted (editor);
        editor.decimalSeparator = c.decimalSeparator;
        editor.setValue (10.0f);
        editor.selectAll();
        type (editor, c.typed);
        ASSERT_EQ (editor.getText(), c.typed);
        press (editor, juce::KeyPress::returnKey);

        EXPECT_EQ (editor.value, c.value) << c.typed;
        EXPECT_EQ (editor.getText(), c.shown) << c.typed;
        EXPECT_EQ (counted.changes, c.value != 10.0f ? 1 : 0) << c.typed;
    }
}

// Escape shows again what the field showed before typing: a value, or nothing when the
// field shows none (a value the owner refused was never applied).
TEST (NumberEditor, EscapeRestoresWithoutNotifying)
{
    const struct
    {
        const char* name;
        bool showsValue;
        const char* refusedFirst;
        const char* shown;
    } cases[] = {
        { "a value", true, nullptr, "2.5" },
        { "no value", false, nullptr, "" },
        { "no value after a refused one", false, "7", "" },
    };

    for (auto& c : cases)
    {
        NumberEditor editor;
        int changes = 0;
        editor.onValueChange = [&] { ++changes; editor.showNoValue(); };
        editor.setValue (2.5f);
        if (! c.showsValue)
            editor.showNoValue();

        if (c.refusedFirst != nullptr)
        {
            type (editor, c.refusedFirst);
            press (editor, juce::KeyPress::returnKey);
            ASSERT_EQ (editor.getText(), "") << c.name;
            changes = 0;
        }

        type (editor, "123");
        EXPECT_TRUE (editor.edited) << c.name;
        press (editor, juce::KeyPress::escapeKey);
        EXPECT_EQ (editor.getText(), juce::String (c.shown)) << c.name;
        EXPECT_FALSE (editor.edited) << c.name;
        EXPECT_EQ (changes, 0) << c.name;
    }
}

TEST (NumberEditor, StepButtons)
{
    NumberComponent field;
    Counted counted (field.editor);
    field.editor.setValue (0.996f);

    field.plusButton.triggerClick();
    pumpFor (20);
    EXPECT_FLOAT_EQ (field.editor.value, 1.996f) << "the value is not rounded";
    EXPECT_EQ (field.editor.getText(), "2");
    EXPECT_EQ (counted.changes, 1);

    field.plusButton.triggerClick();
    pumpFor (20);
    EXPECT_EQ (field.editor.getText(), "3");

    field.minusButton.triggerClick();
    field.minusButton.triggerClick();
    field.minusButton.triggerClick();
    pumpFor (20);
    EXPECT_NEAR (field.editor.value, -0.004f, 1e-6f);
    EXPECT_EQ (field.editor.getText(), "-0");
    EXPECT_EQ (counted.changes, 5);
}

TEST (NumberComponent, LaysOutEditorThenMinusThenPlus)
{
    NumberComponent field;
    field.setSize (120, 30);
    EXPECT_EQ (field.plusButton.getBounds(), juce::Rectangle<int> (102, 3, 18, 22));
    EXPECT_EQ (field.minusButton.getBounds(), juce::Rectangle<int> (84, 3, 18, 22));
    EXPECT_EQ (field.editor.getBounds(), juce::Rectangle<int> (0, -1, 84, 30));

    field.setSize (25, 4);
    EXPECT_EQ (field.plusButton.getBounds(), juce::Rectangle<int> (7, 3, 18, 0));
    EXPECT_EQ (field.minusButton.getBounds(), juce::Rectangle<int> (0, 3, 7, 0));
    EXPECT_EQ (field.editor.getBounds(), juce::Rectangle<int> (0, -1, 0, 4));
}

namespace
{
// An inspector-like window: the traverser of three fields, and a plain
// component that takes the focus away from them.
struct Panel : juce::Component, NumberEditor::Traverser
{
    DisplayFocusLock focusLock;

    Panel()
    {
        elsewhere.setWantsKeyboardFocus (true);
        addAndMakeVisible (elsewhere);
        elsewhere.setBounds (0, 0, 50, 30);

        for (int i = 0; i < 3; ++i)
        {
            auto* field = fields.add (new NumberComponent());
            addAndMakeVisible (field);
        }

        // Laid out from the last to the first: the Tab order is the order of first layout.
        for (int i = 3; --i >= 0;)
            fields[i]->setBounds (0, 40 + 40 * i, 120, 30);

        setBounds (100, 100, 200, 200);
        addToDesktop (0);
        setVisible (true);
        EXPECT_TRUE (takeDisplayFocus (*this));
    }

    ~Panel() override { removeFromDesktop(); }

    NumberEditor& editor (int i) { return fields[i]->editor; }

    void focus (juce::Component& c)
    {
        c.grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([&] { return c.hasKeyboardFocus (false); }));
    }

    juce::Component elsewhere;
    juce::OwnedArray<NumberComponent> fields;
};
}

TEST (NumberEditorFocus, ShowsTheUnroundedValueWhileFocused)
{
    Panel panel;
    ASSERT_EQ (panel.editors.size(), 3);
    EXPECT_EQ (panel.editors[0], &panel.editor (2));

    auto& editor = panel.editor (0);
    editor.setValue (10.0f / 3.0f);
    EXPECT_EQ (editor.getText(), "3.33");
    panel.focus (editor);
    EXPECT_EQ (editor.getText(), "3.33333");
    EXPECT_EQ (editor.getHighlightedText(), "3.33333");

    panel.focus (panel.elsewhere);
    EXPECT_EQ (editor.getText(), "3.33333");
    EXPECT_FALSE (editor.getHighlightedRegion().getLength() > 0);
    EXPECT_EQ (editor.getCaretPosition(), 7);
}

TEST (NumberEditorFocus, LeavingEvaluatesOnlyTypedText)
{
    Panel panel;
    auto& editor = panel.editor (0);
    Counted counted (editor);

    // The shown text is rounded: passing through must not round the value.
    editor.setValue (30.0000018f);
    panel.focus (editor);
    EXPECT_EQ (editor.getText(), "30");
    panel.focus (panel.elsewhere);
    EXPECT_EQ (editor.value, 30.0000018f);
    EXPECT_EQ (counted.changes, 0);

    panel.focus (editor);
    type (editor, "12/4");
    panel.focus (panel.elsewhere);
    EXPECT_EQ (editor.value, 3.0f);
    EXPECT_EQ (editor.getText(), "3");
    EXPECT_EQ (counted.changes, 1);

    // Escape, then leaving: nothing typed remains.
    editor.setValue (30.0000018f);
    panel.focus (editor);
    type (editor, "7");
    press (editor, juce::KeyPress::escapeKey);
    panel.focus (panel.elsewhere);
    EXPECT_EQ (editor.value, 30.0000018f);
    EXPECT_EQ (counted.changes, 1);

    // Unreadable typed text is refused and the value shows again; a value set from
    // outside is not re-read later.
    panel.focus (editor);
    type (editor, "1+");
    panel.focus (panel.elsewhere);
    EXPECT_EQ (editor.getText(), "30");
    editor.setValue (30.0000018f);
    panel.focus (editor);
    panel.focus (panel.elsewhere);
    EXPECT_EQ (editor.value, 30.0000018f);
    EXPECT_EQ (counted.changes, 1);
}

TEST (NumberEditorFocus, TabFollowsTheTraverserSkippingHiddenFields)
{
    Panel panel;
    // Tab order: field 2, field 1, field 0.
    auto& first = panel.editor (2);
    auto& second = panel.editor (1);
    auto& third = panel.editor (0);
    Counted firstCounted (first), secondCounted (second);
    second.setValue (30.0000018f);
    panel.fields[1]->setVisible (false);

    panel.focus (first);
    type (first, "4*2");
    press (first, juce::KeyPress::tabKey);
    EXPECT_TRUE (third.hasKeyboardFocus (false));
    EXPECT_EQ (first.value, 8.0f) << "the typed text of the field left is taken";
    EXPECT_EQ (first.getText(), "8");

    press (third, juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (first.hasKeyboardFocus (false)) << "Shift+Tab also moves on, wrapping to the first";

    panel.fields[1]->setVisible (true);
    press (first, juce::KeyPress::tabKey);
    EXPECT_TRUE (second.hasKeyboardFocus (false));
    press (second, juce::KeyPress::tabKey);
    EXPECT_TRUE (third.hasKeyboardFocus (false));
    EXPECT_EQ (second.value, 30.0000018f) << "tabbing through does not round";
    EXPECT_EQ (secondCounted.changes, 0);
    EXPECT_EQ (firstCounted.changes, 1);

    // With the others hidden, Tab stays and shows the value ready for editing.
    panel.fields[1]->setVisible (false);
    panel.fields[2]->setVisible (false);
    type (third, "5");
    press (third, juce::KeyPress::tabKey);
    EXPECT_TRUE (third.hasKeyboardFocus (false));
    EXPECT_EQ (third.value, 5.0f);
    EXPECT_EQ (third.getHighlightedText(), "5");
}

// The focused field shows six significant digits of its value: passing through it
// by Return, Tab or a click elsewhere, without typing, must not store that text.
TEST (NumberEditorFocus, PassingThroughWithoutTypingChangesNothing)
{
    Panel panel;
    auto& editor = panel.editor (2);   // first in the Tab order
    Counted counted (editor);
    const std::function<void()> leave[] = {
        [&] { press (editor, juce::KeyPress::returnKey); },
        [&] { press (editor, juce::KeyPress::tabKey); },
        [&] { panel.focus (panel.elsewhere); },
    };

    for (auto value : { 1234.5678f, 33.333332f, 46339.87f })
    {
        for (auto& how : leave)
        {
            editor.setValue (value);
            panel.focus (editor);
            how();
            how();
            EXPECT_EQ (editor.value, value) << value;
        }
    }
    EXPECT_EQ (counted.changes, 0);
}

// The field's own undo holds only typing that is not committed yet. After a commit it
// brought back the text from before it, which leaving the field committed as a change.
TEST (NumberEditorFocus, OwnUndoHoldsOnlyUncommittedTyping)
{
    Panel panel;
    auto& editor = panel.editor (2);
    Counted counted (editor);
    const juce::ModifierKeys command (juce::ModifierKeys::commandModifier);
    const struct
    {
        const char* name;
        std::function<void()> undo, redo;
    } ways[] = {
        { "keys", [&] { editor.keyPressed (juce::KeyPress ('z', command, 0)); },
          [&] { editor.keyPressed (juce::KeyPress ('z', command.withFlags (juce::ModifierKeys::shiftModifier), 0)); } },
        { "menu", [&] { editor.performPopupMenuAction (juce::StandardApplicationCommandIDs::undo); },
          [&] { editor.performPopupMenuAction (juce::StandardApplicationCommandIDs::redo); } },
    };

    for (auto& way : ways)
    {
        editor.setValue (1920.0f);
        counted.changes = 0;
        panel.focus (editor);
        type (editor, "1280");
        press (editor, juce::KeyPress::returnKey);
        ASSERT_EQ (counted.changes, 1) << way.name;

        way.undo();
        EXPECT_EQ (editor.getText(), "1280") << way.name << ": nothing typed since the commit";

        type (editor, "5");
        way.undo();
        EXPECT_EQ (editor.getText(), "1280") << way.name;
        EXPECT_FALSE (editor.edited) << way.name << ": back to the value";
        way.redo();
        EXPECT_EQ (editor.getText(), "12805") << way.name;
        EXPECT_TRUE (editor.edited) << way.name;
        way.undo();

        panel.focus (panel.elsewhere);
        EXPECT_EQ (editor.value, 1280.0f) << way.name;
        EXPECT_EQ (counted.changes, 1) << way.name;
    }
}

// The value changes while the user types (the item moved by a rewritten setup, an undo from
// the menu): the typing stays, and taking it all back shows the value as it is now, not the
// one the field showed before the typing, also once the field is left.
TEST (NumberEditorFocus, TypingTakenBackShowsTheValueAsItIsNow)
{
    Panel panel;
    auto& editor = panel.editor (1);
    Counted counted (editor);
    const juce::ModifierKeys command (juce::ModifierKeys::commandModifier);
    const struct
    {
        const char* name;
        std::function<void()> undo;
    } ways[] = {
        { "key", [&] { editor.keyPressed (juce::KeyPress ('z', command, 0)); } },
        { "menu", [&] { editor.performPopupMenuAction (juce::StandardApplicationCommandIDs::undo); } },
    };

    for (auto& way : ways)
    {
        editor.setValue (1920.0f);
        counted.changes = 0;
        panel.focus (editor);
        type (editor, "5");
        editor.setValue (1000.25f);
        ASSERT_EQ (editor.getText(), "5") << way.name << ": the typing stays";

        way.undo();
        EXPECT_EQ (editor.getText(), NumberEditor::unroundedForm (1000.25f)) << way.name;
        panel.focus (panel.elsewhere);
        EXPECT_EQ (editor.getText(), NumberEditor::displayForm (1000.25f)) << way.name << ": left";
        EXPECT_EQ (editor.value, 1000.25f) << way.name;
        EXPECT_EQ (counted.changes, 0) << way.name;
    }
}
