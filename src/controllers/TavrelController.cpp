/*
 * Joins the look, item-state, stage and other controller bases into the one the views listen to.
 * It points their callbacks at handlers that notify Listener objects and refresh preview, coverage
 * and state, and it wraps each look and focal operation in a named undo step. Guard checks run
 * before any step opens, and forgetStepIfEmpty drops steps that recorded nothing. Listeners and
 * the controller hold pointers to each other, cleared on removal or destruction so that neither
 * reaches a dead object.
 */
#include "controllers/TavrelController.h"

TavrelController::TavrelController()
{
    // Both document listeners are attached before resetFromDocument and are the first thing the
    // destructor removes.
    document.addListener (&documentChanges);
    document.addListener (&stageNodeChanges);
    installCallbacks();

    // Room for 30000 units, keeping at least 30 transactions; it is made before resetFromDocument,
    // and beginUndoStep checks it for null.
    undoManager = std::make_unique<juce::UndoManager> (30000, 30);

    resetFromDocument();
    installPlugins();

    // An update restarts the program: what the autosave still waits for is written first.
    autoUpdater.onBeforeQuit = [this] { savePendingChanges(); };

    // Runs once the message loop is up, and never after the controller is gone.
    startupUpdateCheck.start (1, [this] { autoUpdater.check (true); });
}

TavrelController::Listener::~Listener()
{
    if (controller != nullptr)
        controller->removeListener (this);
}

TavrelController::~TavrelController()
{
    document.removeListener (&documentChanges);
    document.removeListener (&stageNodeChanges);

    // Listeners that outlive the controller must not reach back into it.
    for (auto* listener : listeners.getListeners())
        listener->controller = nullptr;
}

void TavrelController::installCallbacks()
{
    currentLookChanged = [this] (bool foldOthers) { handleCurrentLookChanged (foldOthers); };

    looksChanged = [this]
    {
        forgetGoneItems();
        listeners.call ([] (Listener& l) { l.onReset(); });
        updatePreview();
    };

    toolsChanged = [this] { listeners.call ([] (Listener& l) { l.onToolChange(); }); };
    guideChanged = [this] { handleGuideChanged(); };
    guideOpacityChanged = [this] { handleGuideOpacityChanged(); };
    decodedImagesWaiting = [this] { takeDecodedGuideImages(); };
    zoomChanged = [this] { listeners.call ([] (Listener& l) { l.onZoomChange(); }); };
    zoomToFitRequested = [this] { listeners.call ([] (Listener& l) { l.onZoomToFit(); }); };
    previewChanged = [this] { listeners.call ([] (Listener& l) { l.onPreviewChange(); }); };

    PreviewController::controller = this;

    savedStateChanged = [this] (bool)
    {
        // The flag passed in is ignored; listeners get the saved member instead.
        listeners.call ([this] (Listener& l) { l.onSaveStateChange (saved); });
    };

    documentFileChanged = [this] { listeners.call ([] (Listener& l) { l.onFileChange(); }); };

    outputSetupWatcher.onChange = [this] { handleOutputSetupChange(); };
}

//==============================================================================
void TavrelController::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    const auto sizeBefore = listeners.size();
    listeners.add (listener);
    listener->controller = this;

    // ListenerList ignores a listener already in it, so only a real addition gets the initial
    // onReset; the controller pointer is set either way.
    if (listeners.size() > sizeBefore)
        listener->onReset();
}

void TavrelController::removeListener (Listener* listener)
{
    if (listener == nullptr || ! listeners.contains (listener))
        return;

    listeners.remove (listener);
    listener->controller = nullptr; // its destructor must not reach back here later
}

void TavrelController::sendLookSelectionChange()
{
    for (int i = 0; i < listeners.getListeners().size(); ++i)
        listeners.getListeners().getUnchecked (i)->onLookSelectionChange();
}

void TavrelController::sendStageSelectionChange()
{
    for (int i = 0; i < listeners.getListeners().size(); ++i)
        listeners.getListeners().getUnchecked (i)->onStageSelectionChange();
}

//==============================================================================
void TavrelController::handleCurrentLookChanged (bool foldOthers)
{
    sendLookSelectionChange();

    if (foldOthers)
        for (auto* look : looks)
            setItemState (folded, look->uid, look != currentLook);

    // Folded here or by a new look, which folds the others before it becomes current.
    deselectFolded();
    sendStageSelectionChange();
    updateCoverage();
    updateState();
}

void TavrelController::handleGuideChanged()
{
    if (guide != nullptr)
    {
        // The qualified call bypasses this class's select, so no stage-selection notice or
        // coverage update goes out here; the guide becomes the whole selection.
        ItemStateController::select ({ guide->uid }, true, true);
        listeners.call ([] (Listener& l) { l.onReset(); });
        // The step opens after the views reset, so storeBackgroundGuide writes under this name.
        beginUndoStep ("Background Guide Added");
    }
    else
    {
        forgetGoneItems();
        listeners.call ([] (Listener& l) { l.onReset(); });
        beginUndoStep ("Background Guide Removed");
    }

    storeBackgroundGuide();
    forgetStepIfEmpty();
    markUnsaved();
    updatePreview();
}

