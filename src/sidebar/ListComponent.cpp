#include "ListComponent.h"

ListComponent::~ListComponent()
{
    layingOut = true; // no layouts while the children go
    forgetFormerChildren();

    for (int i = getNumChildComponents(); --i >= 0;)
    {
        auto* child = getChildComponent (i);
        child->removeComponentListener (this);
        removeChildComponent (i);
        delete child;
    }
}

void ListComponent::childrenChanged()
{
    forgetFormerChildren();
    layOut();
}

void ListComponent::resized()
{
    layOut();
}

void ListComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized && component.getParentComponent() == this)
        layOut();
}

void ListComponent::componentBeingDeleted (juce::Component& component)
{
    // A child deleted directly leaves without telling its parent: close the gap now.
    if (component.getParentComponent() == this)
        layOut (&component);
}

void ListComponent::componentParentHierarchyChanged (juce::Component& component)
{
    // A child taken out while the list is not showing leaves without childrenChanged.
    if (component.getParentComponent() != this)
        childrenChanged();
}

void ListComponent::forgetFormerChildren()
{
    // A child taken out of the list but kept alive must not call back into it later.
    for (auto i = watched.size(); i-- > 0;)
    {
        auto* component = watched[i].component.getComponent();

        if (component == nullptr || component->getParentComponent() != this)
        {
            if (component != nullptr)
                component->removeComponentListener (this);

            watchedAddresses.erase (watched[i].address);
            watched.erase (watched.begin() + (std::ptrdiff_t) i);
        }
    }
}

void ListComponent::layOut (const juce::Component* leaving)
{
    if (layingOut)
    {
        layoutAgain = true;
        return;
    }

    // A layout can resize the list's container, which may narrow the list again
    // (a scroll bar appears): such requests are run after this pass.
    for (int pass = 0; pass < 4; ++pass)
    {
        layoutAgain = false;
        {
            const juce::ScopedValueSetter<bool> guard (layingOut, true);
            placeChildren (leaving);
        }

        if (! layoutAgain)
            break;
    }
}

void ListComponent::placeChildren (const juce::Component* leaving)
{
    int y = 0;

    for (auto* child : getChildren())
    {
        if (child == leaving)
            continue;

        child->setBounds (indent, y, getWidth() - indent, child->getHeight());

        if (watchedAddresses.insert (child).second)
        {
            child->addComponentListener (this);
            watched.push_back ({ child, child });
        }

        y += child->getHeight();
    }

    // Inside a viewport the list keeps its place, which is the scroll position.
    auto* viewport = findParentComponentOfClass<juce::Viewport>();

    if (viewport != nullptr && viewport->getViewedComponent() == this)
        setSize (getWidth(), y);
    else
        setBounds (0, 0, getWidth(), y);
}
