// Kept apart: X's headers define names that clash with ours.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "XRequests.h"

namespace bench_x
{
unsigned long requestsSent()
{
   #if JUCE_LINUX || JUCE_BSD
    // Looks the window system up without creating it, so a reading before any window exists opens
    // no connection and returns 0.
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;

    if (display == nullptr)
        return 0;

    // Read under the framework's X lock, as other threads may send requests on the same
    // connection.
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    return NextRequest (display);
   #else
    return 0;
   #endif
}
}
