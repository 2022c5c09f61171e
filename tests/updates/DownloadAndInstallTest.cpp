/*
 * Drives DownloadAndInstallThread end to end against a loopback server that the whole suite
 * shares. Each test serves an archive, gives the thread its address, signature and offered
 * version, and pumps the message loop until the thread has reported once and stopped. The fixture
 * records each finished report, progress report and quit request through the thread's callbacks.
 * It also snapshots the folder above the install folder first, so a failing case can show that no
 * mode or content there changed.
 */
#include "updates/DownloadAndInstallThread.h"
#include "updates/StagedInstall.h"
#include "UpdateTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace
{
using update_tests::ZipItem;

using update_tests::programOf;

const juce::String offeredVersion = "1.4.0";
const juce::String newExecutable = programOf (offeredVersion);

// Returns the permission bits with setuid, setgid and sticky (mask 07777), so a regular file of
// mode 0100755 gives 0755; if stat fails, the zeroed struct gives 0.
int modeOf (const juce::File& file)
{
    struct stat info {};
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return (int) (info.st_mode & 07777);
}

// Every path under the folder with its mode and content, to see that nothing changed.
std::map<juce::String, juce::String> snapshot (const juce::File& folder)
{
    std::map<juce::String, juce::String> entries;

    // Symlinks are listed but not followed. Each value is the decimal mode, a colon, and the
    // content or "dir": a 0644 notes.txt holding "kept" gives "420:kept".
    for (auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        entries[file.getRelativePathFrom (folder)] = juce::String (modeOf (file)) + ":"
                                                     + (file.existsAsFile() ? file.loadFileAsString() : juce::String ("dir"));
    return entries;
}

class DownloadAndInstallTest : public ::testing::Test
{
protected:
    // The server is made once for the suite and kept in the static member; each SetUp only asserts
    // that it is still running.
    static void SetUpTestSuite() { server = std::make_unique<update_tests::LoopbackServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (server->isRunning());
        // The fixture installation is an executable old program plus notes.txt, a file the archive
        // does not hold, which a successful install must leave as it was.
        installFolder = testing_support::testHome().getChildFile ("Programs/Quillmere");
        testing_support::writeFixture (installFolder.getChildFile ("Quillmere"), "old program");
        installFolder.getChildFile ("Quillmere").setExecutePermission (true);
        testing_support::writeFixture (installFolder.getChildFile ("notes.txt"), "kept");
        // The snapshot covers the parent, so work folders or files left beside the install folder
        // also count as a change.
        before = snapshot (installFolder.getParentDirectory());

        thread.settings.publicKey = key.publicKeyBase64();
        thread.settings.installFolder = installFolder;
        thread.settings.processToOutlive = standIn.pid;
        // Quit requests are only counted, so the test process keeps running.
        thread.settings.requestQuit = [this] { ++quitRequests; };
        thread.onFinished = [this] (bool ok, juce::String message) { finished.push_back ({ ok, message }); };
        thread.onProgress = [this] (juce::String text, float value) { progress.push_back ({ text, value }); };
    }

    void TearDown() override
    {
        // Stops the worker before the members its callbacks capture through this are destroyed,
        // waiting at most 10 s.
        thread.signalThreadShouldExit();
        thread.waitForThreadToExit (10000);
    }

    juce::MemoryBlock goodArchive() const
    {
        // The program entry is 0100744 (owner execute only) and group-only is 0654. The success
        // test expects 0755 and 0644 after install, so installed modes are not copied as they are
        // from the archive.
        return update_tests::makeZip ({ { "Quillmere", newExecutable, 0100644 | 0100 },
                                        { "data/", "", 040755 },
                                        { "data/group-only", "x", 0100654 },
                                        { "data/readme.txt", "new notes", 0100644 } });
    }

    // Serves the archive under a name and points the thread at it with the given signature.
    void offer (const juce::MemoryBlock& archive, const juce::String& archiveSignature, const juce::String& path = "update.zip")
    {
        // The archive is always served as "update.zip"; path only picks the address it is fetched
        // from, and one that contains "://" is used as a whole URL, such as a redirectTo result.
        server->serve ("update.zip", archive);
        address = juce::URL (path.contains ("://") ? path : server->address (path));
        signature = archiveSignature;
    }

    bool runToEnd (const juce::String& version = offeredVersion)
    {
        if (! thread.start (address, signature, version))
            return false;

        // Both conditions are needed: a report alone could come before the worker has fully
        // stopped.
        return testing_support::pumpUntil ([this] { return ! finished.empty() && ! thread.isThreadRunning(); }, 10000);
    }

    void expectFailureLeavingEverythingAsItWas (const juce::String& message)
    {
        // Exactly one report, false, with the exact message; the snapshot taken in SetUp must
        // still match, and no quit may have been asked for.
        ASSERT_EQ (finished.size(), 1u);
        EXPECT_FALSE (finished[0].first);
        EXPECT_EQ (finished[0].second, message);
        EXPECT_EQ (snapshot (installFolder.getParentDirectory()), before);
        EXPECT_EQ (quitRequests, 0);
    }

    static inline std::unique_ptr<update_tests::LoopbackServer> server;

    update_tests::SigningKey key;
    update_tests::StandInProcess standIn;
    juce::File installFolder;
    std::map<juce::String, juce::String> before;
    DownloadAndInstallThread thread;
    juce::URL address;
    juce::String signature;
    std::vector<std::pair<bool, juce::String>> finished;
    std::vector<std::pair<juce::String, float>> progress;
    int quitRequests = 0;
};
}

TEST_F (DownloadAndInstallTest, SignedArchiveIsInstalledAndStartedOnceTheOldProcessHasEnded)
{
    auto archive = goodArchive();
    offer (archive, key.sign (archive));

    ASSERT_TRUE (runToEnd());
    ASSERT_EQ (finished.size(), 1u);
    // On success the message is empty; streaming it still shows the reason if the run failed.
    EXPECT_TRUE (finished[0].first) << finished[0].second;
    EXPECT_TRUE (finished[0].second.isEmpty());

    EXPECT_EQ (installFolder.getChildFile ("Quillmere").loadFileAsString(), newExecutable);
    // Shows the installer's mode normalisation: the archive gave 0744, the file ends up 0755.
    EXPECT_EQ (modeOf (installFolder.getChildFile ("Quillmere")), 0755);
    EXPECT_EQ (modeOf (installFolder.getChildFile ("data/group-only")), 0644);
    EXPECT_EQ (installFolder.getChildFile ("data/readme.txt").loadFileAsString(), "new notes");
    EXPECT_EQ (installFolder.getChildFile ("notes.txt").loadFileAsString(), "kept");
    // No work folder of the installer may be left behind after a confirmed install.
    EXPECT_EQ (installFolder.findChildFiles (juce::File::findFilesAndDirectories, false, ".quillmere-update*").size(), 0);

    // The quit request comes after the finished report, so it is waited for separately.
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return quitRequests > 0; }));
    EXPECT_TRUE (progress.size() >= 3u);
    EXPECT_EQ (progress.back().first, "Restarting");

    // The new program waits for the old one.
    auto marker = installFolder.getChildFile ("marker");
    testing_support::pumpFor (300);
    EXPECT_FALSE (marker.exists());

    // Starting a program takes seconds on a busy machine: the wait bounds only a start that never comes.
    standIn.end();
    EXPECT_TRUE (testing_support::pumpUntil ([&] { return marker.existsAsFile(); }, 30000));
    EXPECT_EQ (quitRequests, 1);
}

