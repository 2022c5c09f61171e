#pragma once

#include <juce_data_structures/juce_data_structures.h>

class TavrelController;

/** The mapping data that the companion mapping plug-in reads, as a "data" tree.
    Placeholder: an empty tree until the mapping is built. */
juce::ValueTree buildVertexData (const TavrelController& controller);
