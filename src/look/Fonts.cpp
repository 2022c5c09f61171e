#include "Fonts.h"

#include <QuillmereAssets.h>
#include <juce_events/juce_events.h>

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
