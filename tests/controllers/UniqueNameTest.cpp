/*
 * Tests makeUniqueName against a table. A free name is kept as it is. A taken name has its
 * trailing number raised until it is free, or gets " 2" when it has none, and an empty name takes
 * the fallback first. Counting keeps zero padding but grows past it, goes beyond 64 bits, and
 * reads "-3" as minus three, so "Item-3" becomes "Item-2" and "Item-1" becomes "Item0".
 */
#include "controllers/UniqueName.h"

#include <gtest/gtest.h>

TEST (UniqueName, Table)
{
    struct Case { const char* name; juce::StringArray existing; const char* expected; };
    const Case cases[] = {
        { "Look 3", { "Look 1", "Look 3" }, "Look 4" },
        { "Look 3", { "Look 3", "Look 4" }, "Look 5" },
        { "Look 3", { "Look 1" }, "Look 3" },               // free names stay
        { "Focal", { "Focal" }, "Focal 2" },
        { "Focal", { "Focal", "Focal 2" }, "Focal 3" },
        { "Take 09", { "Take 09" }, "Take 10" },
        { "Take 009", { "Take 009" }, "Take 010" },
        { "Take 99", { "Take 99" }, "Take 100" },
        { "Take 0", { "Take 0" }, "Take 1" },
        { "Take 00", { "Take 00" }, "Take 01" },
        { "look 3", { "Look 3" }, "look 3" },               // case-sensitive
        { "", { "New Name" }, "New Name 2" },                 // fallback, then counted
        { "", {}, "New Name" },
        { "Item-3", { "Item-3" }, "Item-2" },                 // a negative number counts up
        { "Item-1", { "Item-1" }, "Item0" },
        { "Item-01", { "Item-01" }, "Item0" },
        { "Big 99999999999999999999", { "Big 99999999999999999999" }, "Big 100000000000000000000" },
        { "Big 2147483647", { "Big 2147483647" }, "Big 2147483648" },
    };

    for (auto& c : cases)
        EXPECT_EQ (makeUniqueName (c.name, c.existing, "New Name"), juce::String (c.expected)) << c.name;
}

// With "Look 0" to "Look 199" all taken, the search must count 200 steps, and a number past 32
// bits must still go up by one.
TEST (UniqueName, EndsForLongRunsOfTakenNames)
{
    juce::StringArray existing;

    for (int i = 0; i < 200; ++i)
        existing.add ("Look " + juce::String (i));

    existing.add ("Look 4294967296");
    EXPECT_EQ (makeUniqueName ("Look 0", existing, "x"), "Look 200");
    EXPECT_EQ (makeUniqueName ("Look 4294967296", existing, "x"), "Look 4294967297");
}
