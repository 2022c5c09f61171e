#include "StageIds.h"

#include <map>
#include <set>

namespace
{
/** One text for a list of parts; the lengths keep two different lists from reading alike. */
juce::String joined (const juce::StringArray& parts)
{
    juce::String text;

    for (auto& part : parts)
        text << part.length() << ':' << part;

    return text;
}

juce::int64 freshId (const juce::StringArray& parts, std::set<juce::int64>& used)
{
    const auto text = joined (parts);

    for (int attempt = 0;; ++attempt)
    {
        // FNV-1a: the same text gives the same id on every machine and in every run.
        juce::uint64 hash = 14695981039346656037ull;

        for (auto byte : (attempt > 0 ? text + "#" + juce::String (attempt) : text).toStdString())
            hash = (hash ^ (juce::uint8) byte) * 1099511628211ull;

        const auto id = (juce::int64) (hash >> 1);

        if (id != 0 && used.insert (id).second)
            return id;
    }
}
}

void StageIds::giveEveryItemAnIdOfItsOwn (std::vector<Screen>& screens)
{
    std::set<juce::int64> used, taken;

    for (auto& screen : screens)
    {
        used.insert (*screen.screen.id);

        for (auto& slice : screen.slices)
            used.insert (*slice.id);
    }

    // The first item in file order keeps an id the file gives it.
    const auto keeps = [&taken] (const Item& item) { return *item.id > 0 && taken.insert (*item.id).second; };

    struct Pending
    {
        Item* item;
        juce::String key;   // the name, counted when repeated on its screen
    };

    std::vector<juce::String> screenKeys;
    std::vector<std::vector<Pending>> pendingSlices;
    std::map<juce::String, int> screenNames, screensWithKey;

    for (auto& screen : screens)
    {
        screen.ownId = ! keeps (screen.screen);
        screenKeys.push_back (screen.ownId ? joined ({ "name", screen.screen.name, juce::String (screenNames[screen.screen.name]++) })
                                           : joined ({ "file", juce::String (*screen.screen.id) }));

        auto& slices = pendingSlices.emplace_back();
        std::map<juce::String, int> names;

        for (auto& slice : screen.slices)
            if (! keeps (slice))
                slices.push_back ({ &slice, joined ({ slice.name, juce::String (names[slice.name]++) }) });

        for (auto& slice : slices)
            ++screensWithKey[slice.key];
    }

    for (size_t i = 0; i < screens.size(); ++i)
    {
        if (screens[i].ownId)
            *screens[i].screen.id = freshId ({ "screen", screenKeys[i] }, used);

        // A slice whose key no other screen has is known without its screen, so that
        // renaming the screen keeps its id.
        for (auto& slice : pendingSlices[i])
        {
            *slice.item->id = screensWithKey[slice.key] > 1 ? freshId ({ "slice", screenKeys[i], slice.key }, used)
                                                             : freshId ({ "slice", slice.key }, used);
            slice.item->own = true;
        }
    }
}
