/*
 * Shows the controller's slices, focals and background guide, plus a locked centre marker, as
 * stage items on a square canvas, and turns presses on it into selection, rubber-band and move
 * gestures. Each item carries its model uid as its component ID. onReset and the focal callbacks
 * match items to model objects by uid: they keep those that match, create the missing ones and
 * delete the rest. The TransformerManager holds the selection and the handle widget, and
 * MoveHandleFilter sends each press on the move handle either to the stage's mouse handlers or
 * back to the widget.
 */
#include "stage/StageComponent.h"

#include "look/Palette.h"
#include "stage/ChildOrder.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace
{
// Widens the item pointers to the base type the transformer works with, keeping their order.
juce::Array<TransformableComponent*> asTransformables (const juce::Array<StageItem*>& items)
{
    juce::Array<TransformableComponent*> result;
    result.ensureStorageAllocated (items.size());
    for (auto* item : items)
        result.add (item);
    return result;
}

float unrotatedArea (const TransformableComponent& item)
{
    // Takes the bounding box of the unrotated shape, so turning an item does not change where it
    // sorts.
    const auto bounds = item.getUnrotatedShape().getBounds();
    return bounds.getWidth() * bounds.getHeight();
}

// Smallest first, each moved to the back: the largest ends furthest back.
template <typename Item>
void sendToBackByArea (ChildOrder& order, const juce::Array<Item*>& toSort)
{
    std::vector<std::pair<float, Item*>> byArea;
    byArea.reserve ((size_t) toSort.size());
    for (auto* item : toSort)
        byArea.emplace_back (unrotatedArea (*item), item);

    // stable_sort keeps items of equal area in their given order.
    std::stable_sort (byArea.begin(), byArea.end(),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });

    // With areas 50, 10 and 30, the item of 10 goes back first, then 30 behind it, then 50 behind
    // both.
    for (auto& entry : byArea)
        order.toBack (*entry.second);
}

juce::Rectangle<int> roundedBounds (juce::Rectangle<float> b)
{
    // Position and size are rounded separately, so the right edge can differ by one from rounding
    // x + width. For example, x = 0.4 and width = 0.4 give 0 and 0, while the edge at 0.8 would
    // round to 1.
    return { juce::roundToInt (b.getX()), juce::roundToInt (b.getY()),
             juce::roundToInt (b.getWidth()), juce::roundToInt (b.getHeight()) };
}

bool sameUids (const juce::Array<juce::int64>& a, const juce::Array<juce::int64>& b)
{
    // The comparison ignores order and does not count duplicates: {1, 2} matches {2, 1}, and {1,
    // 1, 2} matches {1, 2, 2}.
    if (a.size() != b.size())
        return false;
    for (auto uid : a)
        if (! b.contains (uid))
            return false;
    return true;
}

bool isImageFile (const juce::String& path)
{
    // Only the extension is checked, in any case; the path need not exist.
    const auto extension = juce::File::createFileWithoutCheckingPath (path).getFileExtension();
    return extension.equalsIgnoreCase (".jpeg") || extension.equalsIgnoreCase (".jpg")
           || extension.equalsIgnoreCase (".png");
}
}

//==============================================================================
StageComponent::StageComponent()
    : transformer (std::make_unique<TransformerManager>())
{
    auto& widget = transformer->widget;
    addChildComponent (widget);
    addChildComponent (rubberBand);

    // The stage is a side-by-side square, and its current position is kept.
    setBounds (getX(), getY(), side, side);

    // Registered so that globalFocusChanged can end a drag when focus leaves the window. The
    // destructor removes it again.
    juce::Desktop::getInstance().addFocusChangeListener (this);

    transformer->onTransformEnd = [this] { transformEnded(); };
    transformer->onTransforming = [this] { transforming(); };
    transformer->onSnapChange = [this] (bool on) { snapChanged (on); };
    widget.handleColour = Palette::text;

    // A click on the handles is the widget's; a press the stage handled is no such click.
    auto clickOnHandles = widget.onClick;
    // stageGesture is true while the stage handles a press itself, so a release routed to the
    // stage is not also taken as a click on the handles.
    widget.onClick = [this, clickOnHandles] (const juce::MouseEvent& e)
    {
        if (! stageGesture && clickOnHandles)
            clickOnHandles (e);
    };

    // Shift and Control let go over another component were never reported here:
    // every gesture starts from the keys held now.
    auto gestureStart = widget.onStart;
    widget.onStart = [this, gestureStart]
    {
        // Re-reads Shift and Control into the snapping and keep-aspect settings before the
        // widget's own start runs.
        onToolChange();
        if (gestureStart)
            gestureStart();
    };

    // The widget stops hearing its move handle directly. The filter hears it instead and decides
    // for each press whether the stage or the widget handles it.
    widget.moveHandle.listeners.remove (&widget);
    widget.moveHandle.listeners.add (&moveHandleFilter);

    // The animation only fills an empty stage: it never stands in a press's way.
    flipPlayer.setInterceptsMouseClicks (false, false);
    addChildComponent (flipPlayer);
    addChildComponent (emptyStageNote);
}

StageComponent::~StageComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // The filter is a member, so it is unhooked from the handle before it goes.
    transformer->widget.moveHandle.listeners.remove (&moveHandleFilter);
    // Items are deleted while the transformer that lists them still exists.
    clearItems();
    flipPlayer.stopTimer();

    // The controller's pointer is cleared only while it still points at this stage's transformer,
    // which is about to be destroyed.
    if (controller != nullptr && controller->transformerManager == transformer.get())
        controller->transformerManager = nullptr;
}

