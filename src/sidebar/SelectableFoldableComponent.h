#pragma once

#include "sidebar/FoldableComponent.h"
#include "sidebar/SliceButtonComponent.h"

/** A foldable entry of a list whose header is a list row. Starts folded. */
class SelectableFoldableComponent : public FoldableComponent
{
public:
    explicit SelectableFoldableComponent (const juce::String& name);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Folds as the base does, and always puts the header's fold button in step. */
    void setFolded (bool shouldBeFolded) override;

    SliceButtonComponent header;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectableFoldableComponent)
};
