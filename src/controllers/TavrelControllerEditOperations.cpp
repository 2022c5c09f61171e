#include "controllers/TavrelController.h"
#include "stage/TransformerManager.h"

#include <cmath>
#include <optional>

namespace
{
// Finite and positive: a size that can be divided by.
bool isFiniteArea (float w, float h)
{
    return std::isfinite (w) && std::isfinite (h) && w > 0.0f && h > 0.0f;
}

/** The size of the first input slice of a look's preset, or nothing when the
    preset has none or it has no area (it can't then serve as an input area). */
std::optional<juce::Point<float>> inputSliceSize (const juce::ValueTree& inputSlice)
{
    std::unique_ptr<ArenaSlice> slice { ArenaSlice::fromValueTree (inputSlice) };

    if (slice == nullptr)
        return {};

    const auto bounds = slice->shape.getBounds();
    const juce::Point<float> size ((float) juce::roundToInt (bounds.getWidth()),
                                   (float) juce::roundToInt (bounds.getHeight()));

    if (! isFiniteArea (size.x, size.y))
        return {};

    return size;
}

/** A look's content size; a look without one gets full HD proportions. */
juce::Point<float> contentSize (const Look& look)
{
    if (isFiniteArea ((float) look.x, (float) look.y))
        return { (float) look.x, (float) look.y };

    return { 1920.0f, 1080.0f };
}

/** Fits a w x h rectangle over the selection frame, covering it and keeping its
    proportions; with a frame of no area it stands at its own size on the stage centre. */
Transform fitToFrame (juce::Point<float> size, const TransformableComponent& frame)
{
    const auto bounds = frame.getUnrotatedShape().getBounds();
    const auto fw = bounds.getWidth();
    const auto fh = bounds.getHeight();
    auto centre = bounds.getCentre();
    auto rotation = frame.rotation + frame.pendingRotation;
    float scale = 1.0f;

    if (isFiniteArea (fw, fh) && std::isfinite (rotation))
    {
        const auto a = size.y / size.x;
        const auto r = fh / fw;
        scale = a > r ? fw / size.x : fh / size.y;
    }
    else
    {
        centre = juce::Point<int> (StageController::stageCentre, StageController::stageCentre).toFloat();
        rotation = 0.0f;
    }

    Transform placement;
    placement.affine = juce::AffineTransform::translation (-size.x / 2.0f, -size.y / 2.0f)
                           .scaled (scale)
                           .translated (centre)
                           .rotated (rotation, centre.x, centre.y);
    placement.rotation = rotation;
    return placement;
}

juce::Path rectangleOutline (juce::Point<float> size)
{
    juce::Path outline;
    outline.startNewSubPath (0.0f, 0.0f);
    outline.lineTo (size.x, 0.0f);
    outline.lineTo (size.x, size.y);
    outline.lineTo (0.0f, size.y);
    outline.closeSubPath();
    return outline;
}
} // namespace

void TavrelController::addFocal()
{
    auto* look = currentLook;

    if (look == nullptr || transformerManager == nullptr)
        return;

    beginUndoStep ("Add Focal");

    const auto names = getInputSliceNames (look->roifile);
    const auto inputSlice = names.isEmpty() ? juce::ValueTree() : getInputSlice (look->roifile, names[0]);
    const auto sliceSize = inputSliceSize (inputSlice);
    const auto size = sliceSize.value_or (contentSize (*look));

    auto* focal = new FocalSlice();
    focal->shape = rectangleOutline (size);
    focal->transform = fitToFrame (size, *transformerManager);

    if (sliceSize.has_value())
        focal->setInputSlice (inputSlice);

    look->focals.add (focal);
    focal->name = "Focal " + juce::String (look->focals.size());
    look->scaler = 0;

    setItemState (folded, focal->uid, true);
    setItemState (folded, look->uid, false);

    listeners.call ([look] (Listener& l) { l.onLookFocalsChange (look, false); });
    select ({ focal->uid }, true, true);
    updateState();
    forgetStepIfEmpty();
}

void TavrelController::removeFocals (const juce::Array<FocalSlice*>& focals, const juce::String& stepName)
{
    // A copy: listeners may change the caller's list while they hear of the removal.
    const auto toRemove = focals;
    juce::Array<juce::int64> uids;

    for (auto* focal : toRemove)
    {
        // A focal listed twice is already gone the second time.
        if (! std::any_of (looks.begin(), looks.end(), [focal] (Look* l) { return l->focals.contains (focal); }))
            continue;

        uids.add (focal->uid);
        listeners.call ([focal] (Listener& l) { l.onFocalRemove (focal); });

        for (auto* look : looks)
        {
            if (! look->focals.contains (focal))
                continue;

            look->focals.removeObject (focal, true);
            listeners.call ([look] (Listener& l) { l.onLookFocalsChange (look, false); });
        }
    }

    beginUndoStep (stepName);
    select (uids, false, false);
    forgetGoneItems();
    updateState();
    forgetStepIfEmpty();
}