//==============================================================================
juce::Point<int> StageComponent::compositionOffset() const
{
    // Centres the composition on the stage centre: a composition 1920 wide starts 960 left of it,
    // and integer division drops the odd pixel of an odd size.
    return { StageController::stageCentre - controller->compositionWidth / 2,
             StageController::stageCentre - controller->compositionHeight / 2 };
}

juce::int64 StageComponent::uidOf (const juce::Component& item) const
{
    return item.getComponentID().getLargeIntValue();
}

ArenaSlice* StageComponent::findSlice (juce::int64 uid) const
{
    // Searches every screen's slices in turn. The first slice with the uid wins, and nullptr comes
    // back when none matches.
    for (auto* screen : controller->screens)
        for (auto* slice : screen->slices)
            if (slice->uid == uid)
                return slice;
    return nullptr;
}

juce::Path StageComponent::placedOutline (const TransformableComponent& item) const
{
    // The item's shape in stage coordinates, with its current transform applied.
    return transformedPath (item.shape, item.getTransform());
}

//==============================================================================
void StageComponent::onReset()
{
    // The controller is pointed at this stage's transformer before anything else happens.
    controller->transformerManager = transformer.get();

    // Items are kept by uid and brought in line with their model objects: what a step did
    // not change stays as it is, unrepainted. A press on an item that goes, or on a part of
    // one (a covered-slice button), loses the rest of its events with it.
    const auto goes = itemsThatGo();
    const bool pressedItemGoes = std::any_of (items.begin(), items.end(), [this, &goes] (StageItem* item)
    {
        return pressWentTo (*item) && (goes.count (item) > 0 || pressedOn.getComponent() != item);
    });

    // pressedItemGoes is true when the press went to an item or one of its children, and either
    // that item is deleted or the press landed on a child rather than on the item itself.
    abandonGesture (pressedItemGoes);

    // The selection is set once the items stand: clearing it first would hide the frame
    // and show it again, each a repaint of the whole stage it covers.
    for (auto* item : goes)
        deleteItem (item);

    // The centre item is made once and then kept across resets.
    if (centreItem == nullptr)
        addCentreItem();

    keepGuideItem();
    const auto slices = keepSliceItems();
    const auto focals = keepFocalItems (true);

    // In the order a fresh build makes them: the centre, the guide, the slices, the focals.
    items.clearQuick();
    items.add (centreItem);
    if (guideItem != nullptr)
        items.add (guideItem);
    items.addArray (slices);
    for (auto* item : focalItems)
        items.add (item);

    // Built once and shared by every focal refresh below.
    const auto sliceIndex = FocalStageItem::indexSlices (controller->screens);

    // Each refresh gets the set of moved slice uids, or nullptr when every slice counts as moved.
    for (auto [item, focal] : focals)
        item->refresh (*focal, sliceIndex, everySliceMoved ? nullptr : &movedSlices);

    // The record of moved slices is used up here. Placements and item callbacks fill it again
    // before the next reset.
    movedSlices.clear();
    everySliceMoved = false;

    onStageSelectionChange();   // sorts the items by area too
    onStageItemsChange();
    resized();
    stopAnimationOnceFilled();
}

std::set<StageItem*> StageComponent::itemsThatGo() const
{
    // Multisets are used so that a uid the model holds twice allows two items.
    std::unordered_multiset<juce::int64> slices, focals;

    for (auto* screen : controller->screens)
        for (auto* slice : screen->slices)
            slices.insert (slice->uid);

    for (auto* look : controller->looks)
        for (auto* focal : look->focals)
            focals.insert (focal->uid);

    std::set<StageItem*> goes;

    // A uid shown twice keeps as many items as the model has objects with it.
    const auto keepOrGo = [&goes] (std::unordered_multiset<juce::int64>& wanted, StageItem* item, juce::int64 uid)
    {
        // When the model holds uid 7 twice and the stage has three items with 7, the first two
        // each erase one entry, and the third finds none and goes.
        if (const auto found = wanted.find (uid); found != wanted.end())
            wanted.erase (found);
        else
            goes.insert (item);
    };

    // Only slice items are matched against slices here; the centre and guide items are handled
    // apart.
    for (auto* item : items)
        if (dynamic_cast<SliceStageItem*> (item) != nullptr)
            keepOrGo (slices, item, uidOf (*item));

    for (auto* item : focalItems)
        keepOrGo (focals, item, uidOf (*item));

    auto* guide = controller->guide.get();

    // The guide item goes when the model has no guide, or has a guide with another uid.
    if (guideItem != nullptr && (guide == nullptr || uidOf (*guideItem) != guide->uid))
        goes.insert (guideItem);

    return goes;
}

void StageComponent::deleteItem (StageItem* item)
{
    // Items that listen to the controller are unhooked before deletion.
    if (auto* listener = dynamic_cast<TavrelController::Listener*> (item))
        controller->removeListener (listener);

    item->onSelectionChange = nullptr;
    // Removed from every list that could hold it, so no list keeps a pointer to the deleted item.
    items.removeAllInstancesOf (item);
    transformer->selection.removeAllInstancesOf (item);
    transformer->items.removeAllInstancesOf (item);

    if (auto* focalItem = dynamic_cast<FocalStageItem*> (item))
        focalItems.removeAllInstancesOf (focalItem);

    if (item == guideItem)
        guideItem = nullptr;

    // A deleted slice is recorded in movedSlices, which onReset passes to the focal refreshes.
    if (dynamic_cast<SliceStageItem*> (item) != nullptr)
        movedSlices.insert (uidOf (*item));

    delete item;
}