TEST_F (DownloadAndInstallTest, DownloadsThatFailLeaveTheInstallationAlone)
{
    auto archive = goodArchive();
    auto signature = key.sign (archive);

    // A redirect is followed once, and only to an address the update rule allows: an
    // IPv4-mapped address is not loopback to the rule, though it reaches the same server.
    struct Case { juce::String path; juce::String message; };
    // Each case expects the generic download failure: a name not served, a server error, a
    // cut-short body, a redirect to the IPv4-mapped address, and a chain of two redirects.
    const Case cases[] = {
        { "missing.zip", DownloadAndInstallThread::downloadFailedMessage },
        { "status500/update.zip", DownloadAndInstallThread::downloadFailedMessage },
        { "truncated/update.zip", DownloadAndInstallThread::downloadFailedMessage },
        { server->redirectTo (server->addressThrough ("[::ffff:127.0.0.1]", "update.zip")),
          DownloadAndInstallThread::downloadFailedMessage },
        { server->redirectTo (server->redirectTo (server->address ("update.zip"))), DownloadAndInstallThread::downloadFailedMessage },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Cleared for each case because the check expects exactly one report; the SetUp snapshot
        // is reused, so each case must also leave the folder untouched.
        finished.clear();
        offer (archive, signature, c.path);
        ASSERT_TRUE (runToEnd());
        expectFailureLeavingEverythingAsItWas (c.message);
    }
}

