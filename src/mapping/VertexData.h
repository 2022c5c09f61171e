#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include <map>
#include <utility>
#include <vector>

class TavrelController;
class Look;
class ArenaScreen;
class ArenaSlice;
class FocalSlice;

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

/** Builds the mapping data, whole or one look at a time, from one reading of the source. */
class VertexDataBuilder
{
public:
    explicit VertexDataBuilder (const MappingSource& source);

    /** The whole "data" tree. */
    juce::ValueTree buildData() const;

    /** The "data" node without its looks. */
    juce::ValueTree dataNode() const;

    /** One look's "look" node. */
    juce::ValueTree buildLook (const Look& look) const;

    /** One look's "look" node in the bytes juce::ValueTree::writeToStream gives it. */
    void writeLook (const Look& look, juce::MemoryOutputStream& out) const;

    /** Whether the look maps an output screen instead of its focals. */
    bool isScaler (const Look& look) const;

    /** The slice a covered uid stands for (the last of that uid), or null. */
    const ArenaSlice* findSlice (juce::int64 uid) const;

    bool isHidden (juce::int64 uid) const;

    /** Each covered uid with the slice it stands for, by uid. */
    template <typename Callback>
    void forEachSlice (Callback&& callback) const
    {
        for (auto& [uid, slice] : slicesByUid)
            callback (uid, *slice);
    }

    /** The input area of the look's preset; (0, 0) without one. */
    juce::Point<int> inputSizeFor (const Look& look) const;

private:
    struct Mesh;
    struct InputArea;

    void fill (const Look& look, juce::ValueTree& node, Mesh& mesh) const;
    void buildFocals (const Look& look, juce::ValueTree& node, Mesh& mesh) const;
    void addPair (const Look& look, const FocalSlice& focal, const ArenaSlice& slice,
                  const InputArea& inputArea, Mesh& mesh) const;
    static juce::Path lookFittedOver (const Look& look, const juce::Path& slicePath, float turn);
    void buildScaler (const Look& look, Mesh& mesh) const;
    void addScaledSlice (const ArenaSlice& slice, Mesh& mesh) const;

    const MappingSource& source;
    std::map<juce::int64, const ArenaSlice*> slicesByUid;
    juce::Array<juce::int64> screenUids;
};

/** The mapping data that the companion mapping plug-in reads from "verts.dat": a
    "data" tree with one "look" per look, each holding a triangle mesh ("vertex",
    "uv", "extend" and "index" children). Node names, property names, value types and
    their order are fixed by that reader. Pairs whose numbers would not be finite
    are left out. */
juce::ValueTree buildVertexData (const TavrelController& controller);

/** What the controller's model gives the mapping data; refers to the controller. */
MappingSource mappingSourceOf (const TavrelController& controller);
juce::ValueTree buildVertexData (const MappingSource& source);

/** The text the reader expects for a coordinate pair: each value as a double with
    six significant digits, joined by ", ". */
juce::String pointToText (juce::Point<float> point);

/** A preset's "resolution" text ("1920, 1080") as a size; (0, 0) unless both parts
    are whole numbers of at least 1. */
juce::Point<int> parseResolution (const juce::String& text);
