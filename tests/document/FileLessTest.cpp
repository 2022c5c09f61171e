/*
 * Exercises FileLess end to end inside a test home. The first start makes the app folder, the
 * preferences and the default document, and later starts reopen the document named by
 * "lastusedfile". A save writes the document tree without any "data" child, plus a separate
 * mapping file from the mapping blocks, and a failed write leaves the previous file in place.
 * markUnsaved arms a one-second timer that writes once, while savePendingChanges, newFile and
 * loadChosenFile write pending edits before moving on. Failures show through saved, saveError,
 * describeSaveFailure, describeKeptVersion and dialog text, and readDocument and isVersionAtLeast
 * are checked by tables.
 */
#include "TestHelpers.h"
#include "document/AtomicFileWrite.h"
#include "document/FileLess.h"
#include "look/DialogManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace testing_support;

namespace
{
// The app folder sits in the user documents directory, and the preferences and default document
// paths below are derived from it.
juce::File appFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quillmere");
}

// The preferences file lives in a "preferences" subfolder of the app folder.
juce::File preferencesFile() { return appFolder().getChildFile ("preferences/preferences.xml"); }
juce::File defaultDocument() { return appFolder().getChildFile ("NewQuillmereDocument.xml"); }

// Returns the path recorded as last used, or an empty string when the preferences file can't be
// parsed or has no "lastusedfile" element.
juce::String lastUsedFile()
{
    auto xml = juce::parseXML (preferencesFile());
    auto* entry = xml != nullptr ? xml->getChildByName ("lastusedfile") : nullptr;
    return entry != nullptr ? entry->getStringAttribute ("fullpathname") : juce::String();
}

// Builds a "data" tree with a number property and a "look" child. Tests use it as a stray child
// that must stay out of the saved XML, and as mapping data that must read back.
juce::ValueTree dataTree (int value)
{
    juce::ValueTree data ("data");
    data.setProperty ("n", value, nullptr);
    data.appendChild (juce::ValueTree ("look"), nullptr);
    return data;
}

// The mapping data as the controller hands it over: its bytes, in parts.
FileLess::MappingBlocks mappingBlocks (const juce::ValueTree& data)
{
    // Serialises the tree, then splits it at half its size: for 41 bytes, half is 20, so the
    // blocks hold bytes 0–19 and 20–40. The mapping writer must therefore join the blocks in order
    // for one tree to read back.
    juce::MemoryOutputStream out;
    data.writeToStream (out);
    auto half = out.getDataSize() / 2;
    auto* bytes = static_cast<const char*> (out.getData());
    return { std::make_shared<const juce::MemoryBlock> (bytes, half),
             std::make_shared<const juce::MemoryBlock> (bytes + half, out.getDataSize() - half) };
}

// Holds one "looks" child with one named "Look"; firstLookName reads that name back, so a test can
// tell which edit reached a file.
juce::ValueTree looksTree (const juce::String& name)
{
    juce::ValueTree looks ("looks");
    juce::ValueTree look ("Look");
    look.setProperty ("name", name, nullptr);
    looks.appendChild (look, nullptr);
    return looks;
}

// Takes the first child of "looks", so a tree without "looks" gives an empty name.
juce::String firstLookName (const juce::ValueTree& document)
{
    return document.getChildWithName ("looks").getChild (0).getProperty ("name").toString();
}

// Builds the root tag from rootAttributes and closes it with only the text before the first space,
// so "Other version=\"1.3.0\"" closes as </Other>. Every fixture holds a look named "Stored".
juce::File writeDocumentFixture (const juce::String& name, const juce::String& rootAttributes)
{
    return writeFixture (testHome().getChildFile (name),
                         "<?xml version=\"1.0\"?>\n<" + rootAttributes + "><looks><Look name=\"Stored\"/></looks></"
                             + rootAttributes.upToFirstOccurrenceOf (" ", false, false) + ">\n");
}
}

