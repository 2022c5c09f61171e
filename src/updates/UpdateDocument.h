#pragma once

#include "updates/VersionCheckResult.h"

/** Reading the update server's document and comparing versions. */
namespace UpdateDocument
{
inline const juce::String noInfoMessage = "I couldn't get the latest update info...";
inline const juce::String noLatestMessage = "There doesn't seem to be any latest version available. Like, at all...";
inline const juce::String upToDateMessage = "You're running the latest version... Also, your hair looks beautiful today!";
inline const juce::String noServerMessage = "This copy of Quillmere has no update server set, so it can't look for a newer version.";

/** The value of the "os" attribute that marks this platform's download. */
juce::String platformName();

/** True when latest is newer than running, comparing major, minor and patch as numbers. */
bool isNewerVersion (const juce::String& running, const juce::String& latest);

/** The outcome of a check where no update server is configured. */
VersionCheckResult notConfigured();

/** Evaluates the text of an update document against the running version. */
VersionCheckResult evaluate (const juce::String& documentText, const juce::String& runningVersion);
}
