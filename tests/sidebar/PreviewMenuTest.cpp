/*
 * Tests the side bar's Preview panel through real mouse clicks. The fixture opens the panel first,
 * then reads the three toggle buttons and the controller's windowedPreview, syphonOutput and
 * ndiOutput flags as arrays in the same order, so one comparison checks all three. The tests check
 * that the controller creates and drops its preview component and preview window to match the
 * flags. They also check that the toggles show flag changes made while the panel was closed.
 */
#include "SideBarTestSupport.h"

using namespace testing_support;
using namespace sidebar_tests;

namespace
{
class PreviewMenuTest : public SideBarTest
{
protected:
    // Every test starts with the Preview panel open, so a second click on its tab closes it.
    PreviewMenuTest() { mouse().click (tab ("Preview")); }

    juce::TextButton& toggle (int index) { return *sideBar().previewMenu.buttons[index]; }

    juce::Array<bool> switches() const
    {
        // This order matches toggle indices 0, 1 and 2, so switches() and toggles() compare
        // element by element.
        return { controller->windowedPreview, controller->syphonOutput, controller->ndiOutput };
    }

    juce::Array<bool> toggles()
    {
        return { toggle (0).getToggleState(), toggle (1).getToggleState(), toggle (2).getToggleState() };
    }
};
}

TEST_F (PreviewMenuTest, EachToggleSetsItsSwitchAndThePreviewFollows)
{
    EXPECT_EQ (sideBar().previewMenu.getBounds(), juce::Rectangle<int> (0, 0, 135, 150));
    EXPECT_EQ (toggle (2).getBounds(), juce::Rectangle<int> (0, 100, 135, 50));

    mouse().click (toggle (1));
    EXPECT_EQ (switches(), juce::Array<bool> ({ false, true, false }));
    ASSERT_NE (controller->preview, nullptr);
    // Syphon alone needs the preview component but no window.
    EXPECT_EQ (controller->previewWindow, nullptr);
    EXPECT_EQ (controller->preview->getParentComponent(), &sideBar()) << "runs as a 1 x 1 child of the side bar";

    mouse().click (toggle (0));
    EXPECT_EQ (switches(), juce::Array<bool> ({ true, true, false }));
    EXPECT_NE (controller->previewWindow, nullptr);

    mouse().click (toggle (2));
    EXPECT_EQ (switches(), juce::Array<bool> ({ true, true, true }));
    EXPECT_EQ (toggles(), switches());

    // A file-menu command closes the window only.
    sideBar().fileMenu.buttons[4]->triggerClick();
    // Gives the command's work time to run before any dialog it opened is dismissed.
    pumpFor (50);
    closeDialogs();
    EXPECT_EQ (switches(), juce::Array<bool> ({ false, true, true }));
    EXPECT_EQ (controller->previewWindow, nullptr);
    EXPECT_EQ (toggles(), switches()) << "the toggles follow while the panel is closed";

    mouse().click (tab ("Preview"));
    mouse().click (toggle (1));
    mouse().click (toggle (2));
    // With the window and both outputs off, the controller drops the preview entirely.
    EXPECT_EQ (switches(), juce::Array<bool> ({ false, false, false }));
    EXPECT_EQ (controller->preview, nullptr);
}

TEST_F (PreviewMenuTest, OpeningThePanelShowsTheSwitches)
{
    mouse().click (tab ("Preview"));
    // These flags are set while the panel is closed, so reopening it must read them back.
    controller->windowedPreview = true;
    controller->ndiOutput = true;
    mouse().click (tab ("Preview"));
    EXPECT_EQ (toggles(), juce::Array<bool> ({ true, false, true }));
}
