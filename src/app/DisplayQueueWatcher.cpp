// With the framework's X layer, which stands alone here: X's macros clash with our names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/DisplayQueueWatcher.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
#if JUCE_LINUX || JUCE_BSD
// The pace of the timer that stands in for a deleted window's frames.
constexpr int framesPerSecond = 60;

::Display* connectedDisplay()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    return system != nullptr ? system->getDisplay() : nullptr;
}
#endif

bool eventsAreQueued()
{
   #if JUCE_LINUX || JUCE_BSD
    if (auto* display = connectedDisplay())
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        // Not only Xlib's own queue: reading takes in what XCB holds, and what the
        // connection has, without waiting.
        return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAfterReading) > 0;
    }
   #endif
    return false;
}

void handOnQueuedEvents()
{
   #if JUCE_LINUX || JUCE_BSD
    if (auto* display = connectedDisplay())
    {
        int connection = -1;
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            connection = juce::X11Symbols::getInstance()->xConnectionNumber (display);
        }
        // The framework's own handler for the connection, as if it had news.
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
    }
   #endif
}
}

DisplayQueueWatcher::DisplayQueueWatcher (juce::Component* window)
{
    watch (window);
}

DisplayQueueWatcher::~DisplayQueueWatcher()
{
    watch (nullptr);
    cancelPendingUpdate();
}

void DisplayQueueWatcher::watch (juce::Component* window)
{
    stopTimer();

    if (watched != nullptr)
        watched->removeComponentListener (this);

    watched = window;

    if (watched != nullptr)
        watched->addComponentListener (this);

    followPeer();
}

// The window is made anew when its style changes: its frames come from the new one.
// Taken off the desktop, its old window goes without a word, and the new one may be
// made where the old one was in memory: the same address is no proof of being listened
// to, so the listener is added again (the list keeps it once).
void DisplayQueueWatcher::followPeer()
{
    auto* current = watched != nullptr ? watched->getPeer() : nullptr;

    if (current != peer && juce::ComponentPeer::isValidPeer (peer))
        peer->removeVBlankListener (this);

    peer = current;

    if (peer != nullptr)
        peer->addVBlankListener (this);
}

// Handed on in a message of its own: an event may close the window whose frame this is.
void DisplayQueueWatcher::onVBlank()
{
    if (eventsAreQueued())
        triggerAsyncUpdate();
}

void DisplayQueueWatcher::timerCallback()
{
    onVBlank();
}

void DisplayQueueWatcher::handleAsyncUpdate()
{
    handOnQueuedEvents();
}

void DisplayQueueWatcher::componentParentHierarchyChanged (juce::Component&)
{
    followPeer();
}

void DisplayQueueWatcher::componentBeingDeleted (juce::Component&)
{
    watch (nullptr);
   #if JUCE_LINUX || JUCE_BSD
    startTimerHz (framesPerSecond);
   #endif
}
