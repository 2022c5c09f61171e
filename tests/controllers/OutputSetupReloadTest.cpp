/*
 * Tests that rereading the media server's setup file merges it into a running TavrelController.
 * The merge takes in the composition size, slice names and added slices. It keeps the user's stage
 * placement and flags, stores the result in the document and announces it to listeners once. Each
 * test builds a Stage, which writes a main setup under the test home and starts a controller on
 * it. The test then rewrites the file with setupText and either calls handleOutputSetupChange or
 * lets the file watcher run it, and uses the ResetCounter's count to tell whether a merge
 * happened.
 */
#include "TestHelpers.h"
#include "controllers/TavrelController.h"
#include "model/ArenaScreen.h"
#include "model/DocumentIds.h"

#include <gtest/gtest.h>
#include <set>

using namespace testing_support;

namespace
{
// One slice to write into a fixture setup: its id, its name, and the rectangle used for both its
// input and its output polygon.
struct FixtureSlice
{
    juce::int64 uid;
    juce::String name;
    juce::Rectangle<int> input;
};

// Emits the rectangle's four corners as v elements in the order top left, top right, bottom right,
// bottom left; e.g. {0, 0, 960, 1080} gives (0,0), (960,0), (960,1080), (0,1080).
juce::String polygon (const juce::String& tag, juce::Rectangle<int> r)
{
    auto point = [] (int x, int y) { return "<v x=\"" + juce::String (x) + "\" y=\"" + juce::String (y) + "\"/>"; };
    return "<" + tag + " orientation=\"0\">" + point (r.getX(), r.getY()) + point (r.getRight(), r.getY())
         + point (r.getRight(), r.getBottom()) + point (r.getX(), r.getBottom()) + "</" + tag + ">";
}

// Builds a setup with one screen named Screen 1 holding the slices in the order given. The fixed
// name lets a test rename the screen by replacing that string. Ids are written exactly as passed,
// so several slices can share one id.
juce::String setupText (juce::Point<int> size, juce::int64 screenUid, const std::vector<FixtureSlice>& slices)
{
    juce::String layers;
    for (auto& s : slices)
        layers << "<Slice uniqueId=\"" << s.uid << "\"><Params name=\"Common\"><Param name=\"Name\" value=\""
               << s.name << "\"/></Params>" << polygon ("InputRect", s.input) << polygon ("OutputRect", s.input)
               << "</Slice>";

    return "<XmlState name=\"AdvancedOutput\"><ScreenSetup name=\"ScreenSetup\">"
           "<CurrentCompositionTextureSize width=\"" + juce::String (size.x) + "\" height=\"" + juce::String (size.y) + "\"/>"
           "<screens><Screen name=\"Screen 1\" uniqueId=\"" + juce::String (screenUid) + "\"><layers>" + layers
           + "</layers></Screen></screens></ScreenSetup></XmlState>";
}

/** The uids of the screens and their slices, in order. */
std::vector<juce::int64> stageUids (const TavrelController& controller)
{
    // Screen uid first, then its slices' uids, so comparing two vectors checks both the ids and
    // their order.
    std::vector<juce::int64> uids;
    for (auto* screen : controller.screens)
    {
        uids.push_back (screen->uid);
        for (auto* slice : screen->slices)
            uids.push_back (slice->uid);
    }
    return uids;
}

// Counts onReset calls; Stage zeroes the count after attaching it, so only resets caused by a test
// body are counted.
struct ResetCounter : public TavrelController::Listener
{
    int resets = 0;
    void onReset() override { ++resets; }
};

// A Resolume folder with a main setup of one screen (uid 11) and one slice (uid 101),
// and a controller started on it.
struct Stage
{
    // Both paths lie under the test home; the first test checks that assFilePath equals mainSetup,
    // so this is the file the controller starts on.
    juce::File resolume = testHome().getChildFile ("Documents/Resolume Arena");
    juce::File mainSetup = resolume.getChildFile ("Preferences/AdvancedOutput.xml");
    std::unique_ptr<TavrelController> controller;
    ResetCounter listener;

    Stage()
    {
        // The setup is written before the controller is built, because the tests expect one screen
        // to be there from the start.
        writeFixture (mainSetup, setupText ({ 1920, 1080 }, 11, { { 101, "Left", { 0, 0, 960, 1080 } } }));
        controller = std::make_unique<TavrelController>();
        controller->addListener (&listener);
        // Zeroed after attaching so that anything counted during setup does not spoil the tests'
        // expected reset counts.
        listener.resets = 0;
    }

    ~Stage()
    {
        // The listener is declared after the controller and so is destroyed first; detaching it
        // here, before any member is destroyed, keeps the controller from holding a pointer to it
        // afterwards.
        controller->removeListener (&listener);
    }

