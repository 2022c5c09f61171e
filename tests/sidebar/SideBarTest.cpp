/*
 * Tests the side bar as a whole: tabs that open and close one floating panel holder, and the
 * holder's height following the looks list up to the side bar's height. Other tests cover the
 * credits dialog shown by the heart button, painting of the version text, and listener
 * registration. Most tests use the SideBarTest fixture and its window; the lifetime test builds
 * its own controller and side bar so that it can destroy the side bar while the controller lives
 * on. The last test runs the same click sequence on both the Looks and Stage lists.
 */
#include "SideBarTestSupport.h"

#include "app/ApplicationInfo.h"

using namespace testing_support;
using namespace sidebar_tests;

TEST_F (SideBarTest, TabTable)
{
    auto& side = sideBar();
    EXPECT_EQ (tabsOn(), 0);
    EXPECT_FALSE (side.panelHolder.isVisible());
    // The holder is a child of the main component, not of the side bar, so a panel can overlap the
    // stage.
    EXPECT_EQ (side.panelHolder.getParentComponent(), main.get()) << "the holder floats over the stage";

    mouse().click (tab ("Looks"));
    EXPECT_EQ (shownPanel(), &side.looksList);
    EXPECT_TRUE (side.panelHolder.isVisible());
    EXPECT_EQ (side.panelHolder.getPosition(), juce::Point<int> (120, 50));

    mouse().click (tab ("Looks"));
    EXPECT_EQ (tabsOn(), 0);
    EXPECT_FALSE (side.panelHolder.isVisible());

    mouse().click (tab ("Looks"));
    mouse().click (tab ("Stage"));
    // Switching tabs leaves exactly one tab on, and the holder keeps a single child, so the old
    // panel is replaced rather than stacked.
    EXPECT_EQ (tabsOn(), 1);
    EXPECT_TRUE (tab ("Stage").getToggleState());
    EXPECT_EQ (shownPanel(), &side.stageList);
    EXPECT_EQ (side.panelHolder.getNumChildComponents(), 1);

    // "Update" closes the panel and the preview window, then checks out loud.
    mouse().click (tab ("Guide"));
    // Opens a preview window without using the Preview panel, so the test can see the Update tab
    // close it.
    controller->windowedPreview = true;
    controller->updatePreview();
    ASSERT_NE (controller->previewWindow, nullptr);

    mouse().click (tab ("Update"));
    EXPECT_EQ (tabsOn(), 0);
    EXPECT_FALSE (side.panelHolder.isVisible());
    EXPECT_EQ (shownPanel(), nullptr);
    EXPECT_FALSE (controller->windowedPreview);
    EXPECT_EQ (controller->previewWindow, nullptr);
    // The check finishes asynchronously, so the test waits only for a dialog to appear and ignores
    // its content.
    EXPECT_TRUE (pumpUntil ([] { return showingDialog() != nullptr; })) << "a check on request reports its outcome";
}

TEST_F (SideBarTest, PanelHolderFollowsTheLooksListsSize)
{
    auto& side = sideBar();
    mouse().click (tab ("Looks"));
    const auto before = side.looksList.getHeight();
    // The width stays fixed at 240 while the height copies the list's height.
    EXPECT_EQ (side.panelHolder.getBounds(), juce::Rectangle<int> (120, 50, 240, before));

    controller->addNewLook();
    EXPECT_GT (side.looksList.getHeight(), before);
    EXPECT_EQ (side.panelHolder.getBounds(), juce::Rectangle<int> (120, 50, 240, side.looksList.getHeight()));

    // Never taller than the side bar, however many rows there are.
    main->setSize (1000, 500);
    while (controller->looks.size() < 16)
        controller->addNewLook();

    for (auto* look : controller->looks)
        controller->folded.removeAllInstancesOf (look->uid);
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });

    EXPECT_EQ (side.looksList.getHeight(), side.getHeight());
    EXPECT_EQ (side.panelHolder.getHeight(), side.getHeight());
}

TEST_F (SideBarTest, HeartShowsOneCreditsDialogForTwoQuickClicks)
{
    auto& heart = sideBar().heartButton;
    EXPECT_FALSE (heart.getBounds().isEmpty());

    // Both clicks come before any pumping. The second must not queue another dialog, which the
    // modal count of 1 confirms.
    heart.triggerClick();
    heart.triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return showingDialog() != nullptr; }));
    // The extra pumping gives a stray second dialog time to appear.
    pumpFor (50);

    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    auto* dialog = showingDialog();
    EXPECT_EQ (dialog->titleLabel.getText(), "<3");
    EXPECT_EQ (dialog->messageLabel.getText(), SideBarComponent::creditsMessage);
    EXPECT_EQ (dialog->buttons.size(), 1);
    EXPECT_TRUE (SideBarComponent::creditsMessage.contains ("Font Awesome Free 5.15.4"));
    EXPECT_TRUE (SideBarComponent::creditsMessage.contains ("Open Sans"));
    const auto& credits = SideBarComponent::creditsMessage;
    const auto gap = credits.indexOf ("\r\n\r\n");
    EXPECT_GT (gap, 0);
    // The gap's second CRLF sits at gap + 2, which is below gap + 4, so the gap is one blank line.
    EXPECT_LT (credits.indexOf (gap + 1, "\r\n"), gap + 4) << "two paragraphs";
    // A search that starts past the gap finds no CRLF, so the second paragraph is a single line.
    EXPECT_EQ (credits.indexOf (gap + 4, "\r\n"), -1) << "two paragraphs";
}