void StageComponent::addCentreItem()
{
    centreItem = new StageItem();
    // A zero-size rectangle at the stage centre, locked so that no gesture moves it.
    centreItem->setRectangle ((float) StageController::stageCentre, (float) StageController::stageCentre, 0.0f, 0.0f);
    addAndMakeVisible (centreItem);
    centreItem->locked = true;
    // Added to items here, but onReset clears items and adds the centre back in its own order.
    items.add (centreItem);
}

void StageComponent::keepGuideItem()
{
    auto* guide = controller->guide.get();

    if (guide == nullptr)
        return;

    // Created only once. Later resets reuse the item and update just its image and placement.
    if (guideItem == nullptr)
    {
        guideItem = new ImageStageItem();
        guideItem->scalable = guideItem->rotatable = true;
        guideItem->setComponentID (juce::String (guide->uid));
        controller->addListener (guideItem);
        // Writes the item's new placement back into the guide model; nothing happens once the
        // guide is gone.
        guideItem->onTransformChange = [this] (Transform placement)
        {
            if (controller->guide != nullptr)
                controller->guide->transform = placement;
        };
        addAndMakeVisible (guideItem);
    }

    guideItem->image.setImage (guide->image);
    place (*guideItem, guide->shape, guide->transform);
}

bool StageComponent::place (StageItem& item, const juce::Path& shape, const Transform& placement)
{
    // Shown as it is already: nothing to redo, nothing to repaint.
    if (item.pendingRotation == 0.0f && item.rotation == placement.rotation && item.transform == placement.affine
        && item.getTransform() == placement.affine && item.shape == shape)
        return false;

    // A rewrite of the setup moves many items: each moved while it shows would ask the
    // window system whether it shows.
    const bool hide = item.canHideForUpdate();

    if (hide)
        item.setVisible (false);

    // The shape and the placement are set together in one call.
    item.setShape (shape, placement);

    if (hide)
        item.setVisible (true);

    // True only when something changed, which is what lets callers record a moved slice.
    return true;
}

void StageComponent::placeSliceItem (StageItem& item, const ArenaSlice& slice)
{
    // The model holds slice transforms relative to the composition, so the stage adds the
    // composition offset. A slice translated by (10, 20) shows at (10 + offset.x, 20 + offset.y).
    const auto offset = compositionOffset().toFloat();

    if (place (item, slice.shape, { slice.transform.affine.translated (offset.x, offset.y), slice.transform.rotation }))
        movedSlices.insert (slice.uid);
}

juce::Array<StageItem*> StageComponent::keepSliceItems()
{
    // Existing slice items are grouped by uid in stage order, and each model slice takes the
    // oldest unused item with its uid.
    std::unordered_map<juce::int64, std::deque<StageItem*>> former;

    for (auto* item : items)
        if (dynamic_cast<SliceStageItem*> (item) != nullptr)
            former[uidOf (*item)].push_back (item);

    juce::Array<StageItem*> slices;

    for (auto* screen : controller->screens)
    {
        for (auto* slice : screen->slices)
        {
            StageItem* item = nullptr;

            if (auto found = former.find (slice->uid); found != former.end() && ! found->second.empty())
            {
                item = found->second.front();
                found->second.pop_front();
            }
            else
            {
                // A new item counts as moved, so focals refresh against it.
                item = addSliceItem (slice->uid);
                movedSlices.insert (slice->uid);
            }

            // The name is repainted only when it changes, because the item draws its name.
            if (item->getName() != slice->name)
            {
                item->setName (slice->name);
                item->repaint();
            }

            placeSliceItem (*item, *slice);
            slices.add (item);
        }
    }

    // Returned in model order: each screen's slices, screen by screen.
    return slices;
}

StageItem* StageComponent::addSliceItem (juce::int64 uid)
{
    auto* item = new SliceStageItem();
    item->scalable = item->rotatable = true;
    item->setComponentID (juce::String (uid));

    item->onTransformChange = [this, uid] (Transform placement)
    {
        // Recorded as moved even when no model slice with the uid is found.
        movedSlices.insert (uid);

        if (auto* target = findSlice (uid))
        {
            const auto offset = compositionOffset().toFloat();
            // Removes the composition offset again, the inverse of placeSliceItem, so the model
            // keeps composition coordinates.
            placement.affine = placement.affine.translated (-offset.x, -offset.y);
            target->transform = placement;
        }
    };

    addAndMakeVisible (item);
    return item;
}

void StageComponent::addRemoveFocals()
{
    // With false, kept items are neither refreshed nor reordered, and addFocalItem appends the new
    // ones.
    keepFocalItems (false);
    sortItemsByArea();
    resized();
    stopAnimationOnceFilled();
}

