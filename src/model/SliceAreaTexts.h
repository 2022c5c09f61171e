#pragma once

#include <juce_graphics/juce_graphics.h>
#include <unordered_map>

/** The input areas of the stage's slices as the text the matching compares them by
    (juce::Path::toString), each written once for as long as its slice keeps that area:
    writing every slice's numbers at every reading of the setup cost more than the rest
    of the merge. */
class SliceAreaTexts
{
public:
    /** The text of this area, made again only when the slice's area differs from the one
        last asked for under its uid. */
    juce::String of (juce::int64 uid, const juce::Path& area);

    /** Forgets the slices not asked for since the last call. */
    void forgetUnasked();

private:
    struct Text
    {
        juce::Path area;
        juce::String text;
        bool asked = true;
    };

    std::unordered_map<juce::int64, Text> texts;
};
