/*
 * Runs the whole preview path with a real TavrelController. A texture-share server publishes a 200
 * x 100 composition of four coloured quadrants, and two slices swap its top-left and bottom-right
 * quadrants. The test waits until frames from both the Preview texture-share server and the
 * "Quillmere - Preview" video sender show the swap at the expected pixels. It then checks that
 * hiding a slice shrinks the output, and that switching both outputs off removes the renderer.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "controllers/TavrelController.h"
#include "platform/TextureShareClient.h"
#include "platform/TextureShareServer.h"
#include "platform/VideoReceiver.h"

using namespace testing_support;

namespace
{
/** Four coloured quadrants of a 200 x 100 composition. */
juce::Image composition()
{
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    image.clear ({ 0, 0, 100, 50 }, juce::Colours::red);
    image.clear ({ 100, 0, 100, 50 }, juce::Colours::lime);
    image.clear ({ 0, 50, 100, 50 }, juce::Colours::blue);
    image.clear ({ 100, 50, 100, 50 }, juce::Colours::yellow);
    return image;
}

/** An output slice showing input of the composition, placed at the given composition position. */
ArenaSlice* makeSlice (juce::Rectangle<float> input, juce::Point<float> placedAt)
{
    // The shape is the input's size at the origin and the affine only moves it, so the slice shows
    // its input unscaled at placedAt.
    auto* slice = new ArenaSlice();
    slice->inputPath.addRectangle (input);
    slice->shape.addRectangle (input.withZeroOrigin());
    slice->transform.affine = juce::AffineTransform::translation (placedAt.x, placedAt.y);
    return slice;
}

// Each of the four channels may differ by at most 7.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) < 8 && std::abs (a.getGreen() - b.getGreen()) < 8
        && std::abs (a.getBlue() - b.getBlue()) < 8 && std::abs (a.getAlpha() - b.getAlpha()) < 8;
}

/** The slices swap two quadrants: the top-left one is shown bottom-right and the other way round. */
void buildStage (TavrelController& controller)
{
    controller.compositionWidth = 200;
    controller.compositionHeight = 100;
    auto* screen = controller.screens.add (new ArenaScreen());
    screen->uid = 7;
    // The red top-left quadrant is placed at (100, 50), the yellow bottom-right one at (0, 0).
    screen->slices.add (makeSlice ({ 0, 0, 100, 50 }, { 100, 50 }));
    screen->slices.add (makeSlice ({ 100, 50, 100, 50 }, { 0, 0 }));
}

// Output 360 x 260: the visible slices span (0, 0, 200, 100), with 80 around.
template <typename PixelAt>
bool swapped (PixelAt pixelAt)
{
    // Output pixels are stage positions plus the 80 margin: (230, 155) is stage (150, 75), the
    // centre of slice 1 spanning 100..200 by 50..100; (130, 105) is stage (50, 25); (230, 105) is
    // stage (150, 25), which no slice covers.
    return near (pixelAt (230, 155), juce::Colours::red)          // slice 1's centre
        && near (pixelAt (130, 105), juce::Colours::yellow)       // slice 2's centre
        && pixelAt (20, 20).getAlpha() == 0                       // margin
        && pixelAt (230, 105).getAlpha() == 0;                    // where no slice is
}
}

TEST (PreviewEndToEnd, SlicesShowTheirInputWhereTheyStand)
{
    auto arena = TextureShareServer::create ("Composition", "Arena");
    arena->publishImage (composition());

    juce::Component holder;
    holder.setBounds (0, 0, 200, 100);
    holder.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    holder.setVisible (true);

    TavrelController controller;
    controller.previewHolder = &holder;
    buildStage (controller);
    controller.syphonOutput = controller.ndiOutput = true;
    controller.updatePreview();
    ASSERT_NE (controller.preview, nullptr);
    // 360 x 260 is the slices' 200 x 100 span plus 80 on every side.
    EXPECT_EQ (controller.preview->renderState->outputWidth, 360);
    EXPECT_EQ (controller.preview->renderState->outputHeight, 260);

    VideoReceiver receiver ("Quillmere - Preview");
    std::unique_ptr<TextureShareClient> viewer;
    juce::Image published;
    const bool ok = pumpUntil ([&]
    {
        // The viewer is connected on the first poll that finds the Preview server in the
        // directory.
        if (viewer == nullptr)
            for (auto& description : TextureShareDirectory::shared().servers())
                if (description.appName == "Quillmere" && description.serverName == "Preview")
                    viewer = TextureShareClient::create (description);
        if (viewer == nullptr || viewer->latestFrame() == nullptr)
            return false;

        published = viewer->latestFrame()->toImage();
        auto sent = receiver.getLastFrame();
        // The texture-share frame and the video sender's frame must both show the swap in the same
        // poll.
        return published.getWidth() == 360 && published.getHeight() == 260 && sent.width == 360
            && swapped ([&] (int x, int y) { return published.getPixelAt (x, y); })
            && swapped ([&] (int x, int y) { return sent.pixelAt (x, y); });
    }, 10000);
    EXPECT_TRUE (ok) << published.getPixelAt (230, 155).toString() << " " << published.getPixelAt (130, 105).toString();

    // Hiding a slice takes it out at the next update.
    controller.hidden.add (controller.screens[0]->slices[0]->uid);
    // Only slice 2 remains, spanning 0..100, so the width becomes 100 + 160 = 260.
    controller.updatePreview();
    EXPECT_EQ (controller.preview->renderState->outputWidth, 260);

    controller.syphonOutput = controller.ndiOutput = false;
    controller.updatePreview();
    EXPECT_EQ (controller.preview, nullptr);
}
