/*
 * Tests SvgButton, which draws an outline parsed from an SVG document, and the Icons table that
 * supplies compiled-in documents. outlineOf caches outlines by document content, and a button may
 * hold a second document shown while toggled on. colourForState picks one of four public colour
 * fields from the button state, and fittedOutline scales the outline to the button's size, keeping
 * its proportions. setColours gives each field a distinct colour so every state can be recognised
 * in pixels.
 */
#include "TestHelpers.h"

#include "look/Icons.h"
#include "look/SvgButton.h"

#include <gtest/gtest.h>
#include <string>

using namespace testing_support;

namespace
{
// The rectangle fills a 640 by 512 view box, so its fitted bounds show the aspect-ratio fit; the
// square fills its box, and the circle leaves the corners empty.
const char* wideRectangle = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 640 512"><path d="M0 0H640V512H0Z"/></svg>)";
const char* square = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><path d="M0 0H100V100H0Z"/></svg>)";
const char* circle = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100"><circle cx="50" cy="50" r="50"/></svg>)";

// Gives the length without the terminating zero, which is the size passed with each document.
size_t sizeOf (const char* text) { return strlen (text); }

void setColours (SvgButton& b)
{
    b.normalColour = juce::Colours::red;
    b.overColour = juce::Colours::green;
    b.onColour = juce::Colours::blue;
    b.disabledColour = juce::Colours::grey;
}

// Resizes first because fittedOutline depends on the current size.
juce::Rectangle<float> fittedBounds (SvgButton& b, int w, int h)
{
    b.setSize (w, h);
    return b.fittedOutline().getBounds();
}
}

TEST (SvgButton, StartsTransparentWithAnEmptyName)
{
    SvgButton b (square, sizeOf (square));
    EXPECT_TRUE (b.getName().isEmpty());
    // All four colours start as transparent black, so nothing shows until they are set.
    for (auto c : { b.normalColour, b.overColour, b.onColour, b.disabledColour })
        EXPECT_EQ (c.getARGB(), 0u);
    EXPECT_FALSE (b.path.isEmpty());
    EXPECT_TRUE (b.onPath.isEmpty());
}

TEST (SvgButton, EachIconIsParsedOnceForAllItsButtons)
{
    // Returns a reference to a cached outline; the same address on the second call shows the
    // document is parsed only once.
    const auto& outline = SvgButton::outlineOf (circle, sizeOf (circle));
    EXPECT_FALSE (outline.isEmpty());
    EXPECT_EQ (&SvgButton::outlineOf (circle, sizeOf (circle)), &outline);

    // The same document elsewhere in memory is the same icon; another document is another.
    const std::string copy (circle);
    // The cache key is the content, not the pointer: a copy at another address maps to the same
    // entry.
    EXPECT_EQ (&SvgButton::outlineOf (copy.data(), copy.size()), &outline);
    EXPECT_NE (&SvgButton::outlineOf (square, sizeOf (square)), &outline);

    // Buttons copy the cached outline into path, and onPath holds the second document's outline.
    SvgButton first (circle, sizeOf (circle)), second (copy.data(), copy.size(), square, sizeOf (square));
    EXPECT_EQ (first.path, outline);
    EXPECT_EQ (second.path, outline);
    EXPECT_EQ (second.onPath, SvgButton::outlineOf (square, sizeOf (square)));
}

TEST (SvgButton, ColourChoice)
{
    const struct
    {
        bool enabled, togglesOnClick, on, highlighted, down;
        juce::Colour expected;
    } cases[] = {
        { true,  false, false, false, false, juce::Colours::red },
        { true,  false, false, true,  false, juce::Colours::green },
        { true,  false, false, true,  true,  juce::Colours::blue },  // held, not a toggle
        { true,  true,  false, true,  true,  juce::Colours::green }, // held toggle shows hover
        { true,  true,  true,  false, false, juce::Colours::blue },
        { true,  true,  true,  true,  false, juce::Colours::blue },
        { false, true,  true,  true,  true,  juce::Colours::grey },
        { false, false, false, false, false, juce::Colours::grey },
    };

    // The cases show the order: disabled wins, then toggled on, then down on a button that does
    // not toggle on click, then highlighted (also for a held toggle), then normal.
    for (auto& c : cases)
    {
        // A fresh button for each case keeps earlier state from leaking in.
        SvgButton b (square, sizeOf (square));
        setColours (b);
        b.setEnabled (c.enabled);
        b.setClickingTogglesState (c.togglesOnClick);
        b.setToggleState (c.on, juce::dontSendNotification);
        EXPECT_EQ (b.colourForState (c.highlighted, c.down), c.expected)
            << c.enabled << c.togglesOnClick << c.on << c.highlighted << c.down;
    }
}

TEST (SvgButton, DisabledParentUsesTheDisabledColour)
{
    juce::Component parent;
    SvgButton b (square, sizeOf (square));
    setColours (b);
    parent.addAndMakeVisible (b);
    // The button itself stays enabled; disabling the parent is enough for the disabled colour.
    parent.setEnabled (false);
    EXPECT_EQ (b.colourForState (false, false), juce::Colours::grey);
}

