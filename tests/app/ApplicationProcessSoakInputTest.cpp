// The soak's input reaches the window it is for whole or is counted as lost: a line never
// passes for delivered when xdotool refused it or is missing, a drag that leaves the window
// never leaves a button down, and neither clicks nor keys go to a window of another program
// or to another window of this one. Windows of this process stand in for the program's.
#include "TestHelpers.h"

#include "look/DialogComponent.h"

#include <gtest/gtest.h>
#include <future>
#include <optional>

namespace
{
struct Recorder : juce::Component
{
    Recorder() : juce::Component ("Quillmere")
    {
        setWantsKeyboardFocus (true);
        setBounds (100, 100, 800, 600);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        getPeer()->setTitle ("Quillmere");
        setVisible (true);
    }

    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    void mouseUp (const juce::MouseEvent& e) override { ++releases; lastRelease = e.getPosition(); }
    bool keyPressed (const juce::KeyPress& key) override { keys << key.getTextCharacter(); return true; }

    int presses = 0, releases = 0, wheels = 0;
    juce::Point<int> lastRelease;
    juce::String keys;
};
}

// After the framework's names: X11's macros clash with them.
#include "SoakUser.h"

namespace program_driver
{
std::ostream& operator<< (std::ostream& out, Delivery delivery)
{
    return out << (delivery == Delivery::delivered ? "delivered" : delivery == Delivery::lost ? "lost" : "not sent");
}
}

using namespace testing_support;
using namespace program_driver;

namespace
{
struct ApplicationProcessSoakInput : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (pumpUntil ([&] { return user.mainWindow() != 0; }));
        // The windows here take the keyboard while the line waits, if at all.
        user.keyboardWaitMs = 1000;
    }

    /** Performs the line while the message loop runs, as the program's would; `meanwhile` runs once while it does: when `when` first holds, or
        without one, 300 ms in. */
    Delivery perform (const juce::String& line, const std::function<void()>& meanwhile = {},
                      const std::function<bool()>& when = {})
    {
        auto done = std::async (std::launch::async, [&] { return user.perform (line); });
        const auto start = juce::Time::getMillisecondCounter();
        bool waiting = meanwhile != nullptr;
        pumpUntil ([&]
        {
            if (waiting && (when ? when() : juce::Time::getMillisecondCounter() - start > 300))
            {
                waiting = false;
                meanwhile();
            }
            return done.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
        }, 10000);
        const auto delivered = done.get();
        pumpFor (100);
        return delivered;
    }

    /** Opens a popup menu over the window, its result going to `chosen`, and waits until
        the soak sees it. */
    bool openMenu (std::optional<int>& chosen)
    {
        const auto area = window.getScreenBounds();
        juce::PopupMenu menu;
        menu.addItem (1, "One");
        menu.addItem (2, "Two");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ area.getX() + 300, area.getY() + 200, 1, 1 }),
                            [&chosen] (int result) { chosen = result; });
        return pumpUntil ([&] { return user.dialog().first != 0; });
    }

    bool buttonHeld()
    {
        ::Window root, child;
        int rootX, rootY, x0, y0;
        unsigned int mask = 0;
        XQueryPointer (x.display, DefaultRootWindow (x.display), &root, &child, &rootX, &rootY, &x0, &y0, &mask);
        return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
    }

    Recorder window;
    XDisplay x;
    SoakUser user { x, ::getpid() };
};
}

TEST_F (ApplicationProcessSoakInput, DragsLeavingTheWindowStayInsideAndLetGo)
{
    for (auto* line : { "move 30 40 ; mousedown 1 ; move -80 500 ; move 900 -20 ; mouseup 1",
                        "move 30 40 ; mousedown 1 ; move 5000 5000 ; mouseup 1" })
    {
        const int releasesBefore = window.releases;
        EXPECT_EQ (perform (line), Delivery::delivered) << line;
        EXPECT_EQ (window.releases, releasesBefore + 1) << line;
        EXPECT_TRUE (window.getLocalBounds().contains (window.lastRelease)) << line << ": " << window.lastRelease.toString();
        EXPECT_FALSE (buttonHeld()) << line;
    }
}

TEST_F (ApplicationProcessSoakInput, WhatXdotoolRefusesOrCannotDoIsNotDelivered)
{
    EXPECT_EQ (perform ("move 30 40 ; click --nonsense 1"), Delivery::lost);
    EXPECT_EQ (perform ("dialog key Escape"), Delivery::notSent); // no dialog open

    // Without xdotool, not even the button that the line pressed can be let go of.
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    const juce::TemporaryFile empty;
    ASSERT_TRUE (empty.getFile().createDirectory());
    ::setenv ("PATH", empty.getFile().getFullPathName().toRawUTF8(), 1);
    const auto delivery = perform ("move 30 40 ; click 1");
    ::setenv ("PATH", path.toRawUTF8(), 1);
    EXPECT_EQ (delivery, Delivery::lost);
    EXPECT_EQ (window.presses, 0);
}

