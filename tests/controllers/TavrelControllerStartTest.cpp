/*
 * Tests what TavrelController sets up when it is constructed: reading the installed setup or the
 * last used document, restoring looks, focals and item-state id lists, and leaving no undo step
 * behind. Further tests check listener registration and the order in which listeners hear events,
 * destruction before queued work runs, and that mapping data follows rebuilds. Others check that
 * slices stored with missing or repeated ids get ids of their own, keep their hide, lock and
 * exclusion, and have those ids reach the file at once. Each test installs its setup or document
 * file before it constructs the controller.
 */
#include "ControllerTestSupport.h"
#include "ImageFixtures.h"

#include <map>
#include <set>

using namespace controller_tests;
using namespace testing_support;

namespace
{
// Appends "name:event" to a log that several listeners share, so one log shows which listener
// heard which event, and in what order.
struct RecordingListener : TavrelController::Listener
{
    RecordingListener (juce::StringArray& logToUse, const juce::String& nameToUse)
        : log (logToUse), name (nameToUse) {}

    void onStageSelectionChange() override { note ("selection"); }
    void onLookSelectionChange() override  { note ("look"); }
    void onReset() override                { note ("reset"); }
    void onPreviewChange() override        { note ("preview"); }
    void onSaveStateChange (bool) override { note ("saved"); }

    void note (const juce::String& event) { log.add (name + ":" + event); }

    // Held by reference, so the log must outlive the listener.
    juce::StringArray& log;
    juce::String name;
};

// Keeps only the entries for one event, in log order, so the order between listeners can be
// checked even when other events come in between.
juce::StringArray eventsOf (const juce::StringArray& log, const juce::String& event)
{
    juce::StringArray result;
    for (auto& entry : log)
        if (entry.endsWith (":" + event))
            result.add (entry);
    return result;
}

// Holds duplicate excluded slices (5, 5, 6), duplicate folded ids (12, 12) and a selected id. It
// is used to show that duplicates collapse and that the selection is not restored; the focal's
// transform is expected to give a translation X of 5.
const char* storedDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<Quillmere version="1.3.0">
  <assFile name="/nowhere/AdvancedOutput.xml" x="1920" y="1080"/>
  <arenaScreens>
    <screen name="Stored Screen" uid="77"/>
  </arenaScreens>
  <looks>
    <Look name="Front" uid="11" x="1280" y="720"/>
    <Look name="Back" uid="12" x="1920" y="1080">
      <focals>
        <slice name="Focal 1" uid="21">
          <shape path="m 0 0 l 10 0 l 10 10 z"><transform t="1,0,5,0,1,7" r="0"/></shape>
          <focal distribution="1" flip="2" extend="0" cover="1">
            <excluded><slice uid="5"/><slice uid="5"/><slice uid="6"/></excluded>
          </focal>
        </slice>
      </focals>
    </Look>
  </looks>
  <state>
    <folded><item id="12"/><item id="12"/></folded>
    <hidden/>
    <locked><item id="21"/></locked>
    <selected><item id="11"/></selected>
  </state>
</Quillmere>
)";
} // namespace

// Without a stored document, the controller takes its stage from the installed setup: one screen
// with uid 1001 whose first slice is "Wall B". It also makes a single look named "Look 1" and sets
// it current.
TEST (TavrelControllerStart, NewDocumentReadsTheSetupAndStartsWithOneLookAndNoStep)
{
    const auto setup = installResolumeSetup();
    TavrelController controller;

    ASSERT_EQ (controller.looks.size(), 1);
    EXPECT_EQ (controller.looks[0]->name, "Look 1");
    EXPECT_EQ (controller.currentLook, controller.looks[0]);

    EXPECT_FALSE (controller.undoManager->canUndo());

    ASSERT_EQ (controller.screens.size(), 1);
    EXPECT_EQ (controller.screens[0]->uid, 1001);
    ASSERT_EQ (controller.screens[0]->slices.size(), 2);
    EXPECT_EQ (controller.screens[0]->slices[0]->name, "Wall B");

    // The assFile node records the setup's path and its composition size.
    const auto assFile = controller.document.getChildWithName ("assFile");
    EXPECT_EQ (assFile["name"].toString(), setup.getFullPathName());
    EXPECT_EQ ((int) assFile["x"], 1920);
    EXPECT_EQ ((int) assFile["y"], 1080);
    EXPECT_EQ (controller.document.getChildWithName ("arenaScreens").getNumChildren(), 1);

    // Neither the first reading of the stage nor the first look is a step to undo.
    EXPECT_FALSE (undoAndRebuild (controller));
    EXPECT_EQ (controller.screens.size(), 1);
    EXPECT_EQ (controller.looks.size(), 1);
}

