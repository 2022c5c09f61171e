/*
 * Builds, for each look, a mesh of clip-space positions, texture coordinates, extend modes and
 * triangle indices, and either appends it to a juce::ValueTree or writes the same bytes straight
 * to a stream. The builder indexes every screen's slices by uid once; buildData and writeLook both
 * go through fill, which takes the scaler path (each visible slice of the bound screen mapped from
 * its input outline to its output outline) or the focal path (each covered, not excluded slice
 * clipped to the focal outline unless extend is set, textured from the focal's corners). Each part
 * is triangulated ring by ring and dropped whole if any of its numbers is not finite.
 */
#include "mapping/VertexData.h"

#include "controllers/TavrelController.h"
#include "mapping/EarClipper.h"
#include "mapping/FlattenedOutline.h"
#include "mapping/PathClipping.h"
#include "model/ArenaScreen.h"
#include "model/Look.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace
{

using Ring = std::vector<juce::Point<float>>;

// The outline's points, one ring per sub-path: the start point of every flattened segment.
std::vector<Ring> flattenToRings (const juce::Path& path)
{
    std::vector<Ring> rings;

    for (juce::PathFlatteningIterator it (path, {}, outlineFlatteningTolerance); it.next();)
    {
        // A segment numbered 0 opens a sub-path; the empty check also gives the very first segment
        // a ring to go into.
        if (rings.empty() || it.subPathIndex == 0)
            rings.emplace_back();

        // Only start points are kept, so a point shared by two consecutive segments appears once.
        rings.back().push_back ({ it.x1, it.y1 });
    }
    return rings;
}

Ring flatten (const juce::Path& path)
{
    Ring points;

    for (auto& ring : flattenToRings (path))
        points.insert (points.end(), ring.begin(), ring.end());

    return points;
}

// The corners that span a focal's texture: its first and third outline points,
// (0, 0) for both when it has fewer than three.
void firstAndThirdPoint (const juce::Path& path, juce::Point<float>& first, juce::Point<float>& third)
{
    juce::Point<float> points[3];
    int count = 0;

    // The count is tested before next(), so the iterator stops after the third segment.
    for (juce::PathFlatteningIterator it (path, {}, outlineFlatteningTolerance); count < 3 && it.next();)
        points[count++] = { it.x1, it.y1 };

    // With zeros for both, the texture span in addPair is zero and its division gives non-finite
    // coordinates, which keepIfFinite then drops.
    first = count == 3 ? points[0] : juce::Point<float>();
    third = count == 3 ? points[2] : juce::Point<float>();
}

// What juce::String (double) writes for each coordinate (the stream's default: six
// significant digits, general form), joined by ", "; returns the end of the text.
char* writePointText (char* text, char* end, juce::Point<float> point)
{
    // Precision 6 in general form: 0.5 gives "0.5" and 1234567 gives "1.23457e+06".
    auto first = std::to_chars (text, end, (double) point.x, std::chars_format::general, 6);
    *first.ptr++ = ',';
    *first.ptr++ = ' ';
    return std::to_chars (first.ptr, end, (double) point.y, std::chars_format::general, 6).ptr;
}

bool isFinite (juce::Point<float> p)
{
    return std::isfinite (p.x) && std::isfinite (p.y);
}

} // namespace

// One look's growing mesh, in the order the reader expects its children.
struct VertexDataBuilder::Mesh
{
    // In each part, positions, textureCoordinates and extendModes hold one entry per point;
    // indices hold three per triangle.
    std::vector<juce::Point<float>> positions, textureCoordinates;
    std::vector<int> extendModes, indices;

    // Appends the triangles of each ring, counted from the positions already held.
    void triangulate (const std::vector<Ring>& rings, size_t base)
    {
        for (auto& ring : rings)
        {
            // Each ring is cut as an outline of its own, never as a hole in another ring.
            EarClipper clipper;
            clipper.triangulate ({ ring });

            // The clipper counts from 0 within its ring; base shifts that to the mesh: with base
            // 10, a ring of 4 points gives indices from 10 to 13, and the next ring starts at 14.
            for (auto index : clipper.indices)
                indices.push_back ((int) (base + index));

            base += ring.size();
        }
    }