TEST_F (ApplicationProcessSoakInput, ClicksGoOnlyWhereTheProgramIsUnderThePointer)
{
    // A window of another program over the program's top-left corner.
    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    const auto area = window.getScreenBounds();
    const auto foreign = XCreateSimpleWindow (other, DefaultRootWindow (other), area.getX(), area.getY(), 200, 200, 0, 0, 0);
    XSelectInput (other, foreign, ButtonPressMask);
    XMapRaised (other, foreign);
    XSync (other, False);

    for (auto* line : { "move 30 40 ; click 1", "move 30 40 ; click --repeat 3 --delay 20 5",
                        "move 30 40 ; mousedown 1 ; move 500 400 ; mouseup 1" })
        EXPECT_EQ (perform (line), Delivery::lost) << line;
    EXPECT_EQ (window.presses + window.wheels, 0);
    XSync (other, False);
    XEvent event;
    EXPECT_FALSE (XCheckWindowEvent (other, foreign, ButtonPressMask, &event)) << "a click reached the other program";
    EXPECT_FALSE (buttonHeld());

    // Where the program's window is under the pointer, they go there.
    EXPECT_EQ (perform ("move 500 400 ; click 1"), Delivery::delivered);
    EXPECT_EQ (perform ("move 500 400 ; click --repeat 3 --delay 20 5"), Delivery::delivered);
    EXPECT_EQ (window.presses, 1);
    EXPECT_GT (window.wheels, 0);

    XDestroyWindow (other, foreign);
    XCloseDisplay (other);
}

TEST_F (ApplicationProcessSoakInput, KeysGoOnlyToTheProgramsWindows)
{
    // A window of another program, holding the keyboard focus.
    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    const auto foreign = XCreateSimpleWindow (other, DefaultRootWindow (other), 0, 0, 200, 200, 0, 0, 0);
    XSelectInput (other, foreign, KeyPressMask);
    XMapRaised (other, foreign);
    XSync (other, False);
    XSetInputFocus (other, foreign, RevertToParent, CurrentTime);
    XSync (other, False);

    EXPECT_EQ (perform ("key a"), Delivery::lost);
    EXPECT_EQ (perform ("move 30 40 ; keydown shift ; click 1 ; keyup shift"), Delivery::lost);
    EXPECT_EQ (perform ("type x"), Delivery::lost);
    XSync (other, False);
    XEvent event;
    EXPECT_FALSE (XCheckWindowEvent (other, foreign, KeyPressMask, &event)) << "a key reached the other program";

    XDestroyWindow (other, foreign);
    XCloseDisplay (other);

    // Once the program's window has the keyboard, they go there.
    ASSERT_TRUE (takeDisplayFocus (window));
    EXPECT_EQ (perform ("key b"), Delivery::delivered);
    EXPECT_EQ (perform ("move 30 40 ; type c"), Delivery::delivered);
    EXPECT_EQ (window.keys, "bc");
}

namespace
{
/** A second top-level window of this process, as a dialog or popup of the program's
    would be (or, not marked as this process's, one of another program), on a connection
    of its own that hears its buttons and keys. */
struct SecondWindow
{
    SecondWindow (juce::Rectangle<int> area, bool behind, bool ofThisProgram = true)
        : SecondWindow (None, area)
    {
        const unsigned long pid = (unsigned long) ::getpid();
        if (ofThisProgram)
            XChangeProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (&pid), 1);
        XStoreName (display, window, "Dialog");
        if (behind)
            XLowerWindow (display, window);
        XSync (display, False);
    }

    /** A window inside another, as the stage's OpenGL view is inside the main window. */
    SecondWindow (::Window parent, juce::Rectangle<int> area)
        : display (XOpenDisplay (nullptr)),
          window (XCreateSimpleWindow (display, parent != None ? parent : DefaultRootWindow (display), area.getX(), area.getY(),
                                       (unsigned) area.getWidth(), (unsigned) area.getHeight(), 0, 0, 0))
    {
        XSelectInput (display, window, ButtonPressMask | KeyPressMask);
        XMapRaised (display, window);
        XSync (display, False);
    }

    ~SecondWindow()
    {
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    void takeKeyboard()
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
    }

    bool heard (long mask)
    {
        XSync (display, False);
        XEvent event;
        bool any = false;
        while (XCheckWindowEvent (display, window, mask, &event))
            any = true;
        return any;
    }

    ::Display* display;
    ::Window window;
};
}

