#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Sends a press or release of the space bar to a window through the display
    server, so that the framework's record of held keys follows it. */
void sendSpaceKey (juce::Component& window, bool down);
