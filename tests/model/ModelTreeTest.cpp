/*
 * Tests how ArenaSlice, ArenaScreen, FocalSlice, Look and BackgroundSlice turn into ValueTrees and
 * back. Each round trip passes through XML text, as saved documents do, so typed values must
 * survive being read back from strings. The tests fix node types and the order of properties and
 * children. They also check what missing data reads as, that nodes of the wrong type are refused,
 * and that fresh objects take distinct uids. The fromValueTree functions return a raw pointer,
 * which the tests hand to a unique_ptr.
 */
#include "model/ArenaScreen.h"
#include "model/BackgroundSlice.h"
#include "model/Look.h"

#include "TestHelpers.h"
#include <gtest/gtest.h>

namespace
{
// Documents are saved as XML, where every property becomes text.
juce::ValueTree viaXml (const juce::ValueTree& tree)
{
    // parseXML's result is dereferenced without a check, since the text was just produced by
    // createXml.
    auto xml = tree.createXml();
    return juce::ValueTree::fromXml (*juce::parseXML (xml->toString()));
}

juce::Path square (float x, float y, float size)
{
    juce::Path p;
    p.addRectangle (x, y, size, size);
    return p;
}

juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;

    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());

    return names;
}

juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;

    for (const auto& child : tree)
        types.add (child.getType().toString());

    return types;
}

// The uid is above the 32-bit range, to catch truncation. The rotation field matches the angle in
// the affine, and the input transform copies the placed one.
std::unique_ptr<ArenaSlice> makeArenaSlice()
{
    auto slice = std::make_unique<ArenaSlice>();
    slice->name = "Left wall";
    slice->uid = 7000000000123LL;
    slice->flip = 2;
    slice->shape = square (0, 0, 100);
    slice->transform = { juce::AffineTransform::rotation (0.5f, 50, 50).translated (10, 20), 0.5f };
    slice->inputPath = square (10, 20, 100);
    slice->inputTransform = slice->transform;
    slice->outputPath = square (0, 0, 640);
    return slice;
}

// Transforms count as the same when they serialise to the same XML text.
void expectSameTransform (const Transform& a, const Transform& b)
{
    EXPECT_EQ (transformToValueTree (a).toXmlString(), transformToValueTree (b).toXmlString());
}

// Paths are compared by their text form, which is what the node stores.
void expectSameArenaSlice (const ArenaSlice& a, const ArenaSlice& b)
{
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.uid, b.uid);
    EXPECT_EQ (a.flip, b.flip);
    EXPECT_EQ (a.shape.toString(), b.shape.toString());
    EXPECT_EQ (a.inputPath.toString(), b.inputPath.toString());
    EXPECT_EQ (a.outputPath.toString(), b.outputPath.toString());
    expectSameTransform (a.transform, b.transform);
    expectSameTransform (a.inputTransform, b.inputTransform);
}
}

TEST (ModelTrees, ArenaSliceNodeAndRoundTrip)
{
    auto slice = makeArenaSlice();
    auto tree = slice->toValueTree();

    EXPECT_TRUE (tree.hasType ("slice"));
    // The properties are name, uid and flip. The children are shape, inputPath and outputPath; the
    // first two carry a transform child, while outputPath has none.
    EXPECT_EQ (propertyNames (tree), juce::StringArray ({ "name", "uid", "flip" }));
    EXPECT_EQ (childTypes (tree), juce::StringArray ({ "shape", "inputPath", "outputPath" }));
    EXPECT_EQ (childTypes (tree.getChild (0)), juce::StringArray ({ "transform" }));
    EXPECT_EQ (childTypes (tree.getChild (1)), juce::StringArray ({ "transform" }));
    EXPECT_EQ (tree.getChild (2).getNumChildren(), 0);

    // Both node types are read as a slice, while any other type or an invalid tree gives nullptr.
    for (auto type : { "slice", "inputSlice" })
    {
        juce::ValueTree renamed (type);
        // A ValueTree's type cannot change, so the XML copy's contents are moved into a node of
        // the other type.
        renamed.copyPropertiesAndChildrenFrom (viaXml (tree), nullptr);
        std::unique_ptr<ArenaSlice> back (ArenaSlice::fromValueTree (renamed));
        ASSERT_NE (back, nullptr) << type;
        expectSameArenaSlice (*back, *slice);
    }

    EXPECT_EQ (ArenaSlice::fromValueTree (juce::ValueTree ("focal")), nullptr);
    EXPECT_EQ (ArenaSlice::fromValueTree ({}), nullptr);
}

