/*
 * Builds image files for the decoding tests: it encodes pictures with the framework's PNG and JPEG
 * writers, assembles PNGs by hand with zlib, and writes JPEGs sample by sample with libjpeg. It
 * also makes damaged copies by cutting them short, flipping a byte, rewriting a claimed size or
 * splicing chunks in. Every PNG chunk goes out through appendChunk, which writes the length, type,
 * data and a CRC. pngChunkData and jpegSegment find offsets that the editing functions then
 * overwrite or split at in a copy. Failures are gtest non-fatal expectations, so a function still
 * returns its block after one fails.
 */
#include "ImageFixtures.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <zlib.h>

// The libjpeg headers are C, so they need C linkage when included from C++.
extern "C"
{
#include <jpeglib.h>
}

namespace testing_support
{
namespace
{
// Most significant byte first, as PNG stores lengths and sizes: the bytes 00 00 01 0D give 269.
juce::uint32 readBigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

void writeBigEndian32 (juce::uint8* p, juce::uint32 value)
{
    p[0] = (juce::uint8) (value >> 24);
    p[1] = (juce::uint8) (value >> 16);
    p[2] = (juce::uint8) (value >> 8);
    p[3] = (juce::uint8) value;
}

// The CRC covers the type and the data but not the length; only the first four bytes of type are
// copied, so it must have at least four.
void appendChunk (juce::MemoryOutputStream& out, const juce::String& type, const juce::MemoryBlock& data)
{
    juce::uint8 header[8];
    writeBigEndian32 (header, (juce::uint32) data.getSize());
    std::memcpy (header + 4, type.toRawUTF8(), 4);

    auto crc = ::crc32 (0, header + 4, 4);
    if (! data.isEmpty()) // a null buffer would restart the sum
        crc = ::crc32 (crc, (const Bytef*) data.getData(), (uInt) data.getSize());
    juce::uint8 sum[4];
    writeBigEndian32 (sum, (juce::uint32) crc);

    out.write (header, 8);
    out.write (data.getData(), data.getSize());
    out.write (sum, 4);
}

juce::MemoryBlock textBlockOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Samples per pixel for a PNG colour type: grey (0) and palette index (3) take 1, grey with alpha
// (4) takes 2, RGB (2) takes 3, and RGBA (6) or any other value takes 4.
int channelsOf (int colourType)
{
    switch (colourType)
    {
        case 0: case 3: return 1;
        case 4: return 2;
        case 2: return 3;
        default: return 4;
    }
}
}

juce::Image noisyImage (int width, int height, bool withAlpha)
{
    juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    // The seed comes from the size, so equal sizes give equal pixels: 100 by 50 seeds with 791950.
    juce::Random random (width * 7919 + height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Alpha ramps from 0 at the left to 255 at the right; jmax keeps a width of 1 from
            // dividing by zero. With width 5, x = 2 gives 510 / 4 = 127.
            const auto alpha = withAlpha ? (juce::uint8) ((x * 255) / juce::jmax (1, width - 1)) : (juce::uint8) 255;
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                  (juce::uint8) random.nextInt (256), alpha));
        }

    return image;
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    return out.getMemoryBlock();
}

