/*
 * Drives AutoUpdater against a loopback server inside the test process, checking which dialogs a
 * silent or a requested check shows, what Skip writes to the preferences file, and how an accepted
 * offer downloads, installs and asks to quit. The helpers find DialogComponents among JUCE's modal
 * components and press their buttons by text, then pump the message loop until the pressed dialog
 * is deleted. One server serves the whole suite, and each test publishes its own overview.xml.
 * TearDown closes every modal component and clears the shared dialog and progress statics, so no
 * test inherits another's dialogs.
 */
#include "updates/AutoUpdater.h"
#include "updates/StagedInstall.h"
#include "updates/UpdateDocument.h"
#include "document/FileLess.h"
#include "document/PreferencesFile.h"
#include "look/DialogManager.h"
#include "look/ProgressDialogComponent.h"
#include "UpdateTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using testing_support::pumpFor;
using testing_support::pumpUntil;
using update_tests::programOf;

namespace
{
struct ShownDialog
{
    juce::String title, message;
    juce::StringArray buttons;
};

// The dialogs showing now, front-most first.
std::vector<DialogComponent*> dialogsShowing()
{
    std::vector<DialogComponent*> dialogs;
    auto& manager = *juce::ModalComponentManager::getInstance();

    // Modal components that are not DialogComponents fail the dynamic_cast and are skipped, so the
    // vector can hold fewer entries than getNumModalComponents.
    for (int i = 0; i < manager.getNumModalComponents(); ++i)
        if (auto* dialog = dynamic_cast<DialogComponent*> (manager.getModalComponent (i)))
            dialogs.push_back (dialog);

    return dialogs;
}

DialogComponent* frontDialog()
{
    auto dialogs = dialogsShowing();
    // Null when no dialog shows; the tests compare against null to assert that a check stayed
    // silent.
    return dialogs.empty() ? nullptr : dialogs.front();
}

void press (const juce::String& buttonText)
{
    // A SafePointer turns null once the component is deleted, and the wait below relies on that.
    juce::Component::SafePointer<DialogComponent> dialog (frontDialog());
    // In this void helper a failed ASSERT returns only from press, not from the calling test.
    ASSERT_NE (dialog, nullptr);

    // The text must match exactly, which is why the progress dialog's button is pressed as "
    // Cancel". Every button with that text is clicked.
    for (auto* button : dialog->buttons)
        if (button->getButtonText() == buttonText)
            button->triggerClick();

    // Dismissed dialogs are deleted after their callbacks have run. Follow this one
    // itself: a new dialog may take its address.
    ASSERT_TRUE (pumpUntil ([dialog] { return dialog == nullptr; }))
        << "still showing " << dialog->titleLabel.getText() << " after pressing " << buttonText;
    // Lets whatever the button's callback posted, such as a follow-up dialog, run before the
    // caller looks at the front dialog.
    pumpFor (20);
}

class AutoUpdaterTest : public ::testing::Test
{
protected:
    // Started once before the first test and destroyed after the last; SetUp fails any test that
    // finds it not running.
    static void SetUpTestSuite() { server = std::make_unique<update_tests::LoopbackServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (server->isRunning());
        // The server's root. Stall tests later swap this for a folder address such as "trickle/"
        // or "silent/".
        settings.baseAddress = server->address ("");
        settings.publicKey = key.publicKeyBase64();
        settings.installFolder = testing_support::testHome().getChildFile ("Programs/Quillmere");
        settings.processToOutlive = standIn.pid;
        // Counts quit requests instead of quitting, so a test can assert there was exactly one.
        settings.requestQuit = [this] { ++quitRequests; };
        settings.installFolder.createDirectory();
    }

    void TearDown() override
    {
        // Without this, a dialog left open by a failed test would become the next test's front
        // dialog. The wait is capped at 2 seconds.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);
        pumpFor (20);
        // Clears the process-wide message and progress dialog, which outlive any single
        // AutoUpdater.
        DialogManager::getInstance()->currentMessage.clear();
        ProgressDialogComponent::current.reset();
    }

