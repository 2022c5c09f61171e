// Keeping the stage in step with Resolume Arena's output setup when it changes on disk.

#include "controllers/TavrelController.h"
#include "document/OutputSetupReader.h"
#include "model/DocumentIds.h"
#include "model/SliceMatching.h"
#include "model/SlicePlacement.h"

#include <map>
#include <set>
#include <vector>

namespace
{
SliceMatching::Slice describe (const ArenaSlice& slice, juce::int64 screen, SliceAreaTexts& areas, juce::int64 sharedId = 0)
{
    return { slice.uid, slice.name, areas.of (slice.uid, slice.inputPath), screen, false, sharedId };
}

// Whether a re-read setup belongs to this stage: one of its screens is stored under
// "arenaScreens". Only Resolume's ids tell: the reader's own come from names.
bool sharesAScreen (const juce::Array<AdvancedOutputScreen>& parsed, const juce::ValueTree& storedScreens)
{
    for (auto& screen : parsed)
        for (auto stored : storedScreens)
            if (! screen.idIsOwn && (juce::int64) stored.getProperty ("uid") == screen.uniqueId)
                return true;

    return false;
}
}

int TavrelController::mergeOutputSetup (const juce::Array<AdvancedOutputScreen>& parsed, juce::Point<int> sizeDelta)
{
    // Places are kept on the composition, which is centred on the stage.
    const juce::Point<int> newSize (compositionWidth, compositionHeight);
    const auto oldSize = newSize - sizeDelta;
    const auto keptOnStage = [&] (ArenaSlice slice)
    {
        slice.transform = movedWithComposition (slice.transform, oldSize, newSize);
        return slice;
    };

    juce::OwnedArray<ArenaScreen> oldScreens;
    oldScreens.swapWith (screens);
    buildScreens (parsed);

    // The stage before and the setup now, as the matching sees them. A departed entry that
    // keeps the place of a slice standing without an area is that slice's, not a candidate.
    SliceMatching::Reading before, after;
    std::vector<const ArenaSlice*> oldSlices;
    std::vector<ArenaSlice*> newSlices;
    std::set<juce::int64> stoodOnStage;

    for (auto* screen : oldScreens)
    {
        before.screens.push_back ({ screen->uid, screen->name });

        for (auto* slice : screen->slices)
        {
            before.slices.push_back (describe (*slice, screen->uid, areaTexts));
            oldSlices.push_back (slice);
            stoodOnStage.insert (slice->uid);
        }
    }

    for (auto& entry : departedSlices.entries)
    {
        if (stoodOnStage.count (entry.slice.uid) > 0)
            continue;

        before.slices.push_back ({ entry.slice.uid, entry.slice.name, entry.area, entry.screen, true });
        oldSlices.push_back (&entry.slice);
    }

    for (int n = 0; n < screens.size(); ++n)
    {
        const auto* screen = screens[n];
        after.screens.push_back ({ screen->uid, screen->name, parsed[n].idIsOwn });

        for (int i = 0; i < screen->slices.size(); ++i)
        {
            after.slices.push_back (describe (*screen->slices[i], screen->uid, areaTexts, screen->sliceRecords[i].sharedId));
            newSlices.push_back (screen->slices[i]);
        }
    }

    const SliceMatching matching (before, after);
    areaTexts.forgetUnasked();
    IdentityCarrier::Moves moves;
    std::map<juce::int64, juce::int64> screenNow;

    for (size_t i = 0; i < after.screens.size(); ++i)
    {
        if (const auto old = matching.screenBefore (i); old >= 0)
        {
            screenNow[before.screens[(size_t) old].uid] = after.screens[i].uid;

            if (before.screens[(size_t) old].uid != after.screens[i].uid)
                moves[before.screens[(size_t) old].uid] = { after.screens[i].uid };
        }
    }

    // An item that went while a new one came under its id keeps what named it (and its place
    // among the departed) under an id that names nothing: the new one takes none of it.
    std::set<juce::int64> idsNow;

    for (auto& screen : after.screens)
        idsNow.insert (screen.uid);

    for (auto& slice : after.slices)
        idsNow.insert (slice.uid);

    std::map<juce::int64, juce::int64> idsOfTheGone;

    const auto idOfTheGone = [&] (juce::int64 uid)
    {
        if (idsNow.count (uid) == 0)
            return uid;

        auto& fresh = idsOfTheGone[uid];

        while (fresh <= 0 || idsNow.count (fresh) > 0 || hasItem (fresh) || departedSlices.find (fresh) != nullptr)
            fresh = QuillmereSlice::createUid();

        moves[uid] = { fresh };
        return fresh;
    };

    for (size_t old = 0; old < before.screens.size(); ++old)
        if (const auto uid = before.screens[old].uid; screenNow.count (uid) == 0)
            screenNow[uid] = idOfTheGone (uid);

    const auto screenOf = [&screenNow] (juce::int64 uid)
    {
        const auto now = screenNow.find (uid);
        return now != screenNow.end() ? now->second : uid;
    };

    // Where a slice of before stood: on its screen with an area, else kept as departed.
    const auto placeOf = [&] (size_t old) -> const ArenaSlice*
    {
        if (! before.slices[old].departed && hasArea (oldSlices[old]->shape.getBounds()))
            return oldSlices[old];

        const auto* kept = departedSlices.find (before.slices[old].uid);
        return kept != nullptr ? &kept->slice : nullptr;
    };

    DepartedSlices departedNow;
    std::set<juce::int64> continuedIds;
    int continued = 0;

    for (size_t i = 0; i < newSlices.size(); ++i)
    {
        const auto old = matching.sliceBefore (i);

        if (old < 0)
            continue;

        auto& slice = *newSlices[i];
        const auto& was = before.slices[(size_t) old];
        continuedIds.insert (was.uid);

        if (was.uid != slice.uid)
            moves[was.uid] = { slice.uid };

        const auto* place = placeOf ((size_t) old);

        if (place == nullptr)
            continue;

        const auto kept = keptOnStage (*place);

        if (const auto placed = placeOver (slice.shape.getBounds(), kept.shape.getBounds(), kept.transform))
        {
            slice.transform = *placed;
            continued += was.departed ? 0 : 1;   // a departed slice's return continues no slice of the stage
        }
        else if (! hasArea (slice.shape.getBounds()))
        {
            // Shrunk to nothing: the place waits for the slice's area under the id it has now.
            auto waiting = kept;
            waiting.uid = slice.uid;
            departedNow.add (waiting, after.slices[i].screen);
        }
    }

    const auto departing = [&] (ArenaSlice slice)
    {
        slice.uid = idOfTheGone (slice.uid);
        return keptOnStage (slice);
    };

    // The departed that stay away, oldest first, then the slices that left now.
    for (auto& entry : departedSlices.entries)
    {
        if (continuedIds.count (entry.slice.uid) > 0)
            continue;

        if (oldSize == newSize && screenOf (entry.screen) == entry.screen && idsNow.count (entry.slice.uid) == 0)
            departedNow.add (entry);
        else
            departedNow.add (departing (entry.slice), screenOf (entry.screen));
    }

    for (size_t old = 0; old < oldSlices.size(); ++old)
    {
        if (before.slices[old].departed || continuedIds.count (before.slices[old].uid) > 0)
            continue;

        if (hasArea (oldSlices[old]->shape.getBounds()))
            departedNow.add (departing (*oldSlices[old]), screenOf (before.slices[old].screen));
        else
            idOfTheGone (before.slices[old].uid);
    }

    departedNow.forgetTheOldest ([this] (juce::int64 uid) { return hasItem (uid); });
    departedSlices = std::move (departedNow);

    identity.carry (moves, *this, looks, document);
    forgetGoneItems();
    reloadInputSlices();
    return continued;
}

