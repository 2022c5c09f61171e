#include "FileLess.h"
#include "AtomicFileWrite.h"
#include "XmlFiles.h"
#include "PreferencesFile.h"
#include "app/ApplicationInfo.h"
#include "look/DialogManager.h"


namespace
{
const juce::Identifier dataType ("data");
const juce::Identifier versionProperty ("version");
const juce::String documentTag ("Quillmere");
const juce::String newDocumentName ("NewQuillmereDocument");
constexpr int saveDelayMs = 1000;

int versionPart (const juce::StringArray& parts, int index)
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
}

bool isVersionAtLeast (juce::StringRef minimum, const juce::String& version)
{
    auto wanted = juce::StringArray::fromTokens (juce::String (minimum), ".", "");
    auto given = juce::StringArray::fromTokens (version, ".", "");

    for (int i = 0; i < 2; ++i)
    {
        if (versionPart (given, i) != versionPart (wanted, i))
            return versionPart (given, i) > versionPart (wanted, i);
    }

    return versionPart (given, 2) >= versionPart (wanted, 2);
}

//==============================================================================
FileLess::FileLess()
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
    stopTimer();
}

void FileLess::timerCallback()
{
    save();
}

void FileLess::save()
{
    stopTimer();
    writeMappingData();
    saved = writeDocumentFile();

    if (savedStateChanged)
        savedStateChanged (saved);

    savePreferences();
}

void FileLess::savePendingChanges()
{
    if (isTimerRunning() || ! saved)
        save();
}

void FileLess::markUnsaved()
{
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
void FileLess::writeMappingData()
{
    auto data = document.getChildWithName (dataType);

    if (! data.isValid())
        return;

    juce::MemoryOutputStream stream (256);
    data.writeToStream (stream);
    writeMappingFile (getMappingFile(), stream.getData(), stream.getDataSize());
}

bool FileLess::writeMappingFile (const juce::File& file, const void* data, size_t size)
{
    if (size == 0)
        return file.deleteFile();

    return replaceFileAtomically (file, [data, size] (juce::OutputStream& out)
    {
        return out.write (data, size);
    }, juce::TemporaryFile::useHiddenFile);
}

bool FileLess::writeDocumentFile()
{
    if (currentFile == juce::File())
        return false;

    auto xml = document.createXml();

    if (xml == nullptr)
        return false;

    // The mapping data lives in its own file, never in the document.
    for (auto* child : xml->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase (dataType.toString()))
        {
            xml->removeChildElement (child, true);
            break;
        }
    }

    return replaceFileWithXml (currentFile, *xml);
}

void FileLess::savePreferences()
{
    PreferencesFile::setEntries (getPreferencesFile(),
                                 { { "lastusedfile", "fullpathname", currentFile.getFullPathName() },
                                   { "app", "version", ApplicationInfo::version } });
}

//==============================================================================
void FileLess::newFile()
{
    savePendingChanges();
    startNewDocument();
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
    auto root = XmlFiles::parseFile (file);

    if (root == nullptr || root->getTagName() != documentTag)
        return { {}, "Oh no! Load error...",
                 "I couldn't read that file. Are you sure it's a valid Quillmere document?" };

    if (! isVersionAtLeast (minimumVersion, root->getStringAttribute (versionProperty, "1.0.0")))
        return { {}, "Whoops! Older version eror...",
                 "This file can't be loaded, because it was created using an older version and this version cannot read it." };

    return { juce::ValueTree::fromXml (*root), {}, {} };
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

    auto read = readDocument (file, minimumVersion);

    if (! read.ok())
    {
        showLoadError (read.errorTitle, read.errorMessage);
        return false;
    }

    savePendingChanges();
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

void FileLess::saveAsFile (std::function<void()> onChanged)
{
    auto start = currentFile.existsAsFile() ? currentFile : getAppFolder();
    chooseFile ({ "Save file as...", start, "*.xml",
                  juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting },
                [this, onChanged] (const juce::File& file) { saveAsChosenFile (file, onChanged); });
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

    const bool writable = ! file.isDirectory()
                          && (file.existsAsFile() ? file.hasWriteAccess() : file.create().wasOk());

    if (! writable)
    {
        DialogManager::getInstance()->show ("Oh no! Save error...",
                                            "I can't save the document as " + file.getFullPathName()
                                                + ". Please choose another name or folder.",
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
        updateTree (existing, tree, undoManager.get());
    else
        document.appendChild (tree.getParent().isValid() ? tree.createCopy() : tree, undoManager.get());
}

juce::ValueTree FileLess::getSubtree (const juce::Identifier& type)
{
    auto child = document.getChildWithName (type);

    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        document.appendChild (child, undoManager.get());
    }

    return child;
}
