// Moving state between the model and the document tree.
//
// Writes go through FileLess::setSubtree, which records only what differs, so
// a write that changes nothing makes no undo step; the stage's nodes follow the
// setup unrecorded, and a step of the stage records the places that moved. The
// selection is derived rather than edited and never goes through the undo
// manager; the mapping data is kept apart from the tree, look by look, and only
// its file is written.
// Reading never writes through the undo manager, so a rebuild after undo keeps
// the redo history.

#include "controllers/TavrelController.h"
#include "controllers/StagePlacesAction.h"
#include "document/OutputSetupReader.h"
#include "document/StageIds.h"
#include "mapping/StateKey.h"

#include <unordered_map>
#include "model/DocumentIds.h"
#include "stage/TransformerManager.h"

namespace
{
const juce::Identifier selectedType ("selected");
const juce::Identifier lockedType ("locked");
const juce::Identifier hiddenType ("hidden");
const juce::Identifier foldedType ("folded");

// A path stored in the document; only a full path names a file.
juce::File fileFromDocument (const juce::var& path)
{
    const auto text = path.toString();
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

// Writes a derived subtree into its parent without the undo manager.
// Returns whether anything changed.
bool writeWithoutUndo (juce::ValueTree parent, const juce::ValueTree& tree)
{
    auto existing = parent.getChildWithName (tree.getType());

    if (! existing.isValid())
    {
        parent.appendChild (tree.createCopy(), nullptr);
        return true;
    }

    if (existing.isEquivalentTo (tree))
        return false;

    existing.copyPropertiesAndChildrenFrom (tree, nullptr);
    return true;
}

// Everything a look's node is made from.
std::string lookKey (const Look& look)
{
    StateKey key (1024);
    key.text (look.name);
    key.value (look.uid);
    key.value (look.x);
    key.value (look.y);
    key.value (look.scaler);
    key.text (look.roifile);

    for (auto* focal : look.focals)
    {
        key.value (true);
        key.text (focal->name);
        key.value (focal->uid);
        key.path (focal->shape);
        key.transform (focal->transform);
        key.value (focal->distribution);
        key.value (focal->flip);
        key.value (focal->extend);
        key.value (focal->cover);
        key.value (focal->inputSlice != nullptr);

        if (focal->inputSlice != nullptr)
            key.slice (*focal->inputSlice);

        key.value (focal->excluded.size());

        for (auto uid : focal->excluded)
            key.value (uid);
    }

    return key.take();
}

// The lists are written last entry first; reading them from the end gives the
// set back in its own order, so writing it again changes nothing.
void readUidList (juce::Array<juce::int64>& set, const juce::ValueTree& list)
{
    for (int i = list.getNumChildren(); --i >= 0;)
        set.addIfNotAlreadyThere ((juce::int64) list.getChild (i)["id"]);
}
} // namespace

//==============================================================================
void TavrelController::updateState()
{
    const auto recordedBefore = recorder() != nullptr ? recorder()->getNumActionsInCurrentTransaction() : 0;
    recordLooks();
    recordItemStates();

    // The step's states name the ids of this reading: an undo or redo tells the carrier so.
    if (recorder() != nullptr && recorder()->getNumActionsInCurrentTransaction() > recordedBefore)
        recorder()->perform (identity.markStep().release());

    recordDerivedState();
    markUnsaved();

    changesWhenRecorded = documentChanges.count;
    looksRecorded = true;
}

void TavrelController::storeStage (bool evenUnmoved)
{
    // Only the places are recorded: the screens and slices are the setup's, which no undo
    // brings back, and a step holds what it moved, not the whole stage.
    if (auto* undo = recorder())
    {
        // The places the document holds are under the ids of the stage it last stored; a
        // reading since (a relink's) gave some slices other ids. An edit of the stage moves
        // no departed slice: only a relink's step looks at them.
        StagePlacesAction::Places before;
        const auto onStage = idsOnStage();

        for (auto& [uid, place] : StagePlacesAction::placesIn (document, evenUnmoved))
            before.emplace (onStage.count (uid) > 0 ? uid : identity.idNow (uid, 0), place);

        const auto after = StagePlacesAction::placesOf (screens, evenUnmoved ? &departedSlices : nullptr,
                                                        { compositionWidth, compositionHeight });

        if (auto moved = StagePlacesAction::between (document, identity, before, after, evenUnmoved))
            undo->perform (moved.release());
    }

    writeStage();
    updateState();
    updatePreview();
}

// The stage's nodes follow the setup and never go through the undo manager: a step of the
// history never holds one, so none is put back beside the one a reload wrote since.
bool TavrelController::writeStage()
{
    const juce::ValueTree nodes[] = { assFileToValueTree(), recordedScreens() };
    const auto changed = std::any_of (std::begin (nodes), std::end (nodes), [this] (const juce::ValueTree& node)
    {
        return node.isValid() && ! document.getChildWithName (node.getType()).isEquivalentTo (node);
    });

    const juce::ScopedValueSetter<bool> unrecorded (keepOutOfHistory, true);

    if (changed)
        for (auto& node : nodes)
            setSubtree (node);

    // The departed slices' node lives beside the screens, where the readers of the screens
    // never look; a document that never lost a slice gets none.
    auto departed = document.getChildWithName (DocumentIds::departedSlices);

    if (! departed.isValid())
    {
        if (departedSlices.isEmpty())
            return changed;

        departed = juce::ValueTree (DocumentIds::departedSlices);
        document.appendChild (departed, nullptr);
    }

    return departedSlices.writeInto (departed) || changed;
}

// The screens' node as screensToValueTree makes it, each slice's node made again only
// when what it is made from changed: a stage of thousands of slices is stored at every
// release of a drag.
juce::ValueTree TavrelController::recordedScreens()
{
    juce::ValueTree node (DocumentIds::arenaScreens);
    std::unordered_map<juce::int64, RecordedSlice> kept;

    for (auto* screen : screens)
    {
        juce::ValueTree screenNode ("screen");
        screenNode.setProperty ("name", screen->name, nullptr);
        screenNode.setProperty ("uid", screen->uid, nullptr);

        for (auto* slice : screen->slices)
        {
            StateKey key (256);
            key.slice (*slice);
            auto bytes = key.take();
            const auto found = recordedSlices.find (slice->uid);
            auto sliceNode = found != recordedSlices.end() && found->second.key == bytes ? found->second.tree : slice->toValueTree();

            // Copies: a node has one parent, and the document must never share one.
            screenNode.appendChild (sliceNode.createCopy(), nullptr);
            kept[slice->uid] = { std::move (bytes), sliceNode };
        }

        node.appendChild (screenNode, nullptr);
    }

    recordedSlices = std::move (kept);
    return node;
}

void TavrelController::storeBackgroundGuide()
{
    if (guide != nullptr)
    {
        setSubtree (guide->toValueTree());
        return;
    }

    auto stored = document.getChildWithName (DocumentIds::bgImage);

    if (stored.isValid())
        document.removeChild (stored, recorder());
}

// Each look's node is made again only when what it is made from changed; when
// no look changed and nothing else touched the document since, nothing is written.
void TavrelController::recordLooks()
{
    std::vector<RecordedLook> current;
    current.reserve ((size_t) looks.size());
    bool unchanged = looksRecorded && changesWhenRecorded == documentChanges.count
                     && recordedLooks.size() == (size_t) looks.size();

    for (auto* look : looks)
    {
        auto key = lookKey (*look);
        const auto index = current.size();

        if (index < recordedLooks.size() && recordedLooks[index].key == key)
        {
            current.push_back (recordedLooks[index]);
            continue;
        }

        unchanged = false;
        current.push_back ({ std::move (key), look->toValueTree() });
    }

    recordedLooks = std::move (current);

    if (unchanged)
        return;

    // Copies: the document must never share a node with the recorded looks.
    juce::ValueTree tree (DocumentIds::looks);

    for (auto& look : recordedLooks)
        tree.appendChild (look.tree.createCopy(), nullptr);

    setSubtree (tree);
}

juce::ValueTree TavrelController::itemStatesToValueTree() const
{
    juce::ValueTree state (DocumentIds::state);

    // Each list goes in first, so they end up folded, hidden, locked, selected.
    state.addChild (uidsToValueTree (juce::ValueTree (selectedType), selected), 0, nullptr);
    state.addChild (uidsToValueTree (juce::ValueTree (lockedType), locked), 0, nullptr);
    state.addChild (uidsToValueTree (juce::ValueTree (hiddenType), hidden), 0, nullptr);
    state.addChild (uidsToValueTree (juce::ValueTree (foldedType), folded), 0, nullptr);
    return state;
}

// The selection is no undo step: the recorded comparison sees the selection
// the document already holds; recordDerivedState writes the new one.
void TavrelController::recordItemStates()
{
    auto state = itemStatesToValueTree();
    auto selection = state.getChildWithName (selectedType);

    const auto storedSelection = document.getChildWithName (DocumentIds::state).getChildWithName (selectedType);
    selection.copyPropertiesAndChildrenFrom (storedSelection.isValid() ? storedSelection
                                                                       : juce::ValueTree (selectedType),
                                             nullptr);
    setSubtree (state);
}

// The selection and the mapping data follow the model and are never restored
// by undo. Returns whether the mapping data changed.
bool TavrelController::recordDerivedState()
{
    auto state = document.getChildWithName (DocumentIds::state);

    if (state.isValid())
        writeWithoutUndo (state, uidsToValueTree (juce::ValueTree (selectedType), selected));

    if (! mappingData.update (mappingSourceOf (*this)))
        return false;

    setMappingData (mappingData.getBlocks());
    return true;
}

//==============================================================================
void TavrelController::endStageGesture()
{
    if (transformerManager != nullptr)
        transformerManager->abandonGesture();

    if (endOpacityDrag)
        endOpacityDrag();
}

bool TavrelController::stageDragUnderWay() const
{
    return transformerManager != nullptr && transformerManager->widget.gestureInProgress()
           && juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

void TavrelController::resetFromDocument()
{
    endStageGesture();

    // A document with no history yet (opened at start, new or loaded) takes in the setup.
    const bool opening = undoManager == nullptr || (! undoManager->canUndo() && ! undoManager->canRedo());

    // No step is left that could name an id given again since.
    if (opening)
        identity.forgetHistory();

    // Every look, focal and the guide are replaced here, and the screens with their slices
    // unless their nodes stand as they were read; until the listeners have had onReset they
    // may still hold the deleted ones, so nothing else reaches them before it. A document
    // that never had a stage reads the setup on disk each time.
    const auto assFile = document.getChildWithName (DocumentIds::assFile);
    const bool staged = assFile.hasProperty ("x") || assFile.hasProperty ("y");
    const bool stageWritten = opening || ! staged || stageNodeChanges.changed ? readStage (opening) : false;
    stageNodeChanges.changed = false;
    reloadInputSlices();
    readLooks();
    readItemStates();   // before a new look is added, which records the item states
    identity.followHistory (*this, looks, document, [onStage = idsOnStage()] (juce::int64 uid) { return onStage.count (uid) > 0; });
    readBackgroundGuide();
    forgetGoneItems();

    if (currentLook == nullptr)
        currentLook = looks.getFirst();

    recomputeCoverage();
    listeners.call ([] (Listener& l) { l.onReset(); });

    // Its notifications name only the rebuilt model. The show starts with it: no undo
    // takes it away, so none at the start finds an empty show and records a look again.
    if (looks.isEmpty())
    {
        const juce::ScopedValueSetter<bool> startOfTheShow (keepOutOfHistory, true);
        LookController::addNewLook();
        updateState();
    }

    // verts.dat always belongs to the open document.
    if (recordDerivedState() || stageWritten)
        markUnsaved();

    updatePreview();
    outputSetupWatcher.watch (setupFileToWatch());
}

void TavrelController::StageNodeChanges::note (const juce::ValueTree& tree, const juce::ValueTree& child)
{
    if (changed)
        return;

    // The document's own child, or the one the change lies in.
    auto topLevel = tree == document ? child : tree;

    while (topLevel.isValid() && topLevel.getParent().isValid() && topLevel.getParent() != document)
        topLevel = topLevel.getParent();

    changed = topLevel.hasType (DocumentIds::assFile) || topLevel.hasType (DocumentIds::arenaScreens)
              || topLevel.hasType (DocumentIds::departedSlices);
}

bool TavrelController::readStage (bool opening)
{
    const auto assFile = document.getChildWithName (DocumentIds::assFile);
    assFilePath = fileFromDocument (assFile["name"]).getFullPathName();
    compositionWidth = (int) assFile["x"];
    compositionHeight = (int) assFile["y"];

    // Only a document that never recorded a stage takes the setup as it stands. A
    // recorded size of 0 x 0 (a setup without a composition size) is a stage like any
    // other.
    const bool neverStaged = ! assFile.hasProperty ("x") && ! assFile.hasProperty ("y");

    if (neverStaged)
    {
        // The first reading of the setup, on a stage of nothing. Not an undo step, and the
        // history stays: it may come with an undo, when the setup appeared meanwhile.
        const auto setup = readOutputSetupIn (getResolumeDocumentsFolder());
        const auto& setupFile = setup.file;
        assFilePath = setupFile.getFullPathName();
        screens.clear();
        departedSlices.clear();

        compositionWidth = setup.compositionSize.x;
        compositionHeight = setup.compositionSize.y;
        mergeOutputSetup (setup.screens, {});

        // Without a setup there is nothing to record: its watcher takes it in once it appears.
        return setupFile.existsAsFile() && writeStage();
    }

    screens.clear (true);

    for (const auto& screen : document.getChildWithName (DocumentIds::arenaScreens))
        screens.add (ArenaScreen::fromValueTree (screen));

    departedSlices.readFrom (document.getChildWithName (DocumentIds::departedSlices));
    giveStoredItemsIdsOfTheirOwn();

    // The setup may have changed while the document was closed: it goes in as a reload
    // would merge it, with no undo step, and a document it leaves as it was is not written.
    return opening && mergeSetupOnDisk() && writeStage();
}

// Earlier versions stored a setup's missing ids as 0 and kept the ones it repeated: the
// stored stage gets the ids that reading the setup gives now, and what named a stored id
// names each item given an id in its place (they stood as one, hidden, locked or excluded
// together). Written without an undo step: the test-card plug-in reads the slices' uids
// beside the hidden and folded ones, and an undo that brings old ids back has them given again.
void TavrelController::giveStoredItemsIdsOfTheirOwn()
{
    std::vector<StageIds::Screen> items;
    std::vector<std::pair<juce::int64*, juce::int64>> storedScreenIds, storedSliceIds;

    for (auto* screen : screens)
    {
        auto& item = items.emplace_back();
        item.screen = { &screen->uid, screen->name, {} };
        storedScreenIds.push_back ({ &screen->uid, screen->uid });

        // The stage holds a screen's slices last first.
        for (int i = screen->slices.size(); --i >= 0;)
        {
            auto& slice = *screen->slices[i];
            item.slices.push_back ({ &slice.uid, slice.name, slice.inputPath });
            storedSliceIds.push_back ({ &slice.uid, slice.uid });
        }
    }

    StageIds::giveEveryItemAnIdOfItsOwn (items);

    // Screens first: a look's screen takes the first id given in its stored one's place.
    IdentityCarrier::Moves moves;

    for (auto* stored : { &storedScreenIds, &storedSliceIds })
        for (auto [id, was] : *stored)
            if (*id != was)
                moves[was].add (*id);

    if (moves.empty())
        return;

    identity.carry (moves, *this, looks, document);

    const auto keep = [] (juce::ValueTree node, juce::int64 uid)
    {
        if ((juce::int64) node["uid"] != uid)
            node.setProperty ("uid", uid, nullptr);
    };

    auto stored = document.getChildWithName (DocumentIds::arenaScreens);

    for (int i = 0; i < screens.size(); ++i)
    {
        auto node = stored.getChild (i);
        keep (node, screens[i]->uid);
        int n = 0;

        for (auto child : node)
            if (child.hasType ("slice") || child.hasType ("inputSlice"))
                keep (child, screens[i]->slices[n++]->uid);
    }
}

void TavrelController::readLooks()
{
    const auto currentUid = currentLook != nullptr ? currentLook->uid : (juce::int64) -1;

    looks.clear (true);
    currentLook = nullptr;

    for (const auto& tree : document.getChildWithName (DocumentIds::looks))
    {
        auto* look = looks.add (Look::fromValueTree (tree));

        if (look->uid == currentUid)
            currentLook = look;
    }
}

void TavrelController::readItemStates()
{
    selected.clear();
    locked.clear();
    hidden.clear();
    folded.clear();

    // A rebuild never restores the selection.
    for (const auto& list : document.getChildWithName (DocumentIds::state))
    {
        if (list.hasType (lockedType))
            readUidList (locked, list);
        else if (list.hasType (hiddenType))
            readUidList (hidden, list);
        else if (list.hasType (foldedType))
            readUidList (folded, list);
    }
}

void TavrelController::readBackgroundGuide()
{
    guide.reset();

    const auto tree = document.getChildWithName (DocumentIds::bgImage);

    if (! tree.isValid())
        return;

    // A missing image drops the guide; its node stays, so it returns with the file.
    std::unique_ptr<BackgroundSlice> slice (BackgroundSlice::fromValueTree (tree));

    if (slice->loadImage())
        guide = std::move (slice);
}
