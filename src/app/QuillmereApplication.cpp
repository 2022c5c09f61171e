#include "app/QuillmereApplication.h"

#include "app/ApplicationInfo.h"
#include "app/MainComponent.h"
#include "app/QuitSignal.h"
#include "controllers/TavrelController.h"
#include "look/LookAndFeelSetup.h"
#include "look/Palette.h"

#include <iostream>

QuillmereApplication::MainWindow::MainWindow (const juce::String& title)
    : DocumentWindow (title, Palette::background, DocumentWindow::allButtons)
{
}

void QuillmereApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

QuillmereApplication::QuillmereApplication() = default;
QuillmereApplication::~QuillmereApplication() = default;

const juce::String QuillmereApplication::getApplicationName() { return ApplicationInfo::name; }
const juce::String QuillmereApplication::getApplicationVersion() { return ApplicationInfo::version; }
bool QuillmereApplication::moreThanOneInstanceAllowed() { return false; }

bool QuillmereApplication::isPreviewOnly (const juce::String& commandLine)
{
    return commandLine == "-preview";
}

void QuillmereApplication::initialise (const juce::String& commandLine)
{
    // Watched first: a signal during the start is answered once the message loop runs.
    quitSignalWatcher = watchForQuitSignal ([this] { quitOnSignal(); });
    controller = std::make_unique<TavrelController>();

    if (isPreviewOnly (commandLine))
        startPreviewOnly();
    else
        openMainWindow();
}

void QuillmereApplication::openMainWindow()
{
    auto window = std::make_unique<MainWindow> (getApplicationName());
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (new MainComponent (controller.get()), true);
    window->setResizable (true, false);
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    mainWindow = std::move (window);
}

void QuillmereApplication::startPreviewOnly()
{
    // Dialogs must draw in their own colours here too, where no main component sets them.
    previewLookAndFeel = installApplicationLookAndFeel();

    controller->windowedPreview = true;
    controller->updatePreview();

    // Only switching the window off ends this mode; other preview updates (an output
    // setup changed on disk) must not quit it. A user who stays gets the window back.
    controller->quitWhenPreviewCloses ([this] { quitAfterSaving ([this] { reopenPreview(); }); });
}

void QuillmereApplication::reopenPreview()
{
    controller->windowedPreview = true;
    controller->updatePreview();
}

void QuillmereApplication::shutdown()
{
    quitSignalWatcher = nullptr;
    mainWindow = nullptr;
}

void QuillmereApplication::anotherInstanceStarted (const juce::String&) {}

void QuillmereApplication::systemRequestedQuit()
{
    quitAfterSaving();
}

// Every way out that has a user to ask goes through here: the autosave waits a second
// after an edit, so what is pending is written first, and a write that fails is
// never left behind without a word.
void QuillmereApplication::quitAfterSaving (std::function<void()> stayed)
{
    if (controller == nullptr)
    {
        quit();
        return;
    }

    controller->saveChangesThen ([] { juce::JUCEApplicationBase::quit(); }, std::move (stayed));
}

// Nobody is there to answer (SIGTERM, SIGINT, SIGHUP): what could not be written is said
// on stderr with what the file still holds, and the exit code tells the caller.
void QuillmereApplication::quitOnSignal()
{
    if (controller != nullptr)
    {
        controller->savePendingChanges();

        if (! controller->saved)
        {
            std::cerr << "Quillmere: quit without saving. " << controller->describeSaveFailure()
                      << " " << controller->describeKeptVersion() << std::endl;
            setApplicationReturnValue (1);
        }
    }

    quit();
}
