/*
 * Turns the handle widget's callbacks into steps applied both to the selected items and to the
 * manager's own frame, which moves, scales or turns with them. gestureStarted records the snapping
 * state and Control. Each moved, scaled or rotated step changes only shown transforms, shows the
 * frame through showStep and reports through reportStep. finished commits every placement through
 * commitTransform, while abandonGesture puts the committed ones back. One selected item is stepped
 * in the axes it shares with the frame; several are stepped about stage points, with the frame as
 * their axis-aligned union.
 */
#include "stage/TransformerManager.h"

#include "stage/ChildOrder.h"

#include <cmath>

namespace
{
// Shift rounds rotation angles to multiples of this.
constexpr float fifteenDegrees = 0.2617994f;

juce::ModifierKeys heldKeys()
{
    // Read afresh on each call, so a key pressed or released mid-drag takes effect at the next
    // step.
    return juce::ModifierKeys::getCurrentModifiers();
}

bool usableFactors (juce::Point<float> f)
{
    // A zero factor would collapse the item and a negative one would mirror it; either refuses the
    // step.
    return std::isfinite (f.x) && std::isfinite (f.y) && f.x > 0.0f && f.y > 0.0f;
}

juce::Rectangle<float> placedBounds (const TransformableComponent& c)
{
    auto mapped = c.shape;
    // The bounds as shown now, so a step in progress, pending rotation included, counts.
    mapped.applyTransform (c.getTransform());
    return mapped.getBounds();
}

/** Shows an item turned by a rotation step; the step's angle stays pending until the commit. */
void showRotated (TransformableComponent& c, const juce::AffineTransform& shown, float pending)
{
    c.setTransform (shown);
    // Set rather than added: each rotation step gives the whole angle since the press.
    c.pendingRotation = pending;
    c.updateCentre();
}

juce::Point<float> integerCentre (juce::Rectangle<int> b)
{
    // Integer halves: a box at x 0 with width 5 gives a centre x of 2, not 2.5.
    return { (float) (b.getX() + b.getWidth() / 2), (float) (b.getY() + b.getHeight() / 2) };
}

/** The keys go to a text field: a value committed there (Return, Tab, leaving it for
    the next field) must leave them with the fields, away from Delete and the arrows. */
bool typingInAField()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}

/** The keys go to another window: a commit there (a drag ended by the focus leaving) must
    not take them back. */
bool focusInAnotherWindow (const juce::Component& widget)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* window = widget.getTopLevelComponent();
    // A null focus counts as staying in this window; so does the window itself or anything inside
    // it.
    return focused != nullptr && focused != window && ! window->isParentOf (focused);
}
} // namespace

TransformerManager::TransformerManager()
{
    // The manager takes no clicks itself; the widget's handles receive them.
    setInterceptsMouseClicks (false, false);

    // The lambdas capture this; the widget is a member, so it is destroyed with the manager.
    widget.onStart = [this] { gestureStarted(); };
    widget.onMove = [this] (juce::Point<int> offset) { moved (offset); };
    widget.onNudge = [this] (juce::Point<int> delta) { nudged (delta); };
    widget.onScale = [this] (int k, float angle, int distance) { scaled (k, angle, distance); };
    widget.onRotate = [this] (float angle) { rotated (angle); };
    widget.onFinish = [this] { finished(); };
    widget.onClick = [this] (const juce::MouseEvent& e) { clicked (e); };
}

TransformerManager::~TransformerManager() = default;

//==============================================================================
void TransformerManager::setSelection (const juce::Array<TransformableComponent*>& allItems,
                                       const juce::Array<TransformableComponent*>& selected)
{
    // A new selection starts without the previous drag's snap lines.
    snapLinesX.clear();
    snapLinesY.clear();
    items = allItems;

    const auto previous = selection;

    // Only items whose membership changes get setSelected, so an item that stays selected sees no
    // onSelectionChange.
    for (auto* item : previous)
        if (! selected.contains (item))
            item->setSelected (false);

    for (auto* item : selected)
        if (! previous.contains (item))
            item->setSelected (true);

    selection = selected;

    // The order matters: the frame is rebuilt from the new selection, then committed, and only
    // then read by updateWidget.
    updateFrame();
    commitPlacement();
    updateWidget();
}