TEST_F (DownloadAndInstallTest, ArchivesThatAreNotSignedOrNotSafeAreRefused)
{
    // The message for an unstartable program is the restart failure, a reason, then keptMessage().
    const auto notStartable = DownloadAndInstallThread::restartFailedMessage + ": the update holds no program that can be started. "
                              + DownloadAndInstallThread::keptMessage();
    update_tests::SigningKey otherKey;
    auto archive = goodArchive();
    auto withoutProgram = update_tests::makeZip ({ { "readme.txt", "hello" } });
    // Named as the program but with mode 0100644, so it has no execute bit.
    auto notExecutable = update_tests::makeZip ({ { "Quillmere", newExecutable, 0100644 } });
    auto escaping = update_tests::makeZip ({ { "Quillmere", newExecutable, 0100755 }, { "../evil", "gotcha" } });
    auto linking = update_tests::makeZip ({ { "Quillmere", newExecutable, 0100755 }, { "link", "/etc/passwd", 0120777 } });
    // 21 is the length of the literal without its terminating zero.
    juce::MemoryBlock page ("<html>Not here</html>", 21);

    struct Case { const char* name; juce::MemoryBlock data; juce::String signature; juce::String message; };
    // The first three cases fail verification. The rest carry a valid signature from key, so the
    // refusal comes from the content: not a zip, an entry escaping the folder, a symlink
    // (0120777), or no startable program.
    const Case cases[] = {
        { "no signature", archive, "", DownloadAndInstallThread::notVerifiedMessage },
        { "someone else's signature", archive, otherKey.sign (archive), DownloadAndInstallThread::notVerifiedMessage },
        { "signature of other data", archive, key.sign (page), DownloadAndInstallThread::notVerifiedMessage },
        { "not an archive", page, key.sign (page), StagedInstall::notValidMessage },
        { "entry outside", escaping, key.sign (escaping), StagedInstall::notValidMessage },
        { "symbolic link", linking, key.sign (linking), StagedInstall::notValidMessage },
        { "no program inside", withoutProgram, key.sign (withoutProgram), notStartable },
        { "a program that is not executable", notExecutable, key.sign (notExecutable), notStartable },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        finished.clear();
        offer (c.data, c.signature);
        ASSERT_TRUE (runToEnd());
        expectFailureLeavingEverythingAsItWas (c.message);
    }
}

// Only the archive is signed: the version the document offers is checked against the
// program the archive holds before anything is moved.
TEST_F (DownloadAndInstallTest, OnlyTheProgramOfTheVersionOfferedAndNoOlderIsInstalled)
{
    struct Case { const char* name; juce::String program; juce::String offered; juce::String message; };
    // Each message ends with a space because keptMessage() is appended to it. Even the version
    // that was offered is refused when it is older than the running program.
    const Case cases[] = {
        { "an older version than offered", programOf ("1.2.0"), "1.5.0",
          "The update holds version 1.2.0, older than this one, so it was not installed. " },
        { "another newer version than offered", programOf ("1.4.0"), "1.5.0",
          "The update holds version 1.4.0, not the version 1.5.0 that was offered, so it was not installed. " },
        { "an older version, as offered", programOf ("1.2.0"), "1.2.0",
          "The update holds version 1.2.0, older than this one, so it was not installed. " },
        { "a program that does not say", "#!/bin/sh\n", "1.5.0",
          "The update does not say which version it holds, so it was not installed. " },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        finished.clear();
        auto archive = update_tests::makeZip ({ { "Quillmere", c.program, 0100755 } });
        offer (archive, key.sign (archive));
        ASSERT_TRUE (runToEnd (c.offered));
        expectFailureLeavingEverythingAsItWas (c.message + DownloadAndInstallThread::keptMessage());
    }

    // The version offered, written without its patch number, is the same version.
    finished.clear();
    // After the loop, one case that succeeds: offering "1.5" matches a program stamped 1.5.0, and
    // a single redirect is followed.
    auto archive = update_tests::makeZip ({ { "Quillmere", programOf ("1.5.0"), 0100755 } });
    offer (archive, key.sign (archive), server->redirectTo (server->address ("update.zip")));
    ASSERT_TRUE (runToEnd ("1.5"));
    ASSERT_EQ (finished.size(), 1u);
    EXPECT_TRUE (finished[0].first) << finished[0].second;
    EXPECT_EQ (installFolder.getChildFile ("Quillmere").loadFileAsString(), programOf ("1.5.0"));
}

