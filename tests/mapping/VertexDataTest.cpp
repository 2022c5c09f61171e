/*
 * Tests buildVertexData, which turns looks, screens, the composition size, hidden uids and
 * resolution presets into a ValueTree with one child per look. Each look child holds vertex
 * positions, texture coordinates, extend values and triangle indices. The Show fixture starts with
 * one screen and adds slices, looks and focals; build() writes the tree, checks that
 * VertexDataCache gives the same bytes, and reads it back. Tests read each child's first property
 * as text and check layout, clipping, flipping, tiling, skipping, presets, scaler mode, rotation
 * and number formatting. Positions run from -1 to 1 across the composition.
 */
#include "mapping/VertexData.h"
#include "mapping/VertexDataCache.h"
#include "model/ArenaScreen.h"
#include "model/Look.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
// Corners run top-left, top-right, bottom-right, bottom-left, the order the expected vertex and uv
// strings follow.
juce::Path rectangle (float x, float y, float w, float h)
{
    juce::Path p;
    p.startNewSubPath (x, y);
    p.lineTo (x + w, y);
    p.lineTo (x + w, y + h);
    p.lineTo (x, y + h);
    p.closeSubPath();
    return p;
}

// A composition of 1920 x 1080 with one screen; looks and slices are added per test.
struct Show
{
    juce::OwnedArray<Look> looks;
    juce::OwnedArray<ArenaScreen> screens;
    juce::Array<juce::int64> hidden;
    std::vector<std::pair<juce::String, juce::String>> presets;
    juce::Point<int> size { 1920, 1080 };

    Show()
    {
        auto* screen = screens.add (new ArenaScreen());
        // A look's scaler must name screen uid 500 for scaler mode to apply.
        screen->uid = 500;
    }

    // Places a shape of the area's size by translation and uses the same placement for the input,
    // with input and output paths both the placed rectangle. By default, then, a slice takes its
    // picture from where it stands. The returned reference stays valid as more slices are added,
    // since the OwnedArray holds pointers.
    ArenaSlice& addSlice (juce::int64 uid, juce::Rectangle<float> area)
    {
        auto* slice = screens[0]->slices.add (new ArenaSlice());
        slice->uid = uid;
        slice->name = "Slice " + juce::String (uid);
        slice->shape = rectangle (0, 0, area.getWidth(), area.getHeight());
        slice->transform.affine = juce::AffineTransform::translation (area.getX(), area.getY());
        slice->inputTransform = slice->transform;
        slice->inputPath = rectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight());
        slice->outputPath = slice->inputPath;
        return *slice;
    }

    Look& addLook (int x = 1920, int y = 1080)
    {
        auto* look = looks.add (new Look());
        look->name = "Look " + juce::String (looks.size());
        // The first look gets uid 1001 and the name Look 1, as OneFocalOverOneSlice expects.
        look->uid = 1000 + looks.size();
        look->x = x;
        look->y = y;
        return *look;
    }

    // A focal whose outline covers the given composition area, covering the given slices.
    static FocalSlice& addFocal (Look& look, juce::Rectangle<float> area, juce::Array<juce::int64> covered)
    {
        auto* focal = look.focals.add (new FocalSlice());
        focal->uid = 2000 + look.focals.size();
        focal->shape = rectangle (0, 0, area.getWidth(), area.getHeight());
        // Composition areas are moved by 46340 less half of 1920 x 1080, the same offset
        // stageOrigin uses with its 200 x 100 composition. A test that changes the size therefore
        // places its focals itself, as the rotated test does.
        focal->transform.affine = juce::AffineTransform::translation (area.getX() + 46340 - 960, area.getY() + 46340 - 540);
        focal->covered = covered;
        return *focal;
    }

    // The data as the plug-in reads it: written and decoded again. The bytes that
    // are written straight from the meshes are the tree's, in every case.
    juce::ValueTree build() const
    {
        const MappingSource source { looks, screens, size, hidden, presets };
        auto data = buildVertexData (source);
        juce::MemoryOutputStream out;
        data.writeToStream (out);

        VertexDataCache cache;
        cache.update (source);
        // A failed byte comparison is reported, but build() still returns the decoded tree, so the
        // test's own checks run as well.
        EXPECT_TRUE (cache.getBytes() == out.getMemoryBlock());
        // The stream reads out's buffer without a copy; out lives until readFromStream returns.
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        return juce::ValueTree::readFromStream (in);
    }
};

