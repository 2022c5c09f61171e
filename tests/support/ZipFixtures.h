// Hand-built ZIP archives for the archive tests: what an entry declares and what it
// holds can be set apart, the way a damaged or hostile archive has them.
#pragma once

#include <juce_core/juce_core.h>
#include <map>
#include <vector>
#include <zlib.h>

namespace zip_fixtures
{
struct ZipItem
{
    juce::String name;
    juce::String content;
    juce::uint32 mode = 0100644;
    /** The unpacked size the archive declares; -1 for the content's true size. */
    juce::int64 declaredSize = -1;
    /** Deflated instead of stored. */
    bool deflated = false;
    /** When 0 or more, the content is this many zero bytes, deflated, in place of content. */
    juce::int64 zeros = -1;
};

inline juce::uint32 crc32Of (const juce::String& text)
{
    juce::uint32 crc = 0xffffffff;

    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        crc ^= (juce::uint8) *p;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }

    return ~crc;
}

inline juce::MemoryBlock packedContent (const ZipItem& item)
{
    juce::MemoryBlock packed;

    if (! item.deflated)
        return juce::MemoryBlock (item.content.toRawUTF8(), item.content.getNumBytesAsUTF8());

    {
        juce::MemoryOutputStream out (packed, false);
        juce::GZIPCompressorOutputStream deflater (out, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
        deflater.write (item.content.toRawUTF8(), item.content.getNumBytesAsUTF8());
    }

    return packed;
}

// Zero bytes deflated, with their CRC, made once for each count: an entry that truly
// unpacks to hundreds of MiB takes a few hundred KiB in the archive.
struct PackedZeros
{
    juce::MemoryBlock packed;
    juce::uint32 crc = 0;
};

inline const PackedZeros& packedZeros (juce::int64 count)
{
    static std::map<juce::int64, PackedZeros> made;

    if (auto found = made.find (count); found != made.end())
        return found->second;

    PackedZeros zeros;
    const juce::HeapBlock<char> chunk (1 << 20, true);
    uLong crc = ::crc32 (0, Z_NULL, 0);
    {
        juce::MemoryOutputStream out (zeros.packed, false);
        juce::GZIPCompressorOutputStream deflater (out, 1, juce::GZIPCompressorOutputStream::windowBitsRaw);

        for (auto left = count; left > 0;)
        {
            const auto bytes = (size_t) juce::jmin (left, (juce::int64) (1 << 20));
            deflater.write (chunk, bytes);
            crc = ::crc32 (crc, reinterpret_cast<const Bytef*> (chunk.get()), (uInt) bytes);
            left -= (juce::int64) bytes;
        }
    }
    zeros.crc = (juce::uint32) crc;
    return made.emplace (count, std::move (zeros)).first->second;
}

// A ZIP archive made by a Unix zipper, so the modes travel along.
inline juce::MemoryBlock makeZip (const std::vector<ZipItem>& items)
{
    juce::MemoryOutputStream out, directory;

    auto commonFields = [] (juce::MemoryOutputStream& s, const ZipItem& item, const juce::MemoryBlock& packed)
    {
        const bool zeros = item.zeros >= 0;
        auto size = item.declaredSize >= 0 ? item.declaredSize
                                           : zeros ? item.zeros : (juce::int64) item.content.getNumBytesAsUTF8();
        s.writeShort (0);                              // flags
        s.writeShort (item.deflated || zeros ? 8 : 0); // deflated or stored
        s.writeShort (0);                              // time
        s.writeShort (0x21);                           // date: 1980-01-01
        s.writeInt ((int) (zeros ? packedZeros (item.zeros).crc : crc32Of (item.content)));
        s.writeInt ((int) packed.getSize());
        s.writeInt ((int) (juce::uint32) size);
        s.writeShort ((short) item.name.getNumBytesAsUTF8());
        s.writeShort (0);                              // extra length
    };

    for (auto& item : items)
    {
        auto offset = (int) out.getPosition();
        const auto packed = item.zeros >= 0 ? packedZeros (item.zeros).packed : packedContent (item);

        out.writeInt (0x04034b50);
        out.writeShort (20);
        commonFields (out, item, packed);
        out << item.name;
        out << packed;

        directory.writeInt (0x02014b50);
        directory.writeShort ((3 << 8) | 20); // made on Unix
        directory.writeShort (20);
        commonFields (directory, item, packed);
        directory.writeShort (0);              // comment length
        directory.writeShort (0);              // disk
        directory.writeShort (0);              // internal attributes
        directory.writeInt ((int) (item.mode << 16));
        directory.writeInt (offset);
        directory << item.name;
    }

    auto directoryOffset = (int) out.getPosition();
    out << directory.getMemoryBlock();
    out.writeInt (0x06054b50);
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short) items.size());
    out.writeShort ((short) items.size());
    out.writeInt ((int) directory.getDataSize());
    out.writeInt (directoryOffset);
    out.writeShort (0);
    return out.getMemoryBlock();
}

/** The rows both archive tables share: entries that are refused, each in an archive
    that is otherwise fine. Sizes: the limits are 256 MiB an entry and 1 GiB in all; the
    entries past them hold all they declare, so that nothing but the limits refuses them. */
struct RefusedArchive
{
    const char* why;
    juce::MemoryBlock archive;
};

inline std::vector<RefusedArchive> refusedArchives()
{
    constexpr juce::int64 mib = 1024 * 1024;
    const ZipItem fine { "data/notes.txt", "notes" };
    auto withFine = [fine] (std::vector<ZipItem> items) { items.insert (items.begin(), fine); return makeZip (items); };

    // Four entries at the most one may hold, and one byte more.
    std::vector<ZipItem> overTheTotal { { "part4", "x" } };
    for (int i = 0; i < 4; ++i)
        overTheTotal.push_back ({ "part" + juce::String (i), {}, 0100644, -1, false, 256 * mib });

    return {
        { "a DEL in a name", withFine ({ { "data/rub\x7fout.txt", "x" } }) },
        { "a C1 control character in a name", withFine ({ { juce::String::fromUTF8 ("data/next\xc2\x85line.txt"), "x" } }) },
        { "an entry holding more than an entry may hold", withFine ({ { "big", {}, 0100644, -1, false, 256 * mib + 1 } }) },
        { "entries holding more than all together may hold", withFine (overTheTotal) },
        { "an entry holding more than it declares", withFine ({ { "data/more.txt", "twelve bytes", 0100644, 5 } }) },
        { "an entry holding less than it declares", withFine ({ { "data/less.txt", "five!", 0100644, 12 } }) },
        { "a deflated entry unpacking far past what it declares",
          withFine ({ { "data/bomb.txt", juce::String::repeatedString ("0", 1 << 20), 0100644, 1024, true } }) },
    };
}
}
