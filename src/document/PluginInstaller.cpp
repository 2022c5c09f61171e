/*
 * Installs two plug-in bundles, carried in the program's embedded ZIP archive, into an install
 * folder under the effects folder, and records the installed version in the preferences file.
 * start chooses between three paths: an update, when another version is recorded; a repair, when a
 * bundle is not whole or stray copies are present; or finishing at once. runRemovalPass moves the
 * items to the trash. While any item stays, it shows one dialog and retries from the timer; once
 * all are gone it unpacks through a staging folder unless both bundles are already whole. finish
 * stores the version on success, and launch keeps a waiting installer alive.
 */
#include "document/PluginInstaller.h"

#include "document/PluginArchive.h"
#include "document/PreferencesFile.h"
#include "look/DialogComponent.h"
#include "look/DialogManager.h"

#include <QuillmereAssets.h>

// Compared with the version recorded in the preferences. Any other value there, including none,
// makes start replace every bundle.
const juce::String PluginInstaller::pluginsVersion { "1.3.0" };
const juce::StringArray PluginInstaller::bundleNames { "FFGLQuillmere.bundle", "FFGLQuillmereTestCard.bundle" };

namespace
{
const char* const installFolderName = "Quillmere";
const char* const stagingFolderName = ".Quillmere-install";
// The top folder inside the archive, and also the name that a hand-unpacked copy leaves in the
// effects folder.
const char* const archiveFolderName = "MacV7";

bool unpackArchive (const juce::File& staging)
{
    return PluginArchive::unpack (QuillmereAssets::QuillmerePlugins_zip,
                                  (size_t) QuillmereAssets::QuillmerePlugins_zipSize, staging);
}

// Moves the unpacked bundles into place; with keepExisting, a bundle already there stays.
bool moveBundlesIn (const juce::File& unpacked, const juce::File& installFolder, bool keepExisting)
{
    // createDirectory also succeeds on a folder already there, so an existing install folder is
    // reused.
    if (installFolder.createDirectory().failed())
        return false;

    for (auto& name : PluginInstaller::bundleNames)
    {
        auto from = unpacked.getChildFile (name);
        auto to = installFolder.getChildFile (name);

        if (to.exists())
        {
            if (keepExisting)
                continue;

            if (! to.deleteRecursively())
                return false;
        }

        // A bundle missing from the unpacked folder fails the whole move, while bundles moved
        // before it stay in place.
        if (! from.isDirectory() || ! from.moveFileTo (to))
            return false;
    }
    return true;
}
}

PluginInstaller::PluginInstaller (Trash& t, const juce::File& resolume, const juce::File& preferences)
    : trash (t), resolumeFolder (resolume), preferencesFile (preferences)
{
}

PluginInstaller::~PluginInstaller()
{
    stopTimer();
    closeRemovalDialog();
}

void PluginInstaller::start()
{
    auto recorded = PreferencesFile::getEntry (preferencesFile, "plugins", "version");

    // Empty when the entry is missing or the file can't be parsed, and empty also counts as
    // another version.
    if (recorded != pluginsVersion)
    {
        updating = true;

        // Without Resolume Arena there is nothing to update; the next start tries again.
        if (! resolumeFolder.isDirectory())
            finish (false);
        else
            runRemovalPass();
        return;
    }

    if (! resolumeFolder.isDirectory())
    {
        DialogManager::getInstance()->show ("Error installing plugins",
                                            "I couldn't find the Resolume effects folder. Is Resolume installed on this machine?",
                                            { "OK" });
        finish (false);
        return;
    }

    // A bundle that is not whole never loads in Resolume Arena, and one left in "MacV7"
    // loads twice: both are put right, or the user is told why they can't be.
    auto effects = getEffectsFolder();

    if (isInstalled (effects) && strayCopies (effects).isEmpty())
        finish (true);
    else
        runRemovalPass();
}

void PluginInstaller::timerCallback()
{
    runRemovalPass();
}

void PluginInstaller::runRemovalPass()
{
    if (! removeOldBundles())
    {
        // The dialog is shown once per installer, even if the user dismisses it and later passes
        // keep failing.
        if (! removalDialogShown)
        {
            removalDialogShown = true;
            removalDialog = DialogManager::getInstance()->show ("Can't update plugins",
                                                                "This happens when Resolume is running, please close Resolume to continue...",
                                                                { "" });
        }

        // Each failing pass returns here. The timer, started once, calls this again every second
        // until a pass removes everything.
        if (! isTimerRunning())
            startTimer (1000);
        return;
    }

    stopTimer();
    closeRemovalDialog();

    // Whole bundles that stayed are kept as they are.
    auto effects = getEffectsFolder();
    // After an update every old bundle has gone, so the archive is unpacked with overwrite. On a
    // repair, whole bundles stay and only the missing ones are moved in.
    finish (isInstalled (effects) || unzipPlugins (effects, updating));
}

juce::Array<juce::File> PluginInstaller::itemsToRemove() const
{
    auto effects = getEffectsFolder();
    juce::Array<juce::File> items;

    for (auto& name : bundleNames)
    {
        auto installed = effects.getChildFile (installFolderName).getChildFile (name);

        // On an update, old bundles lying directly in the effects folder go too, not only those in
        // the install folder.
        if (updating)
            items.addArray ({ effects.getChildFile (name), installed });
        else if (! isWhole (installed))
            items.add (installed);
    }

    items.addArray (strayCopies (effects));
    return items;
}

