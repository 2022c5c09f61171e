#include "sidebar/ListRows.h"

#include <gtest/gtest.h>

namespace
{
struct Row : juce::Component
{
};

/** The list's children back to front, as "r<uid>" for a row, their names for the rest. */
juce::String orderOf (const juce::Component& list)
{
    juce::StringArray names;

    for (auto* child : list.getChildren())
        names.add (dynamic_cast<Row*> (child) != nullptr ? "r" + child->getComponentID() : child->getName());

    return names.joinIntoString (" ");
}
} // namespace

// The child kept after the rows follows them whatever order the list had; one of another
// parent is left where it is; the rest keep their places.
TEST (ListRowsKeepInStep, TheChildKeptLastFollowsTheRows)
{
    struct Case
    {
        const char* what;
        juce::StringArray before;           // "r<uid>" a row, another word a plain child
        juce::Array<juce::int64> uids;
        const char* last;                   // the child kept last; "elsewhere" one of another parent
        const char* after;
    };

    const Case cases[] = {
        { "already in order", { "r1", "r2", "add" }, { 1, 2 }, "add", "r1 r2 add" },
        { "in front of the rows", { "add", "r1", "r2" }, { 1, 2 }, "add", "r1 r2 add" },
        { "between rows that swap", { "r1", "add", "r2" }, { 2, 1 }, "add", "r2 r1 add" },
        { "past a child of another kind", { "add", "r1", "marker" }, { 1 }, "add", "marker r1 add" },
        { "a repeated uid", { "r1", "add" }, { 1, 1 }, "add", "r1 r1 add" },
        { "a new row", { "r1", "add" }, { 1, 3 }, "add", "r1 r3 add" },
        { "no child kept last", { "add", "r1", "r2" }, { 2, 1 }, "", "add r2 r1" },
        { "one of another parent", { "r2", "r1" }, { 1, 2 }, "elsewhere", "r1 r2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Component list, elsewhere;
        juce::OwnedArray<juce::Component> children;
        elsewhere.setName ("elsewhere");

        for (auto& name : c.before)
        {
            auto* child = children.add (name.startsWith ("r") ? static_cast<juce::Component*> (new Row()) : new juce::Component());
            child->setName (name);

            if (name.startsWith ("r"))
                ListRows::setUid (*child, name.substring (1).getLargeIntValue());

            list.addAndMakeVisible (child);
        }

        juce::Component* last = juce::String (c.last) == "elsewhere" ? &elsewhere : nullptr;

        for (auto* child : children)
            if (child->getName() == c.last)
                last = child;

        const auto rows = ListRows::keepInStep<Row> (list, c.uids, [&] (juce::int64 uid)
        {
            auto* row = children.add (new Row());
            ListRows::setUid (*row, uid);
            list.addAndMakeVisible (row);
            return static_cast<Row*> (row);
        }, last);

        EXPECT_EQ (orderOf (list), juce::String (c.after));
        EXPECT_EQ (rows.size(), c.uids.size());
        EXPECT_EQ (elsewhere.getParentComponent(), nullptr);
        list.removeAllChildren();
    }
}