// A stored document's looks replace the default look, its first look becomes current, and its
// arenaScreens are used instead of the installed setup's screens.
TEST (TavrelControllerStart, StoredDocumentReplacesTheDefaultLooks)
{
    installResolumeSetup();
    installLastUsedDocument (storedDocument);
    TavrelController controller;

    ASSERT_EQ (controller.looks.size(), 2);
    EXPECT_EQ (controller.looks[0]->name, "Front");
    EXPECT_EQ (controller.looks[0]->uid, 11);
    EXPECT_EQ (controller.looks[0]->x, 1280);
    EXPECT_EQ (controller.looks[1]->name, "Back");
    EXPECT_EQ (controller.currentLook, controller.looks[0]);
    EXPECT_FALSE (controller.undoManager->canUndo());

    // The stored stage wins over Resolume's setup.
    ASSERT_EQ (controller.screens.size(), 1);
    EXPECT_EQ (controller.screens[0]->uid, 77);

    ASSERT_EQ (controller.looks[1]->focals.size(), 1);
    auto& focal = *controller.looks[1]->focals[0];
    EXPECT_EQ (focal.uid, 21);
    EXPECT_EQ (focal.distribution, 1);
    EXPECT_EQ (focal.flip, 2);
    EXPECT_EQ (focal.cover, 1);
    EXPECT_EQ (focal.excluded, (juce::Array<juce::int64> { 5, 6 }));
    EXPECT_FLOAT_EQ (focal.transform.affine.getTranslationX(), 5.0f);

    // The selection is never restored; duplicates in the sets are dropped.
    EXPECT_TRUE (controller.selected.isEmpty());
    EXPECT_EQ (controller.folded, (juce::Array<juce::int64> { 12 }));
    EXPECT_EQ (controller.locked, (juce::Array<juce::int64> { 21 }));
}

// With no looks stored, a default look is still made. The state lists come back without duplicates
// and in order: folded 6, 5, 5 gives 5, 6.
TEST (TavrelControllerStart, DocumentWithoutLooksKeepsItsItemStates)
{
    installResolumeSetup();
    installLastUsedDocument (R"(<Quillmere version="1.3.0">
  <assFile name="/nowhere/AdvancedOutput.xml" x="1920" y="1080"/>
  <state>
    <folded><item id="6"/><item id="5"/><item id="5"/></folded>
    <hidden><item id="7"/></hidden>
    <locked><item id="8"/></locked>
  </state>
</Quillmere>)");

    TavrelController controller;

    ASSERT_EQ (controller.looks.size(), 1);
    EXPECT_FALSE (controller.undoManager->canUndo());
    EXPECT_EQ (controller.folded, (juce::Array<juce::int64> { 5, 6 }));
    EXPECT_EQ (controller.hidden, (juce::Array<juce::int64> { 7 }));
    EXPECT_EQ (controller.locked, (juce::Array<juce::int64> { 8 }));

    // The restored lists are also written back into the document's state node.
    const auto hiddenList = controller.document.getChildWithName ("state").getChildWithName ("hidden");
    ASSERT_EQ (hiddenList.getNumChildren(), 1);
    EXPECT_EQ ((juce::int64) hiddenList.getChild (0)["id"], 7);
}

