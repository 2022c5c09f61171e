#pragma once

#include <juce_core/juce_core.h>
#include <memory>
#include <optional>

struct TextureShareFrameData;
class TextureShareFolder;

/** A texture-share entry: a file of this user that carries the server's names and
    its newest frame in two slots, each guarded by a sequence number, so a reader
    never takes a half-written frame. Both sides go through the file with plain
    reads and writes, never a mapping, so that an entry cut short under them gives
    no frame, or a failed write, instead of a fault. The server holds an exclusive
    lock on the file for as long as it runs; the kernel drops that lock when the
    program ends in any way, which marks the entry stale. */
class SharedFrameArea
{
public:
    ~SharedFrameArea();

    struct Names
    {
        juce::String appName, serverName;
    };

    /** Server side: makes, locks and registers a new entry in the folder. */
    static std::unique_ptr<SharedFrameArea> create (std::shared_ptr<const TextureShareFolder> folder,
                                                    const Names& names, size_t slotCapacity);

    /** Client side: opens an entry of the folder; null when it is gone, stale, not ours or malformed. */
    static std::unique_ptr<SharedFrameArea> open (const TextureShareFolder& folder, const juce::String& entryName);

    /** Reads an entry's names. A stale entry (its server ended without unregistering)
        is deleted and gives nothing, as does a malformed one. */
    static std::optional<Names> peek (const TextureShareFolder& folder, const juce::String& entryName);

    /** The file name ending of entries, and of hidden files still being made. */
    static constexpr const char* entrySuffix = ".qmshare";
    static constexpr const char* pendingSuffix = ".pending";

    const Names& names() const noexcept { return entryNames; }
    size_t slotCapacity() const noexcept { return capacity; }

    /** Server side: writes a frame (RGBA, bottom row first). False when it does not
        fit, or when the file was cut short by someone else. */
    bool write (const TextureShareFrameData& frame);

    /** The serial of the newest frame; 0 before the first, or when the header can't be read. */
    juce::uint64 latestSerial() const;

    /** Copies the newest whole frame into frame, reusing its pixel buffer. False when
        there is none, it is malformed, either side is beyond maxSide, it has more than
        TextureShareFrameData::maxPixels, or the writer kept overwriting it while it was
        read; frame's content is then undefined. Throws std::bad_alloc when the pixels
        can't be had. */
    bool readLatest (TextureShareFrameData& frame, juce::uint32 maxSide) const;

    /** True while the server runs: not unregistered, and (for a client) its lock is held. */
    bool isAlive() const;

    /** Server side: marks the entry closed and removes its file. */
    void unregister();

    /** The layout at the start of every entry. */
    struct Header;

private:
    SharedFrameArea() = default;

    juce::uint64 slotOffset (int slot) const noexcept;
    bool keepsItsSize() const;

    int fd = -1;
    juce::uint64 entryBytes = 0;
    size_t capacity = 0;
    // Server side: what it last wrote into the header.
    juce::uint32 latestSlot = 0;
    juce::uint64 slotSequences[2] {};
    bool serverSide = false;
    bool unregistered = false;
    std::shared_ptr<const TextureShareFolder> folder;
    juce::String fileName;
    Names entryNames;

    JUCE_DECLARE_NON_COPYABLE (SharedFrameArea)
};
