/*
 * Stores the skipped update version among the preferences and decides whether a found update is
 * offered.
 */
#include "updates/SkippedUpdate.h"
#include "document/PreferencesFile.h"

namespace SkippedUpdate
{
juce::String read (const juce::File& preferencesFile)
{
    return PreferencesFile::getEntry (preferencesFile, "skip", "version");
}

bool remember (const juce::File& preferencesFile, const juce::String& version)
{
    return PreferencesFile::setEntry (preferencesFile, "skip", "version", version);
}

bool shouldOffer (bool silent, const juce::String& version, const juce::String& skippedVersion)
{
    // Only a silent check that finds exactly the skipped, non-empty version offers nothing.
    return ! silent || skippedVersion.isEmpty() || version != skippedVersion;
}
}
