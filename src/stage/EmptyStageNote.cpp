/*
 * Shows lines naming the output setup file and whether it exists yet, sized so the text stays one
 * size on screen at any zoom. update fills the lines and sets the bounds; paint then splits the
 * height evenly between the lines.
 */
#include "stage/EmptyStageNote.h"

#include "document/OutputSetupReader.h"
#include "look/Palette.h"

#include <cmath>

namespace
{
constexpr float fontPixels = 15.0f, lineSpacing = 1.5f;
// The line that names the file.
constexpr int pathLine = 1;
}

EmptyStageNote::EmptyStageNote()
{
    setInterceptsMouseClicks (false, false);
}

juce::File EmptyStageNote::setupFile()
{
    return getResolumeDocumentsFolder().getChildFile ("Preferences/AdvancedOutput.xml");
}

void EmptyStageNote::update (juce::Point<int> topCentre, float zoom)
{
    const auto file = setupFile();

    if (file.existsAsFile())
        lines = { "The output setup has no slices yet. The stage is read from", file.getFullPathName(),
                  "and will take them in when they appear." };
    else
        lines = { "No output setup found. The stage is read from", file.getFullPathName(),
                  "and will take it in when it appears." };

    // Font and margin are in stage units, scaled by the inverse zoom: at zoom 2 a 15-pixel font
    // becomes 7.5 units, which the zoom turns back into 15 on screen. A zoom of zero or less falls
    // back to 1.
    unitsPerPixel = zoom > 0.0f ? 1.0f / zoom : 1.0f;

    float width = 0.0f;
    for (int i = 0; i < lines.size(); ++i)
        width = juce::jmax (width, lineFont (i).getStringWidthFloat (lines[i]));

    const auto lineHeight = fontPixels * lineSpacing * unitsPerPixel;
    // The width is the widest line plus one font size of margin on each side; withY after
    // withCentre keeps the note centred across topCentre, with its top edge on it.
    const auto bounds = juce::Rectangle<float> (std::ceil (width + 2.0f * fontPixels * unitsPerPixel),
                                                lineHeight * (float) lines.size())
                            .withCentre (topCentre.toFloat())
                            .withY ((float) topCentre.y);
    setBounds (bounds.getSmallestIntegerContainer());
    repaint();
}

juce::Font EmptyStageNote::lineFont (int line) const
{
    return { juce::Font::getDefaultSansSerifFontName(), fontPixels * unitsPerPixel,
             line == pathLine ? juce::Font::bold : juce::Font::plain };
}

void EmptyStageNote::paint (juce::Graphics& g)
{
    // On the stage's own ground, which the centre line would otherwise cross.
    g.fillAll (Palette::background);
    // jmax keeps an empty list of lines from dividing by zero.
    const auto lineHeight = (float) getHeight() / (float) juce::jmax (1, lines.size());
    g.setColour (Palette::text);

    for (int i = 0; i < lines.size(); ++i)
    {
        g.setFont (lineFont (i));
        g.drawText (lines[i], juce::Rectangle<float> (0.0f, lineHeight * (float) i, (float) getWidth(), lineHeight),
                    juce::Justification::centred, false);
    }
}
