/*
 * Tests the sidebar's slice row: how its icon buttons are set up, how it paints and lays out, how
 * presses, releases and drags on the name turn into callbacks, and that a row deleted by its own
 * callback reads nothing of itself afterwards. RowWindow puts the row on the desktop so mouse
 * events pass through a real peer with times the test controls. record wires every callback into a
 * string log, so each test compares the exact order of calls. The last test checks that a
 * SelectableFoldableComponent's header fills its title strip.
 */
#include "TestHelpers.h"

#include "look/Palette.h"
#include "sidebar/SelectableFoldableComponent.h"
#include "sidebar/SliceButtonComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace testing_support;

namespace
{
// A desktop window holding one row; mouse events go through the peer as the
// system's would, with event times we choose (a hold of 300 ms counts as a drag).
struct RowWindow : juce::Component
{
    // Declared before row, so it is destroyed after the row.
    DisplayFocusLock focusLock; // clicked buttons take the keyboard focus

    // The row fills a 240 x 40 window. addToDesktop gives the window the peer that send() needs.
    explicit RowWindow (std::unique_ptr<juce::Component> content) : row (std::move (content))
    {
        addAndMakeVisible (*row);
        setBounds (100, 100, 240, 40);
        row->setBounds (getLocalBounds());
        addToDesktop (0);
        setVisible (true);
    }

    // Runs before any member is destroyed, so the peer is gone before the row is.
    ~RowWindow() override { removeFromDesktop(); }

    // Each event comes 20 ms after the previous one. The static modifiers are set to the same
    // buttons so code that reads them agrees with the event.
    void send (juce::Point<int> at, juce::ModifierKeys buttons)
    {
        time += 20;
        juce::ModifierKeys::currentModifiers = buttons;
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), buttons,
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation, time);
    }

    // A hover at the start point, then a press, a move only if the points differ, and a release.
    // With equal points that makes three events, 60 ms in all. The modifiers are cleared at the
    // end so no button stays held for later code.
    void click (juce::ModifierKeys button, juce::Point<int> from, juce::Point<int> to)
    {
        send (from, {});
        send (from, button);
        if (to != from)
            send (to, button);
        send (to, {});
        juce::ModifierKeys::currentModifiers = {};
    }

    std::unique_ptr<juce::Component> row;
    // Starts at the wall clock, and send() moves it forward, so event times only increase.
    juce::int64 time = juce::Time::currentTimeMillis();
};

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

// The lambdas capture log by reference, so log must outlive any callback the row fires.
// nameButton's own onClick is logged too, and none of the expected logs below contain "nameClick",
// so a stray click on the button itself would show up as a mismatch.
void record (SliceButtonComponent& row, std::vector<std::string>& log)
{
    row.onSelect = [&] { log.push_back ("select"); };
    row.onPopup = [&] { log.push_back ("popup"); };
    row.onDragEnd = [&] { log.push_back ("dragEnd"); };
    row.onDrag = [&] (const juce::MouseEvent&) { log.push_back ("drag"); };
    row.onLock = [&] { log.push_back ("lock"); };
    row.onVisibility = [&] { log.push_back ("eye"); };
    row.onFold = [&] { log.push_back ("fold"); };
    row.onRemove = [&] { log.push_back ("remove"); };
    row.nameButton.onClick = [&] { log.push_back ("nameClick"); };
}
}

