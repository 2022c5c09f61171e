#include "ArithmeticEvaluator.h"

#include <muParser.h>

#include <cmath>
#include <limits>

namespace ArithmeticEvaluator
{
std::optional<float> evaluate (const std::string& text, Failure* failure)
{
    auto fail = [failure] (Failure reason) -> std::optional<float>
    {
        if (failure != nullptr)
            *failure = reason;

        return std::nullopt;
    };

    double result = 0.0;

    try
    {
        mu::Parser parser;
        parser.DefineConst ("pi", 3.14159265358979323846);
        parser.DefineConst ("epsilon", 1e-6);
        parser.DefineConst ("inf", std::numeric_limits<double>::infinity());
        parser.SetExpr (text);

        // Several comma-separated results are not one number.
        int results = 0;
        auto* values = parser.Eval (results);

        if (results != 1)
            return fail (Failure::unreadable);

        result = values[0];
    }
    catch (...)
    {
        return fail (Failure::unreadable);
    }

    // Checked before the conversion, which is undefined for doubles beyond float's range.
    if (! std::isfinite (result) || std::abs (result) > std::numeric_limits<float>::max())
        return fail (Failure::notFinite);

    const auto value = static_cast<float> (result);

    if (failure != nullptr)
        *failure = Failure::none;

    return value;
}
}
