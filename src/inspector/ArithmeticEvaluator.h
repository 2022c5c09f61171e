#pragma once

#include <optional>
#include <string>

/** Evaluates the arithmetic typed into a number field ("1920/2", "(100+20)*3", "2^3",
    "1e3") in double precision and gives the result as a float. Reads numbers with an
    optional exponent, + - * / ^, parentheses, blanks and the constants pi, epsilon (1e-6)
    and inf; nothing else, so that no text is read as another number than it says. Gives
    nothing for text that does not read as one such expression and for results that are
    not finite floats. Never throws. */
namespace ArithmeticEvaluator
{
enum class Failure
{
    none,
    unreadable,
    notFinite
};

/** The value of the text; when there is none and failure is given, it tells why. With
    ',' as the decimal separator a comma reads as a decimal point (the point still reads);
    with '.' a comma makes the text unreadable. */
std::optional<float> evaluate (const std::string& text, Failure* failure = nullptr, char decimalSeparator = '.');

/** The decimal separator of the user's number format, ',' or '.'; read once. */
char userDecimalSeparator();
}
