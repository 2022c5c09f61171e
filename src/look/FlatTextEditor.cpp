/*
 * Wraps a transparent juce::TextEditor in a filled pill and keeps the committed value beside the
 * typed text. Return and focus loss route to commit, Escape to revert. setText, commit and revert
 * each end by moving the caret to the start and, when focus is in this field, handing it to the
 * top-level component's first child. fitFont runs on every resize and whenever the committed text
 * changes.
 */
#include "FlatTextEditor.h"

FlatTextEditor::FlatTextEditor (juce::Colour fill, juce::Colour text)
    : fillColour (fill), textColour (text)
{
    addAndMakeVisible (editor);

    // Transparent fill and outlines let the pill drawn by paint show through.
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setColour (juce::TextEditor::highlightColourId, textColour);
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::whitesmoke);
    editor.setColour (juce::CaretComponent::caretColourId, textColour);
    editor.setJustification (juce::Justification::centred);
    editor.setSelectAllWhenFocused (true);
    editor.onReturnKey = [this] { commit(); };
    editor.onFocusLost = [this] { commit(); };
    editor.onEscapeKey = [this] { revert(); };
}

FlatTextEditor::~FlatTextEditor() = default;

void FlatTextEditor::setText (const juce::String& text)
{
    if (text != committedText)
    {
        editor.setText (text, false);
        committedText = text;
        fitFont();
    }

    // Runs even when the text is unchanged, so every outside update resets the caret and focus.
    resetCaretAndReleaseFocus();
}

void FlatTextEditor::commit()
{
    const auto text = editor.getText();

    if (text != committedText)
    {
        committedText = text;
        fitFont();

        // The owner may delete this field from its callback.
        juce::Component::SafePointer<FlatTextEditor> alive (this);
        if (onCommit)
            onCommit (text);
        // Once the field is deleted no member may be touched, so the focus step is skipped.
        if (alive == nullptr)
            return;
    }

    resetCaretAndReleaseFocus();
}

void FlatTextEditor::revert()
{
    editor.setText (committedText, false);
    resetCaretAndReleaseFocus();
}

void FlatTextEditor::fitFont()
{
    const auto height = (float) getHeight();
    // Width allowed for the text: the editor's width minus half its height. For a 40-pixel-high
    // field the first try is 26.6 bold; each failing try takes 0.9 of the last, down to about 15.7
    // at the sixth, which is kept even if still too wide.
    const auto limit = (float) (editor.getWidth() - editor.getHeight() / 2);

    auto factor = 0.666f;
    for (int step = 0; step < 6; ++step, factor *= 0.9f)
    {
        editor.applyFontToAllText (juce::Font (height * factor, juce::Font::bold), true);
        if (editor.getFont().getStringWidthFloat (editor.getText()) <= limit)
            break;
    }

    const auto lineHeight = editor.getFont().getHeight() * 1.25f;
    // The editor spans the full width and is one line high, 1.25 times the chosen font's height.
    editor.setBounds (0, 0, getWidth(), juce::jmax ((int) lineHeight, 0));
    editor.setCentreRelative (0.5f, 0.5f);
    // Nudged up: the font's descent leaves the text looking low when centred.
    editor.setTopLeftPosition (editor.getX(), editor.getY() + (int) (lineHeight * -0.25f * 0.5f));
}

void FlatTextEditor::paint (juce::Graphics& g)
{
    g.setColour (fillColour);
    // A corner radius of half the height makes both ends fully round.
    g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) getHeight() * 0.5f);
}

void FlatTextEditor::resized()
{
    fitFont();
}

void FlatTextEditor::resetCaretAndReleaseFocus()
{
    editor.setCaretPosition (0);

    // Focus moves to the first child of the top-level component, and only if it is showing and
    // this field or its editor holds focus, so focus held elsewhere is never taken.
    auto* top = getTopLevelComponent();
    auto* first = top->getNumChildComponents() > 0 ? top->getChildComponent (0) : nullptr;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const bool focusIsHere = focused == this || isParentOf (focused);

    if (first != nullptr && first->isShowing() && focusIsHere)
        first->grabKeyboardFocus();
}
