/*
 * Tests the installer that unpacks the plug-in bundles from the embedded archive into the media
 * server's effects folder. The tests cover a first install, an update when the recorded version
 * differs, a presence check that repairs a bundle that is not whole, copies left by unpacking the
 * archive by hand, trash failures retried behind a dialog, and error messages. Installation wipes
 * and rebuilds the documents folder, preferences and a FakeTrash. FakeTrash records what goes to
 * the trash and can be made to fail. start() can finish at once, or later while the message loop
 * is pumped. A final test feeds hostile archives to the unpacker directly.
 */
#include "FakeTrash.h"
#include "TestHelpers.h"
#include "ZipFixtures.h"
#include "document/FileLess.h"
#include "document/PluginArchive.h"
#include "document/PluginInstaller.h"
#include "document/PreferencesFile.h"
#include "look/DialogManager.h"

#include <QuillmereAssets.h>

#include <gtest/gtest.h>

#include <functional>

using namespace testing_support;

namespace
{
// Members are initialised in declaration order, so trash and preferences must stay declared before
// the installer that takes them.
struct Installation
{
    juce::File resolume = testHome().getChildFile ("Documents/Resolume Arena");
    juce::File effects = resolume.getChildFile ("Extra Effects");
    juce::File installFolder = effects.getChildFile ("Quillmere");
    // A plain file under the effects folder that receives the bundles.
    juce::File preferences = FileLess::getPreferencesFile();
    FakeTrash trash { testHome().getChildFile ("trash") };
    PluginInstaller installer { trash, resolume, preferences };
    int finishedCalls = 0;
    bool result = false;

    // Without the media server, no effects folder is created, which is how the tests stand for a
    // machine without it.
    Installation (bool withResolume = true)
    {
        // A fresh start, also for several installations in one test.
        resolume.deleteRecursively();
        preferences.deleteFile();
        trash.folder.deleteRecursively();

        if (withResolume)
            effects.createDirectory();

        // Records the number of calls and the last result, so tests can check that onFinished ran
        // exactly once.
        installer.onFinished = [this] (bool success) { ++finishedCalls; result = success; };
    }

    // Closes any dialog a test left open and pumps briefly, so that neither shownMessage nor the
    // modal count carries over into the next test.
    ~Installation()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpFor (20);
    }

    void setPreferences (const juce::String& xml) { writeFixture (preferences, xml); }

    // Empty until an install succeeds and writes the version entry.
    juce::String recordedVersion() const { return PreferencesFile::getEntry (preferences, "plugins", "version"); }

    juce::File bundle (const juce::String& name) const { return installFolder.getChildFile (name); }

    // An old bundle with a marker in it, at the given place.
    static juce::File makeOldBundle (const juce::File& place)
    {
        writeFixture (place.getChildFile ("Contents/old.txt"), "old");
        return place;
    }
};

// Signing a bundle (as a user does so that an Apple silicon Mac loads it) rewrites its
// executable with the signature appended and adds the signature's folder.
void signBundle (const juce::File& bundle)
{
    const auto contents = bundle.getChildFile ("Contents");
    const auto executable = contents.getChildFile ("MacOS/" + bundle.getFileNameWithoutExtension());
    ASSERT_TRUE (executable.existsAsFile()) << executable.getFullPathName();
    juce::FileOutputStream signature (executable);   // appends
    ASSERT_TRUE (signature.openedOk());
    signature.writeRepeatedByte (0x5a, 4096);
    writeFixture (contents.getChildFile ("_CodeSignature/CodeResources"), "<plist/>");
}

// Only the signature folder's file is checked; the appended bytes play no part.
bool isSigned (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/_CodeSignature/CodeResources").existsAsFile();
}

// Empty when no dialog is showing.
juce::String shownMessage()
{
    return DialogManager::getInstance()->currentMessage;
}

// Searches the whole tree, with the name used as a wildcard pattern.
bool treeContainsName (const juce::File& folder, const juce::String& name)
{
    return ! folder.findChildFiles (juce::File::findFilesAndDirectories, true, name).isEmpty();
}
}

