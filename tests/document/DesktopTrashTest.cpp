/*
 * Checks DesktopTrash against a trash folder under the test home. A moved item lands in the
 * trash's "files" folder, and a ".trashinfo" record for it goes in "info". A second item with the
 * same name gets a numbered name. A missing item, or a "files" path that is not a folder, makes
 * moveToTrash return false and leaves no record.
 */
#include "TestHelpers.h"
#include "platform/Trash.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST (DesktopTrash, MovesAFolderIntoTheDesktopTrashWithARestoreRecord)
{
    auto trash = DesktopTrash::getTrashFolder();
    EXPECT_TRUE (trash.isAChildOf (testHome()));

    auto bundle = testHome().getChildFile ("Effects/My Plugin.bundle");
    writeFixture (bundle.getChildFile ("Contents/Info.plist"), "plist");

    DesktopTrash desktop;
    ASSERT_TRUE (desktop.moveToTrash (bundle));
    EXPECT_FALSE (bundle.exists());
    EXPECT_TRUE (trash.getChildFile ("files/My Plugin.bundle/Contents/Info.plist").existsAsFile());

    auto info = trash.getChildFile ("info/My Plugin.bundle.trashinfo").loadFileAsString();
    // The record's Path is the item's full path with the space written as %20, and a DeletionDate
    // line follows it.
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + testHome().getFullPathName() + "/Effects/My%20Plugin.bundle\nDeletionDate="));

    // A second item of the same name gets a name of its own.
    writeFixture (bundle.getChildFile ("Contents/Info.plist"), "plist 2");
    ASSERT_TRUE (desktop.moveToTrash (bundle));
    // The second "My Plugin.bundle" becomes "My Plugin.bundle.2", and its record takes the same
    // suffixed name.
    EXPECT_EQ (juce::String ("plist 2"), trash.getChildFile ("files/My Plugin.bundle.2/Contents/Info.plist").loadFileAsString());
    EXPECT_TRUE (trash.getChildFile ("info/My Plugin.bundle.2.trashinfo").existsAsFile());
}

TEST (DesktopTrash, ReportsAMissingItemAsFailure)
{
    DesktopTrash desktop;
    EXPECT_FALSE (desktop.moveToTrash (testHome().getChildFile ("missing.bundle")));
    EXPECT_FALSE (DesktopTrash::getTrashFolder().getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles) > 0);
}

TEST (DesktopTrash, AFailedMoveLeavesTheItemAndNoRecord)
{
    // A trash whose "files" folder can't be made can't take the item.
    writeFixture (DesktopTrash::getTrashFolder().getChildFile ("files"), "not a folder");
    auto item = writeFixture (testHome().getChildFile ("Effects/item.bundle/Contents/Info.plist"), "x");

    DesktopTrash desktop;
    // The bundle folder two levels above Info.plist is what gets moved; after the refusal its
    // contents remain.
    EXPECT_FALSE (desktop.moveToTrash (item.getParentDirectory().getParentDirectory()));
    EXPECT_TRUE (item.existsAsFile());
    EXPECT_EQ (0, DesktopTrash::getTrashFolder().getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles));
}
