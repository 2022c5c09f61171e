#include "ImageFiles.h"
#include "BoundedFile.h"

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include <png.h>

extern "C"
{
#include <jpeglib.h>
#include <jerror.h>
}

// A library error jumps back into the function that set the jump: the frames in between
// (the library's and our callbacks) hold nothing to destroy, and those functions keep
// their images and buffers in their callers, which no jump reaches.

namespace ImageFiles
{
namespace
{
/** One row of 8-bit samples, RGBA (step 4) or RGB (step 3), into an image line, as
    the framework's readers store them: premultiplied where the image has alpha. */
void copyRow (const juce::uint8* source, int step, juce::uint8* line, int pixelStride, juce::uint32 width, bool withAlpha)
{
    for (juce::uint32 x = 0; x < width; ++x, source += step, line += pixelStride)
    {
        const juce::uint8 alpha = step == 4 ? source[3] : 0xff;

        if (withAlpha)
        {
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (line);
            pixel->setARGB (alpha, source[0], source[1], source[2]);
            pixel->premultiply();
        }
        else
        {
            reinterpret_cast<juce::PixelRGB*> (line)->setARGB (alpha, source[0], source[1], source[2]);
        }
    }
}

/** Turns a row of 8-bit CMYK samples into RGB ones, in place. A file with the Adobe marker
    stores its inks inverted (255 is no ink); R = (255 - C)(255 - K) / 255 on the inks. */
void cmykToRgb (juce::uint8* row, juce::uint32 width, bool inverted)
{
    auto mix = [inverted] (int ink, int black)
    {
        const int c = inverted ? ink : 255 - ink;
        const int k = inverted ? black : 255 - black;
        return (juce::uint8) ((c * k + 127) / 255);
    };

    // Each pixel is read before its three samples overwrite anything not yet read.
    for (juce::uint32 x = 0; x < width; ++x)
    {
        const int c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
        row[3 * x] = mix (c, k);
        row[3 * x + 1] = mix (m, k);
        row[3 * x + 2] = mix (y, k);
    }
}

bool fitsTheLimits (juce::uint32 width, juce::uint32 height, juce::int64 mostPixels)
{
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide
           && (juce::int64) width * (juce::int64) height <= mostPixels;
}

//==============================================================================
// PNG

[[noreturn]] void pngFailed (png_structp png, png_const_charp)
{
    png_longjmp (png, 1);
}

void pngWarned (png_structp, png_const_charp) {}

void readPngData (png_structp png, png_bytep data, size_t length)
{
    auto& in = *static_cast<juce::InputStream*> (png_get_io_ptr (png));

    while (length > 0)
    {
        const auto part = (int) juce::jmin (length, (size_t) 1 << 20);
        if (in.read (data, part) != part)
            png_error (png, "cut short");
        data += part;
        length -= (size_t) part;
    }
}

constexpr png_uint_32 mostKeptChunks = 16;
constexpr png_alloc_size_t mostChunkBytes = 64 * 1024;

/** A decode on a thread that is asked to stop ends at its next row, with no picture. */
bool askedToStop()
{
    return juce::Thread::currentThreadShouldExit();
}

struct PngReader
{
    explicit PngReader (juce::InputStream& in)
    {
        png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
        if (png == nullptr)
            return;

        info = png_create_info_struct (png);
        png_set_read_fn (png, &in, readPngData);
        png_set_sig_bytes (png, 8);
        // Refused in the header, before anything is allocated for the rows.
        png_set_user_limits (png, maxSide, maxSide);
        // Every chunk but the header, palette, transparency and pixels is skipped unread:
        // text (compressed or not), colour profiles and the rest would cost memory and
        // time for nothing shown, at up to 2 GiB a chunk by what its header claims. The
        // limits stand however a chunk is kept: a palette and transparency take less.
        png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        png_set_chunk_cache_max (png, mostKeptChunks);
        png_set_chunk_malloc_max (png, mostChunkBytes);
    }

    ~PngReader()
    {
        if (png != nullptr)
            png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    }

