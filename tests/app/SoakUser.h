// Carries out the soak's action lines (see SoakActions.h) on the program's windows
// through xdotool, and says whether each one was delivered whole.
#pragma once

#include "ProgramDriver.h"
#include "SoakActions.h"

#include <set>

namespace program_driver
{
class SoakUser
{
public:
    SoakUser (XDisplay& display, pid_t program) : x (display), pid (program) {}

    Window mainWindow()
    {
        const auto w = x.findWindow (pid, "Quillmere");
        return w != 0 && x.geometry (w).getWidth() > 400 ? w : 0;
    }

    /** The open dialog, menu or file chooser, if any, with its title. */
    std::pair<Window, juce::String> dialog()
    {
        const auto main = mainWindow();
        for (auto& [w, title] : x.windowsOf (pid))
        {
            const auto area = x.geometry (w);
            if (w != main && title != "Preview" && area.getWidth() > 10 && area.getHeight() > 10)
                return { w, title };
        }
        return { 0, {} };
    }

    /** Carries out one line; false unless all of it was delivered: its window is gone,
        xdotool refused or is missing, or a key would have gone to a window that is not
        the program's (it is then not sent). Pointer positions are kept inside the window.
        Whatever happened, no button or key that the line pressed stays down. */
    bool perform (juce::String line)
    {
        Window target = 0;
        if (line.startsWith ("dialog "))
        {
            target = dialog().first;
            line = line.fromFirstOccurrenceOf ("dialog ", false, false);
        }
        else
        {
            target = mainWindow();
        }
        if (target == 0)
            return false;

        const auto area = x.geometry (target);
        juce::StringArray pending, pressed;
        bool delivered = true;
        for (auto segment : juce::StringArray::fromTokens (line, ";", ""))
        {
            segment = segment.trim();
            auto words = juce::StringArray::fromTokens (segment, " ", "");
            if (words[0] == "keydown" || words[0] == "mousedown")
                pressed.add ((words[0] == "keydown" ? "keyup " : "mouseup ") + words[1]);

            if (words[0] == "key" || words[0] == "keydown" || words[0] == "type")
            {
                // Sent only where the program has the keyboard, never to another window.
                if (! run (pending) || ! x.keysReach (pid))
                {
                    delivered = false;
                    break;
                }
            }

            if (words[0] == "type")
            {
                typed.getFile().replaceWithText (SoakActions::decode (segment.fromFirstOccurrenceOf ("type ", false, false)));
                pending = { "type", "--delay", "12", "--file", typed.getFile().getFullPathName() };
            }
            else if (words[0] == "move")
            {
                const auto inside = juce::Rectangle<int> (area.getWidth() - 1, area.getHeight() - 1)
                                        .getConstrainedPoint ({ words[1].getIntValue(), words[2].getIntValue() });
                pending.addArray (juce::StringArray { "mousemove", "--window", juce::String ((juce::int64) target),
                                                      juce::String (inside.x), juce::String (inside.y) });
            }
            else
            {
                pending.addArray (words);
            }
        }
        delivered = delivered && run (pending);

        if (! delivered)
            for (auto& release : pressed)
                run (juce::StringArray::fromTokens (release, " ", ""));
        return delivered;
    }

private:
    /** Runs what is pending, as one xdotool chain, and empties it. */
    static bool run (juce::StringArray&& arguments) { return run (arguments); }

    static bool run (juce::StringArray& arguments)
    {
        const bool done = arguments.isEmpty() || xdotool (arguments);
        arguments.clear();
        return done;
    }

    XDisplay& x;
    pid_t pid;
    juce::TemporaryFile typed;
};
}
