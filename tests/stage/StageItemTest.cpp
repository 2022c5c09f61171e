/*
 * Tests how stage items look and behave: a plain item's starting flags and click handling, mouse
 * events passed to the parent in its coordinates, a slice's fill and name by hover and selection,
 * an image item's fitted guide at its opacity, and the multi-selection band's fill. Helpers build
 * synthetic mouse events, make slice items placed at the origin, and count near-white pixels to
 * tell whether the name was drawn. The last test only has to paint a name at extreme scales
 * without faulting.
 */
#include "TestHelpers.h"

#include "look/Palette.h"
#include "stage/ImageStageItem.h"
#include "stage/MultiSelectionComponent.h"
#include "stage/SliceStageItem.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Builds an event from the main mouse source at the given position, with no modifiers, zero
// pressure and tilt, and the target as both event and originating component. The mouse-down
// position equals the position, with one click and no drag.
juce::MouseEvent eventAt (juce::Component& target, juce::Point<float> position)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return { source, position, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, position, now, 1, false };
}

/** A slice item whose outline is a w x h rectangle, placed at the stage's origin. */
std::unique_ptr<SliceStageItem> sliceItem (float w, float h, const juce::String& name = "Slice 1")
{
    auto item = std::make_unique<SliceStageItem>();
    item->setName (name);
    item->setRectangle (0.0f, 0.0f, w, h);
    return item;
}

// Counts pixels brighter than 0.9. The tests treat any such pixel as part of the drawn name, since
// the slice fills they use are darker.
int countTextPixels (const juce::Image& image)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.9f)
                ++count;

    return count;
}

// Stands in for the stage as parent. Each press, drag and release it receives is stored as its
// position in this component's own coordinates.
struct RecordingParent : public juce::Component
{
    void mouseDown (const juce::MouseEvent& e) override { seen.add ("down " + describe (e)); }
    void mouseDrag (const juce::MouseEvent& e) override { seen.add ("drag " + describe (e)); }
    void mouseUp (const juce::MouseEvent& e) override { seen.add ("up " + describe (e)); }

    juce::String describe (const juce::MouseEvent& e)
    {
        return e.getEventRelativeTo (this).getPosition().toString();
    }

    juce::StringArray seen;
};
}

TEST (StageItem, PlainItemStartsPlainAndTakesClicksForItsChildren)
{
    StageItem item;
    // Every flag starts false.
    EXPECT_FALSE (item.hovered || item.scalable || item.rotatable || item.locked || item.selected);

    bool self = false, children = false;
    // Both outputs come back true, so the item takes clicks for itself and its children.
    item.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self && children);
}

TEST (StageItem, MouseInputGoesToTheStageInItsCoordinates)
{
    RecordingParent stage;
    stage.setSize (400, 400);
    auto item = sliceItem (50, 50);
    stage.addAndMakeVisible (*item);
    // The item is translated by (100, 200), so its point (10, 20) is (110, 220) on the stage. The
    // expected strings show the item passing each event to its parent.
    item->setTransform (juce::AffineTransform::translation (100.0f, 200.0f));

    const auto e = eventAt (*item, { 10.0f, 20.0f });
    item->mouseDown (e);
    item->mouseDrag (e);
    item->mouseUp (e);

    EXPECT_EQ (stage.seen, juce::StringArray ({ "down 110, 220", "drag 110, 220", "up 110, 220" }));
}

TEST (SliceStageItem, FillFollowsHoverAndSelection)
{
    // The last two rows show that selection wins over hover.
    const struct { bool hovered, selected; juce::uint32 argb; } cases[] = {
        { false, false, 0xFF54276C },
        { true,  false, 0xFF5A2F71 },
        { false, true,  0xFF82529B },
        { true,  true,  0xFF82529B },
    };

    for (auto& c : cases)
    {
        auto item = sliceItem (200, 100, "");
        if (c.hovered)
            item->mouseEnter (eventAt (*item, { 100.0f, 50.0f }));
        item->setSelected (c.selected);

        // (100, 50) is the centre of the 200 x 100 outline. The name is empty, so no text covers
        // that pixel.
        EXPECT_EQ (paintToImage (*item).getPixelAt (100, 50).getARGB(), c.argb) << c.hovered << c.selected;
    }

    // Entering and then leaving must clear the hover flag.
    auto item = sliceItem (200, 100);
    item->mouseEnter (eventAt (*item, {}));
    item->mouseExit (eventAt (*item, {}));
    EXPECT_FALSE (item->hovered);
}

TEST (SliceStageItem, OutlineIsDrawnWhereverTheShapeLies)
{
    // The outline is kept in stage-like coordinates far from the origin.
    SliceStageItem item;
    // The shape lies at (1000, 2000), yet the painted image is filled at (20, 20) and shows the
    // background at column 0.
    item.setRectangle (1000.0f, 2000.0f, 40.0f, 40.0f);
    const auto image = paintToImage (item);
    EXPECT_EQ (image.getPixelAt (20, 20).getARGB(), 0xFF54276Cu);
    EXPECT_EQ (image.getPixelAt (0, 20), Palette::background);
}

