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

class IdentityCarrier::StepMark : public juce::UndoableAction
{
public:
    explicit StepMark (IdentityCarrier& owner) : carrier (owner), hold (owner.holdReadings()) {}

    bool perform() override
    {
        // Its first perform is the recording itself, which brings nothing back.
        if (! recorded)
            recorded = true;
        else
            carrier.restoredFrom = hold.reading;

        return true;
    }

    bool undo() override
    {
        carrier.restoredFrom = hold.reading;
        return true;
    }

    int getSizeInUnits() override { return (int) sizeof (*this); }

private:
    IdentityCarrier& carrier;
    const Hold hold;
    bool recorded = false;
};

IdentityCarrier::Hold::Hold (std::shared_ptr<std::multiset<juce::uint64>> held, juce::uint64 from)
    : reading (from), holds (std::move (held))
{
    holds->insert (reading);
}

IdentityCarrier::Hold::~Hold()
{
    holds->erase (holds->find (reading));
}

std::unique_ptr<juce::UndoableAction> IdentityCarrier::markStep()
{
    return std::make_unique<StepMark> (*this);
}

void IdentityCarrier::move (const Moved& moved, const Moved& movedSelection, ItemStateController& states,
                            const juce::OwnedArray<Look>& looks, juce::ValueTree document)
{
    for (auto* set : { &states.folded, &states.locked, &states.hidden })
        moveIds (*set, moved);

    moveIds (states.selected, movedSelection);
    moveId (states.anchor, movedSelection);

    for (auto* look : looks)
    {
        if (look->scaler != 0)
            moveId (look->scaler, moved);

        for (auto* focal : look->focals)
            moveIds (focal->excluded, moved);
    }

    for (auto list : document.getChildWithName (DocumentIds::state))
        moveList (list, "id", list.hasType ("selected") ? movedSelection : moved);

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

    const auto moved = [&moves] (juce::int64 uid)
    {
        const auto found = moves.find (uid);
        return found != moves.end() ? found->second : juce::Array<juce::int64>();
    };

    move (moved, moved, states, looks, document);

    Reading reading { serial++, {} };

    for (auto& [from, to] : moves)
        if (to.size() == 1)
            reading.ids[from] = to.getFirst();

    if (reading.ids.empty())
        return;

    idsRemembered += reading.ids.size();
    readings.push_back (std::move (reading));

    // The newest stays: the stage's places in the document name its ids until the next step.
    const auto oldestHeld = holds->empty() ? serial : *holds->begin();

    while (readings.size() > 1 && (readings.front().serial < oldestHeld || idsRemembered > mostRemembered))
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
                                     juce::ValueTree document, const std::function<bool (juce::int64)>& isLive)
{
    const auto since = std::exchange (restoredFrom, 0);

    if (readings.empty())
        return;

    const auto to = [this] (juce::int64 uid, juce::uint64 from)
    {
        const auto now = idNow (uid, from);
        return now != uid ? juce::Array<juce::int64> { now } : juce::Array<juce::int64>();
    };

    // What stayed in the document was moved when its ids were given again, so no reading since
    // the step gave up an id it names: following every id from there moves only what the step
    // brought back, even to an id another item has taken since.
    const Moved ifGone = [&] (juce::int64 uid) { return isLive (uid) ? juce::Array<juce::int64>() : to (uid, 0); };
    const Moved fromTheStep = [&] (juce::int64 uid) { return to (uid, since); };

    move (since > 0 ? fromTheStep : ifGone, ifGone, states, looks, document);
}

void IdentityCarrier::forgetHistory()
{
    readings.clear();
    idsRemembered = 0;
}
