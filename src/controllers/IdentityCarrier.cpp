#include "IdentityCarrier.h"

#include "model/DocumentIds.h"

namespace
{
using Moved = std::function<juce::Array<juce::int64> (juce::int64)>;

/** The set with each moved id in its place, each id once. */
void moveIds (juce::Array<juce::int64>& set, const Moved& moved)
{
    juce::Array<juce::int64> result;

    for (auto uid : set)
    {
        const auto now = moved (uid);

        if (now.isEmpty())
            result.addIfNotAlreadyThere (uid);
        else
            for (auto id : now)
                result.addIfNotAlreadyThere (id);
    }

    set.swapWith (result);
}

void moveId (juce::int64& uid, const Moved& moved)
{
    if (const auto now = moved (uid); ! now.isEmpty())
        uid = now.getFirst();
}

// In place: the history's steps add and remove a list's children by index. Only ids that
// stood for several items add entries, which happens when a stored stage is first opened.
void moveList (juce::ValueTree list, const juce::Identifier& property, const Moved& moved)
{
    for (int i = list.getNumChildren(); --i >= 0;)
    {
        auto entry = list.getChild (i);
        const auto now = moved ((juce::int64) entry[property]);

        if (now.isEmpty())
            continue;

        entry.setProperty (property, now.getFirst(), nullptr);

        for (int n = 1; n < now.size(); ++n)
        {
            juce::ValueTree another (entry.getType());
            another.setProperty (property, now[n], nullptr);
            list.addChild (another, i + n, nullptr);
        }
    }
}
}

void IdentityCarrier::move (const Moved& moved, ItemStateController& states, const juce::OwnedArray<Look>& looks,
                            juce::ValueTree document)
{
    for (auto* set : { &states.selected, &states.folded, &states.locked, &states.hidden })
        moveIds (*set, moved);

    moveId (states.anchor, moved);

    for (auto* look : looks)
    {
        if (look->scaler != 0)
            moveId (look->scaler, moved);

        for (auto* focal : look->focals)
            moveIds (focal->excluded, moved);
    }

    for (auto list : document.getChildWithName (DocumentIds::state))
        moveList (list, "id", moved);

    for (auto look : document.getChildWithName (DocumentIds::looks))
    {
        if (look.hasProperty ("scaler"))
            if (const auto now = moved ((juce::int64) look["scaler"]); ! now.isEmpty())
                look.setProperty ("scaler", now.getFirst(), nullptr);

        for (auto focal : look.getChildWithName ("focals"))
            moveList (focal.getChildWithName ("focal").getChildWithName ("excluded"), "uid", moved);
    }
}

void IdentityCarrier::carry (const Moves& moves, ItemStateController& states, const juce::OwnedArray<Look>& looks,
                             juce::ValueTree document)
{
    if (moves.empty())
        return;

    move ([&moves] (juce::int64 uid)
          {
              const auto found = moves.find (uid);
              return found != moves.end() ? found->second : juce::Array<juce::int64>();
          },
          states, looks, document);

    Reading reading { serial++, {} };

    for (auto& [from, to] : moves)
        if (to.size() == 1)
            reading.ids[from] = to.getFirst();

    if (reading.ids.empty())
        return;

    idsRemembered += reading.ids.size();
    readings.push_back (std::move (reading));

    while (idsRemembered > mostRemembered && readings.size() > 1)
    {
        idsRemembered -= readings.front().ids.size();
        readings.pop_front();
    }
}

juce::int64 IdentityCarrier::idNow (juce::int64 uid, juce::uint64 since) const
{
    // One reading after another: an id given up before the step may name another item now.
    for (auto& reading : readings)
        if (reading.serial >= since)
            if (const auto next = reading.ids.find (uid); next != reading.ids.end())
                uid = next->second;

    return uid;
}

void IdentityCarrier::followHistory (ItemStateController& states, const juce::OwnedArray<Look>& looks,
                                     juce::ValueTree document, const std::function<bool (juce::int64)>& isLive) const
{
    if (readings.empty())
        return;

    move ([&] (juce::int64 uid)
          {
              if (isLive (uid))
                  return juce::Array<juce::int64>();

              const auto now = idNow (uid, 0);
              return now != uid ? juce::Array<juce::int64> { now } : juce::Array<juce::int64>();
          },
          states, looks, document);
}

void IdentityCarrier::forgetHistory()
{
    readings.clear();
    idsRemembered = 0;
}