    // How long each list was when a part began, so that the part can be dropped again.
    struct Mark
    {
        size_t positions, textureCoordinates, extendModes, indices;
    };

    Mark mark() const
    {
        return { positions.size(), textureCoordinates.size(), extendModes.size(), indices.size() };
    }

    // Keeps the part added since the mark only if all its numbers are finite.
    void keepIfFinite (const Mark& start)
    {
        auto finiteFrom = [] (const std::vector<juce::Point<float>>& points, size_t first)
        {
            // Only entries past the mark are checked; earlier parts passed their own check.
            return std::all_of (points.begin() + (std::ptrdiff_t) first, points.end(),
                                [] (juce::Point<float> p) { return isFinite (p); });
        };

        if (finiteFrom (positions, start.positions) && finiteFrom (textureCoordinates, start.textureCoordinates))
            return;

        // All four lists go back together, so they stay in step and no index points past the
        // positions.
        positions.resize (start.positions);
        textureCoordinates.resize (start.textureCoordinates);
        extendModes.resize (start.extendModes);
        indices.resize (start.indices);
    }

    void addTo (juce::ValueTree& look) const
    {
        // Identifiers made once: looking names up in the string pool per node would
        // cost more than the node itself.
        static const juce::Identifier vertexType ("vertex"), uvType ("uv"), extendType ("extend"),
                                      indexType ("index"), pointProperty ("point"), intProperty ("int");

        // Each child is a node of its own with one property holding the value.
        auto add = [&look] (const juce::Identifier& type, const juce::Identifier& property, juce::var value)
        {
            look.appendChild (juce::ValueTree (type, { { property, std::move (value) } }), nullptr);
        };

        for (auto p : positions)
            add (vertexType, pointProperty, pointToText (p));
        for (auto p : textureCoordinates)
            add (uvType, pointProperty, pointToText (p));
        for (auto mode : extendModes)
            add (extendType, intProperty, mode);
        for (auto index : indices)
            add (indexType, intProperty, index);
    }

    // The same children as addTo, in the bytes juce::ValueTree::writeToStream gives
    // them, without making a node per number.
    void writeTo (juce::MemoryOutputStream& out) const
    {
        // The child count first, as the tree writes it before the children.
        out.writeCompressedInt ((int) (positions.size() + textureCoordinates.size() + extendModes.size() + indices.size()));

        for (auto p : positions)
            writePointNode (out, "vertex", p);
        for (auto p : textureCoordinates)
            writePointNode (out, "uv", p);
        for (auto mode : extendModes)
            writeIntNode (out, "extend", mode);
        for (auto index : indices)
            writeIntNode (out, "index", index);
    }

private:
    // A node: its type, one property, no children. A compressed int below 256 is
    // its byte count (1) followed by the value.
    template <size_t typeSize, size_t propertySize>
    static char* startNode (char* p, const char (&type)[typeSize], const char (&property)[propertySize])
    {
        p = std::copy (type, type + typeSize, p);       // with its terminating zero
        *p++ = 1;
        *p++ = 1;                                       // one property
        // The property name also ends with its zero; the caller writes the value next.
        return std::copy (property, property + propertySize, p);
    }

    template <size_t typeSize>
    static void writePointNode (juce::MemoryOutputStream& out, const char (&type)[typeSize], juce::Point<float> point)
    {
        // Type, sizes, the property name and two six-digit numbers of at most 12 characters each
        // fit well inside 96 bytes.
        char node[96];
        auto* p = startNode (node, type, "point");
        // Three bytes are held back for the value's size and marker, which are known only once the
        // text is written.
        auto* length = p;
        p += 3;                                         // the size (two bytes) and the string marker
        auto* textEnd = writePointText (p, node + sizeof (node), point);
        *textEnd++ = 0;
        // For "0.5, 1": 6 characters, its zero and the marker give 8.
        const auto bytes = (int) (textEnd - p) + 1;     // the text, its zero and the marker
        length[0] = 1;
        length[1] = (char) bytes;
        length[2] = 5;                                  // string
        *textEnd++ = 0;                                 // no children
        out.write (node, (size_t) (textEnd - node));
    }

