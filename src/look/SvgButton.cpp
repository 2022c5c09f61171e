/*
 * Turns SVG documents into filled icon buttons. Each document's outline is parsed once into a
 * process-wide cache keyed by its bytes and copied into path and onPath at construction. On each
 * paint the outline is scaled to the current bounds and filled in a colour picked from the
 * enabled, pressed, toggle and hover state.
 */
#include "SvgButton.h"

#include <string>
#include <unordered_map>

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

namespace
{
juce::Path parseOutline (const void* svgData, size_t size)
{
    // Unreadable data leaves the icon empty: the button then draws nothing.
    if (svgData == nullptr || size == 0)
        return {};

    if (auto drawable = juce::Drawable::createFromImageData (svgData, size))
        return drawable->getOutlineAsPath();

    return {};
}
} // namespace

const juce::Path& SvgButton::outlineOf (const void* svgData, size_t size)
{
    // Keyed by the text itself: the same document may sit at several addresses.
    static juce::CriticalSection lock;
    static std::unordered_map<std::string, juce::Path> outlines;

    // A null pointer gives an empty key, so null and empty documents share one empty outline.
    const std::string text (static_cast<const char*> (svgData), svgData != nullptr ? size : 0);
    const juce::ScopedLock scope (lock);

    auto found = outlines.find (text);

    if (found == outlines.end())
        found = outlines.emplace (text, parseOutline (svgData, size)).first;

    // The reference stays valid: entries are never erased, and an unordered_map never moves its
    // elements when it rehashes.
    return found->second;
}

juce::Colour SvgButton::colourForState (bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) const
{
    if (! isEnabled())
        return disabledColour;

    // A button that does not toggle on click shows the on colour only while held down.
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

    // Empty bounds or an empty outline would give a degenerate scale, so the outline is returned
    // unscaled.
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
