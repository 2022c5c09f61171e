/*
 * Holds one zoomable content child and zooms and pans it by changing its transform, not its
 * bounds, and reads the zoom back from that transform. Wheel, pinch and Command with = or - scale
 * around the pointer and notify both the content and onZoom, while setZoom scales around the
 * view's middle without notifying. A plain drag draws a lasso that is handed to the content as a
 * rubber band on release. In pan mode, entered by holding Space or for one middle-button gesture,
 * drags translate the content instead and the content's clicks are turned off so this view
 * receives them. Resizing refits the content.
 */
#include "stage/ZoomportComponent.h"

#include <cmath>

namespace
{
constexpr float minimumZoom = 0.01f;
constexpr float maximumZoom = 10.0f;

// The square root of the absolute determinant is the uniform scale: scale (2, 2) has determinant
// 4, giving 2.
float scaleOf (const juce::AffineTransform& t)
{
    return std::sqrt (std::abs (t.getDeterminant()));
}
} // namespace

ZoomportComponent::ZoomportComponent()
{
    lassoLookAndFeel = std::make_unique<juce::LookAndFeel_V4>();
    lassoLookAndFeel->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);

    lasso.setLookAndFeel (lassoLookAndFeel.get());
    lasso.setAlpha (0.5f);
    addChildComponent (lasso);
}

ZoomportComponent::~ZoomportComponent()
{
    // Detaches the lasso from the look and feel this component owns.
    lasso.setLookAndFeel (nullptr);
}

void ZoomportComponent::setContent (std::unique_ptr<ZoomableComponent> newContent)
{
    if (content != nullptr)
        removeChildComponent (content.get());

    content = std::move (newContent);

    if (content != nullptr)
    {
        addAndMakeVisible (*content);
        // The content's own click settings are saved so that leaving pan mode can restore them.
        content->getInterceptsMouseClicks (contentTakesClicks, contentChildrenTakeClicks);
    }

    fitContent (1.0f);
    lasso.toFront (false);
}

float ZoomportComponent::getZoom() const
{
    return content != nullptr ? scaleOf (content->getTransform()) : 1.0f;
}

void ZoomportComponent::zoomAround (bool notify, float factor, float px, float py)
{
    if (content == nullptr)
        return;

    // The scale comes before the current transform and is about a point in the content's
    // untransformed coordinates, so the point under the pointer keeps its place on screen.
    const auto next = juce::AffineTransform::scale (factor, factor, px, py).followedBy (content->getTransform());
    const auto s = scaleOf (next);

    // Outside the range the step is refused, not clamped.
    if (s > minimumZoom && s < maximumZoom)
        content->setTransform (next);

    if (notify)
    {
        content->zoomChanged();
        if (onZoom)
            onZoom (getZoom());
    }

    repaint();
}

void ZoomportComponent::setZoom (float zoom)
{
    if (content == nullptr)
        return;

    const auto middle = juce::Point<int> (getWidth() / 2, getHeight() / 2).toFloat();
    // Adding the position turns the local point into the untransformed coordinates that zoomAround
    // scales about.
    const auto p = content->getLocalPoint (this, middle) + content->getPosition().toFloat();
    // The factor is the ratio to the current zoom, so going from 0.5 to 2 scales by 4; with notify
    // false neither the content nor onZoom hears of it.
    zoomAround (false, zoom / getZoom(), p.x, p.y);
}

void ZoomportComponent::fitContent (float factor)
{
    if (content == nullptr || content->getWidth() < 1 || content->getHeight() < 1)
        return;

    // Only widths count: a content 1000 wide in a view 600 wide at factor 1 gets 600 / 1000 * 0.75
    // = 0.45.
    const float s = ((float) getWidth() / (float) content->getWidth()) * factor * 0.75f;
    if (s == 0.0f)
        return;

    // The transform is cleared first so that centring works on the plain bounds; the scale is then
    // taken about that centre, which keeps the content centred.
    content->setTransform ({});
    content->setCentreRelative (0.5f, 0.5f);
    const auto b = content->getBounds();
    content->setTransform (juce::AffineTransform::scale (s, s, (float) (b.getX() + b.getWidth() / 2),
                                                               (float) (b.getY() + b.getHeight() / 2)));
    if (onZoom)
        onZoom (s);
}

void ZoomportComponent::setPanMode (bool on, juce::Component* cursorOwner)
{
    juce::ignoreUnused (cursorOwner);
    panMode = on;

    // The cursor shows where the pointer is: over the view, whose content lets
    // the clicks through in pan mode. A cursor set on an owner above never shows.
    setMouseCursor (on ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);

    if (content != nullptr)
    {
        if (on)
            content->setInterceptsMouseClicks (false, false);
        else
            content->setInterceptsMouseClicks (contentTakesClicks, contentChildrenTakeClicks);
    }

    if (onPanModeChange)
        onPanModeChange (panMode);
    repaint();
}

void ZoomportComponent::resized()
{
    fitContent (1.0f);
}