juce::StringArray texts (const juce::ValueTree& look, const juce::Identifier& type)
{
    juce::StringArray result;

    // Takes each matching child's first property as text, in child order, whatever that property
    // is called.
    for (auto child : look)
        if (child.hasType (type))
            result.add (child.getProperty (child.getPropertyName (0)).toString());

    return result;
}

juce::String joined (const juce::ValueTree& look, const juce::Identifier& type, const char* separator = " | ")
{
    return texts (look, type).joinIntoString (separator);
}

// Names, order and value types of everything the reader reads.
void expectReaderLayout (const juce::ValueTree& data)
{
    ASSERT_TRUE (data.hasType ("data"));
    ASSERT_EQ (1, data.getNumProperties());
    EXPECT_EQ (juce::String ("resolution"), data.getPropertyName (0).toString());
    EXPECT_TRUE (data.getProperty ("resolution").isString());

    for (auto look : data)
    {
        ASSERT_TRUE (look.hasType ("look"));
        ASSERT_EQ (3, look.getNumProperties());
        EXPECT_EQ (juce::String ("resolution"), look.getPropertyName (0).toString());
        EXPECT_EQ (juce::String ("name"), look.getPropertyName (1).toString());
        EXPECT_EQ (juce::String ("uid"), look.getPropertyName (2).toString());
        EXPECT_TRUE (look.getProperty ("resolution").isString());
        EXPECT_TRUE (look.getProperty ("name").isString());
        EXPECT_TRUE (look.getProperty ("uid").isInt64());

        // Children must come grouped as vertex, uv, extend, index. A type outside this list gives
        // -1 and fails the order check.
        const juce::StringArray order { "vertex", "uv", "extend", "index" };
        int lastGroup = 0;

        for (auto child : look)
        {
            auto group = order.indexOf (child.getType().toString());
            ASSERT_GE (group, lastGroup) << child.getType().toString();
            lastGroup = group;
            ASSERT_EQ (1, child.getNumProperties());
            ASSERT_EQ (0, child.getNumChildren());

            // Vertex and uv children hold a point string; extend and index children hold an int.
            if (group < 2)
            {
                EXPECT_EQ (juce::String ("point"), child.getPropertyName (0).toString());
                EXPECT_TRUE (child.getProperty ("point").isString());
            }
            else
            {
                EXPECT_EQ (juce::String ("int"), child.getPropertyName (0).toString());
                EXPECT_TRUE (child.getProperty ("int").isInt());
            }
        }
    }
}

// The four clip-space corners of the whole composition, in the helper's corner order.
const char* const wholeSquare = "-1, -1 | 1, -1 | 1, 1 | -1, 1";
}

TEST (VertexData, EmptyDataIsThirtyThreeBytes)
{
    Show show;
    auto data = buildVertexData (MappingSource { show.looks, show.screens, show.size, show.hidden, show.presets });
    juce::MemoryOutputStream out;
    data.writeToStream (out);

    const unsigned char expected[] = { 'd', 'a', 't', 'a', 0, 1, 1,
                                       'r', 'e', 's', 'o', 'l', 'u', 't', 'i', 'o', 'n', 0,
                                       1, 12, 5, '1', '9', '2', '0', ',', ' ', '1', '0', '8', '0', 0, 0 };
    ASSERT_EQ (sizeof (expected), out.getDataSize());
    EXPECT_EQ (0, memcmp (expected, out.getData(), sizeof (expected)));
}

TEST (VertexData, OneFocalOverOneSlice)
{
    Show show;
    show.addSlice (7, { 0, 0, 1920, 1080 });
    auto& look = show.addLook();
    Show::addFocal (look, { 0, 0, 1920, 1080 }, { 7 });

    auto data = show.build();
    expectReaderLayout (data);
    EXPECT_EQ (juce::String ("1920, 1080"), data["resolution"].toString());
    ASSERT_EQ (1, data.getNumChildren());

    auto node = data.getChild (0);
    EXPECT_EQ (juce::String ("1920, 1080"), node["resolution"].toString());
    EXPECT_EQ (juce::String ("Look 1"), node["name"].toString());
    EXPECT_EQ ((juce::int64) 1001, (juce::int64) node["uid"]);
    EXPECT_EQ (juce::String (wholeSquare), joined (node, "vertex"));
    EXPECT_EQ (juce::String ("0, 0 | 1, 0 | 1, 1 | 0, 1"), joined (node, "uv"));
    EXPECT_EQ (juce::String ("0 | 0 | 0 | 0"), joined (node, "extend"));
    // Indices 2, 3, 0 and 0, 1, 2 split the quad into two triangles along its 0-2 diagonal.
    EXPECT_EQ (juce::String ("2 | 3 | 0 | 0 | 1 | 2"), joined (node, "index"));
}

