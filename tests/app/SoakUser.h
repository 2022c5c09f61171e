// Carries out the soak's action lines (see SoakActions.h) on the program's windows
// through xdotool, and says whether each one was delivered whole.
#pragma once

#include "ProgramDriver.h"
#include "SoakActions.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace program_driver
{
/** What became of one line of input. */
enum class Delivery
{
    delivered, // all of it reached the window it was for
    lost,      // some or all of it did not
    notSent    // its window was gone before any of its keys or buttons went out
};

class SoakUser
{
public:
    SoakUser (XDisplay& display, pid_t program) : x (display), pid (program) {}

    Window mainWindow() { return sizedMainWindow (x, pid); }

    /** The open dialog, menu or file chooser, if any, with its title: of several (a question
        over a file chooser, a menu over a dialog), the front one of those the keys go to,
        or else the one in front. */
    std::pair<Window, juce::String> dialog()
    {
        const auto main = mainWindow();
        std::pair<Window, juce::String> front { 0, {} }, withKeys { 0, {} };
        // The windows come bottom first, as they are stacked.
        for (auto& [w, title] : x.windowsOf (pid))
        {
            const auto area = x.geometry (w);
            if (w == main || title == "Preview" || area.getWidth() <= 10 || area.getHeight() <= 10)
                continue;
            // A question can end up behind the file chooser it asks about, and still have the keys.
            if (keysReach (w))
                withKeys = { w, title };
            front = { w, title };
        }
        return withKeys.first != 0 ? withKeys : front;
    }

    /** Where the program's other windows lie over the window, in its own coordinates: of
        those larger than `side` both ways. */
    juce::RectangleList<int> areasOver (Window w, int side = 0)
    {
        const auto area = x.geometry (w);
        juce::RectangleList<int> over;
        bool above = false;
        // The windows come bottom first, as they are stacked; those inside it are its own.
        for (auto& [other, title] : x.windowsOf (pid))
        {
            const auto otherArea = x.geometry (other);
            if (above && otherArea.getWidth() > side && otherArea.getHeight() > side && ! x.isWithin (other, w))
                over.add (otherArea.getIntersection (area) - area.getPosition());
            above = above || other == w;
        }
        over.consolidate();
        return over;
    }

    /** Whether another window of the program lies over part of the window; not a sliver
        of a shadow. */
    bool covered (Window w) { return ! areasOver (w, 10).isEmpty(); }

    /** Whether keys typed now reach the window. A menu never takes the keyboard: while one
        is open, the program's window that holds it hands it the keys, so they reach the menu
        and not that window. */
    bool keysReach (Window w)
    {
        const auto windows = x.windowsOf (pid);
        if (std::none_of (windows.begin(), windows.end(), [&] (auto& window) { return isMenu (window.first); }))
            return x.keysReach (w);
        // Under a window manager the window with the keyboard is its frame, no window of the
        // program's: the program holds the keyboard when a window of its own has it.
        return isMenu (w) && std::any_of (windows.begin(), windows.end(), [&] (auto& window) { return x.keysReach (window.first); });
    }

    /** Whether the window is a menu: one the window manager leaves alone that does not hold
        the keyboard, which the program's dialogs, alike otherwise, take as they open. Not a
        sliver of a menu's shadow, nor the framework's hidden helper. */
    bool isMenu (Window w)
    {
        const auto area = x.geometry (w);
        return x.isOverrideRedirect (w) && ! x.keysReach (w) && area.getWidth() > 10 && area.getHeight() > 10;
    }

    /** Carries out one line; lost unless all of it was delivered: its window is gone,
        xdotool refused or is missing, or a key or button would have gone to a window other
        than the line's own (it is then not sent). Not sent when its window was gone before
        any of its keys or buttons went out. Pointer positions are kept inside the window.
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
        lastForAMenu = target != 0 && isMenu (target);
        if (target == 0)
            return Delivery::notSent;

        const auto area = x.geometry (target);
        juce::StringArray pending, pressed;
        bool delivered = true, sent = false;
        for (auto segment : juce::StringArray::fromTokens (line, ";", ""))
        {
            segment = segment.trim();
            auto words = juce::StringArray::fromTokens (segment, " ", "");
            if (words[0] == "keydown" || words[0] == "mousedown")
                pressed.add ((words[0] == "keydown" ? "keyup " : "mouseup ") + words[1]);

            // Keys are sent only while the target has the keyboard (a menu, while the program
            // holds it), and buttons only where it is under the pointer: never to another
            // program, nor to another window of this one (a dialog that took the keyboard, a
            // popup over the spot).
            const bool key = words[0] == "key" || words[0] == "keydown" || words[0] == "type";
            const bool button = words[0] == "click" || words[0] == "mousedown";
            if ((key || button) && (! run (pending) || ! (key ? keysReach (target) : x.pointerReaches (target))))
            {
                delivered = false;
                break;
            }
            sent = sent || key || button;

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
        // A dialog can close between the look for it and the line: nothing reached the program.
        if (! delivered && ! sent && ! x.isViewable (target))
            return Delivery::notSent;
        return delivered ? Delivery::delivered : Delivery::lost;
    }

    /** Whether the last line performed was for a menu. */
    bool lastLineWasForAMenu() const { return lastForAMenu; }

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
    bool lastForAMenu = false;
};
/** Counts the soak's lines as they are delivered, lost or not sent, by kind of action,
    and says whether enough of them reached the program. */
class SoakTally
{
public:
    /** A kind is judged on its own once this many of its lines were sent: it fails when
        more than half of them were lost. Lines are lost now and then by chance (a click
        that opens a popup over the next spot): too seldom to lose most of a kind, where
        input that can't reach its window loses all of it (see TESTING.md). */
    static constexpr int enoughToJudgeAKind = 3;

    /** The soak fails when more than this share of all lines sent, in percent, were lost:
        by chance one run in 100 000 (see TESTING.md). */
    static constexpr int mostLostOfAll = 10;

    /** The kind of action a line carries out: "click", "drag", "wheel", "typing" or
        "key", a click or wheel turn with a key held down " with a modifier" after it, and
        "dialog " before it for a line acting on a dialog, or "menu " on a menu. */
    static juce::String kindOf (const juce::String& line, bool forAMenu = false)
    {
        if (line.startsWith ("dialog "))
            return (forAMenu ? "menu " : "dialog ") + kindOf (line.fromFirstOccurrenceOf ("dialog ", false, false));
        if (line.contains ("type "))
            return "typing";
        if (line.contains ("mousedown"))
            return "drag";
        // The button is the click's last word: a modifier's keyup may follow it on the line.
        bool modifier = false;
        for (auto& segment : juce::StringArray::fromTokens (line, ";", ""))
        {
            const auto words = juce::StringArray::fromTokens (segment.trim(), " ", "");
            modifier = modifier || words[0] == "keydown";
            if (words[0] == "click")
                return (words[words.size() - 1] == "4" || words[words.size() - 1] == "5" ? "wheel" : "click")
                       + juce::String (modifier ? " with a modifier" : "");
        }
        return "key";
    }

    void count (const juce::String& line, Delivery delivery, bool forAMenu = false)
    {
        auto& kind = kinds[kindOf (line, forAMenu)];
        kind.notSent += delivery == Delivery::notSent ? 1 : 0;
        kind.sent += delivery == Delivery::notSent ? 0 : 1;
        kind.delivered += delivery == Delivery::delivered ? 1 : 0;
    }

    /** Each kind with its lines delivered and sent, and those not sent. */
    juce::String summary() const
    {
        juce::StringArray parts;
        for (auto& [name, kind] : kinds)
            parts.add (name + " " + juce::String (kind.delivered) + " of " + juce::String (kind.sent)
                       + (kind.notSent > 0 ? " (" + juce::String (kind.notSent) + " not sent)" : juce::String()));
        return parts.joinIntoString (", ");
    }

    /** Whether every line counted was delivered. */
    bool allDelivered() const
    {
        return std::all_of (kinds.begin(), kinds.end(), [] (auto& kind) { return kind.second.delivered == kind.second.sent
                                                                                  && kind.second.notSent == 0; });
    }

    /** Why the input did not reach the program; empty when it did. */
    juce::String failure() const
    {
        Kind all;
        for (auto& [name, kind] : kinds)
        {
            all.sent += kind.sent;
            all.delivered += kind.delivered;
            all.notSent += kind.notSent;
        }
        juce::StringArray problems;
        if ((all.sent - all.delivered) * 100 > all.sent * mostLostOfAll)
            problems.add ("only " + juce::String (all.delivered) + " of " + juce::String (all.sent) + " actions sent were delivered");
        // A dialog that closes just before its line is rare; windows that keep going from
        // under the input are a fault of their own.
        if (all.notSent * 100 > (all.sent + all.notSent) * 5)
            problems.add (juce::String (all.notSent) + " of " + juce::String (all.sent + all.notSent)
                          + " actions could not be sent: their window was gone");
        for (auto& [name, kind] : kinds)
            if (kind.sent >= enoughToJudgeAKind && (kind.sent - kind.delivered) * 2 > kind.sent)
                problems.add ("most of the " + name + " lines were lost: " + juce::String (kind.delivered) + " of "
                              + juce::String (kind.sent) + " delivered");
        return problems.joinIntoString ("; ");
    }

private:
    struct Kind
    {
        int sent = 0, delivered = 0, notSent = 0;
    };

    std::map<juce::String, Kind> kinds;
};

/** One play of a replay: whether the fault it was made for came back, and what became of
    its lines. */
struct ReplayPlay
{
    bool faultCameBack = false;
    SoakTally tally;
};

/** Plays a replay of a fault a soak found until all its lines arrived, at most `tries`
    times: a replay shows its fault stays away only when its input reached the program.
    Empty when a play had every line arrive and no fault; else why not. */
inline juce::String replayVerdict (int tries, const std::function<ReplayPlay()>& play)
{
    juce::StringArray plays;
    for (int attempt = 0; attempt < tries; ++attempt)
    {
        const auto played = play();
        if (played.faultCameBack)
            return "the fault came back";
        if (played.tally.allDelivered())
            return {};
        plays.add (played.tally.summary());
    }
    return "its actions did not all arrive in " + juce::String (tries) + " plays: " + plays.joinIntoString ("; ");
}
}
