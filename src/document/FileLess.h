#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/** True when version (parts split at ".", the first three read as numbers) is
    minimum or newer. */
bool isVersionAtLeast (juce::StringRef minimum, const juce::String& version);

/** Owns the document: its tree, the undo manager that records every change, the
    file it is saved to and whether that file is up to date.

    There is no Save command. A recorded change marks the document unsaved and
    starts a one-second one-shot timer (unless it runs already); when it fires the
    mapping data, the document and the preferences are written. */
class FileLess : public juce::Timer
{
public:
    FileLess();
    ~FileLess() override;

    /** The autosave: runs save(). */
    void timerCallback() override;

    /** Writes the mapping file, the document (without its "data") and the preferences. */
    void save();

    /** Writes a change that is still waiting for the autosave; call before the
        document is replaced or the program quits. */
    void savePendingChanges();

    /** Marks the document unsaved and starts the save timer when it isn't running. */
    void markUnsaved();

    static juce::File getAppFolder();
    static juce::File getPreferencesFile();
    static juce::File getMappingFile();
    static juce::File getDefaultDocumentFile();

    /** Replaces the mapping file with the given bytes (through a hidden temporary
        file); no bytes delete it. */
    static bool writeMappingFile (const juce::File& file, const void* data, size_t size);

    /** Records the document file and this version in the preferences. */
    void savePreferences();

    /** Makes the document a new, empty one in a default file that holds no other document. */
    void newFile();

    /** Asks for a document and loads it; onLoaded runs after a successful load. */
    void loadExistingFile (std::function<void()> onLoaded);

    /** The completion of loadExistingFile: loads file (nothing when it is empty)
        or shows why it can't. Returns whether the document was replaced. */
    bool loadChosenFile (const juce::File& file, const std::function<void()>& onLoaded);

    /** Asks for a file (confirming an overwrite) and makes it the document file. */
    void saveAsFile (std::function<void()> onChanged);

    /** The completion of saveAsFile: makes file (nothing when it is empty) the document
        file, with ".xml" added when missing. A folder, or a file that can't be written,
        is refused with a message and changes nothing. Returns whether the file was taken. */
    bool saveAsChosenFile (const juce::File& file, const std::function<void()>& onChanged);

    /** Puts a top-level subtree into the document, through the undo manager;
        only what differs from the stored subtree is written. */
    void setSubtree (const juce::ValueTree& tree);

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
    std::unique_ptr<juce::UndoManager> undoManager;
    bool saved = true;
    juce::ValueTree document { "Quillmere" };
    juce::File currentFile;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String minimumVersion { "1.1.0" };

private:
    void startNewDocument();
    void useDocumentFile (const juce::File& file);
    void writeMappingData();
    bool writeDocumentFile();
    static juce::File nextFreeNewDocumentFile();
    static void showLoadError (const juce::String& title, const juce::String& message);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileLess)
};