// Constructing FileLess alone creates the folder and preferences and points at the default
// document. That document is not yet written, but its timer is already running, and save() stops
// it.
TEST (DocumentFile, FirstStartCreatesFolderPreferencesAndDefaultDocument)
{
    FileLess file;

    EXPECT_TRUE (appFolder().isDirectory());
    EXPECT_TRUE (preferencesFile().existsAsFile());
    EXPECT_EQ (file.currentFile, defaultDocument());
    EXPECT_EQ (lastUsedFile(), defaultDocument().getFullPathName());
    EXPECT_FALSE (file.saved); // a new document is written a second after start
    EXPECT_TRUE (file.isTimerRunning());

    // setSubtree adds "data" to the in-memory document. Save leaves it there but omits it from the
    // XML, and writes the root tag and version 1.3.0 to both the file and the preferences "app"
    // element.
    file.setSubtree (dataTree (1)); // a stray "data" in the tree stays out of the file
    file.save();

    auto xml = juce::parseXML (defaultDocument());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Quillmere");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.3.0");
    EXPECT_EQ (xml->getChildByName ("data"), nullptr);
    EXPECT_TRUE (file.document.getChildWithName ("data").isValid());
    EXPECT_TRUE (file.saved);
    EXPECT_FALSE (file.isTimerRunning());

    auto prefs = juce::parseXML (preferencesFile());
    EXPECT_EQ (prefs->getChildByName ("app")->getStringAttribute ("version"), "1.3.0");
}

TEST (DocumentFile, SavedXmlUsesCrLfAndNoDataEvenInOtherCase)
{
    FileLess file;
    // The filter matches "data" in any letter case, so "DATA" is dropped as well; the saved text
    // starts with an XML header and uses CR LF line ends.
    file.setSubtree (juce::ValueTree ("DATA")); // removed from the file just like "data"
    file.setSubtree (looksTree ("A"));
    file.save();

    auto text = defaultDocument().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.containsIgnoreCase ("<data"));
    EXPECT_TRUE (text.contains ("<looks>"));
}

TEST (DocumentFile, MappingFileIsReplacedAtomicallyAndReadsBack)
{
    FileLess file;
    // Mapping blocks are written only once they are set; without them the mapping file is left
    // alone, as a later test shows.
    file.setMappingData (mappingBlocks (dataTree (1)));
    file.save();

    // getMappingFile is static, so tests can reach the mapping path without a FileLess object.
    auto mapping = FileLess::getMappingFile();
    ASSERT_TRUE (mapping.existsAsFile());
    auto firstBytes = mapping.getSize();

    // A reader holding the old file keeps seeing it: the new data arrives as a new
    // file renamed over the old one, not as a rewrite in place.
    juce::FileInputStream oldReader (mapping);
    ASSERT_TRUE (oldReader.openedOk());

    file.setMappingData (mappingBlocks (dataTree (2)));
    file.save();

    // The old reader still yields n = 1 because its open file was replaced by a rename, not
    // truncated. The new reader sees n = 2, at the same size as before.
    EXPECT_EQ (juce::ValueTree::readFromStream (oldReader).getProperty ("n"), juce::var (1));

    juce::FileInputStream newReader (mapping);
    auto readBack = juce::ValueTree::readFromStream (newReader);
    EXPECT_TRUE (readBack.isEquivalentTo (dataTree (2)));
    EXPECT_EQ (mapping.getSize(), firstBytes);

    // no temporary file is left behind: only verts.dat and preferences.xml
    EXPECT_EQ (mapping.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);

    // A null pointer with zero length means there is no mapping: the call succeeds and deletes the
    // file rather than leaving an empty one.
    EXPECT_TRUE (FileLess::writeMappingFile (mapping, nullptr, 0));
    EXPECT_FALSE (mapping.exists());
}

TEST (DocumentFile, AnEmptyMappingWriteDeletesWhatALinkNamesAndSparesAReadOnlyFile)
{
    const auto mapping = FileLess::getMappingFile();
    // The mapping path becomes a symlink to a file outside the app folder.
    const auto linked = writeFixture (testHome().getChildFile ("shared/verts.dat"), "old mapping");
    ASSERT_TRUE (linked.createSymbolicLink (mapping, true));

    // When the mapping path is a link, the empty write removes the file the link names and keeps
    // the link, so the next write goes back through the link.
    EXPECT_TRUE (FileLess::writeMappingFile (mapping, nullptr, 0));
    EXPECT_TRUE (mapping.isSymbolicLink()) << "the link was deleted";
    EXPECT_FALSE (linked.exists());

    // The next write still reaches the linked file, not a plain one in the link's place.
    EXPECT_TRUE (FileLess::writeMappingFile (mapping, "mapping", 7));
    EXPECT_TRUE (mapping.isSymbolicLink());
    EXPECT_EQ (linked.loadFileAsString(), "mapping");

    // Once the linked file is read-only, the empty write fails and returns false, and the content
    // stays.
    ASSERT_EQ (::chmod (linked.getFullPathName().toRawUTF8(), 0444), 0);
    EXPECT_FALSE (FileLess::writeMappingFile (mapping, nullptr, 0));
    EXPECT_EQ (linked.loadFileAsString(), "mapping");
}

