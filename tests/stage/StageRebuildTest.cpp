// A rebuild of the stage (undo, redo, a reload, a structural change) keeps the items of
// what still stands and brings them in line with the model: the stage then shows what
// a stage built afresh from the same model shows, item for item, button for button.
#include "StageTestSupport.h"

using namespace testing_support;
using namespace stage_tests;

namespace
{
juce::String describe (const TransformableComponent& item)
{
    const auto t = item.getTransform();
    juce::String text;
    text << item.getComponentID() << " \"" << item.getName() << "\" " << item.shape.toString()
         << " t " << t.mat00 << "," << t.mat01 << "," << t.mat02 << "," << t.mat10 << "," << t.mat11 << "," << t.mat12
         << " r " << item.rotation << " at " << item.getBounds().toString()
         << (item.isVisible() ? " shown" : " hidden") << (item.locked ? " locked" : "") << (item.selected ? " selected" : "");
    return text;
}

// Everything the stage shows of its items, in its own orders.
juce::StringArray describe (const StageComponent& stage)
{
    juce::StringArray lines;

    for (auto* item : stage.items)
        lines.add ("item " + describe (*item));

    for (auto* focal : stage.focalItems)
    {
        lines.add ("focal " + focal->getComponentID() + " flip " + juce::String (focal->flip));

        for (auto* button : focal->coveredButtons)
            lines.add ("  button " + button->getComponentID() + " at " + button->getBounds().toString() + " "
                       + button->path.toString() + (button->getToggleState() ? " on" : " off")
                       + (button->isVisible() ? " shown" : " hidden"));
    }

    juce::StringArray order;
    for (auto* child : stage.getChildren())
        if (dynamic_cast<StageItem*> (child) != nullptr)
            order.add (child->getComponentID());

    lines.add ("front to back " + order.joinIntoString (" "));

    const auto& frame = *stage.transformer;
    juce::StringArray selection;
    for (auto* item : frame.selection)
        selection.add (item->getComponentID());

    lines.add ("frame around " + selection.joinIntoString (" ") + " at " + frame.getBounds().toString()
               + (frame.widget.isVisible() ? " shown" : " hidden"));
    return lines;
}

struct StageRebuild : MainWindowTest
{
    void SetUp() override
    {
        MainWindowTest::SetUp();

        for (auto x : { 100.0f, 900.0f })
        {
            auto* focal = new FocalSlice();
            focal->name = "Focal at " + juce::String (x);
            focal->shape.addRectangle (0.0f, 0.0f, 700.0f, 600.0f);
            focal->transform.affine = juce::AffineTransform::translation (StageController::stageCentre - 960 + x,
                                                                          StageController::stageCentre - 540 + 50);
            focal->cover = 1;
            controller->looks[0]->focals.add (focal);
        }

        controller->updateCoverage();
        controller->updateState();
        controller->undoManager->clearUndoHistory();
        controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });

        // Built on demand only: as a listener it would answer the notifications too.
        fresh = std::make_unique<StageComponent>();
        fresh->controller = controller.get();
    }

    void TearDown() override
    {
        fresh->clearItems();
        fresh->controller = nullptr;
        fresh = nullptr;
        MainWindowTest::TearDown();
    }

    std::map<juce::String, StageItem*> itemsById() const
    {
        std::map<juce::String, StageItem*> byId;
        for (auto* item : stage->items)
            byId[item->getComponentID()] = item;
        return byId;
    }

    // The stage as a stage built afresh from the model shows it.
    juce::StringArray built()
    {
        fresh->clearItems();
        fresh->onReset();
        controller->transformerManager = stage->transformer.get();
        return describe (*fresh);
    }

    bool undo()
    {
        if (! controller->undoManager->undo())
            return false;

        controller->resetFromDocument();
        controller->markUnsaved();
        return true;
    }

    std::unique_ptr<StageComponent> fresh;
};

ArenaSlice& slice (TavrelController& c, int index) { return *c.screens[0]->slices[index]; }

// Selects the item alone and moves it as a finished drag does.
void moveAlone (TavrelController& c, juce::int64 uid, float dx, float dy)
{
    c.select ({ uid }, true, true);
    auto& frame = *c.transformerManager;
    const auto bounds = frame.shape.getBoundsTransformed (frame.getTransform());
    frame.setPosition (bounds.getX() + dx, bounds.getY() + dy);
}
}