// The views are rebuilt for a picture that came in, which would end a drag on the stage.
void TavrelController::takeDecodedGuideImages()
{
    if (stageDragUnderWay())
    {
        // Retries by the same path until no drag is under way.
        guideImagesAfterDrag.start (100, [this] { takeDecodedGuideImages(); });
        return;
    }

    if (! takeDecodedImages())
        return;

    forgetGoneItems();
    listeners.call ([] (Listener& l) { l.onReset(); });
    updatePreview();
}

void TavrelController::handleGuideOpacityChanged()
{
    beginUndoStep ("Background Guide Opacity Changed");
    listeners.call ([] (Listener& l) { l.onStageItemsChange(); });
    storeBackgroundGuide();
    forgetStepIfEmpty();
    markUnsaved();
    updatePreview();
}

//==============================================================================
void TavrelController::beginUndoStep (const juce::String& name)
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction (name);
}

// An operation that ended up writing nothing must not lend its name to
// whatever is recorded next.
void TavrelController::forgetStepIfEmpty()
{
    // A fresh unnamed transaction replaces the empty named one.
    if (undoManager != nullptr && undoManager->getNumActionsInCurrentTransaction() == 0)
        undoManager->beginNewTransaction();
}

//==============================================================================
// Operations at their limits (too many looks, the last look, an index that
// names nothing) open no step and write nothing.

void TavrelController::addNewLook()
{
    // Checked here as well, so a full list opens no step.
    if (looks.size() >= maximumLooks)
        return;

    beginUndoStep ("Added New Look");
    LookController::addNewLook();
    updateState();
    forgetStepIfEmpty();
}

void TavrelController::removeLook (Look* look)
{
    if (looks.size() <= 1 || ! looks.contains (look))
        return;

    LookController::removeLook (look);
    // The step opens after the removal and its notifications, so what updateState writes next is
    // recorded under this name.
    beginUndoStep ("Removed Look");
    updateState();
    forgetStepIfEmpty();
}

void TavrelController::moveLook (int from, int to)
{
    if (! juce::isPositiveAndBelow (from, looks.size()))
        return;

    // Mirrors OwnedArray::move sending an out-of-range target to the end: with five looks, from 4
    // and to 9 give target 4, a no-op that opens no step.
    const auto target = juce::isPositiveAndBelow (to, looks.size()) ? to : looks.size() - 1;

    if (target == from)
        return;

    LookController::moveLook (from, to);
    beginUndoStep ("Changed Look Order");
    updateState();
    forgetStepIfEmpty();
}

void TavrelController::duplicateLook (Look* look, int index)
{
    // A negative index passes here, but the base rejects it and the empty step is then dropped.
    if (looks.size() >= maximumLooks || ! looks.contains (look) || index > looks.size())
        return;

    beginUndoStep ("Duplicated Look");
    LookController::duplicateLook (look, index);
    forgetStepIfEmpty();
}

void TavrelController::moveFocals (const juce::Array<FocalSlice*>& focals, int lookIndex, int position)
{
    if (focals.isEmpty() || ! juce::isPositiveAndBelow (lookIndex, looks.size()))
        return;

    LookController::moveFocals (juce::Array<FocalSlice*> (focals), lookIndex, position);
    beginUndoStep ("Changed Focal Order");
    updateState();
    forgetStepIfEmpty();
}

void TavrelController::duplicateFocals (const juce::Array<FocalSlice*>& focals, int lookIndex, int position)
{
    if (focals.isEmpty() || ! juce::isPositiveAndBelow (lookIndex, looks.size()))
        return;

    auto* target = looks.getUnchecked (lookIndex);
    const auto countBefore = target->focals.size();
    // Mirrors where OwnedArray::insert puts the copies: with three focals and position 7, they
    // start at index 3.
    const auto insertedAt = juce::isPositiveAndNotGreaterThan (position, countBefore) ? position : countBefore;
    const auto copies = focals.size();

    LookController::duplicateFocals (juce::Array<FocalSlice*> (focals), lookIndex, position);
    beginUndoStep ("Duplicated Focals");

    juce::Array<juce::int64> copyUids;

    for (int i = 0; i < copies; ++i)
    {
        // The copies are read back by index, since the base returns none of them; operator[] gives
        // null past the end.
        if (auto* copy = target->focals[insertedAt + i])
        {
            copyUids.add (copy->uid);
            setItemState (folded, copy->uid, true);
        }
    }

    // The copies become the whole selection, and updateState runs only when that changed anything.
    if (select (copyUids, true, true))
        updateState();

    forgetStepIfEmpty();
}

bool TavrelController::select (const juce::Array<juce::int64>& uids, bool add, bool clearFirst)
{
    // Notices and the coverage update follow only a real change.
    if (! ItemStateController::select (juce::Array<juce::int64> (uids), add, clearFirst))
        return false;

    sendStageSelectionChange();
    updateCoverage();
    return true;
}
