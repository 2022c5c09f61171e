#pragma once

#include "controllers/TavrelController.h"
#include "inspector/LabeledComboBox.h"
#include "inspector/PointComponent.h"
#include "look/BoldItalicLabelLookAndFeel.h"
#include "look/BoldLabelLookAndFeel.h"
#include "look/SvgButton.h"

/** The top panel of the inspector: the current look's name, the buttons that step
    through the looks and add a focal, its input selection and its content size. */
class LookComponent : public juce::Component,
                      public TavrelController::Listener
{
public:
    LookComponent();
    ~LookComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void onStageSelectionChange() override;
    void onLookSelectionChange() override;
    void onReset() override;

    /** The largest content size the stage can hold in either direction. */
    static constexpr int largestContentSize = 92680;

    juce::Label nameField;
    SvgButton nextButton;
    SvgButton previousButton;
    SvgButton addFocalButton;
    LabeledComboBox inputSelectionRow;
    PointComponent contentSizeRow;
    BoldItalicLabelLookAndFeel labelLookAndFeel;
    BoldLabelLookAndFeel rowLookAndFeel;

private:
    void showNextLook();
    void showPreviousLook();
    void makeCurrent (int index);
    void rename();
    void switchInputSelection();
    void resizeContent (juce::int64 lookUid);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookComponent)
};
