#pragma once

#include "DialogComponent.h"

#include <memory>

/** A dialog with a progress bar over its message area. At most one exists at
    a time, held by `current` while it shows. */
class ProgressDialogComponent : public DialogComponent
{
public:
    ProgressDialogComponent (juce::String title, juce::String message, juce::StringArray buttonTexts);
    ~ProgressDialogComponent() override;

    void resized() override;

    /** Ends this dialog's modal state with the index and, when `current`
        holds it, deletes it. */
    void close (int buttonIndex) override;

    juce::Slider progressSlider;

    /** The progress dialog that is showing, if any. */
    static std::unique_ptr<ProgressDialogComponent> current;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressDialogComponent)
};
