#pragma once

#include "look/SvgButton.h"
#include "sidebar/DraggableButton.h"

#include <functional>
#include <memory>

/** One list row: a clickable, draggable name framed by lock and eye icons on
    the left and fold and remove icons on the right. It knows no model; its
    creator wires the callbacks and keeps the toggle states in step. */
class SliceButtonComponent : public juce::Component
{
public:
    explicit SliceButtonComponent (const juce::String& name);
    ~SliceButtonComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows a new name of the row's item (the component's name and the label). */
    void showName (const juce::String& name);

    std::function<void()> onLock;
    std::function<void()> onVisibility;
    std::function<void()> onSelect;
    std::function<void()> onPopup;
    std::function<void()> onRemove;
    std::function<void()> onFold;
    std::function<void (const juce::MouseEvent&)> onDrag;
    std::function<void()> onDragEnd;

    /** Shows the name; lets clicks through to the name button beneath. */
    juce::TextButton nameLabel;

    /** Takes the clicks and drags on the name; its toggle state is the row's highlight. */
    DraggableButton nameButton;

    std::unique_ptr<SvgButton> eyeButton;
    std::unique_ptr<SvgButton> lockButton;
    std::unique_ptr<SvgButton> removeButton;
    std::unique_ptr<SvgButton> foldButton;

private:
    void nameReleased (const juce::MouseEvent& e, bool rightClick);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliceButtonComponent)
};
