/*
 * Tests FlatTextEditor, a pill-shaped field wrapping a juce::TextEditor named editor. It checks
 * how the field picks a font that fits its text and width, and how Return, Escape and focus loss
 * commit or revert an edit. The focus tests place the field in a desktop Window next to a
 * focusable sibling, which is expected to take the focus whenever the field lets go. Because keys
 * and focus changes are reported asynchronously, each step pumps the message loop before checking.
 * onCommit fires only for user changes, and committedText holds the last committed value.
 */
#include "TestHelpers.h"

#include "look/FlatTextEditor.h"

#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;

namespace
{
// A window whose first child takes the focus the field gives away.
struct Window : juce::Component
{
    DisplayFocusLock focusLock;

    // The window goes on the desktop and is made visible so keyboard focus can really move between
    // first and the field.
    Window()
    {
        first.setWantsKeyboardFocus (true);
        addAndMakeVisible (first);
        addAndMakeVisible (*field);
        first.setBounds (0, 0, 50, 40);
        field->setBounds (60, 0, 200, 40);
        setBounds (100, 100, 300, 60);
        addToDesktop (0);
        setVisible (true);
    }

    ~Window() override { removeFromDesktop(); }

    juce::Component first;
    // Held by unique_ptr so a commit callback can destroy the field while the window lives on.
    std::unique_ptr<FlatTextEditor> field = std::make_unique<FlatTextEditor> (juce::Colours::purple,
                                                                               juce::Colours::white);
};

void press (juce::TextEditor& editor, int keyCode)
{
    // Calls keyPressed directly rather than sending an operating-system key event.
    editor.keyPressed (juce::KeyPress (keyCode));
    pumpFor (20); // the editor reports Return, Escape and focus loss asynchronously
}
}

// At 40 high the largest size tried is 26.64, which is 0.666 of the height, and "100" fits at it
// in 200 pixels.
TEST (FlatTextEditor, FitsTheFontToTheHeight)
{
    FlatTextEditor field (juce::Colours::purple, juce::Colours::white);
    field.setSize (200, 40);
    field.setText ("100");

    EXPECT_NEAR (field.editor.getFont().getHeight(), 26.64f, 0.001f);
    EXPECT_TRUE (field.editor.getFont().isBold());
    EXPECT_EQ (field.editor.getBounds(), juce::Rectangle<int> (0, 0, 200, 33)) << "33 high, centred, then up by 4";
}

TEST (FlatTextEditor, ShrinksInSixStepsAtMost)
{
    FlatTextEditor field (juce::Colours::purple, juce::Colours::white);
    field.setSize (200, 40);
    field.setText ("1");

    // Forty Ws fall to the smallest step, 0.3932663 of the height, and stay there even if they
    // still overflow.
    field.setText (juce::String::repeatedString ("W", 40));
    EXPECT_NEAR (field.editor.getFont().getHeight(), 40.0f * 0.3932663f, 0.001f);

    // Fits at a middle step: smaller than the first size, larger than the last.
    field.setText ("WWWWWWWW");
    const auto height = field.editor.getFont().getHeight();
    EXPECT_LT (height, 26.64f);
    EXPECT_GT (height, 40.0f * 0.3932663f);
    // With the 33-high editor the bound is 200 - 33 / 2 + 40 = 200 - 16 + 40 = 224 pixels, using
    // integer division.
    EXPECT_LE (field.editor.getFont().getStringWidthFloat ("WWWWWWWW"),
               (float) (200 - field.editor.getHeight() / 2) + 40.0f);
}

TEST (FlatTextEditor, FirstFitBeforeTheEditorHasASize)
{
    FlatTextEditor withText (juce::Colours::purple, juce::Colours::white);
    // Text placed straight on editor before any size exists is expected to get the smallest step
    // once sized, while an empty field gets the largest, 26.64.
    withText.editor.setText ("5", false);
    withText.setSize (200, 40);
    EXPECT_NEAR (withText.editor.getFont().getHeight(), 40.0f * 0.3932663f, 0.001f);

    FlatTextEditor empty (juce::Colours::purple, juce::Colours::white);
    empty.setSize (200, 40);
    EXPECT_NEAR (empty.editor.getFont().getHeight(), 26.64f, 0.001f);
}

TEST (FlatTextEditor, PaintsAPill)
{
    FlatTextEditor field (juce::Colours::purple, juce::Colours::white);
    field.setSize (200, 40);
    field.setText ({});
    auto image = paintToImage (field);
    EXPECT_EQ (image.getPixelAt (100, 38), juce::Colours::purple);
    // Pixel (1,1) lies outside the rounded end, so it stays transparent while the body is filled
    // purple.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "rounded ends";
    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colours::purple);
}

