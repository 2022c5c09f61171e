/*
 * Tests the reader that finds the output setup in use and reads it: it locates the file from a
 * documents folder, reads the composition size and parses screens and slices with their names,
 * flags, paths and ids. The inputs are fixture folders, inline XML and generated XML. Helpers turn
 * a path into a list of elements that can be compared, build a setup from a short layout string,
 * and index each item's id by name, so the ids of two readings of an edited setup can be compared.
 * Table tests add each case's input to every assertion message, so a failure names the text that
 * caused it.
 */
#include "document/OutputSetupReader.h"
#include "document/BoundedFile.h"

#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>

using namespace testing_support;

namespace
{
// Each fixture folder under the test data's setup folder is one documents-folder layout, and its
// name is the case's label.
juce::File resolumeFixture (const juce::String& name)
{
    return dataFile ("resolume/" + name);
}

// One path element with only the coordinates its kind carries, so two paths can be compared
// exactly, kind by kind and float by float.
struct PathElement
{
    juce::Path::Iterator::PathElementType type;
    std::vector<float> coordinates;

    bool operator== (const PathElement& other) const
    {
        return type == other.type && coordinates == other.coordinates;
    }
};

// The iterator fills x1..y3 for every element, but only the fields the kind uses are kept: one
// point for a move or a line, two for a quadratic, three for a cubic and none for a close. For
// example, a cubic from the origin gives {100, 0, 200, 0, 300, 0}.
std::vector<PathElement> elementsOf (const juce::Path& path)
{
    std::vector<PathElement> elements;
    juce::Path::Iterator it (path);

    while (it.next())
    {
        using P = juce::Path::Iterator;
        switch (it.elementType)
        {
            case P::startNewSubPath: elements.push_back ({ it.elementType, { it.x1, it.y1 } }); break;
            case P::lineTo:          elements.push_back ({ it.elementType, { it.x1, it.y1 } }); break;
            case P::quadraticTo:     elements.push_back ({ it.elementType, { it.x1, it.y1, it.x2, it.y2 } }); break;
            case P::cubicTo:         elements.push_back ({ it.elementType, { it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 } }); break;
            case P::closePath:       elements.push_back ({ it.elementType, {} }); break;
        }
    }

    return elements;
}

// Returns null for text that does not parse, so every caller asserts non-null before it
// dereferences.
std::unique_ptr<juce::XmlElement> xml (const juce::String& text)
{
    return juce::parseXML (text);
}
}

// Each row gives a fixture folder, the file the search must return (empty means none), the
// composition size read from that file and its screen count. The rows that find no file expect
// 1920 x 1080 and zero screens, so reading an empty File falls back to that size. The
// "missingpreset" row still returns the named preset's path although the preset does not exist,
// and reading that path gives the fallback size.
TEST (OutputSetupReader, FindsAndReadsTheSetupInUse)
{
    struct Case { const char* folder; const char* file; juce::Point<int> size; int screens; };
    const Case cases[] = {
        { "main", "Preferences/AdvancedOutput.xml", { 3840, 1080 }, 2 },
        { "redirect", "Presets/Advanced Output/Wall.xml", { 3840, 1080 }, 1 },
        { "missingpreset", "Presets/Advanced Output/Gone.xml", { 1920, 1080 }, 0 },
        { "escape", "", { 1920, 1080 }, 0 },
        { "malformed", "", { 1920, 1080 }, 0 },
        { "none", "", { 1920, 1080 }, 0 },
    };

    for (const auto& c : cases)
    {
        auto folder = resolumeFixture (c.folder);
        ASSERT_TRUE (folder.isDirectory()) << c.folder;

        auto file = findOutputSetupFile (folder);
        // An empty relative path stands for "nothing found" and is compared as a
        // default-constructed File.
        auto expected = juce::String (c.file).isEmpty() ? juce::File() : folder.getChildFile (c.file);
        EXPECT_EQ (file, expected) << c.folder;
        EXPECT_EQ (readCompositionSize (file), c.size) << c.folder;
        EXPECT_EQ (parseScreens (file).size(), c.screens) << c.folder;
    }

    // The escaping preset exists; it must not be what is read.
    EXPECT_TRUE (resolumeFixture ("escape/Shows/Elsewhere.xml").existsAsFile());
}

