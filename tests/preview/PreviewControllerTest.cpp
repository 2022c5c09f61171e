/*
 * Drives PreviewController through its switches. On each updatePreview call, syphonOutput,
 * ndiOutput, windowedPreview and previewHolder decide whether the renderer exists, and whether it
 * sits as a one-pixel child of the holder or as the content of its own window; every call reports
 * through previewChanged. The tests also check that the window's bounds are kept while an output
 * stays on, that closing is acted on after the click, and that the quit callback fires only when
 * the window goes.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "preview/PreviewController.h"

using namespace testing_support;

namespace
{
/** A stand-in for the side bar: a window with one child of its own. */
struct Holder
{
    // The window is on the desktop with one child already in it, so a test can see where the
    // renderer is inserted among existing children.
    Holder()
    {
        window.setBounds (10, 10, 300, 200);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        window.addAndMakeVisible (firstChild);
    }

    juce::Component window, firstChild;
};

struct Controller : public PreviewController
{
    // Counts every previewChanged report.
    Controller() { previewChanged = [this] { ++changes; }; }
    int changes = 0;
};

juce::Point<int> displayCentre()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea.getCentre();
}
}

TEST (PreviewController, AllOffCreatesNothingButReports)
{
    Controller c;
    // Two calls with everything off still give two reports and create neither renderer nor window.
    c.updatePreview();
    c.updatePreview();
    EXPECT_EQ (c.changes, 2);
    EXPECT_EQ (c.preview, nullptr);
    EXPECT_EQ (c.previewWindow, nullptr);
}

