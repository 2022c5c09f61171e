/*
 * Runs each XML text through ParseWalk, a reader that copies the parser's cursor moves without
 * building a tree, and hands the text to juce::XmlDocument only when the walk's verdict is safe.
 * Any other verdict becomes a short reason through refusal. parseFile reads the bytes through
 * BoundedFile, decodes them and then takes the same path. The walk works on UTF-32 code points, so
 * each step of pos is one character. The number helpers read and write without the locale:
 * readInteger saturates instead of overflowing, formatNumber fixes the classic locale, and
 * toFiniteFloat turns out-of-range values into 0.
 */
#include "XmlFiles.h"
#include "BoundedFile.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace XmlFiles
{
namespace
{
    // Nesting deeper than this gives tooDeep. The root counts as depth 1, so the 257th nested
    // level is the first one refused. refusal quotes the same number in its message.
    constexpr int maximumDepth = 256;

    /** Walks a text the way JUCE 7's XmlDocument reads it, building nothing, to find
        what the parser can't survive: a processing instruction followed by text inside
        an element sends it round the same spot for ever, every nesting level costs it a
        stack frame, and a character reference cut off by the end of the text makes it
        read past its buffer. Entities declared by the file itself are refused too: their
        text would be parsed again, out of this walk's sight. */
    class ParseWalk
    {
    public:
        // Only safe lets parseText go on to the real parser. Every loop checks stopped(), so any
        // other verdict ends the walk where it was found.
        enum class Verdict { safe, endless, tooDeep, overrun, ownEntities };

        explicit ParseWalk (std::u32string textToWalk) : text (std::move (textToWalk)) {}

        // Follows the parser's order: leading blanks, comments and instructions, an optional
        // header, an optional DOCTYPE, then one root element. Nothing after the root is walked.
        // When the text ends early, as with an empty text or an unclosed header, the verdict stays
        // safe and the real parser reports the failure.
        Verdict walkDocument()
        {
            if (text.empty())
                return verdict;

            skipSpaceCommentsAndInstructions();

            if (startsWith (U"<?xml"))
            {
                const auto headerEnd = text.find (U"?>", pos);

                if (headerEnd == std::u32string::npos)
                    return verdict;

                pos = headerEnd + 2;
                skipSpaceCommentsAndInstructions();
            }

            if (startsWith (U"<!DOCTYPE") && ! walkDoctype())
                return verdict;

            readElement (1);
            return verdict;
        }

    private:
        static constexpr auto npos = std::u32string::npos;

        // Gives 0 past the end. This keeps every lookahead such as at (pos + 3) within bounds, and
        // 0 doubles as the end marker the walk tests for.
        char32_t at (size_t i) const { return i < text.size() ? text[i] : 0; }
        bool stopped() const { return verdict != Verdict::safe; }

        bool startsWith (const char32_t* prefix) const
        {
            // The pos <= size test keeps compare from throwing; a tail shorter than the prefix
            // just compares unequal.
            return pos <= text.size() && text.compare (pos, std::char_traits<char32_t>::length (prefix), prefix) == 0;
        }

        static bool isIdentifierChar (char32_t c)
        {
            return juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) c)
                   || c == '_' || c == '-' || c == ':' || c == '.';
        }

        size_t endOfToken (size_t from) const
        {
            while (isIdentifierChar (at (from)))
                ++from;

            return from;
        }

        // At the end it stays where it is and sets outOfData instead of stepping past the text.
        char32_t readNextChar()
        {
            const auto c = at (pos);

            if (c == 0)
                outOfData = true;
            else
                ++pos;

            return c;
        }

        // Skips any mix of blanks, comments and instructions. For example, "  <!--a--><?p?> <r/>"
        // leaves pos at "<r". Reaching the end, or an opener with no close, sets outOfData.
        void skipSpaceCommentsAndInstructions()
        {
            for (;;)
            {
                while (pos < text.size() && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) text[pos]))
                    ++pos;

                if (at (pos) == 0)
                {
                    outOfData = true;
                    return;
                }

                if (at (pos) != '<')
                    return;

                const bool comment = at (pos + 1) == '!' && at (pos + 2) == '-' && at (pos + 3) == '-';
                const bool instruction = at (pos + 1) == '?';

                if (! comment && ! instruction)
                    return;

                pos += comment ? 4 : 2;
                const auto close = text.find (comment ? U"-->" : U"?>", pos);

                if (close == npos)
                {
                    outOfData = true;
                    return;
                }

                pos = close + (comment ? 3 : 2);
            }
        }

        // Counts angle brackets from just after "<!DOCTYPE", so declarations inside it nest. In
        // "<!DOCTYPE r [<!ELEMENT r ANY>]>" the count goes 1, 2, 1, 0 and stops at the final '>'.
        // The copy is lowercased so that "<!ENTITY" is found in any case. A DOCTYPE cut off by the
        // end returns false with the verdict still safe.
        bool walkDoctype()
        {
            pos += 9;
            const auto start = pos;

            for (int open = 1; open > 0;)
            {
                const auto c = readNextChar();

                if (outOfData)
                    return false;

                open += c == '<' ? 1 : (c == '>' ? -1 : 0);
            }

            std::u32string doctype;

            for (auto i = start; i < pos; ++i)
                doctype.push_back ((char32_t) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) text[i]));

            if (doctype.find (U"<!entity") != npos)
                verdict = Verdict::ownEntities;

            return ! stopped();
        }

        // One element with everything inside it; false where the parser finds none.
        bool readElement (int depth)
        {
            skipSpaceCommentsAndInstructions();

            if (outOfData || at (pos) != '<')
                return false;

            ++pos;
            auto nameEnd = endOfToken (pos);

            // With no name right after '<', blanks, comments and instructions are skipped once and
            // the name is looked for again. Only a second miss means no element.
            if (nameEnd == pos)
            {
                skipSpaceCommentsAndInstructions();
                nameEnd = endOfToken (pos);

                if (nameEnd == pos)
                    return false;
            }

            pos = nameEnd;

            // Checked only after the name is consumed, matching where pos stands when the parser
            // would recurse.
            if (depth > maximumDepth)
            {
                verdict = Verdict::tooDeep;
                return false;
            }

            while (! stopped())
            {
                skipSpaceCommentsAndInstructions();
                const auto c = at (pos);

                if (c == '/' && at (pos + 1) == '>')
                {
                    pos += 2;
                    break;
                }

                if (c == '>')
                {
                    ++pos;
                    readChildren (depth);
                    break;
                }

                // Anything that is not '/>', '>' or an attribute name ends the tag's walk. Even
                // then, readElement still reports that an element was begun.
                if (! isIdentifierChar (c))
                    break;

                pos = endOfToken (pos);
                skipSpaceCommentsAndInstructions();

                if (readNextChar() != '=')
                    break;

                skipSpaceCommentsAndInstructions();

                if (at (pos) != '"' && at (pos) != '\'')
                    break;

                readQuotedString();
            }

            return true;
        }

        void readChildren (int depth)
        {
            while (! stopped())
            {
                // before marks where the round begins. It is used to rewind for readText and to
                // detect a round that consumed nothing.
                const auto before = pos;
                skipSpaceCommentsAndInstructions();

                if (outOfData)
                    return;

                if (at (pos) == '<')
                {
                    if (at (pos + 1) == '/')
                    {
                        // A closing tag ends this level without its name being checked. Without a
                        // '>', pos stays on the "</".
                        const auto close = text.find (U'>', pos);

                        if (close != npos)
                            pos = close + 1;

                        return;
                    }

                    // Since at (pos + 1) is '!', pos + 2 lies within the text, so compare can't
                    // throw. A CDATA section without "]]>" ends the walk as out of data.
                    if (at (pos + 1) == '!' && text.compare (pos + 2, 7, U"[CDATA[") == 0)
                    {
                        const auto close = text.find (U"]]>", pos + 9);

                        if (close == npos)
                        {
                            outOfData = true;
                            return;
                        }

                        pos = close + 3;
                    }
                    else if (! readElement (depth + 1))
                    {
                        return;
                    }
                }
                else
                {
                    // Rewinding also undoes a skipped instruction, and readText returns at once on
                    // "<?". So in <a><?p?>x</a> the round ends where it began and is marked
                    // endless below.
                    pos = before;

                    if (! readText (depth))
                        return;
                }

                // The parser would start the next round where this one started.
                if (pos == before && ! outOfData && ! stopped())
                    verdict = Verdict::endless;
            }
        }

        // A run of text up to the next markup; false where the parser stops reading.
        bool readText (int depth)
        {
            // Reads characters, comments and references until a '<' that does not open a comment.
            // It returns true there, leaving pos on the '<'.
            for (;;)
            {
                const auto c = at (pos);

                if (c == '<')
                {
                    if (at (pos + 1) != '!' || at (pos + 2) != '-' || at (pos + 3) != '-')
                        return true;

                    const auto close = text.find (U"-->", pos + 4);

                    if (close == npos)
                    {
                        outOfData = true;
                        return false;
                    }

                    pos = close + 3;
                    continue;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return false;
                }

                if (c == '&')
                {
                    const auto entity = readEntity();

                    if (stopped())
                        return false;

                    // The parser reads such an entity's text as elements of its own.
                    if (entity.size() > 1 && entity[0] == '<')
                        walkEntityText (entity, depth);

                    if (stopped())
                        return false;

                    continue;
                }

                // Plain text runs to the next '<', '&' or the end. The next round then decides
                // what to do with that character.
                while (at (pos) != '<' && at (pos) != '&' && at (pos) != 0)
                    ++pos;
            }
        }

        // A fresh walk reads the entity text as a run of elements, counting from depth + 1, so
        // nesting through entities adds to the limit. It stops at the first spot where no element
        // is found. Its verdict is then copied over this walk's verdict.
        void walkEntityText (const std::u32string& entity, int depth)
        {
            ParseWalk inner (entity);

            while (! inner.stopped() && inner.readElement (depth + 1))
            {
            }

            verdict = inner.verdict;
        }

        void readQuotedString()
        {
            // The opening quote is read here, and only the same quote character ends the value.
            const auto quote = readNextChar();

            while (! outOfData && ! stopped())
            {
                const auto c = readNextChar();

                if (c == quote)
                    return;

                // As the parser does, also when it met the end of the text.
                if (pos > 0)
                    --pos;

                if (c == '&')
                {
                    readEntity();
                    continue;
                }

                for (;;)
                {
                    const auto character = at (pos);

                    if (character == quote)
                    {
                        ++pos;
                        return;
                    }

                    if (character == '&')
                        break;

                    if (character == 0)
                    {
                        outOfData = true;
                        return;
                    }

                    ++pos;
                }
            }
        }

        // At an "&": moves past the reference and gives the text it stands for.
        std::u32string readEntity()
        {
            ++pos;

            // The five predefined names match in any letter case, so "&QUOT;" counts as one.
            for (auto* name : { U"amp;", U"quot;", U"apos;", U"lt;", U"gt;" })
            {
                const auto length = std::char_traits<char32_t>::length (name);

                if (matchesIgnoringCase (name, length))
                {
                    pos += length;
                    return U"&";   // one character: never read as markup
                }
            }

            if (at (pos) == '#')
            {
                ++pos;

                if (at (pos) == 'x' || at (pos) == 'X')
                {
                    ++pos;

                    // Hex digits are read until ';', a non-hex character, or a ninth digit. For
                    // example, "&#x41;" stops on the ';', which the step below moves past.
                    for (int digits = 0; at (pos) != ';'; ++pos)
                        if (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) at (pos)) < 0 || ++digits > 8)
                            break;

                    // The parser steps over what ended the digits, the end of the text too.
                    if (at (pos) == 0)
                        verdict = Verdict::overrun;

                    ++pos;
                    return U"#";
                }

                // The decimal loop counts any character, digit or not, until ';' or a thirteenth
                // character. It returns at the end of the text without stepping past it, so a
                // cut-off decimal reference is not an overrun.
                if (at (pos) >= '0' && at (pos) <= '9')
                {
                    for (int digits = 0;; ++pos)
                    {
                        if (at (pos) == 0)
                            return U"#";

                        if (at (pos) == ';' || ++digits > 12)
                            break;
                    }

                    ++pos;
                    return U"#";
                }

                // "&#" followed by neither 'x' nor a digit reads as a plain '&'.
                return U"&";
            }

            // An unknown name runs to the next ';' anywhere later in the text, markup included.
            // With no ';' left, the walk ends as out of data.
            const auto semicolon = text.find (U';', pos);

            if (semicolon == npos)
            {
                outOfData = true;
                return U"&";
            }

            // Without declared entities, an unknown one reads as its own name.
            auto name = text.substr (pos, semicolon - pos);
            pos = semicolon + 1;
            return name;
        }

        bool matchesIgnoringCase (const char32_t* name, size_t length) const
        {
            // Lowercases the text at pos and compares it with a lowercase name. Because at ()
            // gives 0 past the end, a name running past the end simply fails to match.
            for (size_t i = 0; i < length; ++i)
                if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) at (pos + i)) != (juce::juce_wchar) name[i])
                    return false;

            return true;
        }

        std::u32string text;
        size_t pos = 0;
        bool outOfData = false;
        Verdict verdict = Verdict::safe;
    };

    // One char32_t per code point, so positions in the walk count characters, not bytes.
    std::u32string codePoints (const juce::String& text)
    {
        std::u32string result;
        result.reserve ((size_t) text.length());

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            result.push_back ((char32_t) p.getAndAdvance());

        return result;
    }

    // Gives the message for each refusing verdict. safe gives an empty String.
    juce::String refusal (ParseWalk::Verdict verdict)
    {
        switch (verdict)
        {
            case ParseWalk::Verdict::endless:     return "the file holds a processing instruction followed by text inside its elements";
            case ParseWalk::Verdict::tooDeep:     return "the file nests its elements more than " + juce::String (maximumDepth) + " levels deep";
            case ParseWalk::Verdict::overrun:     return "the file ends inside a character reference";
            case ParseWalk::Verdict::ownEntities: return "the file declares entities of its own";
            case ParseWalk::Verdict::safe:        break;
        }

        return {};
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

            // Stops before value * 10 - digit would fall below lowest. For int, "2147483648"
            // reaches -214748364; the last 8 still passes because (lowest + 8) / 10 is -214748364,
            // and the result is lowest. The positive branch below then saturates that to highest.
            if (value < (lowest + digit) / 10)
            {
                value = lowest;
                break;
            }

            value = (IntType) (value * 10 - digit);
        }

        if (negative)
            return value;

        // A positive value is negated back. Only lowest, which has no positive counterpart, falls
        // below -highest, and it saturates to highest.
        return value < -highest ? highest : (IntType) -value;
    }
}

