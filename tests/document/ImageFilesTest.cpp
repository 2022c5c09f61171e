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

namespace
{
/** Samples of vertical bands of one colour each, in the layout's own colour space. */
std::vector<juce::uint8> bands (const JpegLayout& layout, const std::vector<std::vector<juce::uint8>>& colours)
{
    std::vector<juce::uint8> samples;
    const auto bandWidth = layout.width / (int) colours.size();
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x)
            for (auto sample : colours[(size_t) juce::jmin (x / bandWidth, (int) colours.size() - 1)])
                samples.push_back (sample);
    return samples;
}

/** Whether every band's middle pixel is the colour expected, within what a JPEG's
    compression and colour transform may change. */
void expectBands (const juce::Image& image, const JpegLayout& layout, const std::vector<juce::Colour>& expected,
                  const char* what)
{
    ASSERT_TRUE (image.isValid()) << what;
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, layout.width, layout.height)) << what;
    const auto bandWidth = layout.width / (int) expected.size();

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto pixel = image.getPixelAt ((int) i * bandWidth + bandWidth / 2, layout.height / 2);
        EXPECT_NEAR (pixel.getRed(), expected[i].getRed(), 12) << what << ", band " << i;
        EXPECT_NEAR (pixel.getGreen(), expected[i].getGreen(), 12) << what << ", band " << i;
        EXPECT_NEAR (pixel.getBlue(), expected[i].getBlue(), 12) << what << ", band " << i;
        EXPECT_EQ (pixel.getAlpha(), 255) << what << ", band " << i;
    }
}
}

// Plans and photographs that come from print work are CMYK JPEGs, written inverted with
// the Adobe marker, as CMYK or as YCCK: they are pictures like any other, not damaged files.
// Whether a guide is decoded at once or on a thread is told from its header alone, whatever
// size a header claims (a PNG's sides each up to 2^32 - 1).
TEST (ImageFiles, TheClaimedSizeIsReadFromTheHeaderAlone)
{
    const auto png = encodePng (noisyImage (40, 30, false));
    const auto jpeg = encodeJpeg (noisyImage (40, 30, false));
    struct Case { const char* what; juce::MemoryBlock data; juce::int64 pixels; };
    const Case cases[] = {
        { "a PNG", png, 1200 },
        { "a JPEG", jpeg, 1200 },
        { "a PNG claiming 4294967295 x 4294967295", pngClaimingSize (png, 0xffffffffu, 0xffffffffu), std::numeric_limits<juce::int64>::max() },
        { "a JPEG claiming 65500 x 65500", jpegClaimingSize (jpeg, 65500, 65500), (juce::int64) 65500 * 65500 },
        { "a PNG cut in its header", cutShort (png, 20), 0 },
        { "no picture", juce::MemoryBlock ("not a picture", 13), 0 },
    };

    for (auto& c : cases)
    {
        juce::MemoryInputStream in (c.data, false);
        EXPECT_EQ (ImageFiles::claimedPixels (in), c.pixels) << c.what;
    }
}

TEST (ImageFiles, PrintJpegsInCmykAndYcckDecodeToTheirColours)
{
    // Ink as printed: none, full cyan, half black; stored inverted.
    const std::vector<std::vector<juce::uint8>> inks { { 0, 0, 0, 0 }, { 255, 0, 0, 0 }, { 0, 0, 0, 128 } };
    std::vector<std::vector<juce::uint8>> stored;
    for (auto ink : inks)
    {
        for (auto& sample : ink)
            sample = (juce::uint8) (255 - sample);
        stored.push_back (ink);
    }

    const std::vector<juce::Colour> seen { juce::Colour (255, 255, 255), juce::Colour (0, 255, 255), juce::Colour (127, 127, 127) };

    for (auto colours : { JpegLayout::Colours::cmyk, JpegLayout::Colours::ycck })
    {
        const JpegLayout layout { 48, 16, colours };
        const auto* what = colours == JpegLayout::Colours::cmyk ? "a CMYK JPEG" : "a YCCK JPEG";
        const auto file = writeBytes (testHome().getChildFile ("print.jpg"), encodeJpegSamples (layout, bands (layout, stored)));
        expectBands (ImageFiles::decodeFile (file), layout, seen, what);
    }

    // Without the Adobe marker the samples are the inks as they are.
    const JpegLayout layout { 48, 16, JpegLayout::Colours::cmyk };
    auto unmarked = encodeJpegSamples (layout, bands (layout, inks));
    const auto adobe = jpegSegment (unmarked, 0xee);
    ASSERT_GT (adobe, 0u);
    const auto* data = (const juce::uint8*) unmarked.getData();
    unmarked.removeSection (adobe - 2, 2 + (((size_t) data[adobe] << 8) | data[adobe + 1]));
    juce::MemoryInputStream in (unmarked, false);
    expectBands (ImageFiles::decode (in), layout, seen, "a CMYK JPEG without the Adobe marker");
}

