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

TEST (FlipPlayer, CompiledSheetIsDecodedOncePerProcess)
{
    juce::ImagePixelData* firstPixels = nullptr;
    {
        FlipPlayerComponent first;
        ASSERT_TRUE (first.sheet.isValid());
        EXPECT_EQ (first.frameWidth, first.sheet.getWidth() / 10);
        EXPECT_EQ (first.frameHeight, first.sheet.getHeight() / 10);
        EXPECT_EQ (first.getWidth(), first.frameWidth);
        EXPECT_EQ (first.getHeight(), first.frameHeight);
        firstPixels = first.sheet.getPixelData();
    }

    // A later stage's player, made after the first one is gone, plays the same pixels.
    FlipPlayerComponent second;
    EXPECT_EQ (second.sheet.getPixelData(), firstPixels);
    EXPECT_EQ (FlipPlayerComponent::getCompiledSheet().getPixelData(), firstPixels);
}
