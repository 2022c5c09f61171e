#pragma once

#include <juce_gui_extra/juce_gui_extra.h>
#include <functional>
#include <string>

namespace testing_support
{
/** The temporary folder that HOME points at for the running test. */
juce::File testHome();

/** Runs the message loop until the condition holds or the time-out passes;
    returns whether the condition held. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

/** Runs the message loop for a while. */
void pumpFor (int milliseconds);

/** Runs body in a child process, so that a fault, a signal or a resource limit ends
    only the child. Empty when the child answered true; otherwise how it ended
    ("answered false", "ended by signal N", ...). */
std::string inChildProcess (const std::function<bool()>& body);

/** What running something cost: how it ended (as inChildProcess says), the wall time, and
    the most memory it held beyond what this process held when it began (resident). */
struct Cost
{
    std::string ended;
    double seconds = 0;
    double peakMiB = 0;
};

/** Runs body in a child process, as inChildProcess does, and measures it. A child that
    runs past the time limit or holds more than the memory limit is ended there ("ran out
    of time", "ran out of memory"): a hang or a runaway read costs the test no more. */
Cost costInChildProcess (const std::function<bool()>& body, double timeLimitSeconds, double memoryLimitMiB);

/** Runs body here and measures it the same way, its peak taken from the process's high
    water mark (reset first). */
Cost costHere (const std::function<bool()>& body);

/** Writes text into a file, creating its folders; fails the test when it can't. */
juce::File writeFixture (const juce::File& file, const juce::String& text);

/** A hand-written fixture file from tests/data. */
juce::File dataFile (const juce::String& relativePath);

/** The number of the display the tests run on: locks and names that each display keeps
    to itself carry it. */
juce::String displayNumber();

/** An exclusive lock that test processes share through a file in a folder open to all
    (/tmp), whichever user made the file first: it is made readable by every user, and
    opened for reading only, which is all a lock needs. Waits for the lock up to the
    time-out, or for ever when that is negative. */
class SharedLock
{
public:
    explicit SharedLock (const juce::File& file, int timeoutMs = -1);
    ~SharedLock();

    bool isHeld() const { return held; }
    /** False when the file could be neither opened nor made. */
    bool fileOpens() const { return fd >= 0; }

private:
    int fd = -1;
    bool held = false;
    JUCE_DECLARE_NON_COPYABLE (SharedLock)
};

/** Held by a test that relies on the X keyboard focus: test processes share one
    display, and two windows taking the focus at once would steal it from each other. */
class DisplayFocusLock
{
public:
    DisplayFocusLock();

private:
    SharedLock lock;
    JUCE_DECLARE_NON_COPYABLE (DisplayFocusLock)
};

/** Brings a window on the desktop to the front with the display's keyboard focus.
    Without a window manager nothing focuses a new window, and the display's focus
    event, which JUCE answers by focusing the window itself, would come at the first
    field that asks for the focus and take it away again: so this waits until the
    display has focused the window and that event has passed. */
bool takeDisplayFocus (juce::Component& window);

/** Paints a component (and its children) into an ARGB image of its size. */
juce::Image paintToImage (juce::Component& component);
}
