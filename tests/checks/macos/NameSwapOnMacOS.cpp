// The name swap's macOS branch, built here against the macOS prototype of renamex_np
// (stdio.h beside this file). Compiled only; a call in another form fails the build.
#include <juce_core/juce_core.h>

#undef JUCE_LINUX
#define JUCE_MAC 1

#include "updates/NameSwap.cpp"
