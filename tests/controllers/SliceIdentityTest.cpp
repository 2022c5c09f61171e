// Which slice of a rewritten setup continues which slice of the stage, and everything the user
// gave a slice following it there and nowhere else: a table of the media server's rewrites
// against the states a slice carries, each given before the rewrite, or given, undone before
// it and redone after it.

#include "SetupShows.h"
#include "document/OutputSetupReader.h"

#include <optional>

using namespace controller_tests;
using namespace testing_support;
using namespace setup_history;

namespace slice_identity
{
/** A slice by its screen's name, its name and, where the name repeats, its input area's left. */
struct Where
{
    const char* screen;
    const char* name;
    int x = -1;
};

std::ostream& operator<< (std::ostream& out, const Where& where)
{
    // Prints a Where as screen/name, adding "@x" only when x is set: { "Front", "Dup", 560 }
    // prints "Front/Dup@560", and { "Front", "Charlie" } prints "Front/Charlie" because x stays at
    // its default of -1.
    return out << where.screen << "/" << where.name << (where.x >= 0 ? "@" + std::to_string (where.x) : "");
}

// Returns the first match in screen order, so with two screens of one name the earlier screen
// wins. A negative x matches any left edge; otherwise the input bounds' left, truncated to int,
// must equal it.
ArenaSlice* find (const TavrelController& c, const Where& where)
{
    for (auto* screen : c.screens)
        if (screen->name == where.screen)
            for (auto* slice : screen->slices)
                if (slice->name == where.name && (where.x < 0 || (int) slice->inputPath.getBounds().getX() == where.x))
                    return slice;
    return nullptr;
}

// Null when no screen of the controller holds this exact slice object; the match is by pointer,
// not by uid or name.
const ArenaScreen* screenOf (const TavrelController& c, const ArenaSlice& slice)
{
    for (auto* screen : c.screens)
        if (screen->slices.contains (&slice))
            return screen;
    return nullptr;
}

// Looks only in the first look and goes by name, so it is null once the focal that
// addAFocalOverAll made has been undone.
FocalSlice* focalOverAll (const TavrelController& c)
{
    for (auto* focal : c.looks[0]->focals)
        if (focal->name == "Over all")
            return focal;
    return nullptr;
}

/** The media server wrote its setup, and the watcher's next look saw it. */
void writeAndPoll (TavrelController& c, const std::function<void()>& write)
{
    write();
    // Moves the file's time two seconds ahead, so it differs from the previous write's time even
    // when both writes fall in the same clock tick; the test fails if the time can't be set.
    ASSERT_TRUE (resolumeSetupFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2)));
    // Polls the watcher directly instead of calling handleOutputSetupChange, so the whole
    // detection path is exercised.
    c.outputSetupWatcher.checkForChanges();
}

std::function<void (TavrelController&)> rewriteTo (std::function<Show()> show)
{
    // The show is built each time the rewrite runs, not when the table is made, and the factory is
    // copied into the returned function.
    return [show] (TavrelController& c) { rewrite (c, show()); };
}

// One row of the table; its fields are filled by aggregate initialisation in the order declared,
// and trailing ones the row leaves out take their defaults.
struct Rewrite
{
    const char* name;
    std::function<void()> start;                      // the files the show starts on
    std::function<void (TavrelController&)> appear;   // the setup appearing after the start
    Where target;
    // Applied in order after the state is given; more than one entry models separate writes that
    // the watcher sees one at a time.
    std::vector<std::function<void (TavrelController&)>> rewrites;
    std::optional<Where> continuing;                  // none: the target left
    std::vector<Where> others;                        // what must not take what the target had
    // When nonzero, cells() leaves out the row's redone variant, and the test expects this many
    // undo steps beyond the focal's and the state's.
    int stepsOfItsOwn = 0;                            // undo steps the rewrites make (a relink's, after
                                                      // which no redo of before is left to try)
};

// Takes the show by value, so the factory's result is changed and returned without touching any
// other copy.
Show changed (Show show, const std::function<void (Show&)>& change)
{
    change (show);
    return show;
}

// The uid must be in the show, since sliceOf's result is used directly.
Show renamed (Show show, juce::int64 uid, const char* name)
{
    sliceOf (show, uid)->name = name;
    return show;
}

