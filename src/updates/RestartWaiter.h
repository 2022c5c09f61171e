#pragma once

#include <juce_core/juce_core.h>

/** Starts the newly installed executable once the old process has ended
    (it holds the single-instance lock until then).

    A detached child process waits for the old one, then replaces itself with
    the executable: no shell, no arguments, no inherited pipes or descriptors
    (standard input and output go to /dev/null). */
namespace RestartWaiter
{
/** Gives up waiting after this long, rather than start a second instance. */
constexpr int maxWaitMs = 60000;

/** Returns false when the executable cannot be run or the waiter cannot be started. */
bool launch (int processToOutlive, const juce::File& executable);
}
