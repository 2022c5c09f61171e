// With the framework's X layer, which stands alone here: X's macros clash with our names.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/DisplayQueueWatcher.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

DisplayQueueWatcher::DisplayQueueWatcher()
{
   #if JUCE_LINUX || JUCE_BSD
    startTimer (15);
   #endif
}

DisplayQueueWatcher::~DisplayQueueWatcher()
{
    stopTimer();
}

void DisplayQueueWatcher::timerCallback()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    int connection = -1;
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        auto& x = *juce::X11Symbols::getInstance();
        if (x.xEventsQueued (display, QueuedAlready) == 0)
            return;
        connection = x.xConnectionNumber (display);
    }

    // The framework's own handler for the connection, as if it had news.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
   #endif
}
