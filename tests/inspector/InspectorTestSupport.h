#pragma once

#include "../controllers/ControllerTestSupport.h"
#include "inspector/InspectorComponent.h"

namespace inspector_tests
{
/** Two input areas of a 1920 x 1080 composition, "Left" and "Right". */
inline juce::File installStagePreset (const juce::String& name = "Stage")
{
    const juce::String area = "<slice name=\"NAME\" uid=\"UID\"><shape path=\"m 0 0 l 960 0 960 1080 0 1080 z\">"
                              "<transform t=\"1,0,0,0,1,0\" r=\"0\"/></shape>"
                              "<inputPath path=\"m 0 0 l 960 0 960 1080 0 1080 z\"><transform t=\"1,0,X,0,1,0\" r=\"0\"/>"
                              "</inputPath></slice>";
    const auto text = "<input resolution=\"1920,1080\">"
                       + area.replace ("NAME", "Left").replace ("UID", "11").replace ("X", "0")
                       + area.replace ("NAME", "Right").replace ("UID", "12").replace ("X", "960")
                       + "</input>";
    return testing_support::writeFixture (controller_tests::documentsFolder()
                                              .getChildFile ("Quillmere/inputs/" + name + ".xml"),
                                          text);
}

/** A 100 x 100 focal placed with its top-left corner at (x, y) on the stage. */
inline FocalSlice* addFocalAt (Look& look, const juce::String& name, float x, float y)
{
    auto* focal = controller_tests::addPlainFocal (look, name);
    focal->transform.affine = juce::AffineTransform::translation (x, y);
    return focal;
}

/** Whether some number in the tree's XML text is not finite. */
inline bool holdsNonFinite (const juce::ValueTree& tree)
{
    const auto text = tree.toXmlString().toLowerCase();
    return text.contains ("nan") || text.contains ("inf");
}

/** A started controller on the Resolume fixture (screen 1001, slices 2001 and 2002). */
struct ControllerFixture : ::testing::Test
{
    ControllerFixture()
    {
        controller_tests::installResolumeSetup();
    }

    void startController()
    {
        controller = std::make_unique<TavrelController>();
    }

    void selectUids (const juce::Array<juce::int64>& uids)
    {
        controller->select (uids, true, true);
    }

    juce::String lastStepName() const
    {
        return controller->undoManager->getUndoDescription();
    }

    std::unique_ptr<TavrelController> controller;
};

/** Types text into a number field as the user would, then presses Return. */
inline void typeInto (NumberComponent& field, const juce::String& text)
{
    field.editor.selectAll();
    field.editor.insertTextAtCaret (text);
    field.editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    testing_support::pumpFor (10);   // the editor posts its Return to itself
}

/** The inspector in a desktop window, registered with the controller as the main
    component does; mouse events go through the window's peer. */
struct InspectorWindow : juce::Component
{
    explicit InspectorWindow (TavrelController& c)
    {
        addAndMakeVisible (inspector);
        setBounds (100, 100, 350, 800);
        inspector.setBounds (0, 0, 350, 800);
        addToDesktop (0);
        setVisible (true);
        c.addListener (&inspector);
    }

    ~InspectorWindow() override { removeFromDesktop(); }

    void send (juce::Point<int> at, juce::ModifierKeys mods)
    {
        time += 20;
        juce::ModifierKeys::currentModifiers = mods;
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation, time);
    }

    /** A left click in the middle of a component, with keyboard modifiers held. */
    void click (juce::Component& target, juce::ModifierKeys keys = {})
    {
        const auto at = getLocalPoint (&target, target.getLocalBounds().getCentre());
        send (at, keys);
        send (at, keys.withFlags (juce::ModifierKeys::leftButtonModifier));
        send (at, keys);
        juce::ModifierKeys::currentModifiers = {};
    }

    InspectorComponent inspector;
    juce::int64 time = juce::Time::currentTimeMillis();
};
}
