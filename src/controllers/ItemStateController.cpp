/*
 * Holds the uid sets as plain arrays. select clears the selection on request, makes a lone uid the
 * range anchor and adds or removes each uid, reporting whether anything changed. setItemState
 * toggles one uid in any set, and uidsToValueTree writes uids out as "item" nodes.
 */
#include "ItemStateController.h"

bool ItemStateController::select (const juce::Array<juce::int64>& uidsToChange, bool add, bool clearFirst)
{
    const auto uids = uidsToChange; // the caller may pass the selection itself
    bool changed = false;

    if (clearFirst)
    {
        changed = ! selected.isEmpty();
        selected.clear();
    }

    if (uids.size() == 1)
        anchor = uids.getFirst();

    for (auto uid : uids)
    {
        if (add)
            changed = selected.addIfNotAlreadyThere (uid) || changed;
        else
            changed = selected.removeAllInstancesOf (uid) > 0 || changed;
    }

    return changed;
}

void ItemStateController::setItemState (juce::Array<juce::int64>& set, juce::int64 uid, bool on)
{
    if (on)
        set.addIfNotAlreadyThere (uid);
    else
        set.removeAllInstancesOf (uid);
}

juce::ValueTree ItemStateController::uidsToValueTree (juce::ValueTree list, const juce::Array<juce::int64>& uids)
{
    for (auto uid : uids)
    {
        juce::ValueTree item ("item");
        item.setProperty ("id", uid, nullptr);
        list.addChild (item, 0, nullptr);
    }

    return list;
}