void TavrelController::setFocalCoverage (const juce::Array<FocalSlice*>& focals)
{
    for (auto* focal : focals)
        listeners.call ([focal] (Listener& l) { l.onFocalChange (focal); });

    // Inside an edit with its own step the coverage is part of that step.
    if (coverageJoinsOpenStep)
    {
        updateState();
        return;
    }

    beginUndoStep ("Change Focal Coverage");
    updateState();
    forgetStepIfEmpty();
}

void TavrelController::setSliceCovered (FocalSlice& focal, juce::int64 sliceUid, bool covered)
{
    if (covered)
        focal.excluded.removeAllInstancesOf (sliceUid);
    else
        focal.excluded.addIfNotAlreadyThere (sliceUid);

    setFocalCoverage ({ &focal });
}

void TavrelController::updateFocalOptions()
{
    beginUndoStep ("Change Focal Options");

    {
        const juce::ScopedValueSetter<bool> oneStep (coverageJoinsOpenStep, true);
        updateCoverage();

        auto* look = currentLook;
        listeners.call ([look] (Listener& l) { l.onLookFocalsChange (look, true); });
    }

    updateState();
    forgetStepIfEmpty();
}

void TavrelController::setHidden (const juce::Array<juce::int64>& uids, bool shouldHide)
{
    for (auto uid : uids)
    {
        if (shouldHide)
            selected.removeAllInstancesOf (uid);   // a hidden item can't stay selected

        setItemState (hidden, uid, shouldHide);
    }

    recordItemStateChange ("Update Visibility");
    updatePreview();
}

void TavrelController::setFolded (const juce::Array<juce::int64>& uids, bool shouldFold)
{
    for (auto uid : uids)
        setItemState (folded, uid, shouldFold);

    deselectFolded();
    recordItemStateChange ("Update Fold State");
    updatePreview();
}

void TavrelController::setLocked (const juce::Array<juce::int64>& uids, bool shouldLock)
{
    for (auto uid : uids)
        setItemState (locked, uid, shouldLock);

    recordItemStateChange ("Update Lock State");
}

// The stage hides what is folded: like a hidden item it can't stay selected, or the
// keys and the lists would act on what the user no longer sees. Each goes as a look's
// focals always went when the others were folded, the anchor with it.
void TavrelController::deselectFolded()
{
    const auto deselect = [this] (juce::int64 uid)
    {
        if (selected.contains (uid))
            ItemStateController::select ({ uid }, false, false);
    };

    for (auto* look : looks)
        if (folded.contains (look->uid))
            for (auto* focal : look->focals)
                deselect (focal->uid);

    for (auto* screen : screens)
        if (folded.contains (screen->uid))
            for (auto* slice : screen->slices)
                deselect (slice->uid);
}

// The lists' eye and lock act on every selected uid, and a Shift range starts at the
// anchor: an item that is gone must count for neither.
void TavrelController::forgetGoneItems()
{
    selected.removeIf ([this] (juce::int64 uid) { return ! hasItem (uid); });

    if (! hasItem (anchor))
        anchor = -1;
}

// The view a document opens with is stored at once, and where its history starts: left
// for the next write, it joined the user's first step, or was never written when that
// was a reload, which records nothing.
void TavrelController::resetLookSelection()
{
    const bool opening = undoManager == nullptr || (! undoManager->canUndo() && ! undoManager->canRedo());
    const juce::ScopedValueSetter<bool> startOfTheHistory (keepOutOfHistory, keepOutOfHistory || opening);

    for (int i = 0; i < looks.size(); ++i)
        setItemState (folded, looks[i]->uid, i != 0);

    if (! looks.isEmpty())
    {
        currentLook = looks.getFirst();

        if (currentLookChanged)
            currentLookChanged (false);
    }

    listeners.call ([] (Listener& l) { l.onReset(); });
}

juce::String TavrelController::getNameForUid (juce::int64 uid) const
{
    for (auto* look : looks)
    {
        if (look->uid == uid)
            return look->name;

        for (auto* focal : look->focals)
            if (focal->uid == uid)
                return focal->name;
    }

    for (auto* screen : screens)
        for (auto* slice : screen->slices)
            if (slice->uid == uid)
                return slice->name;

    if (guide != nullptr && guide->uid == uid)
        return "Guide";

    return {};
}

bool TavrelController::hasItem (juce::int64 uid) const
{
    const auto has = [uid] (const auto& items)
    {
        return std::any_of (items.begin(), items.end(), [uid] (auto* item) { return item->uid == uid; });
    };

    for (auto* look : looks)
        if (look->uid == uid || has (look->focals))
            return true;

    for (auto* screen : screens)
        if (screen->uid == uid || has (screen->slices))
            return true;

    return guide != nullptr && guide->uid == uid;
}

void TavrelController::recordItemStateChange (const juce::String& stepName)
{
    beginUndoStep (stepName);
    sendStageSelectionChange();
    updateCoverage();
    updateState();
    forgetStepIfEmpty();
}
