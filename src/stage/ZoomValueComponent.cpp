/*
 * Shows the zoom as a whole percentage in an editor and reads a committed entry back as a zoom
 * factor. The entry loses its leading and trailing percent signs, is evaluated as arithmetic with
 * the user's decimal separator and is divided by 100. It is accepted only if the result is
 * positive and finite. An accepted value goes to onValue; a refused one puts the last shown zoom
 * back into the box.
 */
#include "stage/ZoomValueComponent.h"

#include "inspector/ArithmeticEvaluator.h"
#include "look/Icons.h"
#include "look/Palette.h"

#include <cmath>

ZoomValueComponent::ZoomValueComponent()
    : decimalSeparator (ArithmeticEvaluator::userDecimalSeparator()),
      editor (Palette::accentLight, Palette::shade2),
      searchIcon (Icons::get ("search").data, Icons::get ("search").size)
{
    // No characters are filtered out: one dropped could join its neighbours into
    // another zoom ("2*50" into 250 %). The whole entry is read or refused.
    addAndMakeVisible (editor);
    editor.onCommit = [this] (juce::String text) { handleCommit (text); };

    searchIcon.normalColour = searchIcon.overColour = searchIcon.onColour
        = searchIcon.disabledColour = Palette::accentDark;
    searchIcon.setEnabled (false);
    addAndMakeVisible (searchIcon);
}

ZoomValueComponent::~ZoomValueComponent() = default;

juce::String ZoomValueComponent::zoomText (float zoom)
{
    // The cast truncates toward zero, so 1.999 shows as "199%".
    return juce::String ((int) (zoom * 100.0f)) + "%";
}

void ZoomValueComponent::setValue (float zoom)
{
    shownZoom = zoom;
    const auto text = zoomText (zoom);
    editor.setText (text);
    editor.editor.moveCaretToEnd();
}

std::optional<float> ZoomValueComponent::parseZoom (const juce::String& text, char decimalSeparator)
{
    // A percent sign may open or close the entry ("250%", "%%50"); within it, it is no operator.
    const auto percentage = text.trim().trimCharactersAtStart ("%").trimCharactersAtEnd ("%");
    const auto percent = ArithmeticEvaluator::evaluate (percentage.toStdString(), nullptr, decimalSeparator);

    if (! percent.has_value())
        return std::nullopt;

    // "250%" trims to "250", evaluates to 250 and gives 2.5; a zero, negative or infinite result
    // is refused.
    const auto zoom = *percent / 100.0f;
    if (zoom > 0.0f && std::isfinite (zoom))
        return zoom;

    return std::nullopt;
}

void ZoomValueComponent::handleCommit (const juce::String& text)
{
    if (const auto value = parseZoom (text, decimalSeparator))
    {
        if (onValue)
            onValue (*value);
        return;
    }

    // Refused: the zoom in effect shows again.
    setValue (shownZoom);
}

void ZoomValueComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::accentLight);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 10.0f);
}

void ZoomValueComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Up to 10 at the right stays empty and up to 10 before it holds the icon: at w 100, a is 90
    // and b is 80, so the editor spans 0 to 80 and the icon 80 to 90; below 20 wide the editor
    // gets nothing.
    const int a = w - juce::jmin (w, 10);
    const int b = a - juce::jmin (a, 10);

    editor.setBounds (0, 0, b, h);
    searchIcon.setBounds (b, -1, juce::jmin (a, 10), h);
}
