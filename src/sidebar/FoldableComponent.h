#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A container with a header strip and a content area below it. Its height
    follows its content: header only while folded, header plus content
    otherwise, capped at maxHeight (when above 0), in which case the content
    scrolls vertically. */
class FoldableComponent : public juce::Component,
                          public juce::ComponentListener
{
public:
    FoldableComponent();
    ~FoldableComponent() override;

    void resized() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    /** Folds or unfolds; an unchanged value does nothing. */
    virtual void setFolded (bool shouldBeFolded);

    /** Takes ownership of the new content and deletes the previous one; while a press
        on the previous one is in progress, it leaves at once, disabled, and is deleted
        once that press has been handled (see DeferredDeletion). */
    void setContentComponent (juce::Component* newContent);

    void setHeaderHeight (int newHeaderHeight);
    void setMaxHeight (int newMaxHeight);

    /** Called after the fold state changed. */
    std::function<void()> onFoldChange;

    int headerHeight = 60;
    juce::Label title;
    juce::Component* content = nullptr;
    juce::Viewport viewport;
    int maxHeight = 0;
    bool folded = false;

    /** Hides the view while many rows inside it change: each row that moves would
        otherwise ask the window system whether it shows. A view that a press is on
        stays shown, as hiding it would end that press; a row that had the keyboard
        focus and is still there has it again afterwards. */
    class HiddenWhileUpdating
    {
    public:
        explicit HiddenWhileUpdating (FoldableComponent& container);
        ~HiddenWhileUpdating();

    private:
        juce::Viewport& view;
        const bool hidden;
        juce::Component::SafePointer<juce::Component> focused;

        JUCE_DECLARE_NON_COPYABLE (HiddenWhileUpdating)
    };

protected:
    /** Sets the component's own height from the header, the content, the fold state and the cap. */
    void applyHeightRule();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FoldableComponent)
};