TEST (ModelTrees, MissingChildrenReadAsEmptyWithAZeroTransform)
{
    // A bare slice node is still accepted. Its transforms come back as the all-zero matrix, not
    // the identity.
    std::unique_ptr<ArenaSlice> slice (ArenaSlice::fromValueTree (juce::ValueTree ("slice")));
    ASSERT_NE (slice, nullptr);
    EXPECT_EQ (slice->uid, 0);
    EXPECT_TRUE (slice->name.isEmpty());
    EXPECT_TRUE (slice->shape.isEmpty());
    EXPECT_TRUE (slice->inputPath.isEmpty());
    EXPECT_EQ (slice->transform.affine, juce::AffineTransform (0, 0, 0, 0, 0, 0));
    EXPECT_EQ (slice->inputTransform.affine, juce::AffineTransform (0, 0, 0, 0, 0, 0));
}

TEST (ModelTrees, ScreenSkipsChildrenThatAreNotSlices)
{
    ArenaScreen screen;
    screen.uid = 42;
    screen.name = "Projector";
    screen.slices.add (makeArenaSlice().release());
    screen.slices.add (makeArenaSlice().release());
    screen.slices.getLast()->name = "Right wall";

    auto tree = screen.toValueTree();
    EXPECT_TRUE (tree.hasType ("screen"));
    EXPECT_EQ (propertyNames (tree), juce::StringArray ({ "name", "uid" }));
    // The stray node sits between the two slices, at index 1, and must be skipped without shifting
    // them.
    tree.addChild (juce::ValueTree ("stray"), 1, nullptr);

    std::unique_ptr<ArenaScreen> back (ArenaScreen::fromValueTree (viaXml (tree)));
    EXPECT_EQ (back->uid, 42);
    EXPECT_EQ (back->name, "Projector");
    ASSERT_EQ (back->slices.size(), 2);
    EXPECT_EQ (back->slices[0]->name, "Left wall");
    EXPECT_EQ (back->slices[1]->name, "Right wall");
    // These fields are not in the node. They read as false, empty and 0, and only the record
    // constructor sets them.
    EXPECT_FALSE (back->enabled);
    EXPECT_TRUE (back->sliceRecords.isEmpty());
    EXPECT_EQ (back->outputWidth, 0);
}

TEST (ModelTrees, ScreenFromParsedRecord)
{
    AdvancedOutputScreen record;
    record.uniqueId = 99;
    record.name = "LED";
    record.enabled = false;
    record.outputWidth = 1280;
    record.outputHeight = 720;
    record.slices.add (AdvancedOutputSlice(), AdvancedOutputSlice());

    // Built from a parsed record, the screen keeps the raw slice records but makes no ArenaSlice
    // objects.
    ArenaScreen screen (record);
    EXPECT_EQ (screen.uid, 99);
    EXPECT_EQ (screen.name, "LED");
    EXPECT_FALSE (screen.enabled);
    EXPECT_EQ (screen.outputWidth, 1280);
    EXPECT_EQ (screen.outputHeight, 720);
    EXPECT_EQ (screen.sliceRecords.size(), 2);
    EXPECT_TRUE (screen.slices.isEmpty());
}

TEST (ModelTrees, FocalWithoutInputSlice)
{
    FocalSlice focal;
    focal.name = "Focal 1";
    focal.shape = square (0, 0, 1920);
    focal.transform = { juce::AffineTransform::translation (45380, 45800), 0 };
    // covered is not written to the node, so it reads back empty below.
    focal.covered = { 1, 2 };

    auto tree = focal.toValueTree();
    // The options child holds four properties and always an excluded child. It has no inputSlice
    // child while none is set.
    EXPECT_EQ (childTypes (tree), juce::StringArray ({ "shape", "focal" }));
    auto options = tree.getChildWithName ("focal");
    EXPECT_EQ (propertyNames (options), juce::StringArray ({ "distribution", "flip", "extend", "cover" }));
    EXPECT_EQ (childTypes (options), juce::StringArray ({ "excluded" }));
    EXPECT_EQ (options.getChild (0).getNumChildren(), 0);

    std::unique_ptr<FocalSlice> back (FocalSlice::fromValueTree (viaXml (tree)));
    EXPECT_EQ (back->name, "Focal 1");
    EXPECT_EQ (back->uid, focal.uid);
    EXPECT_EQ (back->shape.toString(), focal.shape.toString());
    expectSameTransform (back->transform, focal.transform);
    EXPECT_EQ (back->inputSlice, nullptr);
    EXPECT_TRUE (back->covered.isEmpty());
    EXPECT_TRUE (back->excluded.isEmpty());
}

