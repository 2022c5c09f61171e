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
        DialogOwners::emptyAtShutdown();
    }

    return instance.get();
}

void DialogManager::deleteInstance()
{
    instance.reset();
}

void DialogManager::forgetMessage()
{
    if (instance != nullptr)
        instance->currentMessage.clear();
}

DialogComponent* DialogManager::show (juce::String title, juce::String message, juce::StringArray buttonTexts,
                                      juce::ModalComponentManager::Callback* callback)
{
    std::unique_ptr<juce::ModalComponentManager::Callback> ownedCallback (callback);

    if (message.isEmpty() || message == currentMessage)
        return nullptr;

    currentMessage = message;

    auto* dialog = new DialogComponent (title, message, buttonTexts);
    dialog->enterModalState (true, ownedCallback.release(), true);

    // Attached last, so it runs first: the caller's callback may show the same message again.
    juce::ModalComponentManager::getInstance()->attachCallback (
        dialog, juce::ModalCallbackFunction::create ([] (int) { forgetMessage(); }));

    return dialog;
}