TEST_F (StageRebuild, KeepsTheItemsOfWhatStandsAndShowsWhatAFreshStageShows)
{
    struct Step { const char* name; std::function<void (TavrelController&)> change; };
    const auto guide = testHome().getChildFile ("Guide.png");
    {
        juce::Image image (juce::Image::RGB, 300, 200, true);
        juce::FileOutputStream out (guide);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    const auto reset = [] (TavrelController& c) { c.listeners.call ([] (TavrelController::Listener& l) { l.onReset(); }); };

    const Step steps[] = {
        { "a slice moved into a focal", [] (TavrelController& c) { moveAlone (c, slice (c, 1).uid, -60.0f, 40.0f); } },
        { "its undo", [this] (TavrelController&) { ASSERT_TRUE (undo()); } },
        { "a focal moved", [] (TavrelController& c) { moveAlone (c, c.looks[0]->focals[0]->uid, 150.0f, 20.0f); } },
        { "its undo", [this] (TavrelController&) { ASSERT_TRUE (undo()); } },
        { "a slice hidden", [] (TavrelController& c) { c.setHidden ({ 2003 }, true); } },
        { "its undo", [this] (TavrelController&) { ASSERT_TRUE (undo()); } },
        { "a slice renamed and flipped focal", [reset] (TavrelController& c)
          {
              slice (c, 0).name = "Renamed";
              c.looks[0]->focals[1]->flip = 3;
              reset (c);
          } },
        { "a focal removed", [] (TavrelController& c) { c.removeFocals ({ c.looks[0]->focals[0] }); } },
        { "its undo", [this] (TavrelController&) { ASSERT_TRUE (undo()); } },
        { "a look added in front", [] (TavrelController& c)
          {
              c.addNewLook();
              c.moveLook (c.looks.size() - 1, 0);
          } },
        { "a focal of it excluding a slice", [reset] (TavrelController& c)
          {
              auto* focal = new FocalSlice();
              focal->shape.addRectangle (0.0f, 0.0f, 2000.0f, 1200.0f);
              focal->transform.affine = juce::AffineTransform::translation (StageController::stageCentre - 1000,
                                                                            StageController::stageCentre - 600);
              focal->cover = 1;
              c.looks[0]->focals.add (focal);
              c.updateCoverage();
              focal->excluded.add (focal->covered.getFirst());
              reset (c);
          } },
        { "the guide added", [guide] (TavrelController& c) { c.setBackgroundGuideImage (guide); } },
        { "a slice gone and one new", [reset] (TavrelController& c)
          {
              auto& slices = c.screens[0]->slices;
              auto* added = new ArenaSlice (*slices[2]);
              added->uid = 2999;
              added->name = "New";
              added->transform.affine = added->transform.affine.translated (30.0f, 30.0f);
              slices.remove (1);
              slices.insert (0, added);
              c.updateCoverage();
              reset (c);
          } },
        { "a wider composition", [reset] (TavrelController& c)
          {
              c.compositionWidth = 2001;
              c.updateCoverage();
              reset (c);
          } },
        { "the guide removed", [] (TavrelController& c)
          {
              c.guide.reset();
              c.guideChanged();
          } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        const auto before = itemsById();
        step.change (*controller);

        // An item whose model object still stands is the same item.
        for (auto& [id, item] : itemsById())
            if (const auto kept = before.find (id); kept != before.end() && id.isNotEmpty())
                EXPECT_EQ (kept->second, item) << "item " << id;

        EXPECT_EQ (describe (*stage).joinIntoString ("\n"), built().joinIntoString ("\n"));
    }
}

// A setup taken in keeps the selection, and the frame stays shown around it: the frame
// covers the whole stage, and hiding it and showing it again repainted all of it.
TEST_F (StageRebuild, ASetupTakenInKeepsTheFrameShown)
{
    controller->select ({ 2002 }, true, true);
    ASSERT_TRUE (stage->transformer->widget.isVisible());

    auto setup = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                     .getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
    ASSERT_TRUE (setup.replaceWithText (setup.loadFileAsString().replace ("value=\"Left\"", "value=\"Left Wall\"")));

    struct Toggles : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component&) override { ++count; }
        int count = 0;
    } toggles;

    stage->transformer->widget.addComponentListener (&toggles);
    controller->handleOutputSetupChange();
    stage->transformer->widget.removeComponentListener (&toggles);

    ASSERT_EQ (itemsById().count ("2001") > 0 ? itemsById()["2001"]->getName() : juce::String(), "Left Wall");
    ASSERT_TRUE (controller->selected.contains (2002));
    EXPECT_TRUE (stage->transformer->widget.isVisible());
    EXPECT_EQ (toggles.count, 0);
    EXPECT_EQ (describe (*stage).joinIntoString ("\n"), built().joinIntoString ("\n"));
}
