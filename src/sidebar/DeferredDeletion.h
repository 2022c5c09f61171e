#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Deletes components that a list takes out, except one that a mouse press is still
    on (the press began on it or inside it): that one is taken out of its parent,
    disabled and kept until the message loop runs again, because the framework goes
    on with the press after the call that took it out returns. The kept components
    belong to this one object of the process, not to any view, so rebuilding a view
    around them (a list swapped within the same press) cannot delete them early. */
class DeferredDeletion : public juce::DeletedAtShutdown,
                         private juce::AsyncUpdater
{
public:
    ~DeferredDeletion() override;

    /** Takes ownership of the component and deletes it now or, while a press is on
        it, soon. */
    static void dispose (juce::Component* component);

    /** Whether a mouse button went down on the component or inside it and is still down. */
    static bool isPressedInside (const juce::Component& component);

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (DeferredDeletion)

private:
    DeferredDeletion() = default;
    void handleAsyncUpdate() override;

    juce::OwnedArray<juce::Component> pending;

    JUCE_DECLARE_NON_COPYABLE (DeferredDeletion)
};