std::vector<std::pair<FocalStageItem*, FocalSlice*>> StageComponent::keepFocalItems (bool refreshKept)
{
    // Kept items are matched to model focals as in keepSliceItems: each focal takes the oldest
    // unused item with its uid.
    std::unordered_map<juce::int64, std::deque<FocalStageItem*>> former;
    for (auto* item : focalItems)
        former[uidOf (*item)].push_back (item);

    std::vector<std::pair<FocalStageItem*, FocalSlice*>> inOrder;

    for (auto* look : controller->looks)
    {
        for (auto* focal : look->focals)
        {
            if (auto found = former.find (focal->uid); found != former.end() && ! found->second.empty())
            {
                auto* item = found->second.front();
                found->second.pop_front();
                inOrder.emplace_back (item, focal);

                // Only a full reset refreshes the name and placement of kept items.
                if (refreshKept)
                    refreshFocalItem (*item, *focal);

                continue;
            }

            // A new item starts hidden when its look is folded.
            auto* item = addFocalItem (*focal, controller->folded.contains (look->uid));
            inOrder.emplace_back (item, focal);

            // A rebuild gives every item its buttons once all are in place.
            if (! refreshKept)
                item->onFocalChange (focal);
        }
    }

    // Items still left in the groups matched no model focal and are removed; the backward loop
    // keeps the indices valid while it removes them.
    std::set<FocalStageItem*> gone;
    for (auto& left : former)
        gone.insert (left.second.begin(), left.second.end());

    for (int i = focalItems.size(); --i >= 0;)
        if (gone.count (focalItems[i]) > 0)
            removeFocalItem (focalItems[i]);

    if (refreshKept)
    {
        // On a full reset focalItems is rebuilt in model order. Removed items are already out of
        // it.
        focalItems.clearQuick();
        for (auto& entry : inOrder)
            focalItems.add (entry.first);
    }

    return inOrder;
}

FocalStageItem* StageComponent::addFocalItem (const FocalSlice& focal, bool lookFolded)
{
    auto* item = new FocalStageItem();
    item->scalable = item->rotatable = true;
    item->setName (focal.name);
    item->setComponentID (juce::String (focal.uid));
    item->setShape (focal.shape, focal.transform);

    const auto uid = focal.uid;
    // Writes to every focal with this uid in every look, so duplicates stay in step.
    item->onTransformChange = [this, uid] (Transform placement)
    {
        for (auto* l : controller->looks)
            for (auto* f : l->focals)
                if (f->uid == uid)
                    f->transform = placement;
    };

    // Visibility is set before the item is added, so a folded look's item never shows.
    item->setVisible (! lookFolded);
    addChildComponent (item);
    items.add (item);
    focalItems.add (item);
    controller->addListener (item);
    return item;
}

void StageComponent::refreshFocalItem (FocalStageItem& item, const FocalSlice& focal)
{
    if (item.getName() != focal.name)
        item.setName (focal.name);

    // A placement that has not changed is skipped inside place.
    place (item, focal.shape, focal.transform);
}

void StageComponent::removeFocalItem (FocalStageItem* item)
{
    // A gesture that moves or was pressed on the item ends with it.
    if (transformer->selection.contains (item) || pressWentTo (*item))
        abandonGesture (pressWentTo (*item));

    // The item is deselected and taken out of the transformer before the frame is refreshed, so
    // the frame no longer includes it.
    controller->removeListener (item);
    items.removeFirstMatchingValue (item);
    item->setSelected (false);
    transformer->selection.removeFirstMatchingValue (item);
    transformer->items.removeFirstMatchingValue (item);
    refreshTransformer();
    item->onSelectionChange = nullptr;
    focalItems.removeFirstMatchingValue (item);
    delete item;
}

void StageComponent::refreshTransformer()
{
    transformer->updateFrame();
    transformer->commitPlacement();
    transformer->updateWidget();
}

void StageComponent::clearItems()
{
    // Callbacks are cleared first, so clearing the selection and deleting the items call nothing
    // back into the stage.
    for (auto* item : items)
        item->onSelectionChange = nullptr;

    transformer->clearSelection();

    // A stage destroyed before any controller was attached has nothing to unhook.
    if (controller != nullptr)
    {
        if (guideItem != nullptr)
            controller->removeListener (guideItem);
        for (auto* item : focalItems)
            controller->removeListener (item);
    }

    // A locked guide is not in the list; it goes by itself.
    if (guideItem != nullptr && ! items.contains (guideItem))
        delete guideItem;

    // Deleted from the back of the list to the front.
    for (int i = items.size(); --i >= 0;)
        delete items[i];

    // Every pointer is reset, so a later onReset builds the centre and guide items afresh.
    items.clear();
    focalItems.clear();
    guideItem = nullptr;
    centreItem = nullptr;
}

