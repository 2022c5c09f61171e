// One editing session with the built program, worked only through X input events
// the way a user works it; every step is checked on disk or on the window's pixels.
#include "TestHelpers.h"
#include "platform/TestPattern.h"
#include "platform/TextureShareDirectory.h"

#include <gtest/gtest.h>

// After the test framework: X11's macros clash with its names.
#include "ProgramDriver.h"

#include <cmath>
#include <pwd.h>

using namespace testing_support;
using namespace program_driver;

using ApplicationProcessSession = ProgramTest;

namespace
{
const juce::Colour sliceColour (0xff54276c), includedColour (0xff82529b), excludedColour (0xff49215d);

juce::File documents() { return testHome().getChildFile ("Documents"); }
juce::File resolume() { return documents().getChildFile ("Resolume Arena"); }
juce::File appFolder() { return documents().getChildFile ("Quillmere"); }
juce::File setupFile() { return resolume().getChildFile ("Preferences/AdvancedOutput.xml"); }
juce::File documentFile() { return appFolder().getChildFile ("NewQuillmereDocument.xml"); }
juce::File vertsFile() { return appFolder().getChildFile ("preferences/verts.dat"); }

// The fixture's slices: where each samples the composition, and where it stands on the stage.
struct Slice
{
    const char* name;
    juce::int64 uid;
    juce::Rectangle<float> input, stage;
};

std::vector<Slice> fixtureSlices()
{
    auto rect = [] (float x, float y, float w, float h) { return juce::Rectangle<float> (x, y, w, h); };
    return { { "Alpha", 2001, rect (560, 240, 300, 200), rect (560, 240, 300, 200) },
             { "Bravo", 2002, rect (1060, 240, 300, 200), rect (1060, 240, 300, 200) },
             { "Charlie", 2003, rect (560, 640, 300, 200), rect (560, 640, 300, 200) },
             { "Delta", 2101, rect (1060, 640, 300, 200), rect (1060, 640, 300, 200) },
             { "Echo", 2102, rect (160, 440, 200, 200), rect (160, 440, 200, 200) },
             { "Foxtrot", 2103, rect (1560, 440, 200, 200), rect (1560, 440, 200, 200) } };
}

const Slice& sliceNamed (const std::vector<Slice>& slices, const juce::String& name)
{
    for (auto& s : slices)
        if (name == s.name)
            return s;
    return slices.front();
}


// Real X input through xdotool, into the window under test (looked up afresh for
// every action: the program may make its window again while it starts).
class User
{
public:
    explicit User (std::function<Window()> lookUp) : window (std::move (lookUp)) {}

    void moveTo (juce::Point<int> p)
    {
        run ({ "mousemove", "--window", juce::String ((juce::int64) window()), juce::String (p.x), juce::String (p.y) });
    }
    void click (juce::Point<int> p) { moveTo (p); run ({ "click", "1" }); settle(); }

    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        moveTo (from);
        run ({ "mousedown", "1" });
        for (int step = 1; step <= 10; ++step)
            moveTo (from + (to - from) * step / 10);
        run ({ "mouseup", "1" });
        settle();
    }

    void key (const juce::String& keys) { run ({ "key", "--clearmodifiers", keys }); settle(); }

    void type (const juce::String& text) { run ({ "type", "--delay", "40", text }); settle(); }

    void typeInto (juce::Point<int> field, const juce::String& text)
    {
        click (field);
        type (text);
        key ("Return");
    }

private:
    static void settle() { juce::Thread::sleep (300); }

    static void run (juce::StringArray arguments)
    {
        ASSERT_TRUE (xdotool (arguments)) << "xdotool is missing or hangs";
        juce::Thread::sleep (30);
    }

    std::function<Window()> window;
};

// Screenshots taken along the way, and one of the window at the end, written out
// next to the test's log when the test fails.
class Screenshots
{
public:
    Screenshots() { folder().deleteRecursively(); }

    void add (const juce::String& name, const juce::Image& image) { shots.push_back ({ name, image }); }

