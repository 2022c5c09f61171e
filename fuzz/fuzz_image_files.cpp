// Feeds arbitrary bytes to the image decoder as a guide image file: damaged, cut short or
// claiming any size, with chunks it never shows, arithmetic-coded or with scans repeated,
// a PNG or JPEG may never fault, and what it decodes to is whole and within the limits.
// tools/fuzz.sh lets its inputs grow long enough to hold a bomb of compressed chunks.
#include "document/ImageFiles.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// Below the program's limit, so that an input claiming a large picture costs little; the
// decoder takes the same paths whatever the limit.
constexpr juce::int64 mostPixels = (juce::int64) 2048 * 2048;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // What decides whether a guide is decoded at once or on a thread: the header alone.
    juce::MemoryInputStream header (data, size, false);
    if (ImageFiles::claimedPixels (header) < 0)
        std::abort();

    juce::MemoryInputStream source (data, size, false);
    juce::BufferedInputStream in (source, 1 << 16);
    const auto image = ImageFiles::decode (in, mostPixels);

    if (! image.isValid())
        return 0;

    if (image.getWidth() > (int) ImageFiles::maxSide || image.getHeight() > (int) ImageFiles::maxSide
        || (juce::int64) image.getWidth() * image.getHeight() > mostPixels)
        std::abort();

    // Pixels with alpha are stored premultiplied, as the framework draws them.
    if (image.getFormat() == juce::Image::ARGB)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
            {
                const auto* pixel = reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                const auto alpha = pixel->getAlpha();
                if (pixel->getRed() > alpha || pixel->getGreen() > alpha || pixel->getBlue() > alpha)
                    std::abort();
            }
    }

    return 0;
}
