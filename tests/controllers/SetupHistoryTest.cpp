// The setup file that the media server rewrites and the undo history: undo and redo act
// on the user's edits, the stage shows what the file says, and a slice keeps its place.

#include "SetupShows.h"

#include <map>
#include <optional>
#include <set>

using namespace controller_tests;
using namespace testing_support;
using namespace setup_history;

// The media server rewrites its setup around an edit, its undo and its redo: each undo and
// redo acts on the edit alone, the stage keeps what the file says, and a rewrite keeps the
// redo history.
TEST (SetupHistory, UndoAndRedoActOnTheEditWhileTheStageKeepsTheFile)
{
    auto rewritten = usualShow();
    sliceOf (rewritten, 2102)->name = "Echo2";
    sliceOf (rewritten, 2102)->input.setX (60);
    sliceOf (rewritten, 2002)->name = "Bravo2";
    removeSlice (rewritten, 2003);
    sliceOf (rewritten, 2001)->input.setWidth (600);   // the dragged slice stretched over its place

    const juce::Point<float> drag { 70.0f, 30.0f };

    struct Edit
    {
        const char* name;
        std::function<void (TavrelController&)> make;
        std::function<bool (const TavrelController&)> done;   // the edit shows
    };

    const Edit edits[] = {
        { "hide Delta", [] (TavrelController& c) { c.setHidden ({ 2101 }, true); },
          [] (const TavrelController& c) { return c.hidden.contains (2101); } },
        { "drag Alpha", [&] (TavrelController& c) { moveSlice (c, 2001, drag); },
          [] (const TavrelController& c)
          {
              const auto place = stagePlace (c, *findSlice (c, 2001));
              return place.getDistanceFrom ({ 46340.0f - 960.0f + 560.0f + 70.0f, 46340.0f - 540.0f + 240.0f + 30.0f }) < 0.01f;
          } },
    };

    for (auto& edit : edits)
    {
        for (const bool rewriteAfterUndo : { false, true })
        {
            const auto label = juce::String (edit.name) + (rewriteAfterUndo ? ", undo, rewrite" : ", rewrite, undo");
            SCOPED_TRACE (label.toStdString());
            auto c = startNewShow();
            edit.make (*c);
            ASSERT_TRUE (edit.done (*c));

            if (rewriteAfterUndo)
            {
                ASSERT_TRUE (undoAndRebuild (*c));
                rewrite (*c, rewritten);
                EXPECT_FALSE (edit.done (*c));
                expectStageFollows (*c, rewritten, label + ", rewritten");

                EXPECT_TRUE (undoAndRebuild (*c, true));
                EXPECT_TRUE (edit.done (*c));
                expectStageFollows (*c, rewritten, label + ", redone");
            }
            else
            {
                rewrite (*c, rewritten);
                EXPECT_TRUE (edit.done (*c));

                ASSERT_TRUE (undoAndRebuild (*c));
                EXPECT_FALSE (edit.done (*c));
                expectStageFollows (*c, rewritten, label + ", undone");

                EXPECT_TRUE (undoAndRebuild (*c, true));
                EXPECT_TRUE (edit.done (*c));
                expectStageFollows (*c, rewritten, label + ", redone");
            }

            EXPECT_FALSE (c->undoManager->canRedo());
            EXPECT_EQ (undoStepCount (*c), 1);
        }
    }
}