    /** Takes the picture of the window in use when the test fails. */
    std::function<juce::Image()> current;

    ~Screenshots()
    {
        if (! ::testing::Test::HasFailure())
            return;

        if (current)
            add ("at-the-end", current());

        folder().createDirectory();
        int index = 0;
        for (auto& [name, image] : shots)
        {
            juce::FileOutputStream out (folder().getChildFile (juce::String (++index).paddedLeft ('0', 2) + "-" + name + ".png"));
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        ADD_FAILURE() << "screenshots of the failed session: " << folder().getFullPathName();
    }

private:
    static juce::File folder() { return juce::File::getCurrentWorkingDirectory().getChildFile ("session-screenshots"); }

    std::vector<std::pair<juce::String, juce::Image>> shots;
};

// The focal of the look named, as the document on disk stores it.
struct StoredFocal
{
    bool found = false;
    juce::Point<float> centre; // relative to the stage centre, as the position panel shows it
    juce::Point<float> size;
    float rotation = 0.0f;
    int flip = -1;
    juce::Array<juce::int64> excluded;
};

juce::XmlElement* lookElement (juce::XmlElement* root, const juce::String& lookName)
{
    if (auto* looks = root != nullptr ? root->getChildByName ("looks") : nullptr)
        for (auto* look : looks->getChildIterator())
            if (look->getStringAttribute ("name") == lookName)
                return look;
    return nullptr;
}

StoredFocal readFocal (const juce::String& lookName)
{
    StoredFocal result;
    auto root = readXml (documentFile());
    auto* look = lookElement (root.get(), lookName);
    auto* focals = look != nullptr ? look->getChildByName ("focals") : nullptr;
    auto* slice = focals != nullptr ? focals->getFirstChildElement() : nullptr;
    auto* shape = slice != nullptr ? slice->getChildByName ("shape") : nullptr;
    auto* transform = shape != nullptr ? shape->getChildByName ("transform") : nullptr;
    auto* options = slice != nullptr ? slice->getChildByName ("focal") : nullptr;
    if (transform == nullptr || options == nullptr)
        return result;

    juce::Path path;
    path.restoreFromString (shape->getStringAttribute ("path"));
    auto numbers = juce::StringArray::fromTokens (transform->getStringAttribute ("t"), ",", "");
    if (numbers.size() != 6)
        return result;

    const juce::AffineTransform placement (numbers[0].getFloatValue(), numbers[1].getFloatValue(), numbers[2].getFloatValue(),
                                           numbers[3].getFloatValue(), numbers[4].getFloatValue(), numbers[5].getFloatValue());
    const auto bounds = path.getBounds();
    result.centre = bounds.getCentre().transformedBy (placement) - juce::Point<float> (46340.0f, 46340.0f);
    result.rotation = (float) transform->getDoubleAttribute ("r");
    // The size as placed before the turn.
    auto unturned = path;
    unturned.applyTransform (placement.followedBy (juce::AffineTransform::rotation (-result.rotation, result.centre.x + 46340.0f,
                                                                                    result.centre.y + 46340.0f)));
    result.size = { unturned.getBounds().getWidth(), unturned.getBounds().getHeight() };
    result.flip = options->getIntAttribute ("flip", -1);
    if (auto* excluded = options->getChildByName ("excluded"))
        for (auto* entry : excluded->getChildIterator())
            result.excluded.add (entry->getStringAttribute ("uid").getLargeIntValue());
    result.found = true;
    return result;
}

bool sameLook (const juce::XmlElement* a, const juce::XmlElement* b, const juce::String& name)
{
    auto* first = lookElement (const_cast<juce::XmlElement*> (a), name);
    auto* second = lookElement (const_cast<juce::XmlElement*> (b), name);
    return first != nullptr && second != nullptr && first->isEquivalentTo (second, true);
}

bool near (juce::Point<float> a, juce::Point<float> b, float tolerance)
{
    return std::abs (a.x - b.x) <= tolerance && std::abs (a.y - b.y) <= tolerance;
}

// One look's mesh from the mapping file.
struct Mesh
{
    std::vector<juce::Point<float>> positions, textureCoordinates;