TEST (VertexData, FlipMirrorsTheTextureCoordinates)
{
    struct Case { int flip; const char* uv; };

    // Going by the expected texts, flip 1 mirrors u, flip 2 mirrors v and flip 3 mirrors both.
    for (auto c : { Case { 1, "1, 0 | 0, 0 | 0, 1 | 1, 1" },
                    Case { 2, "0, 1 | 1, 1 | 1, 0 | 0, 0" },
                    Case { 3, "1, 1 | 0, 1 | 0, 0 | 1, 0" } })
    {
        Show show;
        show.addSlice (7, { 0, 0, 1920, 1080 });
        Show::addFocal (show.addLook(), { 0, 0, 1920, 1080 }, { 7 }).flip = c.flip;
        EXPECT_EQ (juce::String (c.uv), joined (show.build().getChild (0), "uv")) << c.flip;
    }
}

TEST (VertexData, TwoFocalsOverOneSliceGiveTwoMeshes)
{
    Show show;
    show.addSlice (7, { 0, 0, 1920, 1080 });
    auto& look = show.addLook();
    Show::addFocal (look, { 0, 0, 1920, 1080 }, { 7 });
    Show::addFocal (look, { 0, 0, 1920, 1080 }, { 7 }).extend = 2;

    auto node = show.build().getChild (0);
    EXPECT_EQ (juce::String (wholeSquare) + " | " + wholeSquare, joined (node, "vertex"));
    EXPECT_EQ (juce::String ("0 | 0 | 0 | 0 | 2 | 2 | 2 | 2"), joined (node, "extend"));
    // The second mesh's indices are the first's plus 4, and each of its vertices repeats the
    // focal's extend of 2.
    EXPECT_EQ (juce::String ("2 | 3 | 0 | 0 | 1 | 2 | 6 | 7 | 4 | 4 | 5 | 6"), joined (node, "index"));
}

TEST (VertexData, AFocalOverHalfTheSliceClipsUnlessItTiles)
{
    Show show;
    show.addSlice (7, { 0, 0, 1920, 1080 });
    // The focal covers only x 0..960, so the clipped mesh keeps x -1 to 0. With extend 1 the mesh
    // covers the whole slice, and u runs from 0 to 2 across it.
    auto& focal = Show::addFocal (show.addLook(), { 0, 0, 960, 1080 }, { 7 });

    auto clipped = show.build().getChild (0);
    expectReaderLayout (show.build());
    auto vertices = texts (clipped, "vertex");
    EXPECT_EQ (4, vertices.size());
    for (auto& v : vertices)
        EXPECT_TRUE (v.startsWith ("-1,") || v.startsWith ("0,")) << v;
    EXPECT_EQ (6, texts (clipped, "index").size());

    // focal refers into the look's array, so the change reaches the next build.
    focal.extend = 1;
    auto tiled = show.build().getChild (0);
    EXPECT_EQ (juce::String (wholeSquare), joined (tiled, "vertex"));
    EXPECT_EQ (juce::String ("0, 0 | 2, 0 | 2, 1 | 0, 1"), joined (tiled, "uv"));
    EXPECT_EQ (juce::String ("1 | 1 | 1 | 1"), joined (tiled, "extend"));
}

TEST (VertexData, EachSubPathOfAnOutlineIsTriangulatedOnItsOwn)
{
    // A slice mask with a second contour: two separate squares in one outline.
    Show show;
    auto& slice = show.addSlice (7, { 0, 0, 960, 1080 });
    // The slice keeps its 960 x 1080 placement, but its shape becomes two 480 x 540 squares on a
    // diagonal. x 480 maps to 480 / 960 - 1 = -0.5, and y 540 maps to 0.
    slice.shape = rectangle (0, 0, 480, 540);
    slice.shape.addPath (rectangle (480, 540, 480, 540));
    Show::addFocal (show.addLook(), { 0, 0, 960, 1080 }, { 7 });

    auto node = show.build().getChild (0);
    EXPECT_EQ (juce::String ("-1, -1 | -0.5, -1 | -0.5, 0 | -1, 0 | -0.5, 0 | 0, 0 | 0, 1 | -0.5, 1"), joined (node, "vertex"));
    // Each square is its own quad, with the second's indices offset by 4.
    EXPECT_EQ (juce::String ("2 | 3 | 0 | 0 | 1 | 2 | 6 | 7 | 4 | 4 | 5 | 6"), joined (node, "index"));
}

