#include "ShowFiles.h"

#include "GeneratedShow.h"
#include "document/OutputSetupReader.h"

#include <cstdio>

namespace generated_show
{
namespace
{
void addParam (juce::XmlElement& params, const juce::String& name, const juce::String& value)
{
    auto* param = params.createNewChildElement ("Param");
    param->setAttribute ("name", name);
    param->setAttribute ("value", value);
}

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

// The controller's screens in the layout of Resolume's output setup.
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
        s->setAttribute ("name", "Main");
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

bool fail (const juce::String& what)
{
    std::fprintf (stderr, "%s\n", what.toRawUTF8());
    return false;
}
} // namespace

bool writeShowFiles (const juce::File& document)
{
    TavrelController controller;
    generateShow (controller, { 16, 8, 200, false });

    const auto setupFile = getResolumeDocumentsFolder().getChildFile ("Preferences/AdvancedOutput.xml");
    if (! setupFile.getParentDirectory().createDirectory() || ! outputSetup (controller).writeTo (setupFile))
        return fail ("Can't write " + setupFile.getFullPathName());

    controller.storeStage();

    if (! document.getParentDirectory().createDirectory() || ! controller.saveAsChosenFile (document, [] {}))
        return fail ("Can't write " + document.getFullPathName());

    controller.save();
    controller.waitForWrites();
    return true;
}
}
