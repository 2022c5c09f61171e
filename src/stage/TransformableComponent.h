#pragma once

#include "model/Transform.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A component that shows one placed outline on the stage. The outline is kept in
    the item's own (untransformed) coordinates and shown through the component
    transform. During a drag the component transform runs ahead of the committed
    placement; every step is derived from the committed placement, so repeated
    steps of one drag replace each other instead of adding up. The rotation that
    the placement holds is kept apart so that the unrotated frame can be recovered. */
class TransformableComponent : public juce::Component
{
public:
    TransformableComponent();
    ~TransformableComponent() override = default;

    /** Called by the selection transformer with the item's current placement. */
    std::function<void (Transform)> onTransformChange;
    /** Called by setSelected when the flag changes. */
    std::function<void()> onSelectionChange;

    juce::AffineTransform transform;      // committed placement
    juce::Path shape;                     // outline in the item's own coordinates
    juce::Point<float> centre;            // centre of the outline as currently shown
    bool scalable = false;
    bool locked = false;
    bool selected = false;
    bool rotatable = false;
    float rotation = 0.0f;                // committed rotation, radians
    float pendingRotation = 0.0f;         // added by the transform step in progress

    /** True when the outline contains the point; false when the component is set
        not to take clicks itself (the default hit test is bypassed here). */
    bool hitTest (int x, int y) override;

    /** A click on the selection's handles; items pass it to a child button. */
    virtual void handleClick (const juce::MouseEvent&) {}
    /** Stores the flag and reports a change through onSelectionChange. */
    virtual void setSelected (bool isSelected);

    /** Takes a new outline and placement and commits it. */
    void setShape (const juce::Path& newShape, const Transform& placement);
    /** Makes the outline a rectangle with the identity placement and commits it. */
    void setRectangle (float x, float y, float w, float h);

    /** Committed placement followed by a move in stage coordinates. */
    void translate (float dx, float dy);
    /** A move in the item's own coordinates followed by the committed placement. */
    void translateLocal (float dx, float dy);
    /** A scaling about (ax, ay) of the item's own coordinates followed by the
        committed placement. */
    void scaleLocal (float sx, float sy, float ax, float ay);
    /** Committed placement followed by a scaling about the stage point (px, py). */
    void scaleAround (float sx, float sy, float px, float py);

    /** Folds the pending rotation in and makes the component transform the
        committed placement. */
    void commitPlacement();
    /** The placement as currently shown: component transform and total rotation. */
    Transform getCurrentPlacement() const;

    /** The outline mapped through the component transform, with the current
        rotation taken out again about the centre of its bounds: the item's size
        and centre with the scaling kept but no rotation. */
    juce::Path getUnrotatedShape() const;

    /** The outline in the component's local coordinates, which start at its bounds'
        corner rather than at the origin of the item's own coordinates: for painting. */
    juce::Path getLocalShape() const;

    /** Recomputes the centre after the component transform was set directly. */
    void updateCentre();

private:
    /** Shows a step's transform unless it is not finite (the item then stays as it was). */
    void applyStep (const juce::AffineTransform& step);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransformableComponent)
};
