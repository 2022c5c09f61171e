#pragma once

#include <juce_gui_extra/juce_gui_extra.h>
#include <vector>

/** Image files for the decoding tests: good ones written with the framework's encoders or
    built by hand, and damaged copies of them. */
namespace testing_support
{
/** A picture whose neighbouring pixels differ, so that it compresses poorly and a cut
    at a few thousand bytes lands inside its pixel data. */
juce::Image noisyImage (int width, int height, bool withAlpha);

juce::MemoryBlock encodePng (const juce::Image& image);
juce::MemoryBlock encodeJpeg (const juce::Image& image);

/** The first keep bytes only. */
juce::MemoryBlock cutShort (const juce::MemoryBlock& data, size_t keep);

/** A copy with every bit of the byte at offset inverted. */
juce::MemoryBlock withByteInverted (const juce::MemoryBlock& data, size_t offset);

/** Where the data of a PNG's first chunk of that type begins; 0 when there is none. */
size_t pngChunkData (const juce::MemoryBlock& png, const char* type);

/** Where the segment after a JPEG's first marker 0xFF, marker begins; 0 when there is none. */
size_t jpegSegment (const juce::MemoryBlock& jpeg, juce::uint8 marker);

/** The PNG with a header that claims another size (its check sum made to match); the
    pixel data stays as it was. */
juce::MemoryBlock pngClaimingSize (const juce::MemoryBlock& png, juce::uint32 width, juce::uint32 height);

/** The JPEG (baseline or progressive) with a frame header that claims another size. */
juce::MemoryBlock jpegClaimingSize (const juce::MemoryBlock& jpeg, int width, int height);

/** A PNG built by hand from rows of samples in the file's own layout (bit depth 8 or 16),
    unfiltered, optionally interlaced; extra chunks ("PLTE", "tRNS", ...) go before the data. */
struct PngLayout
{
    juce::uint32 width = 0, height = 0;
    int bitDepth = 8, colourType = 2;
    bool interlaced = false;
};
juce::MemoryBlock buildPng (const PngLayout& layout, const std::vector<std::vector<juce::uint8>>& rows,
                            const std::vector<std::pair<juce::String, juce::MemoryBlock>>& extraChunks = {});

/** How encodeJpegSamples writes a JPEG: the colour space of its samples (1 per pixel for
    grey, 3 for RGB, 4 for CMYK, stored inverted as print software stores them, written as
    CMYK or converted to YCCK), and its coding; a sequential JPEG with its components apart
    has a scan for each. */
struct JpegLayout
{
    enum class Colours { grey, rgb, cmyk, ycck };
    int width = 0, height = 0;
    Colours colours = Colours::rgb;
    bool progressive = false, arithmetic = false, componentsApart = false;
    /** Progressive in first scans only, each coefficient whole (no refinement): a DC scan
        and an AC scan for each component. */
    bool spectralOnly = false;
};
juce::MemoryBlock encodeJpegSamples (const JpegLayout& layout, const std::vector<juce::uint8>& samples);

/** The PNG with a chunk put just before its end chunk; its check sum spoilt when asked. */
juce::MemoryBlock withPngChunkBeforeEnd (const juce::MemoryBlock& png, const char* type, const juce::MemoryBlock& data,
                                         bool badSum = false);

/** One PNG chunk: length, type, data and check sum. */
juce::MemoryBlock pngChunk (const char* type, const juce::MemoryBlock& data);

/** The PNG with chunks put just after its header. */
juce::MemoryBlock withPngChunksAfterHeader (const juce::MemoryBlock& png, const juce::MemoryBlock& chunks);

/** zTXt chunks, each of which unpacks to that many bytes: together, a bomb. */
juce::MemoryBlock compressedTextChunks (int count, size_t unpackedBytes);

/** An iCCP chunk whose profile unpacks to that many bytes. */
juce::MemoryBlock compressedProfileChunk (size_t unpackedBytes);

/** The start of a chunk whose header claims more data than follows (dataBytes of zeros). */
juce::MemoryBlock chunkClaiming (const char* type, juce::uint32 claimedLength, size_t dataBytes);

/** Writes the bytes into a file, replacing it; fails the test when it can't. */
juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& data);
}
