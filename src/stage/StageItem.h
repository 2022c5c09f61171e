#pragma once

#include "stage/TransformableComponent.h"

/** Something shown on the stage. A plain one is the stage's centre marker; the
    slice, guide and focal items draw themselves. Mouse input goes to the stage. */
class StageItem : public TransformableComponent
{
public:
    StageItem();
    ~StageItem() override = default;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Whether the item may be hidden while it changes: it shows, and neither a press
        nor the keyboard focus is inside it. Moved while it shows, an item and each of its
        children asks the window system whether it shows; hidden meanwhile, it repaints
        the same areas without asking. */
    bool canHideForUpdate() const;

    /** The pointer is over the item. */
    bool hovered = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageItem)
};
