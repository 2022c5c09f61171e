#pragma once

#include <juce_graphics/juce_graphics.h>
#include <vector>

/** Ids of the stage's screens and slices. They share one id space (the fold, hide, lock
    and selection states hold either), so no two may have the same one. */
namespace StageIds
{
/** Where an item's id stands, and what tells the item apart when the file gives it no id. */
struct Item
{
    juce::int64* id;
    juce::String name;
    juce::Path area;    // a slice's input area; empty for a screen. Its text as the document
                        // writes it tells slices apart, made only for a slice given an id of ours
    bool own = false;   // set when the item's id is one of ours, not the media server's
};

struct Screen
{
    Item screen;
    std::vector<Item> slices;   // in the setup file's order
    bool ownId = false;         // set when the screen's id is one of ours, not the media server's
};

/** Keeps every id above 0 that no other item has; every other item gets an id of our own.
    An id two items share is neither's: which of them it belonged to can't be told, and the
    stage then knows them by their names and areas. An id of our own follows what the item
    is, not where it stands or what stands around it, so it stays with the item when others
    are added, removed, renamed or reordered, and the same file always gives the same ids:
    a screen is known by its name, a slice by its screen, its name and its input area
    (identical slices on one screen counted in file order). Our ids are never 0 (no id),
    never negative (-1 is "none") and never one the file gives. */
void giveEveryItemAnIdOfItsOwn (std::vector<Screen>& screens);
}