// A slice that leaves the setup (alone or with its screen) or shrinks to nothing, and comes
// back with its id or its unique name, stands where the user had put it: the focal over it
// covers it again and maps it. A restart while it is away changes nothing of that.
TEST (SetupHistory, ASliceThatComesBackTakesBackItsPlace)
{
    const juce::Point<float> drag { 150.0f, 80.0f };

    struct Departure
    {
        const char* name;
        std::function<void (Show&)> apply;
        juce::int64 returningUid;
    };

    const Departure departures[] = {
        { "screen Front goes", [] (Show& s) { s.screens.erase (s.screens.begin()); }, 2001 },
        { "Alpha goes", [] (Show& s) { removeSlice (s, 2001); }, 2001 },
        { "Alpha goes and comes back with another id", [] (Show& s) { removeSlice (s, 2001); }, 2999 },
        { "Alpha shrinks to no width", [] (Show& s) { sliceOf (s, 2001)->input.setWidth (0); }, 2001 },
    };

    for (auto& departure : departures)
    {
        for (const bool restartMeanwhile : { false, true })
        {
            SCOPED_TRACE (std::string (departure.name) + (restartMeanwhile ? ", with a restart" : ""));
            auto c = startNewShow();
            moveSlice (*c, 2001, drag);
            const auto dragged = stagePlace (*c, *findSlice (*c, 2001));

            // A focal over Alpha where it was dragged.
            auto* focal = addPlainFocal (*c->looks[0], "Over Alpha");
            focal->shape.clear();
            focal->shape.addRectangle (0.0f, 0.0f, 300.0f, 200.0f);
            focal->transform.affine = juce::AffineTransform::translation (dragged);
            const auto focalUid = focal->uid;
            c->updateCoverage();
            c->undoManager->beginNewTransaction ("Add Focal");
            c->updateState();
            ASSERT_TRUE (focal->covered.contains (2001));

            auto away = usualShow();
            departure.apply (away);
            rewrite (*c, away);

            if (restartMeanwhile)
                restart (c);

            auto back = usualShow();
            sliceOf (back, 2001)->uid = departure.returningUid;
            rewrite (*c, back);

            auto* alpha = findSlice (*c, departure.returningUid);
            ASSERT_NE (alpha, nullptr);
            EXPECT_LT (stagePlace (*c, *alpha).getDistanceFrom (dragged), 0.01f);

            ASSERT_EQ (c->looks[0]->focals.size(), 1);
            focal = c->looks[0]->focals[0];
            EXPECT_EQ (focal->uid, focalUid);
            EXPECT_TRUE (focal->covered.contains (departure.returningUid));

            int vertices = 0;
            for (auto child : c->mappingData.toValueTree().getChild (0))
                vertices += child.hasType ("vertex") ? 1 : 0;
            EXPECT_GT (vertices, 0) << "the look maps Alpha";

            // The companion plug-in reads screens and slices only where it looks for them.
            for (auto screen : c->document.getChildWithName (DocumentIds::arenaScreens))
            {
                EXPECT_TRUE (screen.hasType ("screen"));
                for (auto slice : screen)
                    EXPECT_TRUE (slice.hasType ("slice"));
            }
        }
    }
}

namespace setup_history
{
/** What the user did, step by step, and where each slice stands by it: the stage places
    (stage units, so that a changed composition size leaves them) and the hidden slices.
    A slice is named by its lineage: the id it had in the usual show, whatever ids the media
    server gives it since. */
struct Expectation
{
    struct Step
    {
        juce::int64 lineage;
        juce::Point<float> by;   // a drag; none: the eye
    };

    std::map<juce::int64, juce::Point<float>> place;
    std::set<juce::int64> hidden;
    std::vector<Step> steps;
    size_t done = 0;

    void apply (const Step& step, float sign)
    {
        if (step.by.isOrigin())
        {
            if (! hidden.erase (step.lineage))
                hidden.insert (step.lineage);
        }
        else
        {
            place[step.lineage] += step.by * sign;
        }
    }

    void record (Step step)
    {
        steps.resize (done);
        steps.push_back (step);
        apply (step, 1.0f);
        ++done;
    }
};

/** The media server's setups one after another, and the id each slice has in each. */
struct Setups
{
    Show last = usualShow();
    std::map<juce::int64, juce::int64> idOf;   // by lineage
    juce::int64 nextId = 5001;

    Setups()
    {
        for (auto& screen : last.screens)
            for (auto& slice : screen.slices)
                idOf[slice.uid] = slice.uid;
    }

    juce::int64 lineageOf (juce::int64 uid) const
    {
        for (auto& [lineage, id] : idOf)
            if (id == uid)
                return lineage;
        return 0;
    }

    static const ShowScreen* screenHolding (const Show& show, juce::int64 uid)
    {
        for (auto& screen : show.screens)
            for (auto& slice : screen.slices)
                if (slice.uid == uid)
                    return &screen;
        return nullptr;
    }

    static bool nameIsUniqueOn (const ShowScreen& screen, const juce::String& name)
    {
        return std::count_if (screen.slices.begin(), screen.slices.end(), [&] (const ShowSlice& s) { return s.name == name; }) == 1;
    }

