#pragma once

#include <juce_core/juce_core.h>

/** Moves files and folders to the user's trash, where they can still be restored.
    An interface so that tests can make the move fail on demand. */
class Trash
{
public:
    virtual ~Trash() = default;

    /** Moves the file or folder to the trash; false when it could not be moved
        (it then stays where it was). */
    virtual bool moveToTrash (const juce::File& item) = 0;
};

/** The system trash: the Finder's Trash on macOS; on Linux the desktop trash
    ("~/.local/share/Trash", with a ".trashinfo" record so file managers can restore
    the item). */
class DesktopTrash : public Trash
{
public:
    bool moveToTrash (const juce::File& item) override;

    /** The desktop trash folder on Linux: "Trash" in the user's data folder. */
    static juce::File getTrashFolder();
};