TEST (PreviewController, OutputsAloneMakeAOnePixelChildOfTheHolder)
{
    Holder holder;
    Controller c;
    c.previewHolder = &holder.window;
    c.syphonOutput = true;
    c.updatePreview();

    ASSERT_NE (c.preview, nullptr);
    EXPECT_EQ (c.previewWindow, nullptr);
    EXPECT_EQ (c.preview->getParentComponent(), &holder.window);
    // Index 0 puts the renderer behind the holder's own child.
    EXPECT_EQ (holder.window.getIndexOfChildComponent (c.preview.get()), 0);
    EXPECT_EQ (c.preview->getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
    EXPECT_TRUE (c.preview->isVisible());
    EXPECT_EQ (c.changes, 1);

    // Every call hands over again and reports.
    auto* renderer = c.preview.get();
    {
        // The flag is cleared under the render state's lock, so a true value afterwards can only
        // come from the next call's hand-over.
        const juce::ScopedLock sl (renderer->renderState->lock);
        renderer->renderState->verticesChanged = false;
    }
    c.ndiOutput = true;
    c.updatePreview();
    EXPECT_EQ (c.preview.get(), renderer);
    EXPECT_TRUE (renderer->renderState->verticesChanged);
    EXPECT_TRUE (renderer->renderState->ndiOutput);
    // 160 is the empty stage's output: no slices and 80 on each side, as in the geometry tests.
    EXPECT_EQ (renderer->renderState->outputWidth, 160);
    EXPECT_EQ (renderer->renderState->messageImage.getWidth(), 160);
    EXPECT_EQ (c.changes, 2);

    c.syphonOutput = c.ndiOutput = false;
    c.updatePreview();
    // With both outputs off the renderer is destroyed and removed, leaving only the holder's own
    // child.
    EXPECT_EQ (c.preview, nullptr);
    EXPECT_EQ (holder.window.getNumChildComponents(), 1);
}

TEST (PreviewController, WithoutAHolderNoChildIsPlaced)
{
    Controller c;
    c.ndiOutput = true;
    c.updatePreview();
    ASSERT_NE (c.preview, nullptr);
    EXPECT_EQ (c.preview->getParentComponent(), nullptr);
    EXPECT_EQ (c.changes, 1);

    // A holder that went away is not used either.
    auto holder = std::make_unique<Holder>();
    c.previewHolder = &holder->window;
    // The holder is destroyed after being handed over; the next call must not parent the renderer
    // to it.
    holder.reset();
    c.updatePreview();
    EXPECT_EQ (c.preview->getParentComponent(), nullptr);
}

TEST (PreviewController, FirstWindowIsSizedAndCentred)
{
    Controller c;
    c.windowedPreview = true;
    c.updatePreview();

    ASSERT_NE (c.previewWindow, nullptr);
    ASSERT_NE (c.preview, nullptr);
    auto& window = *c.previewWindow;
    EXPECT_EQ (window.getName(), "Preview");
    EXPECT_EQ (window.getContentComponent(), c.preview.get());
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_TRUE (window.isVisible());
    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_EQ (window.getPeer()->getStyleFlags() & juce::ComponentPeer::windowAppearsOnTaskbar, 0);

    // 640 wide, and as high as the visible bounds' ratio (1 with nothing on the stage) wants.
    EXPECT_EQ (c.preview->getWidth(), 640);
    EXPECT_NEAR (c.preview->getHeight(), 640, 2);
    // Centred on the primary display to within a pixel.
    EXPECT_NEAR (window.getBounds().getCentreX(), displayCentre().x, 1);
    EXPECT_NEAR (window.getBounds().getCentreY(), displayCentre().y, 1);

    // The user's resizing keeps the ratio and the minimum size.
    window.setBoundsConstrained ({ 100, 100, 50, 300 });
    EXPECT_GE (window.getWidth(), 100);
    EXPECT_GE (window.getHeight(), 100);
    // Asked for 50 x 300, the constrainer raises both sides to at least 100 and keeps them equal,
    // the ratio of 1.
    EXPECT_EQ (window.getWidth(), window.getHeight());
    EXPECT_EQ (c.constrainer.getMinimumWidth(), 100);
}

TEST (PreviewController, WindowBoundsAreRememberedWhileAnOutputStaysOn)
{
    Holder holder;
    Controller c;
    c.previewHolder = &holder.window;
    c.windowedPreview = c.ndiOutput = true;
    c.updatePreview();
    auto* renderer = c.preview.get();
    // These bounds, set while ndiOutput stays on, are what switching the window off must store in
    // windowBounds.
    c.previewWindow->setBounds (120, 90, 300, 300);

    c.windowedPreview = false;
    c.updatePreview();
    EXPECT_EQ (c.previewWindow, nullptr);
    EXPECT_EQ (c.preview.get(), renderer);
    EXPECT_EQ (c.preview->getParentComponent(), &holder.window);
    EXPECT_EQ (c.windowBounds, juce::Rectangle<int> (120, 90, 300, 300));

    c.windowedPreview = true;
    c.updatePreview();
    ASSERT_NE (c.previewWindow, nullptr);
    EXPECT_EQ (c.preview.get(), renderer);
    // Reopening restores the stored position and the 300 width.
    EXPECT_EQ (c.previewWindow->getPosition(), juce::Point<int> (120, 90));
    EXPECT_EQ (c.preview->getWidth(), 300);

    // Leaving with everything off remembers nothing new.
    c.previewWindow->setBounds (200, 200, 400, 400);
    c.windowedPreview = c.ndiOutput = false;
    c.updatePreview();
    EXPECT_EQ (c.preview, nullptr);
    EXPECT_EQ (c.windowBounds, juce::Rectangle<int> (120, 90, 300, 300));
}

TEST (PreviewController, CloseSwitchesTheWindowOffAfterTheClick)
{
    Holder holder;
    Controller c;
    c.previewHolder = &holder.window;
    c.windowedPreview = true;
    c.updatePreview();
    ASSERT_TRUE (c.preview->onClose != nullptr);

    // The click is acted on through the message loop, so the switch-off is waited for with
    // pumpUntil rather than checked at once.
    c.preview->closeButton.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return ! c.windowedPreview; }));
    EXPECT_TRUE (pumpUntil ([&] { return c.preview == nullptr; }));
    EXPECT_EQ (c.previewWindow, nullptr);
    EXPECT_FALSE (c.windowedPreview);
    // One report from the first updatePreview and one from the update that follows the close.
    EXPECT_EQ (c.changes, 2);

    // With an output on, closing only drops the window.
    c.windowedPreview = c.ndiOutput = true;
    c.updatePreview();
    c.preview->onClose();
    EXPECT_NE (c.previewWindow, nullptr);   // not in the middle of the click
    // The window goes once queued messages run; ndiOutput keeps the renderer, which returns to the
    // holder.
    EXPECT_TRUE (pumpUntil ([&] { return c.previewWindow == nullptr; }));
    ASSERT_NE (c.preview, nullptr);
    EXPECT_EQ (c.preview->getParentComponent(), &holder.window);
}

TEST (PreviewController, PreviewOnlyModeQuitsOnlyWhenTheWindowCloses)
{
    Controller c;
    c.windowedPreview = true;
    c.updatePreview();

    int quits = 0;
    // Registers the quit callback; an update that keeps the window open must not run it.
    c.quitWhenPreviewCloses ([&] { ++quits; });
    c.updatePreview();          // e.g. a re-read output setup
    EXPECT_EQ (quits, 0);

    c.windowedPreview = false;
    // Only the update that leaves the window off runs it, and only once.
    c.updatePreview();
    EXPECT_EQ (quits, 1);
}
