/*
 * Checks how buildPreviewGeometry turns a hand-built stage into the preview's quads. Stage
 * positions inside the visible bounds become x and y from -1 to 1, with y pointing up. Input paths
 * become texture coordinates over the 1920 x 1080 composition, and each rectangular slice adds
 * four vertices of four floats and six indices. It also checks the order visiblePreviewSlices
 * gives (largest unrotated area first), corners that have no texture point, and how the guide
 * image is placed, flipped and faded.
 */
#include <gtest/gtest.h>

#include "model/ArenaScreen.h"
#include "model/BackgroundSlice.h"
#include "preview/PreviewGeometry.h"

namespace
{
// Tolerance for expected clip-space values, which are written to six places.
constexpr float eps = 1.0e-5f;

/** A stage model built by hand: screens of slices, the item-state sets and a guide. */
struct Stage
{
    // The shape is area moved to the origin and the input path is area itself; the affine places
    // the shape back at area and turns it by rotation radians about area's centre, so an unrotated
    // slice shows exactly the composition region it covers.
    ArenaSlice& addSlice (ArenaScreen& screen, juce::Rectangle<float> area, float rotation = 0.0f)
    {
        auto* slice = screen.slices.add (new ArenaSlice());
        slice->shape.addRectangle (area.withZeroOrigin());
        slice->inputPath.addRectangle (area);
        const auto centre = area.getCentre();
        slice->transform.affine = juce::AffineTransform::translation (area.getX(), area.getY())
                                      .rotated (rotation, centre.x, centre.y);
        slice->transform.rotation = rotation;
        return *slice;
    }

    ArenaScreen& addScreen (juce::int64 uid)
    {
        auto* screen = screens.add (new ArenaScreen());
        screen->uid = uid;
        return *screen;
    }

    // Uses a 1920 x 1080 composition, the size input paths are divided by for texture coordinates,
    // and bounds as the visible stage area, which sets the output size.
    PreviewModelView view (juce::Rectangle<float> bounds) const
    {
        return { screens, hidden, folded, guide.get(), 1920, 1080, bounds };
    }

    juce::OwnedArray<ArenaScreen> screens;
    juce::Array<juce::int64> hidden, folded;
    std::unique_ptr<BackgroundSlice> guide;
};

const juce::Rectangle<float> fullHdBounds { -80.0f, -80.0f, 2080.0f, 1240.0f };
}

TEST (PreviewGeometry, NothingVisibleGivesEmptyArraysAndTheMarginSize)
{
    Stage stage;
    auto& screen = stage.addScreen (1);
    auto& hiddenSlice = stage.addSlice (screen, { 0, 0, 1920, 1080 });
    stage.hidden.add (hiddenSlice.uid);
    auto& folded = stage.addScreen (2);
    stage.addSlice (folded, { 0, 0, 100, 100 });
    stage.folded.add (2);

    // Slice 1 is hidden by its uid and screen 2 is folded by its uid, so no quad is made and the
    // output takes just the bounds' 160 x 160.
    auto geometry = buildPreviewGeometry (stage.view ({ -80.0f, -80.0f, 160.0f, 160.0f }));
    EXPECT_TRUE (geometry.sliceVertices.empty());
    EXPECT_TRUE (geometry.sliceIndices.empty());
    EXPECT_EQ (geometry.outputWidth, 160);
    EXPECT_EQ (geometry.outputHeight, 160);
    EXPECT_EQ (geometry.guideOpacity, 0.0f);
    EXPECT_TRUE (geometry.guideImage.isNull());
}

TEST (PreviewGeometry, OneFullSliceFillsTheBoundsWithItsTextureCoordinates)
{
    Stage stage;
    stage.addSlice (stage.addScreen (1), { 0, 0, 1920, 1080 });

    auto geometry = buildPreviewGeometry (stage.view (fullHdBounds));
    EXPECT_EQ (geometry.outputWidth, 2080);
    EXPECT_EQ (geometry.outputHeight, 1240);
    // Sixteen floats are four vertices of x, y, u, v; six indices are two triangles.
    ASSERT_EQ (geometry.sliceVertices.size(), 16u);
    EXPECT_EQ (geometry.sliceIndices.size(), 6u);

    // Corners in the rectangle's point order: bottom-left, top-left, top-right, bottom-right.
    const float expected[4][4] = { { -0.923077f, -0.870968f, 0, 1 }, { -0.923077f, 0.870968f, 0, 0 },
                                   { 0.923077f, 0.870968f, 1, 0 },   { 0.923077f, -0.870968f, 1, 1 } };
    // Worked x: stage 0 lies 80 into a width of 2080, so 80 / 2080 * 2 - 1 = -0.923077. Worked y:
    // stage 0 lies 80 into 1240 and is flipped upward, giving +0.870968.
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR (geometry.sliceVertices[(size_t) (k * 4 + c)], expected[k][c], eps) << k << "," << c;
}

