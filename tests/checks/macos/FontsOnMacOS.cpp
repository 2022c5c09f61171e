// The glyph check's macOS branch, built here against the Core Text and Core Foundation
// prototypes beside this file: the program targets macOS, which can't be built for on
// this machine. Compiled only.
#include <juce_gui_basics/juce_gui_basics.h>

#undef JUCE_LINUX
#define JUCE_MAC 1

#include "look/Fonts.cpp"