    template <size_t typeSize>
    static void writeIntNode (juce::MemoryOutputStream& out, const char (&type)[typeSize], int value)
    {
        // After the name: a one-byte size holding 5, the marker, then the integer in four bytes.
        char node[48];
        auto* p = startNode (node, type, "int");
        *p++ = 1;
        *p++ = 5;                                       // the marker and four bytes
        *p++ = 1;                                       // 32-bit integer
        // Written little-endian on every platform; a negative index or mode keeps its
        // two's-complement bits.
        const auto little = juce::ByteOrder::swapIfBigEndian ((juce::uint32) value);
        std::memcpy (p, &little, 4);
        p += 4;
        *p++ = 0;                                       // no children
        out.write (node, (size_t) (p - node));
    }
};

namespace
{
juce::Point<float> toClipSpace (juce::Point<float> p, juce::Point<int> size)
{
    // Spans -1 to 1 across the composition: in 1920 × 1080, (0, 0) gives (-1, -1), (960, 540)
    // gives (0, 0) and (1920, 1080) gives (1, 1); y is not flipped.
    return { 2.0f * (p.x / (float) size.x - 0.5f), 2.0f * (p.y / (float) size.y - 0.5f) };
}

} // namespace

// Where a focal with an input slice takes its picture from, inside the input area.
struct VertexDataBuilder::InputArea
{
    juce::Point<float> scale, offset;
    juce::Point<float> flipBase { 1.0f, 1.0f };
    bool used = false;

    InputArea() = default;

    // The input slice's shape is placed by its input transform, then turned back by its rotation
    // about its own centre, so that its bounds are those of the unrotated area.
    InputArea (const ArenaSlice& inputSlice, juce::Point<int> inputSize)
    {
        auto& placement = inputSlice.inputTransform;
        auto placed = inputSlice.shape;
        placed.applyTransform (placement.affine);
        auto centre = placed.getBounds().getCentre();
        placed.applyTransform (juce::AffineTransform::rotation (-placement.rotation, centre.x, centre.y));

        auto bounds = placed.getBounds();
        auto topLeft = bounds.getTopLeft();
        auto size = juce::Point<float> (bounds.getWidth(), bounds.getHeight());
        auto input = inputSize.toFloat();

        // With an input area of 1000 × 500 and bounds at (100, 50) sized 200 × 100: scale is (0.2,
        // 0.2), offset (0.3, 0.3), so apply maps t = (0, 0) to (0.1, 0.1) and (1, 1) to (0.3,
        // 0.3), the bounds as fractions of the area; flipBase is (0.4, 0.4).
        scale = { size.x / input.x, size.y / input.y };
        offset = { (input.x / 2 - size.x / 2 - topLeft.x) / input.x,
                   (input.y / 2 - size.y / 2 - topLeft.y) / input.y };
        // Mirror about the centre of the input area.
        flipBase = { (2 * topLeft.x + size.x) / input.x, (2 * topLeft.y + size.y) / input.y };
        used = true;
    }

    bool isUsable() const
    {
        // An input size of zero (no matching preset) divides by zero here, so addPair skips every
        // pair of that focal.
        return isFinite (scale) && isFinite (offset) && isFinite (flipBase);
    }

    juce::Point<float> apply (juce::Point<float> t) const
    {
        // A default area leaves coordinates as they are, and its flipBase of (1, 1) mirrors within
        // the unit square.
        if (! used)
            return t;

        return { 0.5f + scale.x * (t.x - 0.5f) - offset.x,
                 0.5f + scale.y * (t.y - 0.5f) - offset.y };
    }
};

namespace
{
juce::Point<float> applyFlip (juce::Point<float> t, int flip, juce::Point<float> base)
{
    // Flip 1 mirrors x, 2 mirrors y, 3 both; any other value leaves the point unchanged.
    if (flip == 1 || flip == 3)
        t.x = base.x - t.x;
    if (flip == 2 || flip == 3)
        t.y = base.y - t.y;
    return t;
}

} // namespace

VertexDataBuilder::VertexDataBuilder (const MappingSource& s) : source (s)
{
    for (auto* screen : source.screens)
    {
        screenUids.add (screen->uid);

        // When two slices share a uid, the one met last is kept.
        for (auto* slice : screen->slices)
            slicesByUid[slice->uid] = slice;
    }
}