    /** A setup the media server might write after the last: each slice there or not,
        renamed, given a sibling's name, its input area moved or shrunk to nothing, made
        again under another id, and the composition larger or not. A slice is made again
        only where the stage can tell it by its name: it had that name and area in the last
        setup too, on the same screen, and no other slice there has it. */
    Show next (juce::Random& random)
    {
        auto show = usualShow();
        std::set<juce::int64> madeAgain;

        if (random.nextInt (6) == 0)
            show.screens.erase (show.screens.begin() + random.nextInt (2));

        for (auto& screen : show.screens)
        {
            std::vector<ShowSlice> kept;
            const auto names = screen.slices;

            for (auto slice : screen.slices)
            {
                const auto fate = random.nextInt (12);

                if (fate == 0)
                    continue;
                if (fate == 1)
                    slice.name << " renamed";
                if (fate == 2)
                    slice.input.translate (-100, 0);
                if (fate == 3)
                    slice.input.setWidth (0);
                if (fate == 4)
                    slice.name = names[(size_t) random.nextInt ((int) names.size())].name;
                if (fate == 5 || fate == 6)
                    madeAgain.insert (slice.uid);

                slice.uid = idOf[slice.uid];
                kept.push_back (slice);
            }

            screen.slices = kept;
        }

        for (auto& screen : show.screens)
        {
            for (auto& slice : screen.slices)
            {
                const auto lineage = lineageOf (slice.uid);
                const auto* before = screenHolding (last, slice.uid);

                if (madeAgain.count (lineage) == 0 || before == nullptr || before->uid != screen.uid
                    || ! nameIsUniqueOn (screen, slice.name) || ! nameIsUniqueOn (*before, slice.name))
                    continue;

                const auto& was = *std::find_if (before->slices.begin(), before->slices.end(),
                                                  [&] (const ShowSlice& s) { return s.uid == slice.uid; });

                if (was.name == slice.name && was.input == slice.input)
                    slice.uid = idOf[lineage] = nextId++;
            }
        }

        if (random.nextInt (4) == 0)
            show.size = { 2120, 1280 };

        last = show;
        return show;
    }
};
} // namespace setup_history

// A long run of edits, setup rewrites, undos, redos and restarts: the stage always shows the
// setup on disk, every slice stands where the user's edits (undone or not) put it, under
// whatever id the media server gives it and beside slices of its name, and the document
// holds what the model shows.
TEST (SetupHistory, ALongRunFollowsTheDiskAndTheEdits)
{
    juce::Random random (20251214);
    Setups setups;
    auto show = setups.last;
    auto c = startNewShow (show);
    Expectation expected;

    for (auto* screen : c->screens)
        for (auto* slice : screen->slices)
            expected.place[slice->uid] = stagePlace (*c, *slice);

    const auto presentUids = [&] (bool withArea)
    {
        std::vector<juce::int64> uids;
        for (auto* screen : c->screens)
            for (auto* slice : screen->slices)
                if (! withArea || hasArea (*slice))
                    uids.push_back (slice->uid);
        return uids;
    };

    int idsGivenAgain = 0, namesRepeated = 0;

    for (int i = 0; i < 300; ++i)
    {
        juce::String what;
        const auto action = random.nextInt (100);

        if (action < 25)
        {
            const auto uids = presentUids (true);
            if (uids.empty())
                continue;
            const auto uid = uids[(size_t) random.nextInt ((int) uids.size())];
            const juce::Point<float> by ((float) (random.nextInt (81) - 40), (float) (1 + random.nextInt (40)));
            moveSlice (*c, uid, by);
            expected.record ({ setups.lineageOf (uid), by });
            what << "drag " << uid;
        }
        else if (action < 35)
        {
            const auto uids = presentUids (false);
            if (uids.empty())
                continue;
            const auto uid = uids[(size_t) random.nextInt ((int) uids.size())];
            c->setHidden ({ uid }, ! c->hidden.contains (uid));
            expected.record ({ setups.lineageOf (uid), {} });
            what << "eye of " << uid;
        }
        else if (action < 55)
        {
            const auto ids = setups.idOf;
            show = setups.next (random);
            idsGivenAgain += (int) std::count_if (ids.begin(), ids.end(), [&] (auto& id) { return setups.idOf[id.first] != id.second; });

            for (auto& screen : show.screens)
                for (auto& slice : screen.slices)
                    namesRepeated += Setups::nameIsUniqueOn (screen, slice.name) ? 0 : 1;

            if (expected.done > 0 && random.nextInt (4) == 0)
            {
                // Written just before an undo: the watcher's next poll takes it.
                writeSetup (show);
                ASSERT_TRUE (resolumeSetupFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2.0 + i)));
                EXPECT_TRUE (undoAndRebuild (*c)) << i;
                expected.apply (expected.steps[--expected.done], -1.0f);
                c->outputSetupWatcher.checkForChanges();
                what << "rewrite, undo, poll";
            }
            else
            {
                rewrite (*c, show);
                what << "rewrite";
            }
        }
        else if (action < 75)
        {
            EXPECT_EQ (undoAndRebuild (*c), expected.done > 0) << i;
            if (expected.done > 0)
                expected.apply (expected.steps[--expected.done], -1.0f);
            what << "undo";
        }
        else if (action < 95)
        {
            EXPECT_EQ (undoAndRebuild (*c, true), expected.done < expected.steps.size()) << i;
            if (expected.done < expected.steps.size())
                expected.apply (expected.steps[expected.done++], 1.0f);
            what << "redo";
        }
        else
        {
            restart (c);
            expected.steps.clear();
            expected.done = 0;
            what << "restart";
        }

        const auto when = juce::String (i) + ": " + what;
        expectStageFollows (*c, show, when);
        EXPECT_EQ (c->undoManager->canUndo(), expected.done > 0) << when;
        EXPECT_EQ (c->undoManager->canRedo(), expected.done < expected.steps.size()) << when;

        for (auto* screen : c->screens)
            for (auto* slice : screen->slices)
                if (hasArea (*slice))
                    EXPECT_LT (stagePlace (*c, *slice).getDistanceFrom (expected.place[setups.lineageOf (slice->uid)]), 0.01f)
                        << when << ", slice " << slice->uid;

        for (auto& [lineage, place] : expected.place)
            EXPECT_EQ (c->hidden.contains (setups.idOf[lineage]), expected.hidden.count (lineage) > 0)
                << when << ", slice " << lineage << " now " << setups.idOf[lineage];

        if (::testing::Test::HasFailure())
            break;
    }

    // The run did what it says.
    EXPECT_GT (idsGivenAgain, 10);
    EXPECT_GT (namesRepeated, 10);
}