    void publish (const juce::String& version, const juce::String& body = "Shinier things.",
                  const juce::String& archiveName = "update.zip", const juce::String& signature = {})
    {
        // Serves one latest release for this platform. For example, publish ("1.4.0") offers
        // version 1.4.0 with the body "Shinier things." and a download at server->address
        // ("update.zip"). The signature is empty unless one is given.
        server->serve ("overview.xml",
                       "<data><release version=\"" + version + "\" latest=\"true\"><body>" + body + "</body>"
                       "<download os=\"" + UpdateDocument::platformName() + "\" signature=\"" + signature + "\">"
                       + server->address (archiveName) + "</download></release></data>");
    }

    // Runs a check and waits until its outcome has been handled.
    static void checkAndWait (AutoUpdater& updater, bool silent)
    {
        // check returns at once; the pump waits for isChecking to clear, and the extra 30 ms lets
        // the outcome's dialog appear.
        updater.check (silent);
        ASSERT_TRUE (pumpUntil ([&] { return ! updater.isChecking(); }));
        pumpFor (30);
    }

    static void expectDialog (const juce::String& title, const juce::String& message)
    {
        // Checks only the front-most dialog; any dialogs behind it go unexamined.
        auto* dialog = frontDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->titleLabel.getText(), title);
        EXPECT_EQ (dialog->messageLabel.getText(), message);
    }

    static inline std::unique_ptr<update_tests::LoopbackServer> server;

    update_tests::SigningKey key;
    update_tests::StandInProcess standIn;
    UpdateSettings settings;
    int quitRequests = 0;
};
}

TEST_F (AutoUpdaterTest, SilentCheckShowsOnlyAnOfferAndACheckOnRequestShowsEveryOutcome)
{
    AutoUpdater updater (settings);

    // With 1.3.0 published, a silent check shows nothing, while a requested one reports that the
    // program is up to date.
    publish ("1.3.0");
    checkAndWait (updater, true);
    EXPECT_EQ (frontDialog(), nullptr);
    checkAndWait (updater, false);
    expectDialog ("All good!", UpdateDocument::upToDateMessage);
    press ("OK");

    // An answer that is not the expected document is a failure only a requested check reports.
    server->serve ("overview.xml", "<html>Gone</html>");
    checkAndWait (updater, true);
    EXPECT_EQ (frontDialog(), nullptr);
    checkAndWait (updater, false);
    expectDialog ("Something went wrong", UpdateDocument::noInfoMessage);
    press ("OK");

    publish ("1.4.0");
    checkAndWait (updater, true);
    expectDialog ("Update available!", "Shinier things.\nWould you like to download and install version 1.4.0?");
    // An offer carries three buttons, and the third is Skip.
    ASSERT_EQ (frontDialog()->buttons.size(), 3);
    EXPECT_EQ (frontDialog()->buttons[2]->getButtonText(), "Skip");

    // The same offer is not stacked while it shows.
    checkAndWait (updater, false);
    // The requested check finds the offer already showing and adds no second dialog.
    EXPECT_EQ (dialogsShowing().size(), 1u);
    press ("Cancel");
    EXPECT_EQ (frontDialog(), nullptr);
}

TEST_F (AutoUpdaterTest, WithoutAServerOnlyACheckOnRequestSaysSoPlainly)
{
    // An empty base address means there is no server to ask.
    settings.baseAddress = {};
    AutoUpdater updater (settings);

    checkAndWait (updater, true);
    EXPECT_EQ (frontDialog(), nullptr);
    checkAndWait (updater, false);
    expectDialog ("Updates are off", UpdateDocument::noServerMessage);
}

TEST_F (AutoUpdaterTest, SkippedVersionSilencesOnlyTheAutomaticCheck)
{
    auto preferences = FileLess::getPreferencesFile();
    // An existing entry is written first, so the test can check that Skip keeps it.
    testing_support::writeFixture (preferences, "<preferences><lastusedfile fullpathname=\"/a.xml\"/></preferences>");
    AutoUpdater updater (settings);

    // An empty body leaves the offer's message starting with a bare newline.
    publish ("1.4.0", "");
    checkAndWait (updater, true);
    expectDialog ("Update available!", "\nWould you like to download and install version 1.4.0?");
    press ("Skip");
    EXPECT_EQ (PreferencesFile::getEntry (preferences, "skip", "version"), "1.4.0");
    EXPECT_EQ (PreferencesFile::getEntry (preferences, "lastusedfile", "fullpathname"), "/a.xml");

    // The skipped version now stays silent on automatic checks, but a requested check below still
    // offers it. A newer version, 1.4.1, is offered again even silently.
    checkAndWait (updater, true);
    EXPECT_EQ (frontDialog(), nullptr);

    checkAndWait (updater, false);
    expectDialog ("Update available!", "\nWould you like to download and install version 1.4.0?");
    press ("Cancel");

    publish ("1.4.1", "");
    checkAndWait (updater, true);
    expectDialog ("Update available!", "\nWould you like to download and install version 1.4.1?");
}

