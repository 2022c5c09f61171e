#include "stage/TransformerWidget.h"

#include <cmath>

namespace
{
constexpr float screenHandleSize = 15.0f;

/** Truncation toward zero that stays defined for values an int cannot hold. */
int truncated (float v)
{
    if (! std::isfinite (v))
        return 0;
    return (int) juce::jlimit (-1.0e9f, 1.0e9f, v);
}

juce::Point<float> mapped (const juce::AffineTransform& t, float x, float y)
{
    t.transformPoint (x, y);
    return { x, y };
}
} // namespace

TransformerWidget::TransformerWidget()
{
    setInterceptsMouseClicks (false, true);

    // Shown or not, the widget stays visible: setFrameShown hides what it draws, and
    // hides the widget from assistive tools, which list what is visible.
    setVisible (true);
    setAccessible (frameShown);

    handleColour = getLookAndFeel().findColour (juce::TextEditor::backgroundColourId).brighter (0.12f);

    addChildComponent (moveHandle);
    addChildComponent (rotateHandle);
    moveHandle.listeners.add (this);
    rotateHandle.listeners.add (this);

    for (int i = 0; i < 9; ++i)
    {
        auto* handle = scaleHandles.add (new Dragger());
        addChildComponent (handle);
        handle->listeners.add (this);
    }
}

TransformerWidget::~TransformerWidget()
{
    moveHandle.listeners.remove (this);
    rotateHandle.listeners.remove (this);
    for (auto* handle : scaleHandles)
        handle->listeners.remove (this);
}

void TransformerWidget::updateHandleSize()
{
    const auto stage = getParentComponent() != nullptr ? getParentComponent()->getTransform()
                                                       : juce::AffineTransform();
    const auto size = screenHandleSize / std::sqrt (std::abs (stage.getDeterminant()));

    // Handles stay at least one unit wide however far in the stage is zoomed.
    handleSize = juce::jmax (1, truncated (size));
}

juce::Array<juce::Point<float>> TransformerWidget::getHandlePoints() const
{
    const auto& t = frameTransform;
    const float x = frame.getX(), y = frame.getY(), w = frame.getWidth(), h = frame.getHeight();

    juce::Array<juce::Point<float>> points;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            points.add (mapped (t, x + w * (float) column / 2.0f, y + h * (float) row / 2.0f));

    // The frame's scale along its half diagonal keeps the rotation handle the same
    // distance above the frame on screen; a frame without area measures it by the
    // transform's area instead, and a degenerate transform counts as scale 1.
    const auto halfDiagonal = juce::Point<float> (w / 2.0f, h / 2.0f).getDistanceFromOrigin();
    auto scale = halfDiagonal > 0.0f ? points[4].getDistanceFrom (points[0]) / halfDiagonal
                                     : std::sqrt (std::abs (t.getDeterminant()));
    if (! std::isfinite (scale) || scale <= 0.0f)
        scale = 1.0f;

    const auto d = 2.5f * (float) handleSize / scale;
    points.add (mapped (t, frame.expanded (d).getCentreX(), y - d));
    return points;
}

juce::Rectangle<int> TransformerWidget::handleBounds (juce::Point<float> point) const
{
    return { truncated (point.x) - handleSize, truncated (point.y) - handleSize, 2 * handleSize, 2 * handleSize };
}

void TransformerWidget::layoutHandles()
{
    const bool showMove = frameShown && movable;

    // A handle that goes hides before it moves: moving a showing one asks the window
    // system whether the window is minimised.
    if (! showMove)
        moveHandle.setVisible (false);

    moveHandle.setTransform ({});
    moveHandle.setBounds (juce::roundToInt (frame.getX()), juce::roundToInt (frame.getY()),
                          juce::roundToInt (frame.getWidth()), juce::roundToInt (frame.getHeight()));
    if (! frameTransform.isSingularity())
        moveHandle.setTransform (frameTransform);
    moveHandle.setVisible (showMove);

    updateHandleSize();
    const auto points = getHandlePoints();

    placeHandle (rotateHandle, points[9], frameShown && rotatable && movable);

    for (int i = 0; i < scaleHandles.size(); ++i)
        placeHandle (*scaleHandles[i], points[i], frameShown && scalable && i != 4);
}

void TransformerWidget::placeHandle (Dragger& handle, juce::Point<float> point, bool visible)
{
    if (! visible)
        handle.setVisible (false);

    handle.setBounds (handleBounds (point));
    handle.setVisible (visible);
}

void TransformerWidget::setSnapLines (bool show, const juce::Array<float>& horizontalYs, const juce::Array<float>& verticalXs)
{
    showSnapLines = show;
    horizontalLines = horizontalYs;
    verticalLines = verticalXs;
}