// A preset name that reaches outside the preset folder must name no file, even though the file it
// points at exists. This covers parent references with either separator, a subfolder, a
// home-relative path and an absolute path.
TEST (OutputSetupReader, EscapingPresetNamesNameNoPreset)
{
    auto folder = testHome().getChildFile ("Resolume Arena");
    writeFixture (folder.getChildFile ("Shows/Secret.xml"), "<ScreenSetup><screens><Screen/></screens></ScreenSetup>");

    for (auto name : { "../../Shows/Secret", "..\\..\\Shows\\Secret", "sub/Secret", "..",
                       "~/Documents/Resolume Arena/Shows/Secret", "/etc/hosts" })
    {
        // The name is put into the attribute unescaped; none of these names contains a quote.
        auto text = juce::String ("<XmlState presetFile=\"") + name + "\"/>";
        writeFixture (folder.getChildFile ("Preferences/AdvancedOutput.xml"), text);
        EXPECT_EQ (findOutputSetupFile (folder), juce::File()) << name;
    }

    // A name with dots and a space that stays inside the folder is accepted, and ".xml" is added
    // to it rather than put in place of its last part: "Show 2.v3" becomes "Show 2.v3.xml".
    writeFixture (folder.getChildFile ("Preferences/AdvancedOutput.xml"), "<XmlState presetFile=\"Show 2.v3\"/>");
    EXPECT_EQ (findOutputSetupFile (folder), folder.getChildFile ("Presets/Advanced Output/Show 2.v3.xml"));
}

TEST (OutputSetupReader, ScreensAndSlicesOfTheMainSetup)
{
    // The main fixture holds two screens: a projector with three slices plus one stray child, and
    // a disabled lighting screen.
    auto screens = parseScreens (resolumeFixture ("main/Preferences/AdvancedOutput.xml"));
    ASSERT_EQ (screens.size(), 2);

    const auto& projector = screens.getReference (0);
    EXPECT_EQ (projector.name, "Projector A");
    EXPECT_EQ (projector.uniqueId, 1001);
    EXPECT_TRUE (projector.enabled);
    EXPECT_EQ (projector.outputWidth, 1920);
    EXPECT_EQ (projector.outputHeight, 1200);

    // The last slice of the file comes first; the stray child is skipped.
    ASSERT_EQ (projector.slices.size(), 3);
    EXPECT_EQ (projector.slices[0].uniqueId, 2003);
    EXPECT_EQ (projector.slices[1].uniqueId, 2002);
    EXPECT_EQ (projector.slices[2].uniqueId, 2001);

    const auto& left = projector.slices.getReference (2);
    EXPECT_EQ (left.name, "Left");
    EXPECT_FALSE (left.enabled);
    EXPECT_EQ (left.flip, 2);
    EXPECT_TRUE (left.fixture.isEmpty());
    EXPECT_EQ (left.inputOrientation, 0.5f);
    // Rectangles come out as closed polygons through their points, in the order the file lists
    // them. The strings are juce::Path::toString output: "m" moves, "l" draws lines and "z"
    // closes.
    EXPECT_EQ (left.inputRect.toString(), "m 0 0 l 1920 0 1920 1080 0 1080 z");
    EXPECT_TRUE (left.mask.isEmpty());
    EXPECT_EQ (left.outputRect.toString(), "m 10 10 l 100 10 50 90 z");   // the contour wins
    EXPECT_EQ (left.outputOrientation, 0.25f);                            // the rectangle's angle stays

    const auto& polygon = projector.slices.getReference (1);
    EXPECT_EQ (polygon.name, "Slice");
    EXPECT_TRUE (polygon.enabled);
    // A straight-edged mask becomes line segments through its contour points.
    EXPECT_EQ (polygon.mask.toString(), "m 2000 100 l 2500 100 2250 600 z");
    EXPECT_TRUE (polygon.outputRect.isEmpty());

    const auto& masked = projector.slices.getReference (0);
    EXPECT_EQ (masked.inputOrientation, 0.0f);
    using P = juce::Path::Iterator;
    // Three cubics from nine contour points: each segment takes the next two points as control
    // points and the third as its end. The last segment ends on the first point again, which
    // closes the shape.
    const std::vector<PathElement> bezier = {
        { P::startNewSubPath, { 0, 0 } },
        { P::cubicTo, { 100, 0, 200, 0, 300, 0 } },
        { P::cubicTo, { 300, 150, 300, 300, 150, 300 } },
        { P::cubicTo, { 0, 300, 0, 150, 0, 0 } },
        { P::closePath, {} },
    };
    // Compared element by element so that every control point counts; the failure message prints
    // the whole path.
    EXPECT_TRUE (elementsOf (masked.mask) == bezier) << masked.mask.toString();

    const auto& lights = screens.getReference (1);
    EXPECT_EQ (lights.name, "Lights");
    EXPECT_FALSE (lights.enabled);
    // A screen without an output size reads as 0 wide.
    EXPECT_EQ (lights.outputWidth, 0);
    ASSERT_EQ (lights.slices.size(), 1);
    EXPECT_EQ (lights.slices[0].fixture, "Generic RGB");
    // An input rectangle without points becomes a lone move to the origin that is then closed.
    EXPECT_EQ (lights.slices[0].inputRect.toString(), "m 0 0 z");
}

