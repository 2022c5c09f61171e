#pragma once

#include "sidebar/DeferredDeletion.h"
#include "sidebar/FoldableComponent.h"
#include "sidebar/SliceButtonComponent.h"
#include "stage/ChildOrder.h"

#include <deque>
#include <unordered_map>

/** Small helpers shared by the side bar's lists. */
namespace ListRows
{
/** The uid that a row carries in its component ID. */
inline juce::int64 uidOf (const juce::Component& c)
{
    return c.getComponentID().getLargeIntValue();
}

inline void setUid (juce::Component& c, juce::int64 uid)
{
    c.setComponentID (juce::String (uid));
}

/** The uids of model items, in their order. */
template <typename Items>
juce::Array<juce::int64> uidsOf (const Items& items)
{
    juce::Array<juce::int64> uids;

    for (auto* item : items)
        uids.add (item->uid);

    return uids;
}

/** Brings the list's rows of type Row in step with the uids, in their order, and
    returns them. The row of a uid still there stays, so a press held on it goes on
    whatever happens around it; make (uid) adds the row of a new one; every other row of
    type Row is disposed of, also when uids repeat. Other children keep their places,
    except last, which follows the rows. A list already in order is not touched. */
template <typename Row, typename Make>
juce::Array<Row*> keepInStep (juce::Component& list, const juce::Array<juce::int64>& uids, Make&& make,
                              juce::Component* last = nullptr)
{
    // A uid listed twice takes its rows in list order, one each.
    std::unordered_map<juce::int64, std::deque<Row*>> former;

    for (auto* child : list.getChildren())
        if (auto* row = dynamic_cast<Row*> (child))
            former[uidOf (*row)].push_back (row);

    juce::Array<Row*> rows;

    for (auto uid : uids)
    {
        if (auto found = former.find (uid); found != former.end() && ! found->second.empty())
        {
            rows.add (found->second.front());
            found->second.pop_front();
        }
        else
        {
            rows.add (make (uid));
        }
    }

    for (auto& gone : former)
        for (auto* row : gone.second)
            DeferredDeletion::dispose (row);

    ChildOrder order (list);

    for (auto* row : rows)
        order.toFront (*row);

    if (last != nullptr)
        order.toFront (*last);

    order.apply();
    return rows;
}

/** Sets the highlight, lock and eye of a row from the item-state sets, without notification. */
template <typename States>
void showStates (SliceButtonComponent& row, juce::int64 uid, const States& states)
{
    row.nameButton.setToggleState (states.selected.contains (uid), juce::dontSendNotification);
    row.lockButton->setToggleState (states.locked.contains (uid), juce::dontSendNotification);
    row.eyeButton->setToggleState (! states.hidden.contains (uid), juce::dontSendNotification);
}

/** Shows or hides one icon and lays the row out again. */
inline void showIcon (SliceButtonComponent& row, juce::Component& icon, bool shouldShow)
{
    icon.setVisible (shouldShow);
    row.resized();
}

/** Whether the keyboard modifiers are exactly those given. */
inline bool onlyKeys (juce::ModifierKeys::Flags flags)
{
    const auto keys = juce::ModifierKeys::currentModifiers.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;
    return keys == flags;
}

/** Whether a fold around the row hides it (the row's own fold leaves it shown). */
inline bool isFoldedAway (const juce::Component& row)
{
    for (auto* c = row.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* container = dynamic_cast<const FoldableComponent*> (c); container != nullptr && container->folded)
            return true;

    return false;
}

/** The uids of the rows from the pressed one to the anchor's, in list order (a Shift
    range), leaving out the rows a fold hides: what the user can't see is not selected.
    Just the pressed row when the anchor is not listed. */
template <typename Row>
juce::Array<juce::int64> rangeToAnchor (const juce::Array<Row*>& rows, const Row& pressed, juce::int64 anchor)
{
    const int a = rows.indexOf (const_cast<Row*> (&pressed));
    int b = a;

    for (int i = 0; i < rows.size(); ++i)
        if (uidOf (*rows[i]) == anchor)
        {
            b = i;
            break;
        }

    juce::Array<juce::int64> range;

    for (int i = juce::jmax (0, juce::jmin (a, b)); i <= juce::jmax (a, b); ++i)
        if (rows[i] == &pressed || ! isFoldedAway (*rows[i]))
            range.add (uidOf (*rows[i]));

    return range;
}

/** The clicked uid and, when two or more items are selected, the selected rows' uids:
    what a row's lock or eye acts on. */
template <typename Row>
juce::Array<juce::int64> clickedAndSelected (juce::int64 clicked, const juce::Array<Row*>& rows,
                                             const juce::Array<juce::int64>& selected)
{
    juce::Array<juce::int64> uids { clicked };

    if (selected.size() >= 2)
        for (auto* row : rows)
            if (selected.contains (uidOf (*row)))
                uids.add (uidOf (*row));

    return uids;
}
}
