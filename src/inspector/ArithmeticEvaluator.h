#pragma once

#include <optional>
#include <string>

/** Evaluates the arithmetic typed into a number field ("1920/2", "(100+20)*3")
    in double precision and gives the result as a float. Knows the constants pi,
    epsilon (1e-6) and inf. Gives nothing for text that does not read as one
    expression and for results that are not finite floats. Never throws. */
namespace ArithmeticEvaluator
{
enum class Failure
{
    none,
    unreadable,
    notFinite
};

/** The value of the text; when there is none and failure is given, it tells why. */
std::optional<float> evaluate (const std::string& text, Failure* failure = nullptr);
}