juce::ValueTree VertexDataBuilder::buildData() const
{
    auto data = dataNode();

    for (auto* look : source.looks)
        data.appendChild (buildLook (*look), nullptr);

    return data;
}

juce::ValueTree VertexDataBuilder::dataNode() const
{
    juce::ValueTree data ("data");
    data.setProperty ("resolution", source.compositionSize.toString(), nullptr);
    return data;
}

juce::ValueTree VertexDataBuilder::buildLook (const Look& look) const
{
    juce::ValueTree node ("look");
    Mesh mesh;
    fill (look, node, mesh);
    mesh.addTo (node);
    return node;
}

void VertexDataBuilder::writeLook (const Look& look, juce::MemoryOutputStream& out) const
{
    // Fills the same node and mesh as buildLook, but writes the bytes instead of adding a child
    // node per number.
    juce::ValueTree node ("look");
    Mesh mesh;
    fill (look, node, mesh);

    // The look's own properties as the tree writes them, then its children.
    out.writeString (node.getType().toString());
    out.writeCompressedInt (node.getNumProperties());

    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);
        out.writeString (name.toString());
        // The properties come in the order fill set them.
        node.getProperty (name).writeToStream (out);
    }

    // The mesh writes the child count, then its children, as the tree would after the properties.
    mesh.writeTo (out);
}

void VertexDataBuilder::fill (const Look& look, juce::ValueTree& node, Mesh& mesh) const
{
    // A focal with an input slice replaces this resolution with the input size in buildFocals.
    node.setProperty ("resolution", juce::Point<int> (look.x, look.y).toString(), nullptr);
    node.setProperty ("name", look.name, nullptr);
    node.setProperty ("uid", look.uid, nullptr);

    if (isScaler (look))
        buildScaler (look, mesh);
    else
        buildFocals (look, node, mesh);
}

bool VertexDataBuilder::isScaler (const Look& look) const
{
    // Scaler 0 means unbound, also when a screen came without a uid.
    return look.scaler != 0 && screenUids.contains (look.scaler);
}

const ArenaSlice* VertexDataBuilder::findSlice (juce::int64 uid) const
{
    auto found = slicesByUid.find (uid);
    return found != slicesByUid.end() ? found->second : nullptr;
}

bool VertexDataBuilder::isHidden (juce::int64 uid) const
{
    return source.hidden.contains (uid);
}

juce::Point<int> VertexDataBuilder::inputSizeFor (const Look& look) const
{
    // The first preset whose name matches wins; no roifile or no match gives (0, 0).
    if (look.roifile.isNotEmpty())
        for (auto& [name, resolution] : source.presetResolutions)
            if (name == look.roifile)
                return parseResolution (resolution);

    return {};
}

void VertexDataBuilder::buildFocals (const Look& look, juce::ValueTree& node, Mesh& mesh) const
{
    auto inputSize = inputSizeFor (look);

    for (auto* focal : look.focals)
    {
        if (isHidden (focal->uid))
            continue;

        InputArea inputArea;

        if (focal->inputSlice != nullptr)
        {
            // Replaces the look's own resolution on the node.
            node.setProperty ("resolution", inputSize.toString(), nullptr);
            inputArea = InputArea (*focal->inputSlice, inputSize);
        }

        for (auto uid : focal->covered)
        {
            if (focal->excluded.contains (uid))
                continue;

            // Uids with no slice on any screen are passed over.
            if (auto* slice = findSlice (uid))
                addPair (look, *focal, *slice, inputArea, mesh);
        }
    }
}

