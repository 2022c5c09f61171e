#include "document/ImageFiles.h"

#include "ImageFixtures.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Rows of samples in a PNG's own layout that differ from pixel to pixel and channel to channel.
std::vector<std::vector<juce::uint8>> patternRows (const PngLayout& layout, int bytesPerPixel)
{
    std::vector<std::vector<juce::uint8>> rows (layout.height);
    for (juce::uint32 y = 0; y < layout.height; ++y)
        for (juce::uint32 i = 0; i < layout.width * (juce::uint32) bytesPerPixel; ++i)
            rows[y].push_back ((juce::uint8) (i * 37 + y * 11 + (i % (juce::uint32) bytesPerPixel) * 59));
    return rows;
}

juce::MemoryBlock paletteOf (int entries)
{
    juce::MemoryBlock palette;
    for (int i = 0; i < entries; ++i)
    {
        const juce::uint8 colour[] = { (juce::uint8) (i * 40), (juce::uint8) (255 - i * 30), (juce::uint8) (i * 90) };
        palette.append (colour, 3);
    }
    return palette;
}

juce::MemoryBlock bytes (std::initializer_list<juce::uint8> values)
{
    return { std::data (values), values.size() };
}

void expectSamePixels (const juce::Image& decoded, const juce::Image& expected, const char* what)
{
    ASSERT_TRUE (expected.isValid()) << what;
    ASSERT_TRUE (decoded.isValid()) << what;
    EXPECT_EQ (decoded.getFormat(), expected.getFormat()) << what;
    ASSERT_EQ (decoded.getBounds(), expected.getBounds()) << what;

    int differing = 0;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (decoded.getPixelAt (x, y).getARGB() != expected.getPixelAt (x, y).getARGB())
                ++differing;

    EXPECT_EQ (differing, 0) << what;
}
}

// For a good file the decoder gives what the framework's own reader gives: every PNG
// colour type and depth ends as 8-bit RGB or premultiplied ARGB, interlaced or not.
TEST (ImageFiles, GoodFilesDecodeAsTheFrameworksReaderDecodesThem)
{
    const PngLayout grey { 13, 11, 8, 0, false };
    const PngLayout greyAlpha16 { 13, 11, 16, 4, false };
    const PngLayout palette { 13, 11, 8, 3, false };
    const PngLayout rgb16Interlaced { 13, 11, 16, 2, true };
    const PngLayout rgbaInterlaced { 13, 11, 8, 6, true };

    auto paletteRows = patternRows (palette, 1);
    for (auto& row : paletteRows)
        for (auto& index : row)
            index = (juce::uint8) (index % 6);

    struct Case { const char* what; juce::MemoryBlock data; const char* name; };
    const Case cases[] = {
        { "an RGB PNG", encodePng (noisyImage (37, 23, false)), "picture.png" },
        { "an ARGB PNG with graded alpha", encodePng (noisyImage (37, 23, true)), "picture.png" },
        { "a JPEG", encodeJpeg (noisyImage (37, 23, false)), "picture.jpg" },
        { "a JPEG named .png", encodeJpeg (noisyImage (40, 16, false)), "picture.png" },
        { "a grey PNG", buildPng (grey, patternRows (grey, 1)), "grey.png" },
        { "a grey PNG with a transparent grey", buildPng (grey, patternRows (grey, 1), { { "tRNS", bytes ({ 0, 37 }) } }),
          "key.png" },
        { "a 16-bit grey PNG with alpha", buildPng (greyAlpha16, patternRows (greyAlpha16, 4)), "grey16.png" },
        { "a palette PNG with transparent entries",
          buildPng (palette, paletteRows, { { "PLTE", paletteOf (6) }, { "tRNS", bytes ({ 0, 128, 255, 7 }) } }),
          "palette.png" },
        { "an interlaced 16-bit RGB PNG", buildPng (rgb16Interlaced, patternRows (rgb16Interlaced, 6)), "interlaced16.png" },
        { "an interlaced RGBA PNG", buildPng (rgbaInterlaced, patternRows (rgbaInterlaced, 4)), "interlaced.png" },
    };

    for (auto& c : cases)
    {
        const auto file = writeBytes (testHome().getChildFile (c.name), c.data);
        expectSamePixels (ImageFiles::decodeFile (file), juce::ImageFileFormat::loadFrom (c.data.getData(), c.data.getSize()),
                          c.what);
    }
}

TEST (ImageFiles, ImagesBeyondTheLimitsAreRefused)
{
    const auto png = encodePng (noisyImage (300, 200, true));
    const auto jpeg = encodeJpeg (noisyImage (300, 200, false));

    for (auto* data : { &png, &jpeg })
    {
        juce::MemoryInputStream atTheLimit (*data, false);
        EXPECT_EQ (ImageFiles::decode (atTheLimit, 300 * 200).getBounds(), juce::Rectangle<int> (0, 0, 300, 200));

        juce::MemoryInputStream beyond (*data, false);
        EXPECT_FALSE (ImageFiles::decode (beyond, 300 * 200 - 1).isValid());
    }

    // As wide as the stage, and one pixel wider.
    const PngLayout widest { ImageFiles::maxSide, 2, 8, 0, false };
    const PngLayout wider { ImageFiles::maxSide + 1, 2, 8, 0, false };
    juce::MemoryInputStream widestStream (buildPng (widest, patternRows (widest, 1)), true);
    juce::MemoryInputStream widerStream (buildPng (wider, patternRows (wider, 1)), true);
    EXPECT_EQ (ImageFiles::decode (widestStream).getWidth(), (int) ImageFiles::maxSide);
    EXPECT_FALSE (ImageFiles::decode (widerStream).isValid());
}
