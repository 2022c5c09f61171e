#include "FileLess.h"
#include "AtomicFileWrite.h"
#include "BoundedFile.h"
#include "XmlFiles.h"
#include "PreferencesFile.h"
#include "ShowRange.h"
#include "app/ApplicationInfo.h"
#include "look/DialogManager.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
const juce::Identifier dataType ("data");
const juce::Identifier versionProperty ("version");
const juce::String documentTag ("Quillmere");
const juce::String newDocumentName ("NewQuillmereDocument");
constexpr int saveDelayMs = 1000;

int documentVersionPart (const juce::StringArray& parts, int index)
{
    return index < parts.size() ? XmlFiles::readInt (parts[index]) : 0;
}

// Brings target in line with source, recording only the properties and
// children that differ: a write that changes nothing records nothing.
void updateTree (juce::ValueTree target, const juce::ValueTree& source, juce::UndoManager* undoManager)
{
    for (int i = target.getNumProperties(); --i >= 0;)
    {
        const auto name = target.getPropertyName (i);

        if (! source.hasProperty (name))
            target.removeProperty (name, undoManager);
    }

    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto name = source.getPropertyName (i);

        if (! target.hasProperty (name) || target[name] != source[name])
            target.setProperty (name, source[name], undoManager);
    }

    const auto count = source.getNumChildren();

    for (int i = 0; i < count; ++i)
    {
        const auto sourceChild = source.getChild (i);
        auto targetChild = target.getChild (i);

        if (targetChild.hasType (sourceChild.getType()))
        {
            if (! targetChild.isEquivalentTo (sourceChild))
                updateTree (targetChild, sourceChild, undoManager);

            continue;
        }

        if (targetChild.isValid())
            target.removeChild (i, undoManager);

        target.addChild (sourceChild.createCopy(), i, undoManager);
    }

    while (target.getNumChildren() > count)
        target.removeChild (target.getNumChildren() - 1, undoManager);
}

size_t totalSize (const FileLess::MappingBlocks& blocks)
{
    size_t size = 0;

    for (auto& block : blocks)
        size += block->getSize();

    return size;
}

// The folders that would have to be made for file, outermost first. Looked at without
// following links: a linked folder whose disk is not mounted is there, not made again.
std::vector<juce::File> missingFoldersOf (const juce::File& file)
{
    std::vector<juce::File> missing;
    struct stat info {};

    for (auto folder = file.getParentDirectory();
         folder != folder.getParentDirectory() && ::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
         folder = folder.getParentDirectory())
        missing.insert (missing.begin(), folder);

    return missing;
}

// What a Save As made for a name, taken back when the name is refused: the file while it is
// still the one made (a link or another file in its place stays), then the folders, newest
// first, while they are empty.
struct MadeForName
{
    std::vector<juce::File> folders;
    juce::File file;
    dev_t device = 0;
    ino_t inode = 0;

    void takeBack() const
    {
        struct stat info {};

        if (file != juce::File() && ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
            && info.st_dev == device && info.st_ino == inode)
            ::unlink (file.getFullPathName().toRawUTF8());

        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
            ::rmdir (folder->getFullPathName().toRawUTF8());
    }
};

juce::Result failWithReason()
{
    return juce::Result::fail (std::strerror (errno));
}

// Makes file, empty, with its folders, when it is missing; a link's final target is made
// where the link names it.
juce::Result makeMissingFile (const juce::File& file, MadeForName& made)
{
    for (auto& folder : missingFoldersOf (file))
    {
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) != 0)
            return failWithReason();

        made.folders.push_back (folder);
    }

    juce::File destination;

    if (auto found = findFinalTarget (file, destination); found.failed())
        return found;

    const int fd = ::open (destination.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

    if (fd < 0)
        return errno == EEXIST ? juce::Result::ok() : failWithReason();

    struct stat info {};

    if (::fstat (fd, &info) == 0)
    {
        made.file = destination;
        made.device = info.st_dev;
        made.inode = info.st_ino;
    }

    ::close (fd);
    return juce::Result::ok();
}

