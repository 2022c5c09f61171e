/*
 * Stores the background guide as a "bgImage" node built from the base slice node. Its picture is
 * fetched on demand from the shared GuideImages cache.
 */
#include "BackgroundSlice.h"

#include "document/GuideImages.h"
#include "document/XmlFiles.h"

BackgroundSlice::BackgroundSlice()
{
    name = "Background Guide";
}

juce::ValueTree BackgroundSlice::toValueTree() const
{
    juce::ValueTree node ("bgImage");
    // The base node is built with the type "slice", so its properties and children are copied into
    // a node of the guide's own type.
    node.copyPropertiesAndChildrenFrom (QuillmereSlice::toValueTree(), nullptr);
    node.setProperty ("file", file.getFullPathName(), nullptr);
    node.setProperty ("opacity", (double) opacity, nullptr);
    return node;
}

BackgroundSlice* BackgroundSlice::fromValueTree (const juce::ValueTree& tree)
{
    auto* guide = new BackgroundSlice();
    guide->readBaseFrom (tree);
    guide->opacity = XmlFiles::toFiniteFloat ((double) tree["opacity"]);

    auto path = tree["file"].toString();

    // A relative or empty stored path leaves file as a default juce::File.
    if (juce::File::isAbsolutePath (path))
        guide->file = juce::File (path);

    return guide;
}

bool BackgroundSlice::loadImage()
{
    const auto found = GuideImages::shared().find (file);
    image = found.image;
    // Only the unreadable state gives false; every other state gives true, even one that leaves
    // image null.
    return found.state != GuideImages::State::unreadable;
}
