#include "stage/SliceStageItem.h"

#include "look/Palette.h"

#include <cmath>

juce::Font SliceStageItem::nameFont (int itemHeight)
{
    const auto height = juce::jlimit (12.0f, 32.0f, (float) itemHeight * 0.5f);
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::bold);
}

juce::Colour SliceStageItem::fillColour() const
{
    if (selected)
        return Palette::accentLight;

    if (hovered)
        return Palette::accent.brighter (0.04f);

    return Palette::accent;
}

const juce::Path& SliceStageItem::border (const juce::Path& outline, float scale)
{
    if (scale != borderScale || outline != borderOf)
    {
        borderOf = outline;
        borderScale = scale;
        borderPath.clear();
        juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (borderPath, outline, {}, scale);
    }

    return borderPath;
}

// Filled as a path rather than drawn through the framework's glyph cache: the cache
// renders each glyph whole at the size it shows, which overflows, and faults, once the
// stage is zoomed far enough into a scaled slice. A path is cut to what is visible first.
juce::Path SliceStageItem::namePath (const juce::Font& font) const
{
    const auto bounds = getLocalBounds().toFloat();
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, getName(), 0.0f, 0.0f, bounds.getWidth(), true);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                          juce::Justification::centred);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

void SliceStageItem::paint (juce::Graphics& g)
{
    const auto outline = getLocalShape();

    g.setColour (fillColour());
    g.fillPath (outline);

    // The stroke that strokePath would make, kept: only the items in front move.
    g.setColour (Palette::background);
    g.fillPath (border (outline, g.getInternalContext().getPhysicalPixelScaleFactor()));

    g.setColour (Palette::text);
    const auto font = nameFont (getHeight());
    g.setFont (font);

    if (! (hovered || selected))
        return;

    const auto textWidth = std::ceil (font.getStringWidthFloat (getName()));

    if ((float) getWidth() * 0.9f > textWidth)
        g.fillPath (namePath (font));
}
