#pragma once

#include "InputSlicePreset.h"
#include "document/BoundedFile.h"

#include <map>

/** Reads the input-slice presets that the user keeps in the "inputs" folder of the
    application folder, and answers questions about them. Message thread only. */
class InputSliceController
{
public:
    InputSliceController();

    /** Rebuilds the presets from every "*.xml" below the folder whose root is "input"
        (any letter case). Files that are not such presets are skipped silently, as are
        those that are no regular file, larger than a preset may be or hold values off
        the stage (ShowRange). A file is read again only once it changed. */
    void reloadInputSlices();

    /** The "name" of every child of every preset called roifile, in order. */
    juce::StringArray getInputSliceNames (const juce::String& roifile) const;

    /** The first child called name among the presets called roifile (the preset's own
        node, not a copy), or an invalid tree. */
    juce::ValueTree getInputSlice (const juce::String& roifile, const juce::String& name) const;

    juce::OwnedArray<InputSlicePreset> presets;   // sorted by their path below the folder
    juce::File folder;                            // never created by the program

private:
    /** A file as last read: its preset's tree, invalid when it holds no preset. */
    struct ReadFile
    {
        BoundedFile::Version version;
        juce::ValueTree tree;
    };

    static juce::ValueTree readPreset (const juce::File& file);

    std::map<juce::String, ReadFile> readFiles;   // by full path
};
