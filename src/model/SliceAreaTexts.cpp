/*
 * Caches, for each slice uid, the last input area asked for and its Path::toString text. of()
 * rebuilds the text only when the uid is new or the area differs in any bit. forgetUnasked is
 * called after a round of of() calls: it drops the uids that round did not ask for and clears the
 * flag on the rest.
 */
#include "SliceAreaTexts.h"

#include <cstring>

namespace
{
// Equal to the bit: 0 and -0 compare equal as numbers but are written differently.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

bool writtenAlike (const juce::Path& a, const juce::Path& b)
{
    // Winding, element types and coordinates must all match bit for bit; paths equal in this way
    // are written to the same text, so the cached text can be reused.
    if (a.isUsingNonZeroWinding() != b.isUsingNonZeroWinding())
        return false;

    juce::Path::Iterator i (a), j (b);

    for (;;)
    {
        const bool more = i.next();

        if (more != j.next())
            return false;

        if (! more)
            return true;

        if (i.elementType != j.elementType
            || ! sameBits (i.x1, j.x1) || ! sameBits (i.y1, j.y1)
            || ! sameBits (i.x2, j.x2) || ! sameBits (i.y2, j.y2)
            || ! sameBits (i.x3, j.x3) || ! sameBits (i.y3, j.y3))
            return false;
    }
}
} // namespace

juce::String SliceAreaTexts::of (juce::int64 uid, const juce::Path& area)
{
    // A new uid gets a default entry, and added forces its first text to be built.
    auto [entry, added] = texts.try_emplace (uid);
    auto& known = entry->second;
    known.asked = true;

    if (added || ! writtenAlike (known.area, area))
    {
        known.area = area;
        known.text = area.toString();
    }

    return known.text;
}

void SliceAreaTexts::forgetUnasked()
{
    // An entry not asked for since the previous call is erased; an entry that was asked for is
    // reset to unasked for the next round.
    for (auto it = texts.begin(); it != texts.end();)
    {
        if (! it->second.asked)
        {
            it = texts.erase (it);
            continue;
        }

        it->second.asked = false;
        ++it;
    }
}
