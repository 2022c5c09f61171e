#pragma once

#include "DialogComponent.h"

/** The one way to show a message to the user: opens a modal dialog. A request whose
    message is the one of the dialog opened last, while none has been dismissed since,
    joins that dialog instead: a repeated error does not stack identical windows, and
    every request still hears the answer. */
class DialogManager
{
public:
    /** The one instance, made on first use and deleted when JUCE shuts down. */
    static DialogManager* getInstance();

    /** Opens a modal dialog and returns it; returns the dialog showing when the
        message equals the remembered one (the request joins it), or null (showing
        nothing) when the message is empty. Takes over the callback in every case;
        when the dialog is dismissed it receives the index of the pressed button,
        0 for the first text, which is the rightmost button, after the callbacks of
        the requests that came before. The dialog deletes itself when dismissed. */
    DialogComponent* show (juce::String title, juce::String message, juce::StringArray buttonTexts,
                           juce::ModalComponentManager::Callback* callback = nullptr);

    /** Deletes the instance, if any; used at shut-down. */
    static void deleteInstance();

    juce::String currentMessage;

private:
    class Requests;

    DialogManager() = default;

    static void forget (Requests* finished);

    // The callbacks of the dialog opened last, while it shows: owned by its modal state.
    Requests* lastRequests = nullptr;
    juce::Component::SafePointer<DialogComponent> lastDialog;

    JUCE_DECLARE_NON_COPYABLE (DialogManager)
};
