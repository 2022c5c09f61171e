/*
 * Checks the plugin install done by constructing a TavrelController. It installs into Resolume's
 * Extra Effects folder and records version 1.3.0 in the preferences. It completes a half-installed
 * bundle and removes a leftover MacV7 folder even when that version is already recorded. When
 * Resolume's documents folder is absent it records nothing and creates no folder.
 */
#include "TestHelpers.h"
#include "controllers/TavrelController.h"
#include "document/PluginInstaller.h"
#include "document/PreferencesFile.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (ControllerPluginInstall, StartingTheControllerInstallsThePlugins)
{
    auto effects = testHome().getChildFile ("Documents/Resolume Arena/Extra Effects");
    ASSERT_TRUE (effects.createDirectory().wasOk());

    {
        TavrelController controller;
        EXPECT_TRUE (PluginInstaller::isInstalled (effects));
    }

    EXPECT_EQ (juce::String ("1.3.0"), PreferencesFile::getEntry (FileLess::getPreferencesFile(), "plugins", "version"));
}

TEST (ControllerPluginInstall, AHalfInstalledBundleIsPutRightAtStart)
{
    // The mapping bundle holds only its Info.plist, and an interrupted install left "MacV7".
    const auto effects = testHome().getChildFile ("Documents/Resolume Arena/Extra Effects");
    const auto mapping = effects.getChildFile ("Quillmere/FFGLQuillmere.bundle");
    writeFixture (mapping.getChildFile ("Contents/Info.plist"), "<plist/>");
    writeFixture (effects.getChildFile ("MacV7/FFGLQuillmere.bundle/Contents/Info.plist"), "<plist/>");
    // The version is already recorded here, so the repair checked below follows what is on disk,
    // not the preferences.
    writeFixture (FileLess::getPreferencesFile(), "<preferences><plugins version=\"1.3.0\"/></preferences>");

    {
        TavrelController controller;
        EXPECT_TRUE (PluginInstaller::isInstalled (effects));
    }

    EXPECT_TRUE (mapping.getChildFile ("Contents/MacOS/FFGLQuillmere").existsAsFile());
    EXPECT_FALSE (effects.getChildFile ("MacV7").exists());
    EXPECT_EQ (juce::String ("1.3.0"), PreferencesFile::getEntry (FileLess::getPreferencesFile(), "plugins", "version"));
}

TEST (ControllerPluginInstall, WithoutResolumeNothingIsRecorded)
{
    TavrelController controller;
    EXPECT_TRUE (PreferencesFile::getEntry (FileLess::getPreferencesFile(), "plugins", "version").isEmpty());
    // The install must not create Resolume's folder when it is missing.
    EXPECT_FALSE (testHome().getChildFile ("Documents/Resolume Arena").exists());
}
