// A show made up from a seed for the program to start on: screens of slices written
// as the output setup, a document of looks with focals over them, and an input preset.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <random>
#include <vector>

namespace program_driver
{
// Makes a whole show from a seed. The constructor draws every random value, so the same size and
// seed give the same show with a given standard library. content() then gives the area it covers,
// and write() lays out its three files under a home folder.
class GeneratedShow
{
public:
    // small gives 2 screens of 3 slices and 3 looks with no preset. large gives 4 screens of 6
    // slices and 8 looks, and writes the preset.
    enum class Size { small, large };

    // input lies inside the 1920 by 1080 composition. output holds its four corners in the order
    // top-left, top-right, bottom-right, bottom-left, each moved by up to 20 on either axis.
    struct Slice
    {
        juce::int64 uid;
        juce::String name;
        juce::Rectangle<int> input;
        std::array<juce::Point<int>, 4> output;
    };

    // distribution, flip, extend and cover are small drawn codes: 0 to 1, 0 to 3, 0 to 2 and 0 to
    // 1. excluded holds uids of slices made before the focal.
    struct Focal
    {
        juce::int64 uid;
        juce::Rectangle<int> area; // in the composition, before the turn
        // In radians. It is non-zero for about one focal in four, and then it is a whole number of
        // degrees from -90 to 90.
        float rotation;
        int distribution, flip, extend, cover;
        juce::Array<juce::int64> excluded;
    };

    struct Look
    {
        juce::int64 uid;
        juce::String name;
        // Drawn from the four resolutions in the constructor, and written to the document as the x
        // and y attributes.
        int width, height;
        std::vector<Focal> focals;
    };

    // All slices are made before any look, because makeFocal draws one value per existing slice
    // for its exclusions. Making slices later would change the exclusions and every draw after
    // them.
    GeneratedShow (Size size, std::uint32_t seed) : random (seed)
    {
        const bool large = size == Size::large;
        // Screens take 1000 upward. Slices, looks and focals share this counter from 3001, in the
        // order they are made. In the small show the slices are 3001 to 3006, and the first look
        // is 3007 with focals 3008 and 3009.
        juce::int64 uid = 3000;
        const int screens = large ? 4 : 2, slicesPerScreen = large ? 6 : 3;
        for (int s = 0; s < screens; ++s)
        {
            screenUids.push_back (1000 + s);
            for (int i = 0; i < slicesPerScreen; ++i)
                slices.push_back (makeSlice (++uid, "S" + juce::String (s + 1) + "." + juce::String (i + 1)));
        }

        const int lookCount = large ? 8 : 3;
        const std::pair<int, int> resolutions[] = { { 1920, 1080 }, { 1280, 720 }, { 3840, 2160 }, { 1024, 768 } };
        for (int l = 0; l < lookCount; ++l)
        {
            const auto [w, h] = resolutions[pick (4)];
            Look look { ++uid, "Look " + juce::String (l + 1), w, h, {} };
            // The small show's first look always gets two focals and the others zero or one, so
            // some look always has focals. In the large show each look gets one to four.
            const int focals = large ? between (1, 4) : (l == 0 ? 2 : between (0, 1));
            for (int f = 0; f < focals; ++f)
                look.focals.push_back (makeFocal (++uid));
            looks.push_back (look);
        }
        withPreset = large;
    }

    /** Writes the output setup, the document and the preset into the home folder. */
    void write (const juce::File& home) const
    {
        // Parent folders are made before each file is written. The empty effects folder is only
        // created, never filled.
        const auto documents = home.getChildFile ("Documents");
        const auto setup = documents.getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
        setup.getParentDirectory().createDirectory();
        documents.getChildFile ("Resolume Arena/Extra Effects").createDirectory();
        outputSetup().writeTo (setup);

        const auto app = documents.getChildFile ("Quillmere");
        app.createDirectory();
        // The document gets the setup file, so it records the setup's full path.
        document (setup).writeTo (app.getChildFile ("NewQuillmereDocument.xml"));
        if (withPreset)
        {
            app.getChildFile ("inputs").createDirectory();
            preset().writeTo (app.getChildFile ("inputs/Halves.xml"));
        }
    }

    /** The union of the slices' and the focals' areas, in the composition. */
    juce::Rectangle<int> content() const
    {
        // front() needs at least one slice, which both sizes give. Focals can reach 100 left of
        // and above the composition, and up to half their size past its right and bottom: a 1400
        // wide focal can end at x 2620.
        auto bounds = slices.front().input;
        for (auto& s : slices)
            bounds = bounds.getUnion (s.input);
        for (auto& l : looks)
            for (auto& f : l.focals)
                bounds = bounds.getUnion (f.area);
        return bounds;
    }

    std::vector<juce::int64> screenUids;
    std::vector<Slice> slices;
    std::vector<Look> looks;
    bool withPreset = false;

private:
    // Shapes are shifted so that the composition's centre, (960, 540), lands at (stageCentre,
    // stageCentre).
    static constexpr int stageCentre = 46340;

