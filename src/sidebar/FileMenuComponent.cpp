/*
 * Builds the File panel's buttons and sends each click to the controller's document actions. After
 * a click the preview leaves its window, the chosen action runs and onItemClicked is called. New,
 * Load and Save As hand the controller a callback that it runs once the action has gone through;
 * each callback resets the views and tells listeners that the file changed. Relink reads Resolume
 * Arena's output setup and reports the counts in a dialog.
 */
#include "sidebar/FileMenuComponent.h"
#include "sidebar/PanelLayout.h"

#include "app/MainComponent.h"
#include "document/BoundedFile.h"
#include "document/OutputSetupReader.h"
#include "document/XmlFiles.h"
#include "look/DialogManager.h"
#include "look/Palette.h"

namespace
{
// False both for a missing file and for one that XmlFiles cannot parse within the
// BoundedFile::setupBytes limit.
bool isReadableSetup (const juce::File& file)
{
    return file.existsAsFile() && XmlFiles::parseFile (file, BoundedFile::setupBytes) != nullptr;
}
}

FileMenuComponent::FileMenuComponent()
{
    // The empty text makes a disabled separator at index 3, so Relink sits at index 4.
    for (auto* text : { "New", "Load", "Save As...", "", "Relink" })
    {
        auto* button = new juce::TextButton (text, {});
        button->setButtonText (text);
        button->addListener (this);
        addAndMakeVisible (button);
        buttons.add (button);

        if (button->getButtonText().isEmpty())
        {
            button->setColour (juce::TextButton::buttonColourId, Palette::accentDark);
            button->setEnabled (false);
        }
    }

    // Five buttons stacked by PanelLayout in a 135 by 205 panel.
    setBounds (0, 0, 135, 205);
}

FileMenuComponent::~FileMenuComponent()
{
    if (controller != nullptr)
        controller->removeListener (this);
}

void FileMenuComponent::resized()
{
    PanelLayout::stackButtons (buttons, getLocalBounds());
}

void FileMenuComponent::buttonClicked (juce::Button* button)
{
    // With no controller, a click does nothing at all, not even onItemClicked.
    if (controller == nullptr)
        return;

    controller->windowedPreview = false;
    controller->updatePreview();

    // The index follows the order of the constructor's list; the separator at 3 falls to default.
    switch (buttons.indexOf (static_cast<juce::TextButton*> (button)))
    {
        case 0: newDocument(); break;
        case 1: loadDocument(); break;
        case 2: saveDocumentAs(); break;
        case 4: relink(); break;
        default: break;
    }

    if (onItemClicked)
        onItemClicked();
}

void FileMenuComponent::newDocument()
{
    // The menu is held by a SafePointer because the callback may run after the menu has been
    // deleted.
    auto* c = controller;

    // Runs later when the user is first asked about changes that could not be written.
    c->newFile ([c, menu = juce::Component::SafePointer<FileMenuComponent> (this)]
    {
        c->selected.clear();
        c->hidden.clear();
        c->folded.clear();
        c->locked.clear();
        c->resetFromDocument();
        c->resetLookSelection();
        c->listeners.call ([] (TavrelController::Listener& l) { l.onFileChange(); });

        // The main layout is redone only while the menu still exists inside a MainComponent.
        if (auto* main = menu != nullptr ? menu->findParentComponentOfClass<MainComponent>() : nullptr)
            main->resized();
    });
}

void FileMenuComponent::loadDocument()
{
    auto* c = controller;
    c->loadExistingFile ([c]
    {
        // Clearing the undo history means undo cannot step back into the previous document.
        c->undoManager->clearUndoHistory();
        c->resetFromDocument();
        c->resetLookSelection();
        c->listeners.call ([] (TavrelController::Listener& l) { l.onFileChange(); });
    });
}

void FileMenuComponent::saveDocumentAs()
{
    auto* c = controller;
    c->saveAsFile ([c] { c->listeners.call ([] (TavrelController::Listener& l) { l.onFileChange(); }); });
}

void FileMenuComponent::relink()
{
    auto* c = controller;
    const auto setupFile = findOutputSetupFile (getResolumeDocumentsFolder());

    // Without a setup to read, a relink would only empty the stage.
    if (! isReadableSetup (setupFile))
    {
        DialogManager::getInstance()->show ("Nothing to relink...",
                                            "I couldn't find or read Resolume Arena's output setup, "
                                            "so the stage was left as it was.",
                                            { "OK" });
        return;
    }

    c->savePendingChanges();
    const auto counts = c->relink (setupFile);

    // For example, before 10, relinked 8 and after 11 gives "Relinked 8 out of 10 slices. 3 new
    // slices created."; with after 8 or fewer, the second sentence is left out.
    juce::String message ("Relinked " + juce::String (counts.relinked) + " out of " + juce::String (counts.before) + " slices.");

    if (const auto created = counts.after - counts.relinked; created >= 1)
        message << " " << created << " new slices created.";

    DialogManager::getInstance()->show ("Stage relinked...", message, { "OK" });
}
