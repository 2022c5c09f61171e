#pragma once

#include "controllers/TavrelController.h"
#include "inspector/LabeledComboBox.h"
#include "look/BoldLabelLookAndFeel.h"

/** The options of the selected focals: arrangement, flip, coverage rule, extension
    and, when the selection allows it, the input area from the look's preset. */
class FocalComponent : public juce::Component,
                       public TavrelController::Listener
{
public:
    FocalComponent();
    ~FocalComponent() override;

    void onStageSelectionChange() override;
    void onReset() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label titleLabel;
    BoldLabelLookAndFeel lookAndFeel;
    LabeledComboBox arrangeBox;
    LabeledComboBox flipBox;
    LabeledComboBox coverBox;
    LabeledComboBox extendBox;
    LabeledComboBox inputAreaBox;

private:
    struct SelectedFocals
    {
        juce::Array<FocalSlice*> focals;
        juce::Array<Look*> owners;      // the look of each focal
        juce::StringArray presetNames;  // one entry per focal whose look has a preset
    };

    SelectedFocals collectSelectedFocals() const;
    /** The selected focals again, found by uid: the model may have been rebuilt. */
    juce::Array<FocalSlice*> findFocals (const juce::Array<juce::int64>& uids) const;
    void showInputArea (const SelectedFocals& selection);
    void connectCallbacks (const SelectedFocals& selection);
    void applyInputArea (const juce::Array<juce::int64>& uids, const juce::String& preset, int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocalComponent)
};
