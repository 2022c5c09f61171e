#include <gtest/gtest.h>

#include "PeerEvents.h"
#include "TestHelpers.h"
#include "stage/ZoomportComponent.h"

#include "XKeys.h"

using namespace testing_support;

namespace
{
struct Canvas : ZoomableComponent
{
    explicit Canvas (int side) { setSize (side, side); }
    void selectArea (juce::Rectangle<int> area, juce::ModifierKeys) override { areas.add (area); }
    void zoomChanged() override { ++zoomChanges; }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }

    juce::Array<juce::Rectangle<int>> areas;
    int zoomChanges = 0, presses = 0;
};

/** A 1000 x 800 view on a 1000-unit canvas: fitted at zoom 0.75, the canvas
    covers (125, 25) to (875, 775) and leaves a margin on either side. */
struct View
{
    explicit View (bool inWindow = false, int side = 1000)
    {
        auto owned = std::make_unique<Canvas> (side);
        canvas = owned.get();
        zoomport.setBounds (0, 0, 1000, 800);
        zoomport.setContent (std::move (owned));
        zoomport.onZoom = [this] (float z) { zooms.add (z); };
        zoomport.onPanModeChange = [this] (bool on) { panModes.add (on); };

        if (inWindow)
        {
            window = std::make_unique<PeerWindow> (1000, 800);
            window->window.addAndMakeVisible (zoomport);
            window->window.addKeyListener (&zoomport);
        }
    }

    ~View()
    {
        if (window != nullptr)
            window->window.removeKeyListener (&zoomport);
    }

    /** Where a canvas point shows inside the view. */
    juce::Point<float> onScreen (juce::Point<float> p) const
    {
        return zoomport.getLocalPoint (canvas, p);
    }

    ZoomportComponent zoomport;
    Canvas* canvas = nullptr;
    juce::Array<float> zooms;
    juce::Array<bool> panModes;
    std::unique_ptr<PeerWindow> window;
};

void expectNear (juce::Point<float> a, juce::Point<float> b, float tolerance)
{
    EXPECT_NEAR (a.x, b.x, tolerance);
    EXPECT_NEAR (a.y, b.y, tolerance);
}

} // namespace

TEST (Zoomport, FitsTheCanvasIntoThreeQuartersOfTheWidth)
{
    // A 1200-wide view on the whole stage: below the zoom step's limit, yet a fit.
    ZoomportComponent zoomport;
    zoomport.setSize (1200, 700);
    juce::Array<float> zooms;
    zoomport.onZoom = [&] (float z) { zooms.add (z); };
    zoomport.setContent (std::make_unique<Canvas> (92680));

    const float expected = 1200.0f / 92680.0f * 0.75f;
    EXPECT_EQ (zooms, juce::Array<float> ({ expected }));
    EXPECT_FLOAT_EQ (zoomport.getZoom(), expected);
    expectNear (zoomport.getLocalPoint (zoomport.content.get(), juce::Point<float> (46340.0f, 46340.0f)),
                { 600.0f, 350.0f }, 0.5f);

    // A view without width leaves the content as it is.
    zooms.clear();
    zoomport.setSize (0, 700);
    EXPECT_TRUE (zooms.isEmpty());
    EXPECT_FLOAT_EQ (zoomport.getZoom(), expected);
}

TEST (Zoomport, SetZoomScalesAboutTheMiddleWithoutCallbacks)
{
    View view;
    view.zoomport.setZoom (0.5f);
    view.zooms.clear();
    const auto middle = view.zoomport.content->getLocalPoint (&view.zoomport, juce::Point<float> (500.0f, 400.0f));

    view.zoomport.setZoom (2.0f);
    EXPECT_FLOAT_EQ (view.zoomport.getZoom(), 2.0f);
    expectNear (view.onScreen (middle), { 500.0f, 400.0f }, 0.01f);
    EXPECT_TRUE (view.zooms.isEmpty());
    EXPECT_EQ (view.canvas->zoomChanges, 0);

    view.zoomport.setZoom (12.0f);
    EXPECT_FLOAT_EQ (view.zoomport.getZoom(), 2.0f);
}

