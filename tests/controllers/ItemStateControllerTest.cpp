/*
 * Checks the uid lists that ItemStateController keeps. select adds or removes uids, optionally
 * clearing the selection first, returns whether the selection changed and sets anchor.
 * setItemState adds a uid only once and removes every copy of it. uidsToValueTree writes one
 * "item" child per uid, last uid first.
 */
#include "controllers/ItemStateController.h"

#include <gtest/gtest.h>

using Uids = juce::Array<juce::int64>;

TEST (ItemStates, SelectTable)
{
    // Each row gives the selection before the call, the uids passed with the add and clearFirst
    // flags, the expected return, the selection after and the expected anchor. Note that an add
    // that changes nothing expects anchor -1, while a remove that changes nothing still expects
    // the given uid as anchor.
    struct Case { const char* what; Uids before; Uids uids; bool add, clearFirst; bool changed; Uids after; juce::int64 anchor; };
    const Case cases[] = {
        { "add new",               { 1 },    { 2 },    true,  false, true,  { 1, 2 }, 2 },
        { "add already selected",  { 1, 2 }, { 2, 1 }, true,  false, false, { 1, 2 }, -1 },
        { "remove",                { 1, 2 }, { 1 },    false, false, true,  { 2 },    1 },
        { "remove unselected",     { 2 },    { 7 },    false, false, false, { 2 },    7 },
        { "clear and add same",    { 1 },    { 1 },    true,  true,  true,  { 1 },    1 },
        { "clear empty, nothing",  {},       {},       true,  true,  false, {},       -1 },
        { "clear, nothing given",  { 3 },    {},       true,  true,  true,  {},       -1 },
    };

    for (auto& c : cases)
    {
        // A fresh controller per row, so no anchor or selection carries over from the row before.
        ItemStateController states;
        states.selected = c.before;
        EXPECT_EQ (states.select (c.uids, c.add, c.clearFirst), c.changed) << c.what;
        EXPECT_EQ (states.selected, c.after) << c.what;
        EXPECT_EQ (states.anchor, c.anchor) << c.what;
    }
}

TEST (ItemStates, SelectingTheSelectionItselfIsSafe)
{
    ItemStateController states;
    states.selected = { 4, 5 };
    // The selection array itself is passed in with clearFirst set, so the uids must survive the
    // clear: the expected result is { 4, 5 } and a change reported.
    EXPECT_TRUE (states.select (states.selected, true, true));
    EXPECT_EQ (states.selected, Uids ({ 4, 5 }));
}

TEST (ItemStates, SetItemStateAndQueries)
{
    ItemStateController states;
    ItemStateController::setItemState (states.hidden, 9, true);
    // The repeated call must not add a second copy of 9.
    ItemStateController::setItemState (states.hidden, 9, true);
    EXPECT_EQ (states.hidden, Uids ({ 9 }));
    EXPECT_TRUE (states.isHidden (9));

    // The list holds 3 twice, so removing 3 must drop both copies, leaving only 4.
    states.folded = { 3, 3, 4 };
    ItemStateController::setItemState (states.folded, 3, false);
    EXPECT_EQ (states.folded, Uids ({ 4 }));
    EXPECT_FALSE (states.isFolded (3));
    EXPECT_TRUE (states.isFolded (4));
}

TEST (ItemStates, UidsToValueTreeListsLastFirst)
{
    // A uid of 2^40 needs more than 32 bits, so it checks the "id" property keeps the full 64-bit
    // value; children come out reversed, 2^40 first.
    auto list = ItemStateController::uidsToValueTree (juce::ValueTree ("locked"), { 1, 2, (juce::int64) 1 << 40 });

    EXPECT_EQ (list.getType().toString(), "locked");
    ASSERT_EQ (list.getNumChildren(), 3);
    EXPECT_EQ ((juce::int64) list.getChild (0)["id"], (juce::int64) 1 << 40);
    EXPECT_EQ ((juce::int64) list.getChild (1)["id"], 2);
    EXPECT_EQ ((juce::int64) list.getChild (2)["id"], 1);
    EXPECT_EQ (list.getChild (2).getType().toString(), "item");
}
