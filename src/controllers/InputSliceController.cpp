/*
 * Builds the input-slice presets from the XML files below the inputs folder and answers lookups on
 * them by preset and slice name. reloadInputSlices lists and sorts the files, then reuses each
 * file's tree from readFiles when its version is unchanged and parses it otherwise. readFiles is
 * rebuilt on each reload, so it holds only the files that are still there, and presets lists only
 * those that hold a valid preset.
 */
#include "InputSliceController.h"

#include "document/BoundedFile.h"
#include "document/FileLess.h"
#include "document/ShowRange.h"
#include "document/XmlFiles.h"

namespace
{
// The same order on every machine and file system: by path below the folder, numbers
// in names compared by value, and an exact comparison to break ties.
struct ByRelativePath
{
    juce::File root;

    int compareElements (const juce::File& a, const juce::File& b) const
    {
        auto pathA = a.getRelativePathFrom (root);
        auto pathB = b.getRelativePathFrom (root);
        auto order = pathA.compareNatural (pathB);
        // compareNatural puts "x2" before "x10"; the plain comparison breaks the ties it leaves,
        // so the order is the same on every machine.
        return order != 0 ? order : pathA.compare (pathB);
    }
};
}

InputSliceController::InputSliceController()
    : folder (FileLess::getAppFolder().getChildFile ("inputs"))
{
}

void InputSliceController::reloadInputSlices()
{
    // Emptied first; readFiles is dropped only when the folder itself is gone.
    presets.clear();

    if (! folder.isDirectory())
    {
        readFiles.clear();
        return;
    }

    auto files = folder.findChildFiles (juce::File::findFiles, true, "*.xml",
                                        juce::File::FollowSymlinks::noCycles);
    ByRelativePath order { folder };
    files.sort (order);

    // A file is read again only when it changed since it was last read.
    std::map<juce::String, ReadFile> stillThere;

    for (const auto& file : files)
    {
        const auto version = BoundedFile::versionOf (file);

        // A file with no version is skipped and left out of stillThere, so it is read anew once it
        // has one again.
        if (! version.has_value())
            continue;

        const auto path = file.getFullPathName();
        const auto known = readFiles.find (path);
        // A rejected file is remembered with an invalid tree too, so it is not parsed again until
        // it changes.
        const auto tree = known != readFiles.end() && known->second.version == *version ? known->second.tree
                                                                                         : readPreset (file);
        stillThere[path] = { *version, tree };

        if (tree.isValid())
            presets.add (new InputSlicePreset { file.getFileNameWithoutExtension(), tree });
    }

    readFiles = std::move (stillThere);
}

juce::ValueTree InputSliceController::readPreset (const juce::File& file)
{
    auto root = XmlFiles::parseFile (file, BoundedFile::presetBytes);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("input"))
        return {};

    auto tree = juce::ValueTree::fromXml (*root);
    // Any complaint from ShowRange rejects the whole preset, not only the slice it names.
    return ShowRange::checkPreset (tree).isEmpty() ? tree : juce::ValueTree();
}

juce::StringArray InputSliceController::getInputSliceNames (const juce::String& roifile) const
{
    juce::StringArray names;

    // Files of the same name in different subfolders all answer, in path order.
    for (auto* preset : presets)
        if (preset->name == roifile)
            for (const auto& child : preset->tree)
                names.add (child["name"].toString());

    return names;
}

juce::ValueTree InputSliceController::getInputSlice (const juce::String& roifile, const juce::String& name) const
{
    // The first match wins, counted in path order and then in child order.
    for (auto* preset : presets)
        if (preset->name == roifile)
            for (const auto& child : preset->tree)
                if (child["name"].toString() == name)
                    return child;

    return {};
}
