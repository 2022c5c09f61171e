#include "TestHelpers.h"
#include "controllers/TavrelController.h"
#include "document/PluginInstaller.h"
#include "document/PreferencesFile.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// The controller schedules its update check on the message loop; letting the loop
// run at the end of a test leaves nothing scheduled behind.
struct DrainMessagesAtEnd
{
    ~DrainMessagesAtEnd() { testing_support::pumpFor (200); }
};
}

TEST (ControllerPluginInstall, StartingTheControllerInstallsThePlugins)
{
    DrainMessagesAtEnd drain;
    auto effects = testHome().getChildFile ("Documents/Resolume Arena/Extra Effects");
    ASSERT_TRUE (effects.createDirectory().wasOk());

    {
        TavrelController controller;
        EXPECT_TRUE (PluginInstaller::isInstalled (effects));
    }

    EXPECT_EQ (juce::String ("1.3.0"), PreferencesFile::getEntry (FileLess::getPreferencesFile(), "plugins", "version"));
}

TEST (ControllerPluginInstall, WithoutResolumeNothingIsRecorded)
{
    DrainMessagesAtEnd drain;
    TavrelController controller;
    EXPECT_TRUE (PreferencesFile::getEntry (FileLess::getPreferencesFile(), "plugins", "version").isEmpty());
    EXPECT_FALSE (testHome().getChildFile ("Documents/Resolume Arena").exists());
}
