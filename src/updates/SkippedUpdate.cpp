#include "updates/SkippedUpdate.h"

namespace SkippedUpdate
{
juce::String read (const juce::File& preferencesFile)
{
    // Parsed from text only, so a DOCTYPE cannot pull in other files.
    auto root = juce::XmlDocument::parse (preferencesFile.loadFileAsString());

    if (root == nullptr)
        return {};

    for (auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("skip"))
            return child->getStringAttribute ("version");

    return {};
}

bool shouldOffer (bool silent, const juce::String& version, const juce::String& skippedVersion)
{
    return ! silent || skippedVersion.isEmpty() || version != skippedVersion;
}
}
