/*
 * Drives the side bar's file menu with the mouse, as a user would, and checks what New, Load, Save
 * As and Relink do to the controller's document, its file on disk, its undo history and the
 * dialogs shown. The fixture replaces the controller's file chooser with one that records each
 * request and answers later with nextAnswer, so a test sets nextAnswer before choose() and lets
 * the message loop run afterwards. Helpers make the next document write fail by removing the
 * document's folder or making the file read-only. Another helper rewrites the media server's setup
 * without moving its modification time, so only an explicit relink reads it. Dialogs are answered
 * by clicking their buttons and waiting until none shows.
 */
#include "SideBarTestSupport.h"
#include "ImageFixtures.h"
#include "document/GuideImages.h"
#include "model/DocumentIds.h"

#include <array>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace testing_support;
using namespace sidebar_tests;

namespace
{
// A folder in which no new file can be made, while the files already in it stay
// writable: without write bits. Root passes permission bits through its right to
// override them, which this thread gives up meanwhile (it keeps it in reserve, so it
// can take it up again); unlike an immutable flag, that needs no right a container may
// withhold, nor a file system that has the flag.
class FolderClosedToNewFiles
{
public:
    explicit FolderClosedToNewFiles (const juce::File& f) : folder (f)
    {
        // Mode 0555 takes the write bits from owner, group and others alike; a failed chmod is
        // reported, but the object is still built.
        EXPECT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
        // Only when the current rights could be read are they changed, so the destructor restores
        // nothing it never saved.
        if (capabilities (false, saved))
        {
            auto without = saved;
            // Only the effective set loses the override; the permitted set keeps it, which is what
            // lets the destructor raise it again. CAP_DAC_OVERRIDE is below 32, so it lies in the
            // first data word.
            without[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            overrideGivenUp = capabilities (true, without);
            EXPECT_TRUE (overrideGivenUp);
        }
    }

    // Puts the saved rights back only if they were given up, then gives the folder mode 0755
    // whatever happened before.
    ~FolderClosedToNewFiles()
    {
        if (overrideGivenUp)
            EXPECT_TRUE (capabilities (true, saved));
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    }

private:
    using Sets = std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3>;

    // This thread's rights: read, or set.
    static bool capabilities (bool set, Sets& sets)
    {
        // Pid 0 names the calling thread. Version 3 reads or writes two data words, which is the
        // size of Sets; syscall returns 0 on success.
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        return ::syscall (set ? SYS_capset : SYS_capget, &header, sets.data()) == 0;
    }

    juce::File folder;
    // The thread's rights as read at construction, written back unchanged by the destructor.
    Sets saved {};
    // True only when the capset that dropped the override succeeded.
    bool overrideGivenUp = false;
};

/** Rewrites the media server's setup with its modification time kept: the setup watcher,
    which goes by that time, leaves the new text to the relink that reads it, however long
    a busy machine takes to get there. */
void writeSetupUnseen (const juce::String& text)
{
    // The time is read before the write; a failed stat or utimensat ends the helper through
    // ASSERT, leaving the setup possibly rewritten with a new time.
    const auto path = resolumeSetupFile().getFullPathName();
    struct stat before {};
    ASSERT_EQ (::stat (path.toRawUTF8(), &before), 0);
    writeFixture (resolumeSetupFile(), text);
    // The access time is left alone (UTIME_OMIT); the modification time gets back its earlier
    // value, nanoseconds included, so a watcher comparing times sees no change.
    const timespec times[2] = { { 0, UTIME_OMIT }, before.st_mtim };
    ASSERT_EQ (::utimensat (AT_FDCWD, path.toRawUTF8(), times, 0), 0);
}

// Each test starts from SideBarTest's controller and side bar; this fixture adds a scripted file
// chooser and helpers for the menu, dialogs and undo.
class FileMenuTest : public SideBarTest
{
protected:
    FileMenuTest()
    {
        // The answer is copied when the request is made, so changing nextAnswer afterwards affects
        // only later requests. Because done() runs from callAsync, the answer arrives only once
        // the message loop runs. flags keeps the last request's flags only, while requests keeps
        // every title in order.
        controller->chooseFile = [this] (const FileLess::ChooserRequest& request, FileLess::ChooserDone done)
        {
            requests.add (request.title);
            flags = request.flags;
            // Answers later, as a real chooser does.
            juce::MessageManager::callAsync ([done, answer = nextAnswer] { done (answer); });
        };
    }

