// Seeded random user input for the soak test. Each action is one line of text, so
// that a run can be written down and played again: segments separated by " ; ", each
// an xdotool command, where "move x y" moves the pointer inside the target window and
// "type text" (always last) types the text. A line starting with "dialog" acts on the
// program's open dialog or menu instead of the main window.
#pragma once

#include "GeneratedShow.h"

#include <random>

namespace program_driver
{
/** Where the things a random click seldom finds lie in a main window of this size,
    with the stage fitted to the show the way the program fits it at start. */
struct SoakTargets
{
    SoakTargets (juce::Rectangle<int> window, const GeneratedShow& show)
        : width (window.getWidth()), height (window.getHeight())
    {
        const auto content = show.content();
        const auto factor = (float) (92680 / std::max (1, content.getWidth()));
        zoom = (float) width / 92680.0f * factor * 0.75f;
        for (auto& slice : show.slices)
            stagePoints.add (onStage (slice.input.getCentre()), onStage (slice.input.getTopLeft()),
                             onStage (slice.input.getBottomRight()));
        for (auto& look : show.looks)
            for (auto& focal : look.focals)
                stagePoints.add (onStage (focal.area.getCentre()), onStage (focal.area.getTopLeft()),
                                 onStage (focal.area.getBottomRight()), onStage (focal.area.getTopRight()));
        rows = 0;
        for (auto& look : show.looks)
            rows += 1 + (int) look.focals.size();
    }

    juce::Point<int> onStage (juce::Point<int> composition) const
    {
        const juce::Point<float> centre (width * 0.5f, toolBar + (height - toolBar) * 0.5f);
        return (centre + (composition.toFloat() - juce::Point<float> (960.0f, 540.0f)) * zoom).roundToInt();
    }

    int inspectorX() const { return width - 350; }

    static constexpr int toolBar = 50;
    int width, height, rows;
    float zoom;
    juce::Array<juce::Point<int>> stagePoints;
};

class SoakActions
{
public:
    SoakActions (std::uint32_t seed, SoakTargets where) : random (seed), targets (std::move (where)) {}

    /** The next action for the main window, pressed where it shows: `over` is where the
        program's other windows (the preview) lie over it, and would take the press. */
    juce::String next (const juce::RectangleList<int>& over = {})
    {
        hidden = over;
        // Of a main window covered whole, only the keys reach it.
        if (! hidden.isEmpty() && shown().isEmpty())
            return key();
        const int roll = between (0, 99);
        if (roll < 20) return click (whereShown ([this] { return anywhere(); }), "1");
        if (roll < 36) return click (whereShown ([this] { return control(); }), "1");
        if (roll < 44) return modifiedClick();
        if (roll < 48) return click (whereShown ([this] { return between (0, 1) ? stagePoint() : panelPoint(); }), "3");
        if (roll < 51) return moveTo (whereShown ([this] { return control(); })) + " ; click --repeat 2 --delay 90 1";
        if (roll < 63) return drag ("1", between (0, 2) == 0);
        if (roll < 66) return drag ("2", true);
        if (roll < 68) return "keydown space ; " + drag ("1", true) + " ; keyup space";
        if (roll < 74) return wheel();
        if (roll < 84) return typeIntoField();
        if (roll < 99) return key();
        return "key ctrl+shift+s ctrl+shift+c ctrl+shift+a";
    }

    /** Whether to deal with the dialog or menu open for that many actions now, as a user
        soon does, rather than click past it. */
    bool attendTo (int openFor) { return between (0, 9) < 5 + openFor; }

    /** A click on the main window past the open dialog or menu, as a user who leaves it
        does, where the main window shows: `over` is where the program's other windows lie
        over it (a key now would go to the dialog or menu instead). Empty when they leave
        none of it to click. */
    juce::String clickPast (const juce::RectangleList<int>& over)
    {
        hidden = over;
        if (shown().isEmpty())
            return {};
        return click (whereShown ([this] { return between (0, 1) ? anywhere() : control(); }), "1");
    }

    /** An action for the dialog, menu or file chooser of that title and size that is open;
        only keys for one that another window of the program lies over. */
    juce::String forDialog (const juce::String& title, juce::Rectangle<int> area, bool covered = false)
    {
        // File choosers only get a plain name typed, so nothing is written outside the test's home.
        if (title.startsWith ("Load") || title.startsWith ("Save"))
            return between (0, 1) ? "dialog key Escape"
                                  : "dialog type " + encode (pickOf ({ "NewQuillmereDocument.xml", "Soak.xml", "Soak 2.xml", "nothing.png", "x" }))
                                        + "\n" + "dialog key Return";
        const int roll = between (0, 9);
        if (roll < 3 || covered) return "dialog key " + pickOf ({ "Escape", "Return", "Down Return", "Tab space" });
        // Mostly the bottom quarter, where the buttons are; five pixels in from the edges,
        // or half the side of a window smaller than that.
        const auto margin = [] (int side) { return std::min (5, (side - 1) / 2); };
        const int bottom = area.getHeight() - margin (area.getHeight()), right = area.getWidth() - margin (area.getWidth());
        const int y = between (roll < 7 ? std::min (area.getHeight() * 3 / 4, bottom) : margin (area.getHeight()), bottom);
        return "dialog move " + juce::String (between (margin (area.getWidth()), right)) + " " + juce::String (y) + " ; click 1";
    }