// A line counts only where its input reaches the window it targets: not when another
// window of the program covers the spot, holds the keyboard, or stands in front of the
// dialog the line is for. Nothing is then sent to either window.
TEST_F (ApplicationProcessSoakInput, InputCountsOnlyWhereItReachesItsOwnWindow)
{
    const auto area = window.getScreenBounds();
    struct Case { const char* what; bool behind, dialogHasKeyboard; const char* line; bool delivered; };
    const Case cases[] = {
        { "a click where a popup covers the spot", false, false, "move 30 40 ; click 1", false },
        { "a wheel turn where a popup covers the spot", false, false, "move 30 40 ; click --repeat 3 --delay 20 5", false },
        { "a drag from where a popup covers the spot", false, false, "move 30 40 ; mousedown 1 ; move 500 400 ; mouseup 1", false },
        { "a click beside the popup", false, false, "move 500 400 ; click 1", true },
        { "a click on the popup", false, false, "dialog move 30 40 ; click 1", true },
        { "a click on a dialog behind the main window", true, false, "dialog move 30 40 ; click 1", false },
        { "a key while a dialog has the keyboard", false, true, "key a", false },
        { "typing while a dialog has the keyboard", false, true, "move 500 400 ; type x", false },
        { "a modified click while a dialog has the keyboard", false, true, "move 500 400 ; keydown shift ; click 1 ; keyup shift", false },
        { "a key for the dialog that has the keyboard", false, true, "dialog key Escape", true },
        { "a key for a dialog while the main window has the keyboard", false, false, "dialog key Escape", false },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (takeDisplayFocus (window));
        SecondWindow second ({ area.getX(), area.getY(), 200, 200 }, c.behind);
        if (c.dialogHasKeyboard)
            second.takeKeyboard();
        const auto presses = window.presses + window.wheels;
        const auto keys = window.keys;

        EXPECT_EQ (perform (c.line), c.delivered ? Delivery::delivered : Delivery::lost);
        const bool main = window.presses + window.wheels != presses || window.keys != keys;
        const bool dialog = second.heard (ButtonPressMask | KeyPressMask);
        const bool forDialog = juce::String (c.line).startsWith ("dialog ");
        // Input that counts reached the window it was for; input that doesn't reached neither.
        EXPECT_EQ (dialog, c.delivered && forDialog);
        EXPECT_EQ (main, c.delivered && ! forDialog);
        EXPECT_FALSE (buttonHeld());
    }
}