    // No bounds check: callers must know screen 0 exists and that the index is in range.
    ArenaSlice& slice (int index) { return *controller->screens[0]->slices[index]; }

    // The document's arenaScreens child, which holds the stored screens and their slices; tests
    // read names from it or compare copies of it.
    juce::ValueTree storedScreens() { return controller->document.getChildWithName (DocumentIds::arenaScreens); }
};
}

TEST (OutputSetupReload, AChangedSetupIsMergedStoredAndAnnounced)
{
    Stage s;
    ASSERT_EQ (1, s.controller->screens.size());
    EXPECT_EQ (s.mainSetup.getFullPathName(), s.controller->assFilePath);

    // The user moved the slice on the stage.
    s.slice (0).transform.affine = juce::AffineTransform::translation (100, 50);
    // Stores the dragged transform before the reload, so the merge has a user placement to carry
    // over.
    s.controller->storeStage();

    // In Resolume the slice is renamed and the composition doubled.
    writeFixture (s.mainSetup, setupText ({ 3840, 2160 }, 11, { { 101, "Renamed", { 0, 0, 960, 1080 } } }));
    s.controller->handleOutputSetupChange();

    EXPECT_EQ (3840, s.controller->compositionWidth);
    EXPECT_EQ (2160, s.controller->compositionHeight);
    EXPECT_EQ (juce::String ("Renamed"), s.slice (0).name);
    // Expected X is the drag plus 960 and Y the drag plus 540, half the growth on each axis: (3840
    // - 1920) / 2 = 960 and (2160 - 1080) / 2 = 540.
    EXPECT_FLOAT_EQ (100.0f + 960.0f, s.slice (0).transform.affine.getTranslationX());
    EXPECT_FLOAT_EQ (50.0f + 540.0f, s.slice (0).transform.affine.getTranslationY());
    EXPECT_EQ (juce::String ("Renamed"), s.storedScreens().getChild (0).getChild (0)["name"].toString());
    // The stored assFile entry's x holds the new composition width.
    EXPECT_EQ (3840, (int) s.controller->document.getChildWithName (DocumentIds::assFile)["x"]);
    // A single reset: the merge is announced once.
    EXPECT_EQ (1, s.listener.resets);
    // A merged setup leaves the document marked as unsaved.
    EXPECT_FALSE (s.controller->saved);
}

TEST (OutputSetupReload, TheStoredMappingUsesTheCoverageOfTheNewSlices)
{
    Stage s;
    // A focal over the whole composition of the first look.
    auto* look = s.controller->looks[0];
    auto* focal = look->focals.add (new FocalSlice());
    focal->shape.addRectangle (0.0f, 0.0f, 1920.0f, 1080.0f);
    focal->transform.affine = juce::AffineTransform::translation (46340 - 960, 46340 - 540);
    // Coverage and state are brought up to date before the reload, so a second covered slice
    // afterwards can only come from the reload.
    s.controller->updateCoverage();
    s.controller->updateState();

    // A second slice appears in Resolume, under the focal.
    writeFixture (s.mainSetup, setupText ({ 1920, 1080 }, 11, { { 101, "Left", { 0, 0, 960, 1080 } },
                                                                 { 102, "Right", { 960, 0, 960, 1080 } } }));
    s.controller->handleOutputSetupChange();

    // Two covered slices show that the reload recomputed coverage for the new slice 102.
    EXPECT_EQ (2, focal->covered.size());
    auto data = s.controller->mappingData.toValueTree();
    ASSERT_TRUE (data.isValid());
    int vertices = 0;
    // Counts the vertex children of the first mapping entry; the expected 8 is four per
    // rectangular slice.
    for (auto child : data.getChild (0))
        vertices += child.hasType ("vertex") ? 1 : 0;
    EXPECT_EQ (8, vertices) << "both slices are mapped";
}

TEST (OutputSetupReload, AnEmptySetupChangesNothing)
{
    Stage s;
    auto before = s.storedScreens().createCopy();
    // A setup with no ScreenSetup: screens, stored document and listeners must all be left
    // untouched.
    writeFixture (s.mainSetup, "<XmlState name=\"AdvancedOutput\"/>");
    s.controller->handleOutputSetupChange();

    EXPECT_EQ (1, s.controller->screens.size());
    EXPECT_TRUE (before.isEquivalentTo (s.storedScreens()));
    EXPECT_EQ (0, s.listener.resets);
}