// Its left edge, 160, is the x by which table rows pick out a slice placed here.
const juce::Rectangle<int> elsewhere { 160, 840, 450, 267 };

/** Front: Alpha and Bravo both named "Dup", at 560 and 1060. */
Show twoDups (Show show)
{
    show.screens[0].slices[0].name = "Dup";
    show.screens[0].slices[1].name = "Dup";
    return show;
}

/** Back named "Front" too. */
Show frontTwice (Show show)
{
    show.screens[1].name = "Front";
    return show;
}

// Writes the setup only; the test builds the controller after this, so the setup is what the
// controller first reads.
void startOn (const Show& show) { writeSetup (show); }

void renamedThenCopied (Show& show)
{
    // Keeps id 2003 under the new name, then puts a new slice first on Front with the old name and
    // the same id 2003, so two slices in the written setup carry that id.
    sliceOf (show, 2003)->name = "Charlie L";
    auto& front = show.screens[0].slices;
    front.insert (front.begin(), showSlice (2003, "Charlie", elsewhere));
}

void writeAPresetOfOtherIds()
{
    // Adds 5000 to every slice id, Charlie 2003 becoming 7003, so no slice id in the preset
    // matches one the stage already holds.
    auto show = usualShow();
    for (auto& screen : show.screens)
        for (auto& slice : screen.slices)
            slice.uid += 5000;

    // The full setup goes into a preset file, and the main setup file becomes a stub that names
    // that preset through its presetFile attribute.
    writeSetup (show, resolumeSetupFile().getParentDirectory().getSiblingFile ("Presets/Advanced Output/Other.xml"));
    writeFixture (resolumeSetupFile(), "<XmlState name=\"AdvancedOutput\" presetFile=\"Other\"/>");
}