// The slice id in this preset is expected to read as the largest int64 and its name as empty; the
// screen's id must come out positive.
TEST (OutputSetupReader, PresetWithStraightMaskAndOutOfRangeIds)
{
    auto screens = parseScreens (resolumeFixture ("redirect/Presets/Advanced Output/Wall.xml"));
    ASSERT_EQ (screens.size(), 1);
    EXPECT_GT (screens[0].uniqueId, 0) << "a negative id is no id: -1 means none in the selection";
    ASSERT_EQ (screens[0].slices.size(), 1);

    const auto& slice = screens.getReference (0).slices.getReference (0);
    EXPECT_EQ (slice.uniqueId, std::numeric_limits<juce::int64>::max());
    EXPECT_EQ (slice.name, "");
    // The same nine points as the bezier mask above, joined with straight lines here.
    EXPECT_EQ (slice.mask.toString(), "m 0 0 l 100 0 200 0 300 0 300 150 300 300 150 300 0 300 0 150 z");
}

// Each row gives setup XML, the size expected from it and the enabled flag of each screen in
// order. The rows show several rules. Tag names match in any letter case. A root that is not
// itself the setup is searched for a ScreenSetup child. Both Screen and DMX screen elements count.
// Each side of the size falls back on its own: a missing width gives 1920, and a missing height
// gives 1080. A side is accepted at 92680 and refused at 92681 or at the smallest int. The Hidden
// parameter's name must match exactly, so "hidden" leaves the screen shown.
TEST (OutputSetupReader, SmallSetups)
{
    struct Case { const char* text; juce::Point<int> size; juce::Array<bool> enabled; };
    const Case cases[] = {
        // The root's first ScreenSetup child is the setup; an unnamed root is not.
        { "<Root><ScreenSetup><CurrentCompositionTextureSize height=\"2160\"/><screens><Screen/></screens></ScreenSetup></Root>",
          { 1920, 2160 }, { true } },
        { "<screensetup><currentcompositiontexturesize width=\"800\" height=\"600\"/><SCREENS><screen/><dmxscreen/></SCREENS></screensetup>",
          { 800, 600 }, { true, true } },
        { "<Root><screens><Screen/></screens></Root>", { 1920, 1080 }, {} },
        // A side off the stage counts as missing.
        { "<ScreenSetup><CurrentCompositionTextureSize width=\"x\" height=\"99999999999\"/></ScreenSetup>",
          { 1920, 1080 }, {} },
        { "<ScreenSetup><CurrentCompositionTextureSize width=\"-2147483648\" height=\"92681\"/></ScreenSetup>",
          { 1920, 1080 }, {} },
        { "<ScreenSetup><CurrentCompositionTextureSize width=\"92680\" height=\"1\"/></ScreenSetup>",
          { 92680, 1 }, {} },
        // Hidden: 1 hides, 0 or no value shows; only the first Params counts.
        { "<ScreenSetup><screens>"
          "<Screen><Params><Param name=\"Hidden\" value=\"1\"/></Params></Screen>"
          "<Screen><Params><Param name=\"Hidden\" value=\"0\"/></Params></Screen>"
          "<Screen><Params><Param name=\"Hidden\"/></Params></Screen>"
          "<Screen><Params/><Params><Param name=\"Hidden\" value=\"1\"/></Params></Screen>"
          "<Screen><Params><Param name=\"hidden\" value=\"1\"/></Params></Screen>"
          "</screens></ScreenSetup>",
          { 1920, 1080 }, { false, true, true, true, true } },
    };

    for (const auto& c : cases)
    {
        auto root = xml (c.text);
        ASSERT_NE (root, nullptr) << c.text;
        // Reads the size from the parsed element directly, without a file.
        EXPECT_EQ (readCompositionSize (*root), c.size) << c.text;

        juce::Array<bool> enabled;
        for (const auto& screen : parseScreens (*root))
            enabled.add (screen.enabled);

        EXPECT_EQ (enabled, c.enabled) << c.text;
    }
}

