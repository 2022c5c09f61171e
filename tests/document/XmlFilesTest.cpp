/*
 * Exercises XmlFiles, which parses XML from a file or from text and reads attribute strings as
 * numbers. On any failure, parsing returns null and fills an optional error string. That includes
 * input the parser underneath would loop on, recurse too deeply into or read past the end of. The
 * number readers clamp or zero out-of-range values instead of overflowing, and formatNumber writes
 * six significant digits.
 */
#include "document/XmlFiles.h"

#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <limits>

using namespace testing_support;

TEST (XmlFiles, ParsesFromTextAndNeverPullsOtherFilesIn)
{
    auto secret = writeFixture (testHome().getChildFile ("secret.txt"), "top secret");
    auto ok = writeFixture (testHome().getChildFile ("ok.xml"), "<root a=\"1\"><child/></root>");

    auto root = XmlFiles::parseFile (ok, 1 << 20);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("root"));
    EXPECT_EQ (root->getNumChildElements(), 1);

    const juce::String external = "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret.getFullPathName() + "\">]><r>[&x;]</r>";
    const juce::String system = "<!DOCTYPE r SYSTEM \"" + secret.getFullPathName() + "\"><r>[&x;]</r>";

    // Covers both an external entity declared in an internal subset and an external DTD named by
    // SYSTEM.
    for (auto text : { external, system })
    {
        auto file = writeFixture (testHome().getChildFile ("dtd.xml"), text);
        auto parsed = XmlFiles::parseFile (file, 1 << 20);

        // Refusing the text is also a pass; the test fails only if a parse shows the other file's
        // contents.
        if (parsed != nullptr)
            EXPECT_FALSE (parsed->getAllSubText().contains ("secret")) << text;
    }
}

