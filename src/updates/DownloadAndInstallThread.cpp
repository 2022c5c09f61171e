#include "updates/DownloadAndInstallThread.h"
#include "updates/ArchiveSignature.h"
#include "updates/ProgramVersion.h"
#include "updates/RestartWaiter.h"
#include "updates/StagedInstall.h"
#include "updates/UpdateDocument.h"
#include "app/ApplicationInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unistd.h>

namespace
{
// The one installation of the process, and the way to wait for it to end.
std::mutex installationLock;
std::condition_variable installationEnded;
const DownloadAndInstallThread* installation = nullptr;

// How long a retry waits for a cancelled installation to end: a cancelled request
// ends within about a second.
constexpr auto cancelledRunEnds = std::chrono::seconds (5);
}

DownloadAndInstallThread::DownloadAndInstallThread() : juce::Thread ("Download Install Thread")
{
}

DownloadAndInstallThread::~DownloadAndInstallThread()
{
    // Never killed by force, which could leave the installation half moved: the request
    // is cancelled, the extraction stops between entries, and the moves are quick.
    int expected = running;
    stage.compare_exchange_strong (expected, cancelled);

    if (request != nullptr)
        request->cancel();

    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

juce::String DownloadAndInstallThread::keptMessage()
{
    return "The version you have (" + ProgramVersion::running() + ") is kept as it was.";
}

bool DownloadAndInstallThread::claimInstallation()
{
    std::unique_lock<std::mutex> lock (installationLock);

    // A retry right after a cancel waits for the cancelled run rather than doing nothing.
    installationEnded.wait_for (lock, cancelledRunEnds, []
    {
        return installation == nullptr || installation->stage != cancelled;
    });

    if (installation != nullptr)
        return false;

    installation = this;
    return true;
}

void DownloadAndInstallThread::releaseInstallation()
{
    {
        const std::lock_guard<std::mutex> lock (installationLock);
        installation = nullptr;
    }

    installationEnded.notify_all();
}

bool DownloadAndInstallThread::start (const juce::URL& archiveAddress, const juce::String& archiveSignature,
                                      const juce::String& version)
{
    if (! claimInstallation())
        return false;

    // An earlier run may still be leaving run() after it released the installation.
    waitForThreadToExit (-1);

    url = archiveAddress;
    signature = archiveSignature;
    offeredVersion = version;
    request = std::make_unique<UpdateRequest> (UpdateRequest::Options { 1, connectionTimeoutMs, "Accept: application/octet-stream" });
    stage = running;
    result = juce::Result::fail ("An unknown error occured");

    if (startThread (juce::Thread::Priority::normal))
        return true;

    releaseInstallation();
    return false;
}

void DownloadAndInstallThread::cancel()
{
    int expected = running;

    if (! stage.compare_exchange_strong (expected, cancelled))
        return;

    postFinished (false, cancelledMessage);
    request->cancel();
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

    releaseInstallation();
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

    result = checkProgram (staged);

    if (shouldStop())
        return;

    result = startProcessAndQuit (staged);
}

juce::Result DownloadAndInstallThread::download (juce::MemoryBlock& archive)
{
    if (! request->open (url))
        return juce::Result::fail (downloadFailedMessage);

    auto totalLength = request->getTotalLength();

    if (totalLength > maxArchiveBytes)
        return juce::Result::fail (downloadFailedMessage);

    juce::MemoryOutputStream out (archive, false);
    juce::HeapBlock<char> chunk (8192);
    juce::int64 received = 0;

    while (! threadShouldExit())
    {
        auto copied = request->read (chunk, 8192);

        if (copied <= 0)
            break;

        out.write (chunk, (size_t) copied);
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
    const auto extracted = staged.extract (archive, [this] { return threadShouldExit(); });

    // Nothing has moved yet; unless the archive itself is at fault, the user hears so.
    if (extracted.failed() && extracted.getErrorMessage() != StagedInstall::notValidMessage)
        return juce::Result::fail (extracted.getErrorMessage() + " " + keptMessage());

    return extracted;
}

// Read from the staged program itself before anything is moved: only the archive is
// signed, so the version the document offered says nothing of what it holds.
juce::Result DownloadAndInstallThread::checkProgram (const StagedInstall& staged) const
{
    const auto program = staged.stagedExecutable();

    if (! program.existsAsFile() || ::access (program.getFullPathName().toRawUTF8(), X_OK) != 0)
        return juce::Result::fail (restartFailedMessage + ": the update holds no program that can be started. " + keptMessage());

    const auto version = ProgramVersion::readFrom (program);
    const auto running = ProgramVersion::running();

    if (version.isEmpty())
        return juce::Result::fail ("The update does not say which version it holds, so it was not installed. " + keptMessage());

    if (UpdateDocument::isNewerVersion (version, running))
        return juce::Result::fail ("The update holds version " + version + ", older than this one, so it was not installed. "
                                   + keptMessage());

    if (UpdateDocument::isNewerVersion (version, offeredVersion) || UpdateDocument::isNewerVersion (offeredVersion, version))
        return juce::Result::fail ("The update holds version " + version + ", not the version " + offeredVersion
                                   + " that was offered, so it was not installed. " + keptMessage());

    return juce::Result::ok();
}

juce::Result DownloadAndInstallThread::startProcessAndQuit (StagedInstall& staged)
{
    postProgress ("Restarting", 1.0f);

    if (auto moved = staged.moveIn(); moved.failed())
        return staged.isOldVersionInPlace() ? juce::Result::fail (moved.getErrorMessage() + " " + keptMessage()) : moved;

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
                                                 : restartFailedMessage + ". " + keptMessage());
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