//==============================================================================
void StageComponent::onStageSelectionChange()
{
    // Looked up once for all items: a slice's place and whether its screen is folded
    // (the last slice with a uid places it; any of them in a folded screen hides it),
    // and whether a focal's look is folded (its first look).
    std::unordered_map<juce::int64, const ArenaSlice*> slices;
    std::unordered_set<juce::int64> inFoldedScreens;
    std::unordered_map<juce::int64, bool> focalsLookFolded;

    for (auto* screen : controller->screens)
    {
        const bool screenFolded = controller->folded.contains (screen->uid);

        for (auto* slice : screen->slices)
        {
            slices[slice->uid] = slice;
            if (screenFolded)
                inFoldedScreens.insert (slice->uid);
        }
    }

    for (auto* look : controller->looks)
        for (auto* focal : look->focals)
            focalsLookFolded.emplace (focal->uid, controller->folded.contains (look->uid));

    juce::Array<TransformableComponent*> newSelection;

    for (auto* item : items)
    {
        // The centre marker is never hidden, selected or locked from the model.
        if (item == centreItem)
            continue;

        const auto uid = uidOf (*item);

        // Slice items are placed again with the current composition offset.
        if (const auto slice = slices.find (uid); slice != slices.end())
            placeSliceItem (*item, *slice->second);

        const auto focal = focalsLookFolded.find (uid);
        const bool lookFolded = focal != focalsLookFolded.end() && focal->second;
        // An item is hidden when its screen is folded, when its uid is in the hidden set, or when
        // its look is folded.
        const bool visible = inFoldedScreens.count (uid) == 0 && ! controller->hidden.contains (uid) && ! lookFolded;
        item->setVisible (visible);

        // Only visible items can be selected.
        if (visible && controller->selected.contains (uid))
            newSelection.add (item);

        item->locked = controller->locked.contains (uid);
    }

    if (guideItem != nullptr)
    {
        const auto uid = uidOf (*guideItem);
        // These lines override what the loop gave the guide: its visibility follows only the
        // hidden set.
        guideItem->locked = controller->locked.contains (uid);
        guideItem->setVisible (! controller->hidden.contains (uid));

        // A locked guide stays on screen but is never hit, caught or transformed.
        if (guideItem->locked)
        {
            newSelection.removeFirstMatchingValue (guideItem);
            items.removeFirstMatchingValue (guideItem);
            guideItem->setInterceptsMouseClicks (false, false);
        }
        else
        {
            items.addIfNotAlreadyThere (guideItem);
            guideItem->setInterceptsMouseClicks (true, true);
        }
    }

    // The transformer gets the full item list together with the new selection.
    transformer->setSelection (asTransformables (items), newSelection);
    sortItemsByArea();
}

void StageComponent::onStageItemsChange()
{
    if (guideItem == nullptr || controller->guide == nullptr)
        return;

    // Opacity from 0 to 1 is scaled to 0 to 255 and clamped: 0.4 gives 102. Comparing in these
    // steps skips a setAlpha, and its repaint, for a difference smaller than one step.
    const auto alpha = juce::jlimit (0, 255, juce::roundToInt (controller->guide->opacity * 255.0f));
    if (juce::roundToInt (guideItem->getAlpha() * 255.0f) != alpha)
        guideItem->setAlpha ((float) alpha / 255.0f);
}

void StageComponent::onLookFocalsChange (Look* look, bool modified)
{
    // Items are added and removed first, so the loop below finds every focal of the look.
    addRemoveFocals();

    if (! modified || look == nullptr)
        return;

    // Every focal item of the look takes its new outline first, so that the
    // coverage buttons and the selection frame below are built from it.
    for (auto* focal : look->focals)
    {
        for (auto* item : focalItems)
        {
            if (uidOf (*item) != focal->uid)
                continue;
            item->setShape (focal->shape, focal->transform);
            item->flip = focal->flip;
        }
    }

    juce::Array<FocalSlice*> focals;
    for (auto* focal : look->focals)
        focals.add (focal);
    // The look's focals go to the controller only after their items have the new outlines.
    controller->setFocalCoverage (focals);

    // Every listener, this stage included, then rebuilds its selection from the new state.
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onStageSelectionChange(); });
}

void StageComponent::onZoomChange()
{
    // The handles are laid out again for the new zoom.
    transformer->widget.layoutHandles();
    placeEmptyStageNote();
}

void StageComponent::onToolChange()
{
    const auto mods = juce::ModifierKeys::currentModifiers;
    // Holding Control inverts the stored snapping flag, and holding Shift inverts the stored
    // keep-aspect flag.
    const bool snapping = controller->snapping != mods.isCtrlDown();

    if (snapping != transformer->snapping)
    {
        transformer->snapping = snapping;
        if (! snapping)
        {
            // Leftover snap lines are cleared once snapping goes off.
            transformer->snapLinesX.clear();
            transformer->snapLinesY.clear();
        }
        // With the callback set in the constructor, snapChanged finds the same state in effect and
        // returns without touching the controller.
        if (transformer->onSnapChange)
            transformer->onSnapChange (snapping);
    }

    transformer->keepAspect = controller->keepAspectRatio != mods.isShiftDown();
}

void StageComponent::modifierKeysChanged (const juce::ModifierKeys&)
{
    // Any change of modifier keys is passed on as a change of tools.
    if (controller != nullptr && controller->toolsChanged)
        controller->toolsChanged();
}

//==============================================================================
void StageComponent::sortItemsByArea()
{
    juce::Array<StageItem*> others;
    for (auto* item : items)
        if (dynamic_cast<FocalStageItem*> (item) == nullptr)
            others.add (item);

    // Planned first: after most sorts the order is what it was, and nothing moves.
    ChildOrder order (*this);
    // Focals go to the back first and the other items after them, so every non-focal item ends
    // behind every focal. From back to front the order is: others by size, focals by size, the
    // guide, the selection, then the widget.
    sendToBackByArea (order, focalItems);
    sendToBackByArea (order, others);

    if (guideItem != nullptr)
        order.toFront (*guideItem);
    for (auto* item : transformer->selection)
        order.toFront (*item);
    order.toFront (transformer->widget);
    order.apply();
}

void StageComponent::commitSelection()
{
    juce::Array<juce::int64> uids;
    for (auto* item : transformer->selection)
        uids.add (uidOf (*item));

    // Handing over the selection the controller holds already would announce a
    // change that did not happen, and every view would rebuild for it.
    if (uids == controller->selected)
    {
        // When the selection is unchanged, only the anchor is updated, and only when exactly one
        // uid is selected.
        if (uids.size() == 1)
            controller->anchor = uids.getFirst();
        return;
    }

    controller->select (uids, true, true);
}

