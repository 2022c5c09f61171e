// Feeds arbitrary text to the reader of the update server's document.
#include "updates/UpdateDocument.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int) size);

    for (auto* running : { "1.3.0", "0.0.0", "99999999999.1" })
    {
        const auto result = UpdateDocument::evaluate (text, running);
        (void) result;
    }

    // Split as bytes: the framework's substring functions overrun a string that holds
    // invalid UTF-8, which the reader of the document never cuts up that way.
    const auto* bytes = reinterpret_cast<const char*> (data);
    const auto* newline = static_cast<const char*> (std::memchr (bytes, '\n', size));
    const auto firstLength = newline != nullptr ? (size_t) (newline - bytes) : size;
    const auto rest = newline != nullptr ? size - firstLength - 1 : 0;
    UpdateDocument::isNewerVersion (juce::String::createStringFromData (bytes, (int) firstLength),
                                    juce::String::createStringFromData (bytes + size - rest, (int) rest));
    return 0;
}