TEST_F (DownloadAndInstallTest, ProgramOutsideAnInstallationIsNotUpdated)
{
    // An empty File stands for a program not in an installation; the thread must refuse with
    // notInstalledMessage.
    thread.settings.installFolder = juce::File(); // the test executable is not where an installation puts it
    auto archive = goodArchive();
    offer (archive, key.sign (archive));

    ASSERT_TRUE (runToEnd());
    expectFailureLeavingEverythingAsItWas (DownloadAndInstallThread::notInstalledMessage);
}

// Failing to change the install folder is said as such, with the version kept: another
// program updating the same folder holds it meanwhile.
TEST_F (DownloadAndInstallTest, AnInstallFolderThatCantBeChangedNowIsSaidToKeepTheVersion)
{
    auto archive = goodArchive();
    offer (archive, key.sign (archive));
    // otherUpdate lives until the test ends, so the thread finds the folder held by another update
    // and fails, naming the folder.
    StagedInstall otherUpdate ({ installFolder });
    ASSERT_TRUE (otherUpdate.recoverInterrupted().wasOk());

    ASSERT_TRUE (runToEnd());
    expectFailureLeavingEverythingAsItWas ("Couldn't install the update: another Quillmere is changing "
                                           + installFolder.getFullPathName() + ". " + DownloadAndInstallThread::keptMessage());
}

TEST_F (DownloadAndInstallTest, CancelledDownloadIsReportedOnceAndNeverRestarts)
{
    juce::String padding;
    // 2 * 1024 * 1024 = 2,097,152 characters make the slow download long enough to cancel while it
    // is still in the "Downloading" stage.
    padding = padding.paddedRight ('x', 2 * 1024 * 1024);
    auto archive = update_tests::makeZip ({ { "Quillmere", newExecutable, 0100755 }, { "big", padding } });
    offer (archive, key.sign (archive), "slow/update.zip");

    ASSERT_TRUE (thread.start (address, signature, offeredVersion));
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! progress.empty(); }));
    EXPECT_EQ (progress.front().first, "Downloading");
    thread.cancel();
    // A second cancel must not add a second report or restart anything.
    thread.cancel();

    ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! thread.isThreadRunning(); }, 10000));
    // Pumps 100 ms more so that any late second report would be delivered before the count is
    // checked.
    testing_support::pumpFor (100);
    expectFailureLeavingEverythingAsItWas (DownloadAndInstallThread::cancelledMessage);
}

TEST_F (DownloadAndInstallTest, OnlyOneInstallationRunsInTheProcess)
{
    juce::String padding;
    padding = padding.paddedRight ('x', 2 * 1024 * 1024);
    auto archive = update_tests::makeZip ({ { "big", padding } });
    offer (archive, key.sign (archive), "slow/update.zip");

    DownloadAndInstallThread other;
    ASSERT_TRUE (thread.start (address, signature, offeredVersion));
    // While one thread is installing, another instance in the same process is refused.
    EXPECT_FALSE (other.start (address, signature, offeredVersion));

    thread.cancel();
    ASSERT_TRUE (testing_support::pumpUntil ([this] { return ! thread.isThreadRunning(); }, 10000));
    // Once the first has stopped, a new start is accepted, even with empty arguments, and is then
    // waited for.
    EXPECT_TRUE (other.start ({}, {}, {}));
    other.waitForThreadToExit (10000);
}