// A slice as the media server writes one: every parameter with its range and behaviour, an
// output rectangle, a warping grid of 8 x 8 points and a bezier mask; about 9 KB.
namespace
{
// A slice id of 100000 plus the index keeps all 3000 generated ids distinct and positive. Each
// slice also carries its name, sixteen range parameters, two rectangles, a 64-point warp grid and
// a 48-point contour.
std::string fullSlice (int index)
{
    std::string slice = "<Slice uniqueId=\"" + std::to_string (100000 + index) + "\"><Params name=\"Common\">"
                        "<Param name=\"Name\" T=\"STRING\" default=\"Layer\" value=\"Slice " + std::to_string (index) + "\"/>"
                        "<ParamChoice name=\"Enabled\" T=\"BOOL\" default=\"1\" value=\"1\"/></Params><Params name=\"Output\">";

    for (auto* name : { "Flip", "Opacity", "Brightness", "Contrast", "Red", "Green", "Blue", "Hue", "Saturation",
                        "Soft Edge Left", "Soft Edge Right", "Soft Edge Top", "Soft Edge Bottom", "Gamma", "Power", "Luminance" })
        slice += std::string ("<ParamRange name=\"") + name + "\" T=\"DOUBLE\" default=\"0\" value=\"0\">"
                 "<DurationSource defaultMillisecondsPerUnit=\"1000\" defaultBeatsPerUnit=\"1\"/>"
                 "<BehaviourDouble name=\"BehaviourDouble\"/><PhaseSourceStatic name=\"PhaseSourceStatic\"/>"
                 "<ValueRange name=\"minMax\" min=\"0\" max=\"1\"/><ValueRange name=\"startStop\" min=\"0\" max=\"1\"/></ParamRange>";

    // Every coordinate is given a fractional part (.25 and .75), so no point is written as an
    // integer.
    const auto point = [] (int x, int y) { return "<v x=\"" + std::to_string (x) + ".25\" y=\"" + std::to_string (y) + ".75\"/>"; };
    const auto rectangle = [&] (const char* tag)
    {
        return std::string ("<") + tag + " orientation=\"0\">" + point (0, 0) + point (1920, 0) + point (1920, 1080) + point (0, 1080) + "</" + tag + ">";
    };
    slice += "</Params>" + rectangle ("InputRect") + rectangle ("OutputRect") + "<Warper><BezierWarper controlWidth=\"8\" controlHeight=\"8\"><vertices>";

    // Lays out an 8 x 8 grid in row order: i = 9 gives (274, 154), and the last point, i = 63,
    // gives (1918, 1078).
    for (int i = 0; i < 64; ++i)
        slice += point (i % 8 * 274, i / 8 * 154);

    slice += "</vertices></BezierWarper></Warper><SliceMask><ShapeObject><Shape><Contour><points>";

    // The contour points run diagonally from (960, 540) in steps of (10, 5).
    for (int i = 0; i < 48; ++i)
        slice += point (960 + i * 10, 540 + i * 5);

    return slice + "</points></Contour></Shape></ShapeObject></SliceMask></Slice>";
}
}