// With the guide file written from cutShort of the encoded PNG, the controller starts with no
// guide but keeps the bgImage node. Once the whole PNG is written back, resetFromDocument loads
// the guide from that same node.
TEST (TavrelControllerStart, AShowWhoseGuideIsDamagedOpensWithoutItAndShowsItOnceTheFileIsWhole)
{
    installResolumeSetup();
    const auto image = testHome().getChildFile ("guide.png");
    const auto whole = encodePng (noisyImage (200, 150, false));
    writeBytes (image, cutShort (whole, 3000));
    installLastUsedDocument (R"(<Quillmere version="1.3.0">
  <assFile name="/nowhere/AdvancedOutput.xml" x="1920" y="1080"/>
  <bgImage name="Background Guide" uid="31" file=")" + image.getFullPathName() + R"(" opacity="0.5">
    <shape path="m 0 0 l 200 0 l 200 150 l 0 150 z"><transform t="1,0,46240,0,1,46265" r="0"/></shape>
  </bgImage>
</Quillmere>)");

    TavrelController controller;
    EXPECT_EQ (controller.guide, nullptr);
    EXPECT_TRUE (controller.document.getChildWithName ("bgImage").isValid());

    writeBytes (image, whole);
    controller.resetFromDocument();
    ASSERT_NE (controller.guide, nullptr);
    EXPECT_EQ (controller.guide->uid, 31);
    EXPECT_EQ (controller.guide->image.getBounds(), juce::Rectangle<int> (0, 0, 200, 150));
}

TEST (TavrelControllerStart, RegistrationSendsOneResetAndListenersHearInOrder)
{
    installResolumeSetup();
    TavrelController controller;

    juce::StringArray log;
    RecordingListener first (log, "1"), second (log, "2");

    // Adding the same listener twice registers it once and sends it a single reset; the controller
    // also sets the listener's controller pointer.
    controller.addListener (&first);
    controller.addListener (&first);
    EXPECT_EQ (log, juce::StringArray ("1:reset"));
    EXPECT_EQ (first.controller, &controller);
    EXPECT_EQ (controller.listeners.size(), 1);

    controller.addListener (&second);
    log.clear();

    // Adding a look sends look, selection, reset and preview, each to the listeners in the order
    // they were added.
    controller.addNewLook();

    for (auto event : { "look", "selection", "reset", "preview" })
        EXPECT_EQ (eventsOf (log, event), juce::StringArray ("1:" + juce::String (event), "2:" + juce::String (event)))
            << event;

    controller.removeListener (&first);
    log.clear();
    // A removed listener hears nothing more.
    controller.looksChanged();
    EXPECT_EQ (eventsOf (log, "reset"), juce::StringArray ("2:reset"));
    controller.removeListener (&second);
}

// Destroys each controller right after construction and then pumps the message loop, so any work
// it queued would run after destruction. The test passes by not crashing, over two rounds and with
// one controller that stays alive.
TEST (TavrelControllerStart, ControllerDeletedBeforeTheUpdateCheckRuns)
{
    installResolumeSetup();

    for (int round = 0; round < 2; ++round)
    {
        auto controller = std::make_unique<TavrelController>();
        controller.reset();
        pumpFor (30);
    }

    TavrelController survivor;
    pumpFor (30);
    SUCCEED();
}

TEST (TavrelControllerStart, MappingDataFollowsEveryRebuild)
{
    installResolumeSetup();
    TavrelController controller;

    // The mapping data must match a fresh buildVertexData at the start, and again after a look is
    // added and then undone.
    const auto data = controller.mappingData.toValueTree();
    ASSERT_TRUE (data.isValid());
    EXPECT_TRUE (data.isEquivalentTo (buildVertexData (controller)));

    controller.addNewLook();
    ASSERT_TRUE (undoAndRebuild (controller));
    EXPECT_TRUE (controller.mappingData.toValueTree().isEquivalentTo (buildVertexData (controller)));
}

