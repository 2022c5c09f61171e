// Shows on the media server's setup for the tests of the stage and its history: a setup
// written as the media server writes it, rewritten, and read by a controller.

#pragma once

#include "ControllerTestSupport.h"
#include "model/ArenaScreen.h"
#include "model/DocumentIds.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace setup_history
{
using namespace controller_tests;
using namespace testing_support;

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

inline ShowSlice showSlice (juce::int64 uid, const char* name, juce::Rectangle<int> area)
{
    return { uid, name, area, area };
}

// Front: Alpha, Bravo, Charlie; Back: Delta, Echo, Foxtrot.
inline Show usualShow()
{
    return { { { 1001, "Front", { showSlice (2001, "Alpha", { 560, 240, 300, 200 }),
                                  showSlice (2002, "Bravo", { 1060, 240, 300, 200 }),
                                  showSlice (2003, "Charlie", { 560, 640, 300, 200 }) } },
               { 1101, "Back", { showSlice (2101, "Delta", { 1060, 640, 300, 200 }),
                                 showSlice (2102, "Echo", { 160, 440, 200, 200 }),
                                 showSlice (2103, "Foxtrot", { 1560, 440, 200, 200 }) } } } };
}

inline ShowSlice* sliceOf (Show& show, juce::int64 uid)
{
    for (auto& screen : show.screens)
        for (auto& slice : screen.slices)
            if (slice.uid == uid)
                return &slice;
    return nullptr;
}

inline void removeSlice (Show& show, juce::int64 uid)
{
    for (auto& screen : show.screens)
        screen.slices.erase (std::remove_if (screen.slices.begin(), screen.slices.end(),
                                             [uid] (const ShowSlice& s) { return s.uid == uid; }),
                             screen.slices.end());
}

inline juce::String polygonXml (const char* tag, juce::Rectangle<int> r)
{
    juce::String xml;
    xml << "<" << tag << " orientation=\"0\">";
    for (auto p : { r.getTopLeft(), r.getTopRight(), r.getBottomRight(), r.getBottomLeft() })
        xml << "<v x=\"" << p.x << "\" y=\"" << p.y << "\"/>";
    return xml + "</" + tag + ">";
}

inline void writeSetup (const Show& show, const juce::File& file = resolumeSetupFile())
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

    writeFixture (file,
                  "<XmlState name=\"AdvancedOutput\"><ScreenSetup name=\"ScreenSetup\"><CurrentCompositionTextureSize width=\""
                      + juce::String (show.size.x) + "\" height=\"" + juce::String (show.size.y) + "\"/><screens>"
                      + screens + "</screens></ScreenSetup></XmlState>");
}

/** The bytes the allocator has handed out and not had back: the sanitizer's allocator's
    count in its build, glibc's otherwise. */
inline double bytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return (double) __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
    return (double) mallinfo2().uordblks;
#else
    return -1.0;
#endif
}

/** The media server rewrote its setup, and the watcher saw it. */
inline void rewrite (TavrelController& controller, const Show& show)
{
    writeSetup (show);
    controller.handleOutputSetupChange();
}

/** A new show on the setup, as at the first start: no document yet. */
inline std::unique_ptr<TavrelController> startNewShow (const Show& show = usualShow())
{
    documentsFolder().getChildFile ("Quillmere").deleteRecursively();
    writeSetup (show);
    return std::make_unique<TavrelController>();
}

/** Quits and starts again on the same document. */
inline void restart (std::unique_ptr<TavrelController>& controller)
{
    controller->savePendingChanges();
    controller.reset();
    controller = std::make_unique<TavrelController>();
}

inline ArenaSlice* findSlice (const TavrelController& c, juce::int64 uid)
{
    for (auto* screen : c.screens)
        for (auto* slice : screen->slices)
            if (slice->uid == uid)
                return slice;
    return nullptr;
}

/** Where the slice's shape starts on the stage, whatever the composition size. */
inline juce::Point<float> stagePlace (const TavrelController& c, const ArenaSlice& slice)
{
    const juce::Point<float> offset ((float) (StageController::stageCentre - c.compositionWidth / 2),
                                     (float) (StageController::stageCentre - c.compositionHeight / 2));
    return slice.shape.getBounds().getTopLeft().transformedBy (slice.transform.affine) + offset;
}

inline bool hasArea (const ArenaSlice& slice)
{
    return ! slice.shape.getBounds().isEmpty();
}

/** A drag of one slice on the stage, as its release records it. */
inline void moveSlice (TavrelController& c, juce::int64 uid, juce::Point<float> by)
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
inline void expectStageFollows (const TavrelController& c, const Show& show, const juce::String& when)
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

/** The usual show as a setup that gives no ids, as older setups are. */
inline Show showWithoutIds()
{
    auto show = usualShow();
    for (auto& screen : show.screens)
    {
        screen.uid = 0;
        for (auto& slice : screen.slices)
            slice.uid = 0;
    }
    return show;
}

inline ArenaSlice* sliceNamed (const TavrelController& c, const juce::String& screenName, const juce::String& name)
{
    for (auto* screen : c.screens)
        if (screen->name == screenName)
            for (auto* slice : screen->slices)
                if (slice->name == name)
                    return slice;
    return nullptr;
}

inline ArenaScreen* screenNamed (const TavrelController& c, const juce::String& name)
{
    for (auto* screen : c.screens)
        if (screen->name == name)
            return screen;
    return nullptr;
}
} // namespace setup_history