    /** Clicks a file-menu button as the user does: opens the menu, clicks, lets the menu close. */
    void choose (const juce::String& text)
    {
        // The tab is clicked only when it is not already on.
        if (! tab ("File").getToggleState())
            mouse().click (tab ("File"));

        // Every button whose text matches is clicked; a text that matches none clicks nothing and
        // fails nothing here.
        for (auto* b : sideBar().fileMenu.buttons)
            if (b->getButtonText() == text)
                mouse().click (*b);

        // 50 ms of message loop lets the chooser's queued answer and the menu's closing run before
        // the test looks.
        pumpFor (50);
    }

    // The name is set on the look directly, a new undo transaction begins, and updateState
    // follows; tests use this as an edit that the autosave has not written yet.
    void renameFirstLook (const juce::String& name)
    {
        controller->looks.getFirst()->name = name;
        controller->undoManager->beginNewTransaction ("Renamed");
        controller->updateState();
    }

    // Reads the file as stored on disk, not the controller's state. A missing or unparsable file
    // gives an empty string, which the tests use to check that a file was never written.
    juce::String storedFirstLookName (const juce::File& file)
    {
        auto xml = juce::parseXML (file);
        if (xml == nullptr)
            return {};
        auto looks = juce::ValueTree::fromXml (*xml).getChildWithName ("looks");
        return looks.getChild (0)["name"].toString();
    }

    /** Saves the document into a folder of its own, renames the first look, then
        removes the folder (or makes the document read-only): the next write of the
        document fails. */
    juce::File editAfterTheFolderIsGone (const juce::String& folderName, bool readOnlyInstead = false)
    {
        // Each call gets a folder of its own, so removing it leaves other cases' files alone.
        const auto file = testHome().getChildFile (folderName).getChildFile ("Show.xml");
        nextAnswer = file;
        choose ("Save As...");
        // Writes now instead of waiting for the autosave, so the document exists on disk before
        // the folder goes.
        controller->savePendingChanges();
        EXPECT_TRUE (controller->saved);

        renameFirstLook ("Unsaved edit");

        // With 0444 the file stays but cannot be written; otherwise the whole folder, the file
        // included, is removed.
        if (readOnlyInstead)
            EXPECT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
        else
            EXPECT_TRUE (file.getParentDirectory().deleteRecursively());

        return file;
    }

    /** Clicks the dialog's button with that text and lets what follows run. */
    void answerDialog (const juce::String& text)
    {
        // A missing dialog or a dialog that does not close within 2000 ms ends the helper; a text
        // matching no button leaves the dialog open and fails the wait.
        auto* dialog = showingDialog();
        ASSERT_NE (dialog, nullptr);
        Mouse dialogMouse (*dialog);

        for (auto* b : dialog->buttons)
            if (b->getButtonText() == text)
                dialogMouse.click (*b);

        ASSERT_TRUE (pumpUntil ([] { return showingDialog() == nullptr; }, 2000)) << text;
        // A further 100 ms lets what the answer queued run, such as a chooser's later reply.
        pumpFor (100);
    }

    /** Undoes everything there is and tells whether the first look then bears name. */
    bool undoAllLeavesFirstLook (const juce::String& name)
    {
        // Undo returns false once nothing is left, ending the loop. The controller is then reset
        // from the document, so looks reflects the undone state.
        while (controller->undoManager->undo()) {}
        controller->resetFromDocument();
        return controller->looks.getFirst()->name == name;
    }