TEST (TavrelControllerStart, ListenersRemovedOrAddedDuringANotificationAreHandled)
{
    installResolumeSetup();
    TavrelController controller;

    juce::StringArray log;
    RecordingListener second (log, "2"), late (log, "late");

    // During its preview callback, this listener removes the second listener and adds a new one.
    struct Remover : RecordingListener
    {
        using RecordingListener::RecordingListener;
        void onPreviewChange() override
        {
            note ("preview");
            controller->removeListener (victim);
            controller->addListener (newcomer);
        }
        TavrelController::Listener* victim = nullptr;
        TavrelController::Listener* newcomer = nullptr;
    } first (log, "1");

    first.victim = &second;
    first.newcomer = &late;
    controller.addListener (&first);
    controller.addListener (&second);
    log.clear();

    // The removed listener gets no preview in that round, and the newcomer gets only the reset
    // that addListener sends. From the next round on, the newcomer hears previews after the first
    // listener.
    controller.updatePreview();
    EXPECT_EQ (log, juce::StringArray ("1:preview", "late:reset"));

    log.clear();
    controller.updatePreview();
    EXPECT_EQ (eventsOf (log, "preview"), juce::StringArray ("1:preview", "late:preview"));
}

// Earlier versions stored a setup's missing ids as 0 and kept ids that a setup repeated:
// such slices stood as one on the stage and hid, locked and folded together.
TEST (TavrelControllerStart, AStoredStageGivesEverySliceAnIdOfItsOwnOnEveryOpening)
{
    // The stage holds a screen's slices last first: in the setup's order, Alpha comes first.
    const auto document = installLastUsedDocument (R"(<Quillmere version="1.3.0">
  <assFile name="/nowhere/AdvancedOutput.xml" x="1920" y="1080"/>
  <arenaScreens>
    <screen name="Front" uid="0">
      <slice name="Echo" uid="-1"/><slice name="Delta" uid="7"/><slice name="Charlie" uid="7"/>
      <slice name="Bravo" uid="0"/><slice name="Alpha" uid="0"/>
    </screen>
  </arenaScreens>
  <state><hidden><item id="7"/></hidden></state>
</Quillmere>)");

    // Maps each screen and slice name to its uid; the names in the document are distinct, so the
    // map has one entry for each item.
    const auto idsByName = [] (const TavrelController& c)
    {
        std::map<juce::String, juce::int64> ids;
        for (auto* screen : c.screens)
        {
            ids[screen->name] = screen->uid;
            for (auto* slice : screen->slices)
                ids[slice->name] = slice->uid;
        }
        return ids;
    };
    // Names of the hidden items, sorted and joined, so the expectation does not depend on list
    // order.
    const auto hiddenNames = [] (const TavrelController& c)
    {
        juce::StringArray names;
        for (auto uid : c.hidden)
            names.add (c.getNameForUid (uid));
        names.sort (false);
        return names.joinIntoString (" ");
    };

    std::map<juce::String, juce::int64> first;
    {
        // Scoped so this controller is destroyed before the document is opened again.
        TavrelController controller;
        first = idsByName (controller);
        // One screen and five slices; the screen's stored uid 0 must be replaced too.
        ASSERT_EQ (first.size(), 6u);

        std::set<juce::int64> distinct;
        for (const auto& [name, id] : first)
        {
            EXPECT_GT (id, 0) << name;
            EXPECT_TRUE (distinct.insert (id).second) << name << " shares its id";
        }

        // Charlie and Delta shared 7. Each gets a fresh id, and the hidden entry for 7 is carried
        // over to both.
        EXPECT_NE (first["Charlie"], 7) << "an id two slices had is neither's";
        EXPECT_NE (first["Delta"], 7) << "an id two slices had is neither's";
        EXPECT_EQ (hiddenNames (controller), "Charlie Delta") << "both stood hidden under 7";

        // The test-card plug-in reads the stored uids beside the hidden ones.
        for (auto screen : controller.document.getChildWithName ("arenaScreens"))
        {
            // The new ids are also written into the document's arenaScreens node, not only into
            // the built screens.
            EXPECT_EQ ((juce::int64) screen["uid"], first[screen["name"].toString()]);
            for (auto slice : screen)
                EXPECT_EQ ((juce::int64) slice["uid"], first[slice["name"].toString()]) << slice["name"].toString();
        }

        // Hides Alpha under its new id and saves, so the reopened document must keep both that id
        // and the earlier hidden entries.
        controller.setItemState (controller.hidden, first["Alpha"], true);
        controller.updateState();
        controller.save();
    }

    EXPECT_TRUE (document.loadFileAsString().contains ("uid=\"" + juce::String (first["Alpha"]) + "\""));

    TavrelController reopened;
    // Reopening gives the same ids, so ids saved after the first opening are kept as they are.
    EXPECT_EQ (idsByName (reopened), first);
    EXPECT_EQ (hiddenNames (reopened), "Alpha Charlie Delta");
}