std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, juce::String* error)
{
    // The walk comes first because the failures it looks for happen inside the real parser. The
    // real parse is then given the original String, not the code points.
    const auto verdict = ParseWalk (codePoints (text)).walkDocument();

    if (verdict != ParseWalk::Verdict::safe)
    {
        if (error != nullptr)
            *error = refusal (verdict);

        return {};
    }

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();

    // When the parser leaves no error text of its own, a general reason is given instead.
    if (root == nullptr && error != nullptr)
        *error = document.getLastParseError().isNotEmpty() ? document.getLastParseError()
                                                           : juce::String ("the file holds no XML element");
    return root;
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::int64 mostBytes, juce::String* error)
{
    juce::MemoryBlock bytes;

    // Bytes are read no further than mostBytes before any decoding or parsing happens.
    if (! BoundedFile::read (file, mostBytes, bytes, error))
        return {};

    // Decoded as juce::File::loadFileAsString decodes a file.
    return parseText (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()), error);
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
    // imbue fixes the locale for this stream alone, leaving the global locale as it is.
    out.imbue (std::locale::classic());
    out << value;
    return out.str();
}

float toFiniteFloat (double value)
{
    // NaN fails the comparison, so it gives 0 just as the infinities do. Values in range are
    // narrowed as usual.
    return std::abs (value) <= (double) FLT_MAX ? (float) value : 0.0f;
}

float readFloat (const juce::String& text)
{
    // The double is bounded through toFiniteFloat, so "1e40" reads as 0.
    return toFiniteFloat (text.getDoubleValue());
}
}