// Input counts where it reaches a window inside the line's own, as the stage's OpenGL view
// is inside the main window: one under the pointer, or one holding the keyboard.
TEST_F (ApplicationProcessSoakInput, InputCountsWhereItReachesAWindowInsideItsOwn)
{
    const auto area = window.getScreenBounds();
    struct Case { const char* what; const char* line; bool childHasTheKeyboard; };
    const Case cases[] = {
        { "a click", "move 30 40 ; click 1", false },
        { "a wheel turn", "move 30 40 ; click --repeat 3 --delay 20 5", false },
        { "a drag", "move 30 40 ; mousedown 1 ; move 60 80 ; mouseup 1", false },
        { "a modified click", "move 30 40 ; keydown shift ; click 1 ; keyup shift", true },
        { "a key", "key a", true },
        { "a click on a dialog", "dialog move 30 40 ; click 1", false },
        { "a key for a dialog", "dialog key Escape", true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (takeDisplayFocus (window));
        const bool forDialog = juce::String (c.line).startsWith ("dialog ");
        std::optional<SecondWindow> dialog;
        if (forDialog)
            dialog.emplace (juce::Rectangle<int> (area.getX() + 400, area.getY() + 100, 300, 300), false);
        SecondWindow child (forDialog ? dialog->window : (::Window) window.getPeer()->getNativeHandle(), { 0, 0, 200, 200 });
        if (c.childHasTheKeyboard)
            child.takeKeyboard();

        EXPECT_EQ (perform (c.line), Delivery::delivered);
        EXPECT_TRUE (child.heard (ButtonPressMask | KeyPressMask));
        EXPECT_FALSE (buttonHeld());
    }
}

// With one dialog over another (a question over a file chooser), the lines for a dialog
// are for the one the user's keys go to, or without one, the one in front.
TEST_F (ApplicationProcessSoakInput, DialogLinesAreForTheDialogWithTheKeyboardOrInFront)
{
    const auto area = window.getScreenBounds();
    enum Holder { mainWindow, behindDialog, frontDialog };
    struct Case { const char* what; Holder keyboard; const char* line; Holder hears; };
    const Case cases[] = {
        { "a click, the front dialog having the keyboard", frontDialog, "dialog move 30 40 ; click 1", frontDialog },
        { "a key, the front dialog having the keyboard", frontDialog, "dialog key Escape", frontDialog },
        { "a click, the main window having the keyboard", mainWindow, "dialog move 30 40 ; click 1", frontDialog },
        { "a key, the dialog behind having the keyboard", behindDialog, "dialog key Escape", behindDialog },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (takeDisplayFocus (window));
        SecondWindow behind ({ area.getX(), area.getY(), 300, 300 }, false);
        SecondWindow front ({ area.getX() + 20, area.getY() + 20, 200, 200 }, false);
        if (c.keyboard != mainWindow)
            (c.keyboard == frontDialog ? front : behind).takeKeyboard();

        EXPECT_EQ (perform (c.line), Delivery::delivered);
        EXPECT_EQ (front.heard (ButtonPressMask | KeyPressMask), c.hears == frontDialog);
        EXPECT_EQ (behind.heard (ButtonPressMask | KeyPressMask), c.hears == behindDialog);
        // Clicks can't reach the one behind, where the other lies over it: it gets keys only.
        EXPECT_TRUE (user.covered (behind.window));
        EXPECT_FALSE (user.covered (front.window));
    }
}

// The framework's menus never take the keyboard: the program's window that holds it hands
// the keys to the open menu. While a menu is open, keys count for the menu and go out while
// the program holds the keyboard; they are not sent to a window of another program that
// took it, nor for the window under the menu, which would hand them on.
TEST_F (ApplicationProcessSoakInput, AMenusKeysGoWhereTheMenuTakesThem)
{
    const auto area = window.getScreenBounds();
    struct Case { const char* what; const char* line; bool anotherProgramHasTheKeyboard; Delivery delivery; };
    const Case cases[] = {
        { "a key for the menu, the window under it holding the keyboard", "dialog key Escape", false, Delivery::delivered },
        { "a key for the window under the menu", "key Escape", false, Delivery::lost },
        { "a key for the menu, a window of another program holding the keyboard", "dialog key Escape", true, Delivery::lost },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (takeDisplayFocus (window));
        std::optional<int> chosen;
        ASSERT_TRUE (openMenu (chosen)) << "no menu";
        const auto keys = window.keys;

        if (c.anotherProgramHasTheKeyboard)
        {
            SecondWindow other ({ area.getX() + 500, area.getY() + 300, 100, 100 }, false, false);
            other.takeKeyboard();
            // With the message loop standing still the menu can't notice the keyboard
            // going and close, which would leave the line not sent instead.
            EXPECT_EQ (user.perform (c.line), c.delivery);
            EXPECT_FALSE (other.heard (KeyPressMask)) << "a key reached the other program";
        }
        else
        {
            EXPECT_EQ (perform (c.line), c.delivery);
            // Escape closes the menu once it gets there.
            EXPECT_EQ (pumpUntil ([&] { return chosen.has_value(); }, 1000), c.delivery == Delivery::delivered);
            EXPECT_EQ (chosen.value_or (0), 0);
        }
        EXPECT_EQ (window.keys, keys) << "a key went past the menu to the window under it";

        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (pumpUntil ([&] { return chosen.has_value() && user.dialog().first == 0; }));
    }
}

// The program's own dialogs are windows the window manager leaves alone too (the framework
// makes them so), but they take the keyboard as they open: their lines are a dialog's,
// counted with the file choosers', not a menu's. One that has not taken the keyboard is no
// menu either: its keys are not sent, and it is a fault the soak reports.
TEST_F (ApplicationProcessSoakInput, TheProgramsOwnDialogIsNoMenu)
{
    struct Case { const char* line; bool takesTheKeyboard; const char* kind; Delivery delivery; };
    const Case cases[] = {
        { "dialog key Tab", true, "dialog key", Delivery::delivered },
        { "dialog move 400 40 ; click 1", true, "dialog click", Delivery::delivered },
        { "dialog key Tab", false, "dialog key", Delivery::lost },
        { "dialog move 400 40 ; click 1", false, "dialog click", Delivery::delivered },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.line) + (c.takesTheKeyboard ? "" : ", the dialog without the keyboard"));
        DialogComponent dialog ("Nothing to relink...", "Every slice is linked.", { "OK" });
        const auto handle = (::Window) dialog.getPeer()->getNativeHandle();
        // Modal, the dialog takes the keyboard back from any window of the program's.
        if (c.takesTheKeyboard)
            dialog.enterModalState (true, nullptr, false);
        ASSERT_TRUE (pumpUntil ([&] { return user.dialog().first == handle; }));
        if (c.takesTheKeyboard)
            ASSERT_TRUE (pumpUntil ([&] { return x.keysReach (handle); }));
        else
            ASSERT_TRUE (takeDisplayFocus (window));

        const auto faults = user.faults();
        EXPECT_EQ (perform (c.line), c.delivery);
        EXPECT_EQ (SoakTally::kindOf (c.line, user.lastLineWasForAMenu()), juce::String (c.kind));
        EXPECT_EQ (user.faults() != faults, c.delivery == Delivery::lost) << user.faults();
        EXPECT_TRUE (user.faults() == faults || user.faults().contains ("never took the keyboard: an untitled window of 800 x 450"))
            << user.faults();
        if (c.takesTheKeyboard)
            dialog.exitModalState (0);
    }
}

// A window manager puts the program's window into a frame of its own, which is then the
// top-level window that holds the keyboard: an open menu still takes the keys the
// program's window hands it.
TEST_F (ApplicationProcessSoakInput, AMenusKeysGoOutUnderAWindowManager)
{
    const auto area = window.getScreenBounds();
    const auto handle = (::Window) window.getPeer()->getNativeHandle();
    auto* manager = XOpenDisplay (nullptr);
    ASSERT_NE (manager, nullptr);
    const auto frame = XCreateSimpleWindow (manager, DefaultRootWindow (manager), area.getX() - 4, area.getY() - 24,
                                            (unsigned) area.getWidth() + 8, (unsigned) area.getHeight() + 28, 0, 0, 0);
    XMapWindow (manager, frame);
    XReparentWindow (manager, handle, frame, 4, 24);
    XSync (manager, False);
    pumpFor (300);

    ASSERT_TRUE (takeDisplayFocus (window));
    std::optional<int> chosen;
    ASSERT_TRUE (openMenu (chosen)) << "no menu";

    EXPECT_EQ (perform ("dialog key Escape"), Delivery::delivered);
    EXPECT_TRUE (pumpUntil ([&] { return chosen.has_value(); }, 1000)) << "the menu never got the Escape";

    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([&] { return chosen.has_value(); });
    XReparentWindow (manager, handle, DefaultRootWindow (manager), area.getX(), area.getY());
    XDestroyWindow (manager, frame);
    XCloseDisplay (manager);
    pumpFor (300);
}

