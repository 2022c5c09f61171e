/*
 * Moves files and folders to the desktop trash. On macOS this is left to JUCE. Elsewhere it
 * follows the desktop trash layout: a free name is claimed by writing its ".trashinfo" record in
 * info/, then the item is renamed into files/, and the record is deleted again when the rename
 * fails.
 */
#include "platform/Trash.h"

#if ! JUCE_MAC
 #include <cstdio>
#endif

#if JUCE_MAC

bool DesktopTrash::moveToTrash (const juce::File& item)
{
    return item.exists() && item.moveToTrash();
}

juce::File DesktopTrash::getTrashFolder()
{
    return juce::File ("~/.Trash");
}

#else

namespace
{
// The record that lets a file manager put the item back where it came from.
juce::String trashInfoFor (const juce::File& item)
{
    juce::String path;

    for (auto c : item.getFullPathName())
    {
        // Letters, digits and "/-_.~" stay as they are; any other character is escaped as in a
        // URL, so a space becomes "%20".
        if (juce::CharacterFunctions::isLetterOrDigit (c) || juce::String ("/-_.~").containsChar (c))
            path << juce::String::charToString (c);
        else
            path << juce::URL::addEscapeChars (juce::String::charToString (c), false);
    }

    return "[Trash Info]\nPath=" + path + "\nDeletionDate="
           + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

// A name that is free in files/ and in info/, claimed by creating its record first.
juce::File claimTrashName (const juce::File& trash, const juce::File& item, juce::File& infoFile)
{
    auto files = trash.getChildFile ("files");
    auto info = trash.getChildFile ("info");
    auto base = item.getFileName();

    for (int n = 1; n < 10000; ++n)
    {
        // The first try uses the item's own name, later ones add a number: "report.txt", then
        // "report.txt.2", "report.txt.3".
        auto name = n == 1 ? base : base + "." + juce::String (n);
        auto target = files.getChildFile (name);
        auto record = info.getChildFile (name + ".trashinfo");

        if (target.exists() || record.exists())
            continue;

        if (record.replaceWithText (trashInfoFor (item), false, false, "\n"))
        {
            infoFile = record;
            return target;
        }
        // When the record can't be written, the search stops rather than trying further names.
        return {};
    }
    return {};
}
}

bool DesktopTrash::moveToTrash (const juce::File& item)
{
    // exists() is false for a link whose target is gone, so links are accepted on their own;
    // rename moves the link, not its target.
    if (! item.exists() && ! item.isSymbolicLink())
        return false;

    auto trash = getTrashFolder();

    if (trash.getChildFile ("files").createDirectory().failed() || trash.getChildFile ("info").createDirectory().failed())
        return false;

    juce::File infoFile;
    auto target = claimTrashName (trash, item, infoFile);

    if (target == juce::File())
        return false;

    // rename() moves folders whole and fails across file systems instead of copying half.
    if (std::rename (item.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        // The record is removed so that no restore entry is left without its item.
        infoFile.deleteFile();
        return false;
    }
    return true;
}

juce::File DesktopTrash::getTrashFolder()
{
    auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    // An empty or relative XDG_DATA_HOME is ignored in favour of "~/.local/share".
    if (! juce::File::isAbsolutePath (dataHome))
        dataHome = "~/.local/share";

    return juce::File (dataHome).getChildFile ("Trash");
}

#endif
