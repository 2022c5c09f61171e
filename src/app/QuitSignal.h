#pragma once

#include <juce_events/juce_events.h>
#include <functional>
#include <memory>

/** Turns SIGTERM (logout, kill) into a quit request on the message thread.
    The handler only sets a flag; the returned timer polls it and calls onQuit. */
std::unique_ptr<juce::Timer> watchForQuitSignal (std::function<void()> onQuit);