TEST (OutputSetupReload, AnotherSetupIsMergedOnlyWhenItSharesAScreen)
{
    Stage s;
    auto preset = s.resolume.getChildFile ("Presets/Advanced Output/Wall.xml");

    // Resolume switched to a preset of other screens: not this stage's setup.
    writeFixture (preset, setupText ({ 1920, 1080 }, 12, { { 201, "Wall", { 0, 0, 100, 100 } } }));
    // The main file only names a preset, so the reader has to follow presetFile to the file under
    // Presets.
    writeFixture (s.mainSetup, "<XmlState name=\"AdvancedOutput\" presetFile=\"Wall\"/>");
    s.controller->handleOutputSetupChange();

    // Screen 12 shares no uid with this stage's screen 11, so nothing is merged, the setup path
    // stays and no reset is sent.
    EXPECT_EQ ((juce::int64) 101, s.slice (0).uid);
    EXPECT_EQ (s.mainSetup.getFullPathName(), s.controller->assFilePath);
    EXPECT_EQ (0, s.listener.resets);

    // A preset with this stage's screen is merged, and becomes the setup in use.
    writeFixture (preset, setupText ({ 1920, 1080 }, 11, { { 101, "Left", { 0, 0, 960, 1080 } },
                                                          { 102, "New", { 960, 0, 960, 1080 } } }));
    // This time the preset holds screen 11, so it is merged and its path becomes both assFilePath
    // and the stored assFile name.
    s.controller->handleOutputSetupChange();

    EXPECT_EQ (2, s.controller->screens[0]->slices.size());
    EXPECT_EQ (preset.getFullPathName(), s.controller->assFilePath);
    EXPECT_EQ (preset.getFullPathName(),
               s.controller->document.getChildWithName (DocumentIds::assFile)["name"].toString());
    EXPECT_EQ (1, s.listener.resets);
}

TEST (OutputSetupReload, TheWatcherDrivesTheReload)
{
    Stage s;
    writeFixture (s.mainSetup, setupText ({ 1920, 1080 }, 11, { { 101, "Renamed", { 0, 0, 960, 1080 } } }));
    auto later = juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2);
    // Dating the file two seconds ahead makes it newer than the watcher's last view even if it was
    // written within the same timestamp tick.
    ASSERT_TRUE (s.mainSetup.setLastModificationTime (later));

    // Called directly instead of waiting for a timer; the rename and the single reset show that
    // the watcher ran the reload.
    s.controller->outputSetupWatcher.checkForChanges();
    EXPECT_EQ (juce::String ("Renamed"), s.slice (0).name);
    EXPECT_EQ (1, s.listener.resets);
}

// Files that other tools write may give their slices no ids, or one id to all: each
// slice still gets an id of its own, and reading the file again gives it the same one,
// so the slices keep their places and a focal's covered and excluded slices stay the same.
TEST (OutputSetupReload, SlicesWithoutIdsOfTheirOwnKeepThemAcrossAReload)
{
    // Once with every id 0 and once with every id 5, the screen included, so all four items in the
    // file share one id.
    for (const juce::int64 id : { 0, 5 })
    {
        SCOPED_TRACE (id);
        Stage s;
        const auto text = setupText ({ 1920, 1080 }, id, { { id, "A", { 0, 0, 640, 1080 } },
                                                          { id, "B", { 640, 0, 640, 1080 } },
                                                          { id, "C", { 1280, 0, 640, 1080 } } });
        writeFixture (s.mainSetup, text);
        s.controller->handleOutputSetupChange();
        ASSERT_EQ (3, s.controller->screens[0]->slices.size());

        // After reporting a failure it falls back to slice 0, so a missing name fails the test
        // without returning an invalid reference.
        const auto sliceNamed = [&s] (const juce::String& name) -> ArenaSlice&
        {
            for (auto* slice : s.controller->screens[0]->slices)
                if (slice->name == name)
                    return *slice;

            ADD_FAILURE() << "no slice " << name;
            return s.slice (0);
        };
        const auto namesOf = [&s] (const juce::Array<juce::int64>& uids)
        {
            juce::StringArray names;
            for (auto uid : uids)
                names.add (s.controller->getNameForUid (uid));
            // Sorted so the comparison does not depend on the order of the uids in the array.
            names.sort (false);
            return names.joinIntoString (" ");
        };

        auto* focal = s.controller->looks[0]->focals.add (new FocalSlice());
        focal->shape.addRectangle (0.0f, 0.0f, 1920.0f, 1080.0f);
        focal->transform.affine = juce::AffineTransform::translation (46340 - 960, 46340 - 540);
        // B is excluded yet still counted as covered (asserted below), so both lists are checked
        // after the reload.
        focal->excluded.add (sliceNamed ("B").uid);
        auto& moved = sliceNamed ("C").transform.affine;
        // A 7-unit move that must survive the reload, showing that C keeps its stored transform.
        moved = moved.translated (-7.0f, 0.0f);
        const auto movedTo = moved.getTranslationX();
        s.controller->updateCoverage();
        s.controller->storeStage();
        ASSERT_EQ (namesOf (focal->covered), "A B C");

        const auto uids = [&s] { return stageUids (*s.controller); };
        const auto before = uids();
        // Four distinct uids show the reader gave the screen and each slice an id of its own,
        // despite the shared ids in the file.
        EXPECT_EQ (std::set<juce::int64> (before.begin(), before.end()).size(), 4u) << "a screen and three slices";

        // The same text again, so any change of ids could only come from the reader.
        writeFixture (s.mainSetup, text);
        s.controller->handleOutputSetupChange();

        EXPECT_EQ (uids(), before);
        EXPECT_EQ (namesOf (focal->covered), "A B C");
        EXPECT_EQ (namesOf (focal->excluded), "B");
        EXPECT_FLOAT_EQ (sliceNamed ("C").transform.affine.getTranslationX(), movedTo);
    }
}

