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
    std::set<juce::int64> used;
    std::map<juce::int64, int> given;

    for (auto& screen : screens)
    {
        used.insert (*screen.screen.id);
        ++given[*screen.screen.id];

        for (auto& slice : screen.slices)
        {
            used.insert (*slice.id);
            ++given[*slice.id];
        }
    }

    const auto keeps = [&given] (const Item& item) { return *item.id > 0 && given[*item.id] == 1; };
    std::map<juce::String, int> screenNames;

    for (auto& screen : screens)
    {
        screen.ownId = ! keeps (screen.screen);
        screen.screen.own = screen.ownId;

        const auto screenKey = screen.ownId ? joined ({ "name", screen.screen.name, juce::String (screenNames[screen.screen.name]++) })
                                            : joined ({ "file", juce::String (*screen.screen.id) });

        if (screen.ownId)
            *screen.screen.id = freshId ({ "screen", screenKey }, used);

        // Only a slice identical to another (name and area) on its screen is counted.
        std::map<juce::String, int> seen;

        for (auto& slice : screen.slices)
        {
            if (keeps (slice))
                continue;

            const auto sliceKey = joined ({ slice.name, slice.area.toString() });
            *slice.id = freshId ({ "slice", screenKey, sliceKey, juce::String (seen[sliceKey]++) }, used);
            slice.own = true;
        }
    }
}
