#pragma once

#include <juce_core/juce_core.h>

/** What one version check found; handed around by value. */
struct VersionCheckResult
{
    enum Status
    {
        updateAvailable = 0,
        upToDate = 1,
        failed = 2,
        notConfigured = 3 // this build names no update server
    };

    int status = failed;
    juce::String message;   // shown for every status but updateAvailable
    juce::String version;   // the latest release's version text
    juce::String body;      // the latest release's notes
    juce::URL url;          // the latest release's archive for this platform
    juce::String signature; // base64 Ed25519 signature of that archive
};