// A setup without ids: what the user set on a slice stays with it, whatever the media
// server does to the slices and the screen around it.
TEST (OutputSetupReload, AFlagAndAPlaceStayWithTheirSliceWithoutIdsInTheFile)
{
    // Every slice has id 0, and the slices sit 500 units apart, so only names and places can tell
    // them apart.
    const FixtureSlice alpha { 0, "Alpha", { 0, 0, 400, 400 } }, bravo { 0, "Bravo", { 500, 0, 400, 400 } },
                       charlie { 0, "Charlie", { 1000, 0, 400, 400 } }, added { 0, "New", { 1500, 0, 400, 400 } };
    const auto before = setupText ({ 1920, 1080 }, 0, { alpha, bravo, charlie });

    struct Case { const char* what; juce::String after; };
    const Case cases[] = {
        { "a slice added in front of Alpha", setupText ({ 1920, 1080 }, 0, { added, alpha, bravo, charlie }) },
        { "Alpha taken out", setupText ({ 1920, 1080 }, 0, { bravo, charlie }) },
        { "the screen renamed", before.replace ("\"Screen 1\"", "\"Main\"") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Stage s;
        writeFixture (s.mainSetup, before);
        s.controller->handleOutputSetupChange();

        const auto sliceNamed = [&s] (const juce::String& name) -> ArenaSlice*
        {
            for (auto* slice : s.controller->screens[0]->slices)
                if (slice->name == name)
                    return slice;
            return nullptr;
        };

        ASSERT_NE (sliceNamed ("Charlie"), nullptr);
        // Charlie is hidden and moved to x 993, y 3; both must follow Charlie itself, not its
        // position in the list.
        s.controller->setItemState (s.controller->hidden, sliceNamed ("Charlie")->uid, true);
        sliceNamed ("Charlie")->transform.affine = juce::AffineTransform::translation (1000 - 7, 3);
        s.controller->storeStage();

        writeFixture (s.mainSetup, c.after);
        s.controller->handleOutputSetupChange();

        ASSERT_NE (sliceNamed ("Charlie"), nullptr);
        ASSERT_NE (sliceNamed ("Bravo"), nullptr);
        ASSERT_EQ (s.controller->hidden.size(), 1);
        EXPECT_EQ (s.controller->getNameForUid (s.controller->hidden[0]), "Charlie");
        EXPECT_EQ (sliceNamed ("Charlie")->transform.affine.getTranslationX(), 1000 - 7);
        // Bravo was never moved, so it stays at its input x of 500 even when a slice is inserted
        // before it or Alpha is removed.
        EXPECT_EQ (sliceNamed ("Bravo")->transform.affine.getTranslationX(), 500) << "the place it was given";
    }
}

// Ids of the reader's own come from names: they are not the media server's, and another
// setup whose screen has the same name is not this stage.
TEST (OutputSetupReload, SetupsWithoutIdsShareNoScreen)
{
    Stage s;
    writeFixture (s.mainSetup, setupText ({ 1920, 1080 }, 0, { { 0, "Left", { 0, 0, 960, 1080 } } }));
    s.controller->handleOutputSetupChange();
    // Resets from switching to the setup without ids are cleared, so only the preset switch is
    // counted.
    s.listener.resets = 0;

    auto preset = s.resolume.getChildFile ("Presets/Advanced Output/Wall.xml");
    // Both setups have id 0 and the screen name Screen 1, yet the preset must not be merged and no
    // reset may be sent.
    writeFixture (preset, setupText ({ 1920, 1080 }, 0, { { 0, "Wall", { 0, 0, 100, 100 } } }));
    writeFixture (s.mainSetup, "<XmlState name=\"AdvancedOutput\" presetFile=\"Wall\"/>");
    s.controller->handleOutputSetupChange();

    EXPECT_EQ (s.slice (0).name, "Left");
    EXPECT_EQ (s.storedScreens().getChild (0).getChild (0)["name"].toString(), "Left");
    EXPECT_EQ (0, s.listener.resets);
}