TEST (VertexData, NumbersHaveSixSignificantDigits)
{
    Show show;
    // A 640-wide slice ends at 640 / 960 - 1 = -0.333333 with u = 640 / 1920 = 0.333333, both
    // printed with six significant digits.
    show.addSlice (7, { 0, 0, 640, 1080 });
    Show::addFocal (show.addLook(), { 0, 0, 1920, 1080 }, { 7 });

    auto node = show.build().getChild (0);
    EXPECT_EQ (juce::String ("-1, -1 | -0.333333, -1 | -0.333333, 1 | -1, 1"), joined (node, "vertex"));
    EXPECT_EQ (juce::String ("0, 0 | 0.333333, 0 | 0.333333, 1 | 0, 1"), joined (node, "uv"));

    EXPECT_EQ (juce::String ("0.5, -1"), pointToText ({ 0.5f, -1.0f }));
    // 123456.7 keeps six digits as 123457, and 1e-5 comes out in exponent form.
    EXPECT_EQ (juce::String ("1e-05, 123457"), pointToText ({ 1.0e-5f, 123456.7f }));
}

TEST (VertexData, SkippedFocalsAndSlicesAddNothing)
{
    Show show;
    show.addSlice (7, { 0, 0, 1920, 1080 });
    show.addSlice (8, { 0, 0, 1920, 1080 });
    auto& look = show.addLook();
    auto& hiddenFocal = Show::addFocal (look, { 0, 0, 1920, 1080 }, { 7 });
    show.hidden.add (hiddenFocal.uid);
    // The first focal is hidden by uid. The second covers slice 8, which it excludes, and slice
    // 99, which does not exist. A second look has no focals. Both looks are still written, with
    // their properties but no mesh children.
    Show::addFocal (look, { 0, 0, 1920, 1080 }, { 8, 99 }).excluded = { 8 };
    show.addLook();

    auto data = show.build();
    expectReaderLayout (data);
    ASSERT_EQ (2, data.getNumChildren());
    EXPECT_EQ (0, data.getChild (0).getNumChildren());
    EXPECT_EQ (0, data.getChild (1).getNumChildren());
    EXPECT_EQ (juce::String ("Look 2"), data.getChild (1)["name"].toString());
}

TEST (VertexData, AnInputSliceMapsIntoThePresetAreaAndFlipsAboutItsCentre)
{
    Show show;
    show.addSlice (7, { 0, 0, 1920, 1080 });
    show.presets.push_back ({ "Stage", "3840, 2160" });
    auto& look = show.addLook();
    // roifile picks the preset by name, and the preset's size becomes the look's resolution.
    look.roifile = "Stage";
    auto& focal = Show::addFocal (look, { 0, 0, 1920, 1080 }, { 7 });

    // The input slice: the right half of the preset's top half, 1920 x 1080 at (1920, 0).
    focal.inputSlice = std::make_shared<ArenaSlice>();
    focal.inputSlice->shape = rectangle (0, 0, 1920, 1080);
    // The input slice stands on x 1920..3840, y 0..1080 of the 3840 x 2160 preset, giving u 0.5..1
    // and v 0..0.5.
    focal.inputSlice->inputTransform.affine = juce::AffineTransform::translation (1920, 0);

    auto node = show.build().getChild (0);
    EXPECT_EQ (juce::String ("3840, 2160"), node["resolution"].toString());
    EXPECT_EQ (juce::String ("0.5, 0 | 1, 0 | 1, 0.5 | 0.5, 0.5"), joined (node, "uv"));

    // Flip 3 mirrors within the input area, so corners swap inside 0.5..1 and 0..0.5 rather than
    // across the whole texture.
    focal.flip = 3;
    node = show.build().getChild (0);
    EXPECT_EQ (juce::String ("1, 0.5 | 0.5, 0.5 | 0.5, 0 | 1, 0"), joined (node, "uv"));
}

