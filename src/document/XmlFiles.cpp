#include "XmlFiles.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace XmlFiles
{
namespace
{
    /** The index where the root element opens: the first "<" followed by a name
        character, outside comments (declarations and DOCTYPE open with "<?" or "<!"). */
    int findRootStart (const juce::String& text)
    {
        for (int i = text.indexOfChar ('<'); i >= 0; i = text.indexOfChar (i + 1, '<'))
        {
            if (text.substring (i, i + 4) == "<!--")
            {
                auto end = text.indexOf (i + 4, "-->");

                if (end < 0)
                    return -1;

                i = end;
                continue;
            }

            auto next = text[i + 1];

            if (next != '?' && next != '!' && next != '/')
                return i;
        }

        return -1;
    }

    /** JUCE's parser loops for ever on a processing instruction that is followed by text
        inside an element; none of the files we read has one there. */
    bool hasInstructionInsideRoot (const juce::String& text)
    {
        auto rootStart = findRootStart (text);
        return rootStart >= 0 && text.indexOf (rootStart, "<?") >= 0;
    }

    template <typename IntType>
    IntType readInteger (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();
        const bool negative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        // Accumulate as a negative number so that the minimum fits, then saturate.
        constexpr auto lowest = std::numeric_limits<IntType>::lowest();
        constexpr auto highest = std::numeric_limits<IntType>::max();
        IntType value = 0;

        for (;; ++p)
        {
            auto c = *p;

            if (c < '0' || c > '9')
                break;

            auto digit = (IntType) (c - '0');

            if (value < (lowest + digit) / 10)
            {
                value = lowest;
                break;
            }

            value = (IntType) (value * 10 - digit);
        }

        if (negative)
            return value;

        return value < -highest ? highest : (IntType) -value;
    }
}

std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, juce::String* error)
{
    if (hasInstructionInsideRoot (text))
    {
        if (error != nullptr)
            *error = "the file holds a processing instruction inside its elements";

        return {};
    }

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();

    if (root == nullptr && error != nullptr)
        *error = document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                           : juce::String ("the file holds no XML element");
    return root;
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::String* error)
{
    if (! file.existsAsFile())
    {
        if (error != nullptr)
            *error = "the file does not exist";

        return {};
    }

    return parseText (file.loadFileAsString(), error);
}

int readInt (const juce::String& text)
{
    return readInteger<int> (text);
}

juce::int64 readInt64 (const juce::String& text)
{
    return readInteger<juce::int64> (text);
}

juce::String formatNumber (double value)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << value;
    return out.str();
}

float toFiniteFloat (double value)
{
    return std::abs (value) <= (double) FLT_MAX ? (float) value : 0.0f;
}

float readFloat (const juce::String& text)
{
    return toFiniteFloat (text.getDoubleValue());
}
}
