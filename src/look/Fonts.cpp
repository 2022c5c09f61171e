#include "Fonts.h"

#include <QuillmereAssets.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <unordered_map>
#include <unordered_set>

#if JUCE_MAC
 #include <CoreText/CoreText.h>
#endif

namespace Fonts
{
namespace
{
// Held by JUCE's shut-down list so the faces go while the font engine still exists.
class EmbeddedFaces : private juce::DeletedAtShutdown
{
public:
    static EmbeddedFaces& get()
    {
        if (instance == nullptr)
            instance = new EmbeddedFaces();
        return *instance;
    }

    ~EmbeddedFaces() override { instance = nullptr; }

    const juce::Typeface::Ptr regular = load (QuillmereAssets::OpenSansRegular_ttf,
                                              QuillmereAssets::OpenSansRegular_ttfSize);
    const juce::Typeface::Ptr bold = load (QuillmereAssets::OpenSansBold_ttf,
                                           QuillmereAssets::OpenSansBold_ttfSize);
    const juce::Typeface::Ptr boldItalic = load (QuillmereAssets::OpenSansBoldItalic_ttf,
                                                 QuillmereAssets::OpenSansBoldItalic_ttfSize);

private:
    EmbeddedFaces() = default;

    static juce::Typeface::Ptr load (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }

    static inline EmbeddedFaces* instance = nullptr;
};
}

namespace
{
/** Which characters each face has, and which system family draws a text that the face
    lacks; filled as texts are drawn. Held by JUCE's shut-down list, as the faces are. */
class GlyphCoverage : private juce::DeletedAtShutdown
{
public:
    static GlyphCoverage& get()
    {
        if (instance == nullptr)
            instance = new GlyphCoverage();
        return *instance;
    }

    ~GlyphCoverage() override { instance = nullptr; }

    /** The characters of the text, each once, that the face lacks. */
    juce::String missingFrom (juce::Typeface& face, const juce::String& text)
    {
        auto& known = characters[face.getName() + "\n" + face.getStyle()];

        // A set and an array, not a search of the string: a pasted text may hold thousands.
        std::unordered_set<juce::juce_wchar> seen;
        juce::Array<juce::juce_wchar> missing;

        for (auto c : text)
        {
            if (juce::CharacterFunctions::isWhitespace (c) || c < 0x20)
                continue;

            auto found = known.find (c);
            if (found == known.end())
                found = known.emplace (c, hasGlyph (face, c)).first;

            if (! found->second && seen.insert (c).second)
                missing.add (c);
        }

        missing.add (0);
        return juce::String (juce::CharPointer_UTF32 (missing.getRawDataPointer()));
    }

    /** The first system family, sans-serif faces first, that has every character of the
        text; else the one that has most of them; empty when none has any. */
    juce::String familyFor (const juce::String& missing)
    {
        const auto found = families.find (missing);

        if (found != families.end())
            return found->second;

        juce::String best;
        int bestCount = 0;

        for (auto& family : candidateFamilies())
        {
            auto face = systemFace (family);
            if (face == nullptr)
                continue;

            const auto count = missing.length() - missingFrom (*face, missing).length();

            if (count > bestCount)
            {
                best = family;
                bestCount = count;
            }

            if (count == missing.length())
                break;
        }

        return families[missing] = best;
    }

private:
    GlyphCoverage() = default;

    juce::Typeface::Ptr systemFace (const juce::String& family)
    {
        auto& face = faces[family];
        if (face == nullptr)
            face = juce::Font (family, 12.0f, juce::Font::plain).getTypefacePtr();
        return face;
    }

    const juce::StringArray& candidateFamilies()
    {
        if (candidates.isEmpty())
        {
            // Sans-serif faces first: they sit best beside the compiled-in face.
            juce::StringArray sans, other, mono;
            for (auto& family : juce::Font::findAllTypefaceNames())
            {
                if (family.containsIgnoreCase ("Mono"))
                    mono.add (family);
                else if (family.containsIgnoreCase ("Sans"))
                    sans.add (family);
                else
                    other.add (family);
            }

            candidates.addArray (sans);
            candidates.addArray (other);
            candidates.addArray (mono);
        }

        return candidates;
    }

    std::map<juce::String, std::unordered_map<juce::juce_wchar, bool>> characters;
    std::map<juce::String, juce::String> families;
    std::map<juce::String, juce::Typeface::Ptr> faces;
    juce::StringArray candidates;

