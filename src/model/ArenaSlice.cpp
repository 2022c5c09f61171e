/*
 * Writes and reads an output slice as a ValueTree. It adds "flip" and its two area paths to the
 * base slice node that QuillmereSlice builds and reads.
 */
#include "ArenaSlice.h"

juce::ValueTree ArenaSlice::toValueTree() const
{
    auto node = QuillmereSlice::toValueTree();
    node.setProperty ("flip", flip, nullptr);

    // The input transform is stored as a child of the "inputPath" node, not beside "shape", and
    // fromValueTree reads it from there.
    auto inputNode = pathNode ("inputPath", inputPath);
    inputNode.appendChild (transformToValueTree (inputTransform), nullptr);
    node.appendChild (inputNode, nullptr);
    node.appendChild (pathNode ("outputPath", outputPath), nullptr);
    return node;
}

ArenaSlice* ArenaSlice::fromValueTree (const juce::ValueTree& tree)
{
    // "inputSlice" is accepted because FocalSlice stores its input slice under that type, with the
    // same properties and children.
    if (! tree.hasType ("slice") && ! tree.hasType ("inputSlice"))
        return nullptr;

    auto* slice = new ArenaSlice();
    slice->readBaseFrom (tree);
    slice->flip = (int) tree["flip"];

    auto inputNode = tree.getChildWithName ("inputPath");
    slice->inputPath = readPath (inputNode);
    slice->inputTransform = transformFromValueTree (inputNode.getChildWithName ("transform"));
    slice->outputPath = readPath (tree.getChildWithName ("outputPath"));
    return slice;
}