const std::vector<Rewrite>& rewrites()
{
    // Built once on first call; cells() and the test-name generator index into it, so rows keep
    // their positions for the whole run.
    static const std::vector<Rewrite> table {
        { "MadeAgainUnderAnotherId", [] { startOn (usualShow()); }, {}, { "Front", "Charlie" },
          { rewriteTo ([] { return changed (usualShow(), [] (Show& s) { sliceOf (s, 2003)->uid = 2999; }); }) },
          Where { "Front", "Charlie" }, {} },
        { "RenamedThenItsNameAndIdCopiedElsewhere", [] { startOn (usualShow()); }, {}, { "Front", "Charlie" },
          { rewriteTo ([] { return renamed (usualShow(), 2003, "Charlie L"); }),
            rewriteTo ([] { return changed (usualShow(), renamedThenCopied); }) },
          Where { "Front", "Charlie L" }, { { "Front", "Charlie" } } },
        { "RenamedAndItsNameAndIdCopiedInOneWrite", [] { startOn (usualShow()); }, {}, { "Front", "Charlie" },
          { rewriteTo ([] { return changed (usualShow(), renamedThenCopied); }) },
          Where { "Front", "Charlie L" }, { { "Front", "Charlie" } } },
        { "DeletedThenItsNameUsedAgainElsewhere", [] { startOn (usualShow()); }, {}, { "Front", "Charlie" },
          { rewriteTo ([] { return changed (usualShow(), [] (Show& s) { removeSlice (s, 2003); }); }),
            rewriteTo ([] { return changed (usualShow(), [] (Show& s) { *sliceOf (s, 2003) = showSlice (2998, "Charlie", elsewhere); }); }) },
          std::nullopt, { { "Front", "Charlie" } } },
        { "DeletedItsNameUsedAgainThenBackUnderItsId", [] { startOn (usualShow()); }, {}, { "Front", "Charlie" },
          { rewriteTo ([] { return changed (usualShow(), [] (Show& s) { removeSlice (s, 2003); }); }),
            rewriteTo ([] { return changed (usualShow(), [] (Show& s) { *sliceOf (s, 2003) = showSlice (2998, "Charlie", elsewhere); }); }),
            rewriteTo ([] { return changed (usualShow(), [] (Show& s) { s.screens[0].slices.push_back (showSlice (2998, "Charlie", elsewhere)); }); }) },
          Where { "Front", "Charlie", 560 }, { { "Front", "Charlie", 160 } } },
        { "CopiedWithItsIdToAnotherScreen", [] { startOn (usualShow()); }, {}, { "Back", "Delta" },
          { rewriteTo ([] { return changed (usualShow(), [] (Show& s) { s.screens[0].slices.push_back (*sliceOf (s, 2101)); }); }) },
          Where { "Back", "Delta" }, { { "Front", "Delta" } } },
        { "WithoutIdsTheFirstOfTwoOfANameDeleted", [] { startOn (twoDups (showWithoutIds())); }, {}, { "Front", "Dup", 560 },
          { rewriteTo ([] { return changed (twoDups (showWithoutIds()), [] (Show& s) { s.screens[0].slices.erase (s.screens[0].slices.begin()); }); }) },
          std::nullopt, { { "Front", "Dup", 1060 } } },
        { "WithoutIdsTwoOfANameSwapped", [] { startOn (twoDups (showWithoutIds())); }, {}, { "Front", "Dup", 560 },
          { rewriteTo ([] { return changed (twoDups (showWithoutIds()), [] (Show& s) { std::swap (s.screens[0].slices[0], s.screens[0].slices[1]); }); }) },
          Where { "Front", "Dup", 560 }, { { "Front", "Dup", 1060 } } },
        { "WithoutIdsAThirdOfANameAddedFirst", [] { startOn (twoDups (showWithoutIds())); }, {}, { "Front", "Dup", 560 },
          { rewriteTo ([] { return changed (twoDups (showWithoutIds()), [] (Show& s)
            {
                // A third id-less "Dup" placed at 160 and written first, so position in the file
                // no longer lines the old two up with the new order.
                s.screens[0].slices.insert (s.screens[0].slices.begin(), showSlice (0, "Dup", elsewhere));
            }); }) },
          Where { "Front", "Dup", 560 }, { { "Front", "Dup", 160 }, { "Front", "Dup", 1060 } } },
        { "WithoutIdsTheOtherScreensSliceOfItsNameDeleted",
          [] { startOn (changed (showWithoutIds(), [] (Show& s) { s.screens[1].slices.push_back (showSlice (0, "Alpha", { 1560, 840, 200, 200 })); })); },
          {}, { "Front", "Alpha" },
          { rewriteTo ([] { return showWithoutIds(); }) },
          Where { "Front", "Alpha" }, {} },
        { "WithoutIdsOneOfTwoScreensAlikeRenamed",
          [] { startOn (changed (showWithoutIds(), [] (Show& s) { s.screens[1].slices = s.screens[0].slices; })); },
          {}, { "Back", "Bravo" },
          { rewriteTo ([] { return changed (showWithoutIds(), [] (Show& s) { s.screens[1].slices = s.screens[0].slices; s.screens[1].name = "Back 2"; }); }) },
          Where { "Back 2", "Bravo" }, { { "Front", "Bravo" } } },
        { "WithoutIdsRenamedThenItsOldNameAndAreaGivenToANewSlice", [] { startOn (showWithoutIds()); }, {}, { "Front", "Alpha" },
          { rewriteTo ([] { return changed (showWithoutIds(), [] (Show& s) { s.screens[0].slices[0].name = "Alpha 2"; }); }),
            rewriteTo ([] { return changed (showWithoutIds(), [] (Show& s)
            {
                s.screens[0].slices[0].name = "Alpha 2";
                // Reads slices[0].input after the rename, so the new "Alpha" gets the old Alpha's
                // area, {560, 240, 300, 200}; both name and area now point away from the slice
                // that was renamed.
                s.screens[0].slices.push_back (showSlice (0, "Alpha", s.screens[0].slices[0].input));
            }); }) },
          Where { "Front", "Alpha 2" }, { { "Front", "Alpha" } } },
        { "WithoutIdsTheFirstOfTwoScreensOfANameDeleted", [] { startOn (frontTwice (showWithoutIds())); }, {}, { "Front", "Delta" },
          { rewriteTo ([] { return changed (frontTwice (showWithoutIds()), [] (Show& s) { s.screens.erase (s.screens.begin()); }); }) },
          Where { "Front", "Delta" }, {} },
        { "ItsScreenMadeAgainUnderAnotherId", [] { startOn (usualShow()); }, {}, { "Front", "Charlie" },
          { rewriteTo ([] { return changed (usualShow(), [] (Show& s) { s.screens[0].uid = 1999; }); }) },
          Where { "Front", "Charlie" }, { { "Back", "Delta" } } },
        { "WithIdsOneOfTwoOfANameMadeAgain", [] { startOn (twoDups (usualShow())); }, {}, { "Front", "Dup", 560 },
          { rewriteTo ([] { return changed (twoDups (usualShow()), [] (Show& s) { sliceOf (s, 2001)->uid = 2999; }); }) },
          Where { "Front", "Dup", 560 }, { { "Front", "Dup", 1060 } } },
        { "RelinkedToAPresetOfOtherIds", [] { startOn (usualShow()); }, {}, { "Front", "Charlie" },
          { [] (TavrelController& c)
            {
                writeAPresetOfOtherIds();
                // Relinks to the setup found under the media server's documents folder; this is
                // the only rewrite that goes through relink rather than rewrite, and its row
                // counts one undo step of its own.
                c.relink (findOutputSetupFile (getResolumeDocumentsFolder()));
            } },
          Where { "Front", "Charlie" }, {}, 1 },
        { "TheSetupAppearingAfterTheStart", [] {},
          [] (TavrelController& c) { writeAndPoll (c, [] { writeSetup (usualShow()); }); },
          { "Front", "Charlie" }, {}, Where { "Front", "Charlie" }, {} },
        { "TheSetupEmptyAtTheStart", [] { writeFixture (resolumeSetupFile(), ""); },
          [] (TavrelController& c) { writeAndPoll (c, [] { writeSetup (usualShow()); }); },
          { "Front", "Charlie" }, {}, Where { "Front", "Charlie" }, {} },
        { "TheSetupHalfWrittenAtTheStart",
          [] { writeFixture (resolumeSetupFile(), "<XmlState name=\"AdvancedOutput\"><ScreenSetup name=\"Scr"); },
          [] (TavrelController& c) { writeAndPoll (c, [] { writeSetup (usualShow()); }); },
          { "Front", "Charlie" }, {}, Where { "Front", "Charlie" }, {} },
    };
    return table;
}

