#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testing_support
{
juce::File testHome()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        mm->runDispatchLoopUntil (5);
    }
    return true;
}

void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::File writeFixture (const juce::File& file, const juce::String& text)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithText (text, false, false, "\n")) << file.getFullPathName();
    return file;
}

juce::File dataFile (const juce::String& relativePath)
{
    return juce::File (QUILLMERE_TEST_DATA_DIR).getChildFile (relativePath);
}

DisplayFocusLock::DisplayFocusLock()
{
    auto display = juce::String (std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "none");
    auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("quillmere-focus-" + display.retainCharacters ("0123456789") + ".lock");
    fd = ::open (path.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::flock (fd, LOCK_EX);
}

DisplayFocusLock::~DisplayFocusLock()
{
    if (fd >= 0)
    {
        ::flock (fd, LOCK_UN);
        ::close (fd);
    }
}

juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()),
                       juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
}