TEST_F (AutoUpdaterTest, SkipOnAnUnreadablePreferencesFileLeavesJustTheSkip)
{
    auto preferences = FileLess::getPreferencesFile();
    // When the file does not parse, Skip rewrites it as a preferences root holding only the skip
    // entry.
    testing_support::writeFixture (preferences, "this is not xml");
    AutoUpdater updater (settings);

    publish ("1.4.0");
    checkAndWait (updater, true);
    press ("Skip");

    auto root = juce::parseXML (preferences.loadFileAsString());
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "preferences");
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getTagName(), "skip");
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("version"), "1.4.0");
}

TEST_F (AutoUpdaterTest, AcceptedOfferInstallsWithProgressAndAsksToQuitOnce)
{
    // The archive holds the program with an executable mode, and its signature comes from the
    // fixture's key.
    auto archive = update_tests::makeZip ({ { "Quillmere", programOf ("1.4.0"), 0100755 } });
    server->serve ("update.zip", archive);
    publish ("1.4.0", "Notes", "update.zip", key.sign (archive));

    AutoUpdater updater (settings);
    int savesBeforeQuit = 0;
    // Asserts that onBeforeQuit runs before any quit request, and the counter shows it runs only
    // once.
    updater.onBeforeQuit = [&] { EXPECT_EQ (quitRequests, 0); ++savesBeforeQuit; };

    checkAndWait (updater, true);
    press ("OK");

    // The download and install get up to 10 seconds.
    ASSERT_TRUE (pumpUntil ([&] { return quitRequests > 0; }, 10000));
    pumpFor (50);
    EXPECT_EQ (quitRequests, 1);
    EXPECT_EQ (savesBeforeQuit, 1);
    EXPECT_EQ (ProgressDialogComponent::current, nullptr);
    EXPECT_EQ (frontDialog(), nullptr);
    EXPECT_EQ (settings.installFolder.getChildFile ("Quillmere").loadFileAsString(), programOf ("1.4.0"));
}

TEST_F (AutoUpdaterTest, FailedInstallationClosesTheProgressAndNamesTheCause)
{
    // The download points at an archive the server never serves.
    publish ("1.4.0", "Notes", "missing.zip", "c2ln");
    AutoUpdater updater (settings);

    checkAndWait (updater, true);
    press ("OK");

    // Waits for the failure dialog by its title, because the progress dialog can be the front
    // dialog first.
    ASSERT_TRUE (pumpUntil ([] { return frontDialog() != nullptr && frontDialog()->titleLabel.getText() == "Something went wrong..."; }, 10000));
    expectDialog ("Something went wrong...", DownloadAndInstallThread::downloadFailedMessage);
    EXPECT_EQ (ProgressDialogComponent::current, nullptr);
    EXPECT_EQ (quitRequests, 0);
}

TEST_F (AutoUpdaterTest, CancelClosesTheProgressAndReportsOnce)
{
    juce::String padding;
    // The 2 MiB padding and the slow/ path keep the download running, so the cancel below arrives
    // while it is still under way.
    padding = padding.paddedRight ('x', 2 * 1024 * 1024);
    auto archive = update_tests::makeZip ({ { "Quillmere", programOf ("1.4.0"), 0100755 }, { "big", padding } });
    server->serve ("update.zip", archive);
    publish ("1.4.0", "Notes", "slow/update.zip", key.sign (archive));
    AutoUpdater updater (settings);

    checkAndWait (updater, true);
    press ("OK");
    ASSERT_TRUE (pumpUntil ([] { return ProgressDialogComponent::current != nullptr
                                        && ProgressDialogComponent::current->messageLabel.getText() == "Downloading"; }));
    EXPECT_EQ (frontDialog(), ProgressDialogComponent::current.get());
    EXPECT_EQ (frontDialog()->titleLabel.getText(), "Hang on...");
    press (" Cancel");

    // The user's own cancel is no failure.
    ASSERT_TRUE (pumpUntil ([] { return frontDialog() != nullptr; }));
    expectDialog ("Update cancelled", DownloadAndInstallThread::cancelledMessage);
    EXPECT_EQ (ProgressDialogComponent::current, nullptr);
    press ("OK");
    pumpFor (300);
    EXPECT_EQ (frontDialog(), nullptr);
    EXPECT_EQ (quitRequests, 0);
    // A cancelled update installs nothing.
    EXPECT_FALSE (settings.installFolder.getChildFile ("Quillmere").exists());
}

