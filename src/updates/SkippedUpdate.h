#pragma once

#include <juce_core/juce_core.h>

/** The update version that the user chose to skip: the "version" attribute of
    the "skip" entry of the preferences file. Only the automatic check heeds it. */
namespace SkippedUpdate
{
/** The skipped version in the preferences file; empty when there is none or the file can't be read. */
juce::String read (const juce::File& preferencesFile);

/** Records the version as skipped, keeping every other entry of the file. */
bool remember (const juce::File& preferencesFile, const juce::String& version);

/** Whether a found update is offered: always on request, and on the automatic
    check unless it is the skipped version. */
bool shouldOffer (bool silent, const juce::String& version, const juce::String& skippedVersion);
}
