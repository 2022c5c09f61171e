/*
 * Tests that InputSliceController finds XML presets in a folder tree, by default Quillmere/inputs
 * under Documents. Each preset is kept as a name and a ValueTree, and the controller answers
 * queries for slice names and slices by preset name. reloadInputSlices must run before any query,
 * since only it fills the preset list. FocalSlice::setInputSlice is then fed those slices and must
 * refuse children that are not slices. Fixture files come from dataFile, or are written with
 * writeFixture.
 */
#include "controllers/InputSliceController.h"
#include "model/FocalSlice.h"

#include "TestHelpers.h"
#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Names are collected in list order, so the tests can check both sorting and duplicates.
juce::StringArray presetNames (const InputSliceController& controller)
{
    juce::StringArray names;

    for (auto* preset : controller.presets)
        names.add (preset->name);

    return names;
}

// The text holds one slice. The preset's name comes from the file name, not from this content.
juce::String presetText (const juce::String& sliceName)
{
    return "<input resolution=\"100,100\"><slice name=\"" + sliceName + "\"/></input>";
}
}

TEST (InputSlicePresets, FolderIsInputsInTheApplicationFolder)
{
    InputSliceController controller;
    auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (controller.folder, documents.getChildFile ("Quillmere/inputs"));

    // A missing folder gives an empty list, and reloading does not create the folder.
    controller.reloadInputSlices();
    EXPECT_TRUE (controller.presets.isEmpty());
    EXPECT_FALSE (controller.folder.exists());

    controller.folder.createDirectory();
    controller.reloadInputSlices();
    EXPECT_TRUE (controller.presets.isEmpty());
    EXPECT_TRUE (controller.getInputSliceNames ("Stage").isEmpty());
    EXPECT_FALSE (controller.getInputSlice ("Stage", "Left").isValid());
}

TEST (InputSlicePresets, ReadsPresetFilesBelowTheFolder)
{
    InputSliceController controller;
    controller.folder = dataFile ("presets");
    controller.reloadInputSlices();

    // The file with a capitalised root counts; other roots, broken files and other
    // extensions do not. Both files called Stage are presets of one name.
    EXPECT_EQ (presetNames (controller), juce::StringArray ({ "Stage", "Stage" }));
    // Two files with one name stay as separate presets, in path order, and each keeps its own
    // tree.
    EXPECT_EQ (controller.presets[0]->tree["resolution"].toString(), "1920,1080");
    EXPECT_EQ (controller.presets[1]->tree["resolution"].toString(), "3840,2160");

    // The names of every child of both Stage presets, in order, are listed. This includes a child
    // that is not a slice, and an unnamed one. Lookup is case-sensitive.
    EXPECT_EQ (controller.getInputSliceNames ("Stage"),
               juce::StringArray ({ "Left", "Right", "Not a slice", "", "Wide" }));
    EXPECT_TRUE (controller.getInputSliceNames ("stage").isEmpty());
    EXPECT_TRUE (controller.getInputSliceNames ("Notes").isEmpty());

    auto wide = controller.getInputSlice ("Stage", "Wide");
    EXPECT_EQ (wide["uid"].toString(), "21");
    // ValueTree equality compares the shared node, so this proves the preset's own child is
    // returned.
    EXPECT_EQ (wide, controller.presets[1]->tree.getChild (0));   // shared, not a copy
    EXPECT_FALSE (controller.getInputSlice ("Stage", "Nothing").isValid());
    EXPECT_FALSE (controller.getInputSlice ("Notes", "Not read").isValid());
}

TEST (InputSlicePresets, PresetSlicesAsInputAreas)
{
    InputSliceController controller;
    controller.folder = dataFile ("presets");
    controller.reloadInputSlices();

    FocalSlice focal;
    focal.shape.addRectangle (0, 0, 100, 100);
    focal.transform = { juce::AffineTransform::translation (46000, 46000), 0 };

    // Adopting the slice also gives the focal's shape the slice's size.
    focal.setInputSlice (controller.getInputSlice ("Stage", "Right"));
    ASSERT_NE (focal.inputSlice, nullptr);
    EXPECT_EQ (focal.inputSlice->name, "Right");
    EXPECT_EQ (focal.inputSlice->flip, 1);
    EXPECT_EQ (focal.shape.getBounds(), juce::Rectangle<float> (0, 0, 960, 540));

    auto kept = focal.inputSlice;
    // A child that is not a slice is refused, and the earlier input slice stays.
    focal.setInputSlice (controller.getInputSlice ("Stage", "Not a slice"));
    EXPECT_EQ (focal.inputSlice, kept);

    // A child without a name is offered with an empty one.
    focal.setInputSlice (controller.getInputSlice ("Stage", ""));
    ASSERT_NE (focal.inputSlice, nullptr);
    // The uid shows which unnamed child was taken.
    EXPECT_EQ (focal.inputSlice->uid, 13);
}

TEST (InputSlicePresets, SortedByPathAndSafeFromSymlinkCycles)
{
    InputSliceController controller;
    auto inputs = controller.folder;

    // The files mix nesting depths, names differing only in case, and numbers of different
    // lengths.
    for (auto path : { "Preset 10.xml", "Preset 2.xml", "b/Zed.xml", "a/Alpha.xml", "a/deeper/alpha.xml" })
        writeFixture (inputs.getChildFile (path), presetText (path));

    // Links back up the tree, absolute and relative.
    using F = juce::File;
    // The links point up the tree, so a scan that followed them would loop or list files again.
    // The five presets below show neither happens.
    ASSERT_TRUE (F::createSymbolicLink (inputs.getChildFile ("a/deeper/loop"), inputs.getChildFile ("a").getFullPathName(), true));
    ASSERT_TRUE (F::createSymbolicLink (inputs.getChildFile ("b/top"), inputs.getFullPathName(), true));
    ASSERT_TRUE (F::createSymbolicLink (inputs.getChildFile ("b/up"), "..", true));

    controller.reloadInputSlices();
    // The order follows the file path, case-insensitively, with numbers compared by value: a/
    // before b/ before the top files, and 2 before 10.
    EXPECT_EQ (presetNames (controller), juce::StringArray ({ "Alpha", "alpha", "Zed", "Preset 2", "Preset 10" }));

    // Reloading rebuilds the list rather than adding to it.
    controller.reloadInputSlices();
    EXPECT_EQ (controller.presets.size(), 5);
}