TEST (ModelTrees, FocalWithInputSliceOptionsAndExclusions)
{
    auto input = makeArenaSlice();
    input->shape = square (0, 0, 400);

    FocalSlice focal;
    focal.shape = square (0, 0, 400);
    focal.transform = { juce::AffineTransform::translation (46000, 46000), 0 };
    focal.distribution = 1;
    focal.flip = 3;
    focal.cover = 1;
    focal.extend = 2;
    focal.excluded = { 5, 6 };
    // The input slice is 400 square, like the focal, so adopting it does not resize the focal.
    focal.setInputSlice (input->toValueTree());
    ASSERT_NE (focal.inputSlice, nullptr);

    auto tree = focal.toValueTree();
    auto options = tree.getChildWithName ("focal");
    // The inputSlice child comes before excluded, and each excluded uid is a slice child.
    EXPECT_EQ (childTypes (options), juce::StringArray ({ "inputSlice", "excluded" }));
    EXPECT_EQ (childTypes (options.getChild (1)), juce::StringArray ({ "slice", "slice" }));

    // A repeated exclusion is read once.
    options.getChild (1).appendChild (juce::ValueTree ("slice", { { "uid", 5 } }), nullptr);

    std::unique_ptr<FocalSlice> back (FocalSlice::fromValueTree (viaXml (tree)));
    EXPECT_EQ (back->distribution, 1);
    EXPECT_EQ (back->flip, 3);
    EXPECT_EQ (back->cover, 1);
    EXPECT_EQ (back->extend, 2);
    EXPECT_EQ (back->excluded, juce::Array<juce::int64> ({ 5, 6 }));
    ASSERT_NE (back->inputSlice, nullptr);
    expectSameArenaSlice (*back->inputSlice, *focal.inputSlice);
    EXPECT_EQ (back->shape.toString(), focal.shape.toString());
    EXPECT_EQ (back->getPlacedBounds(), focal.getPlacedBounds());
}

TEST (ModelTrees, InvalidInputSliceKeepsThePreviousOne)
{
    FocalSlice focal;
    focal.shape = square (0, 0, 100);
    focal.transform = { juce::AffineTransform::translation (46000, 46000), 0 };

    auto input = makeArenaSlice();
    input->shape = square (0, 0, 300);
    focal.setInputSlice (input->toValueTree());
    auto kept = focal.inputSlice;
    auto shape = focal.shape.toString();
    auto placed = focal.getPlacedBounds();
    // The 100-square focal is centred on 46050. The 300-square input slice is centred there too:
    // 46050 - 150 = 45900.
    EXPECT_EQ (placed, juce::Rectangle<float> (45900, 45900, 300, 300));

    // A node of another type leaves the input slice, the shape and the placement all untouched.
    focal.setInputSlice (juce::ValueTree ("region", { { "name", "Not a slice" } }));
    EXPECT_EQ (focal.inputSlice, kept);
    EXPECT_EQ (focal.shape.toString(), shape);
    EXPECT_EQ (focal.getPlacedBounds(), placed);
}

