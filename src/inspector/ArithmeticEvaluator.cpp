#include "ArithmeticEvaluator.h"

#include <muParser.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <locale>

#if defined(__APPLE__)
 #include <CoreFoundation/CoreFoundation.h>
#endif

namespace ArithmeticEvaluator
{
namespace
{
bool isDigit (char c) { return std::isdigit (static_cast<unsigned char> (c)) != 0; }
bool isLetter (char c) { return std::isalpha (static_cast<unsigned char> (c)) != 0; }

/** Whether the text holds only the tokens a number field reads. The parser knows more
    (functions, comparisons, logic, its own constants), none of which a field means. */
bool holdsOnlyArithmetic (const std::string& text)
{
    const std::string operators = "+-*/^() \t";
    size_t i = 0;

    while (i < text.size())
    {
        const char c = text[i];

        if (isDigit (c) || c == '.')
        {
            while (i < text.size() && (isDigit (text[i]) || text[i] == '.'))
                ++i;

            // An exponent belongs to its number: "1e3", "2.5E-4".
            auto exponent = i;
            if (exponent < text.size() && (text[exponent] == 'e' || text[exponent] == 'E'))
            {
                ++exponent;
                if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
                    ++exponent;
                if (exponent < text.size() && isDigit (text[exponent]))
                {
                    i = exponent;
                    while (i < text.size() && isDigit (text[i]))
                        ++i;
                }
            }
        }
        else if (isLetter (c))
        {
            auto end = i;
            while (end < text.size() && isLetter (text[end]))
                ++end;

            const auto word = text.substr (i, end - i);
            if (word != "pi" && word != "epsilon" && word != "inf")
                return false;

            i = end;
        }
        else if (operators.find (c) != std::string::npos)
        {
            ++i;
        }
        else
        {
            return false;
        }
    }

    return true;
}
}

std::optional<float> evaluate (const std::string& typed, Failure* failure, char decimalSeparator)
{
    auto fail = [failure] (Failure reason) -> std::optional<float>
    {
        if (failure != nullptr)
            *failure = reason;

        return std::nullopt;
    };

    // Where the comma is the decimal separator it has no other meaning here.
    auto text = typed;
    if (decimalSeparator == ',')
        for (auto& c : text)
            if (c == ',')
                c = '.';

    if (! holdsOnlyArithmetic (text))
        return fail (Failure::unreadable);

    double result = 0.0;

    try
    {
        mu::Parser parser;
        parser.DefineConst ("pi", 3.14159265358979323846);
        parser.DefineConst ("epsilon", 1e-6);
        parser.DefineConst ("inf", std::numeric_limits<double>::infinity());
        parser.SetExpr (text);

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

char userDecimalSeparator()
{
    static const char separator = []
    {
       #if defined(__APPLE__)
        // A program opened from the Finder has no locale variables: the system's settings tell.
        UniChar c = '.';
        if (auto locale = CFLocaleCopyCurrent())
        {
            auto sep = static_cast<CFStringRef> (CFLocaleGetValue (locale, kCFLocaleDecimalSeparator));
            if (sep != nullptr && CFStringGetLength (sep) > 0)
                c = CFStringGetCharacterAtIndex (sep, 0);
            CFRelease (locale);
        }
        return c == ',' ? ',' : '.';
       #else
        try
        {
            return std::use_facet<std::numpunct<char>> (std::locale ("")).decimal_point() == ',' ? ',' : '.';
        }
        catch (...)
        {
            // The environment names a locale the system lacks.
            return '.';
        }
       #endif
    }();

    return separator;
}
}
