#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_set>
#include <vector>

/** A vertical stack of its children, each kept at its own height and inset by
    indent on the left; the list is as high as the sum of their heights and lays
    them out again whenever one of them changes size. It owns its children. */
class ListComponent : public juce::Component,
                      private juce::ComponentListener
{
public:
    ListComponent() = default;
    ~ListComponent() override;

    void childrenChanged() override;
    void resized() override;

    /** Left inset of every child. */
    int indent = 0;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;
    void componentParentHierarchyChanged (juce::Component& component) override;

    void layOut (const juce::Component* leaving = nullptr);
    void placeChildren (const juce::Component* leaving);
    void forgetFormerChildren();

    /** A child listened to, and the address it had, kept for forgetting it once deleted. */
    struct Watched
    {
        juce::Component::SafePointer<juce::Component> component;
        const juce::Component* address;
    };

    std::vector<Watched> watched;
    std::unordered_set<const juce::Component*> watchedAddresses;
    bool layingOut = false;
    bool layoutAgain = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListComponent)
};