// The media server's setup changed while the program was closed. The next start merges it
// into the stored stage as a reload would have merged it while the program ran, and saves
// it, with no undo step; a setup that is empty, unreadable or another stage's changes
// nothing, and a start that changes nothing does not write the document again.
TEST (SetupHistory, ASetupChangedWhileClosedIsMergedAtTheNextStartAsAReloadMergesIt)
{
    // The show as the user left it: Alpha dragged, Delta hidden, a focal over Bravo.
    auto c = startNewShow();
    moveSlice (*c, 2001, { 150.0f, 80.0f });
    c->setHidden ({ 2101 }, true);
    auto* focal = addPlainFocal (*c->looks[0], "Over Bravo");
    focal->shape.clear();
    focal->shape.addRectangle (0.0f, 0.0f, 300.0f, 200.0f);
    focal->transform.affine = juce::AffineTransform::translation (stagePlace (*c, *findSlice (*c, 2002)));
    c->updateCoverage();
    c->undoManager->beginNewTransaction ("Add Focal");
    c->updateState();
    c->savePendingChanges();
    const auto documentFile = c->currentFile;
    const auto left = documentFile.loadFileAsString();
    c.reset();

    const auto presets = resolumeSetupFile().getParentDirectory().getSiblingFile ("Presets");
    const auto usePreset = [presets] (const Show& show)
    {
        writeSetup (show, presets.getChildFile ("Advanced Output/Wall.xml"));
        writeFixture (resolumeSetupFile(), "<XmlState name=\"AdvancedOutput\" presetFile=\"Wall\"/>");
    };
    const auto changed = [] (std::function<void (Show&)> edit)
    {
        auto show = usualShow();
        edit (show);
        return show;
    };

    struct Change
    {
        const char* name;
        std::optional<Show> follows;    // the show the stage then follows; none: it stays as stored
        std::function<void()> write;    // what the media server wrote, when not that show in its main file
        bool documentChanges = true;
    };

    const auto otherStage = changed ([] (Show& s) { s.screens = { { 3001, "Wall", { showSlice (4001, "Bricks", { 0, 0, 400, 300 }) } } }; });
    const auto renamedInPreset = changed ([] (Show& s) { sliceOf (s, 2001)->name = "Alpha in the preset"; });

    const Change changes[] = {
        { "Alpha renamed", changed ([] (Show& s) { sliceOf (s, 2001)->name = "Alpha renamed"; }), {} },
        { "Bravo's input area moved", changed ([] (Show& s) { sliceOf (s, 2002)->input.translate (-200, 0); }), {} },
        { "Bravo's input area twice as wide", changed ([] (Show& s) { sliceOf (s, 2002)->input.setWidth (600); }), {} },
        { "Charlie deleted", changed ([] (Show& s) { removeSlice (s, 2003); }), {} },
        { "Golf added", changed ([] (Show& s) { s.screens[0].slices.push_back (showSlice (2004, "Golf", { 60, 40, 200, 100 })); }), {} },
        { "the composition larger", changed ([] (Show& s) { s.size = { 2120, 1280 }; }), {} },
        { "a preset of this stage in use", renamedInPreset, [&] { usePreset (renamedInPreset); } },
        { "nothing changed", usualShow(), {}, false },
        { "the setup emptied", std::nullopt, [] { writeFixture (resolumeSetupFile(), "<XmlState name=\"AdvancedOutput\"/>"); }, false },
        { "the setup unreadable", std::nullopt, [] { writeFixture (resolumeSetupFile(), "<XmlState name=\"Advanced"); }, false },
        { "another stage's preset in use", std::nullopt, [&] { usePreset (otherStage); }, false },
    };

    const auto writeChange = [] (const Change& change)
    {
        if (change.write)
            change.write();
        else
            writeSetup (*change.follows);
    };

    // Where each run starts: the document as the user left it, and the setup it was left with.
    const auto setTheScene = [&]
    {
        presets.deleteRecursively();
        writeSetup (usualShow());
        documentFile.replaceWithText (left, false, false, nullptr);   // byte for byte, as the program wrote it
        FileLess::getMappingFile().deleteFile();
    };

    for (auto& change : changes)
    {
        SCOPED_TRACE (change.name);

        // Changed while the program runs: the reload merges it.
        setTheScene();
        auto running = std::make_unique<TavrelController>();
        writeChange (change);
        running->handleOutputSetupChange();
        running->savePendingChanges();
        running.reset();
        const auto reloaded = documentFile.loadFileAsString();
        juce::MemoryBlock reloadedMapping;
        FileLess::getMappingFile().loadFileAsData (reloadedMapping);

        // Changed while it was closed: the next start merges it.
        setTheScene();
        writeChange (change);
        const juce::Time longAgo ((juce::Time::currentTimeMillis() / 1000 - 86400) * 1000);
        ASSERT_TRUE (documentFile.setLastModificationTime (longAgo));
        auto started = std::make_unique<TavrelController>();

        if (change.follows.has_value())
            expectStageFollows (*started, *change.follows, "started");

        EXPECT_FALSE (started->undoManager->canUndo());
        started->savePendingChanges();
        EXPECT_EQ (documentFile.loadFileAsString(), reloaded);
        juce::MemoryBlock mapping;
        FileLess::getMappingFile().loadFileAsData (mapping);
        EXPECT_TRUE (mapping == reloadedMapping) << "the mapping file";

        EXPECT_EQ (reloaded != left, change.documentChanges);

        if (! change.documentChanges)
            EXPECT_EQ (documentFile.getLastModificationTime(), longAgo) << "the document was written again";
    }
}