    /** Text with spaces, separators or line ends in it, made safe for one segment. */
    static juce::String encode (const juce::String& text)
    {
        return text.replace ("%", "%25").replace (";", "%3B").replace ("\n", "%0A");
    }

    static juce::String decode (const juce::String& text)
    {
        return text.replace ("%0A", "\n").replace ("%3B", ";").replace ("%25", "%");
    }

private:
    juce::RectangleList<int> shown() const
    {
        juce::RectangleList<int> area (juce::Rectangle<int> (targets.width, targets.height));
        area.subtract (hidden);
        return area;
    }

    /** A point `pick` gives where the main window shows, or of a main window all but
        covered, any pixel of what shows, each alike. Kept inside the window, as the line
        is carried out. */
    template <typename Pick>
    juce::Point<int> whereShown (Pick&& pick)
    {
        if (hidden.isEmpty())
            return pick();
        const auto area = shown();
        const juce::Rectangle<int> window (targets.width - 1, targets.height - 1);
        for (int attempt = 0; attempt < 20; ++attempt)
            if (const auto p = window.getConstrainedPoint (pick()); area.containsPoint (p))
                return p;
        int pixels = 0;
        for (auto& r : area)
            pixels += r.getWidth() * r.getHeight();
        auto pixel = between (0, pixels - 1);
        for (auto& r : area)
        {
            if (pixel < r.getWidth() * r.getHeight())
                return r.getPosition() + juce::Point<int> (pixel % r.getWidth(), pixel / r.getWidth());
            pixel -= r.getWidth() * r.getHeight();
        }
        return pick();
    }

    // A range a small window leaves empty is its low end: an upside-down one would send
    // the distribution into endless recursion. (The user keeps the pointer in the window.)
    int between (int low, int high) { return std::uniform_int_distribution<int> (low, std::max (low, high)) (random); }
    juce::String pickOf (std::initializer_list<const char*> items) { return items.begin()[between (0, (int) items.size() - 1)]; }

    static juce::String moveTo (juce::Point<int> p) { return "move " + juce::String (p.x) + " " + juce::String (p.y); }
    static juce::String click (juce::Point<int> p, const char* button) { return moveTo (p) + " ; click " + button; }

    juce::Point<int> jitter (juce::Point<int> p, int by) { return p + juce::Point<int> (between (-by, by), between (-by, by)); }

    juce::Point<int> anywhere() { return { between (0, targets.width - 1), between (0, targets.height - 1) }; }

    juce::Point<int> stagePoint()
    {
        if (targets.stagePoints.isEmpty() || between (0, 3) == 0)
            return { between (120, targets.inspectorX()), between (SoakTargets::toolBar, targets.height - 1) };
        return jitter (targets.stagePoints[between (0, targets.stagePoints.size() - 1)], 12);
    }

    // The floating side-bar panel: the looks list is the tallest, a row per look and focal.
    juce::Point<int> panelPoint()
    {
        const int bottom = std::min (targets.height - 1, SoakTargets::toolBar + 50 * targets.rows + 120);
        return { between (122, 358), between (SoakTargets::toolBar + 2, bottom) };
    }

    juce::Point<int> inspectorPoint() { return { between (targets.inspectorX() + 5, targets.width - 5), between (55, 640) }; }

