#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Sends a press or release of a key, named as the display server names it ("space",
    "Left", "equal", "Control_L"), to a window through the display server, so that the
    framework's record of held keys follows it. */
void sendKey (juce::Component& window, const char* keyName, bool down);

/** Sends a press or release of the space bar. */
void sendSpaceKey (juce::Component& window, bool down);