TEST (Zoomport, KeysZoomByATenthWithinTheLimits)
{
    View view (true);
    const auto command = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    const struct { float start; juce::KeyPress key; bool used; float zoom; } cases[] = {
        { 1.0f, juce::KeyPress ('=', command, '='), true, 1.1f },
        { 1.0f, juce::KeyPress ('-', command, '-'), true, 0.9f },
        { 1.0f, juce::KeyPress ('=', command | shift, '='), true, 1.1f },  // "=" on a shifted key
        { 9.5f, juce::KeyPress ('=', command, '='), true, 9.5f },          // 10.45 is refused
        { 0.0105f, juce::KeyPress ('-', command, '-'), true, 0.0105f },    // 0.00945 is refused
        { 1.0f, juce::KeyPress ('=', command | alt, '='), false, 1.0f },
        { 1.0f, juce::KeyPress ('-', command | shift, '_'), false, 1.0f },
        { 1.0f, juce::KeyPress ('=', 0, '='), false, 1.0f },
    };

    for (const auto& c : cases)
    {
        view.zoomport.setZoom (c.start);
        view.zooms.clear();
        EXPECT_EQ (view.window->key (c.key), c.used) << c.key.getTextDescription();
        EXPECT_NEAR (view.zoomport.getZoom(), c.zoom, c.zoom * 1e-5f) << c.key.getTextDescription();
        if (c.used)
            EXPECT_EQ (view.zooms.size(), 1);
    }
}

TEST (Zoomport, WheelZoomsAboutThePointerWithinHalfAndOneAndAHalf)
{
    View view (true);
    const juce::Point<float> pointer (300.0f, 200.0f);
    const struct { float delta, factor; } cases[] = { { 0.8f, 1.5f }, { -0.9f, 0.5f }, { 50.0f / 256.0f, 1.0f + 50.0f / 256.0f } };

    for (auto c : cases)
    {
        view.zoomport.setZoom (1.0f);
        const auto under = view.canvas->getLocalPoint (&view.zoomport, pointer);
        view.zooms.clear();

        view.window->wheel (pointer, c.delta);

        EXPECT_NEAR (view.zoomport.getZoom(), c.factor, 1e-5f) << c.delta;
        expectNear (view.onScreen (under), pointer, 0.01f);
        EXPECT_EQ (view.zooms.size(), 1);
    }
    EXPECT_EQ (view.canvas->zoomChanges, 3);

    // A pinch, where the platform sends one, zooms by its factor the same way.
    view.zoomport.setZoom (1.0f);
    const auto under = view.canvas->getLocalPoint (&view.zoomport, pointer);
    view.window->peer().handleMagnifyGesture (juce::MouseInputSource::InputSourceType::mouse, pointer, 5000, 1.25f);
    EXPECT_NEAR (view.zoomport.getZoom(), 1.25f, 1e-5f);
    expectNear (view.onScreen (under), pointer, 0.01f);
}

TEST (Zoomport, MiddleButtonPansWithThePointerAndEndsPanMode)
{
    View view (true);
    const auto before = view.onScreen ({ 500.0f, 500.0f });

    // Pressed in the margin left of the canvas, dragged 40 right and 20 down.
    auto& pw = *view.window;
    pw.press ({ 50.0f, 300.0f }, 1000, juce::ModifierKeys::middleButtonModifier);
    EXPECT_TRUE (view.zoomport.panMode);
    pw.drag ({ 70.0f, 310.0f }, 1010);
    pw.drag ({ 90.0f, 320.0f }, 1020);
    pw.release ({ 90.0f, 320.0f }, 1030);

    // Whole canvas units at zoom 0.75: within one unit of the pointer's path.
    expectNear (view.onScreen ({ 500.0f, 500.0f }), before + juce::Point<float> (40.0f, 20.0f), 0.75f);
    EXPECT_FALSE (view.zoomport.panMode);
    EXPECT_EQ (view.panModes, juce::Array<bool> ({ true, false }));
    EXPECT_FALSE (view.zoomport.lasso.isVisible());
    EXPECT_TRUE (view.canvas->areas.isEmpty());

    // Made while the hand tool holds pan mode on, it still ends with pan mode off,
    // and the owner hears so.
    view.zoomport.setPanMode (true, &pw.window);
    view.panModes.clear();
    pw.press ({ 50.0f, 300.0f }, 2000, juce::ModifierKeys::middleButtonModifier);
    pw.drag ({ 60.0f, 300.0f }, 2010);
    pw.release ({ 60.0f, 300.0f }, 2020);
    EXPECT_FALSE (view.zoomport.panMode);
    EXPECT_EQ (view.panModes, juce::Array<bool> ({ true, false }));
    bool clicksSelf = false, clicksChildren = true;
    view.canvas->getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_TRUE (clicksSelf);
    EXPECT_EQ (clicksChildren, view.zoomport.contentChildrenTakeClicks);
}

