#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** Ids of the stage's screens and slices. They share one id space (the fold, hide, lock
    and selection states hold either), so no two may have the same one. */
namespace StageIds
{
/** Where an item's id stands, and its name. */
struct Item
{
    juce::int64* id;
    juce::String name;
    bool own = false;   // set when the item's id is one of ours, not the media server's
};

struct Screen
{
    Item screen;
    std::vector<Item> slices;   // in the setup file's order
    bool ownId = false;         // set when the screen's id is one of ours, not the media server's
};

/** Keeps every id above 0 that no item before it in file order has; every other item
    gets an id of our own. That id follows the item's name, not its place, so it stays
    with the item when others are added, removed or reordered, and the same file always
    gives the same ids: a screen is known by its name, a slice by its name on its
    screen (repeated names counted in file order). A slice whose name also stands on
    another screen is told apart by its screen (the screen's own id, else its name).
    Our ids are never 0 (no id), never negative (-1 is "none") and never one in use. */
void giveEveryItemAnIdOfItsOwn (std::vector<Screen>& screens);
}