    juce::Point<int> control()
    {
        const int x0 = targets.inspectorX();
        switch (between (0, 11))
        {
            case 0:  return { 60, SoakTargets::toolBar + 25 + 50 * between (0, 5) };                // side-bar tabs
            case 1:  return { 60, SoakTargets::toolBar + 25 + 50 * 3 };                            // "Looks"
            case 2:                                                                                  // "+ Look", "+ Focal"
            {
                const int looks = between (1, std::max (1, targets.rows));
                return { between (0, 1) ? 300 : 180, SoakTargets::toolBar + 50 * looks + 20 };
            }
            case 3:  return { x0 + 10 + 330 - 30 * between (1, 3) + 15, SoakTargets::toolBar + 40 }; // look buttons
            case 4:  return { x0 + between (15, 300), SoakTargets::toolBar + between (10, 45) };      // look name
            case 5:  return { between (20, 330) + x0, SoakTargets::toolBar + between (60, 140) };     // content size, input
            case 6:  return { x0 + between (100, 340), SoakTargets::toolBar + 110 + between (20, 255) }; // position panel
            case 7:  return { x0 + between (100, 340), SoakTargets::toolBar + 370 + between (10, 190) }; // focal options
            case 8:  return { pickOf ({ "150", "220", "288", "328" }).getIntValue(), 25 };         // zoom, fit, hand, magnet
            case 9:  return { targets.width - between (10, 40), 25 };                                // info
            case 10: return panelPoint();
            default: return between (0, 3) == 0 ? juce::Point<int> { 60, targets.height - 25 }    // heart
                                                 : juce::Point<int> { 60, SoakTargets::toolBar + 25 + 50 * 3 };
        }
    }

    juce::String modifiedClick()
    {
        const auto modifier = pickOf ({ "shift", "ctrl", "alt", "ctrl+shift" });
        const auto p = whereShown ([this] { return between (0, 2) == 0 ? control() : (between (0, 1) ? stagePoint() : panelPoint()); });
        juce::String line = moveTo (p);
        for (auto& m : juce::StringArray::fromTokens (modifier, "+", ""))
            line << " ; keydown " << m;
        line << " ; click 1";
        for (auto& m : juce::StringArray::fromTokens (modifier, "+", ""))
            line << " ; keyup " << m;
        return line;
    }

    juce::String drag (const char* button, bool longDrag)
    {
        const auto from = whereShown ([this]
        {
            const int roll = between (0, 9);
            return roll < 6 ? stagePoint() : (roll < 8 ? panelPoint() : control());
        });
        const int reach = longDrag ? 400 : 25;
        const auto to = jitter (from, reach);
        juce::String line = moveTo (from) + " ; mousedown " + button;
        const int steps = between (2, 8);
        for (int step = 1; step <= steps; ++step)
            line << " ; sleep 0.02 ; " << moveTo (from + (to - from) * step / steps);
        return line + " ; mouseup " + button;
    }

    juce::String wheel()
    {
        const auto where = whereShown ([this] { return between (0, 3) == 0 ? panelPoint() : stagePoint(); });
        const auto modifier = pickOf ({ "", "", "ctrl", "shift" });
        juce::String line = moveTo (where);
        if (modifier.isNotEmpty())
            line << " ; keydown " << modifier;
        line << " ; click --repeat " << between (1, 6) << " --delay 20 " << (between (0, 1) ? "4" : "5");
        if (modifier.isNotEmpty())
            line << " ; keyup " << modifier;
        return line;
    }

    juce::String text()
    {
        switch (between (0, 2))
        {
            case 0: return pickOf ({ "0", "1", "-1", "50", "-273.5", "1e9", "100000", "0.0001", "360", "-0", "3.14159" });
            case 1: return pickOf ({ "2*3+4", "(1+2)/0", "sqrt(16)", "1/0", "-(5)", "10^10", "sin(1)", "0/0", "2+", "((3)",
                                     "-1e308*10", "_pi*2" });
            default:
            {
                const juce::String characters ("abcXYZ019 .,-+*/()=_#!?~'\"\\<>&;%");
                juce::String nonsense;
                for (int i = between (1, 14); --i >= 0;)
                    nonsense << characters[between (0, characters.length() - 1)];
                if (between (0, 5) == 0)
                    nonsense << juce::String::fromUTF8 (u8"\u00e9\u00df\u4e2d");
                return nonsense;
            }
        }
    }

    juce::String typeIntoField()
    {
        const auto field = whereShown ([this] { return between (0, 3) == 0 ? control() : (between (0, 1) ? inspectorPoint() : anywhere()); });
        auto line = between (0, 5) == 0 ? moveTo (field) + " ; click --repeat 2 --delay 90 1" : click (field, "1");
        line << " ; type " << encode (text());
        return line + "\nkey " + pickOf ({ "Return", "Return", "Tab", "Escape", "shift+Tab", "space" });
    }

    juce::String key()
    {
        return "key " + pickOf ({ "ctrl+z", "ctrl+z", "ctrl+y", "ctrl+shift+z", "Delete", "BackSpace", "Left", "Right", "Up",
                                  "Down", "shift+Left", "space", "Tab", "shift+Tab", "Escape", "Return", "ctrl+equal",
                                  "ctrl+minus", "ctrl+a", "ctrl+c", "ctrl+v", "ctrl+x", "Home", "End", "Page_Down" });
    }

    std::mt19937 random;
    SoakTargets targets;
    juce::RectangleList<int> hidden;
};
}
