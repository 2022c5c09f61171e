#pragma once

#include "stage/StageItem.h"

/** An output slice on the stage: its outline filled in the accent colour, and
    its name while the pointer is over it or it is selected. */
class SliceStageItem : public StageItem
{
public:
    SliceStageItem() = default;

    void paint (juce::Graphics& g) override;

    /** The font of the name for an item of the given height: bold sans-serif at
        half the height, kept within 12 and 32. */
    static juce::Font nameFont (int itemHeight);

private:
    juce::Colour fillColour() const;
    /** The name, centred in the item, as an outline to fill. */
    juce::Path namePath (const juce::Font& font) const;
    /** The border's outline, made again only when the outline or the drawing scale changed. */
    const juce::Path& border (const juce::Path& outline, float scale);

    juce::Path borderOf;      // the outline the border was made from
    float borderScale = 0.0f; // and the drawing scale it was made for
    juce::Path borderPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliceStageItem)
};
