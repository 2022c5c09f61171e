/*
 * Drives a real desktop window through its ComponentPeer, so tests reach components by the same
 * mouse, wheel and key paths that windowing-system events take. press, drag and release record the
 * held buttons in held and pass them to mouse. mouse merges them with the keyboard modifiers in
 * keys, sets the global current modifiers and stores the event time that wheel later advances. key
 * sets the current modifiers only while the peer handles the key press. The destructor clears the
 * children and the global modifiers, so no held state reaches later tests.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A desktop window at the screen's origin that takes mouse, wheel and key events
    through its peer, as the windowing system would deliver them. */
struct PeerWindow
{
    PeerWindow (int width, int height)
    {
        window.setBounds (0, 0, width, height);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
    }

    ~PeerWindow()
    {
        window.removeAllChildren();
        /* The current modifiers are process-wide, so a button or key left held here would still
           count in the next test. */
        juce::ModifierKeys::currentModifiers = {};
    }

    juce::ComponentPeer& peer() { return *window.getPeer(); }

    /** The buttons held after the event; the keyboard modifiers are kept apart. */
    void mouse (juce::Point<float> position, juce::ModifierKeys buttons, juce::int64 at)
    {
        /* The button flags are added to the keyboard flags in keys. For example, Shift in keys and
           a left press give Shift plus left. */
        const auto mods = keys.withFlags (buttons.getRawFlags());
        juce::ModifierKeys::currentModifiers = mods;
        time = at;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, at);
    }

    void press (juce::Point<float> p, juce::int64 at, int button = juce::ModifierKeys::leftButtonModifier)
    {
        held = juce::ModifierKeys (button);
        mouse (p, held, at);
    }

    void drag (juce::Point<float> p, juce::int64 at) { mouse (p, held, at); }

    void release (juce::Point<float> p, juce::int64 at)
    {
        held = {};
        mouse (p, held, at);
    }

    void wheel (juce::Point<float> p, float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        /* The wheel event has no time of its own, so it is stamped 100 after the last event and
           times keep rising. */
        time += 100;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, time, details);
    }

    bool key (const juce::KeyPress& k)
    {
        juce::ModifierKeys::currentModifiers = k.getModifiers();
        const bool used = peer().handleKeyPress (k);
        juce::ModifierKeys::currentModifiers = {};
        return used;
    }

    juce::Component window;
    juce::ModifierKeys keys, held;
    juce::int64 time = 1000;
};
