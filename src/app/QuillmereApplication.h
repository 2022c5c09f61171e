#pragma once

#include <juce_gui_extra/juce_gui_extra.h>
#include <functional>
#include <memory>

class TavrelController;
class OrvaneLookAndFeel;
class DisplayQueueWatcher;

/** The process's application object: owns the one controller and, unless started
    with "-preview", the main window. */
class QuillmereApplication : public juce::JUCEApplication
{
public:
    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& title);
        void closeButtonPressed() override;
    };

    QuillmereApplication();
    ~QuillmereApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /** True for the command line that starts the preview-only mode. */
    static bool isPreviewOnly (const juce::String& commandLine);

    TavrelController* getController() const { return controller.get(); }
    MainWindow* getMainWindow() const { return mainWindow.get(); }

private:
    void openMainWindow();
    void startPreviewOnly();
    void quitAfterSaving (std::function<void()> stayed = {});
    void quitOnSignal();
    void openPreview();

    // Outlives the windows that draw with it (preview-only mode).
    std::unique_ptr<OrvaneLookAndFeel> previewLookAndFeel;

    // Declared before the controller: destroying the application deletes the
    // controller first, then any window still held (shutdown has emptied it).
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<TavrelController> controller;
    std::shared_ptr<void> quitSignalWatcher;
    std::unique_ptr<DisplayQueueWatcher> displayQueueWatcher;
};
