#pragma once

#include "updates/DownloadAndInstallThread.h"
#include "updates/VersionChecker.h"

/** Checks the update server for a newer version, offers it, and installs an
    accepted one with a progress dialog. Message thread only. */
class AutoUpdater
{
public:
    /** Uses the running program's settings. */
    AutoUpdater();
    explicit AutoUpdater (UpdateSettings settings);
    ~AutoUpdater();

    /** Starts a check unless one runs (then only the silent flag is replaced); the
        outcome arrives later on the message thread. With silent true only an update
        that the user has not skipped is offered; otherwise every outcome is shown. */
    void check (bool silent);

    /** True while a check's request runs. */
    bool isChecking() const { return versionChecker.isThreadRunning(); }

    /** Runs on the message thread just before the program quits to let the new
        version start; the owner writes pending changes here. */
    std::function<void()> onBeforeQuit;

    /** Finishes or rolls back an update of the running program that was cut short (a crash,
        a kill, a power cut), so that it starts from a whole installation. Run once at start. */
    static void finishInterruptedUpdate();

    static inline const juce::String offerTitle = "Update available!";

private:
    void handleResult (const VersionCheckResult& result, bool silent);
    void offer (const VersionCheckResult& result);
    void offerAnswered (int button, const VersionCheckResult& result);
    void startInstallation (const VersionCheckResult& result);
    void showProgress (const juce::String& text, float value);
    void installationFinished (bool ok, const juce::String& message);

    // Dialog callbacks may outlive us; they look at this first.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    // Declared in this order so that the installation stops first.
    VersionChecker versionChecker;
    DownloadAndInstallThread installThread;

    JUCE_DECLARE_NON_COPYABLE (AutoUpdater)
};
