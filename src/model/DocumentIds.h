#pragma once

#include <juce_core/juce_core.h>

/** Types of the document root's children, shared by every reader and writer of the
    document. Other node and property names are written where they are used. */
namespace DocumentIds
{
inline const juce::Identifier arenaScreens { "arenaScreens" };
inline const juce::Identifier looks { "looks" };
inline const juce::Identifier state { "state" };
inline const juce::Identifier bgImage { "bgImage" };
inline const juce::Identifier assFile { "assFile" };
inline const juce::Identifier departedSlices { "departedSlices" };
}
