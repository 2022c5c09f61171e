#pragma once

#include <juce_core/juce_core.h>

/** Where updates come from and whom they must be signed by.

    The server address comes from the build (QUILLMERE_UPDATE_URL) and may be
    overridden at run time by the environment variable of the same name. The
    public key comes from the build (QUILLMERE_UPDATE_PUBLIC_KEY). Tests build
    their own settings instead. */
struct UpdateSettings
{
    /** Base address of the update server; empty when none is configured. */
    juce::String baseAddress;

    /** Base64 Ed25519 public key that every downloaded archive must be signed with. */
    juce::String publicKey;

    /** The folder that receives the new version; empty means the folder worked out
        from the running executable (which must sit where an installation does). */
    juce::File installFolder;

    /** The process that must have ended before the new version starts; 0 means this one. */
    int processToOutlive = 0;

    /** Asks the application to quit once the new version is about to start; runs on the
        message thread. Empty means the running JUCE application is asked. */
    std::function<void()> requestQuit;

    /** The settings of the running program. */
    static UpdateSettings fromBuildAndEnvironment();

    /** The address of the update document, or an empty URL when no server is configured. */
    juce::URL documentAddress() const;

    /** Product number naming this program on the update server. */
    static constexpr int productNumber = 7;
};

/** True for https addresses, and for http on loopback hosts (127.0.0.0/8, localhost, [::1]). */
bool isAllowedUpdateAddress (const juce::String& address);
