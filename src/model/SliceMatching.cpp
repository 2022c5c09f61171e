/*
 * Pairs each new screen and slice with at most one old one. A fixed sequence of passes runs inside
 * the Pairing constructor, and SliceMatching keeps only the two result vectors. Every pass goes
 * through pairScreen or pairSlice, so earlier passes win and later ones only fill gaps. Screen
 * pairs feed the slice-by-name pass and slice pairs feed the screen vote, which is why screen and
 * slice passes alternate. Area counts are taken once, up front; name counts are taken in each
 * pass.
 */
#include "SliceMatching.h"

#include <map>

namespace
{
using Reading = SliceMatching::Reading;
using Slice = SliceMatching::Slice;
using Screen = SliceMatching::Screen;
using NameOnScreen = std::pair<juce::int64, juce::String>;

// An empty list to loop over when a name has no old slice; being a namespace-level object, it
// stays valid for the whole loop.
const std::vector<size_t> noSlices;

NameOnScreen nameOnScreen (const Slice& slice)
{
    return { slice.screen, slice.name };
}

/** The work of one matching, over readings that outlive it. */
struct Pairing
{
    Pairing (const Reading& before, const Reading& after);

    void pairScreensById (bool ownIds);
    void pairScreensByName();
    void pairSlicesById();
    void pairSlicesBySharedIds();
    void pairScreensBySlices();
    void pairTheLastScreens();
    void pairSlicesByName();
    void pairSlicesByArea();

    void pairScreen (size_t newScreen, int oldScreen);
    void pairSlice (size_t newSlice, int oldSlice);
    /** The old slice of the stage with an area no other new slice or slice of the stage has. */
    int stageSliceOfUniqueArea (size_t newSlice) const;
    int screenIndex (const std::vector<Screen>& screens, juce::int64 uid) const;

    const Reading& before;
    const Reading& after;
    // slicePairs holds, for each new slice, the index of the old slice it continues, or -1.
    // sliceTaken marks the old slices already used. The screen vectors work the same way.
    std::vector<int> slicePairs, screenPairs;
    std::vector<bool> sliceTaken, screenTaken;
    // newAreas counts new slices per area text. stageAreas counts only old slices still on the
    // stage, so departed slices never make an area look shared or unique.
    std::map<juce::String, int> newAreas;
    std::map<juce::String, std::pair<int, int>> stageAreas;   // how many slices of the stage have it; the last
};

Pairing::Pairing (const Reading& earlier, const Reading& later)
    : before (earlier), after (later),
      slicePairs (later.slices.size(), -1), screenPairs (later.screens.size(), -1),
      sliceTaken (earlier.slices.size(), false), screenTaken (earlier.screens.size(), false)
{
    for (auto& slice : after.slices)
        ++newAreas[slice.area];

    for (size_t j = 0; j < before.slices.size(); ++j)
    {
        if (before.slices[j].departed)
            continue;

        // When the count is 1, the stored index is the only stage slice with that area.
        auto& [count, index] = stageAreas[before.slices[j].area];
        ++count;
        index = (int) j;
    }

    // Order matters, since each pass pairs only what earlier passes left. The setup's own screen
    // ids come first. Our own ids wait until the slices have voted, because among screens of one
    // name they tell only the order.
    pairScreensById (false);
    pairScreensByName();
    pairSlicesById();
    pairSlicesBySharedIds();
    pairScreensBySlices();
    pairScreensById (true);
    pairTheLastScreens();
    pairSlicesByName();
    pairSlicesByArea();
}

void Pairing::pairScreen (size_t newScreen, int oldScreen)
{
    // Rejecting -1, an already paired new item or a taken old one keeps the pairing one-to-one,
    // and lets callers pass a failed lookup straight in.
    if (oldScreen < 0 || screenPairs[newScreen] >= 0 || screenTaken[(size_t) oldScreen])
        return;

    screenPairs[newScreen] = oldScreen;
    screenTaken[(size_t) oldScreen] = true;
}

void Pairing::pairSlice (size_t newSlice, int oldSlice)
{
    if (oldSlice < 0 || slicePairs[newSlice] >= 0 || sliceTaken[(size_t) oldSlice])
        return;

    slicePairs[newSlice] = oldSlice;
    sliceTaken[(size_t) oldSlice] = true;
}

int Pairing::screenIndex (const std::vector<Screen>& screens, juce::int64 uid) const
{
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i].uid == uid)
            return (int) i;

    return -1;
}