bool TavrelController::mergeSetupOnDisk()
{
    auto recordedFile = juce::File (document.getChildWithName (DocumentIds::assFile)
                                        .getProperty ("name").toString());
    auto setup = readOutputSetupIn (getResolumeDocumentsFolder());
    const auto& setupFile = setup.file;
    auto& parsed = setup.screens;

    if (parsed.isEmpty())
        return false;

    // A stage without screens has nothing to lose: whatever setup appears is its first.
    const auto storedScreens = document.getChildWithName (DocumentIds::arenaScreens);

    if (! setupFile.getFullPathName().equalsIgnoreCase (recordedFile.getFullPathName())
        && storedScreens.getNumChildren() > 0 && ! sharesAScreen (parsed, storedScreens))
        return false;

    juce::Point<int> oldSize (compositionWidth, compositionHeight);
    const auto newSize = setup.compositionSize;
    compositionWidth = newSize.x;
    compositionHeight = newSize.y;
    assFilePath = setupFile.getFullPathName();

    mergeOutputSetup (parsed, newSize - oldSize);
    return true;
}

void TavrelController::handleOutputSetupChange()
{
    // The merge rebuilds every stage item, those a drag holds too: the drag goes on to its
    // release and is recorded whole, and the setup follows it.
    if (stageDragUnderWay())
    {
        setupChangeAfterDrag.start (100, [this] { handleOutputSetupChange(); });
        return;
    }

    // The old slices are deleted here: the listeners rebuild from the new ones before
    // anything else reaches them.
    if (! mergeSetupOnDisk())
    {
        // Without a setup yet, where it will appear may have changed (a preset named now).
        if (assFilePath.isEmpty())
            outputSetupWatcher.watch (setupFileToWatch());

        updatePreview();
        return;
    }

    outputSetupWatcher.watch (juce::File (assFilePath));

    // The mapping data stored next is computed from the coverage, which the new slices change.
    recomputeCoverage();
    listeners.call ([] (Listener& l) { l.onReset(); });

    // No undo step, and none joined: undo and redo move the user's places in the stage as
    // it now stands, and a redo waiting stays.
    writeStage();
    recordDerivedState();
    markUnsaved();
    updatePreview();
}

