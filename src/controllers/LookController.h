#pragma once

#include "model/Look.h"
#include <functional>

/** The looks (at most sixteen) and the current look, with the operations that add,
    remove, order and copy looks and move or copy focals between them.

    The operations only change the model and notify through the callbacks; the
    controller that derives from this records them as undo steps. */
class LookController
{
public:
    static constexpr int maximumLooks = 16;

    /** Starts with sixteen looks "Look 1" to "Look 16" of 1920 x 1080. */
    LookController();
    virtual ~LookController() = default;

    /** Adds a look of the last look's size and makes it current; the others fold. */
    virtual void addNewLook();

    /** Removes and deletes the look (never the last one); the look before it becomes current. */
    virtual void removeLook (Look* look);

    /** Moves the look at from to index to (the end when to is out of range). */
    virtual void moveLook (int from, int to);

    /** Inserts a copy of look with copies of its focals at index (0 to the number of
        looks) and makes it current. */
    virtual void duplicateLook (Look* look, int index);

    /** Moves the focals, in their order, into the look at lookIndex starting at position. */
    virtual void moveFocals (const juce::Array<FocalSlice*>& focals, int lookIndex, int position);

    /** Inserts copies of the focals, in their order, into the look at lookIndex at
        position; the copies are folded. */
    virtual void duplicateFocals (const juce::Array<FocalSlice*>& focals, int lookIndex, int position);

    /** The look, or the focal of any look, with the uid; null when there is none. Views
        keep uids, because the model they were built from is replaced on every rebuild. */
    Look* findLook (juce::int64 uid) const;
    FocalSlice* findFocal (juce::int64 uid) const;

    std::function<void (bool foldOthers)> currentLookChanged;
    std::function<void()> looksChanged;
    juce::OwnedArray<Look> looks;
    Look* currentLook = nullptr;

protected:
    /** The folded set of the controller this belongs to; null when it stands alone. */
    juce::Array<juce::int64>* foldedUids();

private:
    juce::String nameForNewLook() const;
    void notifyCurrentLookChanged();
    void notifyLooksChanged();
};
