#pragma once

#include <juce_core/juce_core.h>
#include <memory>

/** The share folder, opened once and checked through that handle: a folder of this
    user that nobody else can enter. Entries are made, opened, renamed and removed
    relative to the handle, so the folder can't be swapped for another one between
    the check and the use. */
class TextureShareFolder
{
public:
    ~TextureShareFolder();

    /** Opens and checks the folder; null when it is missing, a link or another user's.
        Our own folder that others could enter is made private again. */
    static std::shared_ptr<const TextureShareFolder> open (const juce::File& folder);

    /** The names of the files in the folder that end in suffix, sorted, hidden ones left out. */
    juce::StringArray entryNames (const juce::String& suffix) const;

    int descriptor() const noexcept { return fd; }

    const juce::File path;

private:
    TextureShareFolder (const juce::File& path, int fd);

    const int fd;

    JUCE_DECLARE_NON_COPYABLE (TextureShareFolder)
};