//==============================================================================
StageItem* StageComponent::frontItemAt (juce::Point<float> p) const
{
    // The centre marker is never hit: it is locked and would freeze every gesture.
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        auto* child = getChildComponent (i);
        auto* item = dynamic_cast<StageItem*> (child);

        if (item == nullptr || item == centreItem || ! item->isVisible() || ! items.contains (item))
            continue;

        // Hit-tested against the placed outline with a tolerance of 1, not against the bounds, so
        // the empty corners of a rotated item catch nothing. A locked guide is not in items and is
        // never hit.
        if (placedOutline (*item).contains (p, 1.0f))
            return item;
    }
    return nullptr;
}

bool StageComponent::pressBelongsToStage (const juce::MouseEvent& e)
{
    // A middle-button press always pans and never belongs to the stage.
    if (e.mods.isMiddleButtonDown())
        return false;

    auto* hit = frontItemAt (e.getEventRelativeTo (this).position);
    if (hit == nullptr)
        return false;

    // The stage takes the press when Shift is held, to toggle the item, or when the item is not
    // yet selected. A plain press on a selected item stays with the widget and moves the
    // selection.
    return e.mods.isShiftDown() || ! transformer->selection.contains (hit);
}

void StageComponent::mouseDown (const juce::MouseEvent& e)
{
    onToolChange();   // the keys held now, not those last reported here

    // Each press starts with clean gesture flags and a remembered pressed component.
    gestureAbandoned = false;
    stageGesture = true;
    moveStarted = false;
    panGesture = e.mods.isMiddleButtonDown();
    pressedOn = e.originalComponent;

    if (panGesture)
    {
        // Each pan event is kept, so that an abandoned pan can be ended with its last event.
        lastPanEvent.emplace (e);
        // Panning is handed to the parent.
        if (auto* parent = getParentComponent())
            parent->mouseDown (e);
        return;
    }

    const auto ev = e.getEventRelativeTo (this);
    pressPosition = ev.position.roundToInt();
    // Kept so that the release can tell whether the press changed the selection.
    selectionAtPress = controller->selected;

    transformer->snapLinesX.clear();
    transformer->snapLinesY.clear();

    if (auto* hit = frontItemAt (ev.position))
    {
        auto& selection = transformer->selection;
        bool changed = true;

        // A plain press on an unselected item replaces the selection with it; a plain press on a
        // selected item changes nothing. With Shift held, the press toggles the item in or out of
        // the selection.
        if (! e.mods.isShiftDown())
        {
            if (selection.contains (hit))
            {
                changed = false;
            }
            else
            {
                for (auto* item : selection)
                    item->setSelected (false);
                hit->setSelected (true);
                selection = { hit };
            }
        }
        else if (selection.contains (hit))
        {
            hit->setSelected (false);
            selection.removeFirstMatchingValue (hit);
        }
        else
        {
            hit->setSelected (true);
            selection.add (hit);
        }

        if (changed)
        {
            // The transformer's item list is renewed, since items may have changed since it was
            // last set.
            transformer->items = asTransformables (items);
            refreshTransformer();
        }
    }
    else
    {
        transformer->clearSelection();
    }

    // An empty selection starts a zero-size band at the press point; otherwise a move starts on
    // the widget's move handle.
    if (transformer->selection.isEmpty())
    {
        rubberBand.setBounds (pressPosition.x, pressPosition.y, 0, 0);
        rubberBand.setVisible (true);
    }
    else
    {
        auto& handle = transformer->widget.moveHandle;
        moveStarted = true;
        transformer->widget.onDragStart (&handle, e.getEventRelativeTo (&handle));
    }

    // Committed at once, so other views show the new selection while the button is still down.
    commitSelection();
}

void StageComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Drags of an abandoned press do nothing.
    if (gestureAbandoned)
        return;

    if (panGesture)
    {
        lastPanEvent.emplace (e);
        if (auto* parent = getParentComponent())
            parent->mouseDrag (e);
        return;
    }

    // The band keeps going even if the selection fills while it is dragged.
    if (rubberBand.isVisible() || transformer->selection.isEmpty())
    {
        selectByBand (e);
        return;
    }

    if (moveStarted)
    {
        auto& handle = transformer->widget.moveHandle;
        transformer->widget.onDrag (&handle, e.getEventRelativeTo (&handle));
    }
}

void StageComponent::selectByBand (const juce::MouseEvent& e)
{
    const auto now = e.getEventRelativeTo (this).position;
    const auto start = pressPosition.toFloat();
    // The band is normalised for any drag direction: a press at (100, 50) with the pointer at (40,
    // 80) gives x 40, y 50, width 60, height 30.
    const juce::Rectangle<float> band (juce::jmin (start.x, now.x), juce::jmin (start.y, now.y),
                                       std::abs (now.x - start.x), std::abs (now.y - start.y));
    rubberBand.setBounds (band.toNearestInt());

    const juce::Line<float> edges[] = {
        { band.getTopLeft(), band.getTopRight() },
        { band.getTopRight(), band.getBottomRight() },
        { band.getBottomLeft(), band.getBottomRight() },
        { band.getTopLeft(), band.getBottomLeft() },
    };

    juce::Array<TransformableComponent*> caught;

    for (auto* item : items)
    {
        if (item == centreItem || ! item->isVisible())
            continue;

        const auto outline = placedOutline (*item);
        const bool crossesEdge = std::any_of (std::begin (edges), std::end (edges),
                                              [&outline] (const juce::Line<float>& edge)
                                              { return outline.intersectsLine (edge, 1.0f); });

        // An item is caught when its outline crosses a band edge, or when its rounded bounds lie
        // inside the band. An item that wholly contains the band crosses no edge and is not
        // caught.
        if (crossesEdge || band.contains (roundedBounds (outline.getBounds()).toFloat()))
            caught.add (item);
    }

    // A band that keeps catching the same items leaves the selection as it is.
    if (caught != transformer->selection)
        transformer->setSelection (asTransformables (items), caught);

    // Committed on every drag step; commitSelection announces nothing when the selection is
    // unchanged.
    commitSelection();
}

