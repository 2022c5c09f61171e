#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The range the program works in, and the checks that keep what a file says within it:
    what lies outside is refused or clamped as the file is read, so that nothing beyond it
    reaches the model, the views or a show written back.

    Values that no edit and no output setup can give (a composition or content size off
    the stage, more looks than a show holds, an outline a float can no longer place, an
    option with no meaning) make a show or preset unreadable: it is refused whole and left
    as it is on disk. A name, which the user may paste at any length, is cut short. */
namespace ShowRange
{
/** The stage's side; a composition or a look's content is at most that in each direction. */
constexpr int stageSide = 92680;

constexpr int mostLooks = 16;

/** Names are cut short beyond this many characters. */
constexpr int longestName = 1024;

/** A file's path, beyond which it names no file on any system the program runs on. */
constexpr int longestPath = 4096;

/** How far from the stage's origin an outline may lie, and the most any number of a
    placement may be: 2^24, up to which a float still counts single units. That is 181
    stages: nothing placed by hand or read from a setup comes near, and nothing computed
    from it overflows (clipping, pixel positions at the deepest zoom). */
constexpr double reach = 16777216.0;

/** A setup's outlines are clamped to the composition's largest frame grown by its own
    side on every side (from -stageSide to 2 x stageSide), where a setup's slices lie. */
constexpr float setupFrom = -(float) stageSide;
constexpr float setupTo = 2.0f * (float) stageSide;

/** Whether a value is finite and within reach. */
bool isWithinReach (double value);

/** A name cut to longestName characters. */
juce::String clampedName (const juce::String& name);

/** Checks a show's tree as read from its file, cutting its names short; why it can't be
    held, or empty when it can. */
juce::String checkShow (juce::ValueTree& show);

/** Checks an input-slice preset's tree as read from its file, cutting its names short;
    why it can't be held, or empty when it can. */
juce::String checkPreset (juce::ValueTree& preset);
}
