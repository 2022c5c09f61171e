/*
 * Lays out a column of tabs with at most one toggled on. Each tab event empties the panel holder;
 * turning a tab on switches the others off and puts its panel in the holder, whose size and
 * visibility fitPanelHolder takes from that panel. The holder joins the side bar's parent on the
 * first resized call. The Update tab never stays on, and the panels join the controller's
 * listeners on each reset.
 */
#include "sidebar/SideBarComponent.h"

#include "app/ApplicationInfo.h"
#include "look/BoldItalicLabelLookAndFeel.h"
#include "look/DialogManager.h"
#include "look/Icons.h"
#include "look/Palette.h"
#include "stage/PrimaryToolBar.h"

namespace
{
constexpr int tabHeight = 50;

}

const juce::String SideBarComponent::creditsMessage =
    "Quillmere lays looks of focals over the slices of a Resolume Arena output setup and "
    "computes the mapping data that its companion effect uses to show each look on the stage."
    "\r\n\r\n"
    "Icons: Font Awesome Free 5.15.4 by Fonticons, Inc. (https://fontawesome.com), licensed under "
    "CC BY 4.0. Fonts: Open Sans (SIL Open Font License 1.1).";

SideBarComponent::SideBarComponent()
    : heartButton (Icons::get ("heart").data, Icons::get ("heart").size)
{
    // The holder is not the side bar's child, so it does not inherit this look and feel and is
    // given it directly.
    lookAndFeel = std::make_unique<BoldItalicLabelLookAndFeel>();
    setLookAndFeel (lookAndFeel.get());
    panelHolder.setLookAndFeel (lookAndFeel.get());

    for (auto* label : { "File", "Guide", "Stage", "Looks", "Preview", "Update" })
    {
        auto* tab = new juce::TextButton (label, {});
        tab->setButtonText (label);
        tab->setClickingTogglesState (true);
        tab->addListener (this);
        addAndMakeVisible (tab);
        tabs.add (tab);
    }

    // These three panels can change size while shown; their moves and resizes refit the holder.
    looksList.addComponentListener (this);
    stageList.addComponentListener (this);
    backgroundGuide.addComponentListener (this);

    heartButton.normalColour = Palette::accentLight;
    heartButton.overColour = Palette::accentLight.brighter (0.1f);
    heartButton.onColour = Palette::text;
    heartButton.disabledColour = Palette::shade2;
    addAndMakeVisible (heartButton);
    heartButton.onClick = [this] { showCredits(); };

    // Clicks the File tab again after a menu choice, which turns it off and so empties the holder.
    fileMenu.onItemClicked = [this] { tabs.getFirst()->triggerClick(); };
}

SideBarComponent::~SideBarComponent()
{
    looksList.removeComponentListener (this);
    stageList.removeComponentListener (this);
    backgroundGuide.removeComponentListener (this);
    panelHolder.removeAllChildren();

    // The look and feel is the last member declared, so it is freed first; both components let go
    // of it here, before that happens.
    setLookAndFeel (nullptr);
    panelHolder.setLookAndFeel (nullptr);
}

void SideBarComponent::showCredits()
{
    DialogManager::getInstance()->show ("<3", creditsMessage, { "Awww..." });
}

//==============================================================================
void SideBarComponent::onReset()
{
    registerPanel (fileMenu);
    registerPanel (stageList);
    registerPanel (looksList);
    registerPanel (backgroundGuide);
    registerPanel (previewMenu);
}

void SideBarComponent::registerPanel (TavrelController::Listener& panel)
{
    // Adding a listener that is on the list already only sets its controller again.
    if (controller != nullptr)
        controller->addListener (&panel);
}

//==============================================================================
void SideBarComponent::buttonClicked (juce::Button* button)
{
    // Empties the holder on every tab event, counting down so the remaining indices stay valid.
    for (int i = panelHolder.getNumChildComponents(); --i >= 0;)
        panelHolder.removeChildComponent (i);

    const auto index = tabs.indexOf (static_cast<juce::TextButton*> (button));

    if (button->getToggleState())
    {
        // Switching a tab off with a notification runs this method again for it, which empties the
        // holder; the chosen panel is therefore added only after this loop.
        for (auto* tab : tabs)
            if (tab != button)
                tab->setToggleState (false, juce::sendNotification);

        juce::Component* panels[] = { &fileMenu, &backgroundGuide, &stageList, &looksList, &previewMenu };

        // Tabs 0 to 4 match the panels array in order; tab 5 is Update.
        if (juce::isPositiveAndBelow (index, 5))
        {
            panelHolder.addAndMakeVisible (panels[index]);

            // Opening Preview shows the current switches on its toggles.
            if (index == 4)
                previewMenu.showSwitches();
        }
        else if (index == 5)
        {
            if (controller != nullptr && controller->windowedPreview)
            {
                controller->windowedPreview = false;
                controller->updatePreview();
            }

            autoUpdater.check (false);
            // Untoggles Update without a notification, so this method does not run again and the
            // holder stays empty.
            button->setToggleState (false, juce::dontSendNotification);
        }
    }

    fitPanelHolder();
}

void SideBarComponent::componentMovedOrResized (juce::Component&, bool, bool)
{
    fitPanelHolder();
}

void SideBarComponent::fitPanelHolder()
{
    if (auto* panel = panelHolder.getChildComponent (0))
    {
        // The holder sits at an x equal to the side bar's width and just below the toolbar, in the
        // parent's coordinates, at the panel's own size.
        panelHolder.setBounds (getWidth(), PrimaryToolBar::height, panel->getWidth(), panel->getHeight());
        panelHolder.setVisible (true);
    }
    else
    {
        panelHolder.setVisible (false);
    }
}

//==============================================================================
void SideBarComponent::resized()
{
    // Added hidden: the holder shows only while it holds a panel.
    if (panelHolder.getParentComponent() == nullptr)
        if (auto* parent = getParentComponent())
            parent->addChildComponent (panelHolder);

    stageList.setMaxHeight (getHeight());
    looksList.setMaxHeight (getHeight());

    auto area = getLocalBounds();

    for (auto* tab : tabs)
        tab->setBounds (area.removeFromTop (tabHeight));

    // E.g. a bar 60 wide and 500 high: the six tabs take y 0 to 300, the strip runs from 450 to
    // 500, and the heart gets (16, 471, 18, 8).
    const auto strip = area.removeFromBottom (50);
    heartButton.setBounds (16, strip.getY() + 21, juce::jmax (getWidth() - 42, 0), juce::jmax (strip.getHeight() - 42, 0));

    fitPanelHolder();
}

void SideBarComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Palette::backgroundShades[1]);
    g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 5.0f);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::bold | juce::Font::italic));

    // The version text sits in the bottom 50 pixels, inset 10 at each side.
    const int textHeight = juce::jmin (getHeight(), 50);
    g.drawText ("v" + juce::String (ApplicationInfo::version),
                juce::Rectangle<int> (10, getHeight() - textHeight, juce::jmax (getWidth() - 20, 0), textHeight),
                juce::Justification::centredLeft, true);
}
