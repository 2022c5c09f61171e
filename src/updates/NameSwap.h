#pragma once

#include <juce_core/juce_core.h>

/** Exchanging the names of two entries of one file system in one step, so that neither
    name is ever empty: renameat2 with RENAME_EXCHANGE on Linux, renamex_np with
    RENAME_SWAP on macOS. */
namespace NameSwap
{
enum class Outcome
{
    swapped,
    unsupported, // the system or the file system can't: the names are as they were
    failed       // the names are as they were
};

/** Swaps the names of a and b, which must both exist. */
Outcome swap (const juce::File& a, const juce::File& b);
}
