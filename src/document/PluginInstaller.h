#pragma once

#include "platform/Trash.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class DialogComponent;

/** Installs the companion plug-in bundles, carried inside the program as a ZIP
    archive, into "Extra Effects/Quillmere" in Resolume Arena's folder, and records
    their version in the preferences.

    Old bundles are moved to the trash first. While Resolume Arena holds them that
    fails: a dialog asks the user to close it, and the removal is tried again about
    once a second, without blocking the message loop, until it succeeds. */
class PluginInstaller : private juce::Timer
{
public:
    PluginInstaller (Trash& trash, const juce::File& resolumeFolder, const juce::File& preferencesFile);
    ~PluginInstaller() override;

    /** Updates both bundles when the preferences record another version. Otherwise puts
        right only what is ours and not whole: an installed bundle that is not whole is
        replaced, a whole one (which the user may have signed) stays, and our copies in a
        "MacV7" left by an interrupted install or by unzipping the archive by hand go.
        May finish before it returns; onFinished then has already been called. */
    void start();

    bool isFinished() const { return finished; }

    /** Called once with the result; the preferences are updated before, on success. */
    std::function<void (bool success)> onFinished;

    /** One removal pass: the bundles to be replaced (on an update every old bundle, directly
        in "Extra Effects" or in its "Quillmere" folder; otherwise those that are not whole)
        and our copies in "MacV7" go to the trash, "MacV7" whole when nothing of the user's
        is in it. False when any of them stayed. */
    bool removeOldBundles();

    /** Unpacks the bundles into "Quillmere" inside effectsFolder, through a hidden
        staging folder; with overwrite false, bundles already there are kept.
        True when both bundles are installed afterwards. */
    bool unzipPlugins (const juce::File& effectsFolder, bool overwrite);

    juce::File getEffectsFolder() const { return resolumeFolder.getChildFile ("Extra Effects"); }

    /** Both bundles are whole in "Quillmere" inside effectsFolder. */
    static bool isInstalled (const juce::File& effectsFolder);

    /** The bundle is whole: every file the archive holds for it is there, at least at its size. */
    static bool isWhole (const juce::File& bundle);

    /** What a copy of the archive unpacked into effectsFolder left in "MacV7" that is ours:
        the folder itself when nothing else is in it, else our bundles in it. */
    static juce::Array<juce::File> strayCopies (const juce::File& effectsFolder);

    /** Runs the installation for this user with the desktop trash; an installation
        still waiting for Resolume Arena lives on until it is done. */
    static void launch (const juce::File& resolumeFolder, const juce::File& preferencesFile);

    static const juce::String pluginsVersion;
    static const juce::StringArray bundleNames;

private:
    void timerCallback() override;
    juce::Array<juce::File> itemsToRemove() const;
    void runRemovalPass();
    void finish (bool success);
    void closeRemovalDialog();

    Trash& trash;
    juce::File resolumeFolder, preferencesFile;
    juce::Component::SafePointer<DialogComponent> removalDialog;
    bool removalDialogShown = false;
    bool finished = false;
    bool updating = false; // another version was recorded: every old bundle is replaced

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInstaller)
};
