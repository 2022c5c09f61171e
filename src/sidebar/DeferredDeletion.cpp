#include "sidebar/DeferredDeletion.h"

JUCE_IMPLEMENT_SINGLETON (DeferredDeletion)

DeferredDeletion::~DeferredDeletion()
{
    // At shutdown nothing will handle the press any more: everything goes now, and
    // what the deletions hand over goes at once too.
    const juce::ScopedValueSetter<bool> closingNow (closing, true);
    cancelPendingUpdate();

    if (listening)
        juce::Desktop::getInstance().removeGlobalMouseListener (this);

    deleteWaiting();
    clearSingletonInstance();
}

void DeferredDeletion::dispose (juce::Component* component)
{
    if (component == nullptr)
        return;

    if (auto* parent = component->getParentComponent())
        parent->removeChildComponent (component);

    if (closing || ! isPressedInside (*component))
    {
        delete component;
        return;
    }

    // What it shows was built for the model as it was: the rest of the press does nothing.
    component->setEnabled (false);
    getInstance()->keep (component);
}

bool DeferredDeletion::isPressedInside (const juce::Component& component)
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (auto* under = source.getComponentUnderMouse(); under != nullptr && source.isDragging()
                                                           && (under == &component || component.isParentOf (under)))
            return true;

    return false;
}

bool DeferredDeletion::isAnyButtonDown()
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isDragging())
            return true;

    return false;
}

size_t DeferredDeletion::numWaiting()
{
    auto* owner = getInstanceWithoutCreating();
    return owner != nullptr ? owner->waiting.size() : 0;
}

void DeferredDeletion::keep (juce::Component* component)
{
    waiting.emplace_back (component);

    // Hears every release, wherever it lands, so the kept components go with the last one.
    if (! listening)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        listening = true;
    }
}

void DeferredDeletion::mouseUp (const juce::MouseEvent&)
{
    // The release is still being handled by the component it went to: not from here.
    triggerAsyncUpdate();
}

void DeferredDeletion::handleAsyncUpdate()
{
    if (isAnyButtonDown())
        return;

    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    listening = false;
    deleteWaiting();
}

void DeferredDeletion::deleteWaiting()
{
    // Each round deletes a list set aside first: what its deletions hand over lands in
    // the fresh one, and is deleted in the next round or kept for a press still on it.
    while (! waiting.empty())
    {
        auto round = std::move (waiting);
        waiting.clear();
        round.clear();

        if (! closing && ! waiting.empty())
            break;
    }
}