juce::MemoryBlock encodeJpeg (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);
    EXPECT_TRUE (jpeg.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

juce::MemoryBlock cutShort (const juce::MemoryBlock& data, size_t keep)
{
    // A keep beyond the end yields a whole copy.
    return { data.getData(), juce::jmin (keep, data.getSize()) };
}

juce::MemoryBlock withByteInverted (const juce::MemoryBlock& data, size_t offset)
{
    auto copy = data;
    // An offset past the end yields an unchanged copy.
    if (offset < copy.getSize())
        copy[offset] = (char) ~copy[offset];
    return copy;
}

size_t pngChunkData (const juce::MemoryBlock& png, const char* type)
{
    const auto* bytes = (const juce::uint8*) png.getData();

    // Starts after the 8-byte signature; each chunk takes 12 bytes of length, type and CRC plus
    // its data. The returned offset is 8 past the chunk's start, so an IHDR first in the file
    // gives 16. The loop stops once fewer than 8 bytes remain for a header.
    for (size_t at = 8; at + 8 <= png.getSize();)
    {
        const auto length = readBigEndian32 (bytes + at);
        if (std::memcmp (bytes + at + 4, type, 4) == 0)
            return at + 8;
        at += 12 + (size_t) length;
    }

    return 0;
}

size_t jpegSegment (const juce::MemoryBlock& jpeg, juce::uint8 marker)
{
    const auto* bytes = (const juce::uint8*) jpeg.getData();

    // Starts after the 2-byte start marker. A segment's length counts its own two length bytes but
    // not the marker, hence the 2 + length step. The result is the offset of the length field, and
    // a byte other than 0xFF, as in scan data, ends the search with 0.
    for (size_t at = 2; at + 4 <= jpeg.getSize();)
    {
        if (bytes[at] != 0xff)
            return 0;
        if (bytes[at + 1] == marker)
            return at + 2;
        at += 2 + (((size_t) bytes[at + 2] << 8) | bytes[at + 3]);
    }

    return 0;
}

juce::MemoryBlock pngClaimingSize (const juce::MemoryBlock& png, juce::uint32 width, juce::uint32 height)
{
    auto copy = png;
    const auto header = pngChunkData (copy, "IHDR");
    EXPECT_GT (header, 0u);
    auto* bytes = (juce::uint8*) copy.getData();
    writeBigEndian32 (bytes + header, width);
    writeBigEndian32 (bytes + header + 4, height);
    // The CRC covers the type and the 13 header bytes, 17 bytes from header - 4, and sits right
    // after the data at header + 13.
    writeBigEndian32 (bytes + header + 13, (juce::uint32) ::crc32 (0, bytes + header - 4, 17));
    return copy;
}

juce::MemoryBlock jpegClaimingSize (const juce::MemoryBlock& jpeg, int width, int height)
{
    auto copy = jpeg;
    // Baseline, progressive, and both arithmetic-coded.
    size_t frame = 0;
    // The first marker found in this order wins; the later ones are only searched while nothing
    // has matched.
    for (juce::uint8 marker : { 0xc0, 0xc2, 0xc9, 0xca })
        if (frame == 0)
            frame = jpegSegment (copy, marker);
    EXPECT_GT (frame, 0u);
    // Length (2), precision (1), then height and width, each two bytes.
    auto* bytes = (juce::uint8*) copy.getData();
    // Only the low 16 bits of each size fit: 70000 is written as 4464.
    bytes[frame + 3] = (juce::uint8) (height >> 8);
    bytes[frame + 4] = (juce::uint8) height;
    bytes[frame + 5] = (juce::uint8) (width >> 8);
    bytes[frame + 6] = (juce::uint8) width;
    return copy;
}

juce::MemoryBlock buildPng (const PngLayout& layout, const std::vector<std::vector<juce::uint8>>& rows,
                            const std::vector<std::pair<juce::String, juce::MemoryBlock>>& extraChunks)
{
    // Only whole bytes per pixel: RGB at 16 bits gives 3 * 16 / 8 = 6. Each row must hold width *
    // pixelBytes bytes.
    const auto pixelBytes = (size_t) (channelsOf (layout.colourType) * layout.bitDepth / 8);

    // Each row goes out with filter type 0; interlaced, pass by pass of the Adam7 order.
    juce::MemoryOutputStream raw;
    // A pass whose first column lies past the width writes nothing, not even filter bytes, as PNG
    // leaves out empty passes; a first row past the height writes nothing through the loop itself.
    auto addPass = [&] (juce::uint32 x0, juce::uint32 y0, juce::uint32 dx, juce::uint32 dy)
    {
        if (x0 >= layout.width)
            return;
        for (auto y = y0; y < layout.height; y += dy)
        {
            raw.writeByte (0);
            for (auto x = x0; x < layout.width; x += dx)
                raw.write (rows[y].data() + x * pixelBytes, pixelBytes);
        }
    };

    if (layout.interlaced)
    {
        // Each entry is the start column, start row, column step and row step.
        const juce::uint32 passes[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
                                            { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
        for (auto& p : passes)
            addPass (p[0], p[1], p[2], p[3]);
    }
    else
    {
        // A single pass over every pixel is the plain row order.
        addPass (0, 0, 1, 1);
    }

    // compressBound is the worst case; compress lowers packedSize to what it wrote, and the block
    // is trimmed to that.
    auto packedSize = ::compressBound ((uLong) raw.getDataSize());
    juce::MemoryBlock packed (packedSize);
    EXPECT_EQ (::compress ((Bytef*) packed.getData(), &packedSize, (const Bytef*) raw.getData(), (uLong) raw.getDataSize()), Z_OK);
    packed.setSize (packedSize);

    juce::MemoryBlock header (13);
    auto* h = (juce::uint8*) header.getData();
    writeBigEndian32 (h, layout.width);
    writeBigEndian32 (h + 4, layout.height);
    h[8] = (juce::uint8) layout.bitDepth;
    h[9] = (juce::uint8) layout.colourType;
    // Compression and filter methods are both 0.
    h[10] = h[11] = 0;
    h[12] = layout.interlaced ? 1 : 0;

    juce::MemoryOutputStream out;
    // The PNG signature comes first; the chunks follow in the order IHDR, the extras, IDAT, then
    // IEND.
    out.write ("\x89PNG\r\n\x1a\n", 8);
    appendChunk (out, "IHDR", header);
    for (auto& chunk : extraChunks)
        appendChunk (out, chunk.first, chunk.second);
    appendChunk (out, "IDAT", packed);
    appendChunk (out, "IEND", {});
    return out.getMemoryBlock();
}

juce::MemoryBlock encodeJpegSamples (const JpegLayout& layout, const std::vector<juce::uint8>& samples)
{
    using Colours = JpegLayout::Colours;
    const int components = layout.colours == Colours::grey ? 1 : layout.colours == Colours::rgb ? 3 : 4;
    // Samples run row by row, with the components of each pixel interleaved.
    EXPECT_EQ (samples.size(), (size_t) (layout.width * layout.height * components));

    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows the buffer and sets size at jpeg_finish_compress; it is copied
    // out and freed at the end.
    jpeg_mem_dest (&info, &buffer, &size);

    info.image_width = (JDIMENSION) layout.width;
    info.image_height = (JDIMENSION) layout.height;
    info.input_components = components;
    // CMYK and YCCK both take CMYK input samples.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults (&info);
    // TRUE keeps the quantisation tables within baseline limits.
    jpeg_set_quality (&info, 95, TRUE);

    // Both write the Adobe marker that says the samples are stored inverted.
    if (layout.colours == Colours::ycck)
        jpeg_set_colorspace (&info, JCS_YCCK);

    // This sets a scan script of its own, which the scans below replace when there are any.
    if (layout.progressive)
        jpeg_simple_progression (&info);

    std::vector<jpeg_scan_info> scans;
    if (layout.componentsApart)
        for (int i = 0; i < components; ++i)
            scans.push_back ({ 1, { i }, 0, 63, 0, 0 });

    // DC scans for all components come first, then AC scans 1 to 63; both bit fields stay 0, so no
    // refinement scans follow.
    if (layout.spectralOnly)
    {
        for (int i = 0; i < components; ++i)
            scans.push_back ({ 1, { i }, 0, 0, 0, 0 });
        for (int i = 0; i < components; ++i)
            scans.push_back ({ 1, { i }, 1, 63, 0, 0 });
    }

    if (! scans.empty())
    {
        info.scan_info = scans.data();
        info.num_scans = (int) scans.size();
    }

    info.arith_code = layout.arithmetic ? TRUE : FALSE;

    jpeg_start_compress (&info, TRUE);

    while (info.next_scanline < info.image_height)
    {
        // next_scanline advances with each jpeg_write_scanlines call; a row starts at
        // next_scanline * width * components.
        auto* row = const_cast<JSAMPLE*> (samples.data() + (size_t) info.next_scanline * (size_t) (layout.width * components));
        jpeg_write_scanlines (&info, &row, 1);
    }

    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);

    juce::MemoryBlock data (buffer, size);
    std::free (buffer);
    return data;
}

juce::MemoryBlock withPngChunkBeforeEnd (const juce::MemoryBlock& png, const char* type, const juce::MemoryBlock& data,
                                         bool badSum)
{
    // The IEND chunk starts 8 bytes before its data; the new chunk is spliced in there.
    const auto end = pngChunkData (png, "IEND") - 8;
    EXPECT_GT (end, 0u);

    juce::MemoryOutputStream chunkOut;
    appendChunk (chunkOut, type, data);
    auto chunk = chunkOut.getMemoryBlock();

    // Flipping bits of the CRC's last byte makes the sum disagree with the data.
    if (badSum)
        chunk[chunk.getSize() - 1] = (char) (chunk[chunk.getSize() - 1] ^ 0x5a);

    juce::MemoryBlock result (png.getData(), end);
    result.append (chunk.getData(), chunk.getSize());
    result.append (png.begin() + end, png.getSize() - end);
    return result;
}

juce::MemoryBlock pngChunk (const char* type, const juce::MemoryBlock& data)
{
    juce::MemoryOutputStream out;
    appendChunk (out, type, data);
    return out.getMemoryBlock();
}

juce::MemoryBlock withPngChunksAfterHeader (const juce::MemoryBlock& png, const juce::MemoryBlock& chunks)
{
    // The insertion point follows IHDR's 13 data bytes and 4-byte CRC: an IHDR first in the file
    // gives 16 + 17 = 33.
    const auto afterHeader = pngChunkData (png, "IHDR") + 13 + 4;
    juce::MemoryBlock result (png.getData(), afterHeader);
    result.append (chunks.getData(), chunks.getSize());
    result.append (png.begin() + afterHeader, png.getSize() - afterHeader);
    return result;
}

juce::MemoryBlock deflated (size_t zeros)
{
    // Zeros packed at level 9 take few bytes, so a large unpacked size costs little in the file.
    std::vector<Bytef> plain (zeros), packed (::compressBound ((uLong) zeros));
    auto packedSize = (uLongf) packed.size();
    EXPECT_EQ (::compress2 (packed.data(), &packedSize, plain.data(), (uLong) zeros, 9), Z_OK);
    return { packed.data(), packedSize };
}

juce::MemoryBlock compressedTextChunks (int count, size_t unpackedBytes)
{
    const auto text = deflated (unpackedBytes);
    juce::MemoryBlock chunks;

    // Each chunk gets its own key word (Comment0, Comment1, ...) but the same packed text.
    for (int i = 0; i < count; ++i)
    {
        // Key word, its end, the compression method, then the text.
        auto data = textBlockOf ("Comment" + juce::String (i));
        data.append ("\0\0", 2);
        data.append (text.getData(), text.getSize());
        const auto chunk = pngChunk ("zTXt", data);
        chunks.append (chunk.getData(), chunk.getSize());
    }

    return chunks;
}

juce::MemoryBlock compressedProfileChunk (size_t unpackedBytes)
{
    auto data = textBlockOf ("Profile");
    // The profile name, its terminating zero, then compression method 0.
    data.append ("\0\0", 2);
    const auto profile = deflated (unpackedBytes);
    data.append (profile.getData(), profile.getSize());
    return pngChunk ("iCCP", data);
}

juce::MemoryBlock chunkClaiming (const char* type, juce::uint32 claimedLength, size_t dataBytes)
{
    juce::uint8 header[8];
    writeBigEndian32 (header, claimedLength);
    std::memcpy (header + 4, type, 4);
    juce::MemoryBlock chunk (header, sizeof (header));
    // Zeros follow the header with no CRC after them, so the chunk ends early whenever
    // claimedLength exceeds dataBytes.
    chunk.append (juce::MemoryBlock (dataBytes, true).getData(), dataBytes);
    return chunk;
}

juce::File writeBytes (const juce::File& file, const juce::MemoryBlock& data)
{
    // The parent folder is created first, so a fresh path works.
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize())) << file.getFullPathName();
    return file;
}
}
