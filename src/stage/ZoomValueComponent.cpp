#include "stage/ZoomValueComponent.h"

#include "look/Icons.h"
#include "look/Palette.h"

#include <cmath>

ZoomValueComponent::ZoomValueComponent()
    : editor (Palette::accentLight, Palette::shade2),
      searchIcon (Icons::get ("search").data, Icons::get ("search").size)
{
    addAndMakeVisible (editor);
    editor.editor.setInputRestrictions (0, "1234567890%");
    editor.onCommit = [this] (juce::String text) { handleCommit (text); };

    searchIcon.normalColour = searchIcon.overColour = searchIcon.onColour
        = searchIcon.disabledColour = Palette::accentDark;
    searchIcon.setEnabled (false);
    addAndMakeVisible (searchIcon);
}

ZoomValueComponent::~ZoomValueComponent() = default;

juce::String ZoomValueComponent::zoomText (float zoom)
{
    return juce::String ((int) (zoom * 100.0f)) + "%";
}

void ZoomValueComponent::setValue (float zoom)
{
    shownZoom = zoom;
    const auto text = zoomText (zoom);
    editor.setText (text);
    editor.editor.moveCaretToEnd();
}

namespace
{
float percentOf (const juce::String& text)
{
    return (float) (text.removeCharacters ("%").getDoubleValue() / 100.0);
}
} // namespace

std::optional<float> ZoomValueComponent::parseZoom (const juce::String& text)
{
    const auto value = percentOf (text);
    if (value > 0.0f && std::isfinite (value))
        return value;
    return std::nullopt;
}

void ZoomValueComponent::handleCommit (const juce::String& text)
{
    if (const auto value = parseZoom (text))
    {
        if (onValue)
            onValue (*value);
        return;
    }

    // Too many digits for a number: refused, and the zoom in effect shows again.
    if (! std::isfinite (percentOf (text)))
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
    const int a = w - juce::jmin (w, 10);
    const int b = a - juce::jmin (a, 10);

    editor.setBounds (0, 0, b, h);
    searchIcon.setBounds (b, -1, juce::jmin (a, 10), h);
}
