/*
 * Checks show and preset trees, as read from their files, against the ranges ShowRange declares.
 * checkShow and checkPreset walk the top-level children by type and hand each one to a Check. The
 * Check's methods descend through looks, focals, screens and slices, and it records only the first
 * failure. Once a failure is recorded, the walk stops after the current child. Along the way,
 * names are cut to longestName and integer properties are written back as numbers, so the tree
 * passed in is changed in place.
 */
#include "ShowRange.h"
#include "XmlFiles.h"

#include "model/QuillmereSlice.h"
#include "model/Transform.h"

#include <cmath>

namespace ShowRange
{
namespace
{
/** Why a tree can't be held; empty while it can. The first reason found stands. */
class Check
{
public:
    bool failed() const { return reason.isNotEmpty(); }
    juce::String result() const { return reason; }

    void fail (const juce::String& why)
    {
        if (reason.isEmpty())
            reason = why;
    }

    /** An integer property within [lowest, highest], or missing; written back as the
        number it reads as, so that the model reads exactly what was checked. */
    void integer (juce::ValueTree node, const juce::Identifier& name, juce::int64 lowest, juce::int64 highest)
    {
        // A missing property passes, so the model's default applies.
        if (! node.hasProperty (name))
            return;

        const auto value = XmlFiles::readInt64 (node[name].toString());

        // For example, a "flip" of "7" checked against 0 to 3 fails, and the message quotes at
        // most 40 characters of the property's text.
        if (value < lowest || value > highest)
            return fail ("its " + node.getType().toString() + " \"" + name.toString() + "\" of "
                         + node[name].toString().substring (0, 40) + " lies outside " + juce::String (lowest)
                         + " to " + juce::String (highest));

        node.setProperty (name, (juce::int64) value, nullptr);
    }

    void path (const juce::ValueTree& node, const juce::Identifier& name)
    {
        // Counts the characters of the text. A missing property reads as empty and passes.
        if (node[name].toString().length() > longestPath)
            fail ("its " + node.getType().toString() + " names a path longer than any system takes");
    }

    static void name (juce::ValueTree node, const juce::Identifier& property)
    {
        // Static, because cutting a name never fails a check. checkPreset also uses it for
        // children that are not slices.
        if (node.hasProperty (property) && node[property].toString().length() > longestName)
            node.setProperty (property, clampedName (node[property].toString()), nullptr);
    }

    /** An outline node ("shape", "inputPath", "outputPath"): its path and, when placed,
        its transform and the placed outline, all within reach. */
    void outline (const juce::ValueTree& node, bool placed)
    {
        const auto bounds = readPath (node).getBounds();
        // The bounds must hold as stored and, when the outline is placed, again after the
        // transform. Bounds within reach that a transform carries past it still fail.
        bool holds = holdsBounds (bounds);

        if (placed)
        {
            // Read as text: the reader takes a number it can't hold for 0.
            const auto transformNode = node.getChildWithName ("transform");
            juce::StringArray numbers;
            // "t" holds comma-separated numbers. Each of them, and "r", must be finite and within
            // reach before transformFromValueTree reads them; a missing one reads as 0 and passes.
            numbers.addTokens (transformNode["t"].toString(), ",", "");
            numbers.add (transformNode["r"].toString());

            for (auto& number : numbers)
                holds = holds && isWithinReach (number.getDoubleValue());

            const auto transform = transformFromValueTree (transformNode);
            holds = holds && holdsBounds (bounds.transformedBy (transform.affine));
        }

        if (! holds)
            fail ("an outline lies beyond the stage's reach");
    }

    /** The base "slice" node: its name and placed shape. */
    void item (juce::ValueTree node)
    {
        name (node, "name");
        outline (node.getChildWithName ("shape"), true);
    }

    /** An output slice's node, or an input slice's. */
    void slice (juce::ValueTree node)
    {
        item (node);
        integer (node, "flip", 0, 3);
        outline (node.getChildWithName ("inputPath"), true);
        // The output path is checked unplaced: only its own bounds, with no transform.
        outline (node.getChildWithName ("outputPath"), false);
    }