    // Titles of every chooser request, in order.
    juce::StringArray requests;
    int flags = 0;
    // The file the next chooser request answers with; while unset it is a default-constructed
    // File, which the tests treat as a cancelled choice.
    juce::File nextAnswer;
};
}

TEST_F (FileMenuTest, NewTwiceKeepsBothDocumentsOnDisk)
{
    const auto first = controller->currentFile;
    renameFirstLook ("First show");

    choose ("New");
    EXPECT_FALSE (tab ("File").getToggleState()) << "the menu closes after a command";
    EXPECT_FALSE (sideBar().panelHolder.isVisible());
    const auto second = controller->currentFile;
    EXPECT_NE (second, first);
    // New writes the pending rename to the first file before switching, so the rename is not lost.
    EXPECT_EQ (storedFirstLookName (first), "First show") << "the pending autosave was written first";
    // After New, undoing everything must not bring back the rename made in the previous document.
    EXPECT_FALSE (undoAllLeavesFirstLook ("First show")) << "no step reaches the previous document";

    renameFirstLook ("Second show");
    choose ("New");
    EXPECT_NE (controller->currentFile, second);
    EXPECT_EQ (storedFirstLookName (first), "First show");
    EXPECT_EQ (storedFirstLookName (second), "Second show");
    // Two screens come from the media server's setup, read again for the new document; the new
    // document starts with one look.
    EXPECT_EQ (controller->screens.size(), 2) << "the setup was read afresh";
    EXPECT_EQ (controller->looks.size(), 1);
}

// A large guide is decoded on a thread; one chosen just before New or Load belongs to the
// show it was chosen for, and never lands in the next one as a step of its own.
TEST_F (FileMenuTest, AGuideStillDecodingStaysWithTheShowItWasChosenFor)
{
    choose ("New");
    const auto other = controller->currentFile;

    // Each pass chooses a fresh guide, then New or Load; Load is answered with the earlier new
    // document.
    for (const juce::String command : { "New", "Load" })
    {
        SCOPED_TRACE (command.toStdString());
        // A large 3000 by 2000 image, so decoding takes long enough to still be running when the
        // command runs.
        juce::Image picture (juce::Image::RGB, 3000, 2000, true);
        picture.clear (picture.getBounds(), juce::Colours::teal);
        const auto file = writeBytes (testHome().getChildFile (command + ".png"), encodePng (picture));

        controller->setBackgroundGuideImage (file);
        nextAnswer = other;
        choose (command);
        // Waiting for every decode, then pumping, lets any finished decode deliver its result
        // before the checks.
        GuideImages::shared().waitForDecodes();
        pumpFor (200);

        // The decoded guide must reach neither the controller, the undo history nor the document's
        // background-image node.
        EXPECT_EQ (controller->guide, nullptr);
        EXPECT_EQ (undoSteps(), 0);
        EXPECT_FALSE (controller->document.getChildWithName (DocumentIds::bgImage).isValid());
    }
}

TEST_F (FileMenuTest, LoadThenCancelChangesNothing)
{
    controller->addNewLook();
    const auto file = controller->currentFile;
    const auto steps = undoSteps();
    const auto document = controller->document.toXmlString();
    // The preview window is opened so that the Load command can be seen closing it.
    controller->windowedPreview = true;
    controller->updatePreview();

    // nextAnswer was never set here, so the chooser answers as cancelled.
    choose ("Load");
    ASSERT_EQ (requests, juce::StringArray ("Load Quillmere document..."));
    EXPECT_FALSE (tab ("File").getToggleState());
    EXPECT_FALSE (controller->windowedPreview) << "every command closes the preview window";

    EXPECT_EQ (controller->currentFile, file);
    EXPECT_EQ (undoSteps(), steps);
    EXPECT_EQ (controller->document.toXmlString(), document);
    EXPECT_EQ (showingDialog(), nullptr);
}

TEST_F (FileMenuTest, LoadRefusesAnOlderDocumentAndLoadsAValidOne)
{
    controller->addNewLook();
    const auto file = controller->currentFile;
    const auto document = controller->document.toXmlString();

    // A document without a version attribute is refused as older, with a dialog, and the open
    // document stays as it was.
    nextAnswer = writeFixture (testHome().getChildFile ("Old.xml"), "<Quillmere><looks/></Quillmere>");
    choose ("Load");
    ASSERT_NE (showingDialog(), nullptr);
    EXPECT_EQ (showingDialog()->titleLabel.getText(), "Whoops! Older version eror...");
    EXPECT_EQ (controller->currentFile, file);
    EXPECT_EQ (controller->document.toXmlString(), document);
    closeDialogs();

    renameFirstLook ("Before loading");
    // A document stating version 1.3.0 with one look loads.
    nextAnswer = writeFixture (testHome().getChildFile ("Show.xml"),
                               "<Quillmere version=\"1.3.0\"><looks><Look name=\"Loaded\" uid=\"77\" x=\"1920\" y=\"1080\"/></looks></Quillmere>");
    choose ("Load");
    EXPECT_EQ (controller->currentFile, nextAnswer);
    EXPECT_EQ (controller->looks.getFirst()->name, "Loaded");
    EXPECT_EQ (storedFirstLookName (file), "Before loading") << "the pending autosave was written first";
    // Undo stops at the loaded document; the previous one's rename cannot be reached.
    EXPECT_TRUE (undoAllLeavesFirstLook ("Loaded")) << "no step reaches the previous document";
}

TEST_F (FileMenuTest, LoadingTheOpenFileKeepsAnEditNotWrittenYet)
{
    controller->savePendingChanges();
    const auto file = controller->currentFile;
    // The edit is only pending; the file on disk still holds the earlier name.
    renameFirstLook ("Renamed"); // the autosave would write it a second later

    nextAnswer = file;
    // Loading the file already open shows no dialog and keeps the unwritten edit instead of
    // reading the older text back.
    choose ("Load");

    EXPECT_EQ (showingDialog(), nullptr);
    EXPECT_EQ (controller->looks.getFirst()->name, "Renamed");
    controller->savePendingChanges();
    EXPECT_EQ (storedFirstLookName (file), "Renamed");
}

// A document stored while the media server's setup said otherwise: loaded, its stage
// follows the setup as it stands, and is written so, with no undo step.
TEST_F (FileMenuTest, ALoadedDocumentTakesInTheSetupAsItStands)
{
    // Finds the slice with uid 2001 under any screen of arenaScreens and returns its stored name,
    // or an empty string when no screen holds it.
    const auto storedName = [] (const juce::XmlElement& document)
    {
        for (auto* screen : document.getChildByName ("arenaScreens")->getChildIterator())
            if (auto* slice = screen->getChildByAttribute ("uid", "2001"))
                return slice->getStringAttribute ("name");
        return juce::String();
    };

    // The current document, with slice 2001 renamed, stands for a show saved while the setup named
    // it differently.
    auto stale = controller->createDocumentXml();
    for (auto* screen : stale->getChildByName ("arenaScreens")->getChildIterator())
        if (auto* slice = screen->getChildByAttribute ("uid", "2001"))
            slice->setAttribute ("name", "L1 before");
    ASSERT_EQ (storedName (*stale), "L1 before");
    nextAnswer = testHome().getChildFile ("Stale.xml");
    ASSERT_TRUE (stale->writeTo (nextAnswer));

    choose ("Load");
    ASSERT_EQ (controller->currentFile, nextAnswer);
    // After the load the slice carries the setup's name L1, with no undo step for the change.
    EXPECT_EQ (controller->getNameForUid (2001), "L1");
    EXPECT_EQ (undoSteps(), 0);

    controller->savePendingChanges();
    const auto written = juce::parseXML (nextAnswer);
    ASSERT_NE (written, nullptr);
    // The next write stores the setup's name, not the stale one.
    EXPECT_EQ (storedName (*written), "L1");
}

TEST_F (FileMenuTest, NewAndLoadAskFirstWhenTheChangesCannotBeWritten)
{
    const auto loadable = writeFixture (testHome().getChildFile ("Loaded.xml"),
                                        "<Quillmere version=\"1.3.0\"><looks><Look name=\"Loaded\" uid=\"77\" x=\"1920\" y=\"1080\"/></looks></Quillmere>");

    // readOnly defaults to false, so only the last case uses a read-only file instead of a removed
    // folder.
    struct Case { const char* command; const char* choice; const char* firstLookAfter; bool readOnly = false; };
    const Case cases[] = {
        { "New", "Cancel", "Unsaved edit" },
        { "Load", "Cancel", "Unsaved edit" },
        { "New", "Discard", "Look 1" },
        { "Load", "Save As...", "Loaded" },
        { "New", "Cancel", "Unsaved edit", true },
    };

    int row = 0;
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.command) + ", then " + c.choice + (c.readOnly ? ", read-only" : ""));
        // row numbers each case's folder and kept file, so cases do not see each other's files.
        const auto file = editAfterTheFolderIsGone ("Show " + juce::String (++row), c.readOnly);
        const auto lastGood = file.loadFileAsString();
        // Load's chooser, if it is asked before the save question, answers with the loadable
        // document.
        nextAnswer = loadable;
        choose (c.command);

        auto* dialog = showingDialog();
        ASSERT_NE (dialog, nullptr);
        // The failed write is reported before anything is replaced: the file keeps its last good
        // text and the edit is still in memory.
        EXPECT_EQ (dialog->titleLabel.getText(), "Oh no! Save error...");
        EXPECT_TRUE (dialog->messageLabel.getText().contains (file.getFullPathName()));
        EXPECT_EQ (dialog->messageLabel.getText().contains ("(the file is read-only)"), c.readOnly);
        EXPECT_EQ (file.loadFileAsString(), lastGood);
        EXPECT_EQ (controller->currentFile, file);
        EXPECT_EQ (controller->looks.getFirst()->name, "Unsaved edit");
        EXPECT_TRUE (controller->document.toXmlString().contains ("Unsaved edit"));

        // Answer for the chooser that the dialog's Save As button opens.
        const auto keptAs = testHome().getChildFile ("Kept " + juce::String (row) + ".xml");
        nextAnswer = keptAs;
        answerDialog (c.choice);

        EXPECT_EQ (showingDialog(), nullptr);
        EXPECT_EQ (controller->looks.getFirst()->name, c.firstLookAfter);
        // Discard and Save As let the command go on and replace the file; Cancel keeps the open
        // one. After Save As the Load still runs, so the first look becomes Loaded.
        const bool replaced = juce::String (c.choice) != "Cancel";
        EXPECT_EQ (controller->currentFile != file, replaced);
        // Only Save As writes the kept file; in every other case it does not exist and reads as an
        // empty name.
        EXPECT_EQ (storedFirstLookName (keptAs), juce::String (c.choice) == "Save As..." ? "Unsaved edit" : "");
    }
}

