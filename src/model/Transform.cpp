/*
 * Writes a Transform into a "transform" node and reads it back. The six matrix numbers become one
 * comma-joined string and the rotation a separate property, and both directions turn values that
 * are not finite into 0.
 */
#include "Transform.h"

#include "document/XmlFiles.h"

#include <cmath>

namespace
{
    // Turns NaN and infinities into 0 before formatting, so a written node always parses back to
    // finite numbers.
    juce::String formatNumber (float value)
    {
        return XmlFiles::formatNumber (std::isfinite (value) ? (double) value : 0.0);
    }
}

juce::ValueTree transformToValueTree (const Transform& transform)
{
    const auto& a = transform.affine;
    juce::StringArray numbers;

    // This order matches the constructor's argument order used when reading, so a round trip keeps
    // each entry in place.
    for (auto value : { a.mat00, a.mat01, a.mat02, a.mat10, a.mat11, a.mat12 })
        numbers.add (formatNumber (value));

    auto rotation = std::isfinite (transform.rotation) ? (double) transform.rotation : 0.0;

    juce::ValueTree node ("transform");
    node.setProperty ("t", numbers.joinIntoString (","), nullptr);
    node.setProperty ("r", rotation, nullptr);
    return node;
}

Transform transformFromValueTree (const juce::ValueTree& node)
{
    juce::StringArray tokens;
    tokens.addTokens (node["t"].toString(), ",", "");

    float m[6] {};

    // Extra tokens are ignored, and when there are fewer than six the rest stay 0 from the
    // zero-initialised array.
    for (int i = 0; i < 6 && i < tokens.size(); ++i)
        m[i] = XmlFiles::readFloat (tokens[i]);

    Transform result;
    result.affine = juce::AffineTransform (m[0], m[1], m[2], m[3], m[4], m[5]);
    result.rotation = XmlFiles::toFiniteFloat ((double) node["r"]);
    return result;
}
