#include "sidebar/DeferredDeletion.h"

JUCE_IMPLEMENT_SINGLETON (DeferredDeletion)

DeferredDeletion::~DeferredDeletion()
{
    cancelPendingUpdate();
    pending.clear();
    clearSingletonInstance();
}

void DeferredDeletion::dispose (juce::Component* component)
{
    if (component == nullptr)
        return;

    if (auto* parent = component->getParentComponent())
        parent->removeChildComponent (component);

    if (! isPressedInside (*component))
    {
        delete component;
        return;
    }

    // What it shows was built for the model as it was: the rest of the press does nothing.
    component->setEnabled (false);
    auto* owner = getInstance();
    owner->pending.add (component);
    owner->triggerAsyncUpdate();
}

bool DeferredDeletion::isPressedInside (const juce::Component& component)
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (auto* under = source.getComponentUnderMouse(); under != nullptr && source.isDragging()
                                                           && (under == &component || component.isParentOf (under)))
            return true;

    return false;
}

void DeferredDeletion::handleAsyncUpdate()
{
    pending.clear();
}
