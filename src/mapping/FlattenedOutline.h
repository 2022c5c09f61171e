#pragma once

#include <juce_graphics/juce_graphics.h>
#include <memory>
#include <vector>

/** How closely outlines are flattened wherever the mapping and the coverage follow them. */
constexpr float outlineFlatteningTolerance = 0.6f;

/** An outline flattened once (tolerance 0.6) so that it can be related to many
    other outlines without walking its curves again: whether one lies inside the
    other, whether their edges cross, and a cheap test for outlines far apart.
    Built and used on one thread; the grown copy used by contains() is made on
    first use. */
class FlattenedOutline
{
public:
    explicit FlattenedOutline (const juce::Path& outline);
    ~FlattenedOutline();

    FlattenedOutline (FlattenedOutline&&) noexcept;
    FlattenedOutline& operator= (FlattenedOutline&&) noexcept;

    /** True when every flattened point of inner lies inside this outline grown by
        one unit around its bounds, or when both outlines have the same bounds once
        rounded to whole units. An inner outline without points lies inside. */
    bool contains (const FlattenedOutline& inner) const;

    /** True when some edge of this outline crosses some edge of other (each tested
        with juce::Line::intersects, this outline's edge first). Edges whose bounding
        boxes don't meet never cross, whatever the rounding of that test says. */
    bool crosses (const FlattenedOutline& other) const;

    /** True when the two outlines lie so far apart that neither contains the other
        nor crosses it: lets most pairs skip the full tests. */
    bool isApartFrom (const FlattenedOutline& other) const;

private:
    class GrownOutline;
    const GrownOutline& grown() const;

    /** The smallest box around some points, kept as its four edges. */
    struct Extent
    {
        float left = 0, top = 0, right = 0, bottom = 0;

        bool isApartFrom (const Extent& other) const noexcept
        {
            return right < other.left || other.right < left || bottom < other.top || other.bottom < top;
        }
    };

    juce::Path path;
    juce::Rectangle<float> bounds;
    std::vector<juce::Line<float>> edges;
    std::vector<Extent> edgeExtents;
    Extent edgeExtent;
    bool finite = true;
    mutable std::unique_ptr<GrownOutline> grownOutline;
};