// Makes file when it is missing, and checks what the save will need: a new file made beside
// it, renamed over it. When that fails, what this call made goes again, and only that.
juce::Result makeReplaceableFile (const juce::File& file)
{
    if (file.existsAsFile())
        return checkReplaceable (file);

    MadeForName made;
    auto result = makeMissingFile (file, made);

    if (result.wasOk())
        result = checkReplaceable (file);

    if (result.failed())
        made.takeBack();

    return result;
}

bool sameBlocks (const FileLess::MappingBlocks& a, const FileLess::MappingBlocks& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && *a[i] != *b[i])
            return false;

    return true;
}

// Whether the file holds exactly these bytes.
bool fileHolds (const juce::File& file, const FileLess::MappingBlocks& blocks)
{
    if (! file.existsAsFile() || file.getSize() != (juce::int64) totalSize (blocks))
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    juce::HeapBlock<char> buffer;

    for (auto& block : blocks)
    {
        buffer.realloc (block->getSize());

        if (in.read (buffer, (int) block->getSize()) != (int) block->getSize()
            || std::memcmp (buffer, block->getData(), block->getSize()) != 0)
            return false;
    }

    return true;
}
}

// What the writer thread last wrote (or found already on disk), so that a save
// that would write the same bytes writes nothing; and the result of the last save
// for the message thread. Only the writer thread touches the first part.
struct FileLess::WriteState
{
    juce::File mappingFile;
    MappingBlocks mapping;
    juce::File documentFile;
    MappingBlocks document;

    std::mutex lock;
    int save = 0;
    bool ok = false;
    juce::String error;
    juce::uint64 changeCount = 0;

    void writeMapping (const juce::File& file, const MappingBlocks& blocks)
    {
        if (file == mappingFile && sameBlocks (blocks, mapping) && file.existsAsFile()
            && file.getSize() == (juce::int64) totalSize (blocks))
            return;

        mappingFile = juce::File();

        if (totalSize (blocks) == 0 ? ! file.exists() : fileHolds (file, blocks))
        {
            remember (file, blocks);
            return;
        }

        if (writeMappingFile (file, blocks))
            remember (file, blocks);
    }

    bool writeDocument (const juce::File& file, const juce::XmlElement& xml, juce::String& error)
    {
        juce::MemoryOutputStream text;
        xml.writeTo (text, juce::XmlElement::TextFormat());
        const MappingBlocks blocks { std::make_shared<const juce::MemoryBlock> (text.getData(), text.getDataSize()) };

        if (file == documentFile && sameBlocks (blocks, document) && file.existsAsFile()
            && file.getSize() == (juce::int64) totalSize (blocks))
            return true;

        documentFile = juce::File();

        const auto ok = fileHolds (file, blocks) || replaceFileAtomically (file, [&text] (juce::OutputStream& out)
        {
            return out.write (text.getData(), text.getDataSize());
        }, 0, &error);

        if (ok)
        {
            documentFile = file;
            document = blocks;
        }

        return ok;
    }

    void remember (const juce::File& file, const MappingBlocks& blocks)
    {
        mappingFile = file;
        mapping = blocks;
    }
};

bool isVersionAtLeast (juce::StringRef minimum, const juce::String& version)
{
    auto wanted = juce::StringArray::fromTokens (juce::String (minimum), ".", "");
    auto given = juce::StringArray::fromTokens (version, ".", "");

    for (int i = 0; i < 2; ++i)
    {
        if (documentVersionPart (given, i) != documentVersionPart (wanted, i))
            return documentVersionPart (given, i) > documentVersionPart (wanted, i);
    }

    return documentVersionPart (given, 2) >= documentVersionPart (wanted, 2);
}