juce::Point<float> ZoomportComponent::pointerInContent (const juce::MouseEvent& e) const
{
    // Gives the same untransformed coordinates that setZoom uses.
    return e.getEventRelativeTo (content.get()).position + content->getPosition().toFloat();
}

void ZoomportComponent::mouseDown (const juce::MouseEvent& e)
{
    if (content == nullptr)
        return;

    // A middle press turns pan mode on for this gesture only; mouseUp turns it off again through
    // panByMiddleButton.
    if (e.mods.isMiddleButtonDown())
    {
        panByMiddleButton = true;
        setPanMode (true, e.originalComponent);
    }

    const auto ec = e.getEventRelativeTo (content.get());
    // At the press the offset is zero, so the first pan step starts from nothing.
    lastPanOffset = (ec.position - ec.mouseDownPosition).roundToInt();
}

void ZoomportComponent::panStep (const juce::MouseEvent& e)
{
    const auto ec = e.getEventRelativeTo (content.get());
    const auto offset = (ec.position - ec.mouseDownPosition).roundToInt();
    // The offset from the press grows over the drag, so only its change since the last step is
    // applied: offsets 3 then 7 move the content by 3 and then by 4, in the content's own units.
    const auto delta = offset - lastPanOffset;

    content->setTransform (juce::AffineTransform::translation ((float) delta.x, (float) delta.y)
                               .followedBy (content->getTransform()));
    repaint();
    lastPanOffset = offset;
}

void ZoomportComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (content == nullptr)
        return;

    if (panMode)
    {
        if (lasso.isVisible())
            lasso.setVisible (false);
        panStep (e);
        return;
    }

    if (! lasso.isVisible())
        lasso.setVisible (true);

    const auto ev = e.getEventRelativeTo (this);
    // The lasso lives in this view's coordinates; taking the minimum corner and absolute sizes
    // keeps the width and height positive when dragging up or left.
    const auto start = ev.mouseDownPosition.roundToInt();
    const auto now = ev.getPosition();
    lasso.setBounds (juce::jmin (start.x, now.x), juce::jmin (start.y, now.y),
                     std::abs (now.x - start.x), std::abs (now.y - start.y));
}

void ZoomportComponent::mouseUp (const juce::MouseEvent& e)
{
    if (content == nullptr)
        return;

    if (panMode)
    {
        panStep (e);
        if (panByMiddleButton)
        {
            panByMiddleButton = false;
            setPanMode (false, e.originalComponent);
        }
        return;
    }

    if (lasso.isVisible())
    {
        // The lasso's bounds are mapped through the content's transform into its own coordinates
        // before they are handed over.
        const auto area = content->getLocalArea (this, lasso.getBounds());
        lasso.setVisible (false);
        content->selectArea (area, e.mods);
    }
}

void ZoomportComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (content == nullptr)
        return;

    const auto p = pointerInContent (e);
    // The factor is deltaY plus 1, limited to 0.5 to 1.5: a deltaY of 0.1 zooms by 1.1, and any
    // deltaY of 0.5 or more steps by 1.5.
    zoomAround (true, juce::jlimit (0.5f, 1.5f, wheel.deltaY + 1.0f), p.x, p.y);
}

void ZoomportComponent::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    if (content == nullptr)
        return;

    const auto p = pointerInContent (e);
    zoomAround (true, scaleFactor, p.x, p.y);
}

bool ZoomportComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Mouse buttons are stripped so that a held button does not spoil the match; the exact
    // comparisons below mean that Command+Alt+= is no zoom.
    const auto mods = key.getModifiers().withoutMouseButtons();
    const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    const auto commandShift = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    const auto code = key.getKeyCode();

    // Where "=" needs Shift on the keyboard layout, Command+Shift+"=" zooms in as well.
    const bool zoomIn = code == '=' && (mods == command || mods == commandShift);
    const bool zoomOut = code == '-' && mods == command;

    if (! zoomIn && ! zoomOut)
        return false;

    if (content != nullptr)
    {
        // Keys zoom around the pointer's current screen position, converted into the same
        // coordinates the wheel uses.
        const auto pointer = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
        const auto p = content->getLocalPoint (nullptr, pointer) + content->getPosition().toFloat();
        zoomAround (true, zoomIn ? 1.1f : 0.9f, p.x, p.y);
    }
    // The key is consumed even when there is no content.
    return true;
}

bool ZoomportComponent::keyStateChanged (bool, juce::Component* originator)
{
    // Space is read from the live key state, not from the callback's arguments.
    const bool spaceDown = juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey);

    // Only Space going down or up switches pan mode: another key (an arrow, a zoom
    // key) leaves the hand tool on.
    if (spaceDown != spaceHeld)
    {
        spaceHeld = spaceDown;
        // Pan mode is switched only when it differs from Space, so a middle-button pan that is
        // already on is not entered a second time.
        if (spaceDown != panMode)
            setPanMode (spaceDown, originator);
    }

    // While Space is held, the key change is reported as used.
    return spaceDown;
}