TEST (PluginInstaller, FirstStartInstallsBothBundlesAndRecordsTheVersion)
{
    Installation s;
    s.installer.start();

    ASSERT_TRUE (s.installer.isFinished());
    EXPECT_EQ (1, s.finishedCalls);
    EXPECT_TRUE (s.result);
    EXPECT_TRUE (s.bundle ("FFGLQuillmere.bundle").getChildFile ("Contents/Info.plist").existsAsFile());
    EXPECT_TRUE (s.bundle ("FFGLQuillmereTestCard.bundle").getChildFile ("Contents/Info.plist").existsAsFile());
    EXPECT_TRUE (PluginInstaller::isInstalled (s.effects));

    // Nothing but the install folder is left in the effects folder: no "MacV7",
    // no "__MACOSX", no staging folder, and no ".DS_Store" anywhere.
    auto left = s.effects.findChildFiles (juce::File::findFilesAndDirectories, false);
    ASSERT_EQ (1, left.size());
    EXPECT_EQ (s.installFolder, left[0]);
    EXPECT_FALSE (treeContainsName (s.effects, ".DS_Store"));
    EXPECT_FALSE (treeContainsName (s.effects, "__MACOSX"));

    // 1.3.0 is the version the installer records for the bundles it carries, as every successful
    // case below expects.
    EXPECT_EQ (juce::String ("1.3.0"), s.recordedVersion());
    EXPECT_TRUE (shownMessage().isEmpty());
}

// An older version, an entry without a version and "1.3.0 " with a trailing space all count as
// another version and lead to an update. The entry keeps its tag's letter case and is rewritten in
// place as the second child, not added again.
TEST (PluginInstaller, AnyOtherRecordedVersionUpdatesAndTheEntryIsUpdatedInPlace)
{
    struct Case { const char* entry; const char* tag; };

    for (auto c : { Case { "<Plugins version=\"1.2.0\"/>", "Plugins" },
                    Case { "<plugins/>", "plugins" },
                    Case { "<PLUGINS version=\"1.3.0 \"/>", "PLUGINS" } })
    {
        Installation s;
        s.setPreferences (juce::String ("<preferences><app version=\"1.3.0\"/>") + c.entry + "</preferences>");
        auto old = Installation::makeOldBundle (s.bundle ("FFGLQuillmere.bundle"));
        s.installer.start();

        ASSERT_TRUE (s.result) << c.entry;
        // Only the old mapping bundle exists, so exactly one item goes to the trash.
        EXPECT_EQ (1, s.trash.trashed.size()) << c.entry;
        EXPECT_FALSE (old.getChildFile ("Contents/old.txt").exists()) << c.entry;
        EXPECT_TRUE (old.getChildFile ("Contents/Info.plist").existsAsFile()) << c.entry;

        auto xml = juce::parseXML (s.preferences);
        ASSERT_NE (nullptr, xml);
        ASSERT_EQ (2, xml->getNumChildElements()) << c.entry;
        EXPECT_EQ (juce::String (c.tag), xml->getChildElement (1)->getTagName());
        EXPECT_EQ (juce::String ("1.3.0"), xml->getChildElement (1)->getStringAttribute ("version"));
    }
}

// Without a recorded version and without an effects folder, start() fails with no dialog. It
// records nothing and creates no folder, so the next start tries again.
TEST (PluginInstaller, WithoutResolumeTheUpdateEndsSilentlyAndIsTriedAgainNextTime)
{
    Installation s (false);
    s.installer.start();

    EXPECT_TRUE (s.installer.isFinished());
    EXPECT_FALSE (s.result);
    EXPECT_TRUE (shownMessage().isEmpty());
    EXPECT_TRUE (s.recordedVersion().isEmpty());
    EXPECT_FALSE (s.resolume.exists());
}

// A recorded version makes this a presence check, and a missing effects folder is then reported to
// the user.
TEST (PluginInstaller, PresenceCheckWithoutResolumeShowsTheError)
{
    Installation s (false);
    s.setPreferences ("<preferences><plugins version=\"1.3.0\"/></preferences>");
    s.installer.start();

    EXPECT_FALSE (s.result);
    EXPECT_EQ (juce::String ("I couldn't find the Resolume effects folder. Is Resolume installed on this machine?"), shownMessage());
}