TEST (VertexData, AMissingPresetWritesZeroSizeAndMapsNothingThroughIt)
{
    // An empty name and an unknown name find no preset, and Broken's size text does not parse.
    // Each case writes resolution 0, 0 and drops the focal with an input slice.
    for (auto preset : { "", "Other", "Broken" })
    {
        Show show;
        show.addSlice (7, { 0, 0, 1920, 1080 });
        show.presets.push_back ({ "Broken", "wide, 1080" });
        auto& look = show.addLook();
        look.roifile = preset;
        auto& withInput = Show::addFocal (look, { 0, 0, 1920, 1080 }, { 7 });
        withInput.inputSlice = std::make_shared<ArenaSlice>();
        withInput.inputSlice->shape = rectangle (0, 0, 1920, 1080);
        Show::addFocal (look, { 0, 0, 1920, 1080 }, { 7 });

        auto node = show.build().getChild (0);
        EXPECT_EQ (juce::String ("0, 0"), node["resolution"].toString()) << preset;
        EXPECT_EQ (juce::String (wholeSquare), joined (node, "vertex")) << "only the focal without input slice: " << preset;
    }
}

TEST (VertexData, DivisionsByZeroLeaveThePairOut)
{
    {
        Show show;
        // A composition of zero size gives resolution 0, 0 and no mesh.
        show.size = { 0, 0 };
        show.addSlice (7, { 0, 0, 1920, 1080 });
        Show::addFocal (show.addLook(), { 0, 0, 1920, 1080 }, { 7 });
        auto data = show.build();
        EXPECT_EQ (juce::String ("0, 0"), data["resolution"].toString());
        EXPECT_EQ (0, data.getChild (0).getNumChildren());
    }
    {
        // A focal of no height has corners of no span.
        Show show;
        show.addSlice (7, { 0, 0, 1920, 1080 });
        Show::addFocal (show.addLook(), { 0, 0, 1920, 0 }, { 7 }).extend = 1;
        EXPECT_EQ (0, show.build().getChild (0).getNumChildren());
    }
    {
        Show show;
        show.addSlice (7, { 0, 0, 1920, 1080 });
        // A look of zero width with distribution 1 likewise gives no mesh.
        Show::addFocal (show.addLook (0, 1080), { 0, 0, 1920, 1080 }, { 7 }).distribution = 1;
        EXPECT_EQ (0, show.build().getChild (0).getNumChildren());
    }
}

TEST (VertexData, DuplicatedFitsTheWholeLookOverEachSlice)
{
    Show show;
    show.addSlice (7, { 0, 0, 960, 1080 });
    show.addSlice (8, { 960, 0, 960, 1080 });
    auto& focal = Show::addFocal (show.addLook (1000, 1000), { 0, 0, 100, 100 }, { 7, 8 });
    focal.distribution = 1;

    // The square look covers each 960 x 1080 slice: 1080 x 1080, centred.
    auto node = show.build().getChild (0);
    // 60 of the 1080 units hang over each side, so u runs from 60 / 1080 = 0.0555556 to 1020 /
    // 1080 = 0.944444. Slice 7 lands on x -1..0 and slice 8 on x 0..1.
    EXPECT_EQ (juce::String ("-1, -1 | 0, -1 | 0, 1 | -1, 1 | 0, -1 | 1, -1 | 1, 1 | 0, 1"), joined (node, "vertex"));
    EXPECT_EQ (juce::String ("0.0555556, 0 | 0.944444, 0 | 0.944444, 1 | 0.0555556, 1 | "
                             "0.0555556, 0 | 0.944444, 0 | 0.944444, 1 | 0.0555556, 1"), joined (node, "uv"));
    EXPECT_EQ (juce::String ("2 | 3 | 0 | 0 | 1 | 2 | 6 | 7 | 4 | 4 | 5 | 6"), joined (node, "index"));
}

