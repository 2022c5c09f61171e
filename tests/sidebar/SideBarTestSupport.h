#pragma once

#include "TestHelpers.h"
#include "app/MainComponent.h"
#include "controllers/TavrelController.h"
#include "look/DialogManager.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace sidebar_tests
{
/** Two screens, "Left" (L1 2001, L2 2002) and "Right" (R1 2003, R2 2004). */
inline juce::File resolumeSetupFile()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
}

/** The setup text as a test wants it, from the fixture's. */
using SetupEdit = std::function<juce::String (const juce::String&)>;

inline void installResolumeSetup (const SetupEdit& edit = {})
{
    auto target = resolumeSetupFile();
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    const auto text = testing_support::dataFile ("sidebar/AdvancedOutput.xml").loadFileAsString();
    ASSERT_TRUE (target.replaceWithText (edit ? edit (text) : text));
}

inline void closeDialogs()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    testing_support::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);
    testing_support::pumpFor (20);
    DialogManager::getInstance()->currentMessage.clear();
}

inline DialogComponent* showingDialog()
{
    auto* manager = juce::ModalComponentManager::getInstance();
    return manager->getNumModalComponents() > 0 ? dynamic_cast<DialogComponent*> (manager->getModalComponent (0)) : nullptr;
}

/** Sends mouse events through the window's peer, as the system does, on a clock of
    its own so that a quick click is never taken for a long press. */
class Mouse
{
public:
    explicit Mouse (juce::Component& window) : top (window) {}

    /** A test that stopped half way must not leave the button down for the next one. */
    ~Mouse()
    {
        if (down)
            release (top, {});

        juce::ModifierKeys::currentModifiers = {};
    }

    void press (juce::Component& target, juce::Point<int> at, juce::ModifierKeys::Flags keyFlags = {}, bool right = false)
    {
        keys = juce::ModifierKeys (keyFlags);
        button = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        send (target, at, keys.withFlags (button));
        down = true;
    }

    void dragTo (juce::Component& target, juce::Point<int> at) { send (target, at, keys.withFlags (button)); }

    void release (juce::Component& target, juce::Point<int> at)
    {
        send (target, at, keys);
        down = false;
        now += 1000; // no double clicks
    }

    void click (juce::Component& target, juce::ModifierKeys::Flags keyFlags = {}, bool right = false)
    {
        const auto centre = target.getLocalBounds().getCentre();
        press (target, centre, keyFlags, right);
        release (target, centre);
    }

    /** Presses on from, drags in steps to to (both in target's coordinates) and releases. */
    void drag (juce::Component& from, juce::Point<int> start, juce::Component& to, juce::Point<int> end,
               juce::ModifierKeys::Flags keyFlags = {})
    {
        press (from, start, keyFlags);
        const auto a = top.getLocalPoint (&from, start);
        const auto b = top.getLocalPoint (&to, end);

        for (int i = 1; i <= 4; ++i)
            dragTo (top, a + (b - a) * i / 4);

        release (top, b);
    }

private:
    void send (juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods)
    {
        auto* peer = top.getPeer();
        ASSERT_NE (peer, nullptr);
        now += 10;
        juce::ModifierKeys::currentModifiers = mods;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                top.getLocalPoint (&target, at).toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    }

    juce::Component& top;
    juce::ModifierKeys keys;
    juce::ModifierKeys::Flags button = juce::ModifierKeys::leftButtonModifier;
    bool down = false;

    // One clock for every test of the process: the mouse source remembers the last events.
    static inline juce::int64 now = juce::Time::currentTimeMillis();
};

/** The controller on a temporary HOME with the two-screen setup, and the main
    component in a window of its own. */
class SideBarTest : public ::testing::Test
{
protected:
    explicit SideBarTest (const SetupEdit& editSetup = {})
    {
        installResolumeSetup (editSetup);
        controller = std::make_unique<TavrelController>();
        main = std::make_unique<MainComponent> (controller.get());
        main->addToDesktop (0);
        main->setVisible (true);
        mouseDriver = std::make_unique<Mouse> (*main);
    }

    ~SideBarTest() override
    {
        closeDialogs();
        mouseDriver = nullptr;
        main = nullptr;
        controller = nullptr;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    SideBarComponent& sideBar() { return main->sideBar; }
    Mouse& mouse() { return *mouseDriver; }

    juce::TextButton& tab (const juce::String& label)
    {
        for (auto* t : sideBar().tabs)
            if (t->getButtonText() == label)
                return *t;

        ADD_FAILURE() << "no tab " << label;
        return *sideBar().tabs.getFirst();
    }

    juce::Component* shownPanel() { return sideBar().panelHolder.getChildComponent (0); }

    int tabsOn()
    {
        int on = 0;
        for (auto* t : sideBar().tabs)
            on += t->getToggleState() ? 1 : 0;
        return on;
    }

    int undoSteps() const { return controller->undoManager->getUndoDescriptions().size(); }
    juce::String lastStep() const { return controller->undoManager->getUndoDescription(); }

    std::unique_ptr<TavrelController> controller;
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<Mouse> mouseDriver;
};
}
