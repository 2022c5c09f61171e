#include "app/ApplicationInfo.h"

#include <juce_gui_extra/juce_gui_extra.h>

// Minimal window until the real application object lands.
class QuillmereApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return ApplicationInfo::name; }
    const juce::String getApplicationVersion() override { return ApplicationInfo::version; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<Window>();
    }

    void shutdown() override { window = nullptr; }

private:
    struct Window : juce::DocumentWindow
    {
        Window() : DocumentWindow (ApplicationInfo::name, juce::Colour (0xff121212), allButtons)
        {
            setUsingNativeTitleBar (true);
            centreWithSize (1280, 800);
            setResizable (true, true);
            setVisible (true);
        }
        void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
    };

    std::unique_ptr<Window> window;
};

START_JUCE_APPLICATION (QuillmereApplication)
