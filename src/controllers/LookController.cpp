/*
 * Owns the looks, each with its focals, and tracks which look is current. Every operation edits
 * the arrays and then reports through currentLookChanged or looksChanged, leaving undo to whatever
 * derives from this class. When the object is also an ItemStateController, foldedUids reaches its
 * folded set, so new looks and copies can be folded; otherwise folding is skipped.
 */
#include "LookController.h"
#include "ItemStateController.h"
#include "UniqueName.h"

LookController::LookController()
{
    for (int n = 1; n <= maximumLooks; ++n)
    {
        auto* look = looks.add (new Look());
        look->name = "Look " + juce::String (n);
    }
}

juce::Array<juce::int64>* LookController::foldedUids()
{
    // A cross-cast: it succeeds only when the complete object also derives from
    // ItemStateController, which the virtual destructor makes checkable at run time.
    if (auto* states = dynamic_cast<ItemStateController*> (this))
        return &states->folded;

    return nullptr;
}

Look* LookController::findLook (juce::int64 uid) const
{
    for (auto* look : looks)
        if (look->uid == uid)
            return look;

    return nullptr;
}

FocalSlice* LookController::findFocal (juce::int64 uid) const
{
    for (auto* look : looks)
        for (auto* focal : look->focals)
            if (focal->uid == uid)
                return focal;

    return nullptr;
}

juce::String LookController::nameForNewLook() const
{
    juce::StringArray names;

    for (auto* look : looks)
        names.add (look->name);

    return makeUniqueName ("Look " + juce::String (looks.size() + 1), names, "New Name");
}

void LookController::notifyCurrentLookChanged()
{
    if (currentLookChanged)
        currentLookChanged (false);
}

void LookController::notifyLooksChanged()
{
    if (looksChanged)
        looksChanged();
}

//==============================================================================
void LookController::addNewLook()
{
    if (looks.size() >= maximumLooks)
        return;

    if (auto* folded = foldedUids())
        for (auto* look : looks)
            folded->addIfNotAlreadyThere (look->uid);

    auto look = std::make_unique<Look>();
    auto* last = looks.getLast();
    // The new look copies the last look's size; 1920 x 1080 is used only when the list is empty.
    look->setSize (last != nullptr ? juce::Point<int> (last->x, last->y) : juce::Point<int> (1920, 1080));
    look->name = nameForNewLook();

    currentLook = looks.add (look.release());
    notifyCurrentLookChanged();
    notifyLooksChanged();
}

void LookController::removeLook (Look* look)
{
    if (looks.size() == 1)
        return;

    const int index = looks.indexOf (look);

    if (index >= 0)
    {
        const bool wasCurrent = look == currentLook;
        looks.remove (index);

        if (wasCurrent)
            currentLook = looks[juce::jmax (0, index - 1)];
    }

    notifyLooksChanged();
}

void LookController::moveLook (int from, int to)
{
    looks.move (from, to);
    notifyLooksChanged();
}

void LookController::duplicateLook (Look* look, int index)
{
    // Only an existing look can be copied, and only to a place in the list.
    if (looks.size() >= maximumLooks || ! looks.contains (look) || ! juce::isPositiveAndNotGreaterThan (index, looks.size()))
        return;

    auto copy = std::make_unique<Look>();
    copy->setSize ({ look->x, look->y });
    copy->name = nameForNewLook();

    if (auto* folded = foldedUids())
        ItemStateController::setItemState (*folded, copy->uid, folded->contains (look->uid));

    juce::Array<FocalSlice*> focals;

    for (auto* focal : look->focals)
        focals.add (focal);

    auto* inserted = looks.insert (index, copy.release());
    // The qualified call skips any override, and looks[index] is now the copy, so the focals are
    // copied into it from position 0; that call also sends looksChanged.
    LookController::duplicateFocals (focals, index, 0);

    currentLook = inserted;
    notifyCurrentLookChanged();
}

void LookController::moveFocals (const juce::Array<FocalSlice*>& focals, int lookIndex, int position)
{
    if (focals.isEmpty())
    {
        notifyLooksChanged();
        return;
    }

    auto* target = looks[lookIndex];

    if (target == nullptr)
        return;

    int p = position;

    for (int k = focals.size(); --k >= 0;)
    {
        auto* focal = focals.getUnchecked (k);
        const int i = target->focals.indexOf (focal);

        if (i >= 0)
        {
            // Taking a focal out from before p shifts p down by one: in [A,B,C,D], moving A to 3
            // gives d = 2 and [B,C,A,D], so A still lands before D.
            const int d = i < p ? p - 1 : p;

            if (i != d)
                target->focals.move (i, d);

            // Walking from the last focal to the first, each lands at p and the next earlier one
            // goes in front of it, so their order is kept.
            p = d;
        }
        else
        {
            // The focal changes hands: taken out without deleting it.
            for (auto* look : looks)
                look->focals.removeObject (focal, false);

            target->focals.insert (p, focal);
        }
    }

    notifyLooksChanged();
}

void LookController::duplicateFocals (const juce::Array<FocalSlice*>& focals, int lookIndex, int position)
{
    auto* target = looks[lookIndex];

    if (target == nullptr)
        return;

    const int existing = target->focals.size();

    for (int k = focals.size(); k >= 1; --k)
    {
        auto* source = focals.getUnchecked (k - 1);
        auto* copy = new FocalSlice();
        copy->setShape (source->shape);
        copy->transform = source->transform;
        // Numbered past the target's count: with two focals already there, copying three names
        // them Focal 5, 4 and 3 as they go in, which reads Focal 3, 4, 5 at the end.
        copy->name = "Focal " + juce::String (existing + k);
        copy->distribution = source->distribution;
        copy->flip = source->flip;
        copy->cover = source->cover;
        copy->extend = source->extend;

        // Inserting each copy at the same position in reverse keeps the source order; a position
        // past the end appends.
        target->focals.insert (position, copy);

        if (auto* folded = foldedUids())
            folded->addIfNotAlreadyThere (copy->uid);
    }

    notifyLooksChanged();
}