TEST (VertexData, ScalerModeMapsEveryVisibleSliceOfTheScreen)
{
    Show show;
    auto& slice = show.addSlice (7, { 0, 0, 960, 540 });
    // The output path covers the whole composition while the slice stands on 960 x 540. The
    // expected positions follow the output path, and the texture coordinates follow the slice's
    // area, mirrored by flip 1.
    slice.outputPath = rectangle (0, 0, 1920, 1080);
    slice.flip = 1;
    // Slice 8 is hidden, and slice 9's output path has one more point than its shape; neither
    // appears in the mesh.
    show.hidden.add (show.addSlice (8, { 0, 0, 100, 100 }).uid);
    auto& mismatched = show.addSlice (9, { 0, 0, 100, 100 });
    mismatched.outputPath.lineTo (50, 50);   // five points against four

    auto& look = show.addLook();
    // Scaler 500 names the fixture's screen, so its slices are mapped in place of the focals.
    look.scaler = 500;
    Show::addFocal (look, { 0, 0, 1920, 1080 }, { 7 });

    auto data = show.build();
    expectReaderLayout (data);
    auto node = data.getChild (0);
    EXPECT_EQ (juce::String (wholeSquare), joined (node, "vertex"));
    EXPECT_EQ (juce::String ("0.5, 0 | 0, 0 | 0, 0.5 | 0.5, 0.5"), joined (node, "uv"));
    EXPECT_EQ (juce::String ("0 | 0 | 0 | 0"), joined (node, "extend"));
    EXPECT_EQ (juce::String ("2 | 3 | 0 | 0 | 1 | 2"), joined (node, "index"));

    look.scaler = 501;   // no such screen: the focals are mapped
    // Through the focal, slice 7's 960 x 540 placement gives x and y from -1 to 0 instead of the
    // output path's whole square.
    EXPECT_EQ (juce::String ("-1, -1 | 0, -1 | 0, 0 | -1, 0"), joined (show.build().getChild (0), "vertex"));
}

TEST (VertexData, ScalerZeroIsUnboundEvenWithAScreenOfUidZero)
{
    Show show;
    show.screens[0]->uid = 0;   // a screen stored without its uid
    show.addSlice (7, { 0, 0, 960, 540 }).outputPath = rectangle (0, 0, 1920, 1080);

    // With the screen's uid at 0, a look whose scaler is never set still maps its focals. The
    // focal's area matches the slice's, so u and v span 0..1.
    auto& look = show.addLook();
    Show::addFocal (look, { 0, 0, 960, 540 }, { 7 });

    // The focal maps the slice: its own input placement, the focal's texture.
    auto node = show.build().getChild (0);
    EXPECT_EQ (juce::String ("-1, -1 | 0, -1 | 0, 0 | -1, 0"), joined (node, "vertex"));
    EXPECT_EQ (juce::String ("0, 0 | 1, 0 | 1, 1 | 0, 1"), joined (node, "uv"));
}

