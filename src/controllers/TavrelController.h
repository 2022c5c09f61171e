#pragma once

#include "controllers/BackgroundGuideController.h"
#include "controllers/IdentityCarrier.h"
#include "controllers/InputSliceController.h"
#include "controllers/ItemStateController.h"
#include "controllers/LookController.h"
#include "controllers/StageController.h"
#include "controllers/ToolController.h"
#include "document/FileLess.h"
#include "document/OutputSetupWatcher.h"
#include "mapping/VertexDataCache.h"
#include "model/SliceAreaTexts.h"
#include "preview/PreviewController.h"
#include "updates/AutoUpdater.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

/** The one controller-and-model object of the program.

    It owns the model (through its bases), the document tree and its undo
    manager. Views read the model through it, change it through its operations
    (or directly in the model objects, then ask it to record the change) and
    hear of changes as listeners.

    Recording: an edit changes the live model, opens a named undo step, then
    pushes the changed subtrees into the document. Undo and redo act on the
    document only; the model is then rebuilt whole by resetFromDocument. */
class TavrelController : public StageController,
                         public LookController,
                         public ItemStateController,
                         public ToolController,
                         public BackgroundGuideController,
                         public InputSliceController,
                         public PreviewController,
                         public FileLess
{
public:
    /** How views hear of model changes. Every operation has an empty default. */
    class Listener
    {
    public:
        /** Takes itself off the list, so a deleted component is never notified. */
        virtual ~Listener();

        virtual void onStageSelectionChange() {}
        virtual void onStageItemsChange() {}
        virtual void onLookSelectionChange() {}
        virtual void onLookFocalsChange (Look* look, bool modified) {}
        virtual void onFocalChange (FocalSlice* focal) {}
        virtual void onFocalRemove (FocalSlice* focal) {}
        virtual void onZoomChange() {}
        virtual void onZoomToFit() {}
        virtual void onToolChange() {}
        virtual void onPreviewChange() {}
        virtual void onReset() {}
        virtual void onFileChange() {}
        virtual void onSaveStateChange (bool saved) {}

        /** Set when the listener is added; the way in to the model. */
        TavrelController* controller = nullptr;
    };

    /** The listener list. Its call reaches the listeners in the order they were
        added; a listener removed meanwhile is skipped, one added meanwhile waits
        for the next notification. */
    class Listeners : public juce::ListenerList<Listener>
    {
    public:
        template <typename Callback>
        void call (Callback&& callback)
        {
            const auto snapshot = getListeners();

            for (auto* listener : snapshot)
                if (contains (listener))
                    callback (*listener);
        }

        template <typename... MethodArgs, typename... Args>
        void call (void (Listener::*method) (MethodArgs...), Args&&... args)
        {
            call ([&] (Listener& l) { (l.*method) (args...); });
        }
    };

    TavrelController();
    ~TavrelController() override;

    /** Adds a listener once and sends it its first onReset. */
    void addListener (Listener* listener);
    /** Takes a listener off the list and clears its controller: a view that removes
        itself (in its destructor, say) must not reach the controller through it afterwards. */
    void removeListener (Listener* listener);

    //==============================================================================
    // Look and focal operations, each recorded as its own undo step.
    void addNewLook() override;
    void removeLook (Look* look) override;
    void moveLook (int from, int to) override;
    void duplicateLook (Look* look, int index) override;
    void moveFocals (const juce::Array<FocalSlice*>& focals, int lookIndex, int position) override;
    void duplicateFocals (const juce::Array<FocalSlice*>& focals, int lookIndex, int position) override;

    /** Changes the selection and tells the listeners; writes nothing. */
    bool select (const juce::Array<juce::int64>& uids, bool add, bool clearFirst) override;

    //==============================================================================
    // Between the model and the document tree.

    /** Records the looks, the item states and the mapping data, and marks the document unsaved. */
    void updateState();
    /** Writes the output screens and the setup file, records the places of the slices that
        moved (all of them, and a step even with none, when evenUnmoved is set), records the
        state and refreshes the preview. */
    void storeStage (bool evenUnmoved = false);
    /** Records the background guide (or its removal). */
    void storeBackgroundGuide();
    /** Rebuilds the whole model from the document. The listeners hear onReset before
        any other notification, so none of them is handed, or still holds, a deleted object. */
    void resetFromDocument();

    //==============================================================================
    // Coverage of slices by focals.
    void updateCoverage();

    // Focal and item-state edits.
    void addFocal();
    /** Removes the focals with their notifications as one undo step; binding a look
        to a screen passes its own step name. */
    void removeFocals (const juce::Array<FocalSlice*>& focals, const juce::String& stepName = "Remove Focal(s)");
    void setFocalCoverage (const juce::Array<FocalSlice*>& focals);
    /** Covers or leaves out one slice of a focal, as one undo step. */
    void setSliceCovered (FocalSlice& focal, juce::int64 sliceUid, bool covered);
    void updateFocalOptions();
    void setHidden (const juce::Array<juce::int64>& uids, bool hidden);
    /** Folds or unfolds; what a fold hides from the stage leaves the selection. */
    void setFolded (const juce::Array<juce::int64>& uids, bool folded);
    void setLocked (const juce::Array<juce::int64>& uids, bool locked);
    void resetLookSelection();
    juce::String getNameForUid (juce::int64 uid) const;
    /** Whether a look, focal, screen, slice or the guide has this uid. */
    bool hasItem (juce::int64 uid) const;
    /** Takes what is gone out of the selection and the anchor; tells nobody. */
    void forgetGoneItems();

    // Resolume's output setup changed on disk.
    void handleOutputSetupChange();
    /** Rebuilds the screens from the parsed setup (sizeDelta: the composition size now, which
        the caller has set, minus the one before). Each new slice takes the place of the slice
        it continues (SliceMatching) or of the departed one it is, and what the user gave that
        slice follows it (IdentityCarrier); slices that go leave their places in
        departedSlices. Returns how many slices of the stage were continued in their place. */
    int mergeOutputSetup (const juce::Array<AdvancedOutputScreen>& parsed, juce::Point<int> sizeDelta);

    /** What a relink found: the slices on the stage before, how many of them the setup's
        continue in their place, and the slices on the stage after. */
    struct RelinkCounts
    {
        int before = 0, relinked = 0, after = 0;
    };

    /** Makes this setup file the stage's and merges it as the undo step "Relink". */
    RelinkCounts relink (const juce::File& setupFile);

    // Companion plug-ins, run once from the constructor.
    void installPlugins();

    //==============================================================================
    /** Offers binding a look to an output screen in the looks list. */
    bool scalerMenuEnabled = false;

    Listeners listeners;
    OutputSetupWatcher outputSetupWatcher;
    AutoUpdater autoUpdater;

    /** Set while an edit that opened its own undo step runs (a focal option change,
        a look's new size): the coverage it causes to be recomputed joins that step. */
    bool coverageJoinsOpenStep = false;

    /** The mapping data, kept look by look; what the mapping file is written from. */
    VertexDataCache mappingData;

    /** Moves what the user gave a screen or slice along the ids each reading gives it. */
    IdentityCarrier identity;

private:
    /** Runs its action once, some time after start; stops with its owner. */
    struct DelayedAction : private juce::Timer
    {
        void start (int delayMs, std::function<void()> actionToRun)
        {
            action = std::move (actionToRun);
            startTimer (delayMs);
        }

        void timerCallback() override
        {
            stopTimer();
            if (action)
                action();
        }

        std::function<void()> action;
    };

    // The start-up update check waits for the message loop; declared after the
    // updater so that it goes first.
    DelayedAction startupUpdateCheck;

    /** A setup rewritten during a drag on the stage is merged once the drag is released. */
    DelayedAction setupChangeAfterDrag;
    bool stageDragUnderWay() const;

    /** Guide pictures decoded during a drag on the stage come in once it is released. */
    DelayedAction guideImagesAfterDrag;
    void takeDecodedGuideImages();

    /** Counts every change of the document, whoever makes it. */
    struct DocumentChanges : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++count; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++count; }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { ++count; }
        void valueTreeRedirected (juce::ValueTree&) override { ++count; }

        juce::uint64 count = 0;
    };

    /** Notes whether a change reached the stage's nodes (the setup file, the screens, the
        departed slices) since the stage was last read from them. */
    struct StageNodeChanges : juce::ValueTree::Listener
    {
        explicit StageNodeChanges (const juce::ValueTree& doc) : document (doc) {}

        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override { note (tree); }
        void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override { note (parent, child); }
        void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override { note (parent, child); }
        void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override { note (parent); }
        void valueTreeRedirected (juce::ValueTree&) override { changed = true; }

        void note (const juce::ValueTree& tree, const juce::ValueTree& child = {});

        const juce::ValueTree& document;
        bool changed = true;
    };

    /** A look as last recorded: what its node is made from, and the node. */
    struct RecordedLook
    {
        std::string key;
        juce::ValueTree tree;
    };

    /** A slice's node as last stored, with what it was made from. */
    struct RecordedSlice
    {
        std::string key;
        juce::ValueTree tree;
    };

    std::unordered_map<juce::int64, RecordedSlice> recordedSlices;
    /** The slices' input areas as the merge compares them. */
    SliceAreaTexts areaTexts;
    juce::ValueTree recordedScreens();

    DocumentChanges documentChanges;
    StageNodeChanges stageNodeChanges { document };
    std::vector<RecordedLook> recordedLooks;
    // The document's count of changes when updateState last finished; while it
    // stands, the document holds the recorded looks.
    juce::uint64 changesWhenRecorded = 0;
    bool looksRecorded = false;

    void installCallbacks();
    void handleCurrentLookChanged (bool foldOthers);
    /** Takes the focals of folded looks and the slices of folded screens out of the
        selection; tells nobody. */
    void deselectFolded();
    void handleGuideChanged();
    void handleGuideOpacityChanged();

    // The two selection notifications walk the list by index, re-reading its size.
    void sendLookSelectionChange();
    void sendStageSelectionChange();

    void beginUndoStep (const juce::String& name);
    void forgetStepIfEmpty();
    /** Names the step of a hide, fold or lock change, tells the listeners and stores it. */
    void recordItemStateChange (const juce::String& stepName);

    void recordLooks();
    juce::ValueTree itemStatesToValueTree() const;
    void recordItemStates();
    bool recordDerivedState();

    /** A gesture on the stage, or on the guide's opacity, writes each of its steps into
        the model: before the model is replaced or merged, it ends and puts back where it
        started. */
    void endStageGesture();

    /** Recomputes every focal's covered list without telling anyone; returns the
        focals that need redrawing. */
    juce::Array<FocalSlice*> recomputeCoverage();

    struct CoverageCache;
    std::shared_ptr<CoverageCache> coverageCache;

    /** Brings the stage's document nodes in line with the stage, without the undo manager.
        Returns whether it wrote them. */
    bool writeStage();
    /** Reads the setup in use and merges it into the stage when it belongs there: it is the
        file the document records, it shares a screen with the stored stage, or the stage has
        none. An empty or unreadable setup, or another stage's, changes nothing. Returns
        whether it merged. */
    bool mergeSetupOnDisk();
    /** Where the setup to follow is: the file in use, else where Resolume Arena will write it. */
    juce::File setupFileToWatch() const;
    /** The ids of the stage's screens and slices and of the departed slices. */
    std::unordered_set<juce::int64> idsOnStage() const;

    /** Rebuilds the stage from the document; a document just opened also takes in the setup
        as it stands. Returns whether the stage's nodes were written anew. */
    bool readStage (bool opening);
    /** Gives a stored stage's screens and slices the ids reading their setup gives now, and
        moves what named a stored id to them. */
    void giveStoredItemsIdsOfTheirOwn();
    void readLooks();
    void readItemStates();
    void readBackgroundGuide();

    JUCE_DECLARE_NON_COPYABLE (TavrelController)
};
