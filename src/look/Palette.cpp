#include "Palette.h"

// Definition order matters: later entries are derived from earlier ones, and
// within one file static initialisation runs top to bottom.
namespace Palette
{
namespace
{
// JUCE's named colours are statics of another file, which may not be built
// yet while this file initialises: spell white out.
const juce::Colour opaqueWhite { (juce::uint32) 0xFFFFFFFF };

juce::Array<juce::Colour> makeBackgroundShades (juce::Colour base)
{
    juce::Array<juce::Colour> shades;
    for (auto amount : { 0.07f, 0.09f, 0.12f, 0.15f, 0.18f, 0.21f })
        shades.add (base.interpolatedWith (opaqueWhite, amount));
    return shades;
}
}

const juce::Colour accent = juce::Colour::fromString ("FF54276C");
const juce::Colour accentLight = juce::Colour::fromString ("FF82529b");
const juce::Colour accentDark = juce::Colour::fromString ("FF280040");
const juce::Colour background = juce::Colour::fromString ("FF121212").interpolatedWith (accent, 0.12f);
const juce::Array<juce::Colour> backgroundShades = makeBackgroundShades (background);
const juce::Colour shade3 = backgroundShades[3];
const juce::Colour highlight = accent;
const juce::Colour highlightMuted = shade3.interpolatedWith (highlight, 0.33f);
const juce::Colour shade2 = backgroundShades[2];
const juce::Colour text = opaqueWhite;
}