TEST (XmlFiles, FailuresGiveNullAndAReason)
{
    juce::String error;
    EXPECT_EQ (XmlFiles::parseFile (testHome().getChildFile ("missing.xml"), 1 << 20, &error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());

    // Empty, blank, unclosed and non-XML text must each give null together with a reason.
    for (auto text : { "", "   ", "<open>", "not xml" })
    {
        error = {};
        EXPECT_EQ (XmlFiles::parseText (text, &error), nullptr) << text;
        EXPECT_TRUE (error.isNotEmpty()) << text;
    }

    // A directory counts as a failure, not as empty text.
    EXPECT_EQ (XmlFiles::parseFile (testHome(), 1 << 20), nullptr);
}

TEST (XmlFiles, OnlyWhatTheParserCannotSurviveIsRefused)
{
    // repeatedString is static, so open is simply repeated depth times: nested (2) gives
    // "<a><a></a></a>".
    auto nested = [] (int depth, const juce::String& open = "<a>", const juce::String& close = "</a>")
    {
        return open.repeatedString (open, depth) + close.repeatedString (close, depth);
    };

    struct Case { juce::String text; const char* reason; };
    // Each reason is a fragment the error text must contain, so any rewording of XmlFiles errors
    // has to keep these words.
    const Case refused[] = {
        // The parser underneath never returns from these.
        { "<?\?><S e=\"\"><?\?>v</S>", "processing instruction" },
        { "<a><b/><?pi data?>text</a>", "processing instruction" },
        { "<a>text<?pi?> more</a>", "processing instruction" },
        { "<a><?pi?><!-- note -->text</a>", "processing instruction" },
        { "<a>&<b><?pi?>text</b>;</a>", "processing instruction" },   // an unknown entity's name is parsed again
        { "<a><b ! <?pi?>text</b></a>", "processing instruction" },  // where a broken tag hands back to its parent
        // Each level is a stack frame of the parser.
        { nested (257), "levels deep" },
        { "<r>" + nested (256, "<b>", "</b>") + "</r>", "levels deep" },
        { "<r>&" + nested (256, "<b>", "</b>") + ";</r>", "levels deep" },
        // The parser would read past the end of the text.
        { "<a>&#x", "character reference" },
        { "<a b=\"&#x1F", "character reference" },
        { "<!DOCTYPE a [<!ENTITY e \"<b><?pi?>text</b>\">]><a>&e;</a>", "entities" },
    };

    for (auto& c : refused)
    {
        juce::String error;
        EXPECT_EQ (XmlFiles::parseText (c.text, &error), nullptr) << c.text.substring (0, 80);
        EXPECT_TRUE (error.contains (c.reason)) << c.text.substring (0, 80) << ": " << error;
    }

    struct Accepted { juce::String text; const char* subText; };
    // Processing instructions are accepted before the root, inside a comment, CDATA or attribute,
    // after the root, or directly before an element. A depth of 256 passes, one below the refused
    // 257.
    const Accepted accepted[] = {
        { "<?xml version=\"1.0\"?>\n<!-- <a> --><?style x?><root>&lt;?x?&gt;</root>", "<?x?>" },
        { "<root><!-- <?x?> -->text</root>", "text" },
        { "<root><![CDATA[<?x?>text]]></root>", "<?x?>text" },
        { "<root a=\"<?x?>text\">inside</root><?x?>after the end", "inside" },
        { "<root><?x?><b>text</b><?y?>  <c/></root>", "text" },
        { "<root>&#x3C;&#60;</root>", "<<" },
        { nested (256), "" },
    };

    for (auto& c : accepted)
    {
        auto root = XmlFiles::parseText (c.text);
        ASSERT_NE (root, nullptr) << c.text.substring (0, 80);
        // getAllSubText joins the text of all descendants, so the 256-deep case yields none, and
        // the CDATA case keeps "<?x?>" as plain text.
        EXPECT_EQ (root->getAllSubText(), c.subText) << c.text.substring (0, 80);
    }
}

TEST (XmlFiles, IntegersReadLikeAtoiWithoutOverflow)
{
    constexpr auto intMax = std::numeric_limits<int>::max();
    constexpr auto intMin = std::numeric_limits<int>::min();
    constexpr auto longMax = std::numeric_limits<juce::int64>::max();
    constexpr auto longMin = std::numeric_limits<juce::int64>::min();

    struct Case { const char* text; int asInt; juce::int64 asInt64; };
    // The reader skips leading spaces, takes one sign only if digits follow it directly, and stops
    // at the first non-digit, so "3.9" reads 3 and "- 5" reads 0. Values past the limits stick at
    // them: "2147483648" reads as intMax but stays 2147483648 in 64 bits.
    const Case cases[] = {
        { "42", 42, 42 },
        { "  -17px", -17, -17 },
        { "+8", 8, 8 },
        { "", 0, 0 },
        { "abc", 0, 0 },
        { "- 5", 0, 0 },
        { "3.9", 3, 3 },
        { "2147483647", intMax, 2147483647LL },
        { "2147483648", intMax, 2147483648LL },
        { "-2147483648", intMin, -2147483648LL },
        { "-2147483649", intMin, -2147483649LL },
        { "9223372036854775807", intMax, longMax },
        { "9223372036854775808", intMax, longMax },
        { "-9223372036854775808", intMin, longMin },
        { "-99999999999999999999999", intMin, longMin },
        { "123456789012345678901234567890", intMax, longMax },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (XmlFiles::readInt (c.text), c.asInt) << c.text;
        EXPECT_EQ (XmlFiles::readInt64 (c.text), c.asInt64) << c.text;
    }
}

TEST (XmlFiles, NumbersAreFiniteAndWrittenInTheClassicNotation)
{
    EXPECT_EQ (XmlFiles::readFloat ("1.5e2"), 150.0f);
    EXPECT_EQ (XmlFiles::readFloat (" -0.25 "), -0.25f);
    // 1e39 is beyond the largest float, so it reads as 0 rather than infinity, just as NaN and inf
    // do.
    EXPECT_EQ (XmlFiles::readFloat ("1e39"), 0.0f);
    EXPECT_EQ (XmlFiles::readFloat ("-1e39"), 0.0f);
    EXPECT_EQ (XmlFiles::readFloat ("nan"), 0.0f);
    EXPECT_EQ (XmlFiles::readFloat ("inf"), 0.0f);
    EXPECT_EQ (XmlFiles::toFiniteFloat (std::numeric_limits<double>::quiet_NaN()), 0.0f);

    struct Case { double value; const char* text; };
    // Output follows printf's %g with six significant digits. It switches to exponent form when
    // the exponent is below -4 or at least 6, so 1e-07 stays "1e-07" and 1234567 becomes
    // "1.23457e+06". The sign of -0 is kept.
    const Case cases[] = {
        { 46340.5, "46340.5" }, { 1.0, "1" }, { 1e-07, "1e-07" }, { 12345.678, "12345.7" },
        { 1234567.0, "1.23457e+06" }, { -0.0, "-0" }, { 0.70710678, "0.707107" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (XmlFiles::formatNumber (c.value), c.text);
}