void TransformerManager::clearSelection()
{
    const auto previous = selection;

    for (auto* item : previous)
        item->setSelected (false);

    selection.clear();
    // The item list is emptied too, so the snap targets built in updateWidget hold no item.
    items.clear();
    commitPlacement();
    updateWidget();
}

void TransformerManager::updateFrame()
{
    // Nothing selected is on the stage: no frame, so no one reads an earlier selection's.
    if (selection.isEmpty())
    {
        // An empty rectangle with the identity placement.
        setRectangle (0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }

    if (selection.size() == 1)
    {
        auto* item = selection.getFirst();
        // One item: the frame takes its outline and its current placement, pending rotation
        // included, so the handles follow the item's own axes.
        setShape (item->shape, item->getCurrentPlacement());
    }
    else
    {
        juce::Rectangle<float> area;
        bool started = false;

        for (auto* item : selection)
        {
            const auto box = placedBounds (*item);

            // Boxes without area are skipped; if every box is skipped, the frame stays an empty
            // rectangle at the origin.
            if (box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
                continue;

            // The first box replaces the default rectangle, so the origin is not pulled in: boxes
            // (10, 10, 5, 5) and (30, 20, 5, 5) give (10, 10, 25, 15).
            area = started ? area.getUnion (box) : box;
            started = true;
        }

        // With several items the frame is axis-aligned with the identity placement, because
        // setRectangle resets it.
        setRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    }

    bringSelectionToFront();
}

void TransformerManager::bringSelectionToFront()
{
    auto* stage = widget.getParentComponent();

    if (stage == nullptr)
    {
        // Without a stage, each item is raised within its own parent.
        for (auto* item : selection)
            item->toFront (false);
        return;
    }

    // Moving the widget would repaint the whole stage it covers: only what is out
    // of place moves.
    ChildOrder order (*stage);

    // Items are raised in selection order, so the last selected ends frontmost; an item on another
    // parent is raised within that parent.
    for (auto* item : selection)
    {
        if (item->getParentComponent() == stage)
            order.toFront (*item);
        else
            item->toFront (false);
    }

    // The widget goes last, so it stays above the selection.
    order.toFront (widget);
    order.apply();
}

void TransformerManager::updateWidget()
{
    anyLocked = false;
    bool canScale = true, canMove = true, canRotate = true;

    // A locked item turns off scaling, moving and rotating for the whole selection; otherwise
    // scaling and rotating each need every item's flag. An empty selection leaves all three true,
    // but the frame is hidden.
    for (auto* item : selection)
    {
        if (item->locked)
        {
            anyLocked = true;
            canScale = canMove = canRotate = false;
        }
        else
        {
            canScale = canScale && item->scalable;
            canRotate = canRotate && item->rotatable;
        }
    }

    widget.frame = getBounds().toFloat();
    widget.frameTransform = getTransform();
    widget.scalable = canScale;
    widget.movable = canMove;
    widget.rotatable = canRotate;
    widget.setFrameShown (! selection.isEmpty());
    widget.layoutHandles();

    // Keys are taken for the arrows only when the frame shows on screen and neither a text field,
    // another window nor a lost window focus holds them.
    if (widget.isFrameShown() && widget.isShowing() && ! typingInAField() && ! focusInAnotherWindow (widget) && ! keysGoneElsewhere)
        widget.grabKeyboardFocus();

    // The targets are rebuilt on every update from all items and the selection.
    snapTargets = buildSnapTargets (items, selection);

    widget.setSnapLines (snapping, snapLinesY, snapLinesX);
    widget.repaintChanges();
}

void TransformerManager::placeWidget()
{
    // Within a gesture only the selection moves: the flags, the widget's visibility
    // and focus and the snap targets all stay as the gesture's start left them.
    widget.frame = getBounds().toFloat();
    widget.frameTransform = getTransform();
}

void TransformerManager::showStep()
{
    // The frame comes first, then the handles and lines; repaintChanges compares the result with
    // what was last shown.
    placeWidget();
    widget.layoutHandles();
    widget.setSnapLines (snapping, snapLinesY, snapLinesX);
    widget.repaintChanges();
}

void TransformerManager::commitTransform()
{
    // A copy, because the loop below may shrink the selection.
    const auto committed = selection;

    // A hidden item leaves the selection, so that no later step moves it unseen.
    for (auto* item : committed)
    {
        if (! item->isVisible())
        {
            item->setSelected (false);
            selection.removeFirstMatchingValue (item);
        }
    }

    // Every item that was selected commits, hidden ones included, and all of them are reported
    // below.
    for (auto* item : committed)
        item->commitPlacement();

    // Several items need a new union, because their turned boxes change it. So does a selection
    // that lost a hidden item. A single remaining item keeps the stepped frame, which already fits
    // it.
    if (selection.size() >= 2 || selection.size() < committed.size())
        updateFrame();

    // Then the frame's own placement is committed.
    commitPlacement();
    updateWidget();
    reportPlacements (committed);
}

void TransformerManager::abandonGesture()
{
    snapLinesX.clear();
    snapLinesY.clear();
    // The widget drops its press first, so the rest of the drag and its release send nothing.
    widget.cancelGesture();

    // A step changes only the shown placements: the committed ones are where it started.
    juce::Array<TransformableComponent*> movedBack;

    for (auto* item : selection)
    {
        // Items that the step never touched are neither moved nor reported.
        if (item->getTransform() == item->transform && item->pendingRotation == 0.0f)
            continue;

        showRotated (*item, item->transform, 0.0f);
        movedBack.add (item);
    }

    if (movedBack.isEmpty())
        return;

    // The frame goes back to its committed placement only when some item went back.
    showRotated (*this, transform, 0.0f);
    updateWidget();
    reportPlacements (movedBack);
}

//==============================================================================
bool TransformerManager::selectionLocked() const
{
    for (auto* item : selection)
        if (item->locked)
            return true;

    return false;
}

void TransformerManager::setPosition (float x, float y)
{
    // A locked selection moves nothing, but onTransformEnd still fires.
    if (! selectionLocked())
    {
        // The offset from the frame's placed corner to the wanted one: a corner at (40, 30) and a
        // target of (100, 50) give a move of (60, 20), applied alike to the frame and the items.
        const auto b = placedBounds (*this);
        const auto dx = x - b.getX();
        const auto dy = y - b.getY();

        translate (dx, dy);

        for (auto* item : selection)
            item->translate (dx, dy);

        commitTransform();
    }

    if (onTransformEnd)
        onTransformEnd();
}

void TransformerManager::setScale (float sx, float sy)
{
    const bool wanted = std::isfinite (sx) && std::isfinite (sy) && sx > 0.001f && sy > 0.001f;

    if (wanted && ! selectionLocked())
    {
        // The current scale divides the target: a current scale of 2 and a wanted 3 give a step
        // factor of 1.5.
        const auto k = currentScale();
        const juce::Point<float> f (sx / k.x, sy / k.y);

        // A frame without width or height has no scale to set.
        if (usableFactors (f))
        {
            // The centre of the frame's own outline, in its own coordinates.
            const auto c = shape.getBounds().getCentre();
            scaleLocal (f.x, f.y, c.x, c.y);

            for (auto* item : selection)
            {
                // With several items the frame's placement is the identity, so its centre is also
                // a stage point. A single item shares the frame's own coordinates and takes the
                // centre as a local anchor.
                if (selection.size() >= 2)
                    item->scaleAround (f.x, f.y, c.x, c.y);
                else
                    item->scaleLocal (f.x, f.y, c.x, c.y);
            }

            commitTransform();
        }
    }

    if (onTransformEnd)
        onTransformEnd();
}

//==============================================================================
void TransformerManager::moveSelection (bool nudge, float dx, float dy)
{
    const auto moveFrame = [this, nudge] (float x, float y)
    {
        if (nudge)
            translate (x, y);
        else
            translateLocal (x, y);
    };

    // The first move is unsnapped, so that the handle point is measured where the move puts it.
    moveFrame (dx, dy);

    // An arrow key never snaps, whatever the tools say meanwhile.
    if (snapping && ! nudge)
    {
        // The widget must hold the moved frame before its handle point is read.
        placeWidget();
        const auto p = activeHandlePoint();
        auto s = findSnap (snapTargets, snapLinesX, snapLinesY, p.x, p.y);

        // One item is dragged in the frame's own axes, so the correction is turned back by the
        // total angle and divided by the scale: at angle 0 and scale 2, a correction of (4, 0)
        // becomes (2, 0).
        if (selection.size() == 1)
        {
            const auto a = rotation + pendingRotation;
            const auto k = currentScale();
            s = { (s.x * std::cos (a) + s.y * std::sin (a)) / k.x,
                  (s.y * std::cos (a) - s.x * std::sin (a)) / k.y };
        }

        // An item without width or height has no axes to turn the correction into.
        dx -= std::isfinite (s.x) ? s.x : 0.0f;
        dy -= std::isfinite (s.y) ? s.y : 0.0f;
        // This move is also built from the committed transform, so it replaces the first one
        // rather than adding to it.
        moveFrame (dx, dy);
    }

    showStep();

    for (auto* item : selection)
    {
        // A single dragged item moves in its own axes like the frame; a nudge, or several items,
        // moves in stage axes.
        if (selection.size() <= 1 && ! nudge)
            item->translateLocal (dx, dy);
        else
            item->translate (dx, dy);
    }

    reportStep();
}

juce::Point<float> TransformerManager::gridPoint (int index) const
{
    // Indices 0 to 8 run row by row: 0 is the top-left corner, 4 the centre and 8 the
    // bottom-right. Bounds (10, 20, 100, 50) and index 5 give (110, 45); an index out of range
    // gives the origin.
    const auto b = getBounds().toFloat();

    if (! juce::isPositiveAndBelow (index, 9))
        return {};

    return { b.getX() + b.getWidth() * 0.5f * (float) (index % 3),
             b.getY() + b.getHeight() * 0.5f * (float) (index / 3) };
}

int TransformerManager::anchorIndex (int k) const
{
    // 8 - k mirrors the grid through its centre, so handle 0 anchors at 8 and handle 3 at 5; Alt
    // anchors at the centre.
    return heldKeys().isAltDown() ? 4 : 8 - k;
}

juce::Point<float> TransformerManager::scaleFactors (int k, float ux, float uy) const
{
    const auto m = gridPoint (4).transformedBy (transform);
    // Handle and anchor are mapped through the committed placement and then turned back by the
    // total angle, into the unrotated axes the drag vector is given in.
    const auto unrotate = juce::AffineTransform::rotation (-(rotation + pendingRotation), m.x, m.y);
    const auto u = [&] (juce::Point<float> q) { return q.transformedBy (transform).transformedBy (unrotate); };

    const auto handle = u (gridPoint (k));
    const auto anchor = heldKeys().isAltDown() ? m : u (gridPoint (8 - k));
    const auto v = anchor - handle;

    if (keepAspect)
    {
        // Signed: a handle dragged past its anchor gives a factor below 0.
        const auto left = anchor - (handle + juce::Point<float> (ux, uy));
        // The sign comes from the dot product with the original handle-to-anchor vector. With the
        // handle at x 0, the anchor at x 100 and a drag of (-20, 0), the new distance is 120 and
        // the factor is 1.2.
        const auto along = left.x * v.x + left.y * v.y;
        const auto sign = along > 0.0f ? 1.0f : (along < 0.0f ? -1.0f : 0.0f);
        const auto f = sign * left.getDistanceFromOrigin() / v.getDistanceFromOrigin();
        return { f, f };
    }

    // An index out of range, or the centre, leaves the size as it is.
    if (! juce::isPositiveAndBelow (k, 9) || k == 4)
        return { 1.0f, 1.0f };

    // With the anchor 100 to the right and ux -20, gx is 1.2. A v.x of 0 makes the factor
    // infinite, and usableFactors then refuses it.
    const auto gx = 1.0f - ux / v.x;
    const auto gy = 1.0f - uy / v.y;

    if (k == 3 || k == 5)
        return { gx, 1.0f };

    if (k == 1 || k == 7)
        return { 1.0f, gy };

    return { gx, gy };
}

//==============================================================================
bool TransformerManager::snappingWanted() const
{
    // The magnet tool is the snapping in effect at the start with that moment's
    // Control taken out again; Control held now inverts it.
    const bool magnet = snappingAtDragStart != controlAtDragStart;
    // The snapping at the start and Control at the start, compared, give the tool setting. With
    // snapping on and Control held at the start, the tool counts as off; keeping Control held
    // turns snapping on again, and releasing it turns snapping off.
    return magnet != heldKeys().isCtrlDown();
}

void TransformerManager::setSnapping (bool on)
{
    snapping = on;

    if (! on)
    {
        snapLinesX.clear();
        snapLinesY.clear();
    }

    if (onSnapChange)
        onSnapChange (on);
}

void TransformerManager::switchSnappingForGesture()
{
    const auto wanted = snappingWanted();

    // onSnapChange fires only when the value actually changes.
    if (wanted != snapping)
        setSnapping (wanted);
}

void TransformerManager::gestureStarted()
{
    snappingAtDragStart = snapping;
    controlAtDragStart = heldKeys().isCtrlDown();

    // Targets built while the stage was off screen (a minimised window) hold no item.
    if (snapTargets.builtUnseen)
        snapTargets = buildSnapTargets (items, selection);
}

void TransformerManager::moved (juce::Point<int> offset)
{
    // anyLocked is whatever the last updateWidget found.
    if (anyLocked)
        return;

    switchSnappingForGesture();
    // The offset runs from the press, so each step gives the whole move so far.
    moveSelection (false, (float) offset.x, (float) offset.y);
}

void TransformerManager::nudged (juce::Point<int> delta)
{
    // A key ends a drag in progress first, as a rebuild does: its items go back to where
    // the press found them, the nudge starts there and the rest of the drag does nothing.
    if (widget.gestureInProgress())
        abandonGesture();

    // Recorded even when locked: the end of this key press restores from it.
    gestureStarted();

    if (anyLocked)
        return;

    // A nudge switches snapping off and reports it; the finish that follows the key press restores
    // it from the values recorded above.
    if (snapping)
        setSnapping (false);

    moveSelection (true, (float) delta.x, (float) delta.y);
}

void TransformerManager::scaled (int k, float angle, int distance)
{
    if (anyLocked)
        return;

    switchSnappingForGesture();

    const auto turned = rotation + pendingRotation;
    // Adding a quarter turn to the widget's angle and taking out the frame's rotation gives the
    // drag in unrotated axes: at angle 0, a drag of (30, 40) arrives as distance 50 and comes back
    // out as (30, 40).
    const auto phi = angle - turned + juce::MathConstants<float>::halfPi;
    auto ux = (float) distance * std::cos (phi);
    auto uy = (float) distance * std::sin (phi);

    auto f = scaleFactors (k, ux, uy);

    if (! usableFactors (f))
        return;

    // Kept so that a refused snapped step can put the frame back.
    const auto frameBefore = getTransform();
    const auto anchor = gridPoint (anchorIndex (k));
    // The unsnapped scale is applied first, so that the handle point is measured at the scaled
    // frame.
    scaleLocal (f.x, f.y, anchor.x, anchor.y);

    if (snapping)
    {
        placeWidget();
        const auto p = activeHandlePoint();
        auto s = findSnap (snapTargets, snapLinesX, snapLinesY, p.x, p.y);

        if (heldKeys().isShiftDown())
        {
            // Shift applies the larger correction to both axes.
            const auto larger = std::abs (s.y) > std::abs (s.x) ? s.y : s.x;
            s = { larger, larger };
        }

        // The correction is turned into the unrotated axes and taken off the drag. The factors are
        // then recomputed, and the scale replaces the first one because both are built from the
        // committed transform.
        ux -= s.x * std::cos (turned) + s.y * std::sin (turned);
        uy -= s.y * std::cos (turned) - s.x * std::sin (turned);
        f = scaleFactors (k, ux, uy);

        if (! usableFactors (f))
        {
            // Refused whole: the frame goes back with the items.
            setTransform (frameBefore);
            updateCentre();
            showStep();
            return;
        }

        scaleLocal (f.x, f.y, anchor.x, anchor.y);
    }

    showStep();

    for (auto* item : selection)
    {
        // Several items scale about the anchor as a stage point, because the frame's placement is
        // then the identity; a single item scales in the coordinates it shares with the frame.
        if (selection.size() >= 2)
            item->scaleAround (f.x, f.y, anchor.x, anchor.y);
        else
            item->scaleLocal (f.x, f.y, anchor.x, anchor.y);
    }

    reportStep();
}

void TransformerManager::rotated (float angle)
{
    if (anyLocked)
        return;

    switchSnappingForGesture();

    // 0.3 rad is 1.146 steps of fifteen degrees, so it rounds to 0.2618.
    if (heldKeys().isShiftDown())
        angle = std::round (angle / fifteenDegrees) * fifteenDegrees;

    if (selection.size() <= 1)
    {
        const auto m = integerCentre (getBounds()).transformedBy (transform);
        // One item turns to an absolute angle: with 0.5 committed and an angle of 0.8, the step is
        // 0.3, about the frame's truncated centre on the stage.
        const juce::Point<float> p (std::trunc (m.x), std::trunc (m.y));

        for (auto* item : selection)
        {
            const auto d = angle - item->rotation;
            showRotated (*item, item->transform.rotated (d, p.x, p.y), d);
        }

        const auto d = angle - rotation;
        showRotated (*this, transform.rotated (d, p.x, p.y), d);
    }
    else
    {
        // With several items the angle is relative to the press, and the frame's integer centre
        // serves as a stage point for both the items and the frame.
        const auto c = integerCentre (getBounds());

        for (auto* item : selection)
            showRotated (*item, item->transform.rotated (angle, c.x, c.y), angle);

        // The frame turns about that point in its own coordinates before its placement is applied.
        showRotated (*this, juce::AffineTransform::rotation (angle, c.x, c.y).followedBy (transform), angle);
    }

    showStep();
    reportStep();
}

void TransformerManager::finished()
{
    // The lines belong to the drag: none stays to be shown by a later edit.
    snapLinesX.clear();
    snapLinesY.clear();

    // Snapping is set from the keys held at release before the commit.
    const auto wanted = snappingWanted();

    if (wanted != snapping)
        setSnapping (wanted);

    commitTransform();

    if (onTransformEnd)
        onTransformEnd();
}

void TransformerManager::clicked (const juce::MouseEvent& e)
{
    // A copy of the selection, iterated while each item handles the click.
    const auto clickedItems = selection;

    for (auto* item : clickedItems)
        item->handleClick (e);
}

//==============================================================================
void TransformerManager::reportPlacements (const juce::Array<TransformableComponent*>& which)
{
    for (auto* item : which)
        if (item->onTransformChange)
            item->onTransformChange (item->getCurrentPlacement());
}

void TransformerManager::reportStep()
{
    // Every selected item reports first, then onTransforming fires once.
    reportPlacements (selection);

    if (onTransforming)
        onTransforming();
}

juce::Point<float> TransformerManager::activeHandlePoint() const
{
    const auto points = widget.getHandlePoints();
    const auto active = widget.activeHandle;
    // With no active handle, -1, the origin is returned.
    return juce::isPositiveAndBelow (active, points.size()) ? points[active] : juce::Point<float>();
}

juce::Point<float> TransformerManager::currentScale() const
{
    const auto placed = getUnrotatedShape().getBounds();
    const auto own = shape.getBounds();
    // The frame's own width or height of 0 gives an infinite or NaN factor, which setScale's
    // usableFactors check refuses.
    return { placed.getWidth() / own.getWidth(), placed.getHeight() / own.getHeight() };
}