// A version that stored no id for slices the setup gave none hid, locked and excluded
// them all under 0, and showed them so. Opening the document in this version gives each
// an id of its own: what the user saw hidden, locked or excluded stays so, and the output
// shows no slice the user had taken out of it.
TEST (TavrelControllerStart, SlicesStoredWithoutIdsKeepTheirHideLockAndExclusion)
{
    // Alpha and Bravo were stored with uid 0, and 0 is hidden, locked and excluded by the focal.
    // Each must get its own id that takes on all three states, while Kept (uid 9) takes on none.
    installLastUsedDocument (R"(<Quillmere version="1.3.0">
  <assFile name="/nowhere/AdvancedOutput.xml" x="1920" y="1080"/>
  <arenaScreens>
    <screen name="Front" uid="5">
      <slice name="Bravo" uid="0"/><slice name="Alpha" uid="0"/><slice name="Kept" uid="9"/>
    </screen>
  </arenaScreens>
  <looks>
    <Look name="One" uid="11" x="1920" y="1080">
      <focals>
        <focal name="Over all" uid="21"><focal><excluded><slice uid="0"/></excluded></focal></focal>
      </focals>
    </Look>
  </looks>
  <state><folded/><hidden><item id="0"/></hidden><locked><item id="0"/></locked><selected/></state>
</Quillmere>)");

    TavrelController controller;
    ASSERT_EQ (controller.screens.size(), 1);
    ASSERT_EQ (controller.looks.size(), 1);
    ASSERT_EQ (controller.looks[0]->focals.size(), 1);
    const auto& excluded = controller.looks[0]->focals[0]->excluded;

    for (auto* slice : controller.screens[0]->slices)
    {
        const bool takenOut = slice->name != "Kept";
        EXPECT_EQ (controller.hidden.contains (slice->uid), takenOut) << slice->name << " hidden";
        EXPECT_EQ (controller.locked.contains (slice->uid), takenOut) << slice->name << " locked";
        EXPECT_EQ (excluded.contains (slice->uid), takenOut) << slice->name << " excluded";
    }
}

// The test-card plug-in reads the document file, not the program's memory: the ids a stored
// stage is given on opening reach the file without waiting for the user's next edit, or the
// plug-in hides (by the old, repeated id) a slice that the program shows.
TEST (TavrelControllerStart, TheIdsAStoredStageIsGivenReachTheFileWithoutAnEdit)
{
    // Two slices share 7 and one has 0; after nothing but savePendingChanges, the file must
    // already show distinct positive ids.
    const juce::String stored (R"(<Quillmere version="1.3.0">
  <assFile name="/nowhere/AdvancedOutput.xml" x="1920" y="1080"/>
  <arenaScreens>
    <screen name="Front" uid="5">
      <slice name="Bravo" uid="7"/><slice name="Alpha" uid="7"/><slice name="Zero" uid="0"/>
    </screen>
  </arenaScreens>
  <looks><Look name="One" uid="11" x="1920" y="1080"/></looks>
  <state><folded/><hidden><item id="7"/></hidden><locked/><selected/></state>
</Quillmere>)");
    const auto document = installLastUsedDocument (stored);

    // With the main window, which folds the looks at once, and without it (the preview alone).
    for (const bool mainWindow : { true, false })
    {
        SCOPED_TRACE (mainWindow ? "with the main window" : "the preview alone");
        // Restores the stored text each round, since the previous round's save rewrote the file.
        ASSERT_TRUE (document.replaceWithText (stored));
        TavrelController controller;
        if (mainWindow)
            controller.resetLookSelection();
        controller.savePendingChanges();   // what the autosave or a quit writes

        // Reads the file back, not the document in memory, and checks every slice of the first
        // screen.
        const auto saved = juce::ValueTree::fromXml (document.loadFileAsString());
        std::set<juce::int64> ids;
        for (auto slice : saved.getChildWithName ("arenaScreens").getChild (0))
        {
            EXPECT_GT ((juce::int64) slice["uid"], 0) << slice["name"].toString();
            EXPECT_TRUE (ids.insert ((juce::int64) slice["uid"]).second) << slice["name"].toString() << " shares its id in the file";
        }
    }
}