// A click past an open dialog is for the main window, as a user who leaves the dialog
// clicks where the main window shows: one aimed where the dialog lies is never sent and
// counts as lost, with no fault of the program's.
TEST_F (ApplicationProcessSoakInput, AClickPastAnOpenDialogLandsOnTheMainWindow)
{
    const auto area = window.getScreenBounds();
    SecondWindow dialog ({ area.getX() + 200, area.getY() + 150, 400, 300 }, false);
    SoakActions actions (7, SoakTargets (x.geometry (user.mainWindow()), GeneratedShow (GeneratedShow::Size::small, 7)));
    juce::StringArray lost;
    for (int i = 0; i < 30; ++i)
        if (const auto line = actions.clickPast (user.areasOver (user.mainWindow())); perform (line) != Delivery::delivered)
            lost.add (line);
    EXPECT_TRUE (lost.isEmpty()) << lost.size() << " of 30 lost:\n" << lost.joinIntoString ("\n");
}

namespace
{
/** The component's window put into a frame of another client, as a window manager does,
    and back on the screen's root when this goes. */
struct Framed
{
    Framed (juce::Component& component, int left, int top)
        : display (XOpenDisplay (nullptr)), area (component.getScreenBounds()),
          handle ((::Window) component.getPeer()->getNativeHandle()),
          frame (XCreateSimpleWindow (display, DefaultRootWindow (display), area.getX() - left, area.getY() - top,
                                      (unsigned) (area.getWidth() + 2 * left), (unsigned) (area.getHeight() + top + left), 0, 0, 0))
    {
        // The frame keeps its window where it put it, as a window manager's does: the
        // framework moves its window back to its own idea of the place when it paints
        // again after a pause, which would take it out of the frame's corner.
        XSelectInput (display, frame, SubstructureRedirectMask);
        XMapWindow (display, frame);
        XReparentWindow (display, handle, frame, left, top);
        XSync (display, False);
        pumpFor (300);
    }

    ~Framed()
    {
        XReparentWindow (display, handle, DefaultRootWindow (display), area.getX(), area.getY());
        XDestroyWindow (display, frame);
        XCloseDisplay (display);
        pumpFor (300);
    }

    ::Display* display;
    juce::Rectangle<int> area;
    ::Window handle, frame;
};
}

// Under a window manager a window's position is its frame's: a window of the program over
// a framed one is found where it shows on the screen.
TEST_F (ApplicationProcessSoakInput, UnderAWindowManagerWindowsAreFoundWhereTheyShow)
{
    const auto area = window.getScreenBounds();
    const Framed framed (window, 4, 24);
    struct Case { const char* what; juce::Rectangle<int> at; juce::Rectangle<int> over; };
    const Case cases[] = {
        { "a window over the bottom-right corner", { area.getRight() - 50, area.getBottom() - 50, 100, 100 },
          { area.getWidth() - 50, area.getHeight() - 50, 50, 50 } },
        { "a window beside it, where it lies within its frame", { area.getX() - 80, area.getY() - 70, 60, 60 }, {} },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SecondWindow other (c.at, false);
        EXPECT_EQ (user.areasOver (framed.handle).getBounds().toString(), c.over.toString());
        EXPECT_EQ (user.covered (framed.handle), ! c.over.isEmpty());
        EXPECT_EQ (x.geometry (framed.handle).toString(), area.toString());
    }
}

// Where the main window shows beside the program's other windows, a click past them lands
// there, however little shows; where nothing shows, there is none.
TEST (SoakActions, AClickPastLandsWhereTheMainWindowShows)
{
    const juce::Rectangle<int> window (1200, 800);
    struct Case { const char* what; juce::RectangleList<int> over; };
    const Case cases[] = {
        { "a dialog in the middle", juce::Rectangle<int> (200, 175, 800, 450) },
        { "a dialog and a menu over it", [] { juce::RectangleList<int> r (juce::Rectangle<int> (200, 175, 800, 450));
                                              r.add ({ 900, 500, 250, 300 }); return r; }() },
        { "all but a strip on the right", juce::Rectangle<int> (0, 0, 1197, 800) },
        { "all but the bottom-left pixel", [] { juce::RectangleList<int> r (juce::Rectangle<int> (0, 0, 1200, 799));
                                                r.add ({ 1, 799, 1199, 1 }); return r; }() },
        { "all of it", juce::Rectangle<int> (-10, -10, 1300, 900) },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::RectangleList<int> shown (window);
        shown.subtract (c.over);
        SoakActions actions (5, SoakTargets (window, GeneratedShow (GeneratedShow::Size::small, 5)));
        for (int i = 0; i < 100; ++i)
        {
            const auto line = actions.clickPast (c.over);
            if (shown.isEmpty())
            {
                EXPECT_EQ (line, juce::String());
                break;
            }
            const auto words = juce::StringArray::fromTokens (line, " ", "");
            ASSERT_EQ (words.joinIntoString (" ", 3), "; click 1") << line;
            EXPECT_TRUE (shown.containsPoint ({ words[1].getIntValue(), words[2].getIntValue() })) << line;
        }
    }
}

