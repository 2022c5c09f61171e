#include "app/QuillmereApplication.h"

#include "app/ApplicationInfo.h"
#include "app/DisplayQueueWatcher.h"
#include "app/MainComponent.h"
#include "app/QuitSignal.h"
#include "controllers/TavrelController.h"
#include "look/LookAndFeelSetup.h"
#include "look/Palette.h"
#include "updates/AutoUpdater.h"

#include <iostream>

// Put on the desktop once it is whole: each change of its style before that would make
// its window anew, and show an empty one meanwhile.
QuillmereApplication::MainWindow::MainWindow (const juce::String& title)
    : DocumentWindow (title, Palette::background, DocumentWindow::allButtons, false)
{
}

void QuillmereApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

QuillmereApplication::QuillmereApplication() = default;
QuillmereApplication::~QuillmereApplication() = default;

// The framework names the one-instance lock after the application. The tests give the
// programs they start a name of their own (QUILLMERE_INSTANCE), so that a Quillmere the
// user has open does not stop them; only letters, digits, '-' and '_' are kept, as the
// name ends up in the lock file's path.
const juce::String QuillmereApplication::getApplicationName()
{
    const auto instance = juce::SystemStats::getEnvironmentVariable ("QUILLMERE_INSTANCE", {})
                              .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_");
    return instance.isEmpty() ? juce::String (ApplicationInfo::name) : juce::String (ApplicationInfo::name) + "-" + instance;
}

const juce::String QuillmereApplication::getApplicationVersion() { return ApplicationInfo::version; }
bool QuillmereApplication::moreThanOneInstanceAllowed() { return false; }

bool QuillmereApplication::isPreviewOnly (const juce::String& commandLine)
{
    return commandLine == "-preview";
}

void QuillmereApplication::initialise (const juce::String& commandLine)
{
    // Before anything else: the program starts from a whole installation.
    AutoUpdater::finishInterruptedUpdate();

    // Watched first: a signal during the start is answered once the message loop runs.
    quitSignalWatcher = watchForQuitSignal ([this] { quitOnSignal(); });
    displayQueueWatcher = std::make_unique<DisplayQueueWatcher>();
    controller = std::make_unique<TavrelController>();

    if (isPreviewOnly (commandLine))
        startPreviewOnly();
    else
        openMainWindow();
}

void QuillmereApplication::openMainWindow()
{
    auto window = std::make_unique<MainWindow> (ApplicationInfo::name);
    window->setUsingNativeTitleBar (true);
    window->setContentOwned (new MainComponent (controller.get()), true);
    window->setResizable (true, false);
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->addToDesktop();
    window->setVisible (true);
    mainWindow = std::move (window);
    displayQueueWatcher->watch (mainWindow.get());
}

void QuillmereApplication::startPreviewOnly()
{
    // Dialogs must draw in their own colours here too, where no main component sets them.
    previewLookAndFeel = installApplicationLookAndFeel();

    openPreview();

    // Only switching the window off ends this mode; other preview updates (an output
    // setup changed on disk) must not quit it. A user who stays gets the window back.
    controller->quitWhenPreviewCloses ([this] { quitAfterSaving ([this] { openPreview(); }); });
}

void QuillmereApplication::openPreview()
{
    controller->windowedPreview = true;
    controller->updatePreview();
    displayQueueWatcher->watch (controller->previewWindow.get());
}

void QuillmereApplication::shutdown()
{
    quitSignalWatcher = nullptr;
    displayQueueWatcher = nullptr;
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