/** What giving the state left behind to look for: where a drag put the slice. */
struct Given
{
    // Only Place fills this; the other states return a default Given and their has ignores it.
    juce::Point<float> dragged;
};

struct State
{
    const char* name;
    // Must add exactly one undo step, since the test counts the focal's step plus this one plus
    // the row's own.
    std::function<Given (TavrelController&, ArenaSlice&)> give;   // one undo step
    std::function<bool (const TavrelController&, const ArenaSlice&, const Given&)> has;
};

const std::vector<State>& states()
{
    static const std::vector<State> table {
        { "Place",
          [] (TavrelController& c, ArenaSlice& slice)
          {
              const auto uid = slice.uid;
              // A drag of (70, 30), recorded as a "Move Stage Items" step; the place is then read
              // from the slice looked up again by uid.
              moveSlice (c, uid, { 70.0f, 30.0f });
              return Given { stagePlace (c, *findSlice (c, uid)) };
          },
          [] (const TavrelController& c, const ArenaSlice& slice, const Given& given)
          {
              // Within half a unit of where the drag left it, measured on the stage, so
              // composition size and offset don't matter.
              return stagePlace (c, slice).getDistanceFrom (given.dragged) < 0.5f;
          } },
        { "Hidden",
          [] (TavrelController& c, ArenaSlice& slice) { c.setHidden ({ slice.uid }, true); return Given {}; },
          [] (const TavrelController& c, const ArenaSlice& slice, const Given&) { return c.hidden.contains (slice.uid); } },
        { "Locked",
          [] (TavrelController& c, ArenaSlice& slice) { c.setLocked ({ slice.uid }, true); return Given {}; },
          [] (const TavrelController& c, const ArenaSlice& slice, const Given&) { return c.locked.contains (slice.uid); } },
        { "Excluded",
          [] (TavrelController& c, ArenaSlice& slice) { c.setSliceCovered (*focalOverAll (c), slice.uid, false); return Given {}; },
          [] (const TavrelController& c, const ArenaSlice& slice, const Given&)
          {
              auto* focal = focalOverAll (c);
              // False rather than failing when the focal is gone, as it is after every step has
              // been undone.
              return focal != nullptr && focal->excluded.contains (slice.uid);
          } },
        { "LookScreen",
          [] (TavrelController& c, ArenaSlice& slice)
          {
              // Opening the transaction before setting the scaler makes the binding its own undo
              // step, apart from whatever came before.
              c.undoManager->beginNewTransaction ("Bind Look");
              // The look's scaler holds a screen's uid, so this state belongs to the slice's
              // screen, and each slice on that screen has it.
              c.looks[0]->scaler = screenOf (c, slice)->uid;
              c.updateState();
              return Given {};
          },
          [] (const TavrelController& c, const ArenaSlice& slice, const Given&)
          {
              return c.looks[0]->scaler == screenOf (c, slice)->uid;
          } },
    };
    return table;
}

