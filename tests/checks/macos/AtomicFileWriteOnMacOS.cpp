// The atomic write's macOS branch, built here against the macOS prototypes of the calls
// that differ (sys/xattr.h and sys/acl.h beside this file): the program targets macOS,
// which can't be built for on this machine. Compiled only; a call in the Linux form fails the build.
#include <juce_core/juce_core.h>

#undef JUCE_LINUX
#define JUCE_MAC 1

#include "document/AtomicFileWrite.cpp"