// One slice seen through one focal, added to the look's mesh.
void VertexDataBuilder::addPair (const Look& look, const FocalSlice& focal, const ArenaSlice& slice,
                                 const InputArea& inputArea, Mesh& mesh) const
{
    auto size = source.compositionSize;
    // Distribution 0 places the focal's own shape; 1 fits the look's rectangle over the slice;
    // other values leave the focal outline empty and the rotation at identity.
    const bool duplicated = focal.distribution == 1;

    // Sizes that would be divided by: such a pair can't be mapped.
    if (size.x < 1 || size.y < 1 || (inputArea.used && ! inputArea.isUsable())
        || (duplicated && (look.x < 1 || look.y < 1)))
        return;

    auto slicePath = slice.shape;
    juce::Path focalPath;
    juce::AffineTransform rotation;

    if (focal.distribution == 0)
    {
        // One step at a time: each step rounds the points to floats where the reader expects it.
        focalPath = focal.shape;
        focalPath.applyTransform (focal.transform.affine);
        // Integer halves: a width of 1921 gives 960 before the stage centre is taken off.
        focalPath.applyTransform (juce::AffineTransform::translation ((float) (size.x / 2 - StageController::stageCentre),
                                                                      (float) (size.y / 2 - StageController::stageCentre)));
        // Inverting the slice's transform brings the focal into the slice's own coordinates, where
        // slicePath lies.
        focalPath.applyTransform (slice.transform.affine.inverted());
        rotation = juce::AffineTransform::rotation (slice.transform.rotation - focal.transform.rotation);
    }
    else if (duplicated)
    {
        focalPath = lookFittedOver (look, slicePath, focal.transform.rotation);
    }

    // Containment and the texture corners are taken in the turned frame; clipping below uses the
    // unturned outlines.
    auto rotatedFocal = focalPath;
    rotatedFocal.applyTransform (rotation);
    auto rotatedSlice = slicePath;
    rotatedSlice.applyTransform (rotation);

    // With extend set the slice is kept whole, so texture coordinates may reach beyond its
    // corners' span.
    if (focal.extend == 0 && ! pathContainsPath (rotatedFocal, rotatedSlice))
        slicePath = intersectPaths (slicePath, focalPath);

    juce::Point<float> c0, c2;
    firstAndThirdPoint (rotatedFocal, c0, c2);
    auto span = c2 - c0;
    auto middle = slicePath.getBounds().getCentre();
    // Turns about the centre of the slice as clipped, which the texture coordinates then follow
    // for a duplicated focal.
    auto duplicatedTurn = juce::AffineTransform::rotation (focal.transform.rotation, middle.x, middle.y);

    const auto start = mesh.mark();
    auto rings = flattenToRings (slicePath);

    for (auto& ring : rings)
    {
        for (auto p : ring)
        {
            // Positions follow the slice's input transform, while texture coordinates below use
            // the untransformed point.
            mesh.positions.push_back (toClipSpace (p.transformedBy (slice.inputTransform.affine), size));

            auto q = p.transformedBy (rotation);
            if (duplicated)
                q = q.transformedBy (duplicatedTurn);

            // With corners (0, 0) and (200, 100), the point (50, 25) gives (0.25, 0.25) before the
            // input area and flip.
            auto t = inputArea.apply ({ (q.x - c0.x) / span.x, (q.y - c0.y) / span.y });
            mesh.textureCoordinates.push_back (applyFlip (t, focal.flip, inputArea.flipBase));
            mesh.extendModes.push_back (focal.extend);
        }
    }

    // Rings are counted from the positions this part began with.
    mesh.triangulate (rings, start.positions);
    mesh.keepIfFinite (start);
}

// The look's content rectangle, scaled uniformly to cover the slice's bounds as
// turned by the focal's rotation, centred on the slice.
juce::Path VertexDataBuilder::lookFittedOver (const Look& look, const juce::Path& slicePath, float turn)
{
    auto lookWidth = (float) look.x, lookHeight = (float) look.y;
    auto bounds = slicePath.getBounds();
    auto centre = bounds.getCentre();
    auto turned = bounds.transformedBy (juce::AffineTransform::rotation (turn, centre.x, centre.y));
    auto aspect = lookHeight / lookWidth;

    // Fits the width first, then takes the height when the turned bounds are taller than the look:
    // a 1920 × 1080 look (aspect 0.5625) over 400 × 300 gives 533.3 × 300; over 400 × 100 it gives
    // 400 × 225.
    auto newWidth = turned.getWidth(), newHeight = turned.getWidth() * aspect;

    if (aspect < turned.getHeight() / turned.getWidth())
    {
        newWidth = turned.getHeight() / aspect;
        newHeight = turned.getHeight();
    }

    juce::Path rectangle;
    rectangle.startNewSubPath (0.0f, 0.0f);
    rectangle.lineTo (lookWidth, 0.0f);
    rectangle.lineTo (lookWidth, lookHeight);
    rectangle.lineTo (0.0f, lookHeight);
    rectangle.closeSubPath();
    // Centred on the origin, scaled to the chosen size, then moved so its centre lands at half the
    // slice bounds' width and height.
    rectangle.applyTransform (juce::AffineTransform::translation (-lookWidth / 2, -lookHeight / 2)
                                  .scaled (newWidth / lookWidth, newHeight / lookHeight)
                                  .translated (bounds.getWidth() / 2, bounds.getHeight() / 2));
    return rectangle;
}