void TransformerWidget::setFrameShown (bool show)
{
    if (show == frameShown)
        return;

    frameShown = show;
    setWantsKeyboardFocus (show);
    setAccessible (show);

    // The keys go where they went when a hidden component gave them away: to the stage,
    // or the first one up from it that takes them. Let go of first: a parent keeps the
    // focus where a showing child holds it, which would leave the keys nowhere.
    if (! show && hasKeyboardFocus (true))
    {
        giveAwayKeyboardFocus();

        if (auto* parent = getParentComponent())
            parent->grabKeyboardFocus();
    }

    layoutHandles();
}

void TransformerWidget::cancelGesture()
{
    pressTaken = false;
    sentStep = false;
    dragging = false;
    activeHandle = -1;
    setSnapLines (false, {}, {});
    repaintChanges();
}

void TransformerWidget::finishGesture()
{
    if (! pressTaken)
        return;

    const bool moved = sentStep;
    cancelGesture();

    if (moved && onFinish)
        onFinish();
}

int TransformerWidget::repaintMargin() const
{
    // A few screen pixels of slack for the stroke's corners and the edge smoothing.
    return handleSize / 5 + 2;
}

juce::RectangleList<int> TransformerWidget::frameArea() const
{
    juce::RectangleList<int> area;

    if (! frameShown)
        return area;

    const auto margin = repaintMargin();

    juce::Path outline;
    outline.addRectangle (frame);
    outline.applyTransform (frameTransform);

    // Only what lies on the widget is painted: a frame reaching far beyond it (as far as
    // floats go) becomes whole units only once it is cut to the widget.
    const auto frameBox = outline.getBounds().getIntersection (getLocalBounds().toFloat().expanded ((float) margin));

    if (frameBox.isFinite())
        area.add (frameBox.getSmallestIntegerContainer().expanded (margin));

    for (auto p : getHandlePoints())
        if (std::isfinite (p.x) && std::isfinite (p.y))
            area.add (handleBounds (p).expanded (margin));

    // The active handle's dot is drawn at the stage origin when there is none.
    if (linesDrawn())
        area.add (juce::Rectangle<int> (-handleSize, -handleSize, 2 * handleSize, 2 * handleSize).expanded (margin));

    area.clipTo (getLocalBounds());
    return area;
}

juce::Rectangle<int> TransformerWidget::lineStrip (bool horizontal, float at) const
{
    const auto margin = repaintMargin();
    const auto strip = horizontal ? juce::Rectangle<int> (0, truncated (at) - margin, getWidth(), 1 + 2 * margin)
                                  : juce::Rectangle<int> (truncated (at) - margin, 0, 1 + 2 * margin, getHeight());
    return strip.getIntersection (getLocalBounds());
}

juce::RectangleList<int> TransformerWidget::paintedArea() const
{
    auto area = frameArea();

    if (frameShown && linesDrawn())
    {
        for (auto y : horizontalLines)
            area.add (lineStrip (true, y));
        for (auto x : verticalLines)
            area.add (lineStrip (false, x));
    }

    return area;
}

void TransformerWidget::repaintChanges()
{
    // Lines set but not drawn (outside a drag) count as not shown: the drag that draws
    // them next must repaint them across the stage.
    Shown now { true, frameShown, frame, frameTransform, handleSize, dragging, scalable, rotatable,
                activeHandle, linesDrawn(), {}, {}, frameArea() };

    if (now.visible && now.lines)
    {
        now.horizontal = horizontalLines;
        now.vertical = verticalLines;
    }

    // The frame and its handles, where anything about them changed.
    const bool frameChanged = ! shown.valid || now.visible != shown.visible || now.frame != shown.frame
                              || now.transform != shown.transform || now.handleSize != shown.handleSize
                              || now.dragging != shown.dragging || now.scalable != shown.scalable
                              || now.rotatable != shown.rotatable || now.activeHandle != shown.activeHandle
                              || now.lines != shown.lines;

    if (frameChanged)
    {
        for (auto r : shown.area)
            repaint (r);
        for (auto r : now.area)
            repaint (r);
    }

    // A snap line that stays where it was is left alone: it crosses the whole stage.
    const auto repaintLinesNotIn = [this] (const juce::Array<float>& lines, const juce::Array<float>& others, bool horizontal)
    {
        for (auto at : lines)
            if (! others.contains (at))
                repaint (lineStrip (horizontal, at));
    };

    repaintLinesNotIn (shown.horizontal, now.horizontal, true);
    repaintLinesNotIn (now.horizontal, shown.horizontal, true);
    repaintLinesNotIn (shown.vertical, now.vertical, false);
    repaintLinesNotIn (now.vertical, shown.vertical, false);

    shown = std::move (now);
}

