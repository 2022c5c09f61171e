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

    /** Installs or updates when the preferences record another version, or when the
        bundles are not whole or an interrupted install left "MacV7"; otherwise does
        nothing. May finish before it returns; onFinished then has already been called. */
    void start();

    bool isFinished() const { return finished; }

    /** Called once with the result; the preferences are updated before, on success. */
    std::function<void (bool success)> onFinished;

    /** One removal pass: every old bundle, directly in "Extra Effects" or in its
        "Quillmere" folder, and the "MacV7" folder an interrupted install left, go to
        the trash. False when any of them stayed. */
    bool removeOldBundles();

    /** Unpacks the bundles into "Quillmere" inside effectsFolder, through a hidden
        staging folder; with overwrite false, bundles already there are kept.
        True when both bundles are installed afterwards. */
    bool unzipPlugins (const juce::File& effectsFolder, bool overwrite);

    juce::File getEffectsFolder() const { return resolumeFolder.getChildFile ("Extra Effects"); }

    /** Both bundles are whole in "Quillmere" inside effectsFolder: every file the
        archive holds for them is there, at least at its size. */
    static bool isInstalled (const juce::File& effectsFolder);

    /** Runs the installation for this user with the desktop trash; an installation
        still waiting for Resolume Arena lives on until it is done. */
    static void launch (const juce::File& resolumeFolder, const juce::File& preferencesFile);

    static const juce::String pluginsVersion;
    static const juce::StringArray bundleNames;

private:
    void timerCallback() override;
    void runRemovalPass();
    void finish (bool success);
    void closeRemovalDialog();

    Trash& trash;
    juce::File resolumeFolder, preferencesFile;
    juce::Component::SafePointer<DialogComponent> removalDialog;
    bool removalDialogShown = false;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginInstaller)
};