    static juce::Point<float> parse (const juce::var& text)
    {
        auto parts = juce::StringArray::fromTokens (text.toString(), ",", "");
        return { parts[0].getFloatValue(), parts[1].getFloatValue() };
    }

    static Mesh read (const juce::String& lookName)
    {
        Mesh mesh;
        juce::FileInputStream in (vertsFile());
        if (! in.openedOk())
            return mesh;
        const auto data = juce::ValueTree::readFromStream (in);
        for (auto look : data)
        {
            if (look["name"].toString() != lookName)
                continue;
            for (auto node : look)
            {
                if (node.hasType ("vertex"))
                    mesh.positions.push_back (parse (node["point"]));
                else if (node.hasType ("uv"))
                    mesh.textureCoordinates.push_back (parse (node["point"]));
            }
        }
        return mesh;
    }

    int indexOf (juce::Point<float> position) const
    {
        for (size_t i = 0; i < positions.size(); ++i)
            if (near (positions[i], position, 0.002f))
                return (int) i;
        return -1;
    }
};

juce::Point<float> clipSpace (juce::Point<float> c) { return { 2.0f * (c.x / 1920.0f - 0.5f), 2.0f * (c.y / 1080.0f - 0.5f) }; }

std::array<juce::Point<float>, 4> corners (juce::Rectangle<float> r)
{
    return { r.getTopLeft(), r.getTopRight(), r.getBottomRight(), r.getBottomLeft() };
}

// Where a stage point lies on a focal of the given centre and size, turned by half a
// turn or not, mirrored in x or not.
struct Focal
{
    juce::Point<float> centre, size;
    bool halfTurn = false, flipX = false;

    juce::Point<float> textureAt (juce::Point<float> composition) const
    {
        const auto c = centre + juce::Point<float> (960.0f, 540.0f);
        auto u = (composition.x - (c.x - size.x / 2)) / size.x;
        auto v = (composition.y - (c.y - size.y / 2)) / size.y;
        if (halfTurn)
            u = 1.0f - u, v = 1.0f - v;
        if (flipX)
            u = 1.0f - u;
        return { u, v };
    }
};

// Every mapped slice shows its four corners where it samples, each with the texture
// coordinate of where that corner stands on the focal; every other slice is absent.
juce::String meshMismatch (const Mesh& mesh, const std::vector<Slice>& slices, const juce::StringArray& mapped, const Focal& focal)
{
    if (mesh.positions.size() != mesh.textureCoordinates.size())
        return "positions and texture coordinates differ in number";
    for (auto& slice : slices)
    {
        for (int k = 0; k < 4; ++k)
        {
            const auto index = mesh.indexOf (clipSpace (corners (slice.input)[(size_t) k]));
            if (! mapped.contains (slice.name))
            {
                if (index >= 0 && k == 0)
                    return juce::String (slice.name) + " is mapped";
                continue;
            }
            if (index < 0)
                return juce::String (slice.name) + " has no corner " + juce::String (k);
            const auto expected = focal.textureAt (corners (slice.stage)[(size_t) k]);
            const auto actual = mesh.textureCoordinates[(size_t) index];
            if (! near (actual, expected, 0.003f))
                return juce::String (slice.name) + " corner " + juce::String (k) + " at " + actual.toString()
                       + ", expected " + expected.toString();
        }
    }
    return {};
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y); }

juce::String describe (juce::Colour c) { return c.toDisplayString (false); }

juce::File realHome()
{
    auto* entry = ::getpwuid (::getuid());
    return juce::File (entry != nullptr ? juce::String (entry->pw_dir) : juce::String());
}

// Files of the program's that changed in the real home since the given moment.
juce::StringArray writtenInRealHome (juce::Time since)
{
    juce::StringArray written;
    auto home = realHome();
    if (home == juce::File() || home == testHome())
        return written;
    for (auto folder : { home.getChildFile ("Documents/Quillmere"), home.getChildFile ("Documents/Resolume Arena") })
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            if (entry.getModificationTime() >= since)
                written.add (entry.getFile().getFullPathName());
    return written;
}
} // namespace

