#include "updates/DownloadAndInstallThread.h"
#include "updates/ArchiveSignature.h"
#include "updates/RestartWaiter.h"
#include "updates/StagedInstall.h"
#include "app/ApplicationInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <unistd.h>

std::atomic<bool> DownloadAndInstallThread::installing { false };

DownloadAndInstallThread::DownloadAndInstallThread() : juce::Thread ("Download Install Thread")
{
}

DownloadAndInstallThread::~DownloadAndInstallThread()
{
    // Never killed by force: that could leave the installation half moved.
    int expected = running;
    stage.compare_exchange_strong (expected, cancelled);
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

bool DownloadAndInstallThread::start (const juce::URL& archiveAddress, const juce::String& archiveSignature)
{
    if (installing.exchange (true))
        return false;

    // An earlier run may still be leaving run() after it released the flag.
    waitForThreadToExit (-1);

    url = archiveAddress;
    signature = archiveSignature;
    stage = running;
    result = juce::Result::fail ("An unknown error occured");

    if (startThread (juce::Thread::Priority::normal))
        return true;

    installing = false;
    return false;
}

void DownloadAndInstallThread::cancel()
{
    int expected = running;

    if (! stage.compare_exchange_strong (expected, cancelled))
        return;

    postFinished (false, cancelledMessage);
    signalThreadShouldExit();
}

bool DownloadAndInstallThread::commit()
{
    int expected = running;
    return stage.compare_exchange_strong (expected, committed);
}

bool DownloadAndInstallThread::shouldStop() const
{
    return result.failed() || threadShouldExit();
}

void DownloadAndInstallThread::run()
{
    downloadAndInstall();

    int expected = running;
    stage.compare_exchange_strong (expected, ended);

    // A cancellation has been reported already.
    if (result.failed() && stage != cancelled)
        postFinished (false, result.getErrorMessage());

    installing = false;
}

void DownloadAndInstallThread::downloadAndInstall()
{
    juce::MemoryBlock archive;
    result = download (archive);

    if (shouldStop())
        return;

    result = verify (archive);

    if (shouldStop())
        return;

    location = settings.installFolder != juce::File() ? InstallLocation { settings.installFolder }
                                                      : InstallLocation::ofExecutable (ApplicationInfo::executable());
    if (! location.isValid())
    {
        result = juce::Result::fail (notInstalledMessage);
        return;
    }

    StagedInstall staged (location);
    result = unzip (staged, archive);

    if (shouldStop())
        return;

    result = startProcessAndQuit (staged);
}

juce::Result DownloadAndInstallThread::download (juce::MemoryBlock& archive)
{
    if (! isAllowedUpdateAddress (url.toString (true)))
        return juce::Result::fail (downloadFailedMessage);

    int statusCode = 0;
    auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                       .withExtraHeaders ("Accept: application/octet-stream")
                       .withConnectionTimeoutMs (connectionTimeoutMs)
                       .withStatusCode (&statusCode)
                       .withNumRedirectsToFollow (1);

    auto stream = url.createInputStream (options);

    if (stream == nullptr || statusCode != 200)
        return juce::Result::fail (downloadFailedMessage);

    auto totalLength = stream->getTotalLength();

    if (totalLength > maxArchiveBytes)
        return juce::Result::fail (downloadFailedMessage);

    juce::MemoryOutputStream out (archive, false);
    juce::int64 received = 0;

    while (! threadShouldExit())
    {
        auto copied = out.writeFromInputStream (*stream, 8192);

        if (copied <= 0)
            break;

        received += copied;

        if (received > maxArchiveBytes)
            return juce::Result::fail (downloadFailedMessage);

        postProgress ("Downloading", totalLength > 0 ? (float) received / (float) totalLength : -1.0f);
    }

    out.flush();

    // A short read is a failure, never a smaller archive.
    if (! threadShouldExit() && (received == 0 || (totalLength >= 0 && received != totalLength)))
        return juce::Result::fail (downloadFailedMessage);

    return juce::Result::ok();
}

juce::Result DownloadAndInstallThread::verify (const juce::MemoryBlock& archive) const
{
    if (ArchiveSignature::isValid (archive, signature, settings.publicKey))
        return juce::Result::ok();

    return juce::Result::fail (notVerifiedMessage);
}

juce::Result DownloadAndInstallThread::unzip (StagedInstall& staged, const juce::MemoryBlock& archive)
{
    postProgress ("Unzipping", 1.0f);
    return staged.extract (archive);
}

juce::Result DownloadAndInstallThread::startProcessAndQuit (StagedInstall& staged)
{
    postProgress ("Restarting", 1.0f);

    if (! staged.stagedExecutable().existsAsFile())
        return juce::Result::fail (restartFailedMessage);

    if (auto moved = staged.moveIn(); moved.failed())
        return moved;

    // From here on a cancellation would come too late to be honoured.
    if (! commit())
    {
        // The cancellation is reported already; an old version left aside is worth a second word.
        if (auto back = staged.rollBack(); back.failed())
            postFinished (false, back.getErrorMessage());

        return juce::Result::ok();
    }

    auto processToOutlive = settings.processToOutlive > 0 ? settings.processToOutlive : (int) ::getpid();

    if (! RestartWaiter::launch (processToOutlive, location.executable()))
    {
        auto back = staged.rollBack();
        return juce::Result::fail (back.failed() ? restartFailedMessage + ". " + back.getErrorMessage()
                                                 : restartFailedMessage);
    }

    staged.confirm();
    postFinished (true, {});
    requestQuit();
    return juce::Result::ok();
}

void DownloadAndInstallThread::requestQuit()
{
    // Not tied to this object's life: the old process must end for the new one to start.
    juce::MessageManager::callAsync ([quit = settings.requestQuit]
    {
        if (quit != nullptr)
            quit();
        else if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });
}

void DownloadAndInstallThread::postProgress (const juce::String& text, float fraction)
{
    post ([this, text, fraction]
    {
        if (onProgress != nullptr)
            onProgress (text, fraction);
    });
}

void DownloadAndInstallThread::postFinished (bool ok, const juce::String& message)
{
    post ([this, ok, message]
    {
        if (onFinished != nullptr)
            onFinished (ok, message);
    });
}

void DownloadAndInstallThread::post (std::function<void()> call)
{
    std::weak_ptr<bool> stillAlive = alive;

    juce::MessageManager::callAsync ([stillAlive, call = std::move (call)]
    {
        if (! stillAlive.expired())
            call();
    });
}
