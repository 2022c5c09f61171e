#pragma once

#include "controllers/TavrelController.h"
#include "inspector/FocalComponent.h"
#include "inspector/LookComponent.h"
#include "inspector/NumberEditor.h"
#include "inspector/PositionComponent.h"

/** The panel column at the right of the window: the look panel, the position panel
    while something is selected and the focal options while only focals are. It ends
    10 pixels below its last panel, and holds the Tab order of its number fields. */
class InspectorComponent : public juce::Component,
                           public TavrelController::Listener,
                           public NumberEditor::Traverser
{
public:
    InspectorComponent();
    ~InspectorComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    void onReset() override;
    void onStageSelectionChange() override;
    void onLookSelectionChange() override;
    void onToolChange() override;

    /** 140 while presets exist and the current look uses none of them (room for both rows), else 110. */
    int lookPanelHeight() const;
    /** 200 when every selected focal's look has a preset (room for the input area), else 170. */
    int focalPanelHeight() const;

    static constexpr int panelWidth = 350;
    static constexpr int positionPanelHeight = 260;
    static constexpr int gapBelow = 10;

    LookComponent lookPanel;
    PositionComponent positionPanel;
    FocalComponent focalPanel;

private:
    /** Lays the panels out again when the height rules give other heights now. */
    void followHeightRules();
    void setHeight (int height);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InspectorComponent)
};