void VertexDataBuilder::buildScaler (const Look& look, Mesh& mesh) const
{
    for (auto* screen : source.screens)
    {
        // Every screen carrying the scaler's uid is used.
        if (screen->uid != look.scaler)
            continue;

        for (auto* slice : screen->slices)
            if (! isHidden (slice->uid))
                addScaledSlice (*slice, mesh);
    }
}

// One slice mapped from its input area to its output area; left out when the two
// outlines don't give the same number of points.
void VertexDataBuilder::addScaledSlice (const ArenaSlice& slice, Mesh& mesh) const
{
    auto size = source.compositionSize;

    if (size.x < 1 || size.y < 1)
        return;

    auto input = slice.inputPath;
    auto centre = input.getBounds().getCentre();
    auto flipX = slice.flip == 1 || slice.flip == 3, flipY = slice.flip == 2 || slice.flip == 3;
    // Mirrors the input outline about its bounds centre before its points are read.
    input.applyTransform (juce::AffineTransform::scale (flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f,
                                                        centre.x, centre.y));

    // Input and output points are paired by their place in order, across all rings.
    auto inputPoints = flatten (input);
    auto outputRings = flattenToRings (slice.outputPath);

    size_t outputCount = 0;
    for (auto& ring : outputRings)
        outputCount += ring.size();

    // Outlines whose curves flatten to different counts would pair points wrongly, so the slice is
    // left out.
    if (inputPoints.size() != outputCount)
        return;

    const auto start = mesh.mark();

    for (auto p : inputPoints)
    {
        // Input points become fractions of the composition size; extend mode is 0 for all.
        mesh.textureCoordinates.push_back ({ p.x / (float) size.x, p.y / (float) size.y });
        mesh.extendModes.push_back (0);
    }

    for (auto& ring : outputRings)
        for (auto p : ring)
            mesh.positions.push_back (toClipSpace (p, size));

    mesh.triangulate (outputRings, start.positions);
    mesh.keepIfFinite (start);
}



juce::String pointToText (juce::Point<float> point)
{
    // Two six-digit numbers and the separator fit in 64 characters.
    char text[64];
    auto* end = writePointText (text, text + sizeof (text), point);
    return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (end));
}

juce::Point<int> parseResolution (const juce::String& text)
{
    auto readPart = [] (juce::String part)
    {
        part = part.trim();

        if (part.startsWithChar ('+'))
            part = part.substring (1);

        // At most 9 digits keeps the value below the int limit; a sign other than one leading '+'
        // or any other character gives 0.
        if (part.isEmpty() || part.length() > 9 || ! part.containsOnly ("0123456789"))
            return 0;

        return part.getIntValue();
    };

    // "1920, 1080" gives (1920, 1080); "1920x1080" has no comma and gives (0, 0).
    if (! text.containsChar (','))
        return {};

    juce::Point<int> size (readPart (text.upToFirstOccurrenceOf (",", false, false)),
                           readPart (text.fromFirstOccurrenceOf (",", false, false)));

    // A zero or unreadable side makes the whole size (0, 0), as "-5,10" does.
    if (size.x < 1 || size.y < 1)
        return {};

    return size;
}

juce::ValueTree buildVertexData (const MappingSource& source)
{
    return VertexDataBuilder (source).buildData();
}

MappingSource mappingSourceOf (const TavrelController& controller)
{
    MappingSource source { controller.looks, controller.screens,
                           { controller.compositionWidth, controller.compositionHeight },
                           controller.hidden, {} };

    // The preset's resolution text is kept as is; parseResolution reads it when a look needs it.
    for (auto* preset : controller.presets)
        source.presetResolutions.emplace_back (preset->name, preset->tree.getProperty ("resolution").toString());

    return source;
}

juce::ValueTree buildVertexData (const TavrelController& controller)
{
    return buildVertexData (mappingSourceOf (controller));
}