// The view a document opens with (its first look current, the others folded) is stored at
// once, as the start of the document's history: a setup rewritten next writes it with
// the document, and no undo unfolds the looks.
TEST (TavrelControllerStart, TheViewADocumentOpensWithIsStoredAndIsNoStep)
{
    // Three looks, none folded. After resetLookSelection, the second and third should be folded in
    // the document's state, and that change must leave no undo step.
    installResolumeSetup();
    installLastUsedDocument (R"(<Quillmere version="1.3.0">
  <looks>
    <Look name="One" uid="11" x="1920" y="1080"/>
    <Look name="Two" uid="12" x="1920" y="1080"/>
    <Look name="Three" uid="13" x="1920" y="1080"/>
  </looks>
  <state><folded/><hidden/><locked/><selected/></state>
</Quillmere>)");

    TavrelController controller;
    controller.resetLookSelection();   // as the main window does once it is built

    juce::Array<juce::int64> stored;
    // Collects the folded ids stored in the document and sorts them, since their stored order is
    // not what is checked.
    for (auto item : controller.document.getChildWithName ("state").getChildWithName ("folded"))
        stored.add ((juce::int64) item["id"]);
    stored.sort();

    EXPECT_EQ (stored, (juce::Array<juce::int64> { 12, 13 }));
    EXPECT_FALSE (controller.undoManager->canUndo());
}

// A turned slice's shape is kept to three decimals in the show, where the setup gives it
// exactly: taken as a slice of another size, its place grew by a millionth at every start,
// and the show was written anew each time.
TEST (TavrelControllerStart, ATurnedSliceStandsStillFromStartToStart)
{
    // Setup with one slice whose input rectangle is turned by 0.15. Each of four starts saves the
    // document, and the arenaScreens XML must match the first start's exactly.
    testing_support::writeFixture (resolumeSetupFile(), R"(<XmlState name="AdvancedOutput"><ScreenSetup name="ScreenSetup">
  <CurrentCompositionTextureSize width="1920" height="1080"/>
  <screens><Screen name="Wall" uniqueId="4001"><layers>
    <Slice uniqueId="4102"><Params name="Common"><Param name="Name" value="Banner"/></Params>
      <InputRect orientation="0.15"><v x="1481" y="118"/><v x="1798" y="165"/><v x="1759" y="422"/><v x="1442" y="375"/></InputRect>
      <OutputRect orientation="0"><v x="0" y="0"/><v x="1920" y="0"/><v x="1920" y="1080"/><v x="0" y="1080"/></OutputRect>
    </Slice>
  </layers></Screen></screens>
</ScreenSetup></XmlState>)");

    juce::String first;
    for (int start = 0; start < 4; ++start)
    {
        TavrelController controller;
        controller.resetLookSelection();
        controller.savePendingChanges();
        // Reads the saved default document file and keeps only its arenaScreens node, as text.
        const auto stage = juce::ValueTree::fromXml (FileLess::getDefaultDocumentFile().loadFileAsString())
                               .getChildWithName ("arenaScreens").toXmlString();
        if (start == 0)
            first = stage;
        else
            EXPECT_EQ (first, stage) << "start " << start;
    }
}