    static inline GlyphCoverage* instance = nullptr;
};

/** The style of the family nearest to the font's: bold and italic (or oblique) as asked. */
juce::String nearestStyle (const juce::String& family, const juce::Font& font)
{
    const auto styles = juce::Font::findAllTypefaceStyles (family);
    juce::String best = styles[0];
    int bestScore = -1;

    for (auto& style : styles)
    {
        const bool bold = style.containsIgnoreCase ("Bold");
        const bool italic = style.containsIgnoreCase ("Italic") || style.containsIgnoreCase ("Oblique");
        const int score = (bold == font.isBold() ? 2 : 0) + (italic == font.isItalic() ? 1 : 0);

        if (score > bestScore)
        {
            best = style;
            bestScore = score;
        }
    }

    return best;
}
}

juce::Font forText (const juce::Font& font, const juce::String& text)
{
    auto face = font.getTypefacePtr();

    if (face == nullptr)
        return font;

    auto& coverage = GlyphCoverage::get();
    const auto missing = coverage.missingFrom (*face, text);

    if (missing.isEmpty())
        return font;

    const auto family = coverage.familyFor (missing);

    if (family.isEmpty())
        return font;

    auto replacement = juce::Font (family, nearestStyle (family, font), font.getHeight());
    replacement.setHorizontalScale (font.getHorizontalScale());
    replacement.setUnderline (font.isUnderlined());
    return replacement;
}

void followTypedText (juce::TextEditor& editor, const juce::Font& base)
{
    auto refit = [&editor, base] { editor.applyFontToAllText (forText (base, editor.getText())); };
    editor.onTextChange = refit;
    refit();
}

#if JUCE_MAC
namespace
{
// Made by the Core Foundation call itself (as the framework does), released by the caller.
CFStringRef createCFString (const juce::String& text)
{
    return CFStringCreateWithCString (kCFAllocatorDefault, text.toRawUTF8(), kCFStringEncodingUTF8);
}

// A face keeps the style it was asked for ("Regular"), but the framework draws one its
// family has, the first, when the family lacks it (as "Hiragino Sans", whose styles are
// weights, does): the descriptor names the style drawn, or Core Text may match another face.
juce::String drawnStyle (juce::Typeface& face)
{
    const auto styles = juce::Font::findAllTypefaceStyles (face.getName());
    return styles.isEmpty() || styles.contains (face.getStyle()) ? face.getStyle() : styles[0];
}
}

bool hasGlyph (juce::Typeface& face, juce::juce_wchar character)
{
    // CoreText lays a missing character out in another face of its choosing, whose glyph
    // number means nothing in this one: the face's own character map tells.
    auto familyRef = createCFString (face.getName());
    auto styleRef = createCFString (drawnStyle (face));
    const void* keys[] = { kCTFontFamilyNameAttribute, kCTFontStyleNameAttribute };
    const void* values[] = { familyRef, styleRef };
    auto attributes = CFDictionaryCreate (kCFAllocatorDefault, keys, values, 2,
                                          &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    auto descriptor = CTFontDescriptorCreateWithAttributes (attributes);
    auto ctFont = CTFontCreateWithFontDescriptor (descriptor, 12.0, nullptr);

    const auto text = juce::String::charToString (character);
    const auto* raw = reinterpret_cast<const UniChar*> (text.toUTF16().getAddress());
    const CFIndex count = (raw[0] >= 0xd800 && raw[0] < 0xdc00) ? 2 : 1;   // a surrogate pair
    UniChar units[2] = { raw[0], count == 2 ? raw[1] : (UniChar) 0 };
    CGGlyph glyphs[2] = {};
    const bool found = ctFont != nullptr && CTFontGetGlyphsForCharacters (ctFont, units, glyphs, count);

    if (ctFont != nullptr)
        CFRelease (ctFont);
    CFRelease (descriptor);
    CFRelease (attributes);
    CFRelease (styleRef);
    CFRelease (familyRef);
    return found;
}
#else
bool hasGlyph (juce::Typeface& face, juce::juce_wchar character)
{
    // A face loads its "missing" glyph, an empty box, for a character it lacks: the
    // character's outline is then that of one that no face has.
    const auto outlineOf = [&face] (juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

        juce::Path outline;
        if (! glyphs.isEmpty())
            face.getOutlineForGlyph (glyphs.getFirst(), outline);
        return outline;
    };

    constexpr juce::juce_wchar noCharacter = 0x10fffd;   // private use: no face draws it
    const auto outline = outlineOf (character);
    return ! (outline == outlineOf (noCharacter));
}
#endif

juce::Typeface::Ptr regular()    { return EmbeddedFaces::get().regular; }
juce::Typeface::Ptr bold()       { return EmbeddedFaces::get().bold; }
juce::Typeface::Ptr boldItalic() { return EmbeddedFaces::get().boldItalic; }

juce::String dialogTypefaceName()
{
    static const juce::String name = juce::Font::findAllTypefaceNames().contains ("Verdana")
                                         ? "Verdana" : "DejaVu Sans";
    return name;
}
}
