/*
 * Builds the top tool bar and keeps its buttons and document name in step with the controller in
 * both directions. Clicks on the toggles write the inspector, panning and snapping flags into the
 * controller and call its toolsChanged callback. The listener callbacks push the controller's
 * panning, snapping, file name and save state back into the bar without notification, so no click
 * handler runs again. Nothing reaches the controller until one is set, and resized lays nothing
 * out before then. The layout runs left to right along one row, and each piece is cut from the
 * width still left.
 */
#include "stage/PrimaryToolBar.h"

#include "look/Icons.h"
#include "look/Palette.h"

#include <cmath>

namespace
{
// Every button gets the same four colours: normal, hovered, toggled on and disabled.
void styleButton (SvgButton& button)
{
    button.normalColour = Palette::accentLight;
    button.overColour = Palette::accentLight.brighter (0.1f);
    button.onColour = Palette::text;
    button.disabledColour = Palette::shade2;
}

// The piece of the remaining row that a tool asks for: as wide as asked or what is left.
int take (int& x, int& remaining, int wanted)
{
    // A negative request counts as zero, and a piece never runs past what is left. With 30 pixels
    // left and 110 asked, the piece is 30 wide and remaining drops to 0.
    const int width = juce::jmin (remaining, juce::jmax (wanted, 0));
    const int start = x;
    x += width;
    remaining -= width;
    // Returns where the piece starts; x has already moved past it.
    return start;
}

// The width that take would hand out, found without moving along the row, so a size can be known
// before the piece is taken.
int takeWidth (int remaining, int wanted) { return juce::jmin (remaining, juce::jmax (wanted, 0)); }
}

PrimaryToolBar::PrimaryToolBar()
    : infoButton (Icons::get ("info-circle").data, Icons::get ("info-circle").size),
      handButton (Icons::get ("hand-paper").data, Icons::get ("hand-paper").size),
      magnetButton (Icons::get ("magnet").data, Icons::get ("magnet").size),
      saveMarker (Icons::get ("save").data, Icons::get ("save").size)
{
    documentName.setLookAndFeel (&labelLookAndFeel);
    addAndMakeVisible (documentName);

    for (auto* button : { &infoButton, &handButton, &magnetButton, &saveMarker })
        styleButton (*button);

    // The inspector and magnet start on and the hand starts off. dontSendNotification keeps these
    // initial states from running any click handler.
    infoButton.setClickingTogglesState (true);
    infoButton.setToggleState (true, juce::dontSendNotification);
    handButton.setClickingTogglesState (true);
    magnetButton.setClickingTogglesState (true);
    magnetButton.setToggleState (true, juce::dontSendNotification);

    infoButton.onClick = [this]
    {
        // Ignored until a controller is attached. Unlike the other two toggles, the inspector flag
        // is written and announced even when it did not change.
        if (controller == nullptr)
            return;
        controller->showInspector = infoButton.getToggleState();
        if (controller->toolsChanged)
            controller->toolsChanged();
    };
    handButton.onClick = [this]
    {
        // Only a real change is written, so a click that matches the controller's state does not
        // fire toolsChanged.
        if (controller == nullptr || controller->panning == handButton.getToggleState())
            return;
        controller->panning = handButton.getToggleState();
        if (controller->toolsChanged)
            controller->toolsChanged();
    };
    magnetButton.onClick = [this]
    {
        // Compared with the snapping in effect (the stored flag inverted while Control is held),
        // because that is what onToolChange shows on the button.
        if (controller == nullptr || snappingInEffect() == magnetButton.getToggleState())
            return;
        controller->snapping = magnetButton.getToggleState();
        if (controller->toolsChanged)
            controller->toolsChanged();
    };

    addAndMakeVisible (infoButton);
    addAndMakeVisible (handButton);
    addAndMakeVisible (magnetButton);
    // The unsaved marker starts hidden; onSaveStateChange shows it.
    addChildComponent (saveMarker);
    addAndMakeVisible (separator1);
    addAndMakeVisible (separator2);
    addAndMakeVisible (zoomControl);
}

PrimaryToolBar::~PrimaryToolBar()
{
    // labelLookAndFeel is declared after documentName, so it is destroyed first; the label has to
    // let go of it before that happens.
    documentName.setLookAndFeel (nullptr);
}

bool PrimaryToolBar::snappingInEffect() const
{
    // Holding Control inverts the stored flag: stored on with Control down means snapping is off.
    // This needs a controller.
    return controller->snapping != juce::ModifierKeys::currentModifiers.isCtrlDown();
}