// A window of the program over the main window (the preview) takes what is pressed under
// it: the main window's actions press only where it shows, however little does.
TEST (SoakActions, TheMainWindowsActionsPressWhereItShows)
{
    const juce::Rectangle<int> window (1200, 800);
    struct Case { const char* what; juce::RectangleList<int> over; };
    const Case cases[] = {
        { "nothing over it", {} },
        { "the preview over the stage", juce::Rectangle<int> (300, 200, 640, 360) },
        { "the preview and another window", [] { juce::RectangleList<int> r (juce::Rectangle<int> (300, 200, 640, 360));
                                                  r.add ({ 0, 0, 400, 800 }); return r; }() },
        { "all but the bottom-left pixel", [] { juce::RectangleList<int> r (juce::Rectangle<int> (0, 0, 1200, 799));
                                                r.add ({ 1, 799, 1199, 1 }); return r; }() },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::RectangleList<int> shown (window);
        shown.subtract (c.over);
        SoakActions actions (7, SoakTargets (window, GeneratedShow (GeneratedShow::Size::small, 7)));
        int presses = 0;
        for (int i = 0; i < 300; ++i)
        {
            const auto line = actions.next (c.over);
            juce::Point<int> pointer { -1, -1 };
            for (auto segment : juce::StringArray::fromTokens (line.upToFirstOccurrenceOf ("\n", false, false), ";", ""))
            {
                const auto words = juce::StringArray::fromTokens (segment.trim(), " ", "");
                if (words[0] == "move")
                    pointer = window.withSize (window.getWidth() - 1, window.getHeight() - 1)
                                    .getConstrainedPoint ({ words[1].getIntValue(), words[2].getIntValue() });
                else if (words[0] == "click" || words[0] == "mousedown")
                {
                    ++presses;
                    EXPECT_TRUE (shown.containsPoint (pointer)) << line;
                }
            }
        }
        EXPECT_GT (presses, 100);
    }
}

// A dialog that closes under a line before any of its keys or buttons went out leaves
// the line not sent; once one went out, the rest of the line is lost.
TEST_F (ApplicationProcessSoakInput, ALineWhoseWindowWentBeforeAnythingWasSentIsNotSent)
{
    const auto area = window.getScreenBounds();
    struct Case { const char* what; const char* line; bool closesOnTheClick; Delivery delivery; };
    const Case cases[] = {
        { "the dialog closes before the line's click", "dialog sleep 1 ; move 30 40 ; click 1", false, Delivery::notSent },
        { "the dialog closes before the line's key", "dialog sleep 1 ; key Escape", false, Delivery::notSent },
        { "the dialog closes after the line's first click", "dialog move 30 40 ; click 1 ; sleep 1 ; move 50 50 ; click 1",
          true, Delivery::lost },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::optional<SecondWindow> dialog (std::in_place, juce::Rectangle<int> (area.getX(), area.getY(), 200, 200), false);
        // Closed once it heard the click, not at a set time: on a loaded machine the click
        // can go out later than that, onto the main window under a dialog that just went.
        const auto heardTheClick = [&] { return dialog->heard (ButtonPressMask); };
        EXPECT_EQ (perform (c.line, [&] { dialog.reset(); }, c.closesOnTheClick ? std::function<bool()> (heardTheClick) : nullptr),
                   c.delivery);
        EXPECT_FALSE (buttonHeld());
        EXPECT_EQ (window.presses, 0);
    }
}

