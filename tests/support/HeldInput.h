#pragma once

#include <string>

namespace testing_support
{
/** Lets go of every key and button held down on the display that DISPLAY names, as a
    client that ended in the middle of a drag leaves them on a server that never resets.
    Returns what it let go of ("key 50, button 1"; empty for nothing). Sets stillHeld
    to what is down even after that (a key a person holds on a real display), or to
    why the display could not be asked. */
std::string releaseHeldInput (std::string& stillHeld);
}