void Pairing::pairScreensById (bool ownIds)
{
    for (size_t i = 0; i < after.screens.size(); ++i)
        if (after.screens[i].uid > 0 && after.screens[i].ownId == ownIds)
            pairScreen (i, screenIndex (before.screens, after.screens[i].uid));
}

void Pairing::pairScreensByName()
{
    std::map<juce::String, int> oldNames, newNames;

    for (auto& screen : before.screens)
        ++oldNames[screen.name];

    for (auto& screen : after.screens)
        ++newNames[screen.name];

    for (size_t i = 0; i < after.screens.size(); ++i)
    {
        const auto& name = after.screens[i].name;

        // Each side must have exactly one screen of the name. For example, two old screens named
        // "Main" pair neither of them with a new "Main".
        if (newNames[name] != 1 || oldNames[name] != 1)
            continue;

        for (size_t j = 0; j < before.screens.size(); ++j)
            if (before.screens[j].name == name)
                pairScreen (i, (int) j);
    }
}

void Pairing::pairSlicesById()
{
    // The stage's ids are its own: a departed slice keeps no id a slice of the stage has.
    std::map<juce::int64, int> oldIndex;

    // If two old slices carry the same uid, the later index wins in the map.
    for (size_t j = 0; j < before.slices.size(); ++j)
        if (before.slices[j].uid > 0)
            oldIndex[before.slices[j].uid] = (int) j;

    for (size_t i = 0; i < after.slices.size(); ++i)
        if (const auto found = oldIndex.find (after.slices[i].uid); after.slices[i].uid > 0 && found != oldIndex.end())
            pairSlice (i, found->second);
}

void Pairing::pairSlicesBySharedIds()
{
    std::map<juce::int64, std::vector<size_t>> claimants;

    for (size_t i = 0; i < after.slices.size(); ++i)
        if (after.slices[i].sharedId > 0)
            claimants[after.slices[i].sharedId].push_back (i);

    for (size_t j = 0; j < before.slices.size(); ++j)
    {
        const auto& old = before.slices[j];
        const auto claiming = claimants.find (old.uid);

        if (old.uid <= 0 || sliceTaken[j] || claiming == claimants.end())
            continue;

        // The one claimant with the old slice's area, else the one with its name.
        for (auto same : { &Slice::area, &Slice::name })
        {
            int found = -1, count = 0;

            for (auto i : claiming->second)
            {
                if (slicePairs[i] < 0 && after.slices[i].*same == old.*same)
                {
                    found = (int) i;
                    ++count;
                }
            }

            if (count == 1)
            {
                pairSlice ((size_t) found, (int) j);
                break;
            }
        }
    }
}

int Pairing::stageSliceOfUniqueArea (size_t newSlice) const
{
    const auto& area = after.slices[newSlice].area;
    const auto onStage = stageAreas.find (area);

    // at() cannot throw, because the constructor counted the area of every new slice.
    return newAreas.at (area) == 1 && onStage != stageAreas.end() && onStage->second.first == 1 ? onStage->second.second : -1;
}

void Pairing::pairScreensBySlices()
{
    for (size_t i = 0; i < after.screens.size(); ++i)
    {
        if (screenPairs[i] >= 0)
            continue;

        std::map<int, int> votes;

        for (size_t n = 0; n < after.slices.size(); ++n)
        {
            if (after.slices[n].screen != after.screens[i].uid)
                continue;

            // A new slice votes through its pair or, when unpaired, through the stage slice with
            // its unique area. Old slices that have departed, and old screens already taken, get
            // no vote.
            auto old = slicePairs[n] >= 0 ? slicePairs[n] : stageSliceOfUniqueArea (n);

            if (old >= 0 && ! before.slices[(size_t) old].departed)
                if (const auto screen = screenIndex (before.screens, before.slices[(size_t) old].screen); screen >= 0 && ! screenTaken[(size_t) screen])
                    ++votes[screen];
        }

        int best = -1, most = 0;
        bool tied = false;

        // Votes are walked by ascending old screen index. A count equal to the best so far marks a
        // tie, and a higher count clears it. Examples: {0: 2, 1: 3} pairs with screen 1; {0: 2, 1:
        // 2} pairs with neither. With no votes, best stays -1, which pairScreen ignores.
        for (auto [screen, count] : votes)
        {
            if (count == most)
                tied = true;

            if (count > most)
            {
                best = screen;
                most = count;
                tied = false;
            }
        }

        if (! tied)
            pairScreen (i, best);
    }
}

