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

    // Split as bytes, each part copied to memory of its own: the framework's substring
    // functions overrun a string that holds invalid UTF-8, and it reads UTF-16 text as
    // aligned (as the reader's downloaded text always is).
    const auto* bytes = reinterpret_cast<const char*> (data);
    const auto* newline = static_cast<const char*> (std::memchr (bytes, '\n', size));
    const auto firstLength = newline != nullptr ? (size_t) (newline - bytes) : size;
    const juce::MemoryBlock first (bytes, firstLength);
    const juce::MemoryBlock rest (bytes + juce::jmin (size, firstLength + 1), size - juce::jmin (size, firstLength + 1));
    UpdateDocument::isNewerVersion (juce::String::createStringFromData (first.getData(), (int) first.getSize()),
                                    juce::String::createStringFromData (rest.getData(), (int) rest.getSize()));
    return 0;
}