    png_structp png = nullptr;
    png_infop info = nullptr;
};

struct PngHeader
{
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
    int passes = 1;
};

/** Reads up to the pixel data and asks for 8-bit RGBA rows, as the framework's reader
    does; false on a library error. */
bool readPngHeader (png_structp png, png_infop info, PngHeader& header)
{
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_read_info (png, info);

    int bitDepth = 0, colourType = 0;
    png_get_IHDR (png, info, &header.width, &header.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    png_bytep transparentEntries = nullptr;
    int transparentCount = 0;
    png_color_16p transparentColour = nullptr;
    png_get_tRNS (png, info, &transparentEntries, &transparentCount, &transparentColour);
    header.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentCount != 0;

    if (bitDepth == 16)
        png_set_strip_16 (png);
    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8 || png_get_valid (png, info, PNG_INFO_tRNS))
        png_set_expand (png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    header.passes = png_set_interlace_handling (png);
    png_read_update_info (png, info);

    return png_get_rowbytes (png, info) == (size_t) header.width * 4;
}

/** Reads every row into the image's lines, then the end of the file; false on a library
    error or when asked to stop. An interlaced image gathers its passes in rows of its own,
    one that is not is read through the first row only. */
bool readPngRows (png_structp png, png_infop info, const PngHeader& header, png_bytepp rows,
                  const juce::Image::BitmapData& pixels, bool withAlpha)
{
    if (setjmp (png_jmpbuf (png)))
        return false;

    // Every pass of an interlaced picture but the last; each row is whole after the last.
    for (int pass = 1; pass < header.passes; ++pass)
    {
        for (png_uint_32 y = 0; y < header.height; ++y)
        {
            if (askedToStop())
                return false;

            png_read_row (png, rows[y], nullptr);
        }
    }

    for (png_uint_32 y = 0; y < header.height; ++y)
    {
        auto* row = rows[header.passes > 1 ? y : 0];

        if (askedToStop())
            return false;

        // The last pass of an interlaced picture, or the one pass of one that is not.
        png_read_row (png, row, nullptr);

        copyRow (row, 4, pixels.getLinePointer ((int) y), pixels.pixelStride, header.width, withAlpha);
    }

    png_read_end (png, nullptr);
    return true;
}

/** The size in the header that must come first, read as it stands (after the signature). */
juce::int64 claimedPngPixels (juce::InputStream& in)
{
    juce::uint8 header[16] = {};

    if (in.read (header, (int) sizeof (header)) != (int) sizeof (header) || std::memcmp (header + 4, "IHDR", 4) != 0)
        return 0;

    // Each side may claim up to 2^32 - 1: their product fits only unsigned.
    const auto pixels = (juce::uint64) png_get_uint_32 (header + 8) * png_get_uint_32 (header + 12);
    return (juce::int64) juce::jmin (pixels, (juce::uint64) std::numeric_limits<juce::int64>::max());
}

juce::Image decodePng (juce::InputStream& in, juce::int64 mostPixels)
{
    PngReader reader (in);
    PngHeader header;

    if (reader.info == nullptr || ! readPngHeader (reader.png, reader.info, header)
        || ! fitsTheLimits (header.width, header.height, mostPixels))
        return {};

    juce::Image image (header.alpha ? juce::Image::ARGB : juce::Image::RGB, (int) header.width, (int) header.height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    if (pixels.data == nullptr)
        return {};

    // Left unset: every sample is written before it is read, and an interlaced image
    // claiming a large size with little data behind it touches little memory.
    const auto rowCount = header.passes > 1 ? (size_t) header.height : 1;
    juce::HeapBlock<juce::uint8> samples;
    samples.malloc (rowCount * header.width * 4);
    std::vector<png_bytep> rows (rowCount);

    if (samples == nullptr)
        return {};

    for (size_t y = 0; y < rowCount; ++y)
        rows[y] = samples + y * header.width * 4;

    // The framework's image may not be of the format asked for (it can add alpha).
    if (! readPngRows (reader.png, reader.info, header, rows.data(), pixels, image.hasAlphaChannel()))
        return {};

    return image;
}

//==============================================================================
// JPEG

struct JpegErrors
{
    jpeg_error_mgr manager; // first: the library hands back a pointer to it
    std::jmp_buf jump;
};

[[noreturn]] void jpegFailed (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
}

// Most warnings (data the library can get past) are passed over, as the framework does.
// Two are damage it would paper over at great cost: data that ends before the picture does
// (the rest made up grey), and a progressive scan that repeats what earlier ones gave.
void jpegWarned (j_common_ptr info, int level)
{
    const auto code = info->err->msg_code;
    if (level < 0 && (code == JWRN_HIT_MARKER || code == JWRN_BOGUS_PROGRESSION))
        jpegFailed (info);
}

void jpegSaid (j_common_ptr) {}

// Each scan passes over the whole picture: real files have up to about twenty (libjpeg's
// own progression for CMYK has eighteen), so a file with more is refused before it keeps
// the program busy for minutes.
constexpr int mostJpegScans = 32;

/** Watches the scans as the library reads them, between rows. */
struct JpegProgress
{
    jpeg_progress_mgr manager {}; // first: the library hands back a pointer to it

    // The bit each coefficient of each component was last coded down to; -1 before its
    // first scan.
    int codedTo[MAX_COMPONENTS][DCTSIZE2];
    int scan = 0;

    // Of the scan under way, in rows of blocks: the last row seen, the marker its data had
    // run into then, and the rows read from its data and made up once the data ran out.
    JDIMENSION row = 0;
    int marker = 0;
    JDIMENSION rowsRead = 0, rowsMadeUp = 0;

    JpegProgress() { std::fill (&codedTo[0][0], &codedTo[0][0] + MAX_COMPONENTS * DCTSIZE2, -1); }

    /** A scan may code a coefficient first only once, and refine it only from the bit the
        last scan left it at. A repeated scan changes nothing a picture needs, whatever it
        changes, and costs a pass over the whole picture each time. */
    bool takesScan (const jpeg_decompress_struct& info)
    {
        // A sequential scan codes every coefficient whole, whatever its header says.
        const bool progressive = info.progressive_mode;
        const int first = progressive ? info.Ss : 0, last = progressive ? info.Se : DCTSIZE2 - 1;
        const int from = progressive ? info.Ah : 0, to = progressive ? info.Al : 0;

        for (int i = 0; i < info.comps_in_scan; ++i)
        {
            auto* coded = codedTo[info.cur_comp_info[i]->component_index];

            for (int k = first; k <= last; ++k)
            {
                if (coded[k] != (from == 0 ? -1 : from))
                    return false;

                coded[k] = to;
            }
        }

        return true;
    }

    /** Where an arithmetic-coded scan's data ends before the picture does (a marker comes
        early), the library makes the rest up from nothing, as the standard lets it: an
        encoder leaves out the zeros its data would end with. A scan may make up no more
        rows than it read: a file of a few bytes claiming a large picture is refused, as is
        a real one whose lower half is of one flat colour. Huffman-coded data that ends
        early is refused by its warning. */
    bool madeUpTooMuch (const jpeg_decompress_struct& info)
    {
        if (! info.arith_code || info.input_iMCU_row >= info.total_iMCU_rows || info.input_iMCU_row == row)
            return false;

        // A row ended since the last look: made up when the data had run into the same
        // marker before it began. A restart marker met in each row gives each row anew.
        if (info.unread_marker != 0 && info.unread_marker == marker)
            ++rowsMadeUp;
        else
            ++rowsRead;

        row = info.input_iMCU_row;
        marker = info.unread_marker;
        return rowsMadeUp > 1 && rowsMadeUp > rowsRead;
    }

    void startScan (int number)
    {
        scan = number;
        row = 0;
        marker = 0;
        rowsRead = rowsMadeUp = 0;
    }
};

void jpegProgressed (j_common_ptr common)
{
    auto& info = *reinterpret_cast<j_decompress_ptr> (common);
    auto& progress = *reinterpret_cast<JpegProgress*> (info.progress);

    if (askedToStop())
        ERREXIT (common, JERR_INPUT_EOF);

    if (info.input_scan_number != progress.scan)
    {
        if (info.input_scan_number > mostJpegScans)
            ERREXIT (common, JERR_BAD_SCAN_SCRIPT);

        progress.startScan (info.input_scan_number);

        if (! progress.takesScan (info))
            ERREXIT (common, JERR_BAD_PROGRESSION);
    }

    if (progress.madeUpTooMuch (info))
        ERREXIT (common, JERR_INPUT_EOF);
}

/** What libjpeg may take for a whole-image buffer (a progressive or multi-scan file needs
    one, 128 bytes for each 8 x 8 block of each component): a little, and 1024 bytes for
    each byte of the file. Huffman-coded data spends at least a bit on every block, so a
    whole file of that kind always fits; a file of a few hundred bytes claiming a huge
    picture does not make the library allocate and clear a gigabyte. */
long jpegMemoryBudget (juce::int64 fileSize)
{
    constexpr juce::int64 least = 16 << 20;
    const auto budget = least + juce::jmax ((juce::int64) 0, fileSize) * 1024;
    return (long) juce::jmin (budget, (juce::int64) std::numeric_limits<long>::max());
}

struct JpegSource
{
    jpeg_source_mgr manager; // first: the library hands back a pointer to it
    juce::InputStream* in = nullptr;
    JOCTET buffer[4096];
};

void jpegNothing (j_decompress_ptr) {}

boolean jpegFill (j_decompress_ptr info)
{
    auto& source = *reinterpret_cast<JpegSource*> (info->src);
    const auto got = source.in->read (source.buffer, (int) sizeof (source.buffer));

    // A file cut short is damaged: no end marker is made up for it.
    if (got <= 0)
        ERREXIT (info, JERR_INPUT_EOF);

    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = (size_t) got;
    return TRUE;
}

// A segment passed over (a thumbnail, a colour profile) is sought past, not read.
void jpegSkip (j_decompress_ptr info, long count)
{
    auto& source = *reinterpret_cast<JpegSource*> (info->src);
    auto& manager = source.manager;

    if (count <= 0)
        return;

    if (count <= (long) manager.bytes_in_buffer)
    {
        manager.next_input_byte += count;
        manager.bytes_in_buffer -= (size_t) count;
        return;
    }

    count -= (long) manager.bytes_in_buffer;
    manager.bytes_in_buffer = 0;

    // Past the end the next fill finds nothing, and the file is cut short.
    if (! source.in->setPosition (source.in->getPosition() + count))
        ERREXIT (info, JERR_INPUT_EOF);
}

struct JpegReader
{
    JpegReader (juce::InputStream& in, const juce::uint8* head, int headSize)
    {
        info.err = jpeg_std_error (&errors.manager);
        errors.manager.error_exit = jpegFailed;
        errors.manager.emit_message = jpegWarned;
        errors.manager.output_message = jpegSaid;
        progress.manager.progress_monitor = jpegProgressed;

        source.in = &in;
        std::memcpy (source.buffer, head, (size_t) headSize);
        source.manager.next_input_byte = source.buffer;
        source.manager.bytes_in_buffer = (size_t) headSize;
        source.manager.init_source = jpegNothing;
        source.manager.fill_input_buffer = jpegFill;
        source.manager.skip_input_data = jpegSkip;
        source.manager.resync_to_restart = jpeg_resync_to_restart;
        source.manager.term_source = jpegNothing;
    }

    ~JpegReader()
    {
        if (created)
            jpeg_destroy_decompress (&info);
    }

    jpeg_decompress_struct info {};
    JpegErrors errors {};
    JpegProgress progress;
    JpegSource source;
    bool created = false;
};

/** Creates the decompressor and reads the header; false on a library error. Print
    files (CMYK, or YCCK that the library turns into CMYK) come out as CMYK, the others
    as RGB. */
bool readJpegHeader (JpegReader& reader, juce::int64 fileSize)
{
    auto& info = reader.info;

    if (setjmp (reader.errors.jump))
        return false;

    // Destroying a half-made decompressor is safe; the flag is set first.
    reader.created = true;
    jpeg_create_decompress (&info);
    info.src = &reader.source.manager;
    info.progress = &reader.progress.manager;   // creating clears it

    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
        return false;

    const bool print = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = print ? JCS_CMYK : JCS_RGB;
    info.mem->max_memory_to_use = jpegMemoryBudget (fileSize);
    return true;
}

/** Reads every row into the image's lines, then the end of the file; false on a library
    error. */
bool readJpegRows (JpegReader& reader, JSAMPROW row, const juce::Image::BitmapData& pixels, bool withAlpha)
{
    auto& info = reader.info;

    if (setjmp (reader.errors.jump))
        return false;

    const bool cmyk = info.out_color_space == JCS_CMYK;

    if (! jpeg_start_decompress (&info) || info.output_components != (cmyk ? 4 : 3)
        || (int) info.output_width != pixels.width || (int) info.output_height != pixels.height)
        return false;

    for (JDIMENSION y = 0; y < info.output_height; ++y)
    {
        if (jpeg_read_scanlines (&info, &row, 1) != 1)
            return false;

        if (cmyk)
            cmykToRgb (row, info.output_width, info.saw_Adobe_marker);

        copyRow (row, 3, pixels.getLinePointer ((int) y), pixels.pixelStride, info.output_width, withAlpha);
    }

    return jpeg_finish_decompress (&info) == TRUE;
}

juce::int64 claimedJpegPixels (juce::InputStream& in, const juce::uint8* head, int headSize)
{
    JpegReader reader (in, head, headSize);

    if (! readJpegHeader (reader, in.getTotalLength()))
        return 0;

    return (juce::int64) reader.info.image_width * reader.info.image_height;
}

juce::Image decodeJpeg (juce::InputStream& in, const juce::uint8* head, int headSize, juce::int64 mostPixels)
{
    JpegReader reader (in, head, headSize);

    const auto rest = in.getNumBytesRemaining();
    const auto fileSize = rest < 0 ? (juce::int64) 0 : rest + headSize;

    if (! readJpegHeader (reader, fileSize)
        || ! fitsTheLimits (reader.info.image_width, reader.info.image_height, mostPixels))
        return {};

    const auto width = reader.info.image_width;
    juce::Image image (juce::Image::RGB, (int) width, (int) reader.info.image_height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    if (pixels.data == nullptr)
        return {};

    std::vector<JSAMPLE> row ((size_t) width * 4);

    if (! readJpegRows (reader, row.data(), pixels, image.hasAlphaChannel()))
        return {};

    return image;
}
}

juce::Image decode (juce::InputStream& in, juce::int64 mostPixels)
{
    juce::uint8 head[8] = {};
    const auto got = in.read (head, (int) sizeof (head));

    try
    {
        if (got == 8 && png_sig_cmp (head, 0, 8) == 0)
            return decodePng (in, mostPixels);

        if (got >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff)
            return decodeJpeg (in, head, got, mostPixels);
    }
    catch (const std::bad_alloc&)
    {
        // The row buffers of an image within the limits, on a machine short of memory.
    }

    return {};
}

juce::int64 claimedPixels (juce::InputStream& in)
{
    juce::uint8 head[8] = {};
    const auto got = in.read (head, (int) sizeof (head));

    try
    {
        if (got == 8 && png_sig_cmp (head, 0, 8) == 0)
            return claimedPngPixels (in);

        if (got >= 3 && head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff)
            return claimedJpegPixels (in, head, got);
    }
    catch (const std::bad_alloc&)
    {
    }

    return 0;
}

juce::int64 claimedPixels (const juce::File& file)
{
    auto stream = BoundedFile::open (file, BoundedFile::imageBytes);

    if (stream == nullptr)
        return 0;

    juce::BufferedInputStream in (*stream, 4096);
    return claimedPixels (in);
}

juce::Image decodeFile (const juce::File& file)
{
    auto stream = BoundedFile::open (file, BoundedFile::imageBytes);

    if (stream == nullptr)
        return {};

    // The libraries ask for a few bytes at a time.
    juce::BufferedInputStream in (*stream, 1 << 16);
    return decode (in);
}
}