bool PluginInstaller::removeOldBundles()
{
    bool allRemoved = true;

    // Items already gone count as removed. Every item is tried even after one fails, so a pass
    // trashes all it can.
    for (auto& item : itemsToRemove())
        if (item.exists() && ! trash.moveToTrash (item))
            allRemoved = false;

    return allRemoved;
}

juce::Array<juce::File> PluginInstaller::strayCopies (const juce::File& effectsFolder)
{
    auto leftover = effectsFolder.getChildFile (archiveFolderName);

    // A symbolic link carrying the archive folder's name is left alone.
    if (! leftover.isDirectory() || leftover.isSymbolicLink())
        return {};

    juce::Array<juce::File> ours;
    bool onlyOurs = true;

    for (auto& item : leftover.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
    {
        if (bundleNames.contains (item.getFileName()))
            ours.add (item);
        else if (item.getFileName() != ".DS_Store")
            onlyOurs = false;
    }

    // For example, a leftover holding both bundles and ".DS_Store" goes whole; with a user's file
    // beside them, only the two bundles go.
    return onlyOurs ? juce::Array<juce::File> { leftover } : ours;
}

bool PluginInstaller::unzipPlugins (const juce::File& effectsFolder, bool overwrite)
{
    auto staging = effectsFolder.getChildFile (stagingFolderName);
    // Clears whatever an earlier interrupted run left behind. The staging folder is removed again
    // afterwards, whether or not the unpack succeeded.
    staging.deleteRecursively();

    bool ok = staging.createDirectory().wasOk()
           && unpackArchive (staging)
           && moveBundlesIn (staging.getChildFile (archiveFolderName),
                             effectsFolder.getChildFile (installFolderName), ! overwrite);

    staging.deleteRecursively();
    // Checked against the archive's file list, so a move that reported success but left a bundle
    // short still fails.
    ok = ok && isInstalled (effectsFolder);

    if (! ok)
        DialogManager::getInstance()->show ("Error unzipping plugins",
                                            "Please restart the app, it will automatically try again...",
                                            { "OK" });
    return ok;
}

bool PluginInstaller::isInstalled (const juce::File& effectsFolder)
{
    auto installFolder = effectsFolder.getChildFile (installFolderName);

    for (auto& name : bundleNames)
        if (! isWhole (installFolder.getChildFile (name)))
            return false;

    return true;
}

bool PluginInstaller::isWhole (const juce::File& bundle)
{
    if (! bundle.isDirectory())
        return false;

    // The archive's files are "MacV7/<bundle>/...", in the install folder "<bundle>/...".
    const auto prefix = juce::String (archiveFolderName) + "/" + bundle.getFileName() + "/";

    // The embedded archive is listed again for each bundle checked.
    for (auto& file : PluginArchive::listFiles (QuillmereAssets::QuillmerePlugins_zip,
                                                (size_t) QuillmereAssets::QuillmerePlugins_zipSize))
    {
        if (! file.name.startsWith (prefix))
            continue;

        // For example, "MacV7/<bundle>/Contents/Info.plist" maps to "Contents/Info.plist" inside
        // the bundle.
        auto installed = bundle.getChildFile (file.name.substring (prefix.length()));

        // An interrupted install leaves a file short; signing a bundle, as users do so
        // that their Mac loads it, makes its executable longer and adds files.
        if (! installed.existsAsFile() || installed.getSize() < file.size)
            return false;
    }
    return true;
}

void PluginInstaller::finish (bool success)
{
    // A failed run leaves the recorded version as it was, so the next start tries again.
    if (success)
        PreferencesFile::setEntry (preferencesFile, "plugins", "version", pluginsVersion);

    finished = true;

    if (onFinished)
        onFinished (success);
}

void PluginInstaller::closeRemovalDialog()
{
    // The dialog deletes itself when the user dismisses it; only a showing one is ours to close.
    if (auto* dialog = removalDialog.getComponent())
        delete dialog;
}

namespace
{
// Keeps an installation that waits for Resolume Arena alive; deleted at the latest
// when JUCE shuts down.
struct PendingInstallation : public juce::DeletedAtShutdown
{
    PendingInstallation (const juce::File& resolumeFolder, const juce::File& preferencesFile)
        : installer (trash, resolumeFolder, preferencesFile)
    {
    }

    ~PendingInstallation() override
    {
        // The slot is cleared only while it still points here, so deletion at shutdown leaves no
        // dangling pointer for launch.
        if (current == this)
            current = nullptr;
    }

    DesktopTrash trash;
    PluginInstaller installer;

    static inline PendingInstallation* current = nullptr;
};
}

void PluginInstaller::launch (const juce::File& resolumeFolder, const juce::File& preferencesFile)
{
    // A previous installation still waiting is dropped first. Its installer's destructor stops the
    // timer and closes the dialog.
    delete PendingInstallation::current;

    auto pending = std::make_unique<PendingInstallation> (resolumeFolder, preferencesFile);
    pending->installer.start();

    // An installer that finished inside start is freed when pending goes out of scope; only one
    // still waiting is kept.
    if (! pending->installer.isFinished())
        PendingInstallation::current = pending.release();
}