TEST (ModelTrees, LookNodeAndRoundTrip)
{
    Look bare;
    bare.name = "Look 1";
    auto bareTree = bare.toValueTree();
    EXPECT_TRUE (bareTree.hasType ("Look"));
    // A bare Look writes only these four properties and no children. scaler, roifile and focals
    // appear once they are set.
    EXPECT_EQ (propertyNames (bareTree), juce::StringArray ({ "name", "uid", "x", "y" }));
    EXPECT_EQ (bareTree.getNumChildren(), 0);

    Look look;
    look.name = "Wide";
    look.x = 3840;
    look.y = 1080;
    look.scaler = 1234567890123LL;
    look.roifile = "Stage left";
    for (int i = 0; i < 2; ++i)
    {
        auto* focal = look.focals.add (new FocalSlice());
        focal->name = "Focal " + juce::String (i + 1);
        focal->shape = square (0, 0, 50);
    }

    auto tree = look.toValueTree();
    EXPECT_EQ (propertyNames (tree), juce::StringArray ({ "name", "uid", "x", "y", "scaler", "roifile" }));
    EXPECT_EQ (childTypes (tree), juce::StringArray ({ "focals" }));

    std::unique_ptr<Look> back (Look::fromValueTree (viaXml (tree)));
    EXPECT_EQ (back->name, "Wide");
    EXPECT_EQ (back->uid, look.uid);
    EXPECT_EQ (back->x, 3840);
    EXPECT_EQ (back->y, 1080);
    EXPECT_EQ (back->scaler, look.scaler);
    EXPECT_EQ (back->roifile, "Stage left");
    ASSERT_EQ (back->focals.size(), 2);
    EXPECT_EQ (back->focals[1]->name, "Focal 2");
    EXPECT_EQ (back->focals[1]->uid, look.focals[1]->uid);

    // Without x and y in the node, the size reads as 0 by 0.
    std::unique_ptr<Look> sizeless (Look::fromValueTree (juce::ValueTree ("Look")));
    EXPECT_EQ (sizeless->x, 0);
    EXPECT_EQ (sizeless->y, 0);
}

TEST (ModelTrees, BackgroundGuideNodeRoundTripAndImage)
{
    // The image is written and its stream closed inside the block, so the file is complete before
    // loadImage reads it.
    auto imageFile = testing_support::testHome().getChildFile ("guide.png");
    {
        juce::Image image (juce::Image::ARGB, 8, 4, true);
        juce::FileOutputStream out (imageFile);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    BackgroundSlice guide;
    EXPECT_EQ (guide.name, "Background Guide");
    // These are the constructor defaults, unlike those of a node read without properties (see the
    // end).
    EXPECT_FLOAT_EQ (guide.opacity, 0.15f);
    guide.file = imageFile;
    guide.opacity = 0.4f;
    guide.shape = square (0, 0, 8);
    guide.transform = { juce::AffineTransform::translation (46336, 46338), 0 };

    auto tree = guide.toValueTree();
    EXPECT_TRUE (tree.hasType ("bgImage"));
    EXPECT_EQ (propertyNames (tree), juce::StringArray ({ "name", "uid", "file", "opacity" }));
    EXPECT_EQ (childTypes (tree), juce::StringArray ({ "shape" }));

    std::unique_ptr<BackgroundSlice> back (BackgroundSlice::fromValueTree (viaXml (tree)));
    EXPECT_EQ (back->uid, guide.uid);
    EXPECT_EQ (back->file, imageFile);
    EXPECT_FLOAT_EQ (back->opacity, 0.4f);
    EXPECT_EQ (back->getPlacedBounds(), guide.getPlacedBounds());
    EXPECT_TRUE (back->loadImage());
    EXPECT_EQ (back->image.getWidth(), 8);

    // A missing file and a directory both make loadImage fail.
    for (auto file : { imageFile.getSiblingFile ("missing.png"), imageFile.getParentDirectory() })
    {
        back->file = file;
        EXPECT_FALSE (back->loadImage()) << file.getFullPathName();
    }

    // An empty node reads as the default File and opacity 0, not the constructor's 0.15.
    std::unique_ptr<BackgroundSlice> empty (BackgroundSlice::fromValueTree (juce::ValueTree ("bgImage")));
    EXPECT_EQ (empty->file, juce::File());
    EXPECT_EQ (empty->opacity, 0.0f);
}

TEST (ModelTrees, NewObjectsTakeFreshUids)
{
    FocalSlice a, b;
    Look c, d;
    // uids differ across types too, not just within one type.
    EXPECT_NE (a.uid, b.uid);
    EXPECT_NE (c.uid, d.uid);
    EXPECT_NE (a.uid, c.uid);

    // Copies keep the fields, uid included.
    ArenaSlice original = *makeArenaSlice();
    // The copy constructor keeps the uid, so a copy names the same slice rather than a new one.
    ArenaSlice copy (original);
    expectSameArenaSlice (copy, original);
}