void Pairing::pairTheLastScreens()
{
    const auto unpaired = [] (const std::vector<bool>& taken)
    {
        return (int) std::count (taken.begin(), taken.end(), false);
    };

    std::vector<bool> newPaired;

    for (auto pair : screenPairs)
        newPaired.push_back (pair >= 0);

    // Being the last left only counts as evidence when exactly one new and one old screen remain
    // unpaired.
    if (unpaired (newPaired) != 1 || unpaired (screenTaken) != 1)
        return;

    const auto newScreen = (size_t) (std::find (newPaired.begin(), newPaired.end(), false) - newPaired.begin());
    const auto oldScreen = (int) (std::find (screenTaken.begin(), screenTaken.end(), false) - screenTaken.begin());
    pairScreen (newScreen, oldScreen);
}

void Pairing::pairSlicesByName()
{
    // newNames counts new slices per (screen uid, name), and oldNames counts old stage slices the
    // same way. oldOfName lists every old slice of a name, departed ones included.
    std::map<NameOnScreen, int> newNames, oldNames;
    std::map<juce::String, std::vector<size_t>> oldOfName;

    for (auto& slice : after.slices)
        ++newNames[nameOnScreen (slice)];

    for (size_t j = 0; j < before.slices.size(); ++j)
    {
        oldOfName[before.slices[j].name].push_back (j);

        if (! before.slices[j].departed)
            ++oldNames[nameOnScreen (before.slices[j])];
    }

    for (size_t i = 0; i < after.slices.size(); ++i)
    {
        const auto& slice = after.slices[i];

        // A name repeated on its new screen tells nothing, so such a slice is left for the area
        // pass.
        if (slicePairs[i] >= 0 || newNames.at (nameOnScreen (slice)) != 1)
            continue;

        const auto newScreen = screenIndex (after.screens, slice.screen);
        const auto oldScreen = newScreen >= 0 ? screenPairs[(size_t) newScreen] : -1;
        // When the new screen has no pair, the new screen's own uid is used, so only departed
        // slices can match there.
        const auto oldScreenUid = oldScreen >= 0 ? before.screens[(size_t) oldScreen].uid : slice.screen;
        const auto onOldScreen = oldNames.find ({ oldScreenUid, slice.name });
        int stage = -1, departed = -1, departedCount = 0;
        const auto named = oldOfName.find (slice.name);

        for (auto j : named != oldOfName.end() ? named->second : noSlices)
        {
            const auto& old = before.slices[j];

            if (! old.departed && oldScreen >= 0 && old.screen == oldScreenUid)
                stage = (int) j;

            // Departed slices count as candidates when they left the continued screen or a screen
            // with the new screen's uid. Only one whose area is unchanged is kept, so a changed
            // area leaves departed at -1 even for a sole candidate.
            if (old.departed && (old.screen == oldScreenUid || old.screen == slice.screen))
            {
                ++departedCount;
                departed = old.area == slice.area ? (int) j : departed;
            }
        }

        // The stage slice wins when its name is unique on the old screen and it is still free.
        // Otherwise a sole departed candidate is paired; when its area changed, departed is -1 and
        // pairSlice ignores it.
        if (stage >= 0 && onOldScreen != oldNames.end() && onOldScreen->second == 1 && ! sliceTaken[(size_t) stage])
            pairSlice (i, stage);
        else if (departedCount == 1)
            pairSlice (i, departed);
    }
}

void Pairing::pairSlicesByArea()
{
    // The last pass, for slices still unpaired: the area must be unique among new slices and among
    // stage slices.
    for (size_t i = 0; i < after.slices.size(); ++i)
        if (slicePairs[i] < 0)
            pairSlice (i, stageSliceOfUniqueArea (i));
}
} // namespace

SliceMatching::SliceMatching (const Reading& before, const Reading& after)
{
    // Pairing does all its work in its constructor and holds references to both readings, so it
    // lives only within this call; the results are moved out of it.
    Pairing pairing (before, after);
    slicePairs = std::move (pairing.slicePairs);
    screenPairs = std::move (pairing.screenPairs);
}
