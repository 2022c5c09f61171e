#pragma once

#include <juce_graphics/juce_graphics.h>
#include <clipper.hpp>

/** Geometry shared by the coverage of slices and the mapping data: clipping one
    outline to another and testing whether one outline lies inside another.
    Stateless; safe to call from any thread. */

/** The flattened outline (tolerance 0.6) as integer polygons at 20 steps per unit,
    one polygon per sub-path. Empty when any point is not finite or lies too far
    out for Clipper's fast 64-bit range, so that such an outline is unusable
    rather than wrapped around. */
ClipperLib::Paths toClipperPath (const juce::Path& path);

/** The part of subject that lies inside clip (even-odd rule for both), one closed
    sub-path per separate piece. Empty when they don't overlap or when either
    outline is unusable. Never throws. */
juce::Path intersectPaths (const juce::Path& subject, const juce::Path& clip);

/** True when every flattened point of inner lies inside outer grown by one unit,
    or when both outlines have the same bounds once rounded to whole units. */
bool pathContainsPath (const juce::Path& outer, const juce::Path& inner);