TEST_F (FileMenuTest, AQuitAskedForWhileNewAsksAboutUnwrittenChangesJoinsTheQuestion)
{
    // Discard and Save As both let the quit go on; Save As then runs New, so the first look is the
    // new document's.
    struct Case { const char* choice; const char* firstLookAfter; bool quits; };
    const Case cases[] = {
        { "Discard", "Look 1", true },
        { "Save As...", "Look 1", true },
        { "Cancel", "Unsaved edit", false },
    };

    int row = 0;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        editAfterTheFolderIsGone ("Joined " + juce::String (++row));
        choose ("New");
        auto* question = showingDialog();
        ASSERT_NE (question, nullptr);

        int writesReported = 0;
        // Each call of savedStateChanged is counted, then passed on; the original handler is put
        // back after the answer.
        auto forward = controller->savedStateChanged;
        controller->savedStateChanged = [&writesReported, forward] (bool saved) { ++writesReported; forward (saved); };

        // The window's close button, as the application's quit takes it, twice.
        juce::StringArray quit;
        // Two quit requests while New's question is open; each supplies what to do on success and
        // on staying.
        for (int i = 0; i < 2; ++i)
            controller->saveChangesThen ([&quit] { quit.add ("quit"); }, [&quit] { quit.add ("stayed"); });

        // Both requests join the open question instead of opening new dialogs or writing again.
        EXPECT_EQ (showingDialog(), question) << "one question for every request";
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
        EXPECT_EQ (writesReported, 0) << "a request that joins writes nothing again";

        // Counts chooser requests made while answering, so only Save As may ask for exactly one
        // file.
        const auto choosersBefore = requests.size();
        const auto keptAs = testHome().getChildFile ("Joined kept " + juce::String (row) + ".xml");
        nextAnswer = keptAs;
        answerDialog (c.choice);
        controller->savedStateChanged = forward;

        // Both joined requests resolve the same way as the question's answer.
        EXPECT_EQ (quit, c.quits ? juce::StringArray ({ "quit", "quit" }) : juce::StringArray ({ "stayed", "stayed" }));
        EXPECT_EQ (controller->looks.getFirst()->name, c.firstLookAfter);
        EXPECT_EQ (requests.size() - choosersBefore, juce::String (c.choice) == "Save As..." ? 1 : 0);
        EXPECT_EQ (storedFirstLookName (keptAs), juce::String (c.choice) == "Save As..." ? "Unsaved edit" : "");
        EXPECT_EQ (showingDialog(), nullptr);
    }
}

