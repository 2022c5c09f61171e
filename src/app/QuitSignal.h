#pragma once

#include <juce_events/juce_events.h>
#include <functional>
#include <memory>

/** Turns SIGTERM (logout, kill), SIGINT (Ctrl+C) and SIGHUP (a closed terminal) into
    one quit request on the message thread. JUCE's own SIGINT handler, which quits at
    once without writing pending changes, is replaced. The handler only sets a flag;
    the returned timer polls it and calls onQuit. */
std::unique_ptr<juce::Timer> watchForQuitSignal (std::function<void()> onQuit);
