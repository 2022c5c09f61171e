// Feeds arbitrary text to the reader of the update server's document.
#include "updates/UpdateDocument.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int) size);

    for (auto* running : { "1.3.0", "0.0.0", "99999999999.1" })
    {
        const auto result = UpdateDocument::evaluate (text, running);
        (void) result;
    }

    UpdateDocument::isNewerVersion (text.upToFirstOccurrenceOf ("\n", false, false),
                                    text.fromFirstOccurrenceOf ("\n", false, false));
    return 0;
}