    // Both bounds are included.
    int between (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }
    // count must be at least 1. The result runs from 0 to count - 1.
    int pick (int count) { return between (0, count - 1); }

    Slice makeSlice (juce::int64 uid, const juce::String& name)
    {
        // Capping w at 520 and h at 400 keeps the ranges for the slice's position non-empty.
        const int w = between (80, 520), h = between (60, 400);
        const juce::Rectangle<int> input (between (0, 1920 - w), between (0, 1080 - h), w, h);
        // The output corners lean a little, so that some slices are not rectangles.
        std::array<juce::Point<int>, 4> output { input.getTopLeft(), input.getTopRight(), input.getBottomRight(),
                                                 input.getBottomLeft() };
        for (auto& corner : output)
            corner += juce::Point<int> (between (-20, 20), between (-20, 20));
        return { uid, name, input, output };
    }

    Focal makeFocal (juce::int64 uid)
    {
        const int w = between (200, 1400), h = between (150, 900);
        // The braced list is evaluated left to right, so the draws happen in a fixed order. The
        // angle is drawn only when the first pick is 0, so a focal uses either one or two draws
        // for its rotation.
        Focal focal { uid, { between (-100, 1920 - w / 2), between (-100, 1080 - h / 2), w, h },
                      pick (4) == 0 ? (float) between (-90, 90) * juce::MathConstants<float>::pi / 180.0f : 0.0f,
                      pick (2), pick (4), pick (3), pick (2), {} };
        // Each slice already made is excluded with a chance of one in five.
        for (auto& s : slices)
            if (pick (5) == 0)
                focal.excluded.add (s.uid);
        return focal;
    }

    // Adds a v child holding one point, after any points already there, so the call order sets the
    // corner order.
    static juce::XmlElement* point (juce::XmlElement& parent, juce::Point<int> p)
    {
        auto* v = parent.createNewChildElement ("v");
        v->setAttribute ("x", p.x);
        v->setAttribute ("y", p.y);
        return v;
    }

    juce::XmlElement outputSetup() const
    {
        juce::XmlElement root ("XmlState");
        root.setAttribute ("name", "AdvancedOutput");
        auto* screenSetup = root.createNewChildElement ("ScreenSetup");
        screenSetup->setAttribute ("name", "ScreenSetup");
        auto* size = screenSetup->createNewChildElement ("CurrentCompositionTextureSize");
        size->setAttribute ("width", 1920);
        size->setAttribute ("height", 1080);
        auto* screens = screenSetup->createNewChildElement ("screens");
        // Whole division. The constructor gives each screen exactly slicesPerScreen slices, so
        // screen s owns the run from s * perScreen to (s + 1) * perScreen, in the order they were
        // made. In the small show screen 1 owns slices 0 to 2.
        const auto perScreen = slices.size() / screenUids.size();
        for (size_t s = 0; s < screenUids.size(); ++s)
        {
            auto* screen = screens->createNewChildElement ("Screen");
            screen->setAttribute ("name", "Screen " + juce::String ((int) s + 1));
            screen->setAttribute ("uniqueId", juce::String (screenUids[s]));
            auto* params = screen->createNewChildElement ("Params");
            params->setAttribute ("name", "Params");
            auto* hidden = params->createNewChildElement ("Param");
            hidden->setAttribute ("name", "Hidden");
            hidden->setAttribute ("value", "0");
            auto* layers = screen->createNewChildElement ("layers");
            for (size_t i = s * perScreen; i < (s + 1) * perScreen; ++i)
            {
                const auto& slice = slices[i];
                auto* element = layers->createNewChildElement ("Slice");
                element->setAttribute ("uniqueId", juce::String (slice.uid));
                auto* common = element->createNewChildElement ("Params");
                common->setAttribute ("name", "Common");
                auto* name = common->createNewChildElement ("Param");
                name->setAttribute ("name", "Name");
                name->setAttribute ("value", slice.name);
                auto* input = element->createNewChildElement ("InputRect");
                input->setAttribute ("orientation", 0);
                const auto& r = slice.input;
                // Written in the same corner order as the output corners.
                for (auto corner : { r.getTopLeft(), r.getTopRight(), r.getBottomRight(), r.getBottomLeft() })
                    point (*input, corner);
                auto* output = element->createNewChildElement ("OutputRect");
                output->setAttribute ("orientation", 0);
                for (auto corner : slice.output)
                    point (*output, corner);
            }
            auto* device = screen->createNewChildElement ("OutputDevice");
            device->setAttribute ("name", "Display");
            device->setAttribute ("width", 1920);
            device->setAttribute ("height", 1080);
        }
        return root;
    }

    // In the framework's own text form, as the program writes it back: the start-again
    // check compares the documents as text.
    static juce::String rectanglePath (int w, int h)
    {
        juce::Path path;
        path.startNewSubPath (0.0f, 0.0f);
        path.lineTo ((float) w, 0.0f);
        path.lineTo ((float) w, (float) h);
        path.lineTo (0.0f, (float) h);
        path.closeSubPath();
        return path.toString();
    }