//==============================================================================
FileLess::FileLess() : writeState (std::make_shared<WriteState>())
{
    chooseFile = [this] (const ChooserRequest& request, ChooserDone done)
    {
        chooser = std::make_unique<juce::FileChooser> (request.title, request.start, request.patterns);
        chooser->launchAsync (request.flags, [done] (const juce::FileChooser& fc) { done (fc.getResult()); });
    };

    loadLastUsedFile();
}

FileLess::~FileLess()
{
    // An edit after a quit's last save (input that was already queued) only started the
    // timer. Written without a report: nobody is left to hear it.
    if (isTimerRunning())
        saveInBackground();

    stopTimer();
    writer.waitUntilDone();
}

void FileLess::timerCallback()
{
    saveInBackground();
}

void FileLess::saveInBackground()
{
    stopTimer();

    // Everything the write needs is taken here, on the message thread; the
    // document is turned into XML now and into text on the writer thread.
    std::shared_ptr<const juce::XmlElement> xml (currentFile != juce::File() ? createDocumentXml() : nullptr);
    auto mapping = hasMappingData ? std::make_optional (mappingBlocks) : std::nullopt;
    auto mappingFile = hasMappingData ? getMappingFile() : juce::File();
    auto documentFile = currentFile;
    auto preferencesFile = getPreferencesFile();
    PreferencesFile::Entry lastUsed { "lastusedfile", "fullpathname", currentFile.getFullPathName() };
    PreferencesFile::Entry appVersion { "app", "version", ApplicationInfo::version };
    const auto save = ++savesQueued;
    const auto changes = changeCount;
    juce::WeakReference<FileLess> owner (this);

    writer.add ([state = writeState, xml, mapping, mappingFile, documentFile, preferencesFile, lastUsed, appVersion,
                 save, changes, owner]
    {
        if (mapping.has_value())
            state->writeMapping (mappingFile, *mapping);

        juce::String error ("there is no document file");
        const auto ok = xml != nullptr && state->writeDocument (documentFile, *xml, error);

        // The next start opens the last used file: it is named only once it holds the document.
        if (ok)
            PreferencesFile::setEntries (preferencesFile, { lastUsed, appVersion });
        else
            PreferencesFile::setEntries (preferencesFile, { appVersion });

        {
            std::lock_guard<std::mutex> guard (state->lock);
            state->save = save;
            state->ok = ok;
            state->error = ok ? juce::String() : error;
            state->changeCount = changes;
        }

        juce::MessageManager::callAsync ([owner]
        {
            if (auto* self = owner.get())
                self->applyWriteResult();
        });
    });
}

void FileLess::save()
{
    saveInBackground();
    waitForWrites();
}

void FileLess::waitForWrites()
{
    writer.waitUntilDone();
    applyWriteResult();
}

void FileLess::applyWriteResult()
{
    int save;
    bool ok;
    juce::String error;
    juce::uint64 changes;

    {
        std::lock_guard<std::mutex> guard (writeState->lock);
        save = writeState->save;
        ok = writeState->ok;
        error = writeState->error;
        changes = writeState->changeCount;
    }

    if (save <= savesReported)
        return;

    savesReported = save;

    // A change made after the save was taken waits for a save of its own.
    if (changes != changeCount)
        return;

    saved = ok;
    saveError = error;

    if (savedStateChanged)
        savedStateChanged (saved);
}

void FileLess::savePendingChanges()
{
    if (isTimerRunning() || ! saved)
        saveInBackground();

    waitForWrites();
}

void FileLess::saveChangesThen (std::function<void()> proceed, std::function<void()> stayed)
{
    // While the user is asked about changes that could not be written, another request
    // (a quit while New asks) waits for that answer: nothing is written again, no second
    // question opens, and the answer goes to every request in the order they came.
    if (! waitingForAnswer.empty())
    {
        waitingForAnswer.push_back ({ std::move (proceed), std::move (stayed) });
        return;
    }

    savePendingChanges();

    if (saved)
    {
        proceed();
        return;
    }

    waitingForAnswer.push_back ({ std::move (proceed), std::move (stayed) });
    askAboutUnsavedChanges();
}