/** A focal over the whole stage in the first look: the user's first step. */
void addAFocalOverAll (TavrelController& c)
{
    // Replaces the plain focal's shape with a 4000 by 3000 rectangle whose top-left is moved 2000
    // and 1500 back from (46340, 46340), centring it on that point.
    auto* focal = addPlainFocal (*c.looks[0], "Over all");
    focal->shape.clear();
    focal->shape.addRectangle (0.0f, 0.0f, 4000.0f, 3000.0f);
    focal->transform.affine = juce::AffineTransform::translation (46340.0f - 2000.0f, 46340.0f - 1500.0f);
    // Coverage is updated before the transaction and the state store, so the focal and what it
    // covers go into one undo step, the first of the steps the test counts.
    c.updateCoverage();
    c.undoManager->beginNewTransaction ("Add Focal");
    c.updateState();
}

using Cell = std::tuple<size_t, size_t, bool>;   // rewrite, state, redone after the rewrite

std::vector<Cell> cells()
{
    std::vector<Cell> all;

    // Every rewrite against every state, each given before the rewrite and, where the row makes no
    // steps of its own, also redone after it. With five states a row gives ten cells, or five when
    // it has steps of its own.
    for (size_t row = 0; row < rewrites().size(); ++row)
        for (size_t state = 0; state < states().size(); ++state)
            for (const bool redone : { false, true })
                if (! redone || rewrites()[row].stepsOfItsOwn == 0)
                    all.emplace_back (row, state, redone);

    return all;
}

class SliceIdentity : public ::testing::TestWithParam<Cell> {};
} // namespace slice_identity

using namespace slice_identity;

// The state goes with the slice that continues the target, and with no other; and the
// history stays whole: both steps undo and redo, the stage showing the setup throughout.
TEST_P (SliceIdentity, WhatTheUserGaveASliceFollowsItThroughTheRewrite)
{
    const auto& row = rewrites()[std::get<0> (GetParam())];
    const auto& state = states()[std::get<1> (GetParam())];
    const bool redone = std::get<2> (GetParam());

    // Deletes both the controller's documents and the folder two levels above the setup file, so
    // no document, setup or preset left by an earlier cell is read.
    documentsFolder().getChildFile ("Quillmere").deleteRecursively();
    resolumeSetupFile().getParentDirectory().getParentDirectory().deleteRecursively();
    row.start();
    // Made after row.start(), so the controller first reads whatever the row put on disk, possibly
    // nothing, an empty file or half a file.
    auto c = std::make_unique<TavrelController>();
    addAFocalOverAll (*c);

    if (row.appear)
        row.appear (*c);

    auto* target = find (*c, row.target);
    ASSERT_NE (target, nullptr) << row.target;
    // The state is given after the setup has appeared, so the target exists in the model when it
    // is looked up.
    const auto given = state.give (*c, *target);
    // Finds the target again instead of reusing the pointer, since giving the state may rebuild
    // the model's slices.
    ASSERT_TRUE (state.has (*c, *find (*c, row.target), given)) << "given";

    if (redone)
        ASSERT_TRUE (undoAndRebuild (*c));

    for (auto& change : row.rewrites)
        change (*c);

    if (redone)
        ASSERT_TRUE (undoAndRebuild (*c, true));

    const auto expectTheStateFollows = [&] (const char* when)
    {
        SCOPED_TRACE (when);

        if (row.continuing.has_value())
        {
            auto* slice = find (*c, *row.continuing);
            ASSERT_NE (slice, nullptr) << *row.continuing;
            EXPECT_TRUE (state.has (*c, *slice, given)) << *row.continuing << " continues " << row.target;
        }

        for (auto& other : row.others)
        {
            auto* slice = find (*c, other);
            ASSERT_NE (slice, nullptr) << other;

            // The look maps a screen: a slice on the target's screen is on it.
            const juce::String screen = screenOf (*c, *slice)->name;
            // For LookScreen, slices on the target's screen or the continuing slice's screen are
            // skipped, since binding a screen gives it to them too; in
            // WithIdsOneOfTwoOfANameMadeAgain the other Dup at 1060 is on Front and is not
            // checked.
            if (state.name == std::string ("LookScreen")
                && (screen == row.target.screen || (row.continuing.has_value() && screen == row.continuing->screen)))
                continue;

            EXPECT_FALSE (state.has (*c, *slice, given)) << other << " took what " << row.target << " had";
        }
    };

    expectTheStateFollows ("rewritten");
    // The screen count after the rewrites, which undoing the user's steps must leave alone.
    const auto screensOnDisk = c->screens.size();

    int steps = 0;
    while (undoAndRebuild (*c))
        ++steps;

    // For most rows this is 2, the focal and the state; for the relink row it is 3.
    EXPECT_EQ (steps, 2 + row.stepsOfItsOwn) << "the focal, the state and the rewrites' own";
    // No "Over all" focal means the undo went back past the first step the test made.
    EXPECT_EQ (focalOverAll (*c), nullptr);
    EXPECT_EQ (c->screens.size(), screensOnDisk) << "the stage still shows the setup";

    // Redo runs down the same count; ending at zero means as many steps redo as undo.
    while (undoAndRebuild (*c, true))
        --steps;

    EXPECT_EQ (steps, 0);
    expectTheStateFollows ("undone and redone whole");
}