// The soak fails when too many of the lines it sent were lost, when a kind lost most of
// its lines though the others arrived, and when too many could not be sent.
TEST (SoakTally, FailsWhenTooManyAreLostOrAKindLosesMostOfItsLines)
{
    struct Lines { const char* line; int delivered, lost, notSent = 0; bool forAMenu = false; };
    struct Case { std::vector<Lines> lines; const char* failure; };
    const Case cases[] = {
        { { { "move 1 2 ; click 1", 60, 2 }, { "key ctrl+z", 40, 1 } }, "" },
        // Lost a little in every kind, too much of all.
        { { { "move 1 2 ; click 1", 60, 8 }, { "key ctrl+z", 29, 3 } }, "89 of 100" },
        { { { "move 1 2 ; click 1", 60, 7 }, { "key ctrl+z", 30, 3 } }, "" },
        // Most of one kind lost, however few of all.
        { { { "move 1 2 ; click 1", 300, 0 }, { "move 1 2 ; keydown ctrl ; click 1 ; keyup ctrl", 8, 9 } },
          "most of the click with a modifier lines were lost: 8 of 17" },
        { { { "move 1 2 ; click 1", 276, 0 }, { "move 1 2 ; keydown alt ; click 1 ; keyup alt", 0, 24 } },
          "the click with a modifier lines" },
        { { { "move 1 2 ; click --repeat 3 --delay 20 5", 300, 0 },
            { "move 1 2 ; keydown ctrl ; click --repeat 3 --delay 20 4 ; keyup ctrl", 1, 2 } },
          "the wheel with a modifier lines" },
        { { { "move 1 2 ; click 1", 300, 0 }, { "move 1 2 ; keydown shift ; click --repeat 1 --delay 20 5 ; keyup shift", 0, 3 } },
          "the wheel with a modifier lines" },
        { { { "move 1 2 ; click 1", 300, 0 }, { "move 1 2 ; keydown ctrl ; keydown shift ; click 1 ; keyup ctrl ; keyup shift", 3, 4 } },
          "the click with a modifier lines" },
        { { { "move 1 2 ; keydown ctrl ; click 1 ; keyup ctrl", 300, 0 }, { "move 1 2 ; click --repeat 2 --delay 90 1", 1, 4 } },
          "the click lines" },
        { { { "move 1 2 ; click 1", 300, 0 }, { "move 1 2 ; click --repeat 3 --delay 20 5", 2, 3 } }, "the wheel lines" },
        { { { "move 1 2 ; click 1", 300, 0 }, { "move 1 2 ; mousedown 1 ; move 5 5 ; mouseup 1", 0, 3 } }, "the drag lines" },
        { { { "key Delete", 300, 0 }, { "move 1 2 ; click 1 ; type 2*3", 1, 2 } }, "the typing lines" },
        { { { "key Delete", 300, 0 }, { "dialog move 5 5 ; click 1", 0, 3 } }, "the dialog click lines" },
        { { { "key Delete", 300, 0 }, { "dialog key Escape", 0, 3 } }, "the dialog key lines" },
        { { { "key Delete", 300, 0 }, { "dialog key Escape", 3, 0 }, { "dialog key Escape", 2, 6, 0, true } }, "the menu key lines" },
        { { { "key Delete", 300, 0 }, { "dialog move 5 5 ; click 1", 3, 0 }, { "dialog move 5 5 ; click 1", 1, 2, 0, true } },
          "the menu click lines" },
        // Half of a kind is not most of it, and a kind sent once or twice is not judged on
        // its own: the focus moved, a popup opened.
        { { { "move 1 2 ; click 1", 300, 0 }, { "move 1 2 ; keydown alt ; click 1 ; keyup alt", 2, 2 } }, "" },
        { { { "move 1 2 ; click 1", 300, 0 }, { "move 1 2 ; keydown alt ; click 1 ; keyup alt", 2, 1 } }, "" },
        { { { "move 1 2 ; click 1", 300, 0 }, { "dialog key Escape", 0, 1 } }, "" },
        { { { "move 1 2 ; click 1", 300, 0 }, { "dialog move 5 5 ; click 1", 0, 2 } }, "" },
        { { { "move 1 2 ; click 1", 300, 0 }, { "move 1 2 ; click --repeat 3 --delay 20 5", 0, 2 } }, "" },
        // Lines whose window was gone before they were sent count neither way...
        { { { "move 1 2 ; click 1", 96, 0 }, { "dialog key Escape", 0, 0, 4 } }, "" },
        { { { "move 1 2 ; click 1", 92, 2, 4 }, { "key Delete", 2, 0 } }, "" },
        // ...unless windows go from under the input all the time.
        { { { "move 1 2 ; click 1", 90, 0, 10 } }, "could not be sent" },
        // A run that pressed the main window in fewer than a quarter of its lines (its other
        // windows covered it, and it got keys only) is not judged; dialogs' presses are theirs.
        { { { "key Delete", 300, 0 } }, "not judged: 0 of 300 actions pressed the main window" },
        { { { "key Delete", 200, 0 }, { "dialog move 5 5 ; click 1", 100, 0 }, { "dialog move 5 5 ; click 1", 30, 0, 0, true } },
          "not judged" },
        { { { "key Delete", 301, 0 }, { "move 1 2 ; click 1", 50, 0 }, { "move 1 2 ; mousedown 1 ; move 5 5 ; mouseup 1", 49, 0 } },
          "not judged: 99 of 400" },
        { { { "key Delete", 300, 0 }, { "move 1 2 ; click 1", 40, 0 }, { "move 1 2 ; click --repeat 3 --delay 20 5", 30, 0 },
            { "move 1 2 ; click 1 ; type 2*3", 30, 0 } }, "" },
        { { { "key Delete", 300, 0 }, { "move 1 2 ; keydown shift ; click 1 ; keyup shift", 90, 10 } }, "" },
    };
    for (auto& c : cases)
    {
        SoakTally tally;
        for (auto& lines : c.lines)
        {
            for (int i = 0; i < lines.delivered; ++i)
                tally.count (lines.line, Delivery::delivered, lines.forAMenu);
            for (int i = 0; i < lines.lost; ++i)
                tally.count (lines.line, Delivery::lost, lines.forAMenu);
            for (int i = 0; i < lines.notSent; ++i)
                tally.count (lines.line, Delivery::notSent, lines.forAMenu);
        }
        if (*c.failure == 0)
            EXPECT_EQ (tally.failure(), "") << tally.summary();
        else
            EXPECT_TRUE (tally.failure().contains (c.failure)) << tally.summary() << ": " << tally.failure();
    }
}

