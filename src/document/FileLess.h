#pragma once

#include "BackgroundWriter.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

/** True when version (parts split at ".", the first three read as numbers) is
    minimum or newer. */
bool isVersionAtLeast (juce::StringRef minimum, const juce::String& version);

/** Owns the document: its tree, the undo manager that records every change, the
    file it is saved to and whether that file is up to date.

    There is no Save command. A recorded change marks the document unsaved and
    starts a one-second one-shot timer (unless it runs already); when it fires the
    mapping data, the document and the preferences are written, on a thread of
    their own, each only when its bytes differ from what the file holds. */
class FileLess : public juce::Timer
{
public:
    FileLess();

    /** Writes an edit that still waits for the autosave, and waits for every write. */
    ~FileLess() override;

    /** The autosave: saveInBackground(). */
    void timerCallback() override;

    /** Takes what is to be written (the mapping data, the document without its
        "data", the preferences) and writes it on the writer thread, after any
        earlier save. The saved state follows when the write has finished. */
    void saveInBackground();

    /** saveInBackground, then waits for the write and reports its result. */
    void save();

    /** Writes a change that is still waiting for the autosave and waits for every
        write under way; call before the document is replaced or the program quits. */
    void savePendingChanges();

    /** Writes what is pending, then runs proceed once the document file holds the
        document. When the write fails, the user is told and chooses first: "Save As..."
        (proceed once the document is written to the new file), "Discard" (proceed
        without the changes) or "Cancel" (stayed runs, nothing else changes). A request
        made while that question is open joins it: it writes nothing and gets the same
        answer, after the requests before it. */
    void saveChangesThen (std::function<void()> proceed, std::function<void()> stayed = {});

    /** Why the document could not be written, for the user to read. */
    juce::String describeSaveFailure() const;

    /** What the document file still holds after a failed write: its last saved
        content, or (when it is missing or empty) no version at all; when the file
        can't be found, that it can't be reached and is left as it was. */
    juce::String describeKeptVersion() const;

    /** Waits for every save under way and reports the last one's result. */
    void waitForWrites();

    /** The bytes of the mapping file, in parts written one after another. */
    using MappingBlocks = std::vector<std::shared_ptr<const juce::MemoryBlock>>;

    /** Gives the mapping file's content to the next saves. Until it is given, the
        mapping file is left alone. */
    void setMappingData (MappingBlocks blocks);

    /** Marks the document unsaved and starts the save timer when it isn't running. */
    void markUnsaved();

    static juce::File getAppFolder();
    static juce::File getPreferencesFile();
    static juce::File getMappingFile();
    static juce::File getDefaultDocumentFile();

    /** Replaces the mapping file with the given bytes (through a hidden temporary
        file); no bytes delete it, or what a link names, unless it is read-only. */
    static bool writeMappingFile (const juce::File& file, const void* data, size_t size);
    static bool writeMappingFile (const juce::File& file, const MappingBlocks& blocks);

    /** The document as it is written to its file: without the mapping data. */
    std::unique_ptr<juce::XmlElement> createDocumentXml() const;

    /** Records the document file and this version in the preferences. */
    void savePreferences();

    /** Makes the document a new, empty one in a default file that holds no other
        document, once the current one is written or let go (saveChangesThen);
        onStarted runs after. */
    void newFile (std::function<void()> onStarted = {});

    /** Asks for a document and loads it; onLoaded runs after a successful load. */
    void loadExistingFile (std::function<void()> onLoaded);

    /** The completion of loadExistingFile: writes what is pending (saveChangesThen),
        then loads file (nothing when it is empty) or shows why it can't. Returns whether
        the document was replaced at once (not while the user is asked about changes
        that could not be written). */
    bool loadChosenFile (const juce::File& file, const std::function<void()>& onLoaded);

    /** Asks for a file (confirming an overwrite) and makes it the document file. */
    void saveAsFile (std::function<void()> onChanged);

    /** The completion of saveAsFile: makes file (nothing when it is empty) the document
        file, with ".xml" added when missing. A folder, or a file that can't be written,
        is refused with a message that says why, and what was made for it goes again.
        Returns whether the file was taken. */
    bool saveAsChosenFile (const juce::File& file, const std::function<void()>& onChanged);

    /** Puts a top-level subtree into the document, through the undo manager;
        only what differs from the stored subtree is written. */
    void setSubtree (const juce::ValueTree& tree);

    /** The undo manager that document writes go through: none while they are kept out
        of the history. */
    juce::UndoManager* recorder() const { return keepOutOfHistory ? nullptr : undoManager.get(); }

    /** While set, document writes make no undo step and join none. */
    bool keepOutOfHistory = false;

    /** The document's child of that type, created (undoably) when missing. */
    juce::ValueTree getSubtree (const juce::Identifier& type);

    /** Opens the last used document, or starts a new one. */
    void loadLastUsedFile();

    /** A document file read for opening: its tree, or why it can't be opened. */
    struct DocumentRead
    {
        juce::ValueTree tree;
        juce::String errorTitle, errorMessage;

        bool ok() const { return tree.isValid(); }
    };

    static DocumentRead readDocument (const juce::File& file, const juce::String& minimumVersion);

    /** What a file chooser is asked for. */
    struct ChooserRequest
    {
        juce::String title;
        juce::File start;
        juce::String patterns;
        int flags = 0;
    };

    /** Receives the chosen file, or an empty File when the chooser was cancelled. */
    using ChooserDone = std::function<void (const juce::File&)>;

    /** Shows a file chooser without blocking (JUCE's own dialog when the system has
        none) and hands the answer to done. Every chooser of the program goes through
        here, so that tests can answer in its place. */
    std::function<void (const ChooserRequest&, ChooserDone)> chooseFile;

    std::function<void (bool saved)> savedStateChanged;
    /** Told when a Save As... that a failed write led to made another file the document file. */
    std::function<void()> documentFileChanged;
    std::unique_ptr<juce::UndoManager> undoManager;
    bool saved = true;
    /** The system's reason why the last document write failed; empty after one that worked. */
    juce::String saveError;
    juce::ValueTree document { "Quillmere" };
    juce::File currentFile;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String minimumVersion { "1.1.0" };

    /** The thread the saves are written on. */
    BackgroundWriter writer;

private:
    struct WriteState;

    void startNewDocument();
    bool replaceDocumentWith (const juce::File& file, const std::function<void()>& onLoaded);
    struct WaitingRequest
    {
        std::function<void()> proceed, stayed;
    };

    void askAboutUnsavedChanges();
    void answerWaitingRequests (bool goOn);
    static void answer (const std::vector<WaitingRequest>& requests, bool goOn);
    void saveElsewhere();
    ChooserRequest saveAsRequest() const;
    void useDocumentFile (const juce::File& file);
    void applyWriteResult();
    static juce::File nextFreeNewDocumentFile();
    static void showLoadError (const juce::String& title, const juce::String& message);

    MappingBlocks mappingBlocks;
    bool hasMappingData = false;
    juce::uint64 changeCount = 0;
    int savesQueued = 0, savesReported = 0;
    std::shared_ptr<WriteState> writeState;
    // The requests that wait for the user's answer about changes that could not be written.
    std::vector<WaitingRequest> waitingForAnswer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileLess)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileLess)
};
