#pragma once

#include "controllers/TavrelController.h"
#include "inspector/NumberComponent.h"
#include "inspector/PointComponent.h"
#include "look/BoldItalicLabelLookAndFeel.h"
#include "look/BoldLabelLookAndFeel.h"
#include "look/SvgButton.h"

#include <optional>

class TransformerManager;

/** The middle panel of the inspector: the stage selection as one frame (name,
    centre, top-left corner, size, scale and rotation), edited through the stage's
    selection transformer. Positions are relative to the stage centre. */
class PositionComponent : public juce::Component,
                          public TavrelController::Listener
{
public:
    PositionComponent();
    ~PositionComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void onStageSelectionChange() override;
    void onStageItemsChange() override;
    void onLookFocalsChange (Look* look, bool modified) override;
    void onToolChange() override;
    void onReset() override;

    juce::Label kindCaption;
    juce::Label nameField;
    juce::Label title;
    PointComponent centreRow;
    PointComponent topLeftRow;
    PointComponent sizeRow;
    PointComponent scaleRow;
    BoldLabelLookAndFeel labelLookAndFeel;
    juce::Label rotationLabel;
    NumberComponent rotationField;
    SvgButton resetButton;
    SvgButton linkButton;
    juce::Path bracket;
    BoldItalicLabelLookAndFeel captionLookAndFeel;

private:
    TransformerManager* transformer() const;
    /** The transformer when it holds something to edit; otherwise shows that it holds nothing. */
    TransformerManager* editableTransformer();
    void showValues (TransformerManager& t);
    void showName();

    void moveCentre();
    void moveTopLeft();
    void resize();
    void rescale();
    /** Scales the selection, or shows the row's values again when a factor is unusable. */
    void applyScale (PointComponent& row, juce::Point<float> factor);
    void rotate();
    void rotateSelection (TransformerManager& t, float angle);
    void toggleLink();
    void resetSlices();
    void renameFocal();

    /** The focal whose name is being edited, from the moment the editor opened. */
    std::optional<juce::int64> renamedUid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PositionComponent)
};
