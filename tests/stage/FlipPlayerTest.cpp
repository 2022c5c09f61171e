#include "TestHelpers.h"

#include "stage/FlipPlayerComponent.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
/** A 10 x 10 sheet of 2 x 2 frames, each filled with a colour that names its cell. */
juce::Image numberedSheet()
{
    juce::Image sheet (juce::Image::ARGB, 20, 20, true);

    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column)
            sheet.clear ({ column * 2, row * 2, 2, 2 },
                         juce::Colour ((juce::uint8) (column * 20), (juce::uint8) (row * 20), (juce::uint8) 200));

    return sheet;
}
}

TEST (FlipPlayer, StepsThroughTheFramesRowByRowAndWraps)
{
    FlipPlayerComponent player (numberedSheet());
    EXPECT_EQ (player.getWidth(), 2);
    EXPECT_EQ (player.getHeight(), 2);
    EXPECT_FALSE (player.isTimerRunning());

    const struct { int ticks, column, row; } cases[] = {
        { 0, 0, 0 }, { 1, 1, 0 }, { 9, 9, 0 }, { 10, 0, 1 }, { 55, 5, 5 }, { 99, 9, 9 }, { 100, 0, 0 }, { 110, 0, 1 },
    };

    int done = 0;
    for (auto& c : cases)
    {
        for (; done < c.ticks; ++done)
            player.timerCallback();

        EXPECT_EQ (player.column, c.column) << c.ticks;
        EXPECT_EQ (player.row, c.row) << c.ticks;

        // The frame shown is the one at that cell, scaled to the component.
        player.setSize (4, 4);
        const auto pixel = paintToImage (player).getPixelAt (3, 3);
        EXPECT_NEAR (pixel.getRed(), c.column * 20, 2) << c.ticks;
        EXPECT_NEAR (pixel.getGreen(), c.row * 20, 2) << c.ticks;
    }
}

TEST (FlipPlayer, UndecodableSheetTicksButDrawsNothing)
{
    FlipPlayerComponent player { juce::Image() };
    player.setSize (10, 10);

    for (int i = 0; i < 12; ++i)
        player.timerCallback();

    EXPECT_EQ (player.column, 2);
    EXPECT_EQ (player.row, 1);

    const auto image = paintToImage (player);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

// About 93 MB of pixels that most starts never show: a player is made (with the stage)
// sized from the sheet's header alone, and the pixels are decoded once one shows.
TEST (FlipPlayer, CompiledSheetIsDecodedOnlyOnceAPlayerShowsAndThenShared)
{
    juce::Component window;
    window.setBounds (0, 0, 600, 600);

    FlipPlayerComponent first;
    EXPECT_FALSE (first.sheet.isValid());
    EXPECT_EQ (first.getWidth(), 490);
    EXPECT_EQ (first.getHeight(), 476);
    window.addChildComponent (first);

    first.play();
    pumpFor (100);
    EXPECT_FALSE (first.sheet.isValid()) << "not on screen";

    window.addToDesktop (0);
    window.setVisible (true);
    first.play();
    ASSERT_TRUE (pumpUntil ([&] { return first.sheet.isValid(); }, 30000));
    EXPECT_EQ (first.sheet.getWidth(), 4900);
    EXPECT_EQ (first.sheet.getHeight(), 4760);

    // A later stage's player plays the same pixels.
    FlipPlayerComponent second;
    window.addChildComponent (second);
    second.play();
    EXPECT_EQ (second.sheet.getPixelData(), first.sheet.getPixelData());
    window.removeFromDesktop();
}

// The stage shows the player while it is empty; it ticks only while it is on screen.
TEST (FlipPlayer, TicksOnlyWhileOnScreen)
{
    juce::Component window;
    window.setBounds (0, 0, 20, 20);
    FlipPlayerComponent player (numberedSheet());
    window.addChildComponent (player);

    player.play();
    EXPECT_TRUE (player.isVisible());
    EXPECT_FALSE (player.isTimerRunning()) << "its window is not on the desktop";

    window.addToDesktop (0);
    window.setVisible (true);
    EXPECT_TRUE (player.isTimerRunning());

    window.setVisible (false);
    EXPECT_FALSE (player.isTimerRunning());
    window.setVisible (true);
    EXPECT_TRUE (player.isTimerRunning());

    player.stop();
    EXPECT_FALSE (player.isVisible());
    EXPECT_FALSE (player.isTimerRunning());
    window.setVisible (false);
    window.setVisible (true);
    EXPECT_FALSE (player.isTimerRunning()) << "stopped, it stays stopped";
    window.removeFromDesktop();
}