int PrimaryToolBar::nameWidth()
{
    // The label's own font: measuring in a face the system lacks gives nothing.
    const auto font = labelLookAndFeel.getLabelFont (documentName);
    // A name measuring 40.3 pixels gives 2 * 41 = 82.
    return 2 * (int) std::ceil (font.getStringWidthFloat (documentName.getText()));
}

void PrimaryToolBar::placeMarker()
{
    // Just right of the name's right edge, at a fixed offset from the bar's top, 30 by 20.
    saveMarker.setBounds (documentName.getRight(), 16, 30, 20);
}

void PrimaryToolBar::onToolChange()
{
    // Set without notification, so the click handlers do not write the same state back to the
    // controller.
    handButton.setToggleState (controller->panning, juce::dontSendNotification);
    magnetButton.setToggleState (snappingInEffect(), juce::dontSendNotification);
}

void PrimaryToolBar::onFileChange()
{
    documentName.setText (controller->currentFile.getFileNameWithoutExtension(), juce::dontSendNotification);
    // The label is sized to the new name, and the marker then follows its new right edge.
    documentName.setSize (nameWidth(), documentName.getHeight());
    placeMarker();
}

void PrimaryToolBar::onSaveStateChange (bool saved)
{
    // Shown only while there are unsaved changes. It is placed again because the name may have
    // changed width since it was last placed.
    saveMarker.setVisible (! saved);
    placeMarker();
}

void PrimaryToolBar::paint (juce::Graphics& g)
{
    // With no shades defined, nothing is painted.
    if (! Palette::backgroundShades.isEmpty())
        g.fillAll (Palette::backgroundShades[0]);
}

void PrimaryToolBar::resized()
{
    // The zoom control is registered from here, which needs the controller.
    if (controller == nullptr)
        return;

    // A 5-pixel margin on every side; both sizes clamp at zero for a bar under 10 pixels.
    const int areaW = juce::jmax (getWidth() - 10, 0);
    const int areaH = juce::jmax (getHeight() - 10, 0);
    int x = 5;
    int rem = areaW;

    // Leaves the first 120 pixels of the row empty. At a width of 800 and a height of 50 the
    // pieces go: zoom box at 125, separator at 255, hand at 268, magnet at 308, second separator
    // at 360, name at 373.
    take (x, rem, 120);

    const int zoomW = takeWidth (rem, 110);
    zoomControl.setBounds (take (x, rem, zoomW), 5, zoomW, areaH);
    // Registered again on every layout, once the controller exists.
    controller->addListener (&zoomControl);

    take (x, rem, 20);
    const int sep1W = takeWidth (rem, 1);
    separator1.setBounds (take (x, rem, sep1W), 10, sep1W, juce::jmax (areaH, 10) - 10);

    take (x, rem, 12);
    const int handW = takeWidth (rem, areaH);
    // Hand and magnet are square: each is as wide as the area is tall, and jmax keeps the height
    // from going negative.
    handButton.setBounds (take (x, rem, handW), 15, handW, juce::jmax (areaH, 20) - 20);
    const int magnetW = takeWidth (rem, areaH);
    magnetButton.setBounds (take (x, rem, magnetW), 15, magnetW, juce::jmax (areaH, 20) - 20);

    take (x, rem, 12);
    const int sep2W = takeWidth (rem, 1);
    separator2.setBounds (take (x, rem, sep2W), 10, sep2W, juce::jmax (areaH, 10) - 10);

    take (x, rem, 12);
    // The label overhangs the area by a sixth of its height above and below. An areaH of 40 gives
    // an overhang of 6, and a label 52 tall starting at y = -2.
    const int overhang = areaH / 6;
    // The label's font follows its height, so size it first and measure after.
    documentName.setBounds (x, 4 - overhang, 0, areaH + 2 * overhang);
    // Measured only after the height above is set, since the font depends on it; the width is then
    // capped by what is left of the row.
    const int nameW = takeWidth (rem, nameWidth());
    documentName.setBounds (take (x, rem, nameW), 4 - overhang, nameW, areaH + 2 * overhang);

    // Placed only after the label has its final bounds, so the marker sits on the label's new
    // right edge.
    placeMarker();

    const int infoW = takeWidth (rem, areaH);
    // Set against the right end of the area, outside the left-to-right run. Its width is still
    // capped by what the run left over.
    infoButton.setBounds (5 + areaW - infoW, 10, infoW, juce::jmax (areaH, 10) - 10);
}
