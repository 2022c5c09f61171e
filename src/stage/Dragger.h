#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An invisible handle: reports press, drag and release to its listeners, with
    the events in its own coordinates. */
class Dragger : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onDragStart (Dragger* source, const juce::MouseEvent& e) = 0;
        virtual void onDrag (Dragger* source, const juce::MouseEvent& e) = 0;
        virtual void onDragEnd (const juce::MouseEvent& e) = 0;
    };

    Dragger() = default;
    ~Dragger() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::ListenerList<Listener> listeners;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Dragger)
};