INSTANTIATE_TEST_SUITE_P (RewritesAndStates, SliceIdentity,
                          ::testing::ValuesIn (cells()),
                          [] (const ::testing::TestParamInfo<Cell>& info)
                          {
                              // Names like "MadeAgainUnderAnotherId_Place_Given", built from the
                              // row's name, the state's name and whether the state was redone.
                              return std::string (rewrites()[std::get<0> (info.param)].name) + "_"
                                   + states()[std::get<1> (info.param)].name
                                   + (std::get<2> (info.param) ? "_Redone" : "_Given");
                          });

// Two screens of one name in a setup without ids are told apart by their slices: when one of
// them goes, what the user gave the other stays with it, and what the one that went had
// goes with it.
TEST (ScreenIdentity, OfTwoScreensOfANameTheOneThatStaysKeepsWhatItHad)
{
    // Four cases: each of the two screens given the state, crossed with each of them deleted.
    for (const int given : { 0, 1 })
    {
        for (const int deleted : { 0, 1 })
        {
            SCOPED_TRACE ("given to screen " + std::to_string (given) + ", screen " + std::to_string (deleted) + " deleted");
            // Both screens named "Front" and no ids in the file, so the screens can only be told
            // apart by their slices.
            auto show = frontTwice (showWithoutIds());
            auto c = startNewShow (show);
            // The uid the controller holds for the screen, since the setup file gives none.
            const auto uid = c->screens[given]->uid;
            c->setHidden ({ uid }, true);
            c->setFolded ({ uid }, true);
            // The scaler change is opened as its own transaction so it is not merged with the hide
            // and fold before it.
            c->undoManager->beginNewTransaction ("Bind Look");
            c->looks[0]->scaler = uid;
            c->updateState();

            show.screens.erase (show.screens.begin() + deleted);
            rewrite (*c, show);

            ASSERT_EQ (c->screens.size(), 1);
            const auto remaining = c->screens[0]->uid;
            // Given 0 and deleted 1 leaves screen 0, which must keep all three; given 0 and
            // deleted 0 leaves screen 1, which must have none.
            const bool kept = given != deleted;
            EXPECT_EQ (c->hidden.contains (remaining), kept) << "hidden";
            EXPECT_EQ (c->folded.contains (remaining), kept) << "folded";
            EXPECT_EQ (c->looks[0]->scaler == remaining, kept) << "the look's screen";
        }
    }
}