TEST (PreviewGeometry, SlicesSortByUnrotatedAreaAndIndicesFollowTheirVertices)
{
    Stage stage;
    auto& screen = stage.addScreen (1);
    stage.addSlice (screen, { 0, 0, 100, 100 });
    // Rotated, its axis-aligned box is larger, but its own area is not.
    auto& rotated = stage.addSlice (screen, { 500, 500, 120, 20 }, 0.7f);
    stage.addSlice (screen, { 200, 0, 300, 200 });

    // isLargerSlice compares unrotated areas, here 2400 against 10000, not axis-aligned boxes.
    EXPECT_FALSE (isLargerSlice (rotated, *screen.slices[0]));
    EXPECT_NEAR (unrotatedArea (rotated), 2400.0f, 1.0f);

    // Expected order by area: 300 x 200 = 60000, then 100 x 100 = 10000, then 120 x 20 = 2400.
    const auto order = visiblePreviewSlices (stage.view (fullHdBounds));
    ASSERT_EQ (order.size(), 3u);
    EXPECT_EQ (order[0], screen.slices[2]);
    EXPECT_EQ (order[1], screen.slices[0]);
    EXPECT_EQ (order[2], &rotated);

    auto geometry = buildPreviewGeometry (stage.view (fullHdBounds));
    // Three quads give 18 indices; each quad's indices point past the four vertices of every quad
    // before it, so the second uses 4 and up and the third 8 and up.
    ASSERT_EQ (geometry.sliceIndices.size(), 18u);
    for (size_t i = 6; i < 12; ++i)
        EXPECT_GE (geometry.sliceIndices[i], 4u);
    for (size_t i = 12; i < 18; ++i)
        EXPECT_GE (geometry.sliceIndices[i], 8u);
}

TEST (PreviewGeometry, NotANumberAreasSortAsZero)
{
    Stage stage;
    auto& screen = stage.addScreen (1);
    auto& broken = stage.addSlice (screen, { 0, 0, 10, 10 });
    // A NaN scale makes the computed area NaN, which would compare false against every other area;
    // unrotatedArea reports it as 0 instead.
    broken.transform.affine = juce::AffineTransform (std::nanf (""), 0, 0, 0, 1, 0);
    stage.addSlice (screen, { 0, 0, 50, 50 });
    stage.addSlice (screen, { 0, 0, 20, 20 });

    EXPECT_EQ (unrotatedArea (broken), 0.0f);
    const auto order = visiblePreviewSlices (stage.view (fullHdBounds));
    ASSERT_EQ (order.size(), 3u);
    // Sorted largest first, the zero area lands last.
    EXPECT_EQ (order.back(), &broken);
}

TEST (PreviewGeometry, ShorterTexturePathIsReadSafely)
{
    juce::Path shape;
    shape.addRectangle (0.0f, 0.0f, 100.0f, 100.0f);
    juce::Path texture;
    texture.startNewSubPath (0.0f, 0.0f);
    texture.lineTo (1920.0f, 1080.0f);   // flattens to a single start point

    std::vector<float> vertices;
    std::vector<juce::uint32> indices;
    // The shape has four corners but the texture path only one point; corners without a matching
    // texture point get u = v = 0.
    buildPreviewVertices (shape, {}, texture, vertices, indices, 0, fullHdBounds, 1920.0f, 1080.0f);
    ASSERT_EQ (vertices.size(), 16u);
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ (vertices[k * 4 + 2], 0.0f);
        EXPECT_EQ (vertices[k * 4 + 3], 0.0f);
    }

    std::vector<float> none;
    // With an empty texture path, the shape still yields its four vertices.
    buildPreviewVertices (shape, {}, {}, none, indices, 0, fullHdBounds, 1920.0f, 1080.0f);
    EXPECT_EQ (none.size(), 16u);
}

TEST (PreviewGeometry, GuideIsPlacedFromTheStageWithFlippedTextureCoordinates)
{
    Stage stage;
    stage.guide = std::make_unique<BackgroundSlice>();
    auto& guide = *stage.guide;
    guide.image = juce::Image (juce::Image::ARGB, 192, 108, true);
    guide.shape.addRectangle (0.0f, 0.0f, 192.0f, 108.0f);
    // Over the whole composition: composition (0, 0) is stage (45380, 45800).
    guide.transform.affine = juce::AffineTransform::scale (10.0f).translated (45380.0f, 45800.0f);
    guide.opacity = 0.4f;

    auto geometry = buildPreviewGeometry (stage.view (fullHdBounds));
    ASSERT_EQ (geometry.guideVertices.size(), 16u);
    EXPECT_EQ (geometry.guideIndices.size(), 6u);
    EXPECT_EQ (geometry.guideOpacity, 0.4f);
    EXPECT_TRUE (geometry.guideImage == guide.image);

    // Bottom-left, top-left, top-right, bottom-right of the image: (0,0), (0,1), (1,1), (1,0).
    const float expected[4][4] = { { -0.923077f, -0.870968f, 0, 0 }, { -0.923077f, 0.870968f, 0, 1 },
                                   { 0.923077f, 0.870968f, 1, 1 },   { 0.923077f, -0.870968f, 1, 0 } };
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR (geometry.guideVertices[(size_t) (k * 4 + c)], expected[k][c], 1.0e-4f) << k << "," << c;

    // Hiding the guide by its uid zeroes its opacity, but its four vertices are still built.
    stage.hidden.add (guide.uid);
    geometry = buildPreviewGeometry (stage.view (fullHdBounds));
    EXPECT_EQ (geometry.guideOpacity, 0.0f);
    EXPECT_EQ (geometry.guideVertices.size(), 16u);
}
