/*
 * Stores a focal as the base "slice" node plus a "focal" child, which holds the option indices, a
 * copy of the input slice when there is one, and the excluded uids. setInputSlice replaces the
 * focal's outline with an input slice's shape while keeping its placement.
 */
#include "FocalSlice.h"

juce::ValueTree FocalSlice::toValueTree() const
{
    auto node = QuillmereSlice::toValueTree();

    juce::ValueTree focal ("focal");
    focal.setProperty ("distribution", distribution, nullptr);
    focal.setProperty ("flip", flip, nullptr);
    focal.setProperty ("extend", extend, nullptr);
    focal.setProperty ("cover", cover, nullptr);

    if (inputSlice != nullptr)
    {
        juce::ValueTree input ("inputSlice");
        // The ArenaSlice node is given the type "inputSlice" by copying its properties and
        // children into a new node.
        input.copyPropertiesAndChildrenFrom (inputSlice->toValueTree(), nullptr);
        focal.appendChild (input, nullptr);
    }

    juce::ValueTree excludedNode ("excluded");

    for (auto id : excluded)
        excludedNode.appendChild (juce::ValueTree ("slice", { { "uid", id } }), nullptr);

    focal.appendChild (excludedNode, nullptr);
    node.appendChild (focal, nullptr);
    return node;
}

FocalSlice* FocalSlice::fromValueTree (const juce::ValueTree& tree)
{
    auto* focal = new FocalSlice();
    focal->readBaseFrom (tree);

    // Without a "focal" child every option reads as 0, and no input slice or exclusions are added.
    auto options = tree.getChildWithName ("focal");
    focal->distribution = (int) options["distribution"];
    focal->flip = (int) options["flip"];
    focal->extend = (int) options["extend"];
    focal->cover = (int) options["cover"];

    // The stored outline and placement already are the input slice's; taking the
    // slice as it stands keeps a rebuild from moving the focal by float rounding.
    auto input = options.getChildWithName ("inputSlice");

    if (input.isValid())
        focal->inputSlice.reset (ArenaSlice::fromValueTree (input));

    for (const auto& entry : options.getChildWithName ("excluded"))
        focal->excluded.addIfNotAlreadyThere ((juce::int64) entry["uid"]);

    return focal;
}

void FocalSlice::setInputSlice (const juce::ValueTree& tree)
{
    // The shared_ptr lets copies of a focal share one input slice. A node of any other type leaves
    // the current input slice in place.
    std::shared_ptr<ArenaSlice> slice (ArenaSlice::fromValueTree (tree));

    if (slice == nullptr)
        return;

    inputSlice = slice;
    // setShape keeps the focal's centre, scale and rotation, so only its outline changes.
    setShape (inputSlice->shape);
}