juce::String FileLess::describeSaveFailure() const
{
    return "The latest changes could not be written to " + currentFile.getFullPathName() + " (" + saveError + ").";
}

juce::String FileLess::describeKeptVersion() const
{
    // A file that can't be found may still be whole where it lies (a disk that is gone).
    juce::File kept;

    if (findFinalTarget (currentFile, kept).failed())
        return "That file can't be reached, so whatever it last held is left as it was.";

    // An empty file was only made to receive the document: it holds no version of it.
    return kept.existsAsFile() && kept.getSize() > 0 ? "That file keeps its last saved content."
                                                      : "There is no earlier version of that file.";
}

void FileLess::askAboutUnsavedChanges()
{
    enum Choice { cancel, discard, saveAs }; // the button texts below, rightmost first

    juce::WeakReference<FileLess> owner (this);
    auto answered = [owner] (int choice)
    {
        if (auto* self = owner.get())
        {
            if (choice == saveAs)
                self->saveElsewhere();
            else
                self->answerWaitingRequests (choice == discard);
        }
    };

    DialogManager::getInstance()->show ("Oh no! Save error...",
                                        describeSaveFailure() + "\n\nChoose Save As... to keep them in another file, "
                                            "Discard to let them go, or Cancel to go back to them.",
                                        { "Cancel", "Discard", "Save As..." },
                                        juce::ModalCallbackFunction::create (answered));
}

void FileLess::answerWaitingRequests (bool goOn)
{
    answer (std::exchange (waitingForAnswer, {}), goOn);
}

void FileLess::answer (const std::vector<WaitingRequest>& requests, bool goOn)
{
    for (auto& request : requests)
    {
        if (goOn)
            request.proceed();
        else if (request.stayed)
            request.stayed();
    }
}

void FileLess::saveElsewhere()
{
    juce::WeakReference<FileLess> owner (this);

    chooseFile (saveAsRequest(), [owner] (const juce::File& file)
    {
        auto* self = owner.get();

        if (self == nullptr)
            return;

        if (! self->saveAsChosenFile (file, self->documentFileChanged))
        {
            self->answerWaitingRequests (false);
            return;
        }

        // Written to the new file, the requests go on together (or are asked about again).
        auto requests = std::make_shared<std::vector<WaitingRequest>> (std::exchange (self->waitingForAnswer, {}));
        self->saveChangesThen ([requests] { answer (*requests, true); }, [requests] { answer (*requests, false); });
    });
}

void FileLess::setMappingData (MappingBlocks blocks)
{
    mappingBlocks = std::move (blocks);
    hasMappingData = true;
}

void FileLess::markUnsaved()
{
    ++changeCount;
    saved = false;

    if (savedStateChanged)
        savedStateChanged (false);

    if (! isTimerRunning())
        startTimer (saveDelayMs);
}

//==============================================================================
juce::File FileLess::getAppFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                      .getChildFile (ApplicationInfo::name);

    if (! folder.exists())
        folder.createDirectory();

    return folder;
}

juce::File FileLess::getPreferencesFile()
{
    auto file = getAppFolder().getChildFile ("preferences").getChildFile ("preferences.xml");

    if (! file.existsAsFile())
        file.create();

    return file;
}

juce::File FileLess::getMappingFile()
{
    return getPreferencesFile().getSiblingFile ("verts.dat");
}

juce::File FileLess::getDefaultDocumentFile()
{
    return getAppFolder().getChildFile (newDocumentName + ".xml");
}