// The bound on a setup's size leaves room for the largest real ones: thousands of slices,
// each with everything the media server writes of it (3000 such slices hold 27 MB).
TEST (OutputSetupReader, ASetupOfThousandsOfFullSlicesIsRead)
{
    // Six screens of 500 slices each make the 3000 slices that the comment above sizes at 27 MB.
    constexpr int screens = 6, slicesPerScreen = 500;
    std::string text = "<XmlState name=\"AdvancedOutput\"><ScreenSetup name=\"ScreenSetup\">"
                       "<CurrentCompositionTextureSize width=\"7680\" height=\"4320\"/><screens>";

    for (int s = 0; s < screens; ++s)
    {
        // Screen ids 10 to 15 are distinct and cannot clash with the slice ids, which start at
        // 100000.
        text += "<Screen name=\"Projector " + std::to_string (s) + "\" uniqueId=\"" + std::to_string (10 + s) + "\"><layers>";

        for (int i = 0; i < slicesPerScreen; ++i)
            text += fullSlice (s * slicesPerScreen + i);

        text += "</layers></Screen>";
    }

    text += "</screens></ScreenSetup></XmlState>";
    const auto file = writeFixture (testHome().getChildFile ("AdvancedOutput.xml"), juce::String (text));
    // Asserting that the file is under BoundedFile::setupBytes means a smaller bound fails here
    // first, rather than showing up as a failed read below.
    ASSERT_LT (file.getSize(), BoundedFile::setupBytes);

    const auto read = parseScreens (file);
    ASSERT_EQ (read.size(), screens);

    for (auto& screen : read)
        EXPECT_EQ (screen.slices.size(), slicesPerScreen) << screen.name;
}

// Each call builds a setup with one screen and one slice whose mask has the given points and point
// mode, and returns the mask path as a string.
TEST (OutputSetupReader, ContourEdgeCases)
{
    auto maskOf = [] (const juce::String& points, const juce::String& mode)
    {
        auto root = xml ("<ScreenSetup><screens><Screen><layers><Slice><SliceMask><ShapeObject>"
                         "<Params><ParamChoice name=\"Point Mode\" value=\"" + mode + "\"/></Params>"
                         "<Shape><Contour><points>" + points + "</points></Contour></Shape>"
                         "</ShapeObject></SliceMask></Slice></layers></Screen></screens></ScreenSetup>");
        // Indexes the first screen and slice without checks, because the template always holds
        // exactly one of each.
        return parseScreens (*root)[0].slices[0].mask.toString();
    };

    // With no points, the mask is a closed move to the origin; with one point, it is a closed move
    // to that point.
    EXPECT_EQ (maskOf ("", "PM_BEZIER"), "m 0 0 z");
    EXPECT_EQ (maskOf ("<v x=\"5\" y=\"6\"/>", "PM_BEZIER"), "m 5 6 z");
    // Five points: the last segment's second control point lies past the end and counts
    // as (0, 0); it ends on the second point.
    EXPECT_EQ (maskOf ("<v x=\"1\" y=\"1\"/><v x=\"2\" y=\"2\"/><v x=\"3\" y=\"3\"/><v x=\"4\" y=\"4\"/>"
                       "<v x=\"5\" y=\"5\"/>", "PM_BEZIER"),
               "m 1 1 c 2 2 3 3 4 4 5 5 0 0 2 2 z");
    // Only "v" points count; another mode is a straight contour.
    EXPECT_EQ (maskOf ("<v x=\"1\" y=\"1\"/><w x=\"9\" y=\"9\"/><v x=\"2\" y=\"1e39\"/>", "PM_OTHER"), "m 1 1 l 2 0 z");
}

