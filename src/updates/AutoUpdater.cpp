/*
 * Drives an update from check to installation on the message thread. The checker's result goes to
 * handleResult, which either reports it or offers the update. An accepted offer starts the install
 * thread, whose progress and end come back through showProgress and installationFinished to the
 * shared progress dialog. Dialog callbacks are wrapped by whileAlive around the alive flag, so a
 * dialog answered after this object is destroyed does nothing.
 */
#include "updates/AutoUpdater.h"
#include "updates/SkippedUpdate.h"
#include "updates/StagedInstall.h"
#include "app/ApplicationInfo.h"
#include "document/FileLess.h"
#include "look/DialogManager.h"
#include "look/ProgressDialogComponent.h"

#include <iostream>

namespace
{
juce::String titleOf (const VersionCheckResult& result)
{
    switch (result.status)
    {
        case VersionCheckResult::upToDate:      return "All good!";
        case VersionCheckResult::notConfigured: return "Updates are off";
        default:                                return "Something went wrong";
    }
}

// Wraps a call so that it does nothing once its owner is gone.
template <typename Function>
auto whileAlive (const std::shared_ptr<bool>& alive, Function function)
{
    // Only a weak_ptr is captured, so the wrapper never keeps the flag alive; once the owner drops
    // its shared_ptr, every call is dropped.
    return [weak = std::weak_ptr<bool> (alive), function] (auto&&... args)
    {
        if (! weak.expired())
            function (std::forward<decltype (args)> (args)...);
    };
}
}

AutoUpdater::AutoUpdater() : AutoUpdater (UpdateSettings::fromBuildAndEnvironment())
{
}

AutoUpdater::AutoUpdater (UpdateSettings settings)
    : versionChecker (settings.documentAddress())
{
    // The caller's quit is kept aside before the settings move into the thread, then wrapped. The
    // wrapper runs onBeforeQuit only while this object lives, but always quits, falling back to
    // systemRequestedQuit when no quit was given.
    auto quit = settings.requestQuit;
    installThread.settings = std::move (settings);
    installThread.settings.requestQuit = [this, weak = std::weak_ptr<bool> (alive), quit]
    {
        // The old process must end for the new one to start, even when we are gone.
        if (! weak.expired() && onBeforeQuit != nullptr)
            onBeforeQuit();

        if (quit != nullptr)
            quit();
        else if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    };

    // These capture this unguarded; installThread is a member whose own post checks its alive
    // flag, so they can't run after it is destroyed.
    installThread.onProgress = [this] (juce::String text, float value) { showProgress (text, value); };
    installThread.onFinished = [this] (bool ok, juce::String message) { installationFinished (ok, message); };
}

AutoUpdater::~AutoUpdater() = default;

void AutoUpdater::finishInterruptedUpdate()
{
    auto location = InstallLocation::ofExecutable (ApplicationInfo::executable());

    if (! location.isValid())
        return;

    if (auto recovered = StagedInstall (location).recoverInterrupted(); recovered.failed())
        std::cerr << "Quillmere: " << recovered.getErrorMessage() << std::endl;
}

void AutoUpdater::check (bool silent)
{
    versionChecker.onResult = [this, silent] (VersionCheckResult result) { handleResult (result, silent); };
    versionChecker.startCheck();
}

void AutoUpdater::handleResult (const VersionCheckResult& result, bool silent)
{
    if (result.status != VersionCheckResult::updateAvailable)
    {
        if (! silent)
            DialogManager::getInstance()->show (titleOf (result), result.message, { "OK" });
        return;
    }

    // A silent check drops a version that SkippedUpdate::shouldOffer rejects, given the skipped
    // version read from the preferences file.
    if (silent && ! SkippedUpdate::shouldOffer (silent, result.version, SkippedUpdate::read (FileLess::getPreferencesFile())))
        return;

    offer (result);
}

void AutoUpdater::offer (const VersionCheckResult& result)
{
    auto text = result.body + "\n" + "Would you like to download and install version " + result.version + "?";
    auto answered = whileAlive (alive, [this, result] (int button) { offerAnswered (button, result); });

    DialogManager::getInstance()->show (offerTitle, text, { "OK", "Cancel", "Skip" },
                                        juce::ModalCallbackFunction::create (answered));
}

void AutoUpdater::offerAnswered (int button, const VersionCheckResult& result)
{
    // Button 0 starts the installation and 2 records the version as skipped; any other answer,
    // such as Cancel, does nothing.
    if (button == 0)
        startInstallation (result);
    else if (button == 2)
        SkippedUpdate::remember (FileLess::getPreferencesFile(), result.version);
}

void AutoUpdater::startInstallation (const VersionCheckResult& result)
{
    // One installation at a time: while one runs, its progress dialog stays as it is.
    if (! installThread.start (result.url, result.signature, result.version))
        return;

    // The dialog is the shared ProgressDialogComponent::current and is made only when none exists.
    auto& dialog = ProgressDialogComponent::current;

    if (dialog == nullptr)
        dialog = std::make_unique<ProgressDialogComponent> ("Hang on...", "Progressing", juce::StringArray { " Cancel" });

    // Entering modal state only when not already modal keeps a shown dialog from getting a second
    // cancel callback.
    if (! dialog->isCurrentlyModal (false))
    {
        auto cancelled = whileAlive (alive, [this] (int button)
        {
            if (button == 0)
                installThread.cancel();
        });

        dialog->enterModalState (true, juce::ModalCallbackFunction::create (cancelled), true);
    }
}

void AutoUpdater::showProgress (const juce::String& text, float value)
{
    auto* dialog = ProgressDialogComponent::current.get();

    // Progress that arrives while no dialog is modal is dropped.
    if (dialog == nullptr || ! dialog->isCurrentlyModal (true))
        return;

    dialog->messageLabel.setText (text, juce::dontSendNotification);
    dialog->progressSlider.setValue (value, juce::dontSendNotification);
}

void AutoUpdater::installationFinished (bool ok, const juce::String& message)
{
    // The dialog is closed and released on every outcome; on success the program is about to quit.
    if (auto& dialog = ProgressDialogComponent::current)
    {
        if (dialog->isCurrentlyModal (false))
            dialog->exitModalState (1);

        dialog.reset();
    }

    // The user's own cancel is no failure.
    if (! ok)
        DialogManager::getInstance()->show (message == DownloadAndInstallThread::cancelledMessage ? "Update cancelled"
                                                                                                  : "Something went wrong...",
                                            message, { "OK" });
}
