#include "updates/ProgramVersion.h"

#include <cstring>
#include <set>
#include <string>

namespace
{
// Kept in the program even where nothing else would need the whole text.
[[gnu::used]] const char stamp[] = "quillmere-version:" QUILLMERE_VERSION_STRING;

constexpr size_t maxVersionLength = 32;

bool isVersionCharacter (char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// Adds the version after each stamp that starts in data before searchEnd.
void collectStamps (const std::string& data, size_t searchEnd, std::set<std::string>& versions)
{
    const auto prefixLength = std::strlen (ProgramVersion::stampPrefix);

    for (auto at = data.find (ProgramVersion::stampPrefix); at != std::string::npos && at < searchEnd;
         at = data.find (ProgramVersion::stampPrefix, at + 1))
    {
        auto start = at + prefixLength, end = start;

        while (end < data.size() && end - start <= maxVersionLength && isVersionCharacter (data[end]))
            ++end;

        // The search text itself, followed by no digits, is no stamp.
        if (end > start && end - start <= maxVersionLength && data[start] != '.')
            versions.insert (data.substr (start, end - start));
    }
}
}

namespace ProgramVersion
{
juce::String running()
{
    return juce::String (stamp + std::strlen (stampPrefix));
}

juce::String readFrom (const juce::File& program)
{
    juce::FileInputStream in (program);

    if (! in.openedOk() || program.isDirectory())
        return {};

    // Read in blocks; the tail of each block is searched again with the next, so that a
    // stamp cut by the block's end is still found.
    const auto overlap = std::strlen (stampPrefix) + maxVersionLength + 1;
    std::set<std::string> versions;
    std::string window;
    juce::HeapBlock<char> block (1 << 20);

    for (;;)
    {
        const auto count = in.read (block, 1 << 20);
        const bool atEnd = count <= 0;

        if (! atEnd)
            window.append (block, (size_t) count);

        const auto searchEnd = atEnd ? window.size() : (window.size() > overlap ? window.size() - overlap : 0);
        collectStamps (window, searchEnd, versions);

        if (atEnd)
            break;

        window.erase (0, searchEnd);
    }

    return versions.size() == 1 ? juce::String (*versions.begin()) : juce::String();
}
}
