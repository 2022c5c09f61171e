#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decoding of image files that come from outside the program (the background guide).

    PNG and JPEG are decoded here with libpng and libjpeg directly, on every platform,
    rather than through the framework's readers: those let a library error carry on past
    its error handler, so a damaged file could end the program. Here each library error
    jumps back to a frame that is still there, and a damaged, cut or oversized file gives
    a null image. A good file gives the pixels that the framework's libpng and libjpeg
    readers give; a CMYK or YCCK JPEG from print work, which they refuse, its colours. */
namespace ImageFiles
{
/** The longest side decoded: the stage's, since an image stands on it at its pixel size. */
constexpr juce::uint32 maxSide = 92680;

/** The most pixels decoded: 1 GiB as 32-bit pixels, within which a 300 dpi A0 venue plan
    (about 9900 x 14000) and a 16384 x 16384 picture fit. The framework addresses
    an image's lines with int byte offsets, so it could not take 2 GiB in any case. */
constexpr juce::int64 maxPixels = (juce::int64) 1 << 28;

/** Decodes a PNG or JPEG stream, told apart by its first bytes; a null image when it is
    neither, damaged or cut short, has a side beyond maxSide or more than mostPixels
    pixels, or its pixels can't be allocated, and when the thread decoding it is asked to
    stop. A PNG's chunks other than its header, palette, transparency and pixels are
    skipped unread. A JPEG is also refused when it has more scans than real files have or
    repeats one, when the picture it claims needs far more memory for its scans than its
    size can hold (the stream's length is taken as the file's size), and when its data ends
    early: Huffman-coded, before the picture does; arithmetic-coded, so early that the
    library would make up more of a scan than it read. */
juce::Image decode (juce::InputStream& in, juce::int64 mostPixels = maxPixels);

/** The pixels a PNG or JPEG stream claims in its header, which is all that is read of it;
    0 when it is neither or its header is damaged. */
juce::int64 claimedPixels (juce::InputStream& in);
juce::int64 claimedPixels (const juce::File& file);

/** Decodes a file as decode does; a null image when it is missing or no regular file
    (see BoundedFile). */
juce::Image decodeFile (const juce::File& file);
}
