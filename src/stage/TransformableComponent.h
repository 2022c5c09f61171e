#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A component that shows one placed outline on the stage: the outline is kept in
    the item's own coordinates and shown through the component transform. The
    rotation that the placement holds is kept apart so that the unrotated frame
    can be recovered. */
class TransformableComponent : public juce::Component
{
public:
    TransformableComponent() = default;
    ~TransformableComponent() override = default;

    /** The outline mapped through the component transform, with the current
        rotation taken out again about the centre of its bounds: the item's size
        and centre with the scaling kept but no rotation. */
    juce::Path getUnrotatedShape() const;

    juce::Path shape;
    float rotation = 0.0f;          // committed rotation, radians
    float pendingRotation = 0.0f;   // added by the transform step in progress

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransformableComponent)
};
