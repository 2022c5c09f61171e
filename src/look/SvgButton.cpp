#include "SvgButton.h"

SvgButton::SvgButton (const void* svgData, size_t size)
    : juce::Button ({}),
      path (outlineOf (svgData, size))
{
}

SvgButton::SvgButton (const void* svgData, size_t size, const void* onSvgData, size_t onSize)
    : SvgButton (svgData, size)
{
    onPath = outlineOf (onSvgData, onSize);
}

juce::Path SvgButton::outlineOf (const void* svgData, size_t size)
{
    // Unreadable data leaves the icon empty: the button then draws nothing.
    if (svgData == nullptr || size == 0)
        return {};

    if (auto drawable = juce::Drawable::createFromImageData (svgData, size))
        return drawable->getOutlineAsPath();

    return {};
}

juce::Colour SvgButton::colourForState (bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) const
{
    if (! isEnabled())
        return disabledColour;

    if (! getClickingTogglesState() && shouldDrawButtonAsDown)
        return onColour;

    if (getToggleState())
        return onColour;

    if (shouldDrawButtonAsHighlighted)
        return overColour;

    return normalColour;
}

juce::Path SvgButton::fittedOutline() const
{
    auto outline = (getToggleState() && ! onPath.isEmpty()) ? onPath : path;
    const auto bounds = getLocalBounds().toFloat();

    if (bounds.isEmpty() || outline.getBounds().isEmpty())
        return outline;

    outline.applyTransform (outline.getTransformToScaleToFit (bounds, true, juce::Justification::centred));
    return outline;
}

void SvgButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto outline = fittedOutline();
    if (outline.isEmpty())
        return;

    g.setColour (colourForState (shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown));
    g.fillPath (outline);
}