// The text lives on nameLabel, which ignores mouse clicks, so presses reach nameButton beneath it.
// The button is child 0 and the label child 1, so the label paints on top.
TEST (SliceButtonComponent, BuildsItsIcons)
{
    SliceButtonComponent row ("Slice 1");
    EXPECT_EQ (row.getName(), "Slice 1");
    EXPECT_EQ (row.nameLabel.getButtonText(), "Slice 1");
    EXPECT_TRUE (row.nameButton.getButtonText().isEmpty());
    bool labelClicks = true, labelChildClicks = true;
    row.nameLabel.getInterceptsMouseClicks (labelClicks, labelChildClicks);
    EXPECT_FALSE (labelClicks || labelChildClicks);
    EXPECT_EQ (row.nameLabel.findColour (juce::TextButton::buttonColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (row.getIndexOfChildComponent (&row.nameButton), 0);
    EXPECT_EQ (row.getIndexOfChildComponent (&row.nameLabel), 1);

    // One row per icon. Only removeButton starts hidden, does not toggle and has a single path.
    const struct
    {
        SvgButton* button;
        bool toggles, visible, twoIcons;
        juce::Colour normal, on;
    } icons[] = {
        { row.eyeButton.get(), true, true, true, Palette::shade3, Palette::accentLight },
        { row.lockButton.get(), true, true, true, Palette::shade3, Palette::accentLight },
        { row.removeButton.get(), false, false, false, Palette::accentLight, Palette::text },
        { row.foldButton.get(), true, true, true, Palette::accentLight, Palette::accentLight },
    };

    for (auto& icon : icons)
    {
        // The icon's child index tells which table row failed.
        SCOPED_TRACE (row.getIndexOfChildComponent (icon.button));
        EXPECT_EQ (icon.button->getClickingTogglesState(), icon.toggles);
        EXPECT_EQ (icon.button->isVisible(), icon.visible);
        EXPECT_FALSE (icon.button->path.isEmpty());
        EXPECT_EQ (icon.button->onPath.isEmpty(), ! icon.twoIcons);
        EXPECT_EQ (icon.button->normalColour, icon.normal);
        // Hover is always the normal colour brightened by 0.1, and that includes the remove icon's
        // accentLight.
        EXPECT_EQ (icon.button->overColour, icon.normal.brighter (0.1f));
        EXPECT_EQ (icon.button->onColour, icon.on);
        EXPECT_EQ (icon.button->disabledColour, Palette::shade2);
    }
}

// Highlighting the row only flips the name button's toggle state, and the change must show in the
// painted pixels.
TEST (SliceButtonComponent, HighlightIsTheNameButtonsToggleState)
{
    SliceButtonComponent row ("Slice");
    row.setSize (240, 30);
    const auto off = paintToImage (row);
    row.nameButton.setToggleState (true, juce::dontSendNotification);
    const auto on = paintToImage (row);

    // Sampled left of the centred name, where only the name button draws.
    EXPECT_NE (off.getPixelAt (60, 15), on.getPixelAt (60, 15));
    EXPECT_EQ (off.getPixelAt (60, 15), off.getPixelAt (170, 15)) << "the label draws no background";

    // removeButton is already hidden, so after these calls no child is visible.
    row.nameButton.setVisible (false);
    row.nameLabel.setVisible (false);
    for (auto* icon : { row.lockButton.get(), row.eyeButton.get(), row.foldButton.get() })
        icon->setVisible (false);
    const auto bare = paintToImage (row);
    EXPECT_EQ (bare.getPixelAt (120, 15).getAlpha(), 0) << "the row itself draws nothing";
}

// At 240 x 40 the icons sit 5 px inside the edges: remove at 220 (240 - 20), fold at 195. The name
// button runs under both to the right edge (width 190), while the label stops at 190, 5 px short
// of the fold icon.
TEST (SliceButtonComponent, LaysOutIconsAroundTheName)
{
    SliceButtonComponent row ("Slice");
    row.removeButton->setVisible (true);
    row.setSize (240, 40);

    EXPECT_EQ (row.lockButton->getBounds(), juce::Rectangle<int> (7, 6, 11, 26));
    EXPECT_EQ (row.eyeButton->getBounds(), juce::Rectangle<int> (30, 5, 15, 30));
    EXPECT_EQ (row.nameButton.getBounds(), juce::Rectangle<int> (50, 0, 190, 40));
    EXPECT_EQ (row.removeButton->getBounds(), juce::Rectangle<int> (220, 5, 15, 30));
    EXPECT_EQ (row.foldButton->getBounds(), juce::Rectangle<int> (195, 5, 15, 30));
    EXPECT_EQ (row.nameLabel.getBounds(), juce::Rectangle<int> (50, 0, 140, 40));

    for (auto* icon : { row.lockButton.get(), row.eyeButton.get(), row.removeButton.get(), row.foldButton.get() })
        icon->setVisible (false);
    // Hiding children does not relay them out, so resized() is called by hand.
    row.resized();
    EXPECT_EQ (row.nameLabel.getBounds(), juce::Rectangle<int> (0, 0, 240, 40));
    EXPECT_EQ (row.nameButton.getBounds(), juce::Rectangle<int> (0, 0, 240, 40));

    // Narrower than the icons: slots shrink to nothing instead of going negative.
    row.lockButton->setVisible (true);
    row.eyeButton->setVisible (true);
    // At 30 x 10 the 26 px lock cannot fit, so its height becomes 0. The eye starts at 30, the
    // full width, so it has no width left, and neither does the label.
    row.setSize (30, 10);
    EXPECT_EQ (row.lockButton->getBounds(), juce::Rectangle<int> (7, 6, 11, 0));
    EXPECT_EQ (row.eyeButton->getBounds(), juce::Rectangle<int> (30, 5, 0, 0));
    EXPECT_EQ (row.nameLabel.getWidth(), 0);
}

// Left click selects; right click selects, then asks for the popup. A 40 px move turns the press
// into a drag: no select, and the highlight stays off. A right drag still ends with the popup.
TEST (SliceButtonComponent, NameReleases)
{
    const struct
    {
        const char* name;
        juce::ModifierKeys button;
        int moveBy;
        bool highlightAfter;
        std::vector<std::string> log;
    } cases[] = {
        { "left click", left, 0, true, { "select" } },
        { "right click", right, 0, true, { "select", "popup" } },
        { "left drag", left, 40, false, { "drag", "dragEnd" } },
        { "right drag", right, 40, false, { "drag", "dragEnd", "popup" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RowWindow window (std::make_unique<SliceButtonComponent> ("Slice"));
        auto& row = static_cast<SliceButtonComponent&> (*window.row);
        std::vector<std::string> log;
        record (row, log);

        // Press at (100, 20) and release moveBy pixels to the right on the same line.
        window.click (c.button, { 100, 20 }, { 100 + c.moveBy, 20 });
        EXPECT_EQ (log, c.log);
        EXPECT_EQ (row.nameButton.getToggleState(), c.highlightAfter);

        // A disabled name (a screen's header) reports nothing and keeps its highlight.
        log.clear();
        // Disabled, the name reports neither clicks nor drags, and its toggle state stays as the
        // enabled pass left it.
        row.nameButton.setEnabled (false);
        window.click (c.button, { 100, 20 }, { 100 + c.moveBy, 20 });
        EXPECT_TRUE (log.empty());
        EXPECT_EQ (row.nameButton.getToggleState(), c.highlightAfter);
    }
}

// Hovering sets isOver, but pressing never sets isDown.
TEST (SliceButtonComponent, NameButtonNeverGoesDownButShowsHover)
{
    RowWindow window (std::make_unique<SliceButtonComponent> ("Slice"));
    auto& row = static_cast<SliceButtonComponent&> (*window.row);
    window.send ({ 100, 20 }, {});
    EXPECT_TRUE (row.nameButton.isOver());
    window.send ({ 100, 20 }, left);
    EXPECT_FALSE (row.nameButton.isDown());
    window.send ({ 100, 20 }, {});
    // send() leaves the modifiers set, so they are cleared here by hand.
    juce::ModifierKeys::currentModifiers = {};
}

TEST (SliceButtonComponent, IconClicksReportAfterToggling)
{
    RowWindow window (std::make_unique<SliceButtonComponent> ("Slice"));
    auto& row = static_cast<SliceButtonComponent&> (*window.row);
    // removeButton is hidden by default; it needs to be visible and laid out before it has bounds
    // to click.
    row.removeButton->setVisible (true);
    row.resized();
    std::vector<std::string> log;
    record (row, log);
    bool eyeOnWhenCalled = false;
    // Replaces the logged eye callback so it also reads the toggle state at call time, which shows
    // the toggle flips before the callback runs.
    row.onVisibility = [&] { eyeOnWhenCalled = row.eyeButton->getToggleState(); log.push_back ("eye"); };

    // The click order here is the order expected in the log.
    for (auto* icon : { row.lockButton.get(), row.eyeButton.get(), row.foldButton.get(), row.removeButton.get() })
        window.click (left, icon->getBounds().getCentre(), icon->getBounds().getCentre());

    EXPECT_EQ (log, (std::vector<std::string> { "lock", "eye", "fold", "remove" }));
    EXPECT_TRUE (eyeOnWhenCalled);
    // remove does not toggle, so it is still off after its click.
    EXPECT_FALSE (row.removeButton->getToggleState());
}

TEST (SliceButtonComponent, ARowDeletedByItsDropReadsNothingOfItself)
{
    // A right-button drop that makes the list rebuild deletes the row under the release.
    RowWindow window (std::make_unique<SliceButtonComponent> ("Slice"));
    auto& row = static_cast<SliceButtonComponent&> (*window.row);
    bool popupRan = false;
    row.onPopup = [&] { popupRan = true; };
    // Destroys the row from inside its own mouse-up handling.
    row.onDragEnd = [&] { window.row.reset(); };

    window.click (right, { 100, 20 }, { 140, 20 });
    EXPECT_EQ (window.row, nullptr);
    // The popup that a right drag would send after dragEnd must not run once the row is gone.
    EXPECT_FALSE (popupRan);

    // The same for a selection that rebuilds the list.
    window.row = std::make_unique<SliceButtonComponent> ("Slice");
    // The new row needs a parent and bounds before the peer can route clicks to it.
    window.addAndMakeVisible (*window.row);
    window.row->setBounds (window.getLocalBounds());
    auto& second = static_cast<SliceButtonComponent&> (*window.row);
    second.onSelect = [&] { window.row.reset(); };
    second.onPopup = [&] { popupRan = true; };
    // A right click without movement would select, then pop up; here select deletes the row first.
    window.click (right, { 100, 20 }, { 100, 20 });
    EXPECT_EQ (window.row, nullptr);
    EXPECT_FALSE (popupRan);
}

// setHeaderHeight resizes the entry itself: its 10 px height becomes 50, and the header spans the
// full width.
TEST (SelectableFoldableComponent, HeaderCoversTheTitleStrip)
{
    SelectableFoldableComponent entry ("Look 1");
    entry.setSize (240, 10);
    entry.setHeaderHeight (50);
    EXPECT_EQ (entry.getHeight(), 50);
    EXPECT_EQ (entry.header.getBounds(), juce::Rectangle<int> (0, 0, 240, 50));
    EXPECT_TRUE (entry.title.getText().isEmpty());
    EXPECT_EQ (entry.header.getName(), "Look 1");
    EXPECT_EQ (entry.getIndexOfChildComponent (&entry.header), 2) << "on top of title and viewport";
}