// The documents folder is expected inside the user's documents directory, which tests place under
// testHome. Asking for its path must not create it.
TEST (OutputSetupReader, DocumentsFolderIsNotCreated)
{
    auto folder = getResolumeDocumentsFolder();
    EXPECT_EQ (folder.getFileName(), "Resolume Arena");
    EXPECT_EQ (folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_TRUE (folder.isAChildOf (testHome()));
    EXPECT_FALSE (folder.exists());
}

// The stage tells screens and slices apart by id: one the file lacks, or gives more than
// one item, is replaced by an id of the reader's own ("*" below) for each of them, which
// reading the file again repeats.
TEST (OutputSetupReader, EveryScreenAndSliceHasAnIdOfItsOwn)
{
    // The ids string lists the expected id of each item in file order, one token per item: each
    // screen followed by its slices. A "*" means the reader assigns the id.
    struct Case { const char* screens; const char* ids; };
    const Case cases[] = {
        { "<Screen><layers><Slice/><Slice/></layers></Screen><Screen><layers><Slice/></layers></Screen>", "* * * * *" },
        { "<Screen uniqueId=\"7\"><layers><Slice uniqueId=\"7\"/><Slice uniqueId=\"8\"/></layers></Screen>"
          "<Screen uniqueId=\"8\"><layers><Slice/><Slice uniqueId=\"0\"/></layers></Screen>", "* * * * * *" },
        { "<Screen uniqueId=\"1\"><layers><Slice uniqueId=\"2\"/></layers></Screen>"
          "<Screen uniqueId=\"1\"><layers><Slice uniqueId=\"2\"/></layers></Screen>", "* * * *" },
        { "<Screen uniqueId=\"3\"><layers><Slice uniqueId=\"4\"/><Slice uniqueId=\"5\"/><Slice uniqueId=\"4\"/></layers></Screen>",
          "3 * 5 *" },
        { "<Screen uniqueId=\"-1\"><layers><Slice uniqueId=\"-1\"/><Slice uniqueId=\"-7\"/></layers></Screen>", "* * *" },
    };

    for (const auto& c : cases)
    {
        auto root = xml (juce::String ("<ScreenSetup><screens>") + c.screens + "</screens></ScreenSetup>");
        // Parses again on each call, so comparing two calls checks that assigned ids do not depend
        // on state kept between readings.
        const auto idsInFileOrder = [&root]
        {
            juce::Array<juce::int64> ids;
            for (const auto& screen : parseScreens (*root))
            {
                ids.add (screen.uniqueId);
                // Slices are stored last first, so walking them backwards gives file order again.
                for (int i = screen.slices.size(); --i >= 0;)
                    ids.add (screen.slices[i].uniqueId);
            }
            return ids;
        };

        const auto ids = idsInFileOrder();
        const auto expected = juce::StringArray::fromTokens (c.ids, " ", "");
        ASSERT_EQ (ids.size(), expected.size()) << c.screens;
        EXPECT_EQ (idsInFileOrder(), ids) << c.screens << ": the same ids on every reading";

        for (int i = 0; i < ids.size(); ++i)
        {
            if (expected[i] != "*")
            {
                EXPECT_EQ (ids[i], expected[i].getLargeIntValue()) << c.screens << " item " << i;
                continue;
            }

            EXPECT_GT (ids[i], 0) << c.screens << " item " << i;
            // An assigned id must not equal any id written in the case's XML, checked by searching
            // for it in quotes in the text.
            EXPECT_FALSE (juce::String (c.screens).contains ("\"" + juce::String (ids[i]) + "\"")) << c.screens << " item " << i;
            // indexOf finds the first match, so it equals i only if no earlier item has the same
            // id.
            EXPECT_EQ (ids.indexOf (ids[i]), i) << c.screens << " item " << i << " is not alone with its id";
        }
    }
}

namespace
{
/** A setup from "Screen: Slice Slice@100 | Screen: Slice", without ids; "@x" gives the slice
    an input area at x. */
std::unique_ptr<juce::XmlElement> setupWithoutIds (const juce::String& layout)
{
    juce::String text = "<ScreenSetup><screens>";

    for (auto& screen : juce::StringArray::fromTokens (layout, "|", ""))
    {
        text << "<Screen name=\"" << screen.upToFirstOccurrenceOf (":", false, false).trim() << "\"><layers>";

        // Tokens from repeated spaces come out empty and are skipped below. Everything after the
        // first colon holds the slice tokens.
        for (auto& slice : juce::StringArray::fromTokens (screen.fromFirstOccurrenceOf (":", false, false), " ", ""))
        {
            if (slice.isEmpty())
                continue;

            text << "<Slice><Params name=\"Common\"><Param name=\"Name\" value=\""
                 << slice.upToFirstOccurrenceOf ("@", false, false) << "\"/></Params>";

            if (slice.contains ("@"))
            {
                // "Dup@100" gives a slice named Dup with a triangle at (100, 0), (150, 0) and
                // (150, 50), whose bounds start at x = 100. idsByName reads that x back.
                const auto x = slice.fromFirstOccurrenceOf ("@", false, false).getIntValue();
                text << "<InputRect><v x=\"" << x << "\" y=\"0\"/><v x=\"" << x + 50 << "\" y=\"0\"/>"
                     << "<v x=\"" << x + 50 << "\" y=\"50\"/></InputRect>";
            }

            text << "</Slice>";
        }

        text << "</layers></Screen>";
    }

    return xml (text + "</screens></ScreenSetup>");
}

/** Each item's id by "Screen" and "Screen/Slice@x", a repeat of both counted as "Slice#2". */
std::map<juce::String, juce::int64> idsByName (const juce::String& layout)
{
    std::map<juce::String, juce::int64> ids;

    for (const auto& screen : parseScreens (*setupWithoutIds (layout)))
    {
        ids[screen.name] = screen.uniqueId;
        std::map<juce::String, int> seen;

        // Walks the slices backwards, which is file order, so "#2" goes to the later of two slices
        // in the file.
        for (int i = screen.slices.size(); --i >= 0;)
        {
            const auto& slice = screen.slices.getReference (i);
            // A slice without an input area has no suffix. Otherwise the suffix is the bounds'
            // left edge cut to an int, as in "@0" or "@100".
            const auto area = slice.inputRect.isEmpty() ? juce::String() : "@" + juce::String ((int) slice.inputRect.getBounds().getX());
            const auto token = slice.name + area;
            const int n = ++seen[token];
            ids[screen.name + "/" + token + (n > 1 ? "#" + juce::String (n) : juce::String())] = slice.uniqueId;
        }
    }

    return ids;
}
}

// A setup without ids: the flags, the places and a focal's excluded slices follow these
// ids, so each stays with its item whatever happens to the others.
TEST (OutputSetupReader, IdsOfTheReadersOwnStayWithTheirItems)
{
    // The starting layout mixes unique names, two plain "Slice" entries on different screens, and
    // two "Dup" slices told apart only by their areas.
    const juce::String before = "Front: Alpha Bravo Charlie Slice Dup@0 Dup@100 | Back: Delta Slice Slice";

    struct Case
    {
        const char* what;
        const char* after;
        std::map<juce::String, juce::String> renamed;   // screens
        juce::StringArray changes;                      // what may take a new id (a screen: with its slices)
    };

    const Case cases[] = {
        { "a slice added in front", "Front: New Alpha Bravo Charlie Slice Dup@0 Dup@100 | Back: Delta Slice Slice", {}, {} },
        { "a slice taken out", "Front: Bravo Charlie Slice Dup@0 Dup@100 | Back: Delta Slice Slice", {}, {} },
        { "a slice renamed", "Front: Alfa Bravo Charlie Slice Dup@0 Dup@100 | Back: Delta Slice Slice", {}, {} },
        { "slices reordered", "Front: Charlie Slice Dup@100 Alpha Dup@0 Bravo | Back: Slice Delta Slice", {}, {} },
        { "one more of a repeated name", "Front: Alpha Bravo Charlie Slice Dup@0 Dup@100 | Back: Delta Slice Slice Slice", {}, {} },
        { "the first of two of a name taken out", "Front: Alpha Bravo Charlie Slice Dup@100 | Back: Delta Slice Slice", {}, {} },
        { "a third of a name added first", "Front: Alpha Bravo Charlie Slice Dup@200 Dup@0 Dup@100 | Back: Delta Slice Slice", {}, {} },
        { "the slice of a name another screen has taken out", "Front: Alpha Bravo Charlie Dup@0 Dup@100 | Back: Delta Slice Slice", {}, {} },
        { "screens reordered", "Back: Delta Slice Slice | Front: Alpha Bravo Charlie Slice Dup@0 Dup@100", {}, {} },
        { "a screen added in front", "Side: Echo | Front: Alpha Bravo Charlie Slice Dup@0 Dup@100 | Back: Delta Slice Slice", {}, {} },
        { "a screen taken out", "Back: Delta Slice Slice", {}, {} },
        // A screen is known by its name: renamed, it and its slices are new to the reader (and
        // the stage's matching knows them again). Never with an id another item had.
        { "a screen renamed", "Main: Alpha Bravo Charlie Slice Dup@0 Dup@100 | Back: Delta Slice Slice",
          { { "Front", "Main" } }, { "Main" } },
    };

    // Each case is compared against the ids read from this same starting layout.
    const auto old = idsByName (before);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto now = idsByName (c.after);
        std::set<juce::int64> distinct;

        // Every item of the edited setup must have a positive id that no other item in the edited
        // setup shares, and that belonged to no other item before.
        for (const auto& [name, id] : now)
        {
            EXPECT_GT (id, 0) << name;
            EXPECT_TRUE (distinct.insert (id).second) << name << " shares its id";

            // Maps a renamed screen and its slices back to their old keys: "Main/Alpha" becomes
            // "Front/Alpha" by replacing the prefix.
            auto oldName = name;
            for (const auto& [from, to] : c.renamed)
                if (name == to || name.startsWith (to + "/"))
                    oldName = from + name.substring (to.length());

            const auto mayChange = std::any_of (c.changes.begin(), c.changes.end(), [&name] (const juce::String& changing)
            {
                return name == changing || name.startsWith (changing + "/");
            });

            // Items that did not exist before, and items listed under changes, are only held to
            // the uniqueness checks.
            if (old.count (oldName) > 0 && ! mayChange)
                EXPECT_EQ (id, old.at (oldName)) << name;

            // An id may appear in the old set only under the item's own old key, so a new screen
            // or slice never inherits an id that another item had.
            for (const auto& [otherName, otherId] : old)
                EXPECT_TRUE (otherId != id || otherName == oldName) << name << " took the id of " << otherName;
        }
    }
}

