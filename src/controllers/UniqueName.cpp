#include "UniqueName.h"

namespace
{
bool allZeros (const juce::String& digits)
{
    return digits.containsOnly ("0");
}

// Decimal counting on the digits themselves, so any length works and the width is
// kept: "09" -> "10", "99" -> "100".
juce::String incremented (const juce::String& digits)
{
    juce::String result;
    int i = digits.length();
    bool carry = true;

    while (--i >= 0)
    {
        auto d = digits[i] - '0' + (carry ? 1 : 0);
        carry = d > 9;
        result = juce::String::charToString ((juce::juce_wchar) ('0' + d % 10)) + result;
    }

    return carry ? "1" + result : result;
}

// The digits of a positive number minus one, width kept: "10" -> "09".
juce::String decremented (const juce::String& digits)
{
    juce::String result;
    int i = digits.length();
    bool borrow = true;

    while (--i >= 0)
    {
        auto d = digits[i] - '0' - (borrow ? 1 : 0);
        borrow = d < 0;
        result = juce::String::charToString ((juce::juce_wchar) ('0' + (d + 10) % 10)) + result;
    }

    return result;
}

juce::String nextName (const juce::String& name)
{
    int start = name.length();

    while (start > 0 && juce::CharacterFunctions::isDigit (name[start - 1]))
        --start;

    auto digits = name.substring (start);

    if (digits.isEmpty())
        return name + " 2";

    const bool negative = start > 0 && name[start - 1] == '-' && ! allZeros (digits);

    if (! negative)
        return name.substring (0, start) + incremented (digits);

    // A negative number counts up towards zero: "-3" -> "-2", "-1" -> "0".
    auto magnitude = decremented (digits);

    if (allZeros (magnitude))
        return name.substring (0, start - 1) + "0";

    return name.substring (0, start) + magnitude;
}
}

juce::String makeUniqueName (juce::String name, const juce::StringArray& existing, const juce::String& fallback)
{
    if (name.isEmpty())
        name = fallback;

    // Each step gives a name not tried before, so this ends for any finite list.
    while (existing.contains (name))
        name = nextName (name);

    return name;
}