void TransformerWidget::paint (juce::Graphics& g)
{
    if (! frameShown)
        return;

    updateHandleSize();
    const auto points = getHandlePoints();

    juce::Path outline;
    outline.addRectangle (frame);
    outline.applyTransform (frameTransform);
    g.setColour (findColour (juce::TextEditor::focusedOutlineColourId));
    g.strokePath (outline, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const auto diameter = 2.0f * (float) handleSize;
    auto circle = [&] (juce::Point<float> p)
    {
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (p));
    };

    if (! dragging)
    {
        g.setColour (handleColour);
        for (int i = 0; i < 9 && scalable; ++i)
            if (i != 4)
                circle (points[i]);
        if (rotatable)
            circle (points[9]);
    }

    if (linesDrawn())
    {
        g.setColour (juce::Colours::white);
        if (getWidth() > 0 && getHeight() > 0)
        {
            for (auto y : horizontalLines)
                g.fillRect (0, truncated (y), getWidth(), 1);
            for (auto x : verticalLines)
                g.fillRect (truncated (x), 0, 1, getHeight());
        }
        circle (juce::isPositiveAndBelow (activeHandle, points.size()) ? points[activeHandle] : juce::Point<float>());
    }
}

bool TransformerWidget::keyPressed (const juce::KeyPress& key)
{
    if (! frameShown)
        return false;

    juce::Point<int> direction;
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey)         direction = { 0, -1 };
    else if (code == juce::KeyPress::downKey)  direction = { 0, 1 };
    else if (code == juce::KeyPress::leftKey)  direction = { -1, 0 };
    else if (code == juce::KeyPress::rightKey) direction = { 1, 0 };
    else return false;

    const bool shiftOnly = key.getModifiers().withoutMouseButtons() == juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto delta = direction * (shiftOnly ? 10 : 1);

    juce::Component::SafePointer<TransformerWidget> self (this);
    if (onNudge)
        onNudge (delta);
    if (self != nullptr && onFinish)
        onFinish();
    return true;
}

void TransformerWidget::chooseActiveHandle (juce::Point<float> press)
{
    const auto points = getHandlePoints();
    auto best = points[0].getDistanceFrom (points[8]);

    for (int i = 0; i < points.size(); ++i)
    {
        const auto distance = press.getDistanceFrom (points[i]);
        if (distance < best)
        {
            best = distance;
            activeHandle = i;
        }
    }
}

void TransformerWidget::onDragStart (Dragger* source, const juce::MouseEvent& e)
{
    pressTaken = false;
    sentStep = false;
    dragging = false;
    panning = e.mods.isMiddleButtonDown();

    if (panning)
    {
        if (auto* parent = getParentComponent())
            parent->mouseDown (e.getEventRelativeTo (parent));
        return;
    }

    pressTaken = true;
    const auto b = source->getBounds();
    dragCentre = { b.getX() + b.getWidth() / 2, b.getY() + b.getHeight() / 2 };
    chooseActiveHandle (e.getEventRelativeTo (this).getPosition().toFloat());

    if (onStart)
        onStart();
}

void TransformerWidget::onDrag (Dragger* source, const juce::MouseEvent& e)
{
    // The press chose pan or move: the buttons an event carries later change neither.
    if (panning)
    {
        // The stage hands moves to the handles: an event handed back must not go round.
        if (forwardingDrag)
            return;

        const juce::ScopedValueSetter<bool> forwarding (forwardingDrag, true);
        if (auto* parent = getParentComponent())
            parent->mouseDrag (e.getEventRelativeTo (parent));
        return;
    }

    if (! pressTaken)
        return;

    dragging = e.mouseWasDraggedSinceMouseDown();
    if (! dragging)
        return;

    const auto offset = (e.position - e.mouseDownPosition).roundToInt();

    if (source == &moveHandle)
    {
        sentStep = true;
        if (onMove)
            onMove (offset);
    }
    else if (source == &rotateHandle)
    {
        const auto c = getHandlePoints()[4];
        const auto q = (dragCentre + offset).toFloat();
        sentStep = true;
        if (onRotate)
            onRotate (std::atan2 (q.x - c.x, c.y - q.y));
    }
    else if (const int index = scaleHandles.indexOf (source); index >= 0)
    {
        // The drag vector from the press, not from the handle's centre: a press off
        // the centre must not flip the direction or add a stray component.
        const auto ev = e.getEventRelativeTo (this);
        const auto v = ev.position - ev.mouseDownPosition;
        sentStep = true;
        if (onScale)
            onScale (index, std::atan2 (-v.x, v.y), juce::roundToInt (v.getDistanceFromOrigin()));
    }
}

void TransformerWidget::onDragEnd (const juce::MouseEvent& e)
{
    dragging = false;

    if (panning)
    {
        // The press went to the stage's pan, so the release ends it there.
        panning = false;
        if (auto* parent = getParentComponent())
            parent->mouseUp (e.getEventRelativeTo (parent));
        return;
    }

    if (! pressTaken)
        return;

    pressTaken = false;
    const bool moved = sentStep;
    sentStep = false;

    // One test decides: a gesture that changed something is finished, one that
    // changed nothing was a click.
    juce::Component::SafePointer<TransformerWidget> self (this);
    if (moved)
    {
        if (onFinish)
            onFinish();
    }
    else if (onClick)
    {
        onClick (e);
    }

    if (self == nullptr)
        return;

    setSnapLines (false, {}, {});
    activeHandle = -1;
    repaintChanges();
}