// The ids of the reader's own are stored in shows: every build must give the same slice
// the same id, areas with fractions and signed zeros included.
TEST (OutputSetupReader, IdsOfTheReadersOwnAreTheSameInEveryBuild)
{
    // Two "Cut" slices have the same name and areas that differ only in one y, "-0" against "0".
    // Their expected ids differ, so the sign of zero enters the id. Slices are listed last first,
    // so the first "Cut" id belongs to the later slice in the file.
    const auto root = xml ("<ScreenSetup><screens><Screen name=\"Wall\"><layers>"
                           "<Slice><Params name=\"Common\"><Param name=\"Name\" value=\"Plain\"/></Params></Slice>"
                           "<Slice><Params name=\"Common\"><Param name=\"Name\" value=\"Cut\"/></Params>"
                           "<InputRect><v x=\"0.1\" y=\"-0\"/><v x=\"1919.75\" y=\"0\"/><v x=\"960\" y=\"1080.333\"/></InputRect></Slice>"
                           "<Slice><Params name=\"Common\"><Param name=\"Name\" value=\"Cut\"/></Params>"
                           "<InputRect><v x=\"0.1\" y=\"0\"/><v x=\"1919.75\" y=\"0\"/><v x=\"960\" y=\"1080.333\"/></InputRect></Slice>"
                           "</layers></Screen></screens></ScreenSetup>");

    juce::StringArray ids;

    for (const auto& screen : parseScreens (*root))
    {
        ids.add (juce::String (screen.uniqueId));

        for (const auto& slice : screen.slices)
            ids.add (slice.name + " " + juce::String (slice.uniqueId));
    }

    // These are fixed values. Any change in how names or areas turn into ids changes them,
    // together with the ids stored in existing shows.
    EXPECT_EQ (ids.joinIntoString (", "),
              "4937073886549974952, Cut 1354169681296861143, Cut 1354169131541047038, Plain 5615147059663134357");
}