// The media server rewrites its setup and the user undoes a step before the watcher's next
// look: the stage still takes the file, as it does when the look comes first.
TEST (SetupHistory, ARewriteLandingJustBeforeAnUndoIsStillFollowed)
{
    auto rewritten = usualShow();
    sliceOf (rewritten, 2002)->name = "Bravo2";
    removeSlice (rewritten, 2103);

    for (const bool redoToo : { false, true })
    {
        SCOPED_TRACE (redoToo ? "undo and redo" : "undo");
        auto c = startNewShow();
        moveSlice (*c, 2001, { 40.0f, 20.0f });

        writeSetup (rewritten);
        ASSERT_TRUE (resolumeSetupFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2)));
        ASSERT_TRUE (undoAndRebuild (*c));
        if (redoToo)
            ASSERT_TRUE (undoAndRebuild (*c, true));

        c->outputSetupWatcher.checkForChanges();   // the watcher's next look
        expectStageFollows (*c, rewritten, "after the watcher's look");
    }
}


// A setup without ids: what the user gave a screen or a slice (a look bound to the screen,
// the slice hidden, locked, excluded from a focal) stays with it while the setup is
// rewritten, whatever the ids of the reader's own do meanwhile.
TEST (SetupHistory, ItemsWithoutIdsOfTheSetupKeepWhatTheUserGaveThem)
{
    struct Case
    {
        const char* what;
        const char* screenAfter;   // the name of Alpha's screen after the change
        std::function<void (std::unique_ptr<TavrelController>&, Show&)> change;
    };

    const Case cases[] = {
        // The stage as a build before this one stored it: the reader's ids of that time.
        { "stored under the ids of an earlier build", "Front",
          [] (std::unique_ptr<TavrelController>& c, Show& show)
          {
              c->savePendingChanges();
              auto text = c->currentFile.loadFileAsString();
              juce::int64 earlier = 7000;
              for (auto* screen : c->screens)
              {
                  text = text.replace ("\"" + juce::String (screen->uid) + "\"", "\"" + juce::String (++earlier) + "\"");
                  for (auto* slice : screen->slices)
                      text = text.replace ("\"" + juce::String (slice->uid) + "\"", "\"" + juce::String (++earlier) + "\"");
              }
              ASSERT_TRUE (c->currentFile.replaceWithText (text));
              c.reset();
              c = std::make_unique<TavrelController>();
              rewrite (*c, show);   // saved again as it was
          } },
        { "its screen renamed", "Main",
          [] (std::unique_ptr<TavrelController>& c, Show& show)
          {
              show.screens[0].name = "Main";
              rewrite (*c, show);
          } },
        { "a slice of its name added to another screen", "Front",
          [] (std::unique_ptr<TavrelController>& c, Show& show)
          {
              show.screens[1].slices.push_back (showSlice (0, "Alpha", { 1560, 840, 200, 200 }));
              rewrite (*c, show);
          } },
    };

    for (auto& change : cases)
    {
        SCOPED_TRACE (change.what);
        auto show = showWithoutIds();
        auto c = startNewShow (show);
        auto* alpha = sliceNamed (*c, "Front", "Alpha");
        ASSERT_NE (alpha, nullptr);
        const auto alphaUid = alpha->uid;

        c->undoManager->beginNewTransaction ("Hide and lock");
        c->setHidden ({ alphaUid }, true);
        c->setItemState (c->locked, alphaUid, true);
        c->looks[0]->scaler = screenNamed (*c, "Front")->uid;
        auto* focal = addPlainFocal (*c->looks[1 % c->looks.size()], "Exclusions");
        focal->excluded.add (alphaUid);
        c->updateState();

        change.change (c, show);
        if (::testing::Test::HasFatalFailure())
            return;

        alpha = sliceNamed (*c, change.screenAfter, "Alpha");
        auto* screen = screenNamed (*c, change.screenAfter);
        ASSERT_NE (alpha, nullptr);
        ASSERT_NE (screen, nullptr);
        EXPECT_TRUE (c->hidden.contains (alpha->uid)) << "hidden";
        EXPECT_TRUE (c->locked.contains (alpha->uid)) << "locked";
        EXPECT_EQ (c->looks[0]->scaler, screen->uid) << "the look bound to the screen";

        bool excluded = false;
        for (auto* look : c->looks)
            for (auto* f : look->focals)
                if (f->name == "Exclusions")
                    excluded = f->excluded.contains (alpha->uid);
        EXPECT_TRUE (excluded) << "excluded from the focal";
    }
}

