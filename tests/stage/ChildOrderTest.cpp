/*
 * Tests ChildOrder, which collects toFront and toBack requests for a parent's children and carries
 * them out in apply(). Each case replays the same steps through ChildOrder on one Family and
 * through juce's own calls on another; both must end in the same order, and CountingParent shows
 * how many moves apply made.
 */
#include "stage/ChildOrder.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// A parent that counts how often its children were reordered.
struct CountingParent : juce::Component
{
    // Each reorder of the parent's children counts one change.
    void childrenChanged() override { ++changes; }
    int changes = 0;
};

// Six children named A to F, in that order from back to front.
struct Family
{
    Family()
    {
        for (auto name : { "A", "B", "C", "D", "E", "F" })
        {
            children.push_back (std::make_unique<juce::Component> (name));
            parent.addChildComponent (*children.back());
        }
        // The six addChildComponent calls were counted too, so the count is reset.
        parent.changes = 0;
    }

    // Letter to index: 'A' is 0, 'F' is 5.
    juce::Component& operator[] (char name) { return *children[(size_t) (name - 'A')]; }

    juce::String order() const
    {
        juce::String text;
        for (auto* child : parent.getChildren())
            text << child->getName();
        return text;
    }

    CountingParent parent;
    std::vector<std::unique_ptr<juce::Component>> children;
};
} // namespace

TEST (ChildOrder, EndsAsTheCallsWouldAndMovesOnlyWhatIsOutOfPlace)
{
    // Each step is a child's name, lower case for toBack, upper case for toFront.
    struct Case { const char* steps; const char* order; int moves; };
    // Worked case "DFb": D to the front gives ABCEFD, F gives ABCEDF, b gives BACEDF. F ends where
    // it started, so only D and B move, which counts as 2.
    const Case cases[] = {
        { "",          "ABCDEF", 0 },
        { "fedcba",    "ABCDEF", 0 },   // every child to the back, largest last: as it was
        { "EF",        "ABCDEF", 0 },
        { "a",         "ABCDEF", 0 },
        { "C",         "ABDEFC", 1 },
        { "f",         "FABCDE", 1 },
        { "abcdef",    "FEDCBA", 5 },
        { "DFb",       "BACEDF", 2 },
    };

    for (const auto& c : cases)
    {
        Family planned, direct;
        ChildOrder order (planned.parent);

        for (auto* s = c.steps; *s != 0; ++s)
        {
            // The letter's case picks the direction, and the upper-case letter picks the child.
            const auto name = (char) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) *s);
            const bool front = *s == name;

            if (front)
            {
                order.toFront (planned[name]);
                // false keeps the direct calls from moving keyboard focus.
                direct[name].toFront (false);
            }
            else
            {
                order.toBack (planned[name]);
                direct[name].toBack();
            }
        }

        order.apply();
        EXPECT_EQ (planned.order(), c.order) << c.steps;
        EXPECT_EQ (direct.order(), c.order) << c.steps;
        // Only ChildOrder is held to the move count; the direct calls may move more.
        EXPECT_EQ (planned.parent.changes, c.moves) << c.steps;
    }
}

TEST (ChildOrder, IgnoresComponentsOfOtherParents)
{
    Family family;
    juce::Component stranger;
    ChildOrder order (family.parent);
    // A component of no parent is skipped, and it is not adopted either.
    order.toFront (stranger);
    order.toBack (family['D']);
    order.apply();
    EXPECT_EQ (family.order(), "DABCEF");
    EXPECT_EQ (stranger.getParentComponent(), nullptr);
}
