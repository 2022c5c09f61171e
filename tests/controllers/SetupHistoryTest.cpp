// The setup file that the media server rewrites and the undo history: undo and redo act
// on the user's edits, the stage shows what the file says, and a slice keeps its place.

#include "ControllerTestSupport.h"
#include "model/ArenaScreen.h"
#include "model/DocumentIds.h"


using namespace controller_tests;
using namespace testing_support;

namespace setup_history
{
struct ShowSlice
{
    juce::int64 uid;
    juce::String name;
    juce::Rectangle<int> input;
    juce::Rectangle<int> output;
};

struct ShowScreen
{
    juce::int64 uid;
    juce::String name;
    std::vector<ShowSlice> slices;
};

struct Show
{
    std::vector<ShowScreen> screens;
    juce::Point<int> size { 1920, 1080 };
};

ShowSlice showSlice (juce::int64 uid, const char* name, juce::Rectangle<int> area)
{
    return { uid, name, area, area };
}

// Front: Alpha, Bravo, Charlie; Back: Delta, Echo, Foxtrot.
Show usualShow()
{
    return { { { 1001, "Front", { showSlice (2001, "Alpha", { 560, 240, 300, 200 }),
                                  showSlice (2002, "Bravo", { 1060, 240, 300, 200 }),
                                  showSlice (2003, "Charlie", { 560, 640, 300, 200 }) } },
               { 1101, "Back", { showSlice (2101, "Delta", { 1060, 640, 300, 200 }),
                                 showSlice (2102, "Echo", { 160, 440, 200, 200 }),
                                 showSlice (2103, "Foxtrot", { 1560, 440, 200, 200 }) } } } };
}

ShowSlice* sliceOf (Show& show, juce::int64 uid)
{
    for (auto& screen : show.screens)
        for (auto& slice : screen.slices)
            if (slice.uid == uid)
                return &slice;
    return nullptr;
}

void removeSlice (Show& show, juce::int64 uid)
{
    for (auto& screen : show.screens)
        screen.slices.erase (std::remove_if (screen.slices.begin(), screen.slices.end(),
                                             [uid] (const ShowSlice& s) { return s.uid == uid; }),
                             screen.slices.end());
}

juce::String polygonXml (const char* tag, juce::Rectangle<int> r)
{
    juce::String xml;
    xml << "<" << tag << " orientation=\"0\">";
    for (auto p : { r.getTopLeft(), r.getTopRight(), r.getBottomRight(), r.getBottomLeft() })
        xml << "<v x=\"" << p.x << "\" y=\"" << p.y << "\"/>";
    return xml + "</" + tag + ">";
}

void writeSetup (const Show& show)
{
    juce::String screens;
    for (auto& screen : show.screens)
    {
        screens << "<Screen name=\"" << screen.name << "\" uniqueId=\"" << screen.uid << "\"><layers>";
        for (auto& s : screen.slices)
            screens << "<Slice uniqueId=\"" << s.uid << "\"><Params name=\"Common\"><Param name=\"Name\" value=\""
                    << s.name << "\"/></Params>" << polygonXml ("InputRect", s.input)
                    << polygonXml ("OutputRect", s.output) << "</Slice>";
        screens << "</layers></Screen>";
    }

    writeFixture (resolumeSetupFile(),
                  "<XmlState name=\"AdvancedOutput\"><ScreenSetup name=\"ScreenSetup\"><CurrentCompositionTextureSize width=\""
                      + juce::String (show.size.x) + "\" height=\"" + juce::String (show.size.y) + "\"/><screens>"
                      + screens + "</screens></ScreenSetup></XmlState>");
}

/** The media server rewrote its setup, and the watcher saw it. */
void rewrite (TavrelController& controller, const Show& show)
{
    writeSetup (show);
    controller.handleOutputSetupChange();
}

/** A new show on the setup, as at the first start: no document yet. */
std::unique_ptr<TavrelController> startNewShow (const Show& show = usualShow())
{
    documentsFolder().getChildFile ("Quillmere").deleteRecursively();
    writeSetup (show);
    return std::make_unique<TavrelController>();
}

/** Quits and starts again on the same document. */
void restart (std::unique_ptr<TavrelController>& controller)
{
    controller->savePendingChanges();
    controller.reset();
    controller = std::make_unique<TavrelController>();
}

ArenaSlice* findSlice (const TavrelController& c, juce::int64 uid)
{
    for (auto* screen : c.screens)
        for (auto* slice : screen->slices)
            if (slice->uid == uid)
                return slice;
    return nullptr;
}

/** Where the slice's shape starts on the stage, whatever the composition size. */
juce::Point<float> stagePlace (const TavrelController& c, const ArenaSlice& slice)
{
    const juce::Point<float> offset ((float) (StageController::stageCentre - c.compositionWidth / 2),
                                     (float) (StageController::stageCentre - c.compositionHeight / 2));
    return slice.shape.getBounds().getTopLeft().transformedBy (slice.transform.affine) + offset;
}

bool hasArea (const ArenaSlice& slice)
{
    return ! slice.shape.getBounds().isEmpty();
}

/** A drag of one slice on the stage, as its release records it. */
void moveSlice (TavrelController& c, juce::int64 uid, juce::Point<float> by)
{
    auto* slice = findSlice (c, uid);
    ASSERT_NE (slice, nullptr) << uid;
    slice->transform.affine = slice->transform.affine.translated (by);
    c.updateCoverage();
    c.undoManager->beginNewTransaction ("Move Stage Items");
    c.storeStage();
}

/** The screens and slices are the file's (ids, names, areas, which exist), in the model
    and in the document, and the document holds the stage the model shows. */
void expectStageFollows (const TavrelController& c, const Show& show, const juce::String& when)
{
    SCOPED_TRACE (when.toStdString());
    ASSERT_EQ ((size_t) c.screens.size(), show.screens.size());
    EXPECT_EQ (c.compositionWidth, show.size.x);
    EXPECT_EQ (c.compositionHeight, show.size.y);

    for (auto& expected : show.screens)
    {
        const auto* screen = [&]() -> const ArenaScreen*
        {
            for (auto* s : c.screens)
                if (s->uid == expected.uid)
                    return s;
            return nullptr;
        }();

        ASSERT_NE (screen, nullptr) << expected.name;
        ASSERT_EQ ((size_t) screen->slices.size(), expected.slices.size()) << expected.name;

        for (auto& wanted : expected.slices)
        {
            auto* slice = findSlice (c, wanted.uid);
            ASSERT_NE (slice, nullptr) << wanted.name;
            EXPECT_TRUE (screen->slices.contains (slice)) << wanted.name;
            EXPECT_EQ (slice->name, wanted.name);
            EXPECT_EQ (slice->inputPath.getBounds().toNearestInt(), wanted.input) << wanted.name;
            EXPECT_EQ (slice->outputPath.getBounds().toNearestInt(), wanted.output) << wanted.name;
        }
    }

    const auto& document = c.document;
    EXPECT_TRUE (document.getChildWithName (DocumentIds::arenaScreens).isEquivalentTo (c.screensToValueTree()));
    EXPECT_EQ ((int) document.getChildWithName (DocumentIds::assFile)["x"], show.size.x);
    EXPECT_EQ ((int) document.getChildWithName (DocumentIds::assFile)["y"], show.size.y);
}
} // namespace setup_history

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
