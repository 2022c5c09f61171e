#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A text button that reports presses, drags and releases instead of clicking:
    it never goes down, never toggles itself and never fires onClick. Hovering
    still highlights it. While disabled it reports nothing. */
class DraggableButton : public juce::TextButton
{
public:
    DraggableButton();

    /** Called on every release, with whether the press was made with the right button. */
    std::function<void (const juce::MouseEvent&, bool rightClick)> onMouseUp;

    /** Called for every drag step. */
    std::function<void (const juce::MouseEvent&)> onDrag;

    /** Whether the last press was made with the right button. */
    bool rightClick = false;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableButton)
};