// A step of the stage holds what it moved, not the whole stage: drags of one slice each on a
// stage of 500 slices leave a history of a few hundred bytes a step. Measured as the memory
// clearing the history gives back, by the allocator's own count (the sanitizer's in its
// build); a step that holds every slice's place, as a relink's does, shows what a step of
// the whole stage costs, and that the count sees it.
TEST (SetupHistory, AStepOfTheStageHoldsWhatItMovedNotTheWholeStage)
{
    Show large;
    for (int s = 0; s < 10; ++s)
    {
        auto& screen = large.screens.emplace_back (ShowScreen { 1000 + s, "Screen " + juce::String (s), {} });
        for (int i = 0; i < 50; ++i)
            screen.slices.push_back ({ 100000 + s * 1000 + i, "Slice " + juce::String (s) + "." + juce::String (i),
                                       { (i % 10) * 190, (i / 10) * 210 + s * 2, 180, 200 },
                                       { (i % 10) * 190, (i / 10) * 210, 180, 200 } });
    }

    auto c = startNewShow (large);
    ASSERT_EQ (c->screens.size(), 10);

    const auto heldByTheHistory = [&c]
    {
        const auto held = bytesInUse();
        c->undoManager->clearUndoHistory();
        return held - bytesInUse();
    };

    c->undoManager->beginNewTransaction ("Relink");
    c->storeStage (true);
    ASSERT_EQ (undoStepCount (*c), 1);
    const auto wholeStage = heldByTheHistory();
    EXPECT_GT (wholeStage, 500.0 * 32) << "a step of every slice's place";

    constexpr int drags = 30;

    for (int i = 0; i < drags; ++i)
        moveSlice (*c, 100000 + (i % 10) * 1000 + i, { 1.0f + (float) i, 2.0f });

    ASSERT_EQ (undoStepCount (*c), drags);
    const auto perDrag = heldByTheHistory() / drags;
    EXPECT_LT (perDrag, 1024.0) << "bytes a drag's step held";
    EXPECT_LT (perDrag * 20, wholeStage) << "bytes a drag's step held";
}

