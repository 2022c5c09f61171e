#pragma once

#include <functional>
#include <memory>

/** Turns SIGTERM (logout, kill), SIGINT (Ctrl+C) and SIGHUP (a closed terminal) into
    one quit request on the message thread. JUCE's own SIGINT handler, which quits at
    once without writing pending changes, is replaced. The handler only writes to a
    pipe; a thread that sleeps on it posts onQuit, so nothing polls meanwhile. Signals
    are watched for as long as the returned object lives. */
std::shared_ptr<void> watchForQuitSignal (std::function<void()> onQuit);
