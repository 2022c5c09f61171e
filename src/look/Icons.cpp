#include "Icons.h"

#include <QuillmereAssets.h>

namespace Icons
{
Data get (const juce::String& iconName)
{
    // The resource compiler drops the dashes of the file name and appends the extension.
    const auto resourceName = iconName.removeCharacters ("-") + "_svg";
    int size = 0;

    if (auto* data = QuillmereAssets::getNamedResource (resourceName.toRawUTF8(), size))
        return { data, (size_t) size };

    return {};
}
}
