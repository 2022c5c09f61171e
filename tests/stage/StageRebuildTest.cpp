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
               + (frame.widget.isFrameShown() ? " shown" : " hidden"));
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
    ASSERT_TRUE (stage->transformer->widget.isFrameShown());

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
    EXPECT_TRUE (stage->transformer->widget.isFrameShown());
    EXPECT_EQ (toggles.count, 0);
    EXPECT_EQ (describe (*stage).joinIntoString ("\n"), built().joinIntoString ("\n"));
}

// A setup taken in reshapes the items of the slices it changed. A press held on an item
// goes on, the item shown, and the setup is taken in at its release; an item the user hid
// stays hidden; the stage then shows what a fresh stage shows.
TEST_F (StageRebuild, ASetupTakenInLeavesEachItemShownOrHiddenAsItWas)
{
    controller->setHidden ({ 2003 }, true);
    auto* pressed = itemsById()["2002"];
    auto* hidden = itemsById()["2003"];
    ASSERT_TRUE (pressed != nullptr && hidden != nullptr);
    const auto centre = main->getLocalPoint (pressed, pressed->getLocalBounds().getCentre());
    pointer->press (centre);
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = mouse.getComponentUnderMouse();
    ASSERT_TRUE (mouse.isDragging());
    ASSERT_NE (under, nullptr);

    struct Toggles : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component& c) override { toggled.add (c.getComponentID()); }
        juce::StringArray toggled;
    } toggles;

    for (auto* c : { under, static_cast<juce::Component*> (pressed), static_cast<juce::Component*> (hidden) })
        c->addComponentListener (&toggles);

    auto setup = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                     .getChildFile ("Resolume Arena/Preferences/AdvancedOutput.xml");
    ASSERT_TRUE (setup.replaceWithText (setup.loadFileAsString().replace ("x=\"800\"", "x=\"840\"").replace ("x=\"1400\"", "x=\"1440\"")));
    const auto pressedFrom = pressed->getBounds();
    const auto hiddenFrom = hidden->getBounds();
    controller->handleOutputSetupChange();

    EXPECT_TRUE (mouse.isDragging());
    EXPECT_EQ (mouse.getComponentUnderMouse(), under);
    EXPECT_TRUE (under->isShowing());
    EXPECT_TRUE (toggles.toggled.isEmpty()) << toggles.toggled.joinIntoString (" ");

    pointer->release (centre);
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return itemsById()["2002"]->getBounds() != pressedFrom; }))
        << "the setup is taken in after the release";

    for (auto* c : { under, static_cast<juce::Component*> (pressed), static_cast<juce::Component*> (hidden) })
        c->removeComponentListener (&toggles);

    ASSERT_EQ (itemsById()["2002"], pressed);
    ASSERT_EQ (itemsById()["2003"], hidden);
    EXPECT_NE (hidden->getBounds(), hiddenFrom) << "the rewrite widens the hidden slice";
    EXPECT_FALSE (hidden->isVisible());
    EXPECT_TRUE (pressed->isVisible());
    EXPECT_FALSE (toggles.toggled.contains ("2003")) << "the hidden slice was shown for a while";
    EXPECT_EQ (describe (*stage).joinIntoString ("\n"), built().joinIntoString ("\n"));
}

namespace
{
// The program's look, noting where the window repaints: each paint of the window asks its
// look for the graphics context, with the area it paints.
struct RepaintRecorder : OrvaneLookAndFeel
{
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext (const juce::Image& image, juce::Point<int> origin,
                                                                         const juce::RectangleList<int>& region) override
    {
        for (auto r : region)
            repainted.add (r - origin);
        ++paints;
        return OrvaneLookAndFeel::createGraphicsContext (image, origin, region);
    }

    juce::RectangleList<int> repainted;
    int paints = 0;
};

// The pixels in which the two pictures differ, within the area and outside it.
struct Difference
{
    int outside = 0;
    int inside = 0;
    juce::Rectangle<int> outsideBounds;
};

Difference compare (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& area)
{
    Difference d;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (pa.getPixelColour (x, y) == pb.getPixelColour (x, y))
                continue;

            if (area.containsPoint ({ x, y }))
            {
                ++d.inside;
            }
            else
            {
                ++d.outside;
                d.outsideBounds = d.outsideBounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                            : d.outsideBounds.getUnion ({ x, y, 1, 1 });
            }
        }
    }

    return d;
}
} // namespace

