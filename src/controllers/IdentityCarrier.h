#pragma once

#include "controllers/ItemStateController.h"
#include "model/Look.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

/** Moves what the show keys by a screen's or a slice's id from the ids the items had to
    the ids a reading of the setup gave them: the hidden, locked, folded and selected sets
    and the anchor, the focals' excluded slices and the looks' screens, in the model and in
    the document at once. The document is written without the undo manager and no list is
    reordered or shortened, so the steps of the history still fit it.

    Those steps hold the ids of their time. The carrier remembers the ids given again, each
    reading's under a serial of its own, so that a step of the stage follows its slices to
    their ids now, and so that states an undo or redo brings back follow too. It remembers
    the readings a step still in the history may need, and the newest; beyond a bound that
    no show comes near the oldest go anyway. */
class IdentityCarrier
{
public:
    /** Each id that changed, with the ids the items it named have now: one, or several when
        a stored stage had given one id to several items. */
    using Moves = std::map<juce::int64, juce::Array<juce::int64>>;

    /** Moves the states along (see above) and remembers the one-to-one moves. */
    void carry (const Moves& moves, ItemStateController& states, const juce::OwnedArray<Look>& looks,
                juce::ValueTree document);

    /** The serial of the next reading: a step recorded now follows the readings from it. */
    juce::uint64 nextReading() const { return serial; }

    /** Keeps the readings from the next one on remembered while it lives: a step of the
        history holds one. It may outlive the carrier. */
    class Hold
    {
    public:
        Hold (std::shared_ptr<std::multiset<juce::uint64>> held, juce::uint64 from);
        ~Hold();

        const juce::uint64 reading;

    private:
        std::shared_ptr<std::multiset<juce::uint64>> holds;

        JUCE_DECLARE_NON_COPYABLE (Hold)
    };

    Hold holdReadings() const { return { holds, serial }; }

    /** The id that the item this id named since that reading has now. */
    juce::int64 idNow (juce::int64 uid, juce::uint64 since) const;

    /** An action for the step that records the states now: undone or redone, it tells the
        carrier the reading the states it brings back were recorded in. */
    std::unique_ptr<juce::UndoableAction> markStep();

    /** After an undo or redo: the states the document holds again may name ids that were
        given again after they were recorded. They follow to the ids their items have now, in
        the model and the document: from the reading of the step undone or redone when it was
        marked, even an id that another item took since; else each that names nothing now
        (isLive is false). The selection, which no undo brings back, only so. */
    void followHistory (ItemStateController& states, const juce::OwnedArray<Look>& looks, juce::ValueTree document,
                        const std::function<bool (juce::int64)>& isLive);

    /** No step of the history is left to name an id of before. */
    void forgetHistory();

    /** How many ids given again are remembered at most, held or not: a bound for the memory. */
    static constexpr size_t mostRemembered = 1 << 16;

    size_t remembered() const { return idsRemembered; }

private:
    struct Reading
    {
        juce::uint64 serial;
        std::map<juce::int64, juce::int64> ids;
    };

    class StepMark;
    using Moved = std::function<juce::Array<juce::int64> (juce::int64)>;

    /** Moves the states the history brings back by one function, the selection by another. */
    static void move (const Moved& moved, const Moved& movedSelection, ItemStateController& states,
                      const juce::OwnedArray<Look>& looks, juce::ValueTree document);

    std::deque<Reading> readings;
    juce::uint64 serial = 1;
    size_t idsRemembered = 0;
    juce::uint64 restoredFrom = 0;   // the reading of the step an undo or redo just acted on; 0: not known
    std::shared_ptr<std::multiset<juce::uint64>> holds = std::make_shared<std::multiset<juce::uint64>>();
};