// Rotated slices and focals, with the slice taking its picture from elsewhere in the
// composition than where it stands: the placement finds the focal in the slice, the
// input placement gives the positions.
TEST (VertexData, RotatedPairsUseBothPlacementsOfTheSlice)
{
    constexpr float quarter = juce::MathConstants<float>::halfPi;
    const juce::Point<float> stageOrigin (46340.0f - 100.0f, 46340.0f - 50.0f);   // composition 200 x 100

    struct Case
    {
        const char* name;
        juce::Rectangle<float> sliceSize, focalSize;
        float sliceTurn, focalTurn;
        juce::Point<float> inputShift;
        std::vector<juce::Point<float>> positions, uvs;
    };

    // Both stand on the composition area (80, 20)-(100, 60).
    const Case cases[] = {
        { "turned slice, upright focal", { 40, 20 }, { 20, 40 }, quarter, 0.0f, { 10, 10 },
          { { -0.9f, -0.8f }, { -0.5f, -0.8f }, { -0.5f, -0.4f }, { -0.9f, -0.4f } },
          { { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } } },
        { "upright slice, turned focal", { 20, 40 }, { 40, 20 }, 0.0f, quarter, { 5, 7 },
          { { -0.95f, -0.86f }, { -0.75f, -0.86f }, { -0.75f, -0.06f }, { -0.95f, -0.06f } },
          { { 0, 1 }, { 0, 0 }, { 1, 0 }, { 1, 1 } } },
    };

    // With a turn, a point (x, y) goes to (-y, x) and is then shifted by at + (100, 20). A 40 x 20
    // shape turned a quarter spans x -20..0, y 0..40 and lands on (80, 20)-(100, 60). That is the
    // same area an upright 20 x 40 shape covers when shifted by at + (80, 20).
    auto placement = [] (float turn, juce::Point<float> at)
    {
        // A quarter turn about the origin, then the top-right corner moved to (100, 20).
        Transform t;
        t.affine = turn != 0.0f ? juce::AffineTransform::rotation (turn).translated (at + juce::Point<float> (100, 20))
                                : juce::AffineTransform::translation (at + juce::Point<float> (80, 20));
        t.rotation = turn;
        return t;
    };

    for (auto& c : cases)
    {
        Show show;
        show.size = { 200, 100 };
        auto& slice = show.addSlice (7, { 0, 0, c.sliceSize.getWidth(), c.sliceSize.getHeight() });
        slice.transform = placement (c.sliceTurn, {});
        // The slice stands on the turned area but takes its picture from its unturned rectangle
        // shifted by inputShift, and positions come from that rectangle. Case one's 40 x 20 at
        // (10, 10) gives x 10 / 100 - 1 = -0.9 to -0.5 and y 10 / 50 - 1 = -0.8 to -0.4.
        slice.inputTransform.affine = juce::AffineTransform::translation (c.inputShift);

        auto& focal = Show::addFocal (show.addLook(), { 0, 0, c.focalSize.getWidth(), c.focalSize.getHeight() }, { 7 });
        focal.transform = placement (c.focalTurn, stageOrigin);

        auto node = show.build().getChild (0);
        auto positions = texts (node, "vertex"), uvs = texts (node, "uv");
        ASSERT_EQ (positions.size(), 4) << c.name;
        ASSERT_EQ (uvs.size(), 4) << c.name;

        // Parses an "x, y" text and allows 1e-4 either way, since turned transforms leave rounding
        // error.
        auto near = [] (const juce::String& text, juce::Point<float> expected)
        {
            auto x = text.upToFirstOccurrenceOf (",", false, false).getFloatValue();
            auto y = text.fromFirstOccurrenceOf (",", false, false).getFloatValue();
            return std::abs (x - expected.x) < 1.0e-4f && std::abs (y - expected.y) < 1.0e-4f;
        };

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_TRUE (near (positions[i], c.positions[(size_t) i])) << c.name << " vertex " << i << ": " << positions[i];
            EXPECT_TRUE (near (uvs[i], c.uvs[(size_t) i])) << c.name << " uv " << i << ": " << uvs[i];
        }
        EXPECT_EQ (6, texts (node, "index").size()) << c.name;
    }
}

TEST (VertexData, ResolutionTextsAreCheckedNumbers)
{
    struct Case { const char* text; juce::Point<int> size; };

    // Accepted texts are two positive whole numbers around a comma, with spaces allowed. Zero,
    // negative, single, exponent, suffixed, oversized and empty texts give 0, 0.
    for (auto c : { Case { "1920, 1080", { 1920, 1080 } },
                    Case { " 1280 ,720 ", { 1280, 720 } },
                    Case { "0, 0", {} },
                    Case { "1920, 0", {} },
                    Case { "-5, 10", {} },
                    Case { "1920", {} },
                    Case { "1e3, 5", {} },
                    Case { "1920px, 1080", {} },
                    Case { "99999999999, 5", {} },
                    Case { "", {} } })
        EXPECT_EQ (c.size, parseResolution (c.text)) << c.text;
}

TEST (VertexData, PointTextIsWhatJuceWritesForADouble)
{
    // The reference text widens each coordinate to double, writes it with juce::String, and joins
    // the two with a comma and a space.
    auto expected = [] (float x, float y) { return juce::String ((double) x) + ", " + juce::String ((double) y); };

    for (auto v : { 0.0f, -0.0f, 1.0f, -1.0f, 0.1f, 1.0e-5f, 123456.7f, 1234567.0f, 3.0e38f, 1.0e-38f, 46340.5f })
        EXPECT_EQ (expected (v, -v), pointToText ({ v, -v })) << v;

    juce::Random random (7);
    for (int i = 0; i < 5000; ++i)
    {
        // x takes scales from 10^-9 to 10^9, since nextInt's upper bound is exclusive. y is an
        // integer divided by 7, so most values have long fractions.
        auto x = (random.nextFloat() - 0.5f) * std::pow (10.0f, (float) random.nextInt ({ -9, 10 }));
        auto y = (float) random.nextInt ({ -100000, 100000 }) / 7.0f;
        ASSERT_EQ (expected (x, y), pointToText ({ x, y })) << x << " " << y;
    }
}
