/*
 * Base of every item on the stage: a name, a uid, an outline (shape) and its placement
 * (transform), stored in the node layout that all subclasses share. setShape swaps the outline
 * while keeping the placed centre and rotation. pathNode and readPath turn a path into text for
 * storage and back.
 */
#include "QuillmereSlice.h"

QuillmereSlice::QuillmereSlice() : uid (createUid())
{
}

juce::int64 QuillmereSlice::createUid()
{
    return (juce::int64) juce::Uuid().hash();
}

juce::ValueTree QuillmereSlice::toValueTree() const
{
    juce::ValueTree node ("slice");
    node.setProperty ("name", name, nullptr);
    node.setProperty ("uid", uid, nullptr);

    auto shapeNode = pathNode ("shape", shape);
    shapeNode.appendChild (transformToValueTree (transform), nullptr);
    node.appendChild (shapeNode, nullptr);
    return node;
}

void QuillmereSlice::readBaseFrom (const juce::ValueTree& tree)
{
    name = tree["name"].toString();
    uid = (juce::int64) tree["uid"];

    auto shapeNode = tree.getChildWithName ("shape");
    transform = transformFromValueTree (shapeNode.getChildWithName ("transform"));
    shape = readPath (shapeNode);
}

juce::Rectangle<float> QuillmereSlice::getPlacedBounds() const
{
    // Rectangle::transformedBy gives the axis-aligned box around the transformed corners, so a
    // rotated item's bounds are larger than its shape.
    return shape.getBounds().transformedBy (transform.affine);
}

void QuillmereSlice::setShape (const juce::Path& newShape)
{
    auto centre = getPlacedBounds().getCentre();
    // Undoing the rotation about the placed centre leaves only scale and translation, so the new
    // shape's size can be measured unrotated.
    auto unrotated = transform.affine.followedBy (
        juce::AffineTransform::rotation (-transform.rotation, centre.x, centre.y));

    shape = newShape;

    auto size = shape.getBounds().transformedBy (unrotated);
    // The translation puts the new bounds' top-left at the centre minus half the size, which
    // centres a shape that starts at 0,0. Example: centre (500, 300) and a scaled size of 200 x
    // 100 give a translation of (400, 250).
    unrotated.mat02 = centre.x - size.getWidth() / 2.0f;
    unrotated.mat12 = centre.y - size.getHeight() / 2.0f;

    // The rotation is put back about the same centre, so the item turns about the point it kept.
    transform.affine = unrotated.followedBy (
        juce::AffineTransform::rotation (transform.rotation, centre.x, centre.y));
}

juce::ValueTree pathNode (const juce::Identifier& type, const juce::Path& path)
{
    juce::ValueTree node (type);
    node.setProperty ("path", path.toString(), nullptr);
    return node;
}

juce::Path readPath (const juce::ValueTree& node)
{
    juce::Path path;
    path.restoreFromString (node["path"].toString());
    return path;
}
