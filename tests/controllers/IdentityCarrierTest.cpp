#include "controllers/IdentityCarrier.h"
#include "model/DocumentIds.h"

#include <gtest/gtest.h>

namespace
{
juce::ValueTree list (const char* type, std::initializer_list<juce::int64> ids, const char* property = "id")
{
    juce::ValueTree node (type);
    for (auto id : ids)
    {
        juce::ValueTree entry (juce::String (property) == "id" ? "item" : "slice");
        entry.setProperty (property, id, nullptr);
        node.appendChild (entry, nullptr);
    }
    return node;
}

juce::Array<juce::int64> idsOf (const juce::ValueTree& node, const char* property = "id")
{
    juce::Array<juce::int64> ids;
    for (auto child : node)
        ids.add ((juce::int64) child[property]);
    return ids;
}

/** A document with hidden 1, 2, 3, one look bound to screen 10 and a focal excluding 2. */
juce::ValueTree aDocument()
{
    juce::ValueTree document ("Quillmere");
    juce::ValueTree state (DocumentIds::state);
    state.appendChild (list ("hidden", { 1, 2, 3 }), nullptr);
    document.appendChild (state, nullptr);

    juce::ValueTree look ("Look");
    look.setProperty ("scaler", 10, nullptr);
    juce::ValueTree focal ("slice"), options ("focal");
    options.appendChild (list ("excluded", { 2 }, "uid"), nullptr);
    focal.appendChild (options, nullptr);
    juce::ValueTree focals ("focals");
    focals.appendChild (focal, nullptr);
    look.appendChild (focals, nullptr);
    juce::ValueTree looks (DocumentIds::looks);
    looks.appendChild (look, nullptr);
    document.appendChild (looks, nullptr);
    return document;
}
}

// What named an id names the ids its item has now, in the model and in the document, each
// list keeping its length and order (the history's steps add and remove entries by index),
// but for an id several items were given in its place.
TEST (IdentityCarrier, MovesTheStatesInPlaceInTheModelAndTheDocument)
{
    auto document = aDocument();
    ItemStateController states;
    states.hidden = { 1, 2, 3 };
    states.selected = { 2 };
    states.anchor = 2;
    juce::OwnedArray<Look> looks;
    auto* look = looks.add (new Look());
    look->scaler = 10;
    look->focals.add (new FocalSlice())->excluded = { 2, 7 };

    IdentityCarrier carrier;
    carrier.carry ({ { 2, { 20 } }, { 10, { 11 } }, { 3, { 30, 31 } } }, states, looks, document);

    EXPECT_EQ (states.hidden, (juce::Array<juce::int64> { 1, 20, 30, 31 }));
    EXPECT_EQ (states.selected, (juce::Array<juce::int64> { 20 }));
    EXPECT_EQ (states.anchor, 20);
    EXPECT_EQ (look->scaler, 11);
    EXPECT_EQ (look->focals[0]->excluded, (juce::Array<juce::int64> { 20, 7 }));

    const auto stored = document.getChildWithName (DocumentIds::state).getChildWithName ("hidden");
    EXPECT_EQ (idsOf (stored), (juce::Array<juce::int64> { 1, 20, 30, 31 }));
    const auto storedLook = document.getChildWithName (DocumentIds::looks).getChild (0);
    EXPECT_EQ ((juce::int64) storedLook["scaler"], 11);
    EXPECT_EQ (idsOf (storedLook.getChild (0).getChild (0).getChild (0).getChild (0), "uid"), (juce::Array<juce::int64> { 20 }));

    // An undo brings back what named the old ids: what names nothing now follows.
    stored.getChild (0).setProperty ("id", 2, nullptr);
    stored.getChild (1).setProperty ("id", 3, nullptr);
    ItemStateController restored;
    restored.hidden = { 2, 3 };
    carrier.followHistory (restored, looks, document, [] (juce::int64 uid) { return uid == 3; });
    EXPECT_EQ (restored.hidden, (juce::Array<juce::int64> { 20, 3 })) << "3 was given to two: it follows neither";
    EXPECT_EQ (idsOf (stored), (juce::Array<juce::int64> { 20, 3, 30, 31 }));
}

// A step follows its slices through the readings after it, one after another, and never
// through an id given up before it, which may name another item since. The readings are
// remembered while a step of the history may need them, however many ids they gave again,
// and then forgotten but for the newest.
TEST (IdentityCarrier, FollowsTheIdsGivenAgainSinceAStepWhileTheStepIsInTheHistory)
{
    ItemStateController states;
    juce::OwnedArray<Look> looks;
    juce::ValueTree document ("Quillmere");
    IdentityCarrier carrier;

    const auto stepBefore = carrier.nextReading();
    auto markOfTheStep = carrier.markStep();
    carrier.carry ({ { 1, { 2 } } }, states, looks, document);
    const auto stepBetween = carrier.nextReading();
    carrier.carry ({ { 2, { 3 } } }, states, looks, document);

    EXPECT_EQ (carrier.idNow (1, stepBefore), 3);
    EXPECT_EQ (carrier.idNow (2, stepBefore), 3);
    EXPECT_EQ (carrier.idNow (1, stepBetween), 1) << "1 was given up before the step";
    EXPECT_EQ (carrier.idNow (7, stepBefore), 7);

    // Relinks of a large stage, each giving every slice another id.
    for (juce::int64 relink = 1; relink <= 3; ++relink)
    {
        IdentityCarrier::Moves moves;
        for (juce::int64 k = 0; k < 3000; ++k)
            moves[relink * 100000 + k] = { (relink + 1) * 100000 + k };
        carrier.carry (moves, states, looks, document);
    }

    EXPECT_EQ (carrier.idNow (1, stepBefore), 3) << "the step is still in the history";
    EXPECT_EQ (carrier.idNow (100007, stepBefore), 400007);

    markOfTheStep.reset();
    carrier.carry ({ { 400007, { 500007 } } }, states, looks, document);
    EXPECT_EQ (carrier.remembered(), 1u) << "no step needs the others";

    carrier.forgetHistory();
    EXPECT_EQ (carrier.remembered(), 0u);
}

// What an undo or redo brings back names the ids of its step's reading: it follows from
// there, even to an id another item took since, while an id given to that item after the
// step stays its own. Without a mark only what names nothing follows.
TEST (IdentityCarrier, AStateAStepBringsBackFollowsFromTheStepsReading)
{
    juce::OwnedArray<Look> looks;
    juce::ValueTree document ("Quillmere");
    IdentityCarrier carrier;
    ItemStateController states;
    const auto isLive = [] (juce::int64 uid) { return uid == 1 || uid == 2; };

    auto before = carrier.markStep();
    before->perform();
    carrier.carry ({ { 1, { 2 } } }, states, looks, document);   // and a new item is given 1
    auto after = carrier.markStep();
    after->perform();

    for (auto [mark, undo, expected] : { std::tuple { before.get(), true, 2 }, std::tuple { before.get(), false, 2 },
                                         std::tuple { after.get(), true, 1 }, std::tuple { after.get(), false, 1 } })
    {
        undo ? mark->undo() : mark->perform();
        states.hidden = { 1 };
        states.selected = { 1 };
        carrier.followHistory (states, looks, document, isLive);
        EXPECT_EQ (states.hidden, (juce::Array<juce::int64> { expected }));
        EXPECT_EQ (states.selected, (juce::Array<juce::int64> { 1 })) << "the selection is never brought back";
    }

    states.hidden = { 1 };
    carrier.followHistory (states, looks, document, isLive);
    EXPECT_EQ (states.hidden, (juce::Array<juce::int64> { 1 })) << "no step marked";
}
