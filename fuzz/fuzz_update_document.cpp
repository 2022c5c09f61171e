// Feeds arbitrary text to the reader of the update server's document.
#include "updates/UpdateDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int) size);

    for (auto* running : { "1.3.0", "0.0.0", "99999999999.1" })
    {
        const auto result = UpdateDocument::evaluate (text, running);
        (void) result;
    }

    // The versions compared directly, split as bytes, when they are ASCII. The framework's
    // string functions overrun a string of malformed UTF-8 when they cut it up; the
    // program hands downloaded text only to the XML reader, whose results reach the
    // comparison through the evaluation above.
    const auto* bytes = reinterpret_cast<const char*> (data);
    if (std::any_of (bytes, bytes + size, [] (char c) { return (unsigned char) c >= 0x80; }))
        return 0;

    const auto* newline = static_cast<const char*> (std::memchr (bytes, '\n', size));
    const auto firstLength = newline != nullptr ? (size_t) (newline - bytes) : size;
    const auto restStart = juce::jmin (size, firstLength + 1);
    UpdateDocument::isNewerVersion (juce::String (std::string (bytes, firstLength)),
                                    juce::String (std::string (bytes + restStart, size - restStart)));
    return 0;
}