TEST_F (FileMenuTest, SaveAsAddsTheExtensionAndRefusesWhatCannotBeWritten)
{
    const auto original = controller->currentFile;

    const auto closed = testHome().getChildFile ("closed/Show.xml");
    const auto readOnly = testHome().getChildFile ("Read only.xml");

    struct Case { juce::File chosen; bool taken; juce::File expected; };
    // Each case is the chosen file, whether Save As takes it, and the file current afterwards. A
    // name without extension gets .xml, so Tonight becomes Tonight.xml, but Kept becomes Kept.xml,
    // which already holds another document and is refused.
    const Case cases[] = {
        { testHome().getChildFile ("shows"), false, original },                     // a folder
        { juce::File ("/proc/quillmere-show.xml"), false, original },              // can't be created
        { testHome().getChildFile ("Tonight"), true, testHome().getChildFile ("Tonight.xml") },
        { testHome().getChildFile ("Later.xml"), true, testHome().getChildFile ("Later.xml") },
        { testHome().getChildFile ("Kept"), false, original },   // "Kept.xml" is another document
        { closed, false, original },      // writable, but the save can't make its new file beside it
        { readOnly, false, original },
    };
    testHome().getChildFile ("shows").createDirectory();
    writeFixture (testHome().getChildFile ("Kept.xml"), "<Quillmere version=\"1.3.0\"/>");
    // The file is written before the folder is closed, since afterwards no file could be made
    // there.
    writeFixture (closed, "");
    // The guard lives to the end of the test, keeping the folder closed through every case.
    FolderClosedToNewFiles closedFolder (closed.getParentDirectory());
    writeFixture (readOnly, "");
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0444), 0);

    for (auto& c : cases)
    {
        const auto before = controller->currentFile;
        nextAnswer = c.chosen;
        choose ("Save As...");
        EXPECT_EQ (requests.strings.getLast(), "Save file as...");
        // Every Save As request asks the chooser to warn before overwriting.
        EXPECT_NE (flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
        // A dialog shows exactly for the refused choices, and the current file then stays as it
        // was.
        EXPECT_EQ (showingDialog() != nullptr, ! c.taken) << c.chosen.getFullPathName();
        EXPECT_EQ (controller->currentFile, c.taken ? c.expected : before) << c.chosen.getFullPathName();
        closeDialogs();
    }

    // A refused folder gets no .xml sibling, Tonight is written only under its new name, and
    // Kept.xml keeps its text.
    EXPECT_FALSE (testHome().getChildFile ("shows.xml").exists());
    EXPECT_TRUE (testHome().getChildFile ("Tonight.xml").existsAsFile());
    EXPECT_FALSE (testHome().getChildFile ("Tonight").exists());
    EXPECT_EQ (testHome().getChildFile ("Kept.xml").loadFileAsString(), "<Quillmere version=\"1.3.0\"/>");
}