// An undo or a redo repaints the window only where its picture changed, and the picture
// it leaves is the one a stage built afresh from the same model shows. Each step is timed
// against the window painted whole before and after it: every pixel that differs must lie
// in the area the window repainted.
TEST_F (StageRebuild, AnUndoOrRedoRepaintsWhereThePictureChanged)
{
    RepaintRecorder look;
    main->setLookAndFeel (&look);

    const auto press = [this] (bool redo)
    {
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::commandModifier
                                              | (redo ? juce::ModifierKeys::shiftModifier : 0));
        juce::ModifierKeys::currentModifiers = mods;
        main->getPeer()->handleKeyPress (juce::KeyPress ('z', mods, redo ? 'Z' : 'z'));
        juce::ModifierKeys::currentModifiers = {};
    };

    // Until the window has painted all it was asked to: a paint may wait for the display
    // to take the one before it, so it is idle only once a few rounds paint nothing.
    const auto settle = [this, &look]
    {
        for (int round = 0, quiet = 0; round < 200 && quiet < 3; ++round)
        {
            const auto painted = look.paints;
            pumpFor (20);
            main->getPeer()->performAnyPendingRepaintsNow();
            quiet = look.paints == painted ? quiet + 1 : 0;
        }
    };

    // A stage painted as the zoom viewport shows it.
    const auto picture = [this] (StageComponent& s)
    {
        const auto* viewport = stage->getParentComponent();
        juce::Image image (juce::Image::ARGB, viewport->getWidth(), viewport->getHeight(), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation (stage->getPosition().toFloat()).followedBy (stage->getTransform()));
        s.paintEntireComponent (g, true);
        return image;
    };

    const auto focal = [this] { return controller->looks[0]->focals[0]->uid; };
    const auto slice1 = [this] { return slice (*controller, 1).uid; };
    const auto undoKey = [&] { press (false); };
    const auto redoKey = [&] { press (true); };

    struct Step
    {
        const char* name;
        std::function<void()> prepare, act;
        bool frameShownAfter;
    };

    // A rebuild never restores the selection: an undo or a redo drops the frame.
    const Step steps[] = {
        { "a slice drag undone", [&] { moveAlone (*controller, slice1(), -60.0f, 40.0f); }, undoKey, false },
        { "the slice drag redone", [] {}, redoKey, false },
        { "a focal move undone", [&] { moveAlone (*controller, focal(), 150.0f, 20.0f); }, undoKey, false },
        { "the focal move redone", [] {}, redoKey, false },
        { "a selection dropped by a redo", [&]
          {
              undoKey();
              controller->select ({ focal() }, true, true);
          }, redoKey, false },
        { "a flag undone, the selection dropped", [&]
          {
              controller->setHidden ({ slice1() }, true);
              controller->select ({ focal() }, true, true);
          }, undoKey, false },
        { "the frame moved by an arrow key", [&] { controller->select ({ focal() }, true, true); },
          [this] { stage->transformer->widget.keyPressed (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)); },
          true },
    };

    // The display shows the window (and its first paint, which is the whole of it) before
    // the first step: the window has the display's focus once it shows.
    ASSERT_TRUE (takeDisplayFocus (*main));
    settle();

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.prepare();
        settle();

        const auto before = paintToImage (*main);
        look.repainted.clear();
        step.act();
        settle();
        const auto after = paintToImage (*main);

        EXPECT_EQ (! stage->transformer->selection.isEmpty(), step.frameShownAfter);

        const auto changed = compare (before, after, look.repainted);
        EXPECT_GT (changed.inside, 0);
        EXPECT_EQ (changed.outside, 0) << "changed but not repainted: " << changed.outsideBounds.toString();

        // What changed, not the whole window.
        juce::int64 repaintedPixels = 0;
        juce::StringArray areas;
        for (auto r : look.repainted)
        {
            repaintedPixels += (juce::int64) r.getWidth() * r.getHeight();
            areas.add (r.toString());
        }
        EXPECT_LT (repaintedPixels, (juce::int64) main->getWidth() * main->getHeight() / 2) << areas.joinIntoString ("; ");

        // The same stage as one built afresh from the model shows.
        fresh->setTransform (stage->getTransform());
        built();
        const auto differences = compare (picture (*stage), picture (*fresh), {});
        EXPECT_EQ (differences.outside, 0) << "differs from a fresh stage in " << differences.outsideBounds.toString();
    }

    main->setLookAndFeel (nullptr);
}
