#pragma once

#include "stage/SnapTargets.h"
#include "stage/TransformableComponent.h"
#include "stage/TransformerWidget.h"

#include <functional>

/** The stage's selection and the frame around it. Its own shape and placement are
    the selection's frame; it owns the handle widget (a child of the stage, while
    the manager itself never has a parent) and turns the widget's drags, clicks and
    arrow keys into moves, scales and rotations of the selected items, snapping the
    dragged handle to the other visible items. */
class TransformerManager : public TransformableComponent
{
public:
    TransformerManager();
    ~TransformerManager() override;

    /** Called with the new value whenever a gesture switches snapping. */
    std::function<void (bool)> onSnapChange;
    TransformerWidget widget;
    /** Called once a gesture, an arrow key or an absolute operation has committed. */
    std::function<void()> onTransformEnd;
    /** Called after every intermediate step of a gesture. */
    std::function<void()> onTransforming;

    juce::Array<TransformableComponent*> selection;   // not owned
    juce::Array<TransformableComponent*> items;       // every stage item; not owned
    SnapTargets snapTargets;
    juce::Array<float> snapLinesX;                    // stage x of vertical snap lines
    juce::Array<float> snapLinesY;                    // stage y of horizontal snap lines
    bool snapping = true;
    bool snappingAtDragStart = false;
    bool keepAspect = true;
    bool anyLocked = false;
    /** Set while the window has lost the focus: a commit takes no keys back to the handles. */
    bool keysGoneElsewhere = false;

    void setSelection (const juce::Array<TransformableComponent*>& allItems,
                       const juce::Array<TransformableComponent*>& selected);
    void clearSelection();

    /** Makes the frame the single item's outline, or the axis-aligned union of several. */
    void updateFrame();
    /** Hands flags, frame and snap lines to the widget and rebuilds the snap targets. */
    void updateWidget();
    /** Hands one step's frame and snap lines to the widget; repaints what changed. */
    void showStep();
    /** Ends a step: folds pending rotations, commits every placement and reports it. */
    void commitTransform();
    /** Ends the gesture in progress without a commit: the selected items and the frame
        go back to where it started, and the items report that placement. Its further
        drags and its release do nothing. */
    void abandonGesture();

    /** Moves the selection so that its placed bounds start at (x, y); a complete gesture. */
    void setPosition (float x, float y);
    /** Scales the selection to (sx, sy) of its untransformed size; a complete gesture. */
    void setScale (float sx, float sy);

    /** One step of a move: a drag (offset in the frame's own axes, from the press) or
        an arrow-key nudge (stage axes). */
    void moveSelection (bool nudge, float dx, float dy);
    /** The factors of a scale step of handle k dragged by (ux, uy) in the frame's
        unrotated axes; a factor at or below 0 refuses the step. */
    juce::Point<float> scaleFactors (int k, float ux, float uy) const;

    void paint (juce::Graphics&) override {}
    void resized() override {}

private:
    void gestureStarted();
    void moved (juce::Point<int> offset);
    void nudged (juce::Point<int> delta);
    void scaled (int k, float angle, int distance);
    void rotated (float angle);
    void finished();
    void clicked (const juce::MouseEvent& e);

    /** The magnet tool combined with Control as it is held now. */
    bool snappingWanted() const;
    void setSnapping (bool on);
    void switchSnappingForGesture();

    /** The selected items in selection order, and the widget over them, in front. */
    void bringSelectionToFront();
    /** Gives the widget the frame as it stands, for its handle points only. */
    void placeWidget();
    bool selectionLocked() const;
    void reportPlacements (const juce::Array<TransformableComponent*>& which);
    void reportStep();
    juce::Point<float> activeHandlePoint() const;
    juce::Point<float> currentScale() const;
    juce::Point<float> gridPoint (int index) const;
    int anchorIndex (int k) const;

    bool controlAtDragStart = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransformerManager)
};
