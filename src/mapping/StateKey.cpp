/*
 * Turns strings, paths, transforms and slices into bytes through value(), so that equal model
 * values always give equal bytes. Text carries its byte length and each path ends with a closing
 * value, so that two fields written in a row can't run together.
 */
#include "mapping/StateKey.h"

void StateKey::text (const juce::String& s)
{
    // The length comes first so that "ab" then "c" and "a" then "bc" give different bytes.
    const auto size = s.getNumBytesAsUTF8();
    value (size);
    append (s.toRawUTF8(), size);
}

void StateKey::append (const char* data, size_t size)
{
    // Doubling plus the new size always leaves room for this write, whatever the current size.
    if (used + size > bytes.size())
        bytes.resize (2 * bytes.size() + size);

    std::memcpy (bytes.data() + used, data, size);
    used += size;
}

std::string StateKey::take()
{
    // Cuts off the unused room so that only the gathered bytes are returned.
    bytes.resize (used);
    used = 0;
    return std::move (bytes);
}

void StateKey::path (const juce::Path& p)
{
    value (p.isUsingNonZeroWinding());

    for (juce::Path::Iterator it (p); it.next();)
    {
        value ((int) it.elementType);

        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
            case juce::Path::Iterator::lineTo:
                point (it.x1, it.y1);
                break;
            case juce::Path::Iterator::quadraticTo:
                point (it.x1, it.y1);
                point (it.x2, it.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                point (it.x1, it.y1);
                point (it.x2, it.y2);
                point (it.x3, it.y3);
                break;
            case juce::Path::Iterator::closePath:
                break;
        }
    }

    // Closes the element list, so that a path followed by further elements isn't read as one
    // longer path.
    value (-1);
}

void StateKey::point (float x, float y)
{
    value (x);
    value (y);
}

void StateKey::transform (const Transform& t)
{
    const auto& a = t.affine;

    for (auto v : { a.mat00, a.mat01, a.mat02, a.mat10, a.mat11, a.mat12, t.rotation })
        value (v);
}

void StateKey::slice (const ArenaSlice& s)
{
    value (s.uid);
    text (s.name);
    value (s.flip);
    path (s.shape);
    transform (s.transform);
    transform (s.inputTransform);
    path (s.inputPath);
    path (s.outputPath);
}
