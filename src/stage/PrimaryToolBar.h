#pragma once

#include "controllers/TavrelController.h"
#include "look/BoldLabelLookAndFeel.h"
#include "look/SvgButton.h"
#include "stage/Seperator.h"
#include "stage/ZoomControlComponent.h"

/** The tool bar along the top of the window: zoom box, hand and magnet toggles,
    the document's name with its unsaved marker, and the inspector toggle. */
class PrimaryToolBar : public juce::Component,
                       public TavrelController::Listener
{
public:
    /** The bar's height in the main window; the side bar's panels open below it. */
    static constexpr int height = 50;

    PrimaryToolBar();
    ~PrimaryToolBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void onToolChange() override;
    void onFileChange() override;
    void onSaveStateChange (bool saved) override;

    juce::Label documentName;
    BoldLabelLookAndFeel labelLookAndFeel;
    SvgButton infoButton;
    SvgButton handButton;
    SvgButton magnetButton;
    SvgButton saveMarker;
    Seperator separator1;
    Seperator separator2;
    ZoomControlComponent zoomControl;

private:
    /** Twice the width of the name in the label's own font, rounded up. */
    int nameWidth();
    void placeMarker();
    bool snappingInEffect() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrimaryToolBar)
};
