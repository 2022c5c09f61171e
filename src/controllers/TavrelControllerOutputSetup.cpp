// Keeping the stage in step with Resolume Arena's output setup when it changes on disk.

#include "controllers/TavrelController.h"
#include "document/OutputSetupReader.h"
#include "model/DocumentIds.h"

#include <vector>

namespace
{
// The slice a new slice continues: uid first, then a unique name, input area or
// output area. Each criterion takes the last old slice that meets it.
const ArenaSlice* findPredecessor (const ArenaSlice& slice, const std::vector<ArenaSlice>& oldSlices,
                                   const juce::StringArray& repeatedNames,
                                   const juce::Array<juce::Path>& repeatedInputs,
                                   const juce::Array<juce::Path>& repeatedOutputs)
{
    using Criterion = std::function<bool (const ArenaSlice&)>;

    const Criterion criteria[] = {
        [&] (const ArenaSlice& old) { return slice.uid != 0 && old.uid == slice.uid; },
        [&] (const ArenaSlice& old) { return old.name == slice.name && ! repeatedNames.contains (slice.name); },
        [&] (const ArenaSlice& old) { return old.inputPath == slice.inputPath && ! repeatedInputs.contains (slice.inputPath); },
        [&] (const ArenaSlice& old) { return old.outputPath == slice.outputPath && ! repeatedOutputs.contains (slice.outputPath); },
    };

    for (auto& meets : criteria)
    {
        const ArenaSlice* found = nullptr;

        for (auto& old : oldSlices)
            if (meets (old))
                found = &old;

        if (found != nullptr)
            return found;
    }
    return nullptr;
}

template <typename Value>
void addIfRepeated (juce::Array<Value>& seen, juce::Array<Value>& repeated, const Value& value)
{
    if (seen.contains (value))
        repeated.addIfNotAlreadyThere (value);
    else
        seen.add (value);
}

bool hasArea (juce::Rectangle<float> bounds)
{
    return bounds.getWidth() > 0 && bounds.getHeight() > 0;
}

// Puts the new slice where the old one stood, with its rotation, stretched to the old
// size, and moved by half the change of the composition size. False when either shape
// has no area to scale by; the slice then keeps its default place.
bool takePlace (ArenaSlice& slice, const ArenaSlice& old, juce::Point<int> sizeDelta)
{
    auto oldBounds = old.shape.getBounds();
    auto newBounds = slice.shape.getBounds();

    if (! hasArea (oldBounds) || ! hasArea (newBounds))
        return false;

    auto& placement = old.transform.affine;
    auto turn = old.transform.rotation;
    auto centre = oldBounds.transformedBy (placement).getCentre();
    auto unturned = placement.followedBy (juce::AffineTransform::rotation (-turn, centre.x, centre.y));
    auto unturnedBounds = oldBounds.transformedBy (unturned);
    auto unturnedCentre = unturnedBounds.getCentre();

    slice.transform.affine = unturned
        .followedBy (juce::AffineTransform::scale (oldBounds.getWidth() / newBounds.getWidth(),
                                                   oldBounds.getHeight() / newBounds.getHeight(),
                                                   unturnedBounds.getX(), unturnedBounds.getY()))
        .followedBy (juce::AffineTransform::rotation (turn, unturnedCentre.x, unturnedCentre.y))
        .translated ((float) (sizeDelta.x / 2), (float) (sizeDelta.y / 2));
    slice.transform.rotation = turn;
    return true;
}

// Whether a re-read setup belongs to this stage: one of its screens is stored under "arenaScreens".
bool sharesAScreen (const juce::Array<AdvancedOutputScreen>& parsed, const juce::ValueTree& storedScreens)
{
    for (auto& screen : parsed)
        for (auto stored : storedScreens)
            if (screen.uniqueId != 0 && (juce::int64) stored.getProperty ("uid") == screen.uniqueId)
                return true;

    return false;
}
}

int TavrelController::mergeOutputSetup (const juce::Array<AdvancedOutputScreen>& parsed, juce::Point<int> sizeDelta)
{
    followedSetup = FollowedSetup { parsed, { compositionWidth, compositionHeight }, assFilePath };
    const auto continued = mergeSetup (parsed, sizeDelta);
    reloadInputSlices();
    return continued;
}

int TavrelController::mergeSetup (const juce::Array<AdvancedOutputScreen>& parsed, juce::Point<int> sizeDelta)
{
    std::vector<ArenaSlice> oldSlices;

    for (auto* screen : screens)
        for (auto* slice : screen->slices)
            oldSlices.push_back (*slice);

    buildScreens (juce::Array<AdvancedOutputScreen> (parsed));
    forgetGoneItems();

    if (screens.isEmpty())
        return 0;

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

    for (auto* screen : screens)
        for (auto* slice : screen->slices)
            if (auto* old = findPredecessor (*slice, oldSlices, repeatedNames, repeatedInputs, repeatedOutputs))
                if (takePlace (*slice, *old, sizeDelta))
                    ++continued;

    return continued;
}

void TavrelController::handleOutputSetupChange()
{
    auto recordedFile = juce::File (document.getChildWithName (DocumentIds::assFile)
                                        .getProperty ("name").toString());
    auto setupFile = findOutputSetupFile (getResolumeDocumentsFolder());
    auto parsed = parseScreens (setupFile);

    if (parsed.isEmpty())
    {
        updatePreview();
        return;
    }

    if (! setupFile.getFullPathName().equalsIgnoreCase (recordedFile.getFullPathName())
        && ! sharesAScreen (parsed, document.getChildWithName (DocumentIds::arenaScreens)))
    {
        updatePreview();
        return;
    }

    // Before the composition size changes: the slices' placements are kept relative to it.
    endStageGesture();

    juce::Point<int> oldSize (compositionWidth, compositionHeight);
    auto newSize = readCompositionSize (setupFile);
    compositionWidth = newSize.x;
    compositionHeight = newSize.y;
    assFilePath = setupFile.getFullPathName();

    // The old slices are deleted here: the listeners rebuild from the new ones before
    // anything else reaches them.
    mergeOutputSetup (parsed, newSize - oldSize);
    outputSetupWatcher.watch (setupFile);

    // The mapping data stored next is computed from the coverage, which the new slices change.
    recomputeCoverage();
    listeners.call ([] (Listener& l) { l.onReset(); });

    // No undo step, and none joined: undo and redo act on the user's edits and merge the
    // setup again into what they restore, and a redo waiting stays.
    writeStage (nullptr);
    recordDerivedState();
    markUnsaved();
    updatePreview();
}
