/*
 * Reads Resolume Arena's advanced output setup into screens, their slices and a composition size.
 * findSetupInUse parses the main file once and picks the file in use: the main file itself, or the
 * preset its root names. The XML is then read leniently. Tags match whatever their case, missing
 * elements give defaults, and firstChild takes a null parent so that lookups can be chained. A
 * composition side off the stage makes the whole setup read as none, and giveEveryItemAnIdOfItsOwn
 * runs last so that every screen and slice ends up with an id of its own.
 */
#include "OutputSetupReader.h"

#include "BoundedFile.h"
#include "ShowRange.h"
#include "StageIds.h"
#include "XmlFiles.h"

namespace
{
// The size given when the file, its root or its size element is missing, or when the setup is
// damaged.
const juce::Point<int> defaultCompositionSize { 1920, 1080 };

// Case-insensitive, so "screen" and "Screen" both match.
bool hasTag (const juce::XmlElement& element, const juce::String& tag)
{
    return element.getTagName().equalsIgnoreCase (tag);
}

// A null parent gives null, so firstChild (firstChild (a, "X"), "Y") is null when either level is
// missing. Only the first matching direct child counts, and later ones with the same tag are
// ignored.
const juce::XmlElement* firstChild (const juce::XmlElement* parent, const juce::String& tag)
{
    if (parent != nullptr)
        for (auto* child : parent->getChildIterator())
            if (hasTag (*child, tag))
                return child;

    return nullptr;
}

// Direct children only, in document order; nested matches are not searched.
juce::Array<const juce::XmlElement*> childrenNamed (const juce::XmlElement& parent, const juce::String& tag)
{
    juce::Array<const juce::XmlElement*> found;

    for (auto* child : parent.getChildIterator())
        if (hasTag (*child, tag))
            found.add (child);

    return found;
}

// The default text stands in when the attribute is absent and is parsed like any value, so a
// missing attribute reads as 0 by default.
int intAttribute (const juce::XmlElement& element, const juce::String& name, const juce::String& defaultText = "0")
{
    return XmlFiles::readInt (element.getStringAttribute (name, defaultText));
}

/** An integer attribute within [lowest, highest]; the fallback when it is outside. */
int intAttributeWithin (const juce::XmlElement& element, const juce::String& name, int lowest, int highest,
                        int fallback, const juce::String& defaultText = "0")
{
    // For example, a flip of "5" with the range 0 to 3 gives the fallback 0, as does a missing
    // attribute when the default text is outside the range.
    const auto value = intAttribute (element, name, defaultText);
    return value >= lowest && value <= highest ? value : fallback;
}

/** A name as the reader keeps it: cut short past the longest name a show holds. */
juce::String nameAttribute (const juce::XmlElement& element, const juce::String& name, const juce::String& defaultText = {})
{
    return ShowRange::clampedName (element.getStringAttribute (name, defaultText));
}

float floatAttribute (const juce::XmlElement& element, const juce::String& name)
{
    return XmlFiles::readFloat (element.getStringAttribute (name, "0"));
}

/** A closed sub-path through every child element's point, whatever the children's tags. */
void addPolygon (juce::Path& path, const juce::XmlElement& pointList)
{
    juce::Array<juce::Point<float>> points;

    for (auto* child : pointList.getChildIterator())
        points.add (readPoint (*child));

    // An empty point list still leaves a closed sub-path at the origin.
    path.startNewSubPath (points.isEmpty() ? juce::Point<float>() : points.getFirst());

    for (int i = 1; i < points.size(); ++i)
        path.lineTo (points[i]);

    path.closeSubPath();
}

bool isBezierContour (const juce::XmlElement& shapeObject)
{
    // Bézier only when the first Params holds, as its first ParamChoice, "Point Mode" set to
    // "PM_BEZIER"; anything else is read as straight lines.
    auto* choice = firstChild (firstChild (&shapeObject, "Params"), "ParamChoice");
    return choice != nullptr
        && choice->getStringAttribute ("name") == "Point Mode"
        && choice->getStringAttribute ("value") == "PM_BEZIER";
}

/** Bézier points run anchor, control, control, anchor, ...; the last segment of a list
    of 3k points closes on the first anchor. */
void addContour (juce::Path& path, const juce::Array<juce::Point<float>>& points, bool bezier)
{
    const int n = points.size();
    // An index past the end reads as the origin, so a list whose size is not a multiple of 3 still
    // yields segments.
    auto at = [&] (int i) { return i < n ? points[i] : juce::Point<float>(); };

    path.startNewSubPath (at (0));

    if (bezier)
    {
        // With n = 6 the loop runs at i = 1 and i = 4: cubicTo (p1, p2, p3), then cubicTo (p4, p5,
        // p0), which closes on the first anchor because (4 + 2) % 6 = 0. With n = 0 or 1 no
        // segment is drawn.
        for (int i = 1; i < n; i += 3)
            path.cubicTo (at (i), at (i + 1), at ((i + 2) % n));
    }
    else
    {
        for (int i = 1; i < n; ++i)
            path.lineTo (points[i]);
    }

    path.closeSubPath();
}

void readMaskContour (AdvancedOutputSlice& slice, const juce::XmlElement& element)
{
    // A slice without this chain of elements keeps whatever mask the InputContour later adds.
    auto* shapeObject = firstChild (firstChild (&element, "SliceMask"), "ShapeObject");

    if (shapeObject == nullptr)
        return;

    const bool bezier = isBezierContour (*shapeObject);
    auto* points = firstChild (firstChild (firstChild (shapeObject, "Shape"), "Contour"), "points");

    if (points == nullptr)
        return;

    juce::Array<juce::Point<float>> contour;

    // Only "v" children are points here, unlike addPolygon, which takes every child.
    for (auto* v : childrenNamed (*points, "v"))
        contour.add (readPoint (*v));

    addContour (slice.mask, contour, bezier);
}

void readParameters (AdvancedOutputSlice& slice, const juce::XmlElement& element)
{
    // Only a DmxSlice takes a fixture from its Input group.
    const bool isDmx = hasTag (element, "DmxSlice");

    for (auto* params : childrenNamed (element, "Params"))
    {
        auto group = params->getStringAttribute ("name");

        if (group == "Common")
        {
            for (auto* param : childrenNamed (*params, "Param"))
            {
                auto name = param->getStringAttribute ("name");

                if (name == "Name")
                    slice.name = nameAttribute (*param, "value", "Slice");
                else if (name == "Enabled")
                    slice.enabled = intAttribute (*param, "value", "1") != 0;
            }
        }
        else if (group == "Output")
        {
            for (auto* param : childrenNamed (*params, "Param"))
                if (param->getStringAttribute ("name") == "Flip")
                    slice.flip = intAttributeWithin (*param, "value", 0, 3, 0);
        }
        else if (group == "Input" && isDmx)
        {
            // Any child whose name attribute is "Fixture" counts, whatever its tag.
            for (auto* entry : params->getChildIterator())
                if (entry->getStringAttribute ("name") == "Fixture")
                    slice.fixture = nameAttribute (*entry, "value");
        }
    }
}

AdvancedOutputSlice readSlice (const juce::XmlElement& element)
{
    AdvancedOutputSlice slice;
    // 0 or a negative id means the file gave none; giveEveryItemAnIdOfItsOwn replaces it later.
    slice.uniqueId = XmlFiles::readInt64 (element.getStringAttribute ("uniqueId", "0"));
    readParameters (slice, element);

    if (auto* inputRect = firstChild (&element, "InputRect"))
    {
        slice.inputOrientation = floatAttribute (*inputRect, "orientation");
        addPolygon (slice.inputRect, *inputRect);
    }

    if (auto* outputRect = firstChild (&element, "OutputRect"))
    {
        slice.outputOrientation = floatAttribute (*outputRect, "orientation");
        addPolygon (slice.outputRect, *outputRect);
    }

    // The Bézier contour and the InputContour polygon both add to slice.mask, so a slice with both
    // gets two sub-paths.
    readMaskContour (slice, element);

    if (auto* points = firstChild (firstChild (&element, "InputContour"), "points"))
        addPolygon (slice.mask, *points);

    if (auto* points = firstChild (firstChild (&element, "OutputContour"), "points"))
    {
        // An OutputContour replaces the OutputRect polygon instead of adding to it.
        slice.outputRect.clear();
        addPolygon (slice.outputRect, *points);
    }

    return slice;
}

AdvancedOutputScreen readScreen (const juce::XmlElement& element)
{
    AdvancedOutputScreen screen;
    screen.name = nameAttribute (element, "name");
    screen.uniqueId = XmlFiles::readInt64 (element.getStringAttribute ("uniqueId"));

    if (auto* params = firstChild (&element, "Params"))
        for (auto* param : childrenNamed (*params, "Param"))
            if (param->getStringAttribute ("name") == "Hidden")
                screen.enabled = intAttribute (*param, "value") == 0;

    if (auto* layers = firstChild (&element, "layers"))
        for (auto* child : layers->getChildIterator())
            if (hasTag (*child, "Slice") || hasTag (*child, "Polygon") || hasTag (*child, "DmxSlice"))
                screen.slices.insert (0, readSlice (*child));

    if (auto* device = firstChild (&element, "OutputDevice"))
    {
        // A width or height outside 0 to the stage side reads as 0.
        screen.outputWidth = intAttributeWithin (*device, "width", 0, ShowRange::stageSide, 0);
        screen.outputHeight = intAttributeWithin (*device, "height", 0, ShowRange::stageSide, 0);
    }

    return screen;
}

/** Every screen and slice gets an id no other has (see StageIds). */
void giveEveryItemAnIdOfItsOwn (juce::Array<AdvancedOutputScreen>& screens)
{
    // Each item holds pointers to the uniqueId fields, through which StageIds writes the new ids.
    // The screens and slices arrays must therefore not be resized until that call returns.
    std::vector<StageIds::Screen> items;

    for (auto& screen : screens)
    {
        auto& item = items.emplace_back();
        item.screen = { &screen.uniqueId, screen.name, {} };

        // The slices stand last first.
        for (int i = screen.slices.size(); --i >= 0;)
        {
            auto& slice = screen.slices.getReference (i);
            // The id the file gave is kept before StageIds may replace uniqueId.
            slice.sharedId = slice.uniqueId;
            item.slices.push_back ({ &slice.uniqueId, slice.name, slice.inputArea() });
        }
    }

    StageIds::giveEveryItemAnIdOfItsOwn (items);

    for (int i = 0; i < screens.size(); ++i)
    {
        auto& screen = screens.getReference (i);
        // items[i] matches screens[i]. Slice n in items is slice size - 1 - n in the array,
        // because the slices were pushed last first.
        screen.idIsOwn = items[(size_t) i].ownId;

        for (int n = 0; n < screen.slices.size(); ++n)
        {
            auto& slice = screen.slices.getReference (screen.slices.size() - 1 - n);
            slice.idIsOwn = items[(size_t) i].slices[(size_t) n].own;

            // Only an id the file gave and that went to nobody was another item's too.
            if (! slice.idIsOwn || slice.sharedId <= 0)
                slice.sharedId = 0;
        }
    }
}

/** The composition size's element, where readCompositionSize looks for it. */
const juce::XmlElement* compositionSizeOf (const juce::XmlElement& root)
{
    // The setup is the root's ScreenSetup child, or the root itself when it is one.
    auto* setup = firstChild (&root, "ScreenSetup");

    if (setup == nullptr && hasTag (root, "ScreenSetup"))
        setup = &root;

    return firstChild (setup, "CurrentCompositionTextureSize");
}

/** A setup that gives its composition a side below 1 or beyond the stage is damaged: it
    reads as no setup at all, so that nothing of it moves the stage or reaches a show. A
    side it does not give is 1920 or 1080, as ever. */
bool hasCompositionOffTheStage (const juce::XmlElement& root)
{
    auto* size = compositionSizeOf (root);
    const auto offTheStage = [size] (const char* side)
    {
        const auto value = intAttribute (*size, side);
        // An absent side is not off the stage, even though intAttribute would read it as 0. For
        // example, width="0" is off the stage, but no width attribute at all is not.
        return size->hasAttribute (side) && (value < 1 || value > ShowRange::stageSide);
    };

    // The size check comes first, so the lambda never runs on a null size.
    return size != nullptr && (offTheStage ("width") || offTheStage ("height"));
}

/** Resolume names the preset without its extension; a name that is not a plain file
    name could lead anywhere on disk and is treated as naming no preset. */
bool isPlainPresetName (const juce::String& name)
{
    // This refuses names such as "a/b", "a\b" and "..".
    return ! name.containsAnyOf ("/\\") && name != "..";
}
}