TEST (FlatTextEditorFocus, ReturnCommitsOnlyAChange)
{
    Window window;
    auto& field = *window.field;
    juce::StringArray commits;
    field.onCommit = [&] (juce::String t) { commits.add (t); };
    // setText from code never calls onCommit. Return commits only when the text differs, but
    // always moves the caret to 0 and hands focus to first, without refitting the font.
    field.setText ("100");
    EXPECT_TRUE (commits.isEmpty()) << "values from outside are not reported";

    {
        SCOPED_TRACE ("unchanged text: no callback, but caret and focus still reset");
        field.editor.grabKeyboardFocus();
        field.editor.setCaretPosition (2);
        const auto fontBefore = field.editor.getFont();
        press (field.editor, juce::KeyPress::returnKey);
        EXPECT_TRUE (commits.isEmpty());
        EXPECT_EQ (field.editor.getCaretPosition(), 0);
        EXPECT_TRUE (window.first.hasKeyboardFocus (false));
        EXPECT_EQ (field.editor.getFont(), fontBefore);
    }

    {
        SCOPED_TRACE ("changed text: one callback, even with the focus loss that follows");
        field.editor.grabKeyboardFocus();
        field.editor.setText ("250", false);
        press (field.editor, juce::KeyPress::returnKey);
        // The extra pump lets the focus loss that follows Return run, showing that it does not
        // commit a second time.
        pumpFor (20);
        EXPECT_EQ (commits, juce::StringArray ({ "250" }));
        EXPECT_EQ (field.committedText, "250");
        EXPECT_FALSE (field.editor.hasKeyboardFocus (true));
    }
}

TEST (FlatTextEditorFocus, EscapeReverts)
{
    Window window;
    auto& field = *window.field;
    int commits = 0;
    field.onCommit = [&] (juce::String) { ++commits; };
    field.setText ("100");

    field.editor.grabKeyboardFocus();
    field.editor.setText ("WWWWWWWWWWWWWWWWWWWWW", false);
    const auto fontBefore = field.editor.getFont();
    // Escape restores the last set text and keeps the current font, even though the typed text
    // would have needed a smaller one.
    press (field.editor, juce::KeyPress::escapeKey);

    EXPECT_EQ (field.editor.getText(), "100");
    EXPECT_EQ (field.editor.getFont(), fontBefore) << "no refit";
    EXPECT_TRUE (window.first.hasKeyboardFocus (false));
    pumpFor (20);
    EXPECT_EQ (commits, 0) << "the focus loss finds the text unchanged";
}

TEST (FlatTextEditorFocus, FocusLossCommitsOnce)
{
    Window window;
    auto& field = *window.field;
    juce::StringArray commits;
    field.onCommit = [&] (juce::String t) { commits.add (t); };
    field.setText ("100");

    field.editor.grabKeyboardFocus();
    field.editor.setText ("42", false);
    // Moving focus to the sibling commits the edited text exactly once.
    window.first.grabKeyboardFocus();
    pumpFor (30);
    EXPECT_EQ (commits, juce::StringArray ({ "42" }));
}

TEST (FlatTextEditorFocus, FocusSelectsAllText)
{
    Window window;
    auto& field = *window.field;
    field.setText ("12345");
    field.editor.grabKeyboardFocus();
    pumpFor (20);
    // Gaining focus selects the whole text: 0 to 5 for "12345".
    EXPECT_EQ (field.editor.getHighlightedRegion(), juce::Range<int> (0, 5));
}

TEST (FlatTextEditorFocus, SetTextWithTheSameValueStillReleasesTheFocus)
{
    Window window;
    auto& field = *window.field;
    field.setText ("7");
    field.editor.grabKeyboardFocus();
    field.editor.setCaretPosition (1);
    // setText resets the caret and releases focus even when the value is the same.
    field.setText ("7");
    EXPECT_EQ (field.editor.getCaretPosition(), 0);
    EXPECT_TRUE (window.first.hasKeyboardFocus (false));
}

TEST (FlatTextEditorFocus, CommitCallbackMayDeleteTheField)
{
    Window window;
    window.field->setText ("1");
    // The commit callback resets the unique_ptr, destroying the field while its own Return
    // handling is still under way. The final pump lets any queued work run after the deletion.
    window.field->onCommit = [&] (juce::String) { window.field.reset(); };

    window.field->editor.grabKeyboardFocus();
    window.field->editor.setText ("2", false);
    window.field->editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return window.field == nullptr; }, 2000));
    pumpFor (20);
}