TEST (Zoomport, DragOutsideTheCanvasDrawsARubberBand)
{
    View view (true);
    auto& pw = *view.window;
    pw.press ({ 50.0f, 100.0f }, 1000);
    pw.drag ({ 200.0f, 40.0f }, 1010);
    EXPECT_TRUE (view.zoomport.lasso.isVisible());
    EXPECT_EQ (view.zoomport.lasso.getBounds(), juce::Rectangle<int> (50, 40, 150, 60));
    pw.release ({ 200.0f, 40.0f }, 1020);

    EXPECT_FALSE (view.zoomport.lasso.isVisible());
    ASSERT_EQ (view.canvas->areas.size(), 1);
    // (50, 40)-(200, 100) in the canvas: (view - 125 or 25) / 0.75.
    const auto area = view.canvas->areas[0];
    EXPECT_NEAR (area.getX(), -100, 1);
    EXPECT_NEAR (area.getY(), 20, 1);
    EXPECT_NEAR (area.getRight(), 100, 1);
    EXPECT_NEAR (area.getBottom(), 100, 1);
}

TEST (Zoomport, SpaceHeldTurnsADragIntoAPan)
{
    View view (true);
    auto& pw = *view.window;

    sendSpaceKey (pw.window, true);
    ASSERT_TRUE (pumpUntil ([&] { return view.zoomport.panMode; }, 3000));
    // The hand shows where the pointer is: on the view, not on a component above it.
    EXPECT_EQ (view.zoomport.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));

    const auto before = view.onScreen ({ 500.0f, 500.0f });
    pw.press ({ 500.0f, 400.0f }, 1000);
    pw.drag ({ 530.0f, 400.0f }, 1010);
    pw.release ({ 530.0f, 400.0f }, 1020);
    EXPECT_EQ (view.canvas->presses, 0);
    expectNear (view.onScreen ({ 500.0f, 500.0f }), before + juce::Point<float> (30.0f, 0.0f), 0.75f);
    EXPECT_TRUE (view.zoomport.panMode);   // a Space pan outlasts the release

    sendSpaceKey (pw.window, false);
    ASSERT_TRUE (pumpUntil ([&] { return ! view.zoomport.panMode; }, 3000));
    EXPECT_EQ (view.zoomport.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (view.panModes, juce::Array<bool> ({ true, false }));

    pw.press ({ 500.0f, 400.0f }, 2000);
    pw.release ({ 500.0f, 400.0f }, 2010);
    EXPECT_EQ (view.canvas->presses, 1);
}

// Runs solo ("Focus"): a pointer that another test moves across the window makes the
// framework read the display's own modifier state, dropping the Control sent here.
TEST (ZoomportFocus, OtherKeysLeaveTheHandToolOn)
{
    View view (true);
    auto& pw = *view.window;
    view.zoomport.setPanMode (true, &pw.window);   // the hand tool
    view.panModes.clear();

    // Counts the key changes that reach the window. (Asking the display server
    // whether a key is down meanwhile would hold its events back from the loop.)
    struct KeyChanges : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
        bool keyStateChanged (bool, juce::Component*) override { ++count; return false; }
        int count = 0;
    } changes;
    pw.window.addKeyListener (&changes);

    const auto type = [&] (const char* key)
    {
        for (bool down : { true, false })
        {
            const auto before = changes.count;
            sendKey (pw.window, key, down);
            ASSERT_TRUE (pumpUntil ([&] { return changes.count > before; }, 3000)) << key;
        }
    };

    type ("Left");

    // Command with "=" zooms while panning.
    sendKey (pw.window, "Control_L", true);
    ASSERT_TRUE (pumpUntil ([] { return juce::ModifierKeys::currentModifiers.isCommandDown(); }, 3000));
    type ("equal");
    sendKey (pw.window, "Control_L", false);
    ASSERT_TRUE (pumpUntil ([] { return ! juce::ModifierKeys::currentModifiers.isCommandDown(); }, 3000));
    EXPECT_EQ (view.zooms.size(), 1);

    EXPECT_TRUE (view.zoomport.panMode);
    EXPECT_TRUE (view.panModes.isEmpty());

    // Space going down and up is a change of its own: pan mode follows it.
    const auto before = changes.count;
    sendSpaceKey (pw.window, true);
    ASSERT_TRUE (pumpUntil ([&] { return changes.count > before; }, 3000));
    EXPECT_TRUE (view.zoomport.panMode);
    sendSpaceKey (pw.window, false);
    ASSERT_TRUE (pumpUntil ([&] { return ! view.zoomport.panMode; }, 3000));
    EXPECT_EQ (view.panModes, juce::Array<bool> ({ false }));

    pw.window.removeKeyListener (&changes);
}