juce::File getResolumeDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Resolume Arena");
}

// The file in use, given the main file's parsed root: the main file, or the preset it names.
static juce::File setupFileNamedBy (const juce::XmlElement& root, const juce::File& resolumeFolder, const juce::File& mainFile)
{
    auto presetName = root.getStringAttribute ("presetFile");

    // With no presetFile, the main file is the setup in use.
    if (presetName.isEmpty())
        return mainFile;

    auto presets = resolumeFolder.getChildFile ("Presets").getChildFile ("Advanced Output");
    // For example, "Stage A" becomes Presets/Advanced Output/Stage A.xml.
    auto preset = presets.getChildFile (presetName + ".xml");

    // Both checks must pass, or the result is an empty File; the parent check also catches names
    // that resolve outside the presets folder.
    if (! isPlainPresetName (presetName) || preset.getParentDirectory() != presets)
        return {};

    return preset;
}

namespace
{
/** The setup file in use, and its parsed root when that is the main file (most setups
    are): the main file is parsed once, to find which file is in use and to read it. */
struct SetupInUse
{
    juce::File file;
    std::unique_ptr<juce::XmlElement> root;
};

SetupInUse findSetupInUse (const juce::File& resolumeFolder)
{
    const auto mainFile = resolumeFolder.getChildFile ("Preferences").getChildFile ("AdvancedOutput.xml");

    if (! mainFile.existsAsFile())
        return {};

    // The read is bounded by setupBytes, and an over-long or malformed file gives null.
    auto root = XmlFiles::parseFile (mainFile, BoundedFile::setupBytes);

    if (root == nullptr)
        return {};

    auto file = setupFileNamedBy (*root, resolumeFolder, mainFile);

    // The root is kept only when it is the content of the file in use; a preset has to be parsed
    // on its own.
    if (file != mainFile)
        root = nullptr;

    return { file, std::move (root) };
}
} // namespace