namespace setup_history
{
struct RewritesAfterADrag
{
    const char* name;
    std::vector<std::function<void (Show&)>> rewrites;
    juce::int64 uidAfter;
};

/** Alpha dragged, the setup rewritten as each case says, then the drag undone and redone:
    Alpha stands where the drag left it, before it, and where it left it again. */
void expectTheDragFollowsAlpha (const std::vector<RewritesAfterADrag>& cases)
{
    const juce::Point<float> drag { 90.0f, 50.0f };

    for (auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        auto c = startNewShow();
        const auto before = stagePlace (*c, *findSlice (*c, 2001));
        moveSlice (*c, 2001, drag);
        const auto dragged = stagePlace (*c, *findSlice (*c, 2001));

        for (auto& change : testCase.rewrites)
        {
            auto show = usualShow();
            change (show);
            rewrite (*c, show);
        }

        auto* alpha = findSlice (*c, testCase.uidAfter);
        ASSERT_NE (alpha, nullptr);
        EXPECT_LT (stagePlace (*c, *alpha).getDistanceFrom (dragged), 0.01f) << "rewritten";

        ASSERT_TRUE (undoAndRebuild (*c));
        alpha = findSlice (*c, testCase.uidAfter);
        ASSERT_NE (alpha, nullptr);
        EXPECT_LT (stagePlace (*c, *alpha).getDistanceFrom (before), 0.01f) << "undone";

        ASSERT_TRUE (undoAndRebuild (*c, true));
        alpha = findSlice (*c, testCase.uidAfter);
        ASSERT_NE (alpha, nullptr);
        EXPECT_LT (stagePlace (*c, *alpha).getDistanceFrom (dragged), 0.01f) << "redone";
    }
}
} // namespace setup_history

// The dragged slice is deleted and made again in the media server, under another id, before
// the drag is undone: the slice that continues it is the one the undo and redo move.
TEST (SetupHistory, UndoAndRedoOfADragMoveTheSliceThatContinuesTheDraggedOne)
{
    expectTheDragFollowsAlpha ({
        { "Alpha goes and comes back with another id",
          { [] (Show& s) { removeSlice (s, 2001); }, [] (Show& s) { sliceOf (s, 2001)->uid = 2999; } }, 2999 },
        { "Alpha is made again with another id in one rewrite",
          { [] (Show& s) { sliceOf (s, 2001)->uid = 2999; } }, 2999 },
    });
}

// The ids the media server gives can turn back, chain, or come again on another slice: the
// step still moves the slice that continues the dragged one, and that one alone.
TEST (SetupHistory, UndoAndRedoFollowTheDraggedSliceThroughIdsMadeAgain)
{
    using setup_history::Show;
    const auto zulu = [] (Show& s, juce::int64 uid)
    {
        s.screens[0].slices.push_back (setup_history::showSlice (uid, "Zulu", { 160, 840, 200, 200 }));
    };
    expectTheDragFollowsAlpha ({
        { "Alpha takes another id and then its own again",
          { [] (Show& s) { sliceOf (s, 2001)->uid = 2999; }, [] (Show&) {} }, 2001 },
        { "Alpha takes another id, goes, and comes back under a third",
          { [] (Show& s) { sliceOf (s, 2001)->uid = 2999; }, [] (Show& s) { removeSlice (s, 2001); },
            [] (Show& s) { sliceOf (s, 2001)->uid = 3999; } }, 3999 },
        { "a new slice takes the id Alpha left",
          { [] (Show& s) { sliceOf (s, 2001)->uid = 2999; },
            [&] (Show& s) { sliceOf (s, 2001)->uid = 2999; zulu (s, 2001); } }, 2999 },
    });
}

// The composition grows by one unit twice, each time by half a unit on either side of the
// stage's centre: undone and redone, the drag puts the slice back where it stood to the
// unit, before and after.
TEST (SetupHistory, UndoAndRedoAcrossOddCompositionSizesPutTheSliceBackExactly)
{
    const auto sized = [] (int width, int height) { return [=] (Show& s) { s.size = { width, height }; }; };
    expectTheDragFollowsAlpha ({
        { "one wider and higher, twice", { sized (1921, 1081), sized (1922, 1082) }, 2001 },
        { "one narrower, twice", { sized (1919, 1080), sized (1918, 1080) }, 2001 },
        { "three wider, then back", { sized (1923, 1080), sized (1920, 1080) }, 2001 },
    });
}

