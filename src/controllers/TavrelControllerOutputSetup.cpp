// Keeping the stage in step with Resolume Arena's output setup when it changes on disk.

#include "controllers/TavrelController.h"
#include "document/OutputSetupReader.h"
#include "model/DocumentIds.h"
#include "model/SlicePlacement.h"

#include <map>
#include <set>
#include <vector>

namespace
{
using Criterion = std::function<bool (const ArenaSlice&)>;

template <typename Slices>
const ArenaSlice* lastMeeting (const Slices& slices, const Criterion& meets)
{
    const ArenaSlice* found = nullptr;

    for (auto& slice : slices)
        if (meets (slice))
            found = &slice;

    return found;
}

// The slices a new slice may continue, best first: the old slice with its uid, the
// departed one with it, then an old slice with its unique name, a departed one with it,
// an old slice with its unique input area, output area. Each takes the last that meets it.
struct Predecessor
{
    const ArenaSlice* slice;
    bool departed;
};

std::vector<Predecessor> findPredecessors (const ArenaSlice& slice, const std::vector<ArenaSlice>& oldSlices,
                                           const std::vector<ArenaSlice>& departed,
                                           const juce::StringArray& repeatedNames,
                                           const juce::Array<juce::Path>& repeatedInputs,
                                           const juce::Array<juce::Path>& repeatedOutputs)
{
    const Criterion sameUid = [&] (const ArenaSlice& old) { return slice.uid != 0 && old.uid == slice.uid; };
    const Criterion sameName = [&] (const ArenaSlice& old) { return old.name == slice.name && ! repeatedNames.contains (slice.name); };
    const Criterion sameInput = [&] (const ArenaSlice& old) { return old.inputPath == slice.inputPath && ! repeatedInputs.contains (slice.inputPath); };
    const Criterion sameOutput = [&] (const ArenaSlice& old) { return old.outputPath == slice.outputPath && ! repeatedOutputs.contains (slice.outputPath); };

    const Predecessor candidates[] = {
        { lastMeeting (oldSlices, sameUid), false },
        { lastMeeting (departed, sameUid), true },
        { lastMeeting (oldSlices, sameName), false },
        { lastMeeting (departed, sameName), true },
        { lastMeeting (oldSlices, sameInput), false },
        { lastMeeting (oldSlices, sameOutput), false },
    };

    std::vector<Predecessor> found;

    for (auto& candidate : candidates)
        if (candidate.slice != nullptr)
            found.push_back (candidate);

    return found;
}

template <typename Value>
void addIfRepeated (juce::Array<Value>& seen, juce::Array<Value>& repeated, const Value& value)
{
    if (seen.contains (value))
        repeated.addIfNotAlreadyThere (value);
    else
        seen.add (value);
}

// Puts the new slice where the old one stood, with its rotation, stretched to the old
// size. False when either shape has no area to scale by.
bool takePlace (ArenaSlice& slice, const ArenaSlice& old)
{
    const auto placed = placeOver (slice.shape.getBounds(), old.shape.getBounds(), old.transform);

    if (placed.has_value())
        slice.transform = *placed;

    return placed.has_value();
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
    // Places are kept on the composition, which is centred on the stage: a new size moves
    // each old place, and each departed one, by half the change.
    const auto keepOnStage = [shift = juce::Point<float> ((float) (sizeDelta.x / 2), (float) (sizeDelta.y / 2))] (ArenaSlice slice)
    {
        slice.transform.affine = slice.transform.affine.translated (shift);
        return slice;
    };

    std::vector<ArenaSlice> oldSlices, departed;
    std::vector<const ArenaScreen*> screenOfOldSlice;
    juce::OwnedArray<ArenaScreen> oldScreens;
    oldScreens.swapWith (screens);

    for (auto* screen : oldScreens)
    {
        for (auto* slice : screen->slices)
        {
            oldSlices.push_back (keepOnStage (*slice));
            screenOfOldSlice.push_back (screen);
        }
    }

    for (auto* slice : departedSlices)
        departed.push_back (keepOnStage (*slice));

    buildScreens (juce::Array<AdvancedOutputScreen> (parsed));

    juce::StringArray names, repeatedNames;
    juce::Array<juce::Path> inputs, repeatedInputs, outputs, repeatedOutputs;

    for (auto* screen : screens)
    {
        for (auto* slice : screen->slices)
        {
            if (names.contains (slice->name))
                repeatedNames.addIfNotAlreadyThere (slice->name);
            else
                names.add (slice->name);

            addIfRepeated (inputs, repeatedInputs, slice->inputPath);
            addIfRepeated (outputs, repeatedOutputs, slice->outputPath);
        }
    }

    int continued = 0;
    std::vector<bool> oldContinued (oldSlices.size()), departedReturned (departed.size());
    std::vector<std::pair<ArenaSlice*, juce::int64>> continuedIds, placesTaken;
    std::map<const ArenaScreen*, std::map<const ArenaScreen*, int>> oldScreenVotes;

    for (auto* screen : screens)
    {
        for (auto* slice : screen->slices)
        {
            const auto predecessors = findPredecessors (*slice, oldSlices, departed, repeatedNames, repeatedInputs, repeatedOutputs);

            if (! predecessors.empty())
            {
                const auto [first, wasDeparted] = predecessors.front();
                continuedIds.push_back ({ slice, first->uid });

                if (! wasDeparted)
                    ++oldScreenVotes[screen][screenOfOldSlice[(size_t) (first - oldSlices.data())]];
            }

            // A predecessor without an area to take its place from gives way to the next.
            for (auto [predecessor, wasDeparted] : predecessors)
            {
                if (! takePlace (*slice, *predecessor))
                    continue;

                placesTaken.push_back ({ slice, predecessor->uid });

                // A departed slice's return is no slice of the stage continued: not counted.
                if (wasDeparted)
                {
                    departedReturned[(size_t) (predecessor - departed.data())] = true;
                }
                else
                {
                    oldContinued[(size_t) (predecessor - oldSlices.data())] = true;
                    ++continued;
                }

                break;
            }
        }
    }

    keepOldIds (parsed, oldScreens, continuedIds, oldScreenVotes);
    forgetGoneItems();

    std::map<juce::int64, juce::int64> madeAgain;

    for (auto [slice, oldId] : placesTaken)
        if (oldId > 0 && slice->uid != oldId)
            madeAgain[oldId] = slice->uid;

    if (! madeAgain.empty())
        uidsMadeAgain.push_back (std::move (madeAgain));

    // A slice that left, or shrank to nothing, leaves its place behind for its return; one
    // that stands on the stage again with an area needs none.
    departedSlices.clear();

    const auto onStageWithArea = [this] (juce::int64 uid)
    {
        for (auto* screen : screens)
            for (auto* slice : screen->slices)
                if (uid != 0 && slice->uid == uid && hasArea (slice->shape.getBounds()))
                    return true;
        return false;
    };

    for (size_t i = 0; i < departed.size(); ++i)
        if (! departedReturned[i] && ! onStageWithArea (departed[i].uid))
            departedSlices.add (new ArenaSlice (departed[i]));

    for (size_t i = 0; i < oldSlices.size(); ++i)
    {
        const auto& old = oldSlices[i];

        if (oldContinued[i] || ! hasArea (old.shape.getBounds()))
            continue;

        for (int j = departedSlices.size(); --j >= 0;)
            if (old.uid != 0 && departedSlices[j]->uid == old.uid)
                departedSlices.remove (j);

        departedSlices.add (new ArenaSlice (old));
    }

    reloadInputSlices();
    return continued;
}

// The reader's own ids follow names, which the media server lets change: a slice or screen
// that continues an old one keeps the old id, unless another new item has it, and with it
// what the user gave it (hidden, locked, folded, excluded from a focal, a look's screen).
// A screen continues the old screen of its id, else the one of its unique name, else the
// one most of its slices continue.
void TavrelController::keepOldIds (const juce::Array<AdvancedOutputScreen>& parsed,
                                   const juce::OwnedArray<ArenaScreen>& oldScreens,
                                   const std::vector<std::pair<ArenaSlice*, juce::int64>>& continuedIds,
                                   const std::map<const ArenaScreen*, std::map<const ArenaScreen*, int>>& oldScreenVotes)
{
    std::set<juce::int64> ownIds, inUse;

    for (auto& screen : parsed)
    {
        if (screen.idIsOwn)
            ownIds.insert (screen.uniqueId);

        for (auto& slice : screen.slices)
            if (slice.idIsOwn)
                ownIds.insert (slice.uniqueId);
    }

    for (auto* screen : screens)
    {
        inUse.insert (screen->uid);

        for (auto* slice : screen->slices)
            inUse.insert (slice->uid);
    }

    const auto keepOldId = [&] (juce::int64& id, juce::int64 oldId)
    {
        if (oldId > 0 && oldId != id && ownIds.count (id) > 0 && inUse.insert (oldId).second)
            id = oldId;
    };

    for (auto [slice, oldId] : continuedIds)
        keepOldId (slice->uid, oldId);

    const auto uniqueName = [] (const juce::OwnedArray<ArenaScreen>& among, const juce::String& name)
    {
        return std::count_if (among.begin(), among.end(), [&name] (const ArenaScreen* s) { return s->name == name; }) == 1;
    };

    for (auto* screen : screens)
    {
        const ArenaScreen* continues = nullptr;

        for (auto* old : oldScreens)
            if (old->uid == screen->uid)
                continues = old;

        if (continues == nullptr && uniqueName (screens, screen->name))
            for (auto* old : oldScreens)
                if (old->name == screen->name && uniqueName (oldScreens, old->name))
                    continues = old;

        if (const auto votes = oldScreenVotes.find (screen); continues == nullptr && votes != oldScreenVotes.end())
        {
            int most = 0;

            for (auto* old : oldScreens)
            {
                if (const auto count = votes->second.find (old); count != votes->second.end() && count->second > most)
                {
                    continues = old;
                    most = count->second;
                }
            }
        }

        if (continues != nullptr)
            keepOldId (screen->uid, continues->uid);
    }
}

bool TavrelController::mergeSetupOnDisk()
{
    auto recordedFile = juce::File (document.getChildWithName (DocumentIds::assFile)
                                        .getProperty ("name").toString());
    auto setupFile = findOutputSetupFile (getResolumeDocumentsFolder());
    auto parsed = parseScreens (setupFile);

    if (parsed.isEmpty())
        return false;

    if (! setupFile.getFullPathName().equalsIgnoreCase (recordedFile.getFullPathName())
        && ! sharesAScreen (parsed, document.getChildWithName (DocumentIds::arenaScreens)))
        return false;

    juce::Point<int> oldSize (compositionWidth, compositionHeight);
    auto newSize = readCompositionSize (setupFile);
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