juce::File findOutputSetupFile (const juce::File& resolumeFolder)
{
    return findSetupInUse (resolumeFolder).file;
}

juce::Point<int> readCompositionSize (const juce::XmlElement& root)
{
    auto* size = compositionSizeOf (root);

    if (size == nullptr || hasCompositionOffTheStage (root))
        return defaultCompositionSize;

    // Each side falls back on its own, so width="1280" with no height gives 1280 x 1080.
    return { intAttribute (*size, "width", "1920"), intAttribute (*size, "height", "1080") };
}

juce::Point<int> readCompositionSize (const juce::File& setupFile)
{
    auto root = XmlFiles::parseFile (setupFile, BoundedFile::setupBytes);
    return root != nullptr ? readCompositionSize (*root) : defaultCompositionSize;
}

juce::Array<AdvancedOutputScreen> parseScreens (const juce::XmlElement& root)
{
    // This order is the reverse of compositionSizeOf's: a root tagged ScreenSetup is used itself
    // here, even when it also has a ScreenSetup child.
    auto* setup = hasTag (root, "ScreenSetup") ? &root : firstChild (&root, "ScreenSetup");
    auto* screenList = firstChild (setup, "screens");

    juce::Array<AdvancedOutputScreen> screens;

    // A damaged setup returns before any screen is read.
    if (hasCompositionOffTheStage (root))
        return screens;

    if (screenList != nullptr)
        for (auto* child : screenList->getChildIterator())
            if (hasTag (*child, "Screen") || hasTag (*child, "DmxScreen"))
                screens.add (readScreen (*child));

    // Ids are given only after all screens are read, because uniqueness is judged across all of
    // them.
    giveEveryItemAnIdOfItsOwn (screens);
    return screens;
}