juce::File FileLess::nextFreeNewDocumentFile()
{
    // An empty file holds no document yet, so it may be taken over.
    auto isFree = [] (const juce::File& f) { return ! f.exists() || (f.existsAsFile() && f.getSize() == 0); };

    auto file = getDefaultDocumentFile();

    for (int number = 2; ! isFree (file); ++number)
        file = getAppFolder().getChildFile (newDocumentName + " " + juce::String (number) + ".xml");

    return file;
}

//==============================================================================
bool FileLess::writeMappingFile (const juce::File& file, const void* data, size_t size)
{
    if (size == 0)
        return writeMappingFile (file, MappingBlocks());

    return writeMappingFile (file, { std::make_shared<const juce::MemoryBlock> (data, size) });
}

bool FileLess::writeMappingFile (const juce::File& file, const MappingBlocks& blocks)
{
    if (totalSize (blocks) == 0)
        return deleteFinalTarget (file);

    return replaceFileAtomically (file, [&blocks] (juce::OutputStream& out)
    {
        for (auto& block : blocks)
            if (! out.write (block->getData(), block->getSize()))
                return false;

        return true;
    }, juce::TemporaryFile::useHiddenFile);
}

std::unique_ptr<juce::XmlElement> FileLess::createDocumentXml() const
{
    // The root with its properties, then every child but the first "data" (in any
    // case): the mapping data lives in its own file, never in the document.
    juce::ValueTree root (document.getType());
    root.copyPropertiesFrom (document, nullptr);
    auto xml = root.createXml();
    bool dataSkipped = false;

    for (const auto& child : document)
    {
        if (! dataSkipped && child.getType().toString().equalsIgnoreCase (dataType.toString()))
        {
            dataSkipped = true;
            continue;
        }

        xml->addChildElement (child.createXml().release());
    }

    return xml;
}

void FileLess::savePreferences()
{
    PreferencesFile::setEntries (getPreferencesFile(),
                                 { { "lastusedfile", "fullpathname", currentFile.getFullPathName() },
                                   { "app", "version", ApplicationInfo::version } });
}

//==============================================================================
void FileLess::newFile (std::function<void()> onStarted)
{
    saveChangesThen ([this, onStarted]
    {
        startNewDocument();

        if (onStarted)
            onStarted();
    });
}

void FileLess::startNewDocument()
{
    for (int i = document.getNumChildren(); --i >= 0;)
        document.removeChild (i, undoManager.get());

    if (undoManager != nullptr)
        undoManager->clearUndoHistory();

    useDocumentFile (nextFreeNewDocumentFile());
}

void FileLess::useDocumentFile (const juce::File& file)
{
    if (! file.existsAsFile())
        file.create();

    currentFile = file;
    savePreferences();
}

void FileLess::loadLastUsedFile()
{
    document = juce::ValueTree (documentTag);

    auto lastUsedPath = PreferencesFile::getEntry (getPreferencesFile(), "lastusedfile", "fullpathname");
    auto lastUsed = juce::File::isAbsolutePath (lastUsedPath) ? juce::File (lastUsedPath) : juce::File();

    if (lastUsed.existsAsFile())
    {
        currentFile = lastUsed;
    }
    else
    {
        // The default document of an earlier run is reopened below when it is readable.
        useDocumentFile (getDefaultDocumentFile());
        markUnsaved();
    }

    auto read = readDocument (currentFile, minimumVersion);

    if (read.ok())
        document = read.tree;
    else
        startNewDocument();

    document.setProperty (versionProperty, ApplicationInfo::version, nullptr);
    savePreferences();
}

FileLess::DocumentRead FileLess::readDocument (const juce::File& file, const juce::String& minimumVersion)
{
    const DocumentRead unreadable { {}, "Oh no! Load error...",
                                    "I couldn't read that file. Are you sure it's a valid Quillmere document?" };
    auto root = XmlFiles::parseFile (file, BoundedFile::showBytes);

    if (root == nullptr || root->getTagName() != documentTag)
        return unreadable;

    if (! isVersionAtLeast (minimumVersion, root->getStringAttribute (versionProperty, "1.0.0")))
        return { {}, "Whoops! Older version eror...",
                 "This file can't be loaded, because it was created using an older version and this version cannot read it." };

    // Values no show can hold mark a damaged or forged file: it stays as it is on disk.
    auto tree = juce::ValueTree::fromXml (*root);
    root.reset();

    if (ShowRange::checkShow (tree).isNotEmpty())
        return unreadable;

    return { tree, {}, {} };
}