TEST_F (AutoUpdaterTest, CheckWhileOneRunsOnlyChangesHowItsOutcomeIsReported)
{
    publish ("1.3.0");
    AutoUpdater updater (settings);

    // The silent check is still running when the requested one starts, so the requested one only
    // makes its outcome shown, and exactly once.
    updater.check (true);
    checkAndWait (updater, false);
    expectDialog ("All good!", UpdateDocument::upToDateMessage);
    EXPECT_EQ (dialogsShowing().size(), 1u);
    press ("OK");

    // Once that check has reported, the next one asks the server again.
    checkAndWait (updater, false);
    expectDialog ("All good!", UpdateDocument::upToDateMessage);
}

// A quit must not wait for the network: the version check's and the download's requests
// end within a second or two whatever the server does.
TEST_F (AutoUpdaterTest, AQuitDuringAStalledCheckOrDownloadEndsWithinSeconds)
{
    auto archive = update_tests::makeZip ({ { "Quillmere", programOf ("1.4.0"), 0100755 } });
    server->serve ("update.zip", archive);

    struct Case { const char* name; const char* documentFolder; const char* archivePath; };
    const Case cases[] = {
        { "a check answered 200 bytes a second", "trickle/", "update.zip" },
        { "a check never answered", "silent/", "update.zip" },
        { "a download answered 200 bytes a second", "", "trickle/update.zip" },
        { "a download never answered", "", "silent/update.zip" },
    };

    // documentFolder decides which request stalls. With an empty folder the check answers at once,
    // and the offer is accepted so that the download stalls instead.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        publish ("1.4.0", "Notes", c.archivePath, key.sign (archive));
        settings.baseAddress = server->address (c.documentFolder);
        auto updater = std::make_unique<AutoUpdater> (settings);
        updater->check (false);

        if (juce::String (c.documentFolder).isEmpty())
        {
            ASSERT_TRUE (pumpUntil ([] { return frontDialog() != nullptr; }));
            press ("OK");
            ASSERT_NE (ProgressDialogComponent::current, nullptr);
        }

        // The request is under way.
        pumpFor (500);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        // Destroying the updater must end the stalled request in under 3 seconds.
        updater.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0);

        // Called by hand so each case starts with no dialogs; the fixture calls it once more after
        // the test.
        TearDown();
    }
}

TEST_F (AutoUpdaterTest, RetryingRightAfterCancellingAStalledDownloadStartsAtOnce)
{
    auto archive = update_tests::makeZip ({ { "Quillmere", programOf ("1.4.0"), 0100755 } });
    server->serve ("update.zip", archive);
    publish ("1.4.0", "Notes", "silent/update.zip", key.sign (archive));
    AutoUpdater updater (settings);

    checkAndWait (updater, false);
    press ("OK");
    // Gives the download request time to start against the silent server before it is cancelled.
    pumpFor (300);
    press (" Cancel");
    ASSERT_TRUE (pumpUntil ([] { return frontDialog() != nullptr; }));
    expectDialog ("Update cancelled", DownloadAndInstallThread::cancelledMessage);
    press ("OK");

    publish ("1.4.0", "Notes", "update.zip", key.sign (archive));
    checkAndWait (updater, false);
    press ("OK");
    // The progress dialog must show right after OK. A retry that waited on the cancelled request
    // would leave it null.
    EXPECT_NE (ProgressDialogComponent::current, nullptr) << "the retry did nothing";

    ASSERT_TRUE (pumpUntil ([&] { return quitRequests > 0; }, 10000));
    EXPECT_EQ (settings.installFolder.getChildFile ("Quillmere").loadFileAsString(), programOf ("1.4.0"));
}
