#pragma once

#include <juce_core/juce_core.h>
#include <memory>
#include <optional>

/** Opens the files that come from outside the program (shows, preferences, output setups,
    presets, guide images) at a cost their kind warrants.

    A file is read only when it is a regular file, a link to one included: a pipe, a device
    or a socket is refused before anything is read, and opening never waits for a writer.
    A file larger than its kind's bound is refused unread. */
namespace BoundedFile
{
/** The most each kind of file may hold. A show holds the stage (a copy of the output
    setup) and the looks; a setup of 20,000 slices with masked outlines and warping
    grids, a few kilobytes each, still fits either bound, where the largest real ones
    hold a few thousand. */
constexpr juce::int64 showBytes = (juce::int64) 64 << 20;
constexpr juce::int64 setupBytes = (juce::int64) 64 << 20;
/** A preset lists input areas, a few hundred bytes each. */
constexpr juce::int64 presetBytes = (juce::int64) 16 << 20;
/** A handful of entries, each a version or a path. */
constexpr juce::int64 preferencesBytes = (juce::int64) 1 << 20;
/** The largest picture decoded (2^28 pixels) as raw 32-bit samples: no PNG or JPEG file of
    a picture within that limit comes near it. */
constexpr juce::int64 imageBytes = (juce::int64) 1 << 30;

/** Reads the whole file into data. False, with a short reason, when it is missing, not
    a regular file, larger than mostBytes or unreadable. */
bool read (const juce::File& file, juce::int64 mostBytes, juce::MemoryBlock& data, juce::String* error = nullptr);

/** Opens the file for reading under the same rules; null, with a reason, when refused.
    The stream ends where the file ended when it was opened. */
std::unique_ptr<juce::InputStream> open (const juce::File& file, juce::int64 mostBytes, juce::String* error = nullptr);

/** Whether the file is a regular file (through any links); nothing is opened. */
bool isRegularFile (const juce::File& file);

/** Tells one version of a file from another: a file written again, or another file put
    in its place, is another version. */
struct Version
{
    juce::String path;
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = 0, modifiedNanoseconds = 0, changedNanoseconds = 0;

    bool operator== (const Version& other) const;
    bool operator!= (const Version& other) const { return ! operator== (other); }
};

/** The version of a regular file; none when it is missing or no regular file. */
std::optional<Version> versionOf (const juce::File& file);
}