TEST (DocumentFile, DocumentWithoutDataLeavesTheMappingFileAlone)
{
    FileLess file;
    // With no mapping data set, save does not touch the mapping file, so an existing one keeps its
    // content.
    auto mapping = writeFixture (FileLess::getMappingFile(), "old mapping");
    file.save();
    EXPECT_EQ (mapping.loadFileAsString(), "old mapping");
}

TEST (DocumentFile, InterruptedWriteLeavesThePreviousFileIntact)
{
    auto target = writeFixture (testHome().getChildFile ("doc.xml"), "previous");

    // The writer's return value decides the outcome. False abandons the temporary file without
    // renaming it, so the target keeps "previous" and no extra file stays in the folder. True
    // renames the new content into place.
    auto written = replaceFileAtomically (target, [] (juce::OutputStream& out)
    {
        out.writeText ("half a docu", false, false, nullptr);
        return false; // stopped before the rename
    });

    EXPECT_FALSE (written);
    EXPECT_EQ (target.loadFileAsString(), "previous");
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);

    EXPECT_TRUE (replaceFileAtomically (target, [] (juce::OutputStream& out) { return out.writeText ("next", false, false, nullptr); }));
    EXPECT_EQ (target.loadFileAsString(), "next");
}

TEST (DocumentFile, FailedDocumentWriteReportsUnsaved)
{
    FileLess file;
    juce::Array<bool> reported;
    // The failed write into a missing folder reports false through savedStateChanged once. It also
    // leaves the system's "no such file" text in saveError, which the next good save clears.
    file.savedStateChanged = [&] (bool s) { reported.add (s); };

    file.currentFile = testHome().getChildFile ("missing folder/doc.xml");
    file.save();

    EXPECT_FALSE (file.saved);
    EXPECT_EQ (reported, juce::Array<bool> ({ false }));
    EXPECT_TRUE (file.saveError.containsIgnoreCase ("no such file")) << file.saveError;

    file.currentFile = testHome().getChildFile ("doc.xml");
    file.save();
    EXPECT_TRUE (file.saved);
    EXPECT_TRUE (file.saveError.isEmpty());
}