// The bundles are installed first with unzipPlugins. The markers written into them must survive,
// and the trash must not even be tried.
TEST (PluginInstaller, PresenceCheckUnpacksNothingWhenBothAreWhole)
{
    Installation s;
    s.setPreferences ("<preferences><plugins version=\"1.3.0\"/></preferences>");
    ASSERT_TRUE (s.installer.unzipPlugins (s.effects, true));
    juce::Array<juce::File> markers;
    for (auto& name : PluginInstaller::bundleNames)
        markers.add (writeFixture (s.bundle (name).getChildFile ("Contents/mine.txt"), "mine"));

    s.installer.start();

    EXPECT_TRUE (s.result);
    EXPECT_TRUE (s.trash.attempts.isEmpty());
    for (auto& marker : markers)
        EXPECT_TRUE (marker.existsAsFile()) << marker.getFullPathName();
    // The only child left in the effects folder is the install folder.
    EXPECT_EQ (1, s.effects.getNumberOfChildFiles (juce::File::findFilesAndDirectories));
    EXPECT_TRUE (shownMessage().isEmpty());
}

TEST (PluginInstaller, PresenceCheckPutsRightABundleThatIsNotWhole)
{
    // Each case breaks the mapping bundle of a whole installation; nothing is unpacked
    // into the folder a link names.
    struct Case { const char* name; std::function<void (const juce::File& bundle, const juce::File& elsewhere)> breakIt; };
    // In every case, isInstalled must say no before start() and yes after it, and the repaired
    // bundle must be a real folder.
    const Case cases[] = {
        { "only Contents/Info.plist", [] (const juce::File& bundle, const juce::File&)
          { ASSERT_TRUE (bundle.getChildFile ("Contents/MacOS").deleteRecursively()); } },
        { "an empty Contents folder", [] (const juce::File& bundle, const juce::File&)
          { ASSERT_TRUE (bundle.deleteRecursively() && bundle.getChildFile ("Contents").createDirectory().wasOk()); } },
        { "a link to an empty folder", [] (const juce::File& bundle, const juce::File& elsewhere)
          { ASSERT_TRUE (bundle.deleteRecursively() && elsewhere.createDirectory().wasOk()
                         && elsewhere.createSymbolicLink (bundle, false)); } },
        { "a cut-off executable", [] (const juce::File& bundle, const juce::File&)
          { writeFixture (bundle.getChildFile ("Contents/MacOS/FFGLQuillmere"), "cut"); } },
        { "a missing bundle", [] (const juce::File& bundle, const juce::File&) { ASSERT_TRUE (bundle.deleteRecursively()); } },
        { "a link to nothing", [] (const juce::File& bundle, const juce::File& elsewhere)
          { ASSERT_TRUE (bundle.deleteRecursively() && elsewhere.createSymbolicLink (bundle, false)); } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Installation s;
        const auto elsewhere = testHome().getChildFile ("elsewhere");
        elsewhere.deleteRecursively();
        s.setPreferences ("<preferences><plugins version=\"1.3.0\"/></preferences>");
        ASSERT_TRUE (s.installer.unzipPlugins (s.effects, true));
        const auto bundle = s.bundle ("FFGLQuillmere.bundle");
        c.breakIt (bundle, elsewhere);
        EXPECT_FALSE (PluginInstaller::isInstalled (s.effects)) << "counted as installed";

        s.installer.start();

        EXPECT_TRUE (s.result);
        EXPECT_TRUE (PluginInstaller::isInstalled (s.effects));
        EXPECT_TRUE (bundle.getChildFile ("Contents/MacOS/FFGLQuillmere").existsAsFile());
        EXPECT_FALSE (bundle.isSymbolicLink());
        EXPECT_EQ (juce::String ("1.3.0"), s.recordedVersion());
        EXPECT_TRUE (shownMessage().isEmpty());
        // The folder elsewhere may exist, since two cases create it, but it must stay empty.
        EXPECT_FALSE (elsewhere.exists() && elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0)
            << "unpacked through the link";
    }
}

// A signed bundle is whole, and a start that threw it in the trash and put the unsigned
// one back, at every start, left the user with a plug-in that no longer loads.
TEST (PluginInstaller, PresenceCheckKeepsABundleTheUserSigned)
{
    // The bundles are signed after installing, so they differ from the archive's copies but are
    // still whole.
    Installation s;
    s.setPreferences ("<preferences><plugins version=\"1.3.0\"/></preferences>");
    ASSERT_TRUE (s.installer.unzipPlugins (s.effects, true));

    for (auto& name : PluginInstaller::bundleNames)
        signBundle (s.bundle (name));

    s.installer.start();

    EXPECT_TRUE (s.result);
    EXPECT_TRUE (s.trash.attempts.isEmpty()) << "the signed bundles went to the trash";
    for (auto& name : PluginInstaller::bundleNames)
        EXPECT_TRUE (isSigned (s.bundle (name))) << name;
}

// A "MacV7" left by unzipping the plug-in archive by hand holds copies of our bundles,
// which Resolume Arena would load a second time. Only what is ours there goes, and of the
// installed bundles only one that is not whole is replaced: a bundle the user signed stays,
// and so does a "MacV7" with the user's own files in it.
TEST (PluginInstaller, AStrayMacV7TakesOnlyWhatIsOursAndABundleIsReplacedOnlyWhenNotWhole)
{
    // In every case the installed bundles are signed first, and the archive is then unpacked by
    // hand into the effects folder, which leaves copies in "MacV7".
    const auto testCard = juce::String ("FFGLQuillmereTestCard.bundle");

    struct Case
    {
        const char* name;
        const char* preferences;
        const char* usersFile;     // in "MacV7", or none
        bool testCardCutShort;     // the installed test card bundle lost its executable
        bool keptSigned;           // the installed mapping bundle the user signed stays
    };
    // keptSigned is false only for the update, which replaces both installed bundles. A test card
    // without its executable is replaced even in a presence check.
    const Case cases[] = {
        { "only our copies in MacV7", "<plugins version=\"1.3.0\"/>", nullptr, false, true },
        { "the user's file beside our copies", "<plugins version=\"1.3.0\"/>", "my-presets.txt", false, true },
        { "a test card bundle that is not whole", "<plugins version=\"1.3.0\"/>", "my-presets.txt", true, true },
        { "an update of the plug-ins", "", "my-presets.txt", false, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Installation s;
        s.setPreferences (juce::String ("<preferences>") + c.preferences + "</preferences>");
        ASSERT_TRUE (s.installer.unzipPlugins (s.effects, true));

        for (auto& name : PluginInstaller::bundleNames)
            signBundle (s.bundle (name));

        const auto stray = s.effects.getChildFile ("MacV7");
        ASSERT_TRUE (PluginArchive::unpack (QuillmereAssets::QuillmerePlugins_zip, (size_t) QuillmereAssets::QuillmerePlugins_zipSize,
                                            s.effects));
        ASSERT_TRUE (stray.getChildFile ("FFGLQuillmere.bundle").isDirectory());
        // A Finder file alone does not count as the user's: in the first row, "MacV7" must go
        // although it holds one.
        writeFixture (stray.getChildFile (".DS_Store"), "finder");

        if (c.usersFile != nullptr)
            writeFixture (stray.getChildFile (c.usersFile), "mine");

        if (c.testCardCutShort)
            ASSERT_TRUE (s.bundle (testCard).getChildFile ("Contents/MacOS").deleteRecursively());

        s.installer.start();

        EXPECT_TRUE (s.result);
        EXPECT_TRUE (PluginInstaller::isInstalled (s.effects));
        EXPECT_EQ (isSigned (s.bundle ("FFGLQuillmere.bundle")), c.keptSigned);
        EXPECT_EQ (isSigned (s.bundle (testCard)), c.keptSigned && ! c.testCardCutShort);

        // Our copies are gone from "MacV7" (to the trash), and "MacV7" with them unless the user's own files are there.
        for (auto& name : PluginInstaller::bundleNames)
            EXPECT_FALSE (stray.getChildFile (name).exists()) << name;

        if (c.usersFile != nullptr)
            EXPECT_EQ (stray.getChildFile (c.usersFile).loadFileAsString(), "mine");
        else
            EXPECT_FALSE (stray.exists());

        // When the user's file is there, "MacV7" itself must not be among the trashed items.
        EXPECT_FALSE (s.trash.trashed.contains (stray) && c.usersFile != nullptr) << "the user's files went to the trash";
    }
}

TEST (PluginInstaller, AnInterruptedInstallsMacV7IsGoneOnceInstalled)
{
    // In both rows, a half-written "MacV7" left by an earlier install must end up in the trash,
    // whether this start updates or only checks.
    struct Case { const char* name; const char* preferences; bool installedBefore; };
    const Case cases[] = {
        { "an update", "<preferences/>", false },
        { "a presence check over whole bundles", "<preferences><plugins version=\"1.3.0\"/></preferences>", true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Installation s;
        s.setPreferences (c.preferences);
        if (c.installedBefore)
            ASSERT_TRUE (s.installer.unzipPlugins (s.effects, true));
        const auto leftover = s.effects.getChildFile ("MacV7");
        writeFixture (leftover.getChildFile ("FFGLQuillmere.bundle/Contents/Info.plist"), "half");

        s.installer.start();

        EXPECT_TRUE (s.result);
        EXPECT_TRUE (PluginInstaller::isInstalled (s.effects));
        EXPECT_FALSE (leftover.exists());
        EXPECT_TRUE (s.trash.trashed.contains (leftover)) << "deleted, not put in the trash";
    }
}

// Old bundles both loose in the effects folder and inside the install folder, two of each, so four
// go to the trash.
TEST (PluginInstaller, OldBundlesInBothPlacesGoToTheTrashFirst)
{
    Installation s;
    for (auto place : { s.effects, s.installFolder })
        for (auto& name : PluginInstaller::bundleNames)
            Installation::makeOldBundle (place.getChildFile (name));

    s.installer.start();

    EXPECT_TRUE (s.result);
    EXPECT_EQ (4, s.trash.trashed.size());
    EXPECT_FALSE (s.effects.getChildFile ("FFGLQuillmere.bundle").exists());
    EXPECT_FALSE (s.effects.getChildFile ("FFGLQuillmereTestCard.bundle").exists());
    EXPECT_TRUE (PluginInstaller::isInstalled (s.effects));
    EXPECT_FALSE (treeContainsName (s.installFolder, "old.txt"));
}

// Two failures mean the first pass fails inside start(), which shows the dialog and returns. Later
// passes retry without blocking until the third attempt succeeds.
TEST (PluginInstaller, ATrashThatFailsTwiceIsRetriedWithoutBlocking)
{
    Installation s;
    auto old = Installation::makeOldBundle (s.bundle ("FFGLQuillmere.bundle"));
    s.trash.failuresLeft = 2;
    s.installer.start();

    // The first pass failed: the dialog shows, nothing is installed yet and start() returned.
    EXPECT_FALSE (s.installer.isFinished());
    EXPECT_EQ (juce::String ("This happens when Resolume is running, please close Resolume to continue..."), shownMessage());
    EXPECT_TRUE (old.getChildFile ("Contents/old.txt").exists());
    EXPECT_TRUE (s.recordedVersion().isEmpty());

    // Pumping lets the retries run: three trash attempts in all, one onFinished call, and the
    // version recorded only after success.
    ASSERT_TRUE (pumpUntil ([&] { return s.installer.isFinished(); }, 4000));
    EXPECT_EQ (3, s.trash.attempts.size());
    EXPECT_EQ (1, s.finishedCalls);
    EXPECT_TRUE (s.result);
    EXPECT_TRUE (PluginInstaller::isInstalled (s.effects));
    EXPECT_EQ (juce::String ("1.3.0"), s.recordedVersion());

    // The dialog was closed by the installer.
    EXPECT_TRUE (pumpUntil ([] { return shownMessage().isEmpty(); }, 1000));
    EXPECT_EQ (0, juce::ModalComponentManager::getInstance()->getNumModalComponents());
}

// The user dismisses the dialog while a retry is pending. The installer must still finish
// afterwards, without closing a dialog that has already gone.
TEST (PluginInstaller, ADismissedRetryDialogIsNotClosedTwice)
{
    Installation s;
    Installation::makeOldBundle (s.bundle ("FFGLQuillmere.bundle"));
    s.trash.failuresLeft = 1;
    s.installer.start();
    ASSERT_EQ (1, juce::ModalComponentManager::getInstance()->getNumModalComponents());

    // The user presses the dialog's button before the next pass succeeds.
    juce::ModalComponentManager::getInstance()->getModalComponent (0)->exitModalState (0);
    ASSERT_TRUE (pumpUntil ([&] { return s.installer.isFinished(); }, 3000));
    EXPECT_TRUE (s.result);
}

TEST (PluginInstaller, AStaleDsStoreInTheInstallFolderDoesNotStrandTheBundles)
{
    Installation s;
    // A Finder file already in the install folder must not stop the bundles from being moved in,
    // and must not leave "MacV7" behind.
    writeFixture (s.installFolder.getChildFile (".DS_Store"), "finder");
    s.installer.start();

    EXPECT_TRUE (s.result);
    EXPECT_TRUE (PluginInstaller::isInstalled (s.effects));
    EXPECT_FALSE (s.effects.getChildFile ("MacV7").exists());
}

TEST (PluginInstaller, ABundleThatCannotBePlacedIsReportedAndNotRecorded)
{
    // The install must fail with the restart message, record no version and remove its staging
    // folder.
    Installation s;
    // A plain file where the install folder should be: nothing can be moved into it.
    writeFixture (s.installFolder, "not a folder");
    s.installer.start();

    EXPECT_FALSE (s.result);
    EXPECT_EQ (juce::String ("Please restart the app, it will automatically try again..."), shownMessage());
    EXPECT_TRUE (s.recordedVersion().isEmpty());
    EXPECT_FALSE (s.effects.getChildFile (".Quillmere-install").exists());
}

// Hostile archives from the fuzz data and from zip_fixtures::refusedArchives must each be refused.
// They may leave nothing outside the staging folder, no symbolic links, and no file over 1024
// bytes. A plain archive must still unpack afterwards.
TEST (PluginArchive, AHostileArchiveWritesNothingOutsideItsStagingFolder)
{
    const auto root = testing_support::testHome().getChildFile ("unpack");

    std::vector<zip_fixtures::RefusedArchive> archives;

    for (auto name : { "archive-escaping.zip", "archive-link.zip", "archive-bad-name.zip", "archive-cut-name.zip",
                       "archive-dots-name.zip", "archive-tilde-name.zip", "archive-tilde-backslash-name.zip" })
    {
        juce::MemoryBlock archive;
        ASSERT_TRUE (testing_support::dataFile (juce::String ("fuzz/") + name).loadFileAsData (archive));
        archives.push_back ({ name, archive });
    }

    for (auto& refused : zip_fixtures::refusedArchives())
        archives.push_back (refused);

    for (auto& [name, archive] : archives)
    {
        // Wiping the root before each archive keeps what one archive left from being counted
        // against the next.
        root.deleteRecursively();
        const auto staging = root.getChildFile ("staging");
        ASSERT_TRUE (staging.createDirectory().wasOk());

        EXPECT_FALSE (PluginArchive::unpack (archive.getData(), archive.getSize(), staging)) << name;

        // Links are not followed while listing, so a link that points outside is seen as a link
        // and not as the tree it names.
        for (auto& item : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        {
            EXPECT_TRUE (item == staging || item.isAChildOf (staging)) << name << ": " << item.getFullPathName();
            EXPECT_FALSE (item.isSymbolicLink()) << name << ": " << item.getFullPathName();
            // What an entry declares is all it may write.
            EXPECT_TRUE (item.isDirectory() || item.getSize() <= 1024) << name << ": " << item.getFullPathName();
        }
    }

    juce::MemoryBlock plain;
    ASSERT_TRUE (testing_support::dataFile ("fuzz/archive-plain.zip").loadFileAsData (plain));
    // The staging folder is reused from the last hostile case; the plain archive must unpack its
    // one file into it.
    EXPECT_TRUE (PluginArchive::unpack (plain.getData(), plain.getSize(), root.getChildFile ("staging")));
    EXPECT_EQ (root.getChildFile ("staging/data/notes.txt").loadFileAsString(), "notes");
}
