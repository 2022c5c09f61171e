#pragma once

#include "TestHelpers.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace stage_tests
{
/** Puts a component on the desktop and drives it with mouse events that go
    through its window peer, as the system's events do. */
class Pointer
{
public:
    explicit Pointer (juce::Component& window) : top (window)
    {
        if (! top.isOnDesktop())
            top.addToDesktop (0);
        top.setVisible (true);
        testing_support::pumpFor (20);
    }

    void press (juce::Point<int> at, juce::ModifierKeys mods = {},
                juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        buttons = juce::ModifierKeys (button);
        send (at, mods);
    }

    void move (juce::Point<int> to, juce::ModifierKeys mods = {}) { send (to, mods); }

    void release (juce::Point<int> at, juce::ModifierKeys mods = {})
    {
        buttons = {};
        send (at, mods);
    }

    void click (juce::Point<int> at, juce::ModifierKeys mods = {})
    {
        press (at, mods);
        release (at, mods);
    }

    /** Press, move in steps and release; positions in the window's coordinates. */
    void drag (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = {},
               juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier)
    {
        press (from, mods, button);
        for (int i = 1; i <= 4; ++i)
            move (from + (to - from) * i / 4, mods);
        release (to, mods);
    }

    /** Lets time pass between two events, as a hold without movement does. */
    void pause (int milliseconds) { time += milliseconds; }

    /** Lets the modifier keys stand as if the user held them. */
    static void hold (juce::ModifierKeys mods)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers
                                                   .withoutFlags (juce::ModifierKeys::allKeyboardModifiers)
                                                   .withFlags (mods.getRawFlags());
    }

private:
    void send (juce::Point<int> at, juce::ModifierKeys mods)
    {
        auto all = mods.withFlags (buttons.getRawFlags());
        hold (mods);
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers
                                                   .withoutMouseButtons().withFlags (buttons.getRawFlags());
        time += 30;
        if (auto* peer = top.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), all,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& top;
    juce::ModifierKeys buttons;
    juce::int64 time = juce::Time::currentTimeMillis();
};
}

#include "app/MainComponent.h"
#include "controllers/TavrelController.h"
#include "look/OrvaneLookAndFeel.h"
#include "stage/StageComponent.h"

#include <gtest/gtest.h>

namespace stage_tests
{
/** Puts the hand-written Resolume setup (screen 1001: Left 2001, Gap 2002, Right 2003,
    Bottom 2004 and Patch 2005 inside Bottom, on a 1920 x 1080 composition) where the
    program looks for it. */
inline void installStageSetup()
{
    auto target = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                      .getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (testing_support::dataFile ("stage/AdvancedOutput.xml").copyFileTo (target));
}

/** The whole main window on the display, with the stage at zoom 0.5 and snapping off,
    driven through the window's peer. */
struct MainWindowTest : ::testing::Test
{
    // The window takes the display's focus; tests that rely on it take turns.
    testing_support::DisplayFocusLock focusLock;

    void SetUp() override
    {
        if (withOutputSetup)
            installStageSetup();
        controller = std::make_unique<TavrelController>();
        main = std::make_unique<MainComponent> (controller.get());
        main->setTopLeftPosition (0, 0);
        pointer = std::make_unique<Pointer> (*main);
        stage = dynamic_cast<StageComponent*> (main->zoomport.content.get());
        ASSERT_NE (stage, nullptr);

        controller->snapping = false;
        controller->toolsChanged();
        controller->zoom = 0.5f;
        controller->zoomChanged();
        testing_support::pumpFor (20);
    }

    void TearDown() override
    {
        Pointer::hold ({});
        pointer = nullptr;
        if (main != nullptr)
            main->removeFromDesktop();
        main = nullptr;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        controller = nullptr;
    }

    /** A point of the stage in the window's coordinates. */
    juce::Point<int> at (float stageX, float stageY) const
    {
        return main->getLocalPoint (stage, juce::Point<float> (stageX, stageY)).roundToInt();
    }

    /** A point of the composition (as Resolume gives it) in the window's coordinates. */
    juce::Point<int> atComposition (float x, float y) const
    {
        return at (x + (float) (StageController::stageCentre - 960), y + (float) (StageController::stageCentre - 540));
    }

    /** The selected uids as text, smallest first. */
    juce::String selected() const
    {
        auto sorted = controller->selected;
        sorted.sort();
        juce::StringArray text;
        for (auto uid : sorted)
            text.add (juce::String (uid));
        return text.joinIntoString (" ");
    }

    int undoSteps() const { return controller->undoManager->getUndoDescriptions().size(); }

    juce::String undoName() const { return controller->undoManager->getUndoDescription(); }

    StageItem* itemFor (juce::int64 uid) const
    {
        for (auto* item : stage->items)
            if (item->getComponentID() == juce::String (uid))
                return item;
        return nullptr;
    }

    bool withOutputSetup = true;
    std::unique_ptr<TavrelController> controller;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<Pointer> pointer;
    StageComponent* stage = nullptr;
};

inline juce::String uids (std::initializer_list<juce::int64> list)
{
    juce::StringArray text;
    for (auto uid : list)
        text.add (juce::String (uid));
    return text.joinIntoString (" ");
}
}
