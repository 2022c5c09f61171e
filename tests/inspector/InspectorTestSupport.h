#pragma once

#include "../controllers/ControllerTestSupport.h"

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
}