TEST_F (SideBarTest, PaintsTheVersionAndRegistersEveryPanelOnce)
{
    auto image = paintToImage (sideBar());
    // Scans a 60 x 50 patch near the bottom left for any pure white pixel, which counts as the
    // painted version text.
    const auto bottomLeft = image.getClippedImage ({ 10, image.getHeight() - 50, 60, 50 });
    bool white = false;
    for (int y = 0; y < bottomLeft.getHeight() && ! white; ++y)
        for (int x = 0; x < bottomLeft.getWidth() && ! white; ++x)
            white = bottomLeft.getPixelAt (x, y) == juce::Colours::white;
    EXPECT_TRUE (white) << "the version text";

    auto& side = sideBar();
    const auto count = controller->listeners.size();
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });
    // The count is unchanged after a reset, so no panel registered itself a second time.
    EXPECT_EQ (controller->listeners.size(), count);

    for (TavrelController::Listener* panel : std::initializer_list<TavrelController::Listener*> {
             &side.fileMenu, &side.stageList, &side.looksList, &side.backgroundGuide, &side.previewMenu })
        EXPECT_TRUE (controller->listeners.contains (panel));
}

TEST (SideBarLifetime, PanelsLeaveTheListenerListWithTheSideBar)
{
    // This test builds its own controller and side bar, so the side bar can be destroyed while the
    // controller lives on.
    installResolumeSetup();
    TavrelController controller;
    const auto before = controller.listeners.size();
    {
        SideBarComponent side;
        controller.addListener (&side);
        controller.addNewLook();
        // More than five listeners were added while the side bar existed, and all of them must go
        // with it.
        EXPECT_GT (controller.listeners.size(), before + 5);
    }
    EXPECT_EQ (controller.listeners.size(), before);

    // Nothing reaches a deleted panel.
    controller.addNewLook();
    // Any panel still registered would now be called after deletion.
    controller.listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });
}

// The click itself flips a row's highlight; a click that leaves the selection as it was
// (Command on a selected row, Shift on the anchor alone) must flip it back.
TEST_F (SideBarTest, RowHighlightsFollowTheSelectionAfterEveryClick)
{
    for (auto name : { "F1", "F2" })
    {
        // Adds two focal slices to the first look, so each list has at least two rows once
        // everything is unfolded and reset.
        auto* focal = controller->looks[0]->focals.add (new FocalSlice());
        focal->name = name;
        focal->shape.addRectangle (0.0f, 0.0f, 100.0f, 100.0f);
    }
    controller->folded.clear();
    controller->undoManager->beginNewTransaction ("Fixture");
    controller->updateState();
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onReset(); });

    // Each row's name button with the uid it stands for.
    using Rows = std::function<std::vector<std::pair<juce::Button*, juce::int64>>()>;
    // Each entry returns a fresh row list, since the panels may rebuild their rows between clicks.
    const std::pair<const char*, Rows> lists[] = {
        { "Looks", [this]
          {
              std::vector<std::pair<juce::Button*, juce::int64>> rows;
              for (auto* row : sideBar().looksList.focalRows)
                  rows.emplace_back (&row->header.nameButton, row->getComponentID().getLargeIntValue());
              return rows;
          } },
        { "Stage", [this]
          {
              std::vector<std::pair<juce::Button*, juce::int64>> rows;
              for (auto* row : sideBar().stageList.sliceRows)
                  rows.emplace_back (&row->nameButton, row->getComponentID().getLargeIntValue());
              return rows;
          } },
    };
    const std::pair<const char*, juce::ModifierKeys::Flags> clicks[] = {
        { "Command on a selected row", juce::ModifierKeys::commandModifier },
        { "Shift on the anchor", juce::ModifierKeys::shiftModifier },
    };

    for (auto& [tabName, rowsOf] : lists)
    {
        mouse().click (tab (tabName));

        for (auto& [what, keys] : clicks)
        {
            auto rows = rowsOf();
            ASSERT_GE (rows.size(), 2u) << tabName;
            // A plain click followed by a Command-click selects two rows, with row 0 as the
            // anchor.
            mouse().click (*rows[0].first);
            mouse().click (*rows[1].first, juce::ModifierKeys::commandModifier);
            ASSERT_EQ (controller->selected.size(), 2) << tabName;

            // Shift goes to the anchor, row 0, and Command goes to row 1, which is already
            // selected. Neither should change the two-row selection, and every highlight must then
            // match it.
            const auto anchor = keys == juce::ModifierKeys::shiftModifier;
            mouse().click (*rows[anchor ? 0 : 1].first, keys);
            EXPECT_EQ (controller->selected.size(), 2) << tabName << ", " << what;

            for (auto& [button, uid] : rowsOf())
                EXPECT_EQ (button->getToggleState(), controller->selected.contains (uid)) << tabName << ", " << what;
        }
    }
}
