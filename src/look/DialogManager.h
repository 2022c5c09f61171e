#pragma once

#include "DialogComponent.h"

/** The one way to show a message to the user: opens a modal dialog, unless its
    message is the one of the dialog opened last and none has been dismissed
    since, so that a repeated error does not stack identical windows. */
class DialogManager
{
public:
    /** The one instance, made on first use and deleted when JUCE shuts down. */
    static DialogManager* getInstance();

    /** Opens a modal dialog and returns it, or returns null (showing nothing)
        when the message is empty or equals the remembered one. Takes over the
        callback in both cases; when the dialog is dismissed it receives the
        index of the pressed button, 0 for the first text, which is the
        rightmost button. The dialog deletes itself when dismissed. */
    DialogComponent* show (juce::String title, juce::String message, juce::StringArray buttonTexts,
                           juce::ModalComponentManager::Callback* callback = nullptr);

    /** Deletes the instance, if any; used at shut-down. */
    static void deleteInstance();

    juce::String currentMessage;

private:
    DialogManager() = default;

    static void forgetMessage();

    JUCE_DECLARE_NON_COPYABLE (DialogManager)
};
