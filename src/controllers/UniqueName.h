#pragma once

#include <juce_core/juce_core.h>

/** A name that is not among existing: an empty name becomes fallback, and while the
    name is taken its trailing number counts up ("Look 3" -> "Look 4", "Take 09" ->
    "Take 10"), a trailing "0" becomes "1", and a name without a number gets " 2". */
juce::String makeUniqueName (juce::String name, const juce::StringArray& existing, const juce::String& fallback);