TEST (SliceStageItem, NameFontHeightIsHalfTheItemKeptWithin12And32)
{
    // Half the height, clamped: 25 gives 12.5 and 40 gives 20, while 0 and 24 rise to 12, and 64
    // and 500 fall to 32.
    const struct { int height; float font; } cases[] = {
        { 0, 12.0f }, { 24, 12.0f }, { 25, 12.5f }, { 40, 20.0f }, { 64, 32.0f }, { 500, 32.0f },
    };

    for (auto& c : cases)
    {
        const auto font = SliceStageItem::nameFont (c.height);
        EXPECT_FLOAT_EQ (font.getHeight(), c.font) << c.height;
        EXPECT_TRUE (font.isBold());
    }
}

TEST (SliceStageItem, NameShowsOnlyWhenPointedAtOrSelectedAndWhenItFits)
{
    const juce::String name ("Output Slice Number 1");
    // The cases imply the name must fit within 0.9 of the item's width. The roomy width clears
    // that by 10 px, while the tight width is the floor of text / 0.9 and does not fit.
    const auto textWidth = std::ceil (SliceStageItem::nameFont (100).getStringWidthFloat (name));
    const auto roomy = (float) (textWidth / 0.9f + 10.0f);
    const auto tight = (float) std::floor (textWidth / 0.9f);

    const struct { float width; bool hovered, selected, shown; } cases[] = {
        { roomy, false, false, false },
        { roomy, true,  false, true },
        { roomy, false, true,  true },
        { tight, true,  true,  false },
        { 20.0f, true,  true,  false },
    };

    for (auto& c : cases)
    {
        auto item = sliceItem (c.width, 100.0f, name);
        if (c.hovered)
            item->mouseEnter (eventAt (*item, {}));
        item->setSelected (c.selected);

        EXPECT_EQ (countTextPixels (paintToImage (*item)) > 0, c.shown) << c.width << c.hovered << c.selected;
    }
}

TEST (ImageStageItem, GuideIsDrawnFittedAtItsOpacity)
{
    ImageStageItem item;
    bool self = true, children = true;
    // The image child takes no clicks, so presses reach the item itself.
    item.image.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
    EXPECT_TRUE (item.image.getName().isEmpty());

    juce::Image picture (juce::Image::ARGB, 10, 10, true);
    picture.clear (picture.getBounds(), juce::Colours::red);
    item.image.setImage (picture);
    item.setRectangle (0.0f, 0.0f, 40.0f, 20.0f);
    // setRectangle sizes the image child to the same 40 x 20 rectangle.
    EXPECT_EQ (item.image.getBounds(), juce::Rectangle<int> (0, 0, 40, 20));

    item.setAlpha (0.15f);
    juce::Image canvas (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (canvas);
        item.paintEntireComponent (g, false);
    }

    // Fitted, centred: the square picture covers the middle 20 x 20 only. 0.15 of
    // 255 is 38; the software renderer blends layers in 1/256 steps.
    EXPECT_NEAR (canvas.getPixelAt (20, 10).getAlpha(), 38, 1);
    EXPECT_GT (canvas.getPixelAt (20, 10).getRed(), 240);
    // x = 5 lies left of the fitted middle square, so nothing is drawn there.
    EXPECT_EQ (canvas.getPixelAt (5, 10).getAlpha(), 0);
}

TEST (MultiSelectionComponent, FillsItselfInTheDarkAccent)
{
    MultiSelectionComponent band;
    band.setSize (30, 20);
    const auto image = paintToImage (band);
    // Opposite corners show the whole band is filled.
    EXPECT_EQ (image.getPixelAt (0, 0), Palette::accentDark);
    EXPECT_EQ (image.getPixelAt (29, 19), Palette::accentDark);
}

// Zoomed far into a slice scaled up in the inspector, the name's glyphs are tens of
// thousands of pixels high: drawing them must stay within the image (it faulted).
TEST (SliceStageItem, ANameDrawnAtAnyScaleStaysInTheImage)
{
    // Scales that are huge, tiny, or very different along x and y. The test passes if painting
    // returns.
    const struct { float x, y; } scales[] = { { 1000.0f, 1000.0f }, { 20000.0f, 20000.0f }, { 0.001f, 1000.0f },
                                               { 1.0f, 100000.0f }, { 100000.0f, 100000.0f } };
    for (auto& s : scales)
    {
        auto item = sliceItem (200, 100, "S1.1");
        item->setSelected (true);
        juce::Image image (juce::Image::ARGB, 300, 300, true);
        juce::Graphics g (image);
        // The item's centre lands on the image's.
        g.addTransform (juce::AffineTransform::scale (s.x, s.y, 100.0f, 50.0f).translated (50.0f, 100.0f));
        item->paintEntireComponent (g, true);
    }
}
