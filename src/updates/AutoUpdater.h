#pragma once

#include "updates/DownloadAndInstallThread.h"
#include "updates/VersionChecker.h"

/** Checks the update server for a newer version, offers it, and installs an
    accepted one. Message thread only. */
class AutoUpdater
{
public:
    /** Uses the running program's settings. */
    AutoUpdater();
    explicit AutoUpdater (UpdateSettings settings);
    ~AutoUpdater();

    /** Starts a check unless one runs; the outcome arrives later on the message thread.
        With silent true only an update that the user has not skipped is offered. */
    void check (bool silent);

private:
    void handleResult (const VersionCheckResult& result, bool silent);

    UpdateSettings settings;

    // Declared in this order so that the installation stops first.
    VersionChecker versionChecker;
    DownloadAndInstallThread installThread;

    JUCE_DECLARE_NON_COPYABLE (AutoUpdater)
};
