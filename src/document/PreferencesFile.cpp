/*
 * Reads and changes the preferences XML file. read parses the file within a size bound and falls
 * back to an empty root. getEntry and setEntries look entries up through findEntry, by tag
 * ignoring case. setEntries writes the file only when the serialized text differs from the bytes
 * on disk.
 */
#include "PreferencesFile.h"
#include "AtomicFileWrite.h"
#include "BoundedFile.h"
#include "XmlFiles.h"

#include <mutex>

namespace PreferencesFile
{
namespace
{
juce::XmlElement* findEntry (const juce::XmlElement& root, const juce::String& entry)
{
    // Only direct children are searched and the first match wins, so a later entry with the same
    // tag is never read or changed.
    for (auto* child : root.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (entry))
            return child;

    return nullptr;
}
}

std::unique_ptr<juce::XmlElement> read (const juce::File& file)
{
    if (auto root = XmlFiles::parseFile (file, BoundedFile::preferencesBytes))
        return root;

    return std::make_unique<juce::XmlElement> ("preferences");
}

juce::String getEntry (const juce::File& file, const juce::String& entry, const juce::String& attribute)
{
    auto root = read (file);

    if (auto* element = findEntry (*root, entry))
        return element->getStringAttribute (attribute);

    return {};
}

bool setEntries (const juce::File& file, const std::vector<Entry>& entries)
{
    // The autosave writes from its own thread: one read-change-write at a time.
    static std::mutex writing;
    std::lock_guard<std::mutex> guard (writing);

    auto root = read (file);

    for (auto& entry : entries)
    {
        auto* element = findEntry (*root, entry.name);

        if (element == nullptr)
            element = root->createNewChildElement (entry.name);

        // Duplicate names in entries reach the same element, and the last value stands.
        element->setAttribute (entry.attribute, entry.value);
    }

    // A file that already holds these bytes is left untouched.
    juce::MemoryOutputStream text;
    root->writeTo (text, juce::XmlElement::TextFormat());
    juce::MemoryBlock current;

    // A file that can't be read within the bound falls through to the write.
    if (BoundedFile::read (file, BoundedFile::preferencesBytes, current) && current == text.getMemoryBlock())
        return true;

    return replaceFileWithXml (file, *root);
}

bool setEntry (const juce::File& file, const juce::String& entry,
               const juce::String& attribute, const juce::String& value)
{
    return setEntries (file, { { entry, attribute, value } });
}
}