// No setup could be read at the start (none yet, an empty file, one half written) and the
// user went on: the setup is taken in when it appears, as the first reading of the stage,
// which is no undo step; no undo clears the history, also one that comes before the
// watcher's next look.
TEST (SetupHistory, ASetupThatAppearsLateIsTakenInAndNoUndoClearsTheHistory)
{
    const std::pair<const char*, const char*> starts[] = {
        { "no setup", nullptr },
        { "an empty setup file", "" },
        { "a half-written setup file", "<XmlState name=\"AdvancedOutput\"><ScreenSetup name=\"Scr" },
    };

    for (auto [what, text] : starts)
    {
        for (const bool undoFirst : { false, true })
        {
            SCOPED_TRACE (std::string (what) + (undoFirst ? ", undone before the watcher looks" : ""));
            documentsFolder().getChildFile ("Quillmere").deleteRecursively();
            resolumeSetupFile().getParentDirectory().getParentDirectory().deleteRecursively();

            if (text != nullptr)
                writeFixture (resolumeSetupFile(), text);

            TavrelController c;
            c.addNewLook();
            c.addNewLook();
            ASSERT_EQ (c.looks.size(), 3);
            EXPECT_TRUE (c.screens.isEmpty());

            writeSetup (usualShow());
            ASSERT_TRUE (resolumeSetupFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2)));

            if (undoFirst)
            {
                ASSERT_TRUE (undoAndRebuild (c));
                EXPECT_EQ (c.looks.size(), 2);
            }

            c.outputSetupWatcher.checkForChanges();
            expectStageFollows (c, usualShow(), "taken in");

            EXPECT_EQ (undoStepCount (c), undoFirst ? 1 : 2);
            EXPECT_EQ (c.undoManager->canRedo(), undoFirst);

            while (undoAndRebuild (c)) {}
            EXPECT_EQ (c.looks.size(), 1);
            expectStageFollows (c, usualShow(), "all undone");

            while (undoAndRebuild (c, true)) {}
            EXPECT_EQ (c.looks.size(), 3);
            expectStageFollows (c, usualShow(), "all redone");
        }
    }
}

// The media server replaces slices again and again: the stage remembers the places of the
// newest few hundred departed slices, in the model and the document, the oldest forgotten
// first; a departed slice it remembers comes back to its place by its id.
TEST (SetupHistory, OnlyTheNewestDepartedSlicesAreRemembered)
{
    auto c = startNewShow();
    moveSlice (*c, 2103, { 40.0f, 20.0f });   // Foxtrot, the first to go

    constexpr int perRound = 10;
    const auto rounds = (int) DepartedSlices::mostKept / perRound + 3;
    const auto zulu = [] (int round, int n)
    {
        const auto k = round * perRound + n;
        return showSlice (9000 + k, ("Zulu " + juce::String (k)).toRawUTF8(), { 40 * n, 900 + round, 30, 30 });
    };

    for (int round = 0; round < rounds; ++round)
    {
        auto show = usualShow();
        removeSlice (show, 2103);

        for (int n = 0; n < perRound; ++n)
            show.screens[1].slices.push_back (zulu (round, n));

        rewrite (*c, show);
    }

    const auto newest = zulu (rounds - 1, 0);
    moveSlice (*c, newest.uid, { -30.0f, 10.0f });
    const auto newestPlace = stagePlace (*c, *findSlice (*c, newest.uid));

    auto back = usualShow();
    back.screens[1].slices.push_back (zulu (rounds - 2, 0));
    rewrite (*c, back);   // the newest departs, the one before comes back, Foxtrot comes back

    EXPECT_EQ (c->departedSlices.entries.size(), DepartedSlices::mostKept);
    EXPECT_EQ ((size_t) c->document.getChildWithName (DocumentIds::departedSlices).getNumChildren(), DepartedSlices::mostKept);

    back.screens[1].slices.push_back (newest);
    rewrite (*c, back);
    EXPECT_LT (stagePlace (*c, *findSlice (*c, newest.uid)).getDistanceFrom (newestPlace), 0.01f) << "the newest, remembered";

    const auto* foxtrot = findSlice (*c, 2103);
    EXPECT_LT (stagePlace (*c, *foxtrot).getDistanceFrom (juce::Point<float> (46340.0f - 960.0f + 1560.0f, 46340.0f - 540.0f + 440.0f)), 0.01f)
        << "the oldest, forgotten: where the setup puts it";
}