TEST (DocumentFile, ADocumentWhoseFolderCannotBeFoundIsNotWrittenBesideIt)
{
    // The document is a link into a linked folder whose disk is gone: "offline/.." can't be
    // told, and the "archive" beside the link is not it.
    const auto folder = testHome().getChildFile ("shows");
    ASSERT_TRUE (folder.getChildFile ("archive").createDirectory().wasOk());
    ASSERT_EQ (::symlink ("disk/shows", folder.getChildFile ("offline").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("offline/../archive/Show.xml", folder.getChildFile ("Show.xml").getFullPathName().toRawUTF8()), 0);

    // "Show.xml" points to "offline/../archive/Show.xml", and resolving "offline/.." needs the
    // target of "offline", which is missing. Save must therefore fail rather than write into
    // "archive", and describeSaveFailure must name the document path and its folder.
    FileLess file;
    file.currentFile = folder.getChildFile ("Show.xml");
    file.save();

    EXPECT_FALSE (file.saved);
    EXPECT_TRUE (file.describeSaveFailure().contains ("could not be written to " + file.currentFile.getFullPathName()
                                                      + " (the folder ")) << file.describeSaveFailure();
    EXPECT_TRUE (file.saveError.containsIgnoreCase ("no such file")) << file.saveError;
    EXPECT_FALSE (folder.getChildFile ("archive/Show.xml").exists());
}

TEST (DocumentFile, AFailedWriteSaysWhetherTheFileKeepsAVersionOrCannotBeReached)
{
    // "offline" is a linked folder whose disk is gone; the "archive" beside it is not where
    // "offline/.." leads, so its show must not be taken for the document's.
    const auto folder = testHome().getChildFile ("shows");
    // "kept.xml" has content, "empty.xml" is zero bytes, and "archive/Show.xml" holds content that
    // must not be counted as Show.xml's own.
    writeFixture (folder.getChildFile ("kept.xml"), "<Quillmere/>");
    writeFixture (folder.getChildFile ("archive/Show.xml"), "<Quillmere/>");
    ASSERT_TRUE (folder.getChildFile ("empty.xml").create().wasOk());
    ASSERT_EQ (::symlink ("disk/shows", folder.getChildFile ("offline").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("offline/../archive/Show.xml", folder.getChildFile ("Show.xml").getFullPathName().toRawUTF8()), 0);

    // Each case pairs a document path with the sentence describeKeptVersion gives. The cases cover
    // content present, an empty file, no file, and a place that can't be reached through a
    // dangling link or a deleted folder.
    struct Case { const char* name; juce::File document; const char* said; };
    const Case cases[] = {
        { "a file with content", folder.getChildFile ("kept.xml"), "That file keeps its last saved content." },
        { "an empty file", folder.getChildFile ("empty.xml"), "There is no earlier version of that file." },
        { "no file in its folder", folder.getChildFile ("new.xml"), "There is no earlier version of that file." },
        { "a link through a linked folder whose disk is gone", folder.getChildFile ("Show.xml"),
          "That file can't be reached, so whatever it last held is left as it was." },
        { "a folder that is gone", testHome().getChildFile ("gone/Show.xml"),
          "That file can't be reached, so whatever it last held is left as it was." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FileLess file;
        file.currentFile = c.document;
        // describeKeptVersion runs here without any save and judges from what is at currentFile.
        EXPECT_EQ (file.describeKeptVersion(), juce::String (c.said));
    }
}

TEST (Autosave, ChangesWithinASecondAreWrittenOnce)
{
    FileLess file;
    file.save();

    int saves = 0;
    file.savedStateChanged = [&] (bool s) { saves += s ? 1 : 0; };

    auto start = juce::Time::getMillisecondCounterHiRes();
    // The first markUnsaved starts the one-second wait. The second comes 200 ms later, after
    // "Second" is set, and both edits reach the file in one write.
    file.markUnsaved();
    pumpFor (200);
    file.setSubtree (looksTree ("Second"));
    file.markUnsaved();

    // (JUCE's timer thread may fire up to one of its ticks early)
    ASSERT_TRUE (pumpUntil ([&] { return saves > 0; }, 3000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 800.0);
    EXPECT_EQ (firstLookName (juce::ValueTree::fromXml (*juce::parseXML (file.currentFile))), "Second");

    // A change after the save waits a new second; a second save of the first changes
    // would come before it.
    auto again = juce::Time::getMillisecondCounterHiRes();
    file.markUnsaved();
    ASSERT_TRUE (pumpUntil ([&] { return saves >= 2; }, 3000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - again, 800.0);
    // Exactly two writes occur in all: one for both early edits and one for the edit made after
    // the first save.
    EXPECT_EQ (saves, 2);
}

TEST (Autosave, PendingChangesAreWrittenOnRequest)
{
    FileLess file;
    file.setSubtree (looksTree ("Pending"));
    file.markUnsaved();

    // savePendingChanges writes at once and stops the timer instead of waiting out the second.
    file.savePendingChanges();

    EXPECT_TRUE (file.saved);
    EXPECT_FALSE (file.isTimerRunning());
    EXPECT_EQ (firstLookName (juce::ValueTree::fromXml (*juce::parseXML (file.currentFile))), "Pending");
}

TEST (Autosave, AnEditAfterTheQuitsLastSaveIsWrittenWhenTheDocumentCloses)
{
    auto file = std::make_unique<FileLess>();
    const auto document = file->currentFile;
    bool quitting = false;
    // The callback has already run by the time saveChangesThen returns. An edit made after that is
    // still written when the FileLess is destroyed, which reset() triggers.
    file->saveChangesThen ([&] { quitting = true; });
    ASSERT_TRUE (quitting);

    // Input queued before the quit still edits in the message loop's last turn.
    file->setSubtree (looksTree ("Last turn"));
    file->markUnsaved();
    file.reset();

    EXPECT_EQ (firstLookName (juce::ValueTree::fromXml (*juce::parseXML (document))), "Last turn");
}

TEST (NewDocument, NewTwiceKeepsBothDocuments)
{
    FileLess file;
    file.setSubtree (looksTree ("First"));
    file.markUnsaved();

    file.newFile(); // writes the pending change, then moves on
    EXPECT_EQ (firstLookName (juce::ValueTree::fromXml (*juce::parseXML (defaultDocument()))), "First");
    // A new document takes the next free numbered name, " 2" and then " 3", and each is recorded
    // as last used. Earlier documents keep what was written to them.
    EXPECT_EQ (file.currentFile, appFolder().getChildFile ("NewQuillmereDocument 2.xml"));
    EXPECT_EQ (file.document.getNumChildren(), 0);
    EXPECT_EQ (lastUsedFile(), file.currentFile.getFullPathName());

    file.setSubtree (looksTree ("Second"));
    file.markUnsaved();
    file.newFile();

    EXPECT_EQ (file.currentFile, appFolder().getChildFile ("NewQuillmereDocument 3.xml"));
    EXPECT_EQ (firstLookName (juce::ValueTree::fromXml (*juce::parseXML (defaultDocument()))), "First");
    EXPECT_EQ (firstLookName (juce::ValueTree::fromXml (*juce::parseXML (appFolder().getChildFile ("NewQuillmereDocument 2.xml")))), "Second");
}

TEST (NewDocument, NewEmptiesTheDocumentUndoablyThenClearsHistory)
{
    FileLess file;
    file.undoManager = std::make_unique<juce::UndoManager>();
    file.setSubtree (looksTree ("A"));
    file.document.setProperty ("version", "1.2.0", nullptr);

    // newFile removes the children through the undo manager but keeps root properties such as
    // version, then clears the history so nothing can be undone.
    file.newFile();

    EXPECT_EQ (file.document.getNumChildren(), 0);
    EXPECT_EQ (file.document.getProperty ("version"), juce::var ("1.2.0"));
    EXPECT_FALSE (file.undoManager->canUndo());
}

TEST (StartUp, ReopensTheLastUsedDocument)
{
    auto stored = writeDocumentFixture ("show.xml", "Quillmere version=\"1.2.5\"");
    writeFixture (preferencesFile(), "<preferences><lastusedfile fullpathname=\"" + stored.getFullPathName() + "\"/></preferences>");

    // At startup the document named in preferences is reopened. Its stored "1.2.5" becomes the
    // running version 1.3.0 in memory, and it still counts as saved.
    FileLess file;

    EXPECT_EQ (file.currentFile, stored);
    EXPECT_EQ (firstLookName (file.document), "Stored");
    EXPECT_EQ (file.document.getProperty ("version"), juce::var ("1.3.0"));
    EXPECT_TRUE (file.saved);
}

TEST (StartUp, ReopensTheDefaultDocumentOfAnEarlierRun)
{
    // With no preferences entry, the default document left by an earlier run is opened.
    writeDocumentFixture ("Documents/Quillmere/NewQuillmereDocument.xml", "Quillmere version=\"1.3.0\"");

    FileLess file;

    EXPECT_EQ (file.currentFile, defaultDocument());
    EXPECT_EQ (firstLookName (file.document), "Stored");
}

TEST (StartUp, UnreadableLastDocumentIsNeverOverwritten)
{
    // an older document that this version can't open
    auto old = writeDocumentFixture ("Documents/Quillmere/NewQuillmereDocument.xml", "Quillmere version=\"1.0.9\"");
    auto oldText = old.loadFileAsString();

    // Because 1.0.9 can't be read, startup leaves that file untouched and moves to the next free
    // numbered name with an empty document, so this save can't overwrite it.
    FileLess file;
    file.save();

    EXPECT_EQ (old.loadFileAsString(), oldText);
    EXPECT_EQ (file.currentFile, appFolder().getChildFile ("NewQuillmereDocument 2.xml"));
    EXPECT_EQ (file.document.getNumChildren(), 0);
}

TEST (LoadDocument, ReadErrorsTable)
{
    // Versions from 1.1.0 up, including "2", load. A missing or older version gets the
    // older-version title, and a root tag that differs from the expected one, even only in letter
    // case, gets the load-error title.
    struct Case { const char* root; bool ok; const char* title; };
    const Case cases[] = {
        { "Quillmere version=\"1.1.0\"", true, "" },
        { "Quillmere version=\"1.2.5\"", true, "" },
        { "Quillmere version=\"2\"", true, "" },
        { "Quillmere", false, "Whoops! Older version eror..." },
        { "Quillmere version=\"1.0.9\"", false, "Whoops! Older version eror..." },
        { "quillmere version=\"1.3.0\"", false, "Oh no! Load error..." },
        { "Other version=\"1.3.0\"", false, "Oh no! Load error..." },
    };

    for (auto& c : cases)
    {
        // readDocument takes the file and the minimum version, and its error title is empty when
        // the read succeeds.
        auto read = FileLess::readDocument (writeDocumentFixture ("case.xml", c.root), "1.1.0");
        EXPECT_EQ (read.ok(), c.ok) << c.root;
        EXPECT_EQ (read.errorTitle, juce::String (c.title)) << c.root;
    }

    // Text that is not XML at all gives the general "couldn't read" message, not the version
    // message.
    auto garbage = FileLess::readDocument (writeFixture (testHome().getChildFile ("bad.xml"), "not xml"), "1.1.0");
    EXPECT_EQ (garbage.errorMessage, "I couldn't read that file. Are you sure it's a valid Quillmere document?");

    auto older = FileLess::readDocument (writeDocumentFixture ("old.xml", "Quillmere"), "1.1.0");
    EXPECT_EQ (older.errorMessage, "This file can't be loaded, because it was created using an older version and this version cannot read it.");
}

TEST (LoadDocument, FailedLoadShowsWhyAndChangesNothing)
{
    FileLess file;
    file.undoManager = std::make_unique<juce::UndoManager>();
    file.setSubtree (looksTree ("Mine"));
    auto before = file.currentFile;
    bool called = false;

    // A failed load opens a modal dialog with the older-version title and a single Ok button,
    // which the test dismisses before going on.
    EXPECT_FALSE (file.loadChosenFile (writeDocumentFixture ("old.xml", "Quillmere version=\"1.0.0\""), [&] { called = true; }));

    auto* dialog = dynamic_cast<DialogComponent*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->titleLabel.getText(), "Whoops! Older version eror...");
    ASSERT_EQ (dialog->buttons.size(), 1);
    EXPECT_EQ (dialog->buttons[0]->getButtonText(), "Ok");
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);

    // An empty File returns false and opens no dialog.
    EXPECT_FALSE (file.loadChosenFile (juce::File(), [&] { called = true; })); // cancelled chooser
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // Neither failure runs the callback or touches the current file, the document or the undo
    // history.
    EXPECT_FALSE (called);
    EXPECT_EQ (file.currentFile, before);
    EXPECT_EQ (firstLookName (file.document), "Mine");
    EXPECT_TRUE (file.undoManager->canUndo());
    DialogManager::getInstance()->currentMessage.clear();
}

TEST (LoadDocument, LoadReplacesDocumentAfterWritingPendingChanges)
{
    FileLess file;
    file.undoManager = std::make_unique<juce::UndoManager>();
    file.setSubtree (looksTree ("Unsaved edit"));
    file.markUnsaved();
    auto previous = file.currentFile;
    bool called = false;

    auto chosen = writeDocumentFixture ("show.xml", "Quillmere version=\"1.2.5\"");
    // Before switching, the pending edit is written to the previous document. Then the chosen file
    // becomes current, the undo history is cleared and preferences record the new file.
    EXPECT_TRUE (file.loadChosenFile (chosen, [&] { called = true; }));

    EXPECT_TRUE (called);
    EXPECT_EQ (firstLookName (juce::ValueTree::fromXml (*juce::parseXML (previous))), "Unsaved edit");
    EXPECT_EQ (file.currentFile, chosen);
    EXPECT_EQ (firstLookName (file.document), "Stored");
    EXPECT_FALSE (file.undoManager->canUndo());
    EXPECT_EQ (lastUsedFile(), chosen.getFullPathName());

    file.save(); // the loaded document keeps its own version
    EXPECT_EQ (juce::parseXML (chosen)->getStringAttribute ("version"), "1.2.5");
}

TEST (SaveAs, NewNameIsCreatedAtOnceAndFilledByTheNextSave)
{
    FileLess file;
    file.save();
    file.setSubtree (looksTree ("Moved"));
    int changed = 0;

    auto target = testHome().getChildFile ("shows/tonight.xml");
    // Save As creates the chosen file empty at once, switches to it, marks it unsaved and starts
    // the timer. The next save fills the file and records it as last used.
    file.saveAsChosenFile (target, [&] { ++changed; });

    EXPECT_EQ (changed, 1);
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);
    EXPECT_EQ (file.currentFile, target);
    EXPECT_FALSE (file.saved);
    EXPECT_TRUE (file.isTimerRunning());

    file.save();
    EXPECT_EQ (firstLookName (juce::ValueTree::fromXml (*juce::parseXML (target))), "Moved");
    EXPECT_EQ (lastUsedFile(), target.getFullPathName());

    // An empty File leaves the callback uncalled.
    file.saveAsChosenFile (juce::File(), [&] { ++changed; });
    EXPECT_EQ (changed, 1);
}

TEST (SaveAs, ANameTheSaveCouldNotReplaceIsRefusedAndWhatWasMadeForItGoes)
{
    FileLess file;
    const auto before = file.currentFile;
    const auto longName = juce::String::repeatedString ("x", 245) + ".xml"; // its temporary name would be too long
    const auto home = testHome();
    auto link = [&home] (const char* target, const char* name)
    {
        return ::symlink (target, home.getChildFile (name).getFullPathName().toRawUTF8()) == 0;
    };

    // "mnt" is a linked folder whose disk is not mounted; "gone.xml" names a show through
    // another such folder, whose ".." can't be told, and "archive/2024.xml" is another show.
    ASSERT_TRUE (link ("media/disk", "mnt"));
    ASSERT_TRUE (link ("offline/../archive/2024.xml", "gone.xml"));
    ASSERT_TRUE (link ("disk/shows", "offline"));
    const auto otherShow = writeFixture (home.getChildFile ("archive/2024.xml"), "another show");
    ASSERT_TRUE (link ("loop.xml", "loop.xml"));

    // made: what this Save As makes and must take back; kept: what was there and stays.
    struct Case { const char* name; juce::File chosen, made; mode_t umask; std::vector<juce::File> kept; const char* reason; };
    // Each case lists what the refused Save As must remove (made), what must survive (kept), the
    // umask to use, and the reason the dialog must give.
    const Case cases[] = {
        { "a name too long for the file made beside it", home.getChildFile ("new shows/tonight/" + longName),
          home.getChildFile ("new shows"), 022, {}, "File name too long" },
        { "a umask that makes the new file read-only", home.getChildFile ("tonight.xml"),
          home.getChildFile ("tonight.xml"), 0222, {}, "the file is read-only" },
        { "a folder in a linked folder whose disk is not mounted", home.getChildFile ("mnt/shows/tonight.xml"),
          home.getChildFile ("media"), 022, { home.getChildFile ("mnt") }, "No such file or directory" },
        { "a name in a linked folder whose disk is not mounted", home.getChildFile ("mnt/tonight.xml"),
          home.getChildFile ("media"), 022, { home.getChildFile ("mnt") }, "No such file or directory" },
        { "a link through a linked folder whose disk is gone", home.getChildFile ("gone.xml"),
          home.getChildFile ("disk"), 022, { home.getChildFile ("gone.xml"), home.getChildFile ("offline"), otherShow },
          "can't be reached" },
        { "a link loop", home.getChildFile ("loop.xml"), {}, 022, { home.getChildFile ("loop.xml") },
          "Too many levels of symbolic links" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The umask changes only around the call and is restored right after, so later cases
        // create files normally; 0222 makes the new file read-only.
        const auto previousMask = ::umask (c.umask);
        const bool taken = file.saveAsChosenFile (c.chosen, {});
        ::umask (previousMask);

        EXPECT_FALSE (taken);
        // Anything the attempt created, such as the "new shows" folder, must be gone, and the
        // current file stays the one from before.
        EXPECT_FALSE (c.made.exists()) << "left behind";
        EXPECT_EQ (file.currentFile, before);

        for (auto& kept : c.kept)
        {
            struct stat info {};
            // lstat looks at a link itself, so a dangling "mnt" or "gone.xml" link still counts as
            // kept even though its target is missing.
            EXPECT_EQ (::lstat (kept.getFullPathName().toRawUTF8(), &info), 0) << kept.getFileName() << " was deleted";
        }

        EXPECT_EQ (otherShow.loadFileAsString(), "another show");
        // The dialog message must name both the chosen path and the reason.
        const auto message = DialogManager::getInstance()->currentMessage;
        EXPECT_TRUE (message.contains (c.chosen.getFullPathName())) << message;
        EXPECT_TRUE (message.contains (c.reason)) << message;
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);
    }
}

TEST (SaveAs, FailedWriteKeepsThePreferencesOnTheLastGoodFile)
{
    FileLess file;
    file.setSubtree (looksTree ("Good"));
    file.save();
    const auto good = file.currentFile;

    const auto target = testHome().getChildFile ("shows/tonight.xml");
    ASSERT_TRUE (file.saveAsChosenFile (target, {}));
    // Deleting the folder after Save As makes the next save fail. Preferences keep pointing at the
    // last file actually written, and its content stays.
    ASSERT_TRUE (target.getParentDirectory().deleteRecursively());
    file.save();

    EXPECT_FALSE (file.saved);
    EXPECT_EQ (lastUsedFile(), good.getFullPathName()) << "the next start opens the last document that was written";
    EXPECT_EQ (firstLookName (juce::ValueTree::fromXml (*juce::parseXML (good))), "Good");
}

TEST (Subtrees, SetSubtreeReplacesContentInPlaceAndIsUndoable)
{
    FileLess file;
    file.undoManager = std::make_unique<juce::UndoManager>();

    file.setSubtree (looksTree ("One"));
    auto child = file.document.getChildWithName ("looks");
    file.undoManager->beginNewTransaction();
    // A second setSubtree of the same type replaces that child's content in place, so the
    // ValueTree object is the same and stays one child. The change is one undoable step, and an
    // invalid tree is ignored.
    file.setSubtree (looksTree ("Two"));

    EXPECT_EQ (file.document.getChildWithName ("looks"), child); // same object
    EXPECT_EQ (firstLookName (file.document), "Two");
    EXPECT_EQ (file.document.getNumChildren(), 1);

    file.undoManager->undo();
    EXPECT_EQ (firstLookName (file.document), "One");

    file.setSubtree (juce::ValueTree()); // ignored
    EXPECT_EQ (file.document.getNumChildren(), 1);
}

TEST (Subtrees, GetSubtreeCreatesTheMissingChildUndoably)
{
    FileLess file;
    file.undoManager = std::make_unique<juce::UndoManager>();

    // getSubtree creates a missing child and returns that same child on later calls, and undoing
    // removes it again.
    auto state = file.getSubtree ("state");
    EXPECT_TRUE (state.isValid());
    EXPECT_EQ (file.getSubtree ("state"), state);
    EXPECT_EQ (file.document.getNumChildren(), 1);

    file.undoManager->undo();
    EXPECT_EQ (file.document.getNumChildren(), 0);
}

TEST (Versions, IsVersionAtLeastTable)
{
    struct Case { const char* minimum; const char* version; bool expected; };
    const Case cases[] = {
        { "1.1.0", "1.1", true },     { "1.1.0", "1.0.9", false }, { "1.1.0", "2", true },
        { "1.1.0", "1.1.0", true },   { "1.1.0", "1.2.5", true },  { "1.1.0", "1.0.0", false },
        { "1.1.0", "", false },       { "1.1.0", "x.y", false },   { "0.0.0", "", true },
        { "1.1.0", "1.10.0", true },  { "1.1.0", "1.1.0.9", true }, { "1.3.0", "1.2.99", false },
        { "1.1.0", "1b.1", true },    { "1.1.0", "99999999999999999999.0", true },
        { "1.1.0", "-1.5", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (isVersionAtLeast (c.minimum, c.version), c.expected) << c.minimum << " vs " << c.version;
}
