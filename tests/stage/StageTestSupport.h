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