TavrelController::RelinkCounts TavrelController::relink (const juce::File& setupFile)
{
    const auto countSlices = [this]
    {
        int count = 0;

        for (auto* screen : screens)
            count += screen->slices.size();

        return count;
    };

    RelinkCounts counts;
    counts.before = countSlices();
    assFilePath = setupFile.getFullPathName();
    outputSetupWatcher.watch (setupFile);

    const juce::Point<int> oldSize (compositionWidth, compositionHeight);
    const auto setup = readOutputSetup (setupFile);
    const auto newSize = setup.compositionSize;
    compositionWidth = newSize.x;
    compositionHeight = newSize.y;

    counts.relinked = mergeOutputSetup (setup.screens, newSize - oldSize);
    counts.after = countSlices();

    // The old slices are gone: every listener rebuilds before it hears anything else.
    listeners.call ([] (Listener& l) { l.onReset(); });

    // The focals' coverage named the replaced slices; the mapping data stored below needs it fresh.
    updateCoverage();
    undoManager->beginNewTransaction ("Relink");
    storeStage (true);
    return counts;
}

juce::File TavrelController::setupFileToWatch() const
{
    if (assFilePath.isNotEmpty())
        return juce::File (assFilePath);

    // No setup found yet: the file in use once it can be read, else the main file itself.
    const auto folder = getResolumeDocumentsFolder();
    const auto inUse = findOutputSetupFile (folder);
    return inUse != juce::File() ? inUse : folder.getChildFile ("Preferences/AdvancedOutput.xml");
}

std::unordered_set<juce::int64> TavrelController::idsOnStage() const
{
    std::unordered_set<juce::int64> ids;

    for (auto* screen : screens)
    {
        ids.insert (screen->uid);

        for (auto* slice : screen->slices)
            ids.insert (slice->uid);
    }

    for (auto& entry : departedSlices.entries)
        ids.insert (entry.slice.uid);

    return ids;
}
