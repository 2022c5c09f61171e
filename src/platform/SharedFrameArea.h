#pragma once

#include <juce_core/juce_core.h>
#include <memory>
#include <optional>

struct TextureShareFrameData;

/** A texture-share entry: a file of this user, mapped into memory, that carries
    the server's names and its newest frame in two slots, each guarded by a
    sequence number, so a reader never takes a half-written frame. The server
    holds an exclusive lock on the file for as long as it runs; the kernel drops
    that lock when the program ends in any way, which marks the entry stale. */
class SharedFrameArea
{
public:
    ~SharedFrameArea();

    struct Names
    {
        juce::String appName, serverName;
    };

    /** Server side: makes, locks and registers a new entry in the folder. */
    static std::unique_ptr<SharedFrameArea> create (const juce::File& folder, const Names& names, size_t slotCapacity);

    /** Client side: maps an entry read-only; null when it is gone, stale, not ours or malformed. */
    static std::unique_ptr<SharedFrameArea> open (const juce::File& entry);

    /** Reads an entry's names without mapping it. A stale entry (its server ended
        without unregistering) is deleted and gives nothing, as does a malformed one. */
    static std::optional<Names> peek (const juce::File& entry);

    /** The file name ending of entries, and of hidden files still being made. */
    static constexpr const char* entrySuffix = ".qmshare";
    static constexpr const char* pendingSuffix = ".pending";

    const Names& names() const noexcept { return entryNames; }
    size_t slotCapacity() const noexcept { return capacity; }

    /** Server side: writes a frame (RGBA, bottom row first). False when it does not fit. */
    bool write (const TextureShareFrameData& frame);

    /** The serial of the newest frame; 0 before the first. */
    juce::uint64 latestSerial() const;

    /** Copies the newest whole frame; null when there is none, it is malformed,
        or the writer kept overwriting it while it was read. */
    std::shared_ptr<TextureShareFrameData> readLatest() const;

    /** True while the server runs: not unregistered, and (for a client) its lock is held. */
    bool isAlive() const;

    /** Server side: marks the entry closed and removes its file. */
    void unregister();

    /** The layout at the start of every entry. */
    struct Header;

private:
    SharedFrameArea() = default;

    Header* header() const noexcept;
    juce::uint8* slotPixels (int slot) const noexcept;

    int fd = -1;
    void* mapping = nullptr;
    size_t mappedBytes = 0;
    size_t capacity = 0;
    bool serverSide = false;
    bool unregistered = false;
    juce::File file;
    Names entryNames;

    JUCE_DECLARE_NON_COPYABLE (SharedFrameArea)
};
