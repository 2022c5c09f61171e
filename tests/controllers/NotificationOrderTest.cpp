// Views keep pointers into the model between notifications. Whenever the model
// objects are replaced, onReset must reach them before anything else does.
#include "ControllerTestSupport.h"

using namespace controller_tests;
using namespace testing_support;

namespace
{
/** Holds every model object as a view would, and reads each of them on every
    notification (the address sanitizer catches a freed one); also counts the
    ones that are no longer part of the model, for builds without it. */
struct DereferencingListener : TavrelController::Listener
{
    void onStageSelectionChange() override { touch(); }
    void onStageItemsChange() override { touch(); }
    void onLookSelectionChange() override { touch(); }
    void onLookFocalsChange (Look* look, bool) override { touch(); looks.addIfNotAlreadyThere (look); }
    void onFocalChange (FocalSlice* focal) override { touch(); focals.addIfNotAlreadyThere (focal); }
    void onFocalRemove (FocalSlice* focal) override { touch(); focals.removeAllInstancesOf (focal); }
    void onZoomChange() override { touch(); }
    void onToolChange() override { touch(); }
    void onPreviewChange() override { touch(); }
    void onFileChange() override { touch(); }
    void onSaveStateChange (bool) override { touch(); }

    // What it held may be gone now: it only takes the new objects.
    void onReset() override
    {
        ++resets;
        slices.clearQuick();
        looks.clearQuick();
        focals.clearQuick();

        for (auto* screen : controller->screens)
            for (auto* slice : screen->slices)
                slices.add (slice);

        for (auto* look : controller->looks)
        {
            looks.add (look);
            focals.addArray (look->focals);
        }

        guide = controller->guide.get();
        touch();
    }

    void touch()
    {
        juce::String names;

        for (auto* slice : slices)
        {
            names << slice->name << (int) slice->shape.isEmpty();
            stale += isLive (slice) ? 0 : 1;
        }

        for (auto* look : looks)
        {
            names << look->name << look->focals.size();
            stale += controller->looks.contains (look) ? 0 : 1;
        }

        for (auto* focal : focals)
        {
            names << focal->name << focal->covered.size();
            stale += isLiveFocal (focal) ? 0 : 1;
        }

        if (guide != nullptr)
        {
            names << guide->name;
            stale += controller->guide.get() == guide ? 0 : 1;
        }

        touched += names.length() > 0 ? 1 : 0;
    }

    bool isLive (const ArenaSlice* slice) const
    {
        for (auto* screen : controller->screens)
            if (screen->slices.contains (slice))
                return true;
        return false;
    }

    bool isLiveFocal (const FocalSlice* focal) const
    {
        for (auto* look : controller->looks)
            if (look->focals.contains (focal))
                return true;
        return false;
    }

    juce::Array<const ArenaSlice*> slices;
    juce::Array<const Look*> looks;
    juce::Array<const FocalSlice*> focals;
    const BackgroundSlice* guide = nullptr;
    int resets = 0, stale = 0, touched = 0;
};

// The setup of the fixture with its first slice renamed: every slice object is made anew.
void renameFirstSlice()
{
    auto setup = resolumeSetupFile();
    ASSERT_TRUE (setup.replaceWithText (setup.loadFileAsString().replace ("\"Wall A\"", "\"Wall A2\"")));
}
} // namespace

TEST (NotificationOrder, NoListenerHearsOfAnythingWhileItHoldsReplacedObjects)
{
    installResolumeSetup();
    TavrelController controller;
    ASSERT_EQ (1, controller.screens.size());

    // A focal over the first slice, and a guide: every kind of object a view holds.
    auto* focal = addPlainFocal (*controller.currentLook, "Over A");
    focal->transform.affine = juce::AffineTransform::translation (46340.0f - 960.0f, 46340.0f - 540.0f);
    controller.setBackgroundGuideImage (writeGuideImage());
    controller.updateCoverage();
    controller.storeStage();

    DereferencingListener view;
    controller.addListener (&view);
    ASSERT_GT (view.slices.size(), 0);
    ASSERT_GT (view.focals.size(), 0);
    ASSERT_NE (view.guide, nullptr);

    struct Step { const char* name; std::function<void()> run; };
    const Step steps[] = {
        { "merged output setup", [&] { renameFirstSlice(); controller.handleOutputSetupChange(); } },
        { "new look", [&] { controller.addNewLook(); } },
        { "undo", [&] { ASSERT_TRUE (undoAndRebuild (controller)); } },
        { "redo", [&] { ASSERT_TRUE (undoAndRebuild (controller, true)); } },
        { "undo again", [&] { ASSERT_TRUE (undoAndRebuild (controller)); } },
    };

    for (auto& step : steps)
    {
        const auto resetsBefore = view.resets;
        step.run();
        EXPECT_GT (view.resets, resetsBefore) << step.name;
        EXPECT_EQ (0, view.stale) << step.name;
        view.stale = 0;
    }

    EXPECT_EQ (juce::String ("Wall A2"), controller.getNameForUid (2001));
    EXPECT_GT (view.touched, 0);
    controller.removeListener (&view);
}

TEST (NotificationOrder, ARebuildThatAddsTheFirstLookAnnouncesItAfterTheReset)
{
    TavrelController controller;
    DereferencingListener view;
    controller.addListener (&view);

    // A document whose looks are gone: the rebuild deletes them all and adds one.
    controller.document.removeChild (controller.document.getChildWithName ("looks"), nullptr);
    controller.resetFromDocument();

    EXPECT_EQ (0, view.stale);
    ASSERT_EQ (1, controller.looks.size());
    EXPECT_TRUE (view.looks.contains (controller.looks[0]));
    controller.removeListener (&view);
}