    void focal (juce::ValueTree node)
    {
        item (node);
        auto options = node.getChildWithName ("focal");
        integer (options, "distribution", 0, 1);
        integer (options, "flip", 0, 3);
        integer (options, "extend", 0, 2);
        integer (options, "cover", 0, 1);

        // Only a focal that carries an input slice has it checked as a full slice.
        if (auto input = options.getChildWithName ("inputSlice"); input.isValid())
            slice (input);
    }

    void look (juce::ValueTree node)
    {
        name (node, "name");
        name (node, "roifile");
        // 0 is a look stored without a size.
        integer (node, "x", 0, stageSide);
        integer (node, "y", 0, stageSide);

        for (auto child : node.getChildWithName ("focals"))
            focal (child);
    }

    void screens (juce::ValueTree node)
    {
        // Every child of a screen is checked as a slice, whatever its type.
        for (auto screen : node)
        {
            name (screen, "name");

            for (auto child : screen)
                slice (child);
        }
    }

    void guide (juce::ValueTree node)
    {
        item (node);
        path (node, "file");
        const auto opacity = (double) node["opacity"];

        // The negated range also makes a NaN opacity fail. A missing opacity reads as 0 and
        // passes.
        if (! (opacity >= 0.0 && opacity <= 1.0))
            fail ("its guide's opacity lies outside 0 to 1");
    }

    void stageFile (juce::ValueTree node)
    {
        path (node, "name");
        // 0 x 0: an earlier version's record of a setup that claimed no size.
        integer (node, "x", 0, stageSide);
        integer (node, "y", 0, stageSide);
    }

private:
    static bool holdsBounds (const juce::Rectangle<float>& r)
    {
        return isWithinReach (r.getX()) && isWithinReach (r.getY()) && isWithinReach (r.getRight())
               && isWithinReach (r.getBottom());
    }

    juce::String reason;
};
}

bool isWithinReach (double value)
{
    // NaN and infinities fail isfinite. For example, 16777216 passes and 16777217 does not.
    return std::isfinite (value) && std::abs (value) <= reach;
}

juce::String clampedName (const juce::String& name)
{
    // Cuts by characters; a name of exactly longestName characters stays whole.
    return name.length() > longestName ? name.substring (0, longestName) : name;
}

juce::String checkShow (juce::ValueTree& show)
{
    Check check;

    for (auto child : show)
    {
        // Children of any other type pass unchecked.
        const auto type = child.getType().toString();

        if (type == "looks")
        {
            // Too many looks fail the check, but each look is still walked, so its names are still
            // cut.
            if (child.getNumChildren() > mostLooks)
                check.fail ("it holds " + juce::String (child.getNumChildren()) + " looks, more than "
                            + juce::String (mostLooks));

            for (auto look : child)
                check.look (look);
        }
        else if (type == "arenaScreens")
        {
            check.screens (child);
        }
        else if (type == "departedSlices")
        {
            for (auto slice : child)
                check.slice (slice);
        }
        else if (type == "bgImage")
        {
            check.guide (child);
        }
        else if (type == "assFile")
        {
            check.stageFile (child);
        }

        if (check.failed())
            break;
    }

    return check.result();
}

juce::String checkPreset (juce::ValueTree& preset)
{
    Check check;

    // "width, height": a side the mapping would take beyond the stage is refused.
    const auto resolution = preset["resolution"].toString();

    // Each side is the text before or after the first comma. For example, "1920, 1080" gives
    // "1920" and " 1080", and each is trimmed of leading spaces and plus signs before it is read.
    // Without a comma, the first side is the whole text and the second is empty.
    for (auto side : { resolution.upToFirstOccurrenceOf (",", false, false), resolution.fromFirstOccurrenceOf (",", false, false) })
        if (XmlFiles::readInt64 (side.trimCharactersAtStart (" +")) > stageSide)
            check.fail ("its resolution lies off the stage");

    for (auto child : preset)
    {
        // Slice and input-slice children get the full slice check; any other child only has its
        // name cut.
        if (child.hasType ("slice") || child.hasType ("inputSlice"))
            check.slice (child);
        else
            Check::name (child, "name");

        if (check.failed())
            break;
    }

    return check.result();
}
}
