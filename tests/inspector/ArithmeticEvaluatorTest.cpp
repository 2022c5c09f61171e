/*
 * Checks ArithmeticEvaluator::evaluate against two tables of text. In the first, each row must
 * read to an exact float; in the second, each row must be refused with a given Failure reason.
 * Every row passes a Failure out-parameter preset to the opposite outcome, so each expectation
 * proves that evaluate wrote the reason itself and did not leave it as it was. A second test
 * passes a comma as the decimal separator and compares the returned optional whole, so a refusal
 * is expected as nullopt.
 */
#include "inspector/ArithmeticEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>

using ArithmeticEvaluator::Failure;

// Rows cover precedence and associativity. "2+3*4" gives 14, "2-3-4" reads as (2-3)-4 = -5 and
// "8/4/2" as (8/4)/2 = 1. "-2^2" gives -4, so the power binds tighter than a leading sign.
TEST (ArithmeticEvaluator, Grammar)
{
    const struct
    {
        const char* text;
        float value;
    } readable[] = {
        { "1920/2", 960.0f },
        { "(100+20)*3", 360.0f },
        { "2+3*4", 14.0f },
        { "2-3-4", -5.0f },
        { "8/4/2", 1.0f },
        { "-3", -3.0f },
        { "+3", 3.0f },
        { "2--3", 5.0f },
        { "2*-3", -6.0f },
        { "2*+3", 6.0f },   // one sign after an operator reads; two do not (below)
        { "-(-3)", 3.0f },
        { "3.", 3.0f },
        { "-(2+3)", -5.0f },
        { ".5", 0.5f },
        { "1e+06", 1e6f },
        { "3.4e+38", 3.4e38f },
        { "1.5e-05", 1.5e-5f },
        { "-0", 0.0f },
        { "10/3", 10.0f / 3.0f },
        { "0.1+0.2", 0.3f },
        { "pi", 3.14159265f },
        { "epsilon", 1e-6f },
        { "1/inf", 0.0f },
        { "1e+30*1e+30/1e+30", 1e30f }, // computed in double, so the middle may overflow a float
        { "1e3", 1000.0f },
        { "2.5E-1", 0.25f },
        { "2^3", 8.0f },
        { "2^-1", 0.5f },
        { "-2^2", -4.0f },
        { " 1 + 2 ", 3.0f },
    };

    for (auto& c : readable)
    {
        // Preset to unreadable, so the expected none shows that evaluate clears the reason on
        // success.
        Failure failure = Failure::unreadable;
        const auto result = ArithmeticEvaluator::evaluate (c.text, &failure);
        // ASSERT ends the test at the first unread row, before the dereference below could touch
        // an empty optional.
        ASSERT_TRUE (result.has_value()) << c.text;
        EXPECT_EQ (*result, c.value) << c.text;
        EXPECT_EQ (failure, Failure::none) << c.text;
    }

    // unreadable marks text that does not parse. notFinite marks text that parses but whose value
    // is infinite or not a number, as in "1/0", or "1e+30*1e+30", which overflows a float.
    const struct
    {
        const char* text;
        Failure failure;
    } failing[] = {
        { "", Failure::unreadable },
        { "-", Failure::unreadable },
        { "1+", Failure::unreadable },
        { "(1", Failure::unreadable },
        { "1)", Failure::unreadable },
        { "()", Failure::unreadable },
        { "1..2", Failure::unreadable },
        { "--3", Failure::unreadable },
        { "+-3", Failure::unreadable },
        { "2---3", Failure::unreadable },
        { "1.2.3", Failure::unreadable },
        { "2(3)", Failure::unreadable },
        { "(1)(2)", Failure::unreadable },
        { "*2", Failure::unreadable },
        { "1,2", Failure::unreadable },       // no thousands separator, no list of values
        { "1,500", Failure::unreadable },
        { "nan", Failure::unreadable },
        { "x", Failure::unreadable },
        { "1x3", Failure::unreadable },
        { "1e400", Failure::unreadable },
        { "2e", Failure::unreadable },
        { "1 000", Failure::unreadable },
        // What the parser knows beyond arithmetic is no number a field means.
        { "sin(1)", Failure::unreadable },
        { "1<2", Failure::unreadable },
        { "1?2:3", Failure::unreadable },
        { "_pi", Failure::unreadable },
        { "1;2", Failure::unreadable },
        { "1\xc2\xb7" "2", Failure::unreadable },
        { "1/0", Failure::notFinite },
        { "-1/0", Failure::notFinite },
        { "0/0", Failure::notFinite },
        { "inf", Failure::notFinite },
        { "1e+30*1e+30", Failure::notFinite },
        { "3.4e+38*10", Failure::notFinite },
        { "1e+300*1e+300", Failure::notFinite },
    };

    for (auto& c : failing)
    {
        // Preset to none, so the expected reason must have been written by evaluate.
        Failure failure = Failure::none;
        EXPECT_FALSE (ArithmeticEvaluator::evaluate (c.text, &failure).has_value()) << c.text;
        EXPECT_EQ (failure, c.failure) << c.text;
    }

    EXPECT_FALSE (ArithmeticEvaluator::evaluate ("1/0").has_value()) << "the reason is optional";
}

// Where the user's decimal separator is a comma, a comma reads as a decimal point and
// the point still reads; nowhere is a comma read as a thousands separator.
TEST (ArithmeticEvaluator, DecimalComma)
{
    const struct
    {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        { "1,5", 1.5f },
        { "1,5*2", 3.0f },
        { "1,5e3", 1500.0f },
        { "1.5", 1.5f },
        { "1,500", 1.5f },
        { "1,2,3", std::nullopt },
        { "1,,5", std::nullopt },
    };

    // With ',' as separator "1,500" reads as 1.5, while the Grammar table refuses it under the
    // default separator. A second comma, as in "1,2,3" or "1,,5", is still refused.
    for (auto& c : cases)
        EXPECT_EQ (ArithmeticEvaluator::evaluate (c.text, nullptr, ','), c.value) << c.text;
}
