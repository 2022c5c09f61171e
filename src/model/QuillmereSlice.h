#pragma once

#include "Transform.h"

/** Anything that stands on the stage: an output slice, a focal or the background guide. */
class QuillmereSlice
{
public:
    QuillmereSlice();
    QuillmereSlice (const QuillmereSlice&) = default;
    QuillmereSlice& operator= (const QuillmereSlice&) = default;
    virtual ~QuillmereSlice() = default;

    /** The "slice" node: "name", "uid" and the "shape" child with its "transform". */
    virtual juce::ValueTree toValueTree() const;

    /** Replaces the shape while keeping the item's centre, scale and rotation. */
    void setShape (const juce::Path& newShape);

    /** The bounds of the shape as placed by the transform. */
    juce::Rectangle<float> getPlacedBounds() const;

    /** Reads "name", "uid" and the "shape" child of a slice node into this item. */
    void readBaseFrom (const juce::ValueTree& tree);

    /** A uid for a new object: the hash of a fresh random UUID. */
    static juce::int64 createUid();

    juce::String name;
    juce::int64 uid;
    juce::Path shape;
    Transform transform;
};

/** A path's outline as stored in the document, and back. */
juce::ValueTree pathNode (const juce::Identifier& type, const juce::Path& path);
juce::Path readPath (const juce::ValueTree& node);
