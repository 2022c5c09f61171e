#pragma once

#include <juce_core/juce_core.h>

/** The compiled-in icon documents (SVG text), looked up by icon name. */
namespace Icons
{
struct Data
{
    const void* data = nullptr;
    size_t size = 0;

    bool isValid() const noexcept { return data != nullptr && size > 0; }
};

/** The SVG text of an icon by its icon-set name, e.g. "times-circle" or
    "eye-slash"; an invalid Data for a name that is not compiled in. */
Data get (const juce::String& iconName);
}
