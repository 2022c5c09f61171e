/*
 * Produces the generated show as files on disk. It fills a controller with generateShow, writes
 * that controller's screens and slices as Resolume's AdvancedOutput.xml under the documents
 * folder, then stores the stage and saves the show document. The old preferences file and the old
 * setup are deleted before the controller is built. Each step that writes a file reports its
 * failure through fail.
 */
#include "ShowFiles.h"

#include "document/OutputSetupReader.h"

#include <cstdio>

namespace generated_show
{
namespace
{
// Adds one Param child carrying a name and a value. It is used for Hidden on each screen and for
// Name on each slice.
void addParam (juce::XmlElement& params, const juce::String& name, const juce::String& value)
{
    auto* param = params.createNewChildElement ("Param");
    param->setAttribute ("name", name);
    param->setAttribute ("value", value);
}

// Writes the rectangle as four v vertices, clockwise from the top-left corner; bounds (0, 0, 10,
// 5) give (0,0), (10,0), (10,5), (0,5). Only a path's bounding box reaches the file.
void addRect (juce::XmlElement& slice, const char* tag, juce::Rectangle<float> r)
{
    auto* rect = slice.createNewChildElement (tag);
    rect->setAttribute ("orientation", 0);

    for (auto p : { r.getTopLeft(), r.getTopRight(), r.getBottomRight(), r.getBottomLeft() })
    {
        auto* v = rect->createNewChildElement ("v");
        v->setAttribute ("x", p.x);
        v->setAttribute ("y", p.y);
    }
}

// Returns false, so a caller can pass on its result in one statement.
bool fail (const juce::String& what)
{
    std::fprintf (stderr, "%s\n", what.toRawUTF8());
    return false;
}
} // namespace

juce::File setupFile()
{
    return getResolumeDocumentsFolder().getChildFile ("Preferences/AdvancedOutput.xml");
}

// Each screen also gets an OutputDevice the size of the composition, the same width and height as
// CurrentCompositionTextureSize.
juce::XmlElement outputSetup (const TavrelController& c)
{
    juce::XmlElement state ("XmlState");
    state.setAttribute ("name", "GeneratedShow");
    auto* setup = state.createNewChildElement ("ScreenSetup");
    setup->setAttribute ("name", "ScreenSetup");
    auto* size = setup->createNewChildElement ("CurrentCompositionTextureSize");
    size->setAttribute ("width", c.compositionWidth);
    size->setAttribute ("height", c.compositionHeight);
    auto* screens = setup->createNewChildElement ("screens");

    for (auto* screen : c.screens)
    {
        auto* s = screens->createNewChildElement ("Screen");
        s->setAttribute ("name", screen->name);
        s->setAttribute ("uniqueId", juce::String (screen->uid));
        auto* params = s->createNewChildElement ("Params");
        params->setAttribute ("name", "Params");
        addParam (*params, "Hidden", "0");
        auto* layers = s->createNewChildElement ("layers");

        for (auto* slice : screen->slices)
        {
            auto* l = layers->createNewChildElement ("Slice");
            l->setAttribute ("uniqueId", juce::String (slice->uid));
            auto* common = l->createNewChildElement ("Params");
            common->setAttribute ("name", "Common");
            addParam (*common, "Name", slice->name);
            addRect (*l, "InputRect", slice->inputPath.getBounds());
            addRect (*l, "OutputRect", slice->outputPath.getBounds());
        }

        auto* device = s->createNewChildElement ("OutputDevice");
        device->setAttribute ("width", c.compositionWidth);
        device->setAttribute ("height", c.compositionHeight);
    }

    return state;
}

bool writeShowFiles (const juce::File& document, ShowSize size)
{
    // The controller that writes the show starts with a new document, not the last one written.
    FileLess::getPreferencesFile().deleteFile();
    setupFile().deleteFile();

    TavrelController controller;
    generateShow (controller, size);

    const auto setup = setupFile();
    // If the folder can't be made or the file can't be written, the function returns before the
    // stage is stored or any document is saved.
    if (! setup.getParentDirectory().createDirectory() || ! outputSetup (controller).writeTo (setup))
        return fail ("Can't write " + setup.getFullPathName());

    controller.storeStage();

    if (! document.getParentDirectory().createDirectory() || ! controller.saveAsChosenFile (document, [] {}))
        return fail ("Can't write " + document.getFullPathName());

    // Waits for the controller's writes to finish before returning, so the files are complete when
    // the caller goes on.
    controller.save();
    controller.waitForWrites();
    return true;
}
}