// Valid files that few writers make: other JPEG codings, and PNGs with more around their
// pixels than a plain writer puts there.
TEST (ImageFiles, UnusualValidFilesDecode)
{
    const std::vector<juce::Colour> colours { juce::Colours::red, juce::Colour (30, 200, 90), juce::Colours::white };
    std::vector<std::vector<juce::uint8>> rgb, grey;
    for (auto c : colours)
    {
        rgb.push_back ({ c.getRed(), c.getGreen(), c.getBlue() });
        grey.push_back ({ c.getRed() });
    }

    struct JpegCase { const char* what; JpegLayout layout; };
    const JpegCase jpegs[] = {
        { "a progressive JPEG", { 48, 16, JpegLayout::Colours::rgb, true, false } },
        { "an arithmetic-coded JPEG", { 48, 16, JpegLayout::Colours::rgb, false, true } },
        { "a progressive arithmetic-coded JPEG", { 48, 16, JpegLayout::Colours::rgb, true, true } },
        { "a grey JPEG", { 48, 16, JpegLayout::Colours::grey } },
    };

    for (auto& c : jpegs)
    {
        const bool isGrey = c.layout.colours == JpegLayout::Colours::grey;
        juce::MemoryInputStream in (encodeJpegSamples (c.layout, bands (c.layout, isGrey ? grey : rgb)), true);
        std::vector<juce::Colour> expected;
        for (auto colour : colours)
            expected.push_back (isGrey ? juce::Colour (colour.getRed(), colour.getRed(), colour.getRed()) : colour);
        expectBands (ImageFiles::decode (in), c.layout, expected, c.what);
    }

    const auto png = encodePng (noisyImage (37, 23, true));
    juce::MemoryInputStream plainStream (png, false);
    const auto plain = ImageFiles::decode (plainStream);

    const auto animationControl = bytes ({ 0, 0, 0, 2, 0, 0, 0, 0 });
    auto frameControl = [] (juce::uint8 sequence)
    {
        return bytes ({ 0, 0, 0, sequence, 0, 0, 0, 37, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0 });
    };
    auto frameData = bytes ({ 0, 0, 0, 2, 0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01 });

    // An animated PNG: the first frame is the picture, the others are left out.
    auto animated = png;
    {
        const auto start = pngChunkData (animated, "IDAT") - 8;
        juce::MemoryBlock before (animated.getData(), start);
        juce::MemoryBlock rest (animated.begin() + start, animated.getSize() - start);
        auto withControls = buildPng ({ 1, 1, 8, 0, false }, { { 0 } }, { { "acTL", animationControl }, { "fcTL", frameControl (0) } });
        // The control chunks, taken from a built PNG with their check sums, go before the data.
        const auto controls = pngChunkData (withControls, "acTL") - 8;
        const auto controlsEnd = pngChunkData (withControls, "IDAT") - 8;
        before.append (withControls.begin() + controls, controlsEnd - controls);
        before.append (rest.getData(), rest.getSize());
        animated = withPngChunkBeforeEnd (withPngChunkBeforeEnd (before, "fcTL", frameControl (1)), "fdAT", frameData);
    }

    auto withGarbage = png;
    withGarbage.append ("trailing bytes of a careless copy", 33);

    struct PngCase { const char* what; juce::MemoryBlock data; };
    const PngCase pngs[] = {
        { "a PNG with a damaged text chunk after its pixels",
          withPngChunkBeforeEnd (png, "tEXt", juce::MemoryBlock ("Comment\0made by hand", 20), true) },
        { "an animated PNG", animated },
        { "a PNG with bytes after its end", withGarbage },
    };

    for (auto& c : pngs)
    {
        juce::MemoryInputStream in (c.data, false);
        expectSamePixels (ImageFiles::decode (in), plain, c.what);
    }

    // A 16-bit colour key matches all 16 bits: a colour that differs in its low byte stays.
    const PngLayout rgb16 { 2, 1, 16, 2, false };
    const auto keyed = buildPng (rgb16, { { 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0x12, 0x35, 0x56, 0x78, 0x9a, 0xbc } },
                                 { { "tRNS", bytes ({ 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc }) } });
    juce::MemoryInputStream keyedStream (keyed, false);
    const auto keyedImage = ImageFiles::decode (keyedStream);
    ASSERT_TRUE (keyedImage.isValid());
    EXPECT_EQ (keyedImage.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (keyedImage.getPixelAt (1, 0).getAlpha(), 255);
}

// A header that claims a larger picture than the data behind it is damage: the decoder
// must not make up the rest, which for a few hundred bytes claiming the largest picture
// took seconds and more than a gigabyte, and showed a grey guide.
TEST (ImageFiles, APictureClaimingMoreThanItsDataHoldsIsRefused)
{
    const JpegLayout baseline { 64, 64, JpegLayout::Colours::rgb };
    const JpegLayout progressive { 64, 64, JpegLayout::Colours::rgb, true };
    const std::vector<std::vector<juce::uint8>> grey { { 128, 128, 128 } };
    const PngLayout rgb { 64, 64, 8, 2, false };
    const PngLayout interlaced { 64, 64, 8, 2, true };

    struct Case { const char* what; juce::MemoryBlock data; };
    const Case cases[] = {
        { "a baseline JPEG", jpegClaimingSize (encodeJpegSamples (baseline, bands (baseline, grey)), 2048, 2048) },
        { "a progressive JPEG", jpegClaimingSize (encodeJpegSamples (progressive, bands (progressive, grey)), 2048, 2048) },
        { "a PNG", pngClaimingSize (buildPng (rgb, patternRows (rgb, 3)), 2048, 2048) },
        { "an interlaced PNG", pngClaimingSize (buildPng (interlaced, patternRows (interlaced, 3)), 2048, 2048) },
    };

    for (auto& c : cases)
    {
        juce::MemoryInputStream in (c.data, false);
        EXPECT_FALSE (ImageFiles::decode (in).isValid()) << c.what;
    }
}

// Each scan passes over the whole picture, and the library only warns when a progressive
// scan repeats one already read, and says nothing when a scan of a component that came
// apart comes again: a few hundred kilobytes of repeated scans held the program (the
// decoder runs where the user drops the guide) for minutes.
TEST (ImageFiles, AJpegThatRepeatsItsScansIsRefused)
{
    struct Case { const char* what; JpegLayout layout; int repeats; };
    JpegLayout spectral { 1024, 1024, JpegLayout::Colours::rgb };
    spectral.spectralOnly = true;
    const Case cases[] = {
        { "a progressive JPEG", { 1024, 1024, JpegLayout::Colours::rgb, true }, 1000 },
        { "a JPEG with its components apart", { 1024, 1024, JpegLayout::Colours::rgb, false, false, true }, 1000 },
        // Once is enough, whatever the repeat changes: the library only notices a repeat
        // that expects other bits than the coefficients hold.
        { "a JPEG with its components apart, a scan read twice", { 1024, 1024, JpegLayout::Colours::rgb, false, false, true }, 1 },
        { "a progressive JPEG of first scans only, one read twice", spectral, 1 },
        { "a progressive JPEG of first scans only, one read 27 times", spectral, 26 },
    };

    for (auto& c : cases)
    {
        const auto jpeg = encodeJpegSamples (c.layout, bands (c.layout, { { 128, 128, 128 } }));
        const auto* bytes = (const juce::uint8*) jpeg.getData();

        size_t lastScan = 0;
        for (size_t at = 2; at + 1 < jpeg.getSize(); ++at)
            if (bytes[at] == 0xff && bytes[at + 1] == 0xda)
                lastScan = at;
        ASSERT_GT (lastScan, 0u) << c.what;

        const auto end = jpeg.getSize() - 2;   // the end marker
        juce::MemoryBlock repeated (jpeg.getData(), end);
        for (int i = 0; i < c.repeats; ++i)
            repeated.append (bytes + lastScan, end - lastScan);
        repeated.append (bytes + end, 2);

        juce::MemoryInputStream plain (jpeg, false);
        ASSERT_TRUE (ImageFiles::decode (plain).isValid()) << c.what;

        juce::MemoryInputStream in (repeated, false);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (ImageFiles::decode (in).isValid())
            << c.what << ", decoded in " << juce::Time::getMillisecondCounterHiRes() - started << " ms";
    }
}

// A progressive JPEG is read whole before its first row comes out, 128 bytes for each 8 x 8
// block. Arithmetic-coded data may end early by design, so a few hundred bytes can claim the
// largest picture with no damage to see: the library must not allocate and clear more than
// a gigabyte for them. A large picture whose data is all there still decodes.
TEST (ImageFiles, AProgressiveJpegNeedsTheDataForItsSize)
{
    const JpegLayout small { 64, 64, JpegLayout::Colours::rgb, true, true };
    const std::vector<std::vector<juce::uint8>> grey { { 128, 128, 128 } };
    const auto tiny = jpegClaimingSize (encodeJpegSamples (small, bands (small, grey)), 16384, 16384);
    juce::MemoryInputStream tinyStream (tiny, false);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (ImageFiles::decode (tinyStream).isValid())
        << tiny.getSize() << " bytes, decoded in " << juce::Time::getMillisecondCounterHiRes() - started << " ms";

    // Flat bands, little data for their size: more than the few megabytes any file may have.
    const JpegLayout large { 4000, 2000, JpegLayout::Colours::rgb, true };
    const std::vector<juce::Colour> colours { juce::Colours::red, juce::Colour (30, 200, 90), juce::Colours::white };
    std::vector<std::vector<juce::uint8>> rgb;
    for (auto c : colours)
        rgb.push_back ({ c.getRed(), c.getGreen(), c.getBlue() });
    juce::MemoryInputStream largeStream (encodeJpegSamples (large, bands (large, rgb)), true);
    expectBands (ImageFiles::decode (largeStream), large, colours, "a large progressive JPEG");
}

// Arithmetic-coded data may end before its picture does: the library makes up the rest from
// nothing, without a word. A few bytes claiming the largest picture cost as much as the
// picture: they are refused, while a whole picture, and one whose data runs out in its
// last rows, where an encoder leaves out the zeros it would end with, still decode.
TEST (ImageFiles, AnArithmeticCodedJpegWhoseDataEndsEarlyIsRefused)
{
    const auto noisyGrey = [] (int width, int height, int flatFromRow)
    {
        std::vector<juce::uint8> samples;
        juce::Random random (7);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                samples.push_back (y < flatFromRow ? (juce::uint8) random.nextInt (256) : (juce::uint8) 200);
        return samples;
    };

    struct Case { const char* what; JpegLayout layout; int flatFromRow; bool decodes; };
    const JpegLayout grey { 512, 512, JpegLayout::Colours::grey, false, true };
    JpegLayout progressive = grey;
    progressive.progressive = true;
    const Case cases[] = {
        { "a whole picture", grey, 512, true },
        { "a picture flat in its lower third", grey, 340, true },
        { "a progressive picture flat in its lower third", progressive, 340, true },
        { "a flat picture", grey, 0, false },
    };

    for (auto& c : cases)
    {
        juce::MemoryInputStream in (encodeJpegSamples (c.layout, noisyGrey (512, 512, c.flatFromRow)), true);
        EXPECT_EQ (ImageFiles::decode (in).isValid(), c.decodes) << c.what;
    }

    // A few hundred bytes of data for a picture of 16384 x 16384.
    const JpegLayout small { 64, 64, JpegLayout::Colours::grey, false, true };
    const auto claiming = jpegClaimingSize (encodeJpegSamples (small, noisyGrey (64, 64, 64)), 16384, 16384);
    const auto cost = costHere ([&claiming]
    {
        juce::MemoryInputStream in (claiming, false);
        return ! ImageFiles::decode (in).isValid();
    });

    EXPECT_EQ (cost.ended, "") << claiming.getSize() << " bytes";
    EXPECT_LT (cost.seconds, 10.0);
    // The picture's lines are allocated and left untouched, yet the sanitizer build shadows them.
    EXPECT_LT (cost.peakMiB, 256.0);
}

// Text, colour profiles and the other chunks a guide never shows are passed over unread:
// compressed, they unpack to megabytes each; a header may claim 2 GiB.
TEST (ImageFiles, APngsChunksNeverShownAreSkippedUnread)
{
    const auto plain = encodePng (noisyImage (64, 48, true));
    juce::MemoryInputStream plainStream (plain, false);
    const auto expected = ImageFiles::decode (plainStream);

    struct Case { const char* what; juce::MemoryBlock chunks; size_t cutAt; };
    juce::MemoryBlock mixed = pngChunk ("tEXt", juce::MemoryBlock ("Title\0Venue", 11));
    mixed.append (pngChunk ("quIl", juce::MemoryBlock (100, true)).getData(), 112);
    const Case cases[] = {
        { "300 compressed text chunks of 8 MB each", compressedTextChunks (300, 7990000), 0 },
        { "a compressed colour profile of 8 MB", compressedProfileChunk (7990000), 0 },
        { "a text chunk and a private one", mixed, 0 },
        { "a text chunk claiming 2 GiB, cut short", chunkClaiming ("tEXt", 0x7fffffff, 900), 8 + 25 + 8 + 900 },
    };

    for (auto& c : cases)
    {
        auto file = withPngChunksAfterHeader (plain, c.chunks);

        if (c.cutAt > 0)
            file = cutShort (file, c.cutAt);

        juce::Image decoded;
        const auto cost = costHere ([&]
        {
            juce::MemoryInputStream in (file, false);
            decoded = ImageFiles::decode (in);
            return true;
        });

        if (c.cutAt > 0)
            EXPECT_FALSE (decoded.isValid()) << c.what;
        else
            expectSamePixels (decoded, expected, c.what);

        EXPECT_LT (cost.seconds, 10.0) << c.what;
        EXPECT_LT (cost.peakMiB, 256.0) << c.what;
    }
}
