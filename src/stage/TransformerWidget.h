#pragma once

#include "stage/Dragger.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** Draws the selection frame and its handles over the stage and turns drags on the
    handles, and the arrow keys, into callbacks. It knows nothing of the items; all
    its coordinates are stage units (it covers the whole stage). */
class TransformerWidget : public juce::Component,
                          public Dragger::Listener
{
public:
    TransformerWidget();
    ~TransformerWidget() override;

    std::function<void()> onStart;
    std::function<void (juce::Point<int> offset)> onMove;
    std::function<void (juce::Point<int> delta)> onNudge;
    std::function<void (int handleIndex, float angle, int distance)> onScale;
    std::function<void (float angle)> onRotate;
    std::function<void()> onFinish;
    std::function<void (const juce::MouseEvent&)> onClick;

    juce::Rectangle<float> frame;           // the selection frame in its own coordinates
    juce::AffineTransform frameTransform;   // maps the frame onto the stage
    int handleSize = 15;                    // half a handle's side, stage units
    bool scalable = false;
    bool movable = false;
    bool rotatable = false;
    bool dragging = false;                  // the pointer moved since the handle's press
    bool panning = false;                   // the current press is a middle-button pan, chosen at the press

    Dragger moveHandle;
    Dragger rotateHandle;
    juce::OwnedArray<Dragger> scaleHandles; // 3 x 3 grid, row by row; the centre never shows

    juce::Point<int> dragCentre;
    bool showSnapLines = false;
    juce::Array<float> horizontalLines;     // stage y positions
    juce::Array<float> verticalLines;       // stage x positions
    int activeHandle = -1;
    juce::Colour handleColour;

    /** The nine grid points of the frame (row by row) and the rotation handle, on the stage. */
    juce::Array<juce::Point<float>> getHandlePoints() const;
    /** Places and shows the handles for the frame, the flags and the zoom. */
    void layoutHandles();
    /** Copies the lines and the flag; the caller repaints. */
    void setSnapLines (bool show, const juce::Array<float>& horizontalYs, const juce::Array<float>& verticalXs);
    /** Ends the handle gesture in progress without a finish or a click: its further
        drags and its release do nothing. A middle-button pan goes on. */
    void cancelGesture();
    /** Ends the handle gesture in progress as its release does (a gesture that changed
        something is finished), without a click: its further drags and its release do nothing. */
    void finishGesture();
    /** Shows or hides the frame and its handles. The widget itself stays visible over the
        stage: hiding it would repaint the whole stage it covers, where the frame drew only
        its outline and handles. Hidden, it draws nothing, takes no keys and is no element
        for assistive tools. */
    void setFrameShown (bool show);
    bool isFrameShown() const { return frameShown; }
    /** Whether a press on a handle is held: its drags and release are still to come. */
    bool gestureInProgress() const { return pressTaken; }

    /** Whether paint draws the snap lines (and the dragged handle) now: while dragging only. */
    bool linesDrawn() const { return showSnapLines && dragging; }
    /** Where paint draws now: the frame with its handles and the snap lines. */
    juce::RectangleList<int> paintedArea() const;
    /** Repaints what was drawn at the last call and what is drawn now, not the
        whole stage that the widget covers. */
    void repaintChanges();

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    void onDragStart (Dragger* source, const juce::MouseEvent& e) override;
    void onDrag (Dragger* source, const juce::MouseEvent& e) override;
    void onDragEnd (const juce::MouseEvent& e) override;

private:
    void updateHandleSize();
    juce::Rectangle<int> handleBounds (juce::Point<float> point) const;
    /** Places a handle on its point; one that goes hides before it moves. */
    void placeHandle (Dragger& handle, juce::Point<float> point, bool visible);
    void chooseActiveHandle (juce::Point<float> press);

    /** What paint drew as of the last repaintChanges. */
    struct Shown
    {
        bool valid = false;
        bool visible = false;
        juce::Rectangle<float> frame;
        juce::AffineTransform transform;
        int handleSize = 0;
        bool dragging = false, scalable = false, rotatable = false;
        int activeHandle = -1;
        bool lines = false;
        juce::Array<float> horizontal, vertical;
        juce::RectangleList<int> area;   // the frame's, with its handles
    };

    int repaintMargin() const;
    juce::RectangleList<int> frameArea() const;
    juce::Rectangle<int> lineStrip (bool horizontal, float at) const;

    Shown shown;
    bool frameShown = false;
    bool pressTaken = false;    // this gesture's press started here, not in a pan
    bool sentStep = false;      // this gesture sent a move, scale or rotate step
    bool forwardingDrag = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransformerWidget)
};
