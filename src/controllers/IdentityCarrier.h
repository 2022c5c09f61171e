#pragma once

#include "controllers/ItemStateController.h"
#include "model/Look.h"

#include <deque>
#include <functional>
#include <map>

/** Moves what the show keys by a screen's or a slice's id from the ids the items had to
    the ids a reading of the setup gave them: the hidden, locked, folded and selected sets
    and the anchor, the focals' excluded slices and the looks' screens, in the model and in
    the document at once. The document is written without the undo manager and no list is
    reordered or shortened, so the steps of the history still fit it.

    Those steps hold the ids of their time. The carrier remembers the ids given again, each
    reading's under a serial of its own, so that a step of the stage follows its slices to
    their ids now, and so that states an undo or redo brings back follow too. It remembers
    only so many: the oldest readings go first. */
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

    /** The id that the item this id named since that reading has now. */
    juce::int64 idNow (juce::int64 uid, juce::uint64 since) const;

    /** After an undo or redo: the states the document holds again may name ids that were
        given again after they were recorded. Each that names nothing now (isLive is false)
        follows to the id its item has now, in the model and the document. */
    void followHistory (ItemStateController& states, const juce::OwnedArray<Look>& looks, juce::ValueTree document,
                        const std::function<bool (juce::int64)>& isLive) const;

    /** No step of the history is left to name an id of before. */
    void forgetHistory();

    /** How many ids given again are remembered at most. */
    static constexpr size_t mostRemembered = 4096;

    size_t remembered() const { return idsRemembered; }

private:
    struct Reading
    {
        juce::uint64 serial;
        std::map<juce::int64, juce::int64> ids;
    };

    using Moved = std::function<juce::Array<juce::int64> (juce::int64)>;

    static void move (const Moved& moved, ItemStateController& states, const juce::OwnedArray<Look>& looks,
                      juce::ValueTree document);

    std::deque<Reading> readings;
    juce::uint64 serial = 1;
    size_t idsRemembered = 0;
};