void FileLess::loadExistingFile (std::function<void()> onLoaded)
{
    chooseFile ({ "Load Quillmere document...", getAppFolder(), "*.xml",
                  juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
                [this, onLoaded] (const juce::File& file) { loadChosenFile (file, onLoaded); });
}

bool FileLess::loadChosenFile (const juce::File& file, const std::function<void()>& onLoaded)
{
    if (file == juce::File())
        return false;

    // Written before the file is read: it may be the open document, edits and all.
    auto replaced = std::make_shared<bool> (false);
    saveChangesThen ([this, file, onLoaded, replaced] { *replaced = replaceDocumentWith (file, onLoaded); });
    return *replaced;
}

bool FileLess::replaceDocumentWith (const juce::File& file, const std::function<void()>& onLoaded)
{
    auto read = readDocument (file, minimumVersion);

    if (! read.ok())
    {
        showLoadError (read.errorTitle, read.errorMessage);
        return false;
    }

    document = read.tree;

    if (undoManager != nullptr)
        undoManager->clearUndoHistory();

    currentFile = file;
    savePreferences();

    if (onLoaded)
        onLoaded();

    return true;
}

void FileLess::showLoadError (const juce::String& title, const juce::String& message)
{
    DialogManager::getInstance()->show (title, message, { "Ok" });
}

FileLess::ChooserRequest FileLess::saveAsRequest() const
{
    auto start = currentFile.existsAsFile() ? currentFile : getAppFolder();
    return { "Save file as...", start, "*.xml",
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::warnAboutOverwriting };
}

void FileLess::saveAsFile (std::function<void()> onChanged)
{
    chooseFile (saveAsRequest(), [this, onChanged] (const juce::File& file) { saveAsChosenFile (file, onChanged); });
}

bool FileLess::saveAsChosenFile (const juce::File& chosen, const std::function<void()>& onChanged)
{
    if (chosen == juce::File())
        return false;

    // Load lists "*.xml" only: a document saved without the extension could not be opened again.
    auto file = chosen.hasFileExtension ("xml") || chosen.isDirectory()
                    ? chosen
                    : chosen.getSiblingFile (chosen.getFileName() + ".xml");

    // The chooser warned about overwriting the name it was given, not the one with ".xml".
    if (file != chosen && file.existsAsFile() && file.getSize() > 0)
    {
        DialogManager::getInstance()->show ("Oh no! Save error...",
                                            file.getFullPathName() + " already exists. Choose it by its full name "
                                                "to replace it, or choose another name.",
                                            { "Ok" });
        return false;
    }

    if (auto made = makeReplaceableFile (file); made.failed())
    {
        DialogManager::getInstance()->show ("Oh no! Save error...",
                                            "I can't save the document as " + file.getFullPathName() + " ("
                                                + made.getErrorMessage() + "). Please choose another name or folder.",
                                            { "Ok" });
        return false;
    }

    currentFile = file;
    markUnsaved();

    if (onChanged)
        onChanged();

    return true;
}

//==============================================================================
void FileLess::setSubtree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    auto existing = document.getChildWithName (tree.getType());

    if (existing.isValid())
        updateTree (existing, tree, recorder());
    else
        document.appendChild (tree.getParent().isValid() ? tree.createCopy() : tree, recorder());
}

juce::ValueTree FileLess::getSubtree (const juce::Identifier& type)
{
    auto child = document.getChildWithName (type);

    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        document.appendChild (child, recorder());
    }

    return child;
}
