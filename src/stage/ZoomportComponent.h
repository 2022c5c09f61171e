#pragma once

#include "stage/ZoomableComponent.h"

#include <functional>
#include <memory>

/** Shows its content through a component transform (a uniform scale plus an
    offset): zooms about the pointer by wheel and Command with "=" or "-", fits the
    content on every resize, pans in pan mode (Space held, the hand tool or the
    middle button) and draws a rubber band on drags outside the content. The zoom is
    always the scale of the content's transform. */
class ZoomportComponent : public juce::Component,
                          public juce::KeyListener
{
public:
    ZoomportComponent();
    ~ZoomportComponent() override;

    /** Called with the zoom in force after every user zoom and every fit. */
    std::function<void (float)> onZoom;
    /** Called with the new pan mode whenever it is set. */
    std::function<void (bool)> onPanModeChange;

    std::unique_ptr<ZoomableComponent> content;
    juce::Point<int> lastPanOffset;           // part of the current pan drag already applied
    std::unique_ptr<juce::LookAndFeel_V4> lassoLookAndFeel;
    juce::TextButton lasso;
    bool panMode = false;
    bool contentTakesClicks = true;
    bool contentChildrenTakeClicks = true;
    bool panByMiddleButton = false;
    bool spaceHeld = false;                   // the space bar as last seen by keyStateChanged

    /** Takes ownership of the content, shows it and fits it. */
    void setContent (std::unique_ptr<ZoomableComponent> newContent);
    /** Zooms by factor about (px, py), a point in the content's untransformed parent
        coordinates; a step leaving the range (0.01, 10) is refused. */
    void zoomAround (bool notify, float factor, float px, float py);
    /** Zooms about the middle of the view; calls no callback. */
    void setZoom (float zoom);
    /** Centres the content and scales it so that its width takes 75 % of the
        view's width times factor. */
    void fitContent (float factor);
    /** Pan mode on shows the dragging hand and routes the content's clicks here. */
    void setPanMode (bool on, juce::Component* cursorOwner);
    /** The scale of the content's transform (1 without content). */
    float getZoom() const;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify (const juce::MouseEvent& e, float scaleFactor) override;

    bool keyPressed (const juce::KeyPress& key, juce::Component* originator) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originator) override;

private:
    juce::Point<float> pointerInContent (const juce::MouseEvent& e) const;
    void panStep (const juce::MouseEvent& e);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomportComponent)
};
