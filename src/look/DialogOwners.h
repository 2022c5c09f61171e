#pragma once

/** The dialog manager and the current progress dialog are process-wide owners.
    They must be emptied while JUCE is still running, not at process exit. */
namespace DialogOwners
{
/** Arranges, once, for both owners to be emptied when JUCE shuts down. */
void emptyAtShutdown();
}
