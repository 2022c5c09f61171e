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
// through an id given up before it, which may name another item since. Only the newest
// readings' ids are remembered.
TEST (IdentityCarrier, FollowsTheIdsGivenAgainSinceAStepAndRemembersOnlyTheNewest)
{
    ItemStateController states;
    juce::OwnedArray<Look> looks;
    juce::ValueTree document ("Quillmere");
    IdentityCarrier carrier;

    const auto stepBefore = carrier.nextReading();
    carrier.carry ({ { 1, { 2 } } }, states, looks, document);
    const auto stepBetween = carrier.nextReading();
    carrier.carry ({ { 2, { 3 } } }, states, looks, document);

    EXPECT_EQ (carrier.idNow (1, stepBefore), 3);
    EXPECT_EQ (carrier.idNow (2, stepBefore), 3);
    EXPECT_EQ (carrier.idNow (1, stepBetween), 1) << "1 was given up before the step";
    EXPECT_EQ (carrier.idNow (7, stepBefore), 7);

    for (juce::int64 k = 0; k < (juce::int64) IdentityCarrier::mostRemembered; ++k)
        carrier.carry ({ { 1000 + k, { 100000 + k } } }, states, looks, document);

    EXPECT_LE (carrier.remembered(), IdentityCarrier::mostRemembered);
    EXPECT_EQ (carrier.idNow (1, stepBefore), 1) << "the oldest are forgotten";
    EXPECT_EQ (carrier.idNow (1000 + (juce::int64) IdentityCarrier::mostRemembered - 1, stepBefore),
               100000 + (juce::int64) IdentityCarrier::mostRemembered - 1);

    carrier.forgetHistory();
    EXPECT_EQ (carrier.remembered(), 0u);
}
