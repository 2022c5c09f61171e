#include "updates/AutoUpdater.h"

AutoUpdater::AutoUpdater() : AutoUpdater (UpdateSettings::fromBuildAndEnvironment())
{
}

AutoUpdater::AutoUpdater (UpdateSettings updateSettings)
    : settings (std::move (updateSettings)),
      versionChecker (settings.documentAddress())
{
    installThread.settings = settings;
}

AutoUpdater::~AutoUpdater() = default;

void AutoUpdater::check (bool silent)
{
    versionChecker.onResult = [this, silent] (VersionCheckResult result) { handleResult (result, silent); };

    if (! versionChecker.isThreadRunning())
        versionChecker.startThread (juce::Thread::Priority::normal);
}

void AutoUpdater::handleResult (const VersionCheckResult&, bool)
{
}