    static void addShape (juce::XmlElement& slice, const juce::String& tag, juce::Rectangle<int> area, float rotation)
    {
        auto* shape = slice.createNewChildElement (tag);
        shape->setAttribute ("path", rectanglePath (area.getWidth(), area.getHeight()));
        // The area's centre, shifted like the area. The shape turns about this point, so rotation
        // leaves the centre where it was.
        const auto centre = area.getCentre().toFloat() + juce::Point<float> (stageCentre - 960.0f, stageCentre - 540.0f);
        // Takes the shape's path, which starts at the origin, to the area's place on the stage.
        // With no rotation, an area at (0, 0) gives a translation of (stageCentre - 960,
        // stageCentre - 540).
        const auto placed = juce::AffineTransform::translation ((float) area.getX() + stageCentre - 960.0f,
                                                                (float) area.getY() + stageCentre - 540.0f)
                                .followedBy (juce::AffineTransform::rotation (rotation, centre.x, centre.y));
        auto* transform = shape->createNewChildElement ("transform");
        // The six matrix entries in row order. r repeats the angle in radians.
        transform->setAttribute ("t", juce::StringArray { juce::String (placed.mat00), juce::String (placed.mat01),
                                                          juce::String (placed.mat02), juce::String (placed.mat10),
                                                          juce::String (placed.mat11), juce::String (placed.mat12) }
                                          .joinIntoString (","));
        transform->setAttribute ("r", rotation);
    }

    juce::XmlElement document (const juce::File& setup) const
    {
        juce::XmlElement root ("Quillmere");
        root.setAttribute ("version", "1.3.0");
        // No stage recorded yet: the program takes the output setup as it stands.
        root.createNewChildElement ("assFile")->setAttribute ("name", setup.getFullPathName());
        auto* lookList = root.createNewChildElement ("looks");
        // Collected over every look, so each list covers the whole document.
        juce::Array<juce::int64> hidden, locked;
        for (auto& look : looks)
        {
            auto* element = lookList->createNewChildElement ("Look");
            element->setAttribute ("name", look.name);
            element->setAttribute ("uid", juce::String (look.uid));
            element->setAttribute ("x", look.width);
            element->setAttribute ("y", look.height);
            auto* focals = element->createNewChildElement ("focals");
            for (auto& focal : look.focals)
            {
                auto* slice = focals->createNewChildElement ("slice");
                slice->setAttribute ("name", "Focal " + juce::String (focal.uid));
                slice->setAttribute ("uid", juce::String (focal.uid));
                addShape (*slice, "shape", focal.area, focal.rotation);
                auto* options = slice->createNewChildElement ("focal");
                options->setAttribute ("distribution", focal.distribution);
                options->setAttribute ("flip", focal.flip);
                options->setAttribute ("extend", focal.extend);
                options->setAttribute ("cover", focal.cover);
                auto* excluded = options->createNewChildElement ("excluded");
                for (auto uid : focal.excluded)
                    excluded->createNewChildElement ("slice")->setAttribute ("uid", juce::String (uid));
                // The choice comes from the uid alone: 3010 is locked, 3014 is hidden, 3045 is
                // neither since it is not a multiple of 7, and 3080 is both.
                if (focal.uid % 7 == 0)
                    hidden.add (focal.uid);
                if (focal.uid % 5 == 0)
                    locked.add (focal.uid);
            }
        }
        auto* state = root.createNewChildElement ("state");
        // Both lists are written even when they are empty: hidden first, then locked.
        for (auto [tag, uids] : { std::pair { "hidden", &hidden }, std::pair { "locked", &locked } })
        {
            auto* list = state->createNewChildElement (tag);
            for (auto uid : *uids)
                list->createNewChildElement ("item")->setAttribute ("id", juce::String (uid));
        }
        return root;
    }

    // Splits a 1920 by 1080 input into two 960 wide halves. Left has uid 11 and flip 0; Right has
    // uid 12 and flip 1.
    static juce::XmlElement preset()
    {
        juce::XmlElement root ("input");
        root.setAttribute ("resolution", "1920,1080");
        for (int half = 0; half < 2; ++half)
        {
            auto* slice = root.createNewChildElement ("slice");
            slice->setAttribute ("name", half == 0 ? "Left" : "Right");
            slice->setAttribute ("uid", 11 + half);
            slice->setAttribute ("flip", half);
            const juce::Rectangle<int> area (half * 960, 0, 960, 1080);
            // shape and inputPath are both moved across by the half's x, 0 or 960. outputPath gets
            // the same rectangle with no transform.
            for (auto* tag : { "shape", "inputPath" })
            {
                auto* shape = slice->createNewChildElement (tag);
                shape->setAttribute ("path", rectanglePath (960, 1080));
                auto* transform = shape->createNewChildElement ("transform");
                transform->setAttribute ("t", "1,0," + juce::String (area.getX()) + ",0,1,0");
                transform->setAttribute ("r", 0);
            }
            slice->createNewChildElement ("outputPath")->setAttribute ("path", rectanglePath (960, 1080));
        }
        return root;
    }

    // Seeded in the constructor's initializer list, which runs before the body draws from it.
    std::mt19937 random;
};
}
