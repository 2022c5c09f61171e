/*
 * Turns a screen record or a saved "screen" tree into a screen, and a screen back into such a tree
 * holding its name, uid and one child per slice.
 */
#include "ArenaScreen.h"

ArenaScreen::ArenaScreen (const AdvancedOutputScreen& record)
    : uid (record.uniqueId),
      name (record.name),
      sliceRecords (record.slices),
      enabled (record.enabled),
      outputWidth (record.outputWidth),
      outputHeight (record.outputHeight)
{
}

juce::ValueTree ArenaScreen::toValueTree() const
{
    juce::ValueTree node ("screen");
    node.setProperty ("name", name, nullptr);
    node.setProperty ("uid", uid, nullptr);

    for (auto* slice : slices)
        node.appendChild (slice->toValueTree(), nullptr);

    return node;
}

ArenaScreen* ArenaScreen::fromValueTree (const juce::ValueTree& tree)
{
    auto* screen = new ArenaScreen();
    screen->uid = (juce::int64) tree["uid"];
    screen->name = tree["name"].toString();

    // Children that ArenaSlice::fromValueTree gives no slice for are skipped; the rest keep their
    // order.
    for (const auto& child : tree)
        if (auto* slice = ArenaSlice::fromValueTree (child))
            screen->slices.add (slice);

    // The screen is allocated with new, so the caller must own and delete it.
    return screen;
}
