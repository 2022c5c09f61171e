#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** The preferences file: a root element ("preferences") whose child elements are
    entries, each carrying one attribute. Entries are found by tag ignoring case.

    Every change reads the whole file, changes its entries and writes the whole file
    back (atomically), so entries written by others and a foreign root survive. */
namespace PreferencesFile
{
struct Entry
{
    juce::String name;
    juce::String attribute;
    juce::String value;
};

/** The parsed file, or a new empty "preferences" root when it can't be parsed. */
std::unique_ptr<juce::XmlElement> read (const juce::File& file);

/** The attribute of the first entry of that name; empty when there is none. */
juce::String getEntry (const juce::File& file, const juce::String& entry, const juce::String& attribute);

/** Sets the entries (adding the missing ones at the end) in one read-change-write. */
bool setEntries (const juce::File& file, const std::vector<Entry>& entries);

/** Sets one entry in one read-change-write. */
bool setEntry (const juce::File& file, const juce::String& entry,
               const juce::String& attribute, const juce::String& value);
}