// A replay shows its fault stays away only when its lines reached the program: one whose
// line did not arrive is played again, and fails when its lines never all arrive in a few
// plays or when the fault comes back.
TEST (SoakReplay, PlaysAgainUntilItsLinesArriveOrTheFaultComesBack)
{
    enum Play { arrived, aLineLost, aLineNotSent, fault };
    struct Case { std::vector<Play> plays; const char* failure; size_t played; };
    const Case cases[] = {
        { { arrived }, "", 1 },
        { { aLineLost, arrived }, "", 2 },
        { { aLineNotSent, aLineLost, arrived }, "", 3 },
        { { aLineLost, aLineNotSent, aLineLost, arrived }, "did not all arrive in 3 plays", 3 },
        { { fault, arrived }, "came back", 1 },
        { { aLineLost, fault }, "came back", 2 },
    };
    for (auto& c : cases)
    {
        size_t played = 0;
        const auto verdict = replayVerdict (3, [&]
        {
            ReplayPlay result;
            const auto outcome = c.plays[played++];
            result.faultCameBack = outcome == fault;
            result.tally.count ("move 1 2 ; click 1", Delivery::delivered);
            result.tally.count ("dialog key Escape", outcome == aLineLost ? Delivery::lost
                                                     : outcome == aLineNotSent ? Delivery::notSent : Delivery::delivered);
            return result;
        });
        if (*c.failure == 0)
            EXPECT_EQ (verdict, juce::String()) << c.plays.size() << " plays";
        else
            EXPECT_TRUE (verdict.contains (c.failure)) << verdict;
        EXPECT_EQ (played, c.played) << verdict;
    }
}

// Whatever size the main window has when the soak begins, every action can be made for it.
TEST (SoakActions, ActionsForAMainWindowOfAnySize)
{
    for (auto size : { juce::Point<int> (1920, 1080), { 401, 300 }, { 460, 40 }, { 1920, 20 } })
        EXPECT_EQ (inChildProcess ([&]
        {
            SoakActions actions (7, SoakTargets ({ 0, 0, size.x, size.y }, GeneratedShow (GeneratedShow::Size::large, 7)));
            for (int i = 0; i < 300; ++i)
                actions.next();
            return true;
        }), "") << size.toString();
}

// A dialog that another window of the program lies over, as a question can lie behind the
// file chooser it asks about, gets keys only: clicks would go to the window over it.
TEST (SoakActions, ACoveredDialogGetsKeysOnly)
{
    SoakActions actions (3, SoakTargets ({ 0, 0, 1920, 1080 }, GeneratedShow (GeneratedShow::Size::small, 3)));
    for (int i = 0; i < 50; ++i)
    {
        const auto lines = juce::StringArray::fromLines (actions.forDialog ("File already exists", { 0, 0, 400, 200 }, true));
        for (auto& line : lines)
            EXPECT_TRUE (line.startsWith ("dialog key ") || line.startsWith ("dialog type ")) << line;
    }
}

// Whatever window the program shows, however small, the actions for it stay inside it.
TEST (SoakActions, ActionsForAnyWindowStayInsideIt)
{
    SoakActions actions (1, SoakTargets ({ 0, 0, 1920, 1080 }, GeneratedShow (GeneratedShow::Size::small, 1)));
    for (auto size : { juce::Point<int> (800, 450), { 11, 11 }, { 11, 19 }, { 40, 15 }, { 300, 12 } })
        EXPECT_EQ (inChildProcess ([&]
        {
            for (int i = 0; i < 50; ++i)
            {
                const auto words = juce::StringArray::fromTokens (actions.forDialog ("", { 0, 0, size.x, size.y }), " ", "");
                if (words[1] == "move" && ! juce::Rectangle<int> (size.x, size.y).contains (words[2].getIntValue(), words[3].getIntValue()))
                    return false;
            }
            return true;
        }), "") << size.toString();
}

// A main window the program's other windows cover whole shows nowhere to press: its
// actions then press nothing that another window would take.
TEST (SoakActions, AMainWindowCoveredWholeGetsNoPresses)
{
    const juce::Rectangle<int> window (1200, 800);
    for (const auto& over : { juce::RectangleList<int> (window),
                              [] { juce::RectangleList<int> r (juce::Rectangle<int> (0, 0, 600, 800));
                                   r.add ({ 600, 0, 600, 800 }); return r; }() })
    {
        SoakActions actions (7, SoakTargets (window, GeneratedShow (GeneratedShow::Size::small, 7)));
        for (int i = 0; i < 300; ++i)
        {
            const auto line = actions.next (over);
            for (auto segment : juce::StringArray::fromTokens (line, ";\n", ""))
            {
                const auto word = juce::StringArray::fromTokens (segment.trim(), " ", "")[0];
                EXPECT_TRUE (word != "click" && word != "mousedown") << line;
            }
        }
    }
}
