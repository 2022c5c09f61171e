#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include <utility>
#include <vector>

class TavrelController;
class Look;
class ArenaScreen;

/** What the mapping data is computed from: the model, read only. */
struct MappingSource
{
    const juce::OwnedArray<Look>& looks;
    const juce::OwnedArray<ArenaScreen>& screens;
    juce::Point<int> compositionSize;
    const juce::Array<juce::int64>& hidden;
    /** Each input-slice preset's name with its "resolution" text, in preset order. */
    std::vector<std::pair<juce::String, juce::String>> presetResolutions;
};

/** The mapping data that the companion mapping plug-in reads from "verts.dat": a
    "data" tree with one "look" per look, each holding a triangle mesh ("vertex",
    "uv", "extend" and "index" children). Node names, property names, value types and
    their order are fixed by that reader. Pairs whose numbers would not be finite
    are left out. */
juce::ValueTree buildVertexData (const TavrelController& controller);
juce::ValueTree buildVertexData (const MappingSource& source);

/** The text the reader expects for a coordinate pair: each value as a double with
    six significant digits, joined by ", ". */
juce::String pointToText (juce::Point<float> point);

/** A preset's "resolution" text ("1920, 1080") as a size; (0, 0) unless both parts
    are whole numbers of at least 1. */
juce::Point<int> parseResolution (const juce::String& text);
