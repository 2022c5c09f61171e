/*
 * Holds a look's content size and its focals, and gives each new look a fresh uid. When the size
 * changes, each focal is refitted to the new content rectangle and rescaled so that its size on
 * the stage stays the same. The node writer leaves out "scaler" at 0, "roifile" when empty, and
 * "focals" when there are none.
 */
#include "Look.h"

Look::Look() : uid (QuillmereSlice::createUid())
{
}

void Look::setSize (juce::Point<int> size)
{
    if (size.x < 1 || size.y < 1)
        return;

    // The old size is saved first, because the scale factors need it after x and y are
    // overwritten.
    const int oldX = x, oldY = y;
    x = size.x;
    y = size.y;

    juce::Path content;
    content.startNewSubPath (0.0f, 0.0f);
    content.lineTo ((float) size.x, 0.0f);
    content.lineTo ((float) size.x, (float) size.y);
    content.lineTo (0.0f, (float) size.y);
    content.closeSubPath();

    // A look without a size (read from a tree without one) has nothing to scale from.
    const bool rescale = oldX >= 1 && oldY >= 1;
    // Example: going from 1920x1080 to 3840x2160 gives sx = sy = 0.5. The new shape, twice as
    // large, is first halved about its centre and then placed by the old transform, so it covers
    // the same stage area. size.x and size.y are at least 1 here, so the division is defined.
    const auto sx = (float) oldX / (float) size.x;
    const auto sy = (float) oldY / (float) size.y;

    for (auto* focal : focals)
    {
        // setShape runs first so that the transform is re-centred for the new shape before the
        // scale is put in front of it.
        focal->setShape (content);

        if (rescale)
            focal->transform.affine = juce::AffineTransform::scale (sx, sy, (float) size.x / 2.0f, (float) size.y / 2.0f)
                                          .followedBy (focal->transform.affine);
    }
}

juce::ValueTree Look::toValueTree() const
{
    juce::ValueTree node ("Look");
    node.setProperty ("name", name, nullptr);
    node.setProperty ("uid", uid, nullptr);
    node.setProperty ("x", x, nullptr);
    node.setProperty ("y", y, nullptr);

    if (scaler != 0)
        node.setProperty ("scaler", scaler, nullptr);

    if (roifile.isNotEmpty())
        node.setProperty ("roifile", roifile, nullptr);

    if (! focals.isEmpty())
    {
        juce::ValueTree focalsNode ("focals");

        for (auto* focal : focals)
            focalsNode.appendChild (focal->toValueTree(), nullptr);

        node.appendChild (focalsNode, nullptr);
    }

    return node;
}

Look* Look::fromValueTree (const juce::ValueTree& tree)
{
    auto* look = new Look();

    // Taken as stored: a look without a size keeps 0 x 0 rather than rescaling anything.
    look->x = (int) tree["x"];
    look->y = (int) tree["y"];
    look->name = tree["name"].toString();
    // The uid made by the constructor is replaced by the stored one, which reads as 0 when the
    // node has none.
    look->uid = (juce::int64) tree["uid"];
    look->scaler = (juce::int64) tree["scaler"];
    look->roifile = tree["roifile"].toString();

    // Every child of "focals" is read as a focal whatever its type; a missing "focals" child adds
    // none.
    for (const auto& child : tree.getChildWithName ("focals"))
        look->focals.add (FocalSlice::fromValueTree (child));

    return look;
}
