/*
 * Checks the conversion of a Transform (affine matrix plus rotation) to and from a "transform"
 * ValueTree. In that tree, "t" holds the six matrix entries as comma-separated text at six
 * significant digits, and "r" holds the rotation as a double. Writing is tested for its format and
 * for non-finite values, reading for how it handles partial or bad text, and both together for
 * round trips through the tree and through its XML. A last test runs both directions under a
 * foreign global locale.
 */
#include "model/Transform.h"

#include <gtest/gtest.h>
#include <locale>
#include <cmath>
#include <limits>

namespace
{
// Builds a tree by hand; a void argument leaves that property out, so cases can omit "t", "r" or
// both.
juce::ValueTree node (const juce::var& t, const juce::var& r = {})
{
    juce::ValueTree tree ("transform");

    if (! t.isVoid())
        tree.setProperty ("t", t, nullptr);

    if (! r.isVoid())
        tree.setProperty ("r", r, nullptr);

    return tree;
}

// Flattens the matrix row by row so a whole transform compares with one EXPECT_EQ.
std::vector<float> matrix (const juce::AffineTransform& a)
{
    return { a.mat00, a.mat01, a.mat02, a.mat10, a.mat11, a.mat12 };
}
}

TEST (TransformNode, WritesSixSignificantDigits)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case { juce::AffineTransform affine; float rotation; const char* t; double r; };
    // The last case puts NaN and both infinities into the matrix and the rotation; each non-finite
    // value is expected to be written as 0.
    const Case cases[] = {
        { {}, 0.0f, "1,0,0,0,1,0", 0.0 },
        { juce::AffineTransform::translation (12345.678f, -46340.5f), 0.0f, "1,0,12345.7,0,1,-46340.5", 0.0 },
        { juce::AffineTransform::scale (1234567.0f, 0.00001f), 0.0f, "1.23457e+06,0,0,0,1e-05,0", 0.0 },
        { juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4), 0.5f,
          "0.707107,-0.707107,0,0.707107,0.707107,0", (double) 0.5f },
        { { nan, inf, -inf, 1, 2, 3 }, inf, "0,0,0,1,2,3", 0.0 },
    };

    for (const auto& c : cases)
    {
        auto tree = transformToValueTree ({ c.affine, c.rotation });
        EXPECT_TRUE (tree.hasType ("transform"));
        // "t" is expected to be the first property written.
        EXPECT_EQ (tree.getPropertyName (0).toString(), "t");
        EXPECT_EQ (tree["t"].toString(), c.t);
        EXPECT_TRUE (tree["r"].isDouble());
        EXPECT_EQ ((double) tree["r"], c.r) << c.t;
    }
}

TEST (TransformNode, ReadsWhatItCanAndZeroesTheRest)
{
    struct Case { juce::ValueTree tree; std::vector<float> m; float r; };
    // Short text leaves the remaining entries at 0 and entries past six are dropped. A field that
    // does not start with a number reads as 0, while " 4x" reads as 4. Non-finite values and 1e39,
    // which is beyond float range, also read as 0, both in "t" and in "r" given as text.
    const Case cases[] = {
        { node ("1,0,5,0,1,7", 0.0), { 1, 0, 5, 0, 1, 7 }, 0.0f },
        { node ("1,0,5"), { 1, 0, 5, 0, 0, 0 }, 0.0f },
        { node ({}, 1.5), { 0, 0, 0, 0, 0, 0 }, 1.5f },
        { juce::ValueTree(), { 0, 0, 0, 0, 0, 0 }, 0.0f },
        { node ("1,2,3,4,5,6,7,8"), { 1, 2, 3, 4, 5, 6 }, 0.0f },
        { node (",,3, 4x,abc,-2"), { 0, 0, 3, 4, 0, -2 }, 0.0f },
        { node ("nan,inf,1e39,-inf,1,2", "nan"), { 0, 0, 0, 0, 1, 2 }, 0.0f },
        { node ("1,0,0,0,1,0", "1e39"), { 1, 0, 0, 0, 1, 0 }, 0.0f },
        { node ("1,0,0,0,1,0", "0.25"), { 1, 0, 0, 0, 1, 0 }, 0.25f },
    };

    for (const auto& c : cases)
    {
        auto t = transformFromValueTree (c.tree);
        EXPECT_EQ (matrix (t.affine), c.m) << c.tree["t"].toString();
        EXPECT_EQ (t.rotation, c.r) << c.tree["t"].toString();
    }
}

TEST (TransformNode, RoundTripsAtStoredPrecision)
{
    Transform t { juce::AffineTransform::rotation (0.3f).translated (46340.123f, 0.5f), 0.3f };
    auto back = transformFromValueTree (transformToValueTree (t));

    auto expected = matrix (t.affine);
    auto actual = matrix (back.affine);

    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR (actual[i], expected[i], std::abs (expected[i]) * 1e-5 + 1e-6);

    // 46340.123 has seven significant digits, so the stored text keeps 46340.1.
    EXPECT_EQ (actual[2], 46340.1f);
    EXPECT_FLOAT_EQ (back.rotation, 0.3f);

    // Through the XML text, as a saved document holds it.
    auto xml = transformToValueTree (t).createXml();
    auto reread = transformFromValueTree (juce::ValueTree::fromXml (*xml));
    // The XML path must give exactly the same floats as the direct tree round trip.
    EXPECT_EQ (matrix (reread.affine), actual);
    EXPECT_FLOAT_EQ (reread.rotation, 0.3f);
}

TEST (TransformNode, IgnoresTheProcessLocale)
{
    // A user locale with a decimal comma and digit grouping must not leak into the text.
    struct CommaPunct : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    // The locale takes ownership of the facet: a decimal comma, with '.' grouping every three
    // digits.
    auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaPunct));

    auto tree = transformToValueTree ({ juce::AffineTransform::translation (12345.5f, 2.25f), 0.0f });
    auto back = transformFromValueTree (tree);

    // Restored straight after the two calls, so the expectations and later tests run under the
    // previous locale.
    std::locale::global (previous);

    EXPECT_EQ (tree["t"].toString(), "1,0,12345.5,0,1,2.25");
    EXPECT_EQ (back.affine.mat02, 12345.5f);
    EXPECT_EQ (back.affine.mat12, 2.25f);
}