TEST (SvgButton, FitsAWideIconCentredWithItsProportions)
{
    SvgButton b (wideRectangle, sizeOf (wideRectangle));

    // The icon is 640 / 512 = 1.25 times as wide as high. In 100 by 100 it fills the width, so it
    // is 80 high and starts at (100 - 80) / 2 = 10. In 200 by 100 it fills the height, so it is
    // 125 wide and starts at (200 - 125) / 2 = 37.5.
    const struct { int w, h; juce::Rectangle<float> expected; } cases[] = {
        { 100, 100, { 0.0f, 10.0f, 100.0f, 80.0f } },  // fills the width, centred vertically
        { 200, 100, { 37.5f, 0.0f, 125.0f, 100.0f } }, // fills the height, centred horizontally
    };
    for (auto& c : cases)
    {
        auto r = fittedBounds (b, c.w, c.h);
        EXPECT_NEAR (r.getX(), c.expected.getX(), 0.01f) << c.w << "x" << c.h;
        EXPECT_NEAR (r.getY(), c.expected.getY(), 0.01f);
        EXPECT_NEAR (r.getWidth(), c.expected.getWidth(), 0.01f);
        EXPECT_NEAR (r.getHeight(), c.expected.getHeight(), 0.01f);
    }

    // With zero width there is nothing to scale to, so the outline comes back in view-box
    // coordinates.
    EXPECT_EQ (fittedBounds (b, 0, 50), b.path.getBounds()) << "no size: untransformed";
}

TEST (SvgButton, PaintsOnlyTheIconInTheStateColour)
{
    SvgButton b (wideRectangle, sizeOf (wideRectangle));
    setColours (b);
    b.setSize (100, 100);

    auto image = paintToImage (b);
    // (50,5) lies above the icon, which starts at y 10, and stays transparent, so no background is
    // painted.
    EXPECT_EQ (image.getPixelAt (50, 5).getARGB(), 0u) << "above the centred icon";
    EXPECT_EQ (image.getPixelAt (50, 50), juce::Colours::red);

    b.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (paintToImage (b).getPixelAt (50, 50), juce::Colours::blue);
}

TEST (SvgButton, SecondDocumentShowsWhileOn)
{
    SvgButton twoIcons (square, sizeOf (square), circle, sizeOf (circle));
    setColours (twoIcons);
    twoIcons.setSize (40, 40);
    EXPECT_EQ (paintToImage (twoIcons).getPixelAt (2, 2), juce::Colours::red) << "square while off";

    twoIcons.setToggleState (true, juce::dontSendNotification);
    auto on = paintToImage (twoIcons);
    // The circle leaves the corner (2,2) empty, so a transparent corner shows the on outline is
    // drawn.
    EXPECT_EQ (on.getPixelAt (2, 2).getARGB(), 0u) << "circle while on";
    EXPECT_EQ (on.getPixelAt (20, 20), juce::Colours::blue);

    twoIcons.setEnabled (false);
    auto disabled = paintToImage (twoIcons);
    // Disabling changes the colour but not the outline, which still follows the toggle state.
    EXPECT_EQ (disabled.getPixelAt (2, 2).getARGB(), 0u) << "still the on icon";
    EXPECT_EQ (disabled.getPixelAt (20, 20), juce::Colours::grey);

    SvgButton oneIcon (square, sizeOf (square));
    oneIcon.setSize (40, 40);
    oneIcon.setToggleState (true, juce::dontSendNotification);
    // The colour is set after toggling and still shows, because painting reads the colour fields
    // when it runs.
    oneIcon.onColour = juce::Colours::blue;
    EXPECT_EQ (paintToImage (oneIcon).getPixelAt (2, 2), juce::Colours::blue) << "same icon while on";
}

TEST (SvgButton, DragKeepsThePressAndReleaseClicks)
{
    SvgButton b (square, sizeOf (square));
    b.setBounds (0, 0, 20, 20);
    int clicks = 0;
    b.onClick = [&] { ++clicks; };

    // The button is on no screen, so the pointer is never over it.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto event = [&] (juce::Point<float> p, bool dragged)
    {
        // The mouse-down position (5,5) is inside the 20 by 20 button, while the event position
        // (300,300) is far outside it.
        return juce::MouseEvent (source, p, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &b, &b, juce::Time::getCurrentTime(), { 5.0f, 5.0f },
                                 juce::Time::getCurrentTime(), 1, dragged);
    };

    b.setState (juce::Button::buttonDown);
    // Calling through a Component reference checks access against Component's public declarations,
    // while virtual dispatch still reaches the button's handlers.
    static_cast<juce::Component&> (b).mouseDrag (event ({ 300.0f, 300.0f }, true));
    // Dragging outside keeps the button down, so the release there still counts as one click.
    EXPECT_EQ (b.getState(), juce::Button::buttonDown);

    static_cast<juce::Component&> (b).mouseUp (event ({ 300.0f, 300.0f }, true));
    EXPECT_EQ (clicks, 1);
}

TEST (SvgButton, EveryCompiledInIconParses)
{
    for (auto* name : { "chevron-circle-down", "chevron-circle-left", "chevron-circle-right", "plus-circle",
                        "eye-slash", "eye", "unlock", "lock", "times-circle", "file-image", "heart",
                        "info-circle", "hand-paper", "magnet", "save", "search", "expand", "unlink", "link",
                        "undo" })
    {
        auto icon = Icons::get (name);
        ASSERT_TRUE (icon.isValid()) << name;
        SvgButton b (icon.data, icon.size);
        // Each icon must give an outline with non-empty bounds, not just a valid document.
        EXPECT_FALSE (b.path.getBounds().isEmpty()) << name;
    }

    EXPECT_FALSE (Icons::get ("no-such-icon").isValid());
    // A null document of size zero still constructs, and its fitted outline is empty.
    SvgButton unreadable (nullptr, 0);
    unreadable.setSize (10, 10);
    EXPECT_TRUE (unreadable.fittedOutline().isEmpty());
}
