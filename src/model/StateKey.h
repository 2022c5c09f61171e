#pragma once

#include "model/ArenaSlice.h"

#include <string>

/** The raw bytes of model values, gathered to tell whether anything they make has
    changed: equal bytes, equal result. Floats go in bit for bit, so -0 and 0
    (written differently) never compare equal. */
class StateKey
{
public:
    explicit StateKey (std::string& target) : out (target) {}

    template <typename Value>
    void value (Value v)
    {
        out.append (reinterpret_cast<const char*> (&v), sizeof (v));
    }

    void text (const juce::String& s);
    void path (const juce::Path& p);
    void transform (const Transform& t);

    /** Everything a slice's node holds. */
    void slice (const ArenaSlice& s);

private:
    void point (float x, float y);

    std::string& out;
};