juce::Array<AdvancedOutputScreen> parseScreens (const juce::File& setupFile)
{
    // The composition size is read too, so a damaged setup gives no screens here as well.
    return readOutputSetup (setupFile).screens;
}

static OutputSetup readOutputSetup (const juce::File& setupFile, std::unique_ptr<juce::XmlElement> root)
{
    // A file that does not parse keeps its File but gets no screens and the default size.
    if (root == nullptr)
        return { setupFile, {}, defaultCompositionSize };

    return { setupFile, parseScreens (*root), readCompositionSize (*root) };
}

OutputSetup readOutputSetup (const juce::File& setupFile)
{
    return readOutputSetup (setupFile, XmlFiles::parseFile (setupFile, BoundedFile::setupBytes));
}

OutputSetup readOutputSetupIn (const juce::File& resolumeFolder)
{
    auto inUse = findSetupInUse (resolumeFolder);
    // When the main file is in use, its parsed root is reused; otherwise the file in use is parsed
    // afresh.
    return inUse.root != nullptr ? readOutputSetup (inUse.file, std::move (inUse.root)) : readOutputSetup (inUse.file);
}

juce::Point<float> readPoint (const juce::XmlElement& element)
{
    auto coordinate = [&element] (const char* name)
    {
        // Each coordinate is clamped to the range from ShowRange::setupFrom to ShowRange::setupTo.
        return juce::jlimit (ShowRange::setupFrom, ShowRange::setupTo, XmlFiles::readFloat (element.getStringAttribute (name, "0.0")));
    };

    return { coordinate ("x"), coordinate ("y") };
}
