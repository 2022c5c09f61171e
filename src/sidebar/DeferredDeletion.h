#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** Deletes components that a list takes out, except one that a mouse press is still
    on (the press began on it or inside it): that one is taken out of its parent,
    disabled and kept until no mouse button is down any more, because the framework
    goes on with the press after the call that took it out returns. The kept
    components belong to this one object of the process, not to any view, so nothing
    rebuilt around them can delete them early. A deletion may hand over more
    components (a row's content); they wait in a fresh list, never in the one being
    deleted. */
class DeferredDeletion : public juce::DeletedAtShutdown,
                         private juce::MouseListener,
                         private juce::AsyncUpdater
{
public:
    ~DeferredDeletion() override;

    /** Takes ownership of the component and deletes it now or, while a press is on
        it, once every button is up. */
    static void dispose (juce::Component* component);

    /** Whether a mouse button went down on the component or inside it and is still down. */
    static bool isPressedInside (const juce::Component& component);

    /** Whether any mouse button is down. */
    static bool isAnyButtonDown();

    /** How many components wait for the buttons to come up. */
    static size_t numWaiting();

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (DeferredDeletion)

private:
    DeferredDeletion() = default;

    void keep (juce::Component* component);
    void mouseUp (const juce::MouseEvent&) override;
    void handleAsyncUpdate() override;
    void deleteWaiting();

    std::vector<std::unique_ptr<juce::Component>> waiting;
    bool listening = false;

    /** Set while the owner itself is deleted, at shutdown. */
    static inline bool closing = false;

    JUCE_DECLARE_NON_COPYABLE (DeferredDeletion)
};
