#pragma once

#include "model/ArenaSlice.h"

#include <cstring>
#include <string>
#include <type_traits>

/** The raw bytes of model values, gathered to tell whether anything they make has
    changed: equal bytes, equal result. Floats go in bit for bit, so -0 and 0
    (written differently) never compare equal. */
class StateKey
{
public:
    /** Starts with room for about that many bytes. */
    explicit StateKey (size_t expectedSize = 256) { bytes.resize (expectedSize); }

    template <typename Value>
    void value (Value v)
    {
        static_assert (std::is_trivially_copyable_v<Value>);

        if (used + sizeof (v) > bytes.size())
            bytes.resize (2 * bytes.size() + sizeof (v));

        std::memcpy (bytes.data() + used, &v, sizeof (v));
        used += sizeof (v);
    }

    void text (const juce::String& s);
    void path (const juce::Path& p);
    void transform (const Transform& t);

    /** Everything a slice's node holds. */
    void slice (const ArenaSlice& s);

    /** The bytes gathered so far; the key is empty afterwards. */
    std::string take();

private:
    void point (float x, float y);
    void append (const char* data, size_t size);

    std::string bytes;
    size_t used = 0;
};
