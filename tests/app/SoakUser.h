// Carries out the soak's action lines (see SoakActions.h) on the program's windows
// through xdotool, and says whether each one was delivered whole.
#pragma once

#include "ProgramDriver.h"
#include "SoakActions.h"

#include <map>
#include <set>

namespace program_driver
{
/** What became of one line of input. */
enum class Delivery
{
    delivered, // all of it reached the window it was for
    lost       // some or all of it did not
};

class SoakUser
{
public:
    SoakUser (XDisplay& display, pid_t program) : x (display), pid (program) {}

    Window mainWindow() { return sizedMainWindow (x, pid); }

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

    /** Carries out one line; lost unless all of it was delivered: its window is gone,
        xdotool refused or is missing, or a key or button would have gone to a window other
        than the line's own (it is then not sent). Pointer positions are kept inside the window.
        Whatever happened, no button or key that the line pressed stays down. */
    Delivery perform (juce::String line)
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
            return Delivery::lost;

        const auto area = x.geometry (target);
        juce::StringArray pending, pressed;
        bool delivered = true;
        for (auto segment : juce::StringArray::fromTokens (line, ";", ""))
        {
            segment = segment.trim();
            auto words = juce::StringArray::fromTokens (segment, " ", "");
            if (words[0] == "keydown" || words[0] == "mousedown")
                pressed.add ((words[0] == "keydown" ? "keyup " : "mouseup ") + words[1]);

            // Keys are sent only while the target has the keyboard, and buttons only where
            // it is under the pointer: never to another program, nor to another window of
            // this one (a dialog that took the keyboard, a popup over the spot).
            const bool key = words[0] == "key" || words[0] == "keydown" || words[0] == "type";
            const bool button = words[0] == "click" || words[0] == "mousedown";
            if ((key || button) && (! run (pending) || ! (key ? x.keysReach (target) : x.pointerReaches (target))))
            {
                delivered = false;
                break;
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
        return delivered ? Delivery::delivered : Delivery::lost;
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
/** Counts the soak's lines as they are delivered or lost, by kind of action, and says
    whether enough of them reached the program. */
class SoakTally
{
public:
    /** The kind of action a line carries out: "click", "drag", "wheel", "typing" or
        "key", with "dialog " before it for a line acting on a dialog. */
    static juce::String kindOf (const juce::String& line)
    {
        if (line.startsWith ("dialog "))
            return "dialog " + kindOf (line.fromFirstOccurrenceOf ("dialog ", false, false));
        if (line.contains ("type "))
            return "typing";
        if (line.contains ("mousedown"))
            return "drag";
        // The button is the click's last word: a modifier's keyup may follow it on the line.
        for (auto& segment : juce::StringArray::fromTokens (line, ";", ""))
        {
            const auto words = juce::StringArray::fromTokens (segment.trim(), " ", "");
            if (words[0] == "click")
                return words[words.size() - 1] == "4" || words[words.size() - 1] == "5" ? "wheel" : "click";
        }
        return "key";
    }

    void count (const juce::String& line, Delivery delivery)
    {
        auto& kind = kinds[kindOf (line)];
        ++kind.attempted;
        kind.delivered += delivery == Delivery::delivered ? 1 : 0;
    }

    /** Each kind with its lines delivered and attempted. */
    juce::String summary() const
    {
        juce::StringArray parts;
        for (auto& [name, kind] : kinds)
            parts.add (name + " " + juce::String (kind.delivered) + " of " + juce::String (kind.attempted));
        return parts.joinIntoString (", ");
    }

    /** Why the input did not reach the program; empty when it did. A line is lost now
        and then when a dialog closes or the focus moves under it, never many. */
    juce::String failure() const
    {
        int attempted = 0, delivered = 0;
        for (auto& [name, kind] : kinds)
        {
            attempted += kind.attempted;
            delivered += kind.delivered;
        }
        juce::StringArray problems;
        if (delivered * 100 < attempted * 95)
            problems.add ("only " + juce::String (delivered) + " of " + juce::String (attempted) + " actions were delivered");
        // However rare a kind, it must arrive: one that never does is input that the
        // program can't receive, not a line lost by chance.
        for (auto& [name, kind] : kinds)
            if (kind.delivered == 0)
                problems.add ("no " + name + " was delivered (" + juce::String (kind.attempted) + " tried)");
        return problems.joinIntoString ("; ");
    }

private:
    struct Kind
    {
        int attempted = 0, delivered = 0;
    };

    std::map<juce::String, Kind> kinds;
};
}
