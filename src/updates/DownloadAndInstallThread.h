#pragma once

#include "updates/InstallLocation.h"
#include "updates/UpdateRequest.h"
#include "updates/UpdateSettings.h"

#include <juce_events/juce_events.h>

class StagedInstall;

/** Downloads an update archive, checks its signature and the version of the program it
    holds, installs it and starts the new version, on a thread of its own. Reports only
    through onProgress and onFinished, which always run on the message thread. Only one
    installation runs at a time in the whole process. */
class DownloadAndInstallThread : public juce::Thread
{
public:
    DownloadAndInstallThread();
    ~DownloadAndInstallThread() override;

    /** Called once the installation has ended: true with empty text once the new
        version is about to start, false with the reason of a failure or cancellation. */
    std::function<void (bool, juce::String)> onFinished;

    /** Called with the stage's text and the fraction done, 0 to 1 (negative while the size is unknown). */
    std::function<void (juce::String, float)> onProgress;

    /** The archive's address, its base64 Ed25519 signature and the version offered; set by start(). */
    juce::URL url;
    juce::String signature;
    juce::String offeredVersion;

    /** Key, install folder, process to outlive and quit request (which runs on the message thread). */
    UpdateSettings settings;

    /** Message thread: starts installing the archive at the address, which must hold the
        program of the version offered. False (and nothing changed) while an installation
        runs anywhere in the process; one that was cancelled ends within a second, and is
        waited for. */
    bool start (const juce::URL& archiveAddress, const juce::String& archiveSignature, const juce::String& version);

    /** Message thread: stops the installation unless the new version is already being started;
        then reports the cancellation once. */
    void cancel();

    void run() override;

    static inline const juce::String downloadFailedMessage = "The download failed. Are you still connected to the Internet?";
    static inline const juce::String notVerifiedMessage = "The downloaded file could not be verified as a Quillmere update, so it was not installed.";
    static inline const juce::String restartFailedMessage = "Couldn't restart the application";
    static inline const juce::String notInstalledMessage = "Quillmere isn't installed where it can update itself.";
    static inline const juce::String cancelledMessage = "You cancelled the update...";

    /** Said of every failure once the archive was in: the running version stays installed. */
    static juce::String keptMessage();

    /** Largest archive that is accepted. */
    static constexpr juce::int64 maxArchiveBytes = 512 * 1024 * 1024;
    static constexpr int connectionTimeoutMs = 5000;

private:
    void downloadAndInstall();
    juce::Result download (juce::MemoryBlock& archive);
    juce::Result verify (const juce::MemoryBlock& archive) const;
    juce::Result unzip (StagedInstall& staged, const juce::MemoryBlock& archive);
    juce::Result checkProgram (const StagedInstall& staged) const;
    juce::Result startProcessAndQuit (StagedInstall& staged);
    bool shouldStop() const;
    bool commit();
    void requestQuit();
    void postProgress (const juce::String& text, float fraction);
    void postFinished (bool ok, const juce::String& message);
    void post (std::function<void()> call);
    bool claimInstallation();
    void releaseInstallation();

    InstallLocation location;

    // Made afresh for each installation on the message thread; cancelled there.
    std::unique_ptr<UpdateRequest> request;

    // Moves on from running exactly once: a cancellation and the start of the new
    // version exclude each other.
    enum Stage { running, cancelled, committed, ended };
    std::atomic<int> stage { ended };
    juce::Result result { juce::Result::fail ("An unknown error occured") };

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (DownloadAndInstallThread)
};
