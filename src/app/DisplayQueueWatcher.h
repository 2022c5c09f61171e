#pragma once

#include <juce_events/juce_events.h>

/** On X11 the framework reads the display's events when its connection has news, but its
    own round trips (a repaint's, a pointer query's) take the events that came meanwhile
    into Xlib's queue, where they would wait for the next input: a click for as long as
    the pointer stays still. While this lives, such events are handed on within a frame.
    Elsewhere it does nothing. */
class DisplayQueueWatcher : private juce::Timer
{
public:
    DisplayQueueWatcher();
    ~DisplayQueueWatcher() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (DisplayQueueWatcher)
};