TEST_F (FileMenuTest, RelinkMessages)
{
    // The watcher is checked first so that whatever it does on its own comes before the relink;
    // the lambda returns the dialog's title and message joined by a space, or an empty string
    // without a dialog.
    auto relinkMessage = [this]
    {
        closeDialogs();
        controller->outputSetupWatcher.checkForChanges(); // its look, which a busy machine lets come first
        sideBar().fileMenu.relink();
        auto* dialog = showingDialog();
        return dialog != nullptr ? dialog->titleLabel.getText() + " " + dialog->messageLabel.getText() : juce::String();
    };

    auto setupText = resolumeSetupFile().loadFileAsString();
    // The whole Right screen element, tags included, is cut out as a template for new screens.
    const auto rightScreen = setupText.fromFirstOccurrenceOf ("<Screen name=\"Right\"", true, false)
                                 .upToFirstOccurrenceOf ("</Screen>", true, false);
    ASSERT_TRUE (rightScreen.isNotEmpty());

    renameFirstLook ("Before relinking");
    EXPECT_EQ (relinkMessage(), "Stage relinked... Relinked 4 out of 4 slices.");
    EXPECT_EQ (storedFirstLookName (controller->currentFile), "Before relinking") << "the pending autosave was written first";

    // The setup gained a screen of two slices.
    auto extra = rightScreen.replace ("1002", "1003").replace ("2003", "2005").replace ("2004", "2006")
                     .replace ("\"Right\"", "\"Extra\"").replace ("\"R1\"", "\"E1\"").replace ("\"R2\"", "\"E2\"");
    writeSetupUnseen (setupText.replace ("</screens>", extra + "\n</screens>"));
    EXPECT_EQ (relinkMessage(), "Stage relinked... Relinked 4 out of 4 slices. 2 new slices created.");
    EXPECT_EQ (controller->screens.size(), 3);
    EXPECT_EQ (lastStep(), "Relink");

    // A readable setup without screens empties the stage, as one step; its undo keeps what
    // the file says.
    writeSetupUnseen (setupText.replace (setupText.fromFirstOccurrenceOf ("<screens>", false, false)
                                             .upToFirstOccurrenceOf ("</screens>", false, false), ""));
    EXPECT_EQ (relinkMessage(), "Stage relinked... Relinked 0 out of 6 slices.");
    EXPECT_EQ (controller->screens.size(), 0);
    // Undoing merges the setup back in, so the stage stays empty because the file has none; redo
    // follows.
    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (controller->screens.size(), 0) << "the file has no screens";
    ASSERT_TRUE (main->keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));

    writeSetupUnseen (setupText);
    // With the stage empty nothing is relinked, and the setup's four slices are created afresh.
    EXPECT_EQ (relinkMessage(), "Stage relinked... Relinked 0 out of 0 slices. 4 new slices created.");
}

