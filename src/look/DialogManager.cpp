/*
 * Keeps one process-wide manager that opens modal dialogs and folds a repeated message into the
 * dialog already showing. show either builds a new DialogComponent with a fresh Requests as its
 * modal callback, or adds the caller's callback to the Requests of the last dialog. When that
 * dialog's modal state ends, Requests clears the remembered message through forget, then passes
 * the result to each callback in the order added. lastRequests and lastDialog describe only the
 * most recent dialog.
 */
#include "DialogManager.h"

#include "DialogOwners.h"

#include <memory>

namespace
{
std::unique_ptr<DialogManager> instance;
}

DialogManager* DialogManager::getInstance()
{
    if (instance == nullptr)
    {
        instance.reset (new DialogManager());
        // Registered right after creation, so the shut-down emptier that deletes this instance
        // exists whenever an instance does.
        DialogOwners::emptyAtShutdown();
    }

    return instance.get();
}

void DialogManager::deleteInstance()
{
    instance.reset();
}

// Every request for one dialog, answered in the order they came. The message is
// forgotten first, so that any of them may show it again.
class DialogManager::Requests : public juce::ModalComponentManager::Callback
{
public:
    void add (juce::ModalComponentManager::Callback* callback)
    {
        if (callback != nullptr)
            callbacks.add (callback);
    }

    void modalStateFinished (int result) override
    {
        // Clearing first means a callback that calls show with the same message opens a new dialog
        // instead of joining this finished one.
        forget (this);

        for (auto* callback : callbacks)
            callback->modalStateFinished (result);
    }

private:
    juce::OwnedArray<juce::ModalComponentManager::Callback> callbacks;
};

void DialogManager::forget (Requests* finished)
{
    if (instance == nullptr)
        return;

    instance->currentMessage.clear();

    // Only the latest Requests is remembered; a finished older one must not clear the pointer to a
    // newer one.
    if (instance->lastRequests == finished)
        instance->lastRequests = nullptr;
}

DialogComponent* DialogManager::show (juce::String title, juce::String message, juce::StringArray buttonTexts,
                                      juce::ModalComponentManager::Callback* callback)
{
    // Owned at once, so the callback is deleted when the empty-message return drops it.
    std::unique_ptr<juce::ModalComponentManager::Callback> ownedCallback (callback);

    if (message.isEmpty())
        return nullptr;

    // The SafePointer is null once the dialog is deleted, and isCurrentlyModal rules out a
    // dismissed dialog whose Requests has not run yet.
    if (message == currentMessage && lastRequests != nullptr && lastDialog != nullptr
        && lastDialog->isCurrentlyModal (false))
    {
        lastRequests->add (ownedCallback.release());
        return lastDialog;
    }

    currentMessage = message;

    auto* dialog = new DialogComponent (title, message, buttonTexts);
    auto requests = std::make_unique<Requests>();
    requests->add (ownedCallback.release());
    lastRequests = requests.get();
    lastDialog = dialog;
    // The modal manager takes ownership of requests and deletes the dialog when it is dismissed.
    dialog->enterModalState (true, requests.release(), true);
    return dialog;
}