void StageComponent::mouseUp (const juce::MouseEvent& e)
{
    // The release of an abandoned press only clears the flag.
    if (gestureAbandoned)
    {
        gestureAbandoned = false;
        return;
    }

    if (panGesture)
    {
        endPan (e);
        return;
    }

    // Only a press that started a move ends one; a rubber band never does.
    if (moveStarted && ! transformer->selection.isEmpty() && e.mouseWasDraggedSinceMouseDown())
    {
        auto& handle = transformer->widget.moveHandle;
        transformer->widget.onDragEnd (e.getEventRelativeTo (&handle));
    }

    if (rubberBand.isVisible())
        rubberBand.setVisible (false);

    // Items are re-sorted on release, so the selection comes to the front.
    sortItemsByArea();
    commitSelection();

    // A release that changed nothing writes nothing.
    if (! sameUids (controller->selected, selectionAtPress))
        controller->updateState();

    // The gesture ends here, and the next press starts from scratch.
    moveStarted = stageGesture = false;
    pressedOn = nullptr;
}

void StageComponent::endPan (const juce::MouseEvent& e)
{
    // The parent gets the release, as it got the press and the drags.
    if (auto* parent = getParentComponent())
        parent->mouseUp (e);

    // Ending a pan turns the hand tool off, and the tool bar hears of it through toolsChanged.
    if (controller->panning)
    {
        controller->panning = false;
        if (controller->toolsChanged)
            controller->toolsChanged();
    }

    panGesture = stageGesture = false;
    pressedOn = nullptr;
    lastPanEvent.reset();
}

void StageComponent::abandonGesture (bool pressedItemGoes)
{
    // A pan changes no item: it goes on across a rebuild. But the framework drops the
    // rest of a press with the item it went to, so a pan pressed on a deleted item
    // would never see its release.
    if (panGesture)
    {
        if (pressedItemGoes && lastPanEvent.has_value())
        {
            // Copied out because endPan resets lastPanEvent.
            const auto lastEvent = *lastPanEvent;
            endPan (lastEvent);
        }
        return;
    }

    // A rebuild (undo, a reloaded setup) or a removal deletes what a gesture acts on:
    // what is left of the gesture changes and writes nothing, the items it moved go
    // back to where it started, and the next press starts afresh.
    gestureAbandoned = stageGesture;
    // gestureAbandoned is set only when the stage itself handled the press, so that press's
    // further drags and release are swallowed.
    stageGesture = moveStarted = false;
    pressedOn = nullptr;
    rubberBand.setVisible (false);
    transformer->abandonGesture();
}

void StageComponent::finishGesture()
{
    const bool pressedOnStage = stageGesture;
    // Further events of this press are swallowed, as in abandonGesture. The widget finishes its
    // gesture instead of undoing it.
    gestureAbandoned = stageGesture;
    stageGesture = moveStarted = false;
    pressedOn = nullptr;
    transformer->widget.finishGesture();

    // The press's selection, as its release would record it.
    if (! pressedOnStage)
        return;

    commitSelection();

    if (! sameUids (controller->selected, selectionAtPress))
        controller->updateState();
}

// A drag whose release the window may never see would hold off every reload of the
// setup (they wait for the release) until the pointer came back: it ends here instead.
void StageComponent::globalFocusChanged (juce::Component* focused)
{
    auto* window = getTopLevelComponent();

    // Does nothing for a pan, without a controller, with no widget gesture under way, or when the
    // focus moved within this window.
    if (panGesture || controller == nullptr || ! transformer->widget.gestureInProgress()
        || (focused != nullptr && (focused == window || window->isParentOf (focused))))
        return;

    // Between the window's loss of the focus and its arrival elsewhere nothing holds it:
    // the commit must not take it back.
    const juce::ScopedValueSetter<bool> keysGone (transformer->keysGoneElsewhere, true);
    finishGesture();
}

bool StageComponent::pressWentTo (const juce::Component& item) const
{
    // True when the press went to the item itself or to any component inside it.
    auto* pressed = pressedOn.getComponent();
    return pressed != nullptr && (pressed == &item || item.isParentOf (pressed));
}

//==============================================================================
void StageComponent::MoveHandleFilter::onDragStart (Dragger* source, const juce::MouseEvent& e)
{
    // Decided once per press; every later event of the press goes the same way.
    toStage = stage.pressBelongsToStage (e);

    if (toStage)
        stage.mouseDown (e);
    else
        stage.transformer->widget.onDragStart (source, e);
}

void StageComponent::MoveHandleFilter::onDrag (Dragger* source, const juce::MouseEvent& e)
{
    if (toStage)
        stage.mouseDrag (e);
    else
        stage.transformer->widget.onDrag (source, e);
}

void StageComponent::MoveHandleFilter::onDragEnd (const juce::MouseEvent& e)
{
    if (toStage)
    {
        // Cleared before mouseUp, so the next press on the handle is decided afresh.
        toStage = false;
        stage.mouseUp (e);
    }
    else
    {
        stage.transformer->widget.onDragEnd (e);
    }
}

