#pragma once

#include "platform/Trash.h"

/** A trash for tests: fails a given number of moves, then moves items into a folder. */
class FakeTrash : public Trash
{
public:
    explicit FakeTrash (juce::File folderToUse) : folder (std::move (folderToUse)) {}

    bool moveToTrash (const juce::File& item) override
    {
        attempts.add (item);

        if (failuresLeft > 0)
        {
            --failuresLeft;
            return false;
        }

        folder.createDirectory();
        auto target = folder.getNonexistentChildFile (item.getFileNameWithoutExtension(), item.getFileExtension(), false);

        if (! item.moveFileTo (target))
            return false;

        trashed.add (item);
        return true;
    }

    juce::File folder;
    int failuresLeft = 0;
    juce::Array<juce::File> attempts, trashed;
};