// A relink that takes slices off the stage records where they stood; its undo and redo,
// with the setup merged into each, leave the document one node of them, as any other step
// does: the undo actions put nodes back by their index, beside the one the merge wrote.
TEST_F (FileMenuTest, RelinkUndoneAndRedoneLeavesOneNodeOfEachKind)
{
    const auto setupText = resolumeSetupFile().loadFileAsString();
    const auto rightScreen = setupText.fromFirstOccurrenceOf ("<Screen name=\"Right\"", true, false)
                                 .upToFirstOccurrenceOf ("</Screen>", true, false);
    ASSERT_TRUE (rightScreen.isNotEmpty());
    // With the Right screen gone, its two slices leave the stage: 2 of the 4 are relinked and one
    // screen remains.
    writeSetupUnseen (setupText.replace (rightScreen, ""));
    closeDialogs();
    controller->outputSetupWatcher.checkForChanges();
    sideBar().fileMenu.relink();
    ASSERT_NE (showingDialog(), nullptr);
    EXPECT_EQ (showingDialog()->messageLabel.getText(), "Relinked 2 out of 4 slices.") << "the relink took the slices off";
    closeDialogs();
    ASSERT_EQ (lastStep(), "Relink");
    ASSERT_EQ (controller->screens.size(), 1);

    const auto command = juce::ModifierKeys::commandModifier;
    // Lists every child type seen more than once, a type once for each repeat; an empty string
    // means each kind occurs at most once.
    const auto nodesOfEachKind = [this]
    {
        juce::StringArray kinds, repeated;
        for (auto child : controller->document)
        {
            const auto kind = child.getType().toString();
            if (kinds.contains (kind))
                repeated.add (kind);
            kinds.add (kind);
        }
        return repeated.joinIntoString (", ").toStdString();
    };

    // Two rounds, so a node left by a first undo and redo would show in the second.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE (main->keyPressed (juce::KeyPress ('z', command, 0)));
        EXPECT_EQ (nodesOfEachKind(), std::string()) << "undone, round " << round;
        ASSERT_TRUE (main->keyPressed (juce::KeyPress ('y', command, 0)));
        EXPECT_EQ (nodesOfEachKind(), std::string()) << "redone, round " << round;
    }

    controller->savePendingChanges();
    const auto saved = juce::parseXML (controller->currentFile);
    ASSERT_NE (saved, nullptr);
    // The saved file has exactly as many children as the document, with at most one departedSlices
    // node.
    EXPECT_EQ (saved->getNumChildElements(), controller->document.getNumChildren());
    int departedNodes = 0;
    for (auto* child : saved->getChildIterator())
        departedNodes += child->hasTagName ("departedSlices") ? 1 : 0;
    EXPECT_LE (departedNodes, 1) << "the saved document";
}

TEST_F (FileMenuTest, RelinkWithoutASetupSaysSoAndChangesNothing)
{
    const auto steps = undoSteps();
    const auto document = controller->document.toXmlString();

    // An empty text deletes the setup file; the other text is not valid XML. Both must leave a
    // dialog that is not a relink result, two screens, and the document and undo steps unchanged.
    for (auto text : { juce::String(), juce::String ("not xml at all <") })
    {
        if (text.isEmpty())
            ASSERT_TRUE (resolumeSetupFile().deleteFile());
        else
            writeFixture (resolumeSetupFile(), text);

        closeDialogs();
        choose ("Relink");
        ASSERT_NE (showingDialog(), nullptr);
        EXPECT_FALSE (showingDialog()->messageLabel.getText().startsWith ("Relinked")) << text;
        EXPECT_EQ (controller->screens.size(), 2);
        EXPECT_EQ (undoSteps(), steps);
        EXPECT_EQ (controller->document.toXmlString(), document);
    }
}
