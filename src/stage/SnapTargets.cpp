#include "stage/SnapTargets.h"

#include "stage/TransformableComponent.h"

#include <cmath>

namespace
{
constexpr float threshold = 24.0f;

/** One point per element of the outline: a cubic gives its end point, every other
    element its first point (a close keeps the one of the element before it). */
void addOutlinePoints (const juce::Path& outline, juce::Array<juce::Point<float>>& points)
{
    juce::Path::Iterator it (outline);

    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::cubicTo)
            points.add ({ it.x3, it.y3 });
        else
            points.add ({ it.x1, it.y1 });
    }
}

/** Nearest target coordinate within the threshold, ties to the later target.
    An exact hit gives no correction and no farther target can beat it. */
struct AxisSnap
{
    float best = threshold;
    float correction = 0.0f;
    bool aligned = false;

    void consider (float p, float q)
    {
        const auto distance = std::abs (p - q);
        if (aligned || ! (distance <= best))
            return;

        best = distance;
        correction = p - q;
        aligned = distance == 0.0f;
    }
};
} // namespace

SnapTargets buildSnapTargets (const juce::Array<TransformableComponent*>& items,
                              const juce::Array<TransformableComponent*>& selection)
{
    SnapTargets targets;

    // An item shows when it is visible on a parent that shows. Asking each item
    // would ask the window system once per item; the items share their parent.
    const juce::Component* parent = nullptr;
    bool parentShowing = false;

    for (auto* item : items)
    {
        if (item == nullptr || ! item->isVisible() || selection.contains (item))
            continue;

        if (item->getParentComponent() != parent || parent == nullptr)
        {
            parent = item->getParentComponent();
            parentShowing = parent != nullptr ? parent->isShowing() : item->isShowing();
        }

        if (parentShowing)
            targets.items.add (item);
        else
            targets.builtUnseen = true;
    }

    if (targets.items.isEmpty())
        return targets;

    targets.centre = targets.items.getFirst()->getBounds().getCentre();

    for (auto* item : targets.items)
    {
        auto outline = item->shape;
        outline.applyTransform (item->getTransform());
        addOutlinePoints (outline, targets.points);
        targets.points.add (outline.getBounds().getCentre());
    }

    return targets;
}

juce::Point<float> findSnap (const SnapTargets& targets,
                             juce::Array<float>& linesX,
                             juce::Array<float>& linesY,
                             float x, float y)
{
    linesX.clearQuick();
    linesY.clearQuick();

    AxisSnap snapX, snapY;
    for (auto q : targets.points)
    {
        snapX.consider (x, q.x);
        snapY.consider (y, q.y);
    }

    float dx = snapX.correction, dy = snapY.correction;
    if (dx != 0.0f)
        linesX.add (x - dx);
    if (dy != 0.0f)
        linesY.add (y - dy);

    // An exactly aligned axis is done: mirroring would pull the point off its target.
    const bool needX = linesX.isEmpty() && ! snapX.aligned;
    const bool needY = linesY.isEmpty() && ! snapY.aligned;

    if (needX || needY)
    {
        juce::Point<int> n;
        if (! targets.items.isEmpty())
        {
            auto best = (float) juce::jmax (2 * targets.centre.x, 2 * targets.centre.y);
            for (auto* item : targets.items)
            {
                const auto c = item->getBoundsInParent().getCentre();
                const auto d = std::hypot ((float) c.x - x, (float) c.y - y);
                if (d < best)
                {
                    n = c;
                    best = (float) (int) d;
                }
            }
        }

        if (! targets.points.isEmpty())
        {
            const float mx = 2.0f * (float) n.x - x;
            const float my = 2.0f * (float) n.y - y;
            AxisSnap mirrorX, mirrorY;
            for (auto q : targets.points)
            {
                mirrorX.consider (mx, q.x);
                mirrorY.consider (my, q.y);
            }

            if (needX && mirrorX.correction != 0.0f)
            {
                linesX.add (mx - mirrorX.correction);
                linesX.add ((float) n.x);
                dx = -mirrorX.correction;
            }
            if (needY && mirrorY.correction != 0.0f)
            {
                linesY.add (my - mirrorY.correction);
                linesY.add ((float) n.y);
                dy = -mirrorY.correction;
            }
        }
    }

    if (targets.centre != juce::Point<int>() && linesX.isEmpty() && ! snapX.aligned && ! targets.points.isEmpty())
    {
        const float m = 2.0f * (float) targets.centre.x - x;
        AxisSnap mirror;
        for (auto q : targets.points)
            mirror.consider (m, q.x);

        if (mirror.correction != 0.0f)
        {
            linesX.add (m - mirror.correction);
            dx = -mirror.correction;
        }
    }

    return { dx, dy };
}