TEST_F (ApplicationProcessSession, AWholeEditingSessionAsAUserWorksIt)
{
    Window window = 0, preview = 0;
    Screenshots shots; // after the windows: it captures one when the test ends
    const auto started = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (1);
    auto slices = fixtureSlices();

    ASSERT_TRUE (dataFile ("resolume/session").copyDirectoryTo (resolume()));
    ASSERT_TRUE (resolume().getChildFile ("Extra Effects").createDirectory().wasOk());

    auto app = std::make_unique<RunningApp>();
    auto mainWindow = [&] { return window = x.findWindow (app->pid, "Quillmere"); };
    auto findMainWindow = [&] { return (window = sizedMainWindow (x, app->pid)) != 0; };
    auto screenshot = [&] { return x.capture (mainWindow()); };
    ASSERT_TRUE (waitFor (findMainWindow, 20000)) << "no main window";
    shots.current = screenshot;
    User user (mainWindow);

    // 1. First start: the slices stand on the stage, and the document and mapping file exist.
    const auto saved = [] { return vertsFile().existsAsFile() && documentFile().loadFileAsString().contains ("arenaScreens"); };
    ASSERT_TRUE (waitFor (saved, 20000)) << "no autosave";
    // The layout follows the window's final size: it is made, then sized to the display.
    ASSERT_TRUE (waitUntilSettled (x, app->pid, window)) << "the main window never settled";
    Layout layout (x.geometry (window), 1600.0f);
    juce::Image shot;
    const bool slicesShow = waitFor ([&]
    {
        shot = screenshot();
        for (auto& slice : slices)
            if (! closeTo (pixelAt (shot, layout.inside (slice.stage)), sliceColour))
                return false;
        return true;
    }, 10000);
    shots.add ("first-start", shot);
    EXPECT_TRUE (slicesShow) << "Alpha shows " << describe (pixelAt (shot, layout.inside (slices[0].stage)));
    EXPECT_FALSE (closeTo (pixelAt (shot, layout.onStage ({ 940, 340 })), sliceColour)) << "between the slices";

    // 2. A new look from the looks list, then a focal over the far slices from the inspector.
    user.click (layout.looksTab());
    user.click (layout.addLookButton (1));
    ASSERT_TRUE (waitFor ([] { return lookElement (readXml (documentFile()).get(), "Look 2") != nullptr; }, 10000))
        << "no second look";
    user.click (layout.looksTab());

    // A rubber band across the middle row catches Echo and Foxtrot only.
    user.drag (layout.onStage ({ 100, 500 }), layout.onStage ({ 1820, 580 }));
    user.click (layout.addFocalButton());
    StoredFocal focal;
    ASSERT_TRUE (waitFor ([&] { focal = readFocal ("Look 2"); return focal.found; }, 10000)) << "no focal";
    // It covers the selection frame (1600 x 200) keeping the look's 16:9.
    EXPECT_TRUE (near (focal.centre, {}, 1.0f)) << focal.centre.toString();
    EXPECT_TRUE (near (focal.size, { 1600, 900 }, 2.0f)) << focal.size.toString();

    const juce::StringArray inner { "Alpha", "Bravo", "Charlie", "Delta" };
    Mesh mesh;
    EXPECT_TRUE (waitFor ([&]
    {
        mesh = Mesh::read ("Look 2");
        for (auto& name : inner)
            if (mesh.indexOf (clipSpace (sliceNamed (slices, name).input.getTopLeft())) < 0)
                return false;
        return true;
    }, 10000)) << "the covered slices have no mesh: " << mesh.positions.size() << " vertices";
    shot = screenshot();
    shots.add ("focal-added", shot);
    EXPECT_TRUE (closeTo (pixelAt (shot, layout.inside (sliceNamed (slices, "Bravo").stage)), includedColour))
        << describe (pixelAt (shot, layout.inside (sliceNamed (slices, "Bravo").stage)));

    // 3. Snapping off, then the focal dragged by a known distance on the screen.
    user.click (layout.magnet());
    const juce::Point<int> dragBy (80, 40);
    const auto pressAt = layout.onStage ({ 700, 540 });
    user.drag (pressAt, pressAt + dragBy);
    const auto moved = dragBy.toFloat() / layout.zoom;
    EXPECT_TRUE (waitFor ([&] { focal = readFocal ("Look 2"); return near (focal.centre, moved, 1.5f); }, 10000))
        << "centre " << focal.centre.toString() << ", expected " << moved.toString();

    // One undo step takes the whole drag back, and redo brings it again.
    user.click (layout.emptyToolBar());
    user.key ("ctrl+z");
    EXPECT_TRUE (waitFor ([&] { focal = readFocal ("Look 2"); return near (focal.centre, {}, 1.0f); }, 10000))
        << "after undo: " << focal.centre.toString();
    user.key ("ctrl+y");
    EXPECT_TRUE (waitFor ([&] { focal = readFocal ("Look 2"); return near (focal.centre, moved, 1.5f); }, 10000))
        << "after redo: " << focal.centre.toString();
    shots.add ("dragged", screenshot());

    // 4. Alpha excluded with its covered-slice button (a redo leaves nothing selected:
    //    the first click selects the focal).
    user.click (pressAt + dragBy);
    user.click (layout.onStage ({ 620, 300 }));
    EXPECT_TRUE (waitFor ([&] { focal = readFocal ("Look 2"); return focal.excluded.contains (2001); }, 10000)) << "not excluded";
    const juce::StringArray afterDrag { "Bravo", "Charlie", "Delta", "Foxtrot" };
    juce::String mismatch;
    EXPECT_TRUE (waitFor ([&] { mismatch = meshMismatch (Mesh::read ("Look 2"), slices, afterDrag, { moved, { 1600, 900 } });
                                return mismatch.isEmpty(); }, 10000)) << mismatch;
    shot = screenshot();
    shots.add ("excluded", shot);
    EXPECT_TRUE (closeTo (pixelAt (shot, layout.inside (sliceNamed (slices, "Alpha").stage)), excludedColour))
        << describe (pixelAt (shot, layout.inside (sliceNamed (slices, "Alpha").stage)));

    // 5. A new centre and a half turn typed into the position panel, flip X chosen in the focal options.
    //    The centre goes in one run of keys: Center x, Tab, Center y, Return.
    user.click (layout.centreField (0));
    user.type ("50");
    user.key ("Tab");
    user.type ("20");
    user.key ("Return");
    const juce::Point<float> typedCentre (50, 20);
    EXPECT_TRUE (waitFor ([&] { focal = readFocal ("Look 2"); return near (focal.centre, typedCentre, 0.5f); }, 10000))
        << focal.centre.toString();
    const auto centredLook = readXml (documentFile());

    // Tab on into the next field and Backspace there: the key edits the field, the focal
    // stays. Seen once the next edit is in the file.
    user.key ("Tab");
    user.key ("BackSpace");
    user.typeInto (layout.rotationField(), "180");
    EXPECT_TRUE (waitFor ([&] { focal = readFocal ("Look 2"); return std::cos (focal.rotation) < -0.999f; }, 10000))
        << "rotation " << focal.rotation;
    EXPECT_TRUE (focal.found) << "Backspace in a field removed the focal";
    user.click (layout.flipBox());
    shots.add ("flip-menu", screenshot());
    user.key ("Down");
    user.key ("Return");
    EXPECT_TRUE (waitFor ([&] { focal = readFocal ("Look 2"); return focal.flip == 1; }, 10000)) << "flip " << focal.flip;
    const Focal turnedAndFlipped { typedCentre, { 1600, 900 }, true, true };
    EXPECT_TRUE (waitFor ([&] { mismatch = meshMismatch (Mesh::read ("Look 2"), slices, afterDrag, turnedAndFlipped);
                                return mismatch.isEmpty(); }, 10000)) << mismatch;
    shots.add ("options", screenshot());

    // 6. Three undos, an autosave, one redo: the centre typed in full, without turn or flip.
    user.click (layout.emptyToolBar());
    for (int i = 0; i < 3; ++i)
        user.key ("ctrl+z");
    EXPECT_TRUE (waitFor ([&] { focal = readFocal ("Look 2");
                                return near (focal.centre, { typedCentre.x, moved.y }, 0.5f) && focal.flip == 0
                                       && std::cos (focal.rotation) > 0.999f; }, 10000))
        << "after three undos: " << focal.centre.toString() << ", flip " << focal.flip << ", rotation " << focal.rotation;
    user.key ("ctrl+y");
    ASSERT_NE (centredLook, nullptr);
    EXPECT_TRUE (waitFor ([&]
    {
        return sameLook (readXml (documentFile()).get(), centredLook.get(), "Look 2");
    }, 10000)) << "after the redo the look differs from the one saved with the typed centre";
    const Focal centred { typedCentre, { 1600, 900 } };
    EXPECT_TRUE (waitFor ([&] { mismatch = meshMismatch (Mesh::read ("Look 2"), slices, afterDrag, centred);
                                return mismatch.isEmpty(); }, 10000)) << mismatch;

    // 7. Bravo's input moved in the output setup while the program runs: the mapping
    //    follows, while Bravo and the focal keep their places on the stage.
    const auto lookBefore = readXml (documentFile());
    auto setup = setupFile().loadFileAsString();
    // Only Bravo's input rectangle: the first occurrence of each corner, right side first.
    const std::pair<const char*, const char*> moves[] = { { "x=\"1360\" y=\"240\"", "x=\"1660\" y=\"240\"" },
                                                          { "x=\"1360\" y=\"440\"", "x=\"1660\" y=\"440\"" },
                                                          { "x=\"1060\" y=\"240\"", "x=\"1360\" y=\"240\"" },
                                                          { "x=\"1060\" y=\"440\"", "x=\"1360\" y=\"440\"" } };
    for (auto& [from, to] : moves)
    {
        const auto at = setup.indexOf (from);
        ASSERT_GE (at, 0) << from;
        setup = setup.replaceSection (at, (int) std::strlen (from), to);
    }
    ASSERT_TRUE (setupFile().replaceWithText (setup));
    setupFile().setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2));
    for (auto& s : slices)
        if (juce::String (s.name) == "Bravo")
            s.input = s.input.translated (300, 0);
    EXPECT_TRUE (waitFor ([&] { mismatch = meshMismatch (Mesh::read ("Look 2"), slices, afterDrag, centred);
                                return mismatch.isEmpty(); }, 10000)) << "after the setup changed: " << mismatch;
    EXPECT_TRUE (sameLook (readXml (documentFile()).get(), lookBefore.get(), "Look 2"))
        << "the focal moved with the setup";
    shot = screenshot();
    shots.add ("setup-changed", shot);
    EXPECT_TRUE (closeTo (pixelAt (shot, layout.inside (sliceNamed (slices, "Bravo").stage)), includedColour))
        << "Bravo on the stage: " << describe (pixelAt (shot, layout.inside (sliceNamed (slices, "Bravo").stage)));

    // 8. Closed and started again: everything is still there, and nothing reached the real home.
    const auto documentBefore = readXml (documentFile());
    x.requestClose (mainWindow());
    ASSERT_EQ (app->waitForExit (20000), 0) << "the program did not end when its window closed";
    app = std::make_unique<RunningApp>();
    ASSERT_TRUE (waitFor (findMainWindow, 20000)) << "no main window after the restart";
    // The layout is read off the window once it stands: it is made again, and sized, as it opens.
    ASSERT_TRUE (waitUntilSettled (x, app->pid, window));
    // The focal now counts for the fit: the content runs from Echo's left to the focal's right.
    Layout reopened (x.geometry (window), 1810.0f - 160.0f);
    // The first look is current again, the second folded with its focal: the bare slices show.
    EXPECT_TRUE (waitFor ([&] { shot = screenshot();
                                return closeTo (pixelAt (shot, reopened.inside (sliceNamed (slices, "Bravo").stage)), sliceColour); },
                          10000)) << "Bravo shows " << describe (pixelAt (shot, reopened.inside (sliceNamed (slices, "Bravo").stage)));
    user.click (reopened.nextLookButton());
    EXPECT_TRUE (waitFor ([&]
    {
        shot = screenshot();
        return closeTo (pixelAt (shot, reopened.inside (sliceNamed (slices, "Bravo").stage)), includedColour)
               && closeTo (pixelAt (shot, reopened.onStage ({ 180, 540 })), sliceColour);
    }, 10000)) << "Bravo shows " << describe (pixelAt (shot, reopened.inside (sliceNamed (slices, "Bravo").stage)));
    shots.add ("reopened", shot);
    {
        auto reloaded = readXml (documentFile());
        ASSERT_NE (reloaded, nullptr);
        EXPECT_TRUE (sameLook (reloaded.get(), documentBefore.get(), "Look 2"));
        auto* screensNow = reloaded->getChildByName ("arenaScreens");
        EXPECT_TRUE (screensNow != nullptr && screensNow->isEquivalentTo (documentBefore->getChildByName ("arenaScreens"), true));
    }
    EXPECT_EQ (meshMismatch (Mesh::read ("Look 2"), slices, afterDrag, centred), "");
    EXPECT_EQ (writtenInRealHome (started).joinIntoString (", "), "");

    app->terminate();
    EXPECT_EQ (app->waitForExit (20000), 0);

    // 9. The preview alone on that document, fed by another program: Bravo stands where it
    //    stood and shows the composition where it now samples it.
    RunningApp publisher (QUILLMERE_SHARE_TOOL_PATH, { "publish", "--size", "1920x1080" });
    ASSERT_TRUE (waitFor ([] { return ! TextureShareDirectory::shared().servers().empty(); }, 10000));
    app = std::make_unique<RunningApp> ("-preview");
    ASSERT_TRUE (waitFor ([&] { preview = x.findWindow (app->pid, "Preview");
                                return preview != 0 && x.geometry (preview).getWidth() > 30; }, 20000)) << "no preview";
    shots.current = [&] { return x.capture (preview); };

    // The preview shows the slices' stage bounds grown by 80 on every side.
    const juce::Rectangle<float> shown (160 - 80, 240 - 80, 1600 + 160, 600 + 160);
    auto inPreview = [&] (juce::Point<float> c)
    {
        const auto area = x.geometry (preview);
        return juce::Point<int> ((int) ((c.x - shown.getX()) / shown.getWidth() * (float) area.getWidth()),
                                 (int) ((c.y - shown.getY()) / shown.getHeight() * (float) area.getHeight()));
    };
    const auto& bravo = sliceNamed (slices, "Bravo");
    const auto& alpha = sliceNamed (slices, "Alpha");
    const auto bravoCell = TestPattern::cellColourAt (bravo.input.getCentreX(), bravo.input.getCentreY(), 1920, 1080);
    const auto alphaCell = TestPattern::cellColourAt (alpha.input.getCentreX(), alpha.input.getCentreY(), 1920, 1080);
    ASSERT_FALSE (closeTo (bravoCell, TestPattern::cellColourAt (1210, 340, 1920, 1080)));
    EXPECT_TRUE (waitFor ([&]
    {
        shot = x.capture (preview);
        return closeTo (pixelAt (shot, inPreview (bravo.stage.getCentre())), bravoCell)
               && closeTo (pixelAt (shot, inPreview (alpha.stage.getCentre())), alphaCell);
    }, 10000)) << "Bravo shows " << describe (pixelAt (shot, inPreview (bravo.stage.getCentre()))) << ", expected "
               << describe (bravoCell);
    shots.add ("preview", shot);

    app->terminate();
    EXPECT_EQ (app->waitForExit (20000), 0);
}
