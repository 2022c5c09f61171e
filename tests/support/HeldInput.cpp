// X11's headers stand apart from the framework's here: their macros would clash.
#include "HeldInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace testing_support
{
namespace
{
// Keycodes and button numbers found down; describe joins them as "key N, button M".
struct Held
{
    std::vector<int> keys, buttons;

    bool empty() const { return keys.empty() && buttons.empty(); }

    std::string describe() const
    {
        std::string text;
        for (auto key : keys)
            text += (text.empty() ? "" : ", ") + std::string ("key ") + std::to_string (key);
        for (auto button : buttons)
            text += (text.empty() ? "" : ", ") + std::string ("button ") + std::to_string (button);
        return text;
    }
};

Held heldOn (Display* display)
{
    Held held;
    // XQueryKeymap fills 32 bytes, one bit per keycode 0–255; for example, code 10 is bit 2 of
    // byte 1.
    char keys[32] {};
    XQueryKeymap (display, keys);
    for (int code = 0; code < 256; ++code)
        if ((keys[code / 8] & (1 << (code % 8))) != 0)
            held.keys.push_back (code);

    Window root, child;
    int x, y, windowX, windowY;
    unsigned int mask = 0;
    XQueryPointer (display, DefaultRootWindow (display), &root, &child, &x, &y, &windowX, &windowY, &mask);
    // Button1Mask shifted by button − 1 covers buttons 1 to 5.
    for (unsigned int button = 1; button <= 5; ++button)
        if ((mask & (Button1Mask << (button - 1))) != 0)
            held.buttons.push_back ((int) button);

    return held;
}
}

// Returns what was held before the release, or empty when nothing was held or nothing could be
// done; stillHeld receives what remains down afterwards, or the reason for failing.
std::string releaseHeldInput (std::string& stillHeld)
{
    stillHeld.clear();
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        stillHeld = "no X server answers on the display";
        return {};
    }

    int event, error, major, minor;
    const auto before = heldOn (display);
    // XTEST is needed only when something is held.
    if (! before.empty() && ! XTestQueryExtension (display, &event, &error, &major, &minor))
    {
        stillHeld = before.describe() + " (the server has no XTEST to let go of them with)";
        XCloseDisplay (display);
        return {};
    }

    for (auto key : before.keys)
        XTestFakeKeyEvent (display, (unsigned int) key, False, CurrentTime);
    for (auto button : before.buttons)
        XTestFakeButtonEvent (display, (unsigned int) button, False, CurrentTime);
    // Waits for the server to handle the fake releases before the state is read again.
    XSync (display, False);

    stillHeld = heldOn (display).describe();
    XCloseDisplay (display);
    return before.describe();
}
}