//==============================================================================
void StageComponent::transforming()
{
    // Runs on every step of a transform, so listeners and coverage follow the drag live.
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onStageItemsChange(); });
    controller->updateCoverage();
}

void StageComponent::transformEnded()
{
    sortItemsByArea();
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onStageItemsChange(); });
    controller->updateCoverage();

    // Each finished move becomes one undo transaction. The guide is stored separately, and only
    // when it is selected.
    if (controller->undoManager != nullptr)
        controller->undoManager->beginNewTransaction ("Move Stage Items");
    controller->storeStage();

    if (controller->guide != nullptr && controller->selected.contains (controller->guide->uid))
        controller->storeBackgroundGuide();
}

void StageComponent::snapChanged (bool on)
{
    // The stored flag takes the widget's state only when that differs from what is in effect with
    // Control.
    const bool inEffect = controller->snapping != juce::ModifierKeys::currentModifiers.isCtrlDown();
    if (inEffect == on)
        return;

    controller->snapping = on;
    if (controller->toolsChanged)
        controller->toolsChanged();
}

//==============================================================================
void StageComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Integer division: a width of 101 puts the middle line from 49.5 to 50.5.
    const auto midX = (float) (getWidth() / 2);
    const auto midY = (float) (getHeight() / 2);

    // Each line is a thin rectangle cut to the part in view: the canvas is far larger
    // than the window, and a shape of its full size costs the renderer dearly.
    const auto view = g.getClipBounds().toFloat();
    const auto fillInView = [&g, &view] (juce::Rectangle<float> r)
    {
        r = r.getIntersection (view);
        if (! r.isEmpty())
            g.fillRect (r);
    };

    g.setColour (Palette::accent);
    // A one-pixel frame in the accent colour around the whole stage.
    fillInView ({ 0.0f, 0.0f, w, 1.0f });
    fillInView ({ 0.0f, h - 1.0f, w, 1.0f });
    fillInView ({ 0.0f, 0.0f, 1.0f, h });
    fillInView ({ w - 1.0f, 0.0f, 1.0f, h });

    g.setColour (Palette::text);
    // A cross through the middle of the stage in the text colour.
    fillInView ({ midX - 0.5f, 0.0f, 1.0f, h });
    fillInView ({ 0.0f, midY - 0.5f, w, 1.0f });
}

void StageComponent::resized()
{
    // The widget covers the whole stage; the animation stays centred.
    transformer->widget.setBoundsRelative (0.0f, 0.0f, 1.0f, 1.0f);
    transformer->widget.layoutHandles();
    flipPlayer.setCentreRelative (0.5f, 0.5f);
    placeEmptyStageNote();
}

juce::Rectangle<int> StageComponent::contentArea() const
{
    // The union of the placed bounds of every item in items, visible or not. Items under a pixel
    // wide or tall, such as the zero-size centre, are skipped, and the result is empty when
    // nothing remains.
    juce::Rectangle<int> area;

    for (auto* item : items)
    {
        const auto bounds = roundedBounds (placedOutline (*item).getBounds());
        if (bounds.getWidth() < 1 || bounds.getHeight() < 1)
            continue;
        area = area.isEmpty() ? bounds : area.getUnion (bounds);
    }
    return area;
}

void StageComponent::stopAnimationOnceFilled()
{
    // Acts only while the animation shows and the stage has content.
    if (! flipPlayer.isVisible() || contentArea().isEmpty())
        return;

    showEmptyStage (false);
}

void StageComponent::showEmptyStage (bool empty)
{
    emptyStageNote.setVisible (empty);

    if (empty)
    {
        // The note is placed when shown, so it sits under the animation at the current zoom.
        flipPlayer.play();
        placeEmptyStageNote();
    }
    else
    {
        flipPlayer.stop();
    }
}

// Under the animation, at one size on screen: it follows each zoom.
void StageComponent::placeEmptyStageNote()
{
    if (emptyStageNote.isVisible())
        emptyStageNote.update ({ flipPlayer.getBounds().getCentreX(), flipPlayer.getBottom() },
                               controller != nullptr ? controller->zoom : 1.0f);
}

juce::Rectangle<int> StageComponent::getContentSize()
{
    const auto area = contentArea();

    showEmptyStage (area.isEmpty());
    // An empty stage reports the animation's bounds, grown by 3000 on every side, as its content
    // and shows the animation; otherwise the animation stops.
    return area.isEmpty() ? flipPlayer.getBounds().expanded (3000) : area;
}

//==============================================================================
bool StageComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Exactly one file, and it must have an image extension.
    return files.size() == 1 && isImageFile (files[0]);
}

void StageComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // An empty list passes a default File.
    if (controller != nullptr)
        controller->setBackgroundGuideImage (files.isEmpty() ? juce::File() : juce::File (files[0]));
}

juce::StringArray StageComponent::filesFromText (const juce::String& text)
{
    juce::StringArray files;

    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.trim();
        if (line.startsWithIgnoreCase ("file://"))
            files.add (juce::URL (line).getLocalFile().getFullPathName());
    }
    return files;
}

bool StageComponent::isInterestedInTextDrag (const juce::String& text)
{
    // Text drags follow the same rules as file drags once their file URLs are turned into paths.
    return isInterestedInFileDrag (filesFromText (text));
}

void StageComponent::textDropped (const juce::String& text, int x, int y)
{
    filesDropped (filesFromText (text), x, y);
}
