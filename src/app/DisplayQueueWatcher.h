#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** On X11 the framework reads the display's events when its connection has news, but a
    round trip (a repaint's, a pointer query's, or the GL driver's on its render thread)
    takes the events that came meanwhile into a queue, Xlib's or XCB's, where they would
    wait for the next input: a click for as long as the pointer stays still. While this
    watches a window, such events are handed on at that window's next frame. It looks
    when the framework wakes to paint the window anyway, so it never wakes the program
    itself. Elsewhere it does nothing. */
class DisplayQueueWatcher : private juce::ComponentListener,
                            private juce::ComponentPeer::VBlankListener,
                            private juce::AsyncUpdater,
                            private juce::Timer
{
public:
    DisplayQueueWatcher() = default;
    explicit DisplayQueueWatcher (juce::Component* window);
    ~DisplayQueueWatcher() override;

    /** Watches at the frames of this window from now on, also when the window is made
        anew; none stops watching. A window deleted meanwhile is let go, and until the
        next one is given the watcher looks on a timer of its own, at a frame's pace:
        the program's other windows (a question that outlives the window) share the queue. */
    void watch (juce::Component* window);

private:
    void onVBlank() override;
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void followPeer();

    juce::Component* watched = nullptr;
    juce::ComponentPeer* peer = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DisplayQueueWatcher)
};
