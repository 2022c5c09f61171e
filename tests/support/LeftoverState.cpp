#include "LeftoverState.h"

#include "TestHelpers.h"
#include "look/DialogManager.h"
#include "look/ProgressDialogComponent.h"
#include "platform/TextureShareDirectory.h"
#include "platform/VideoSenderRegistry.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace testing_support
{
namespace
{
juce::String describe (juce::Component& component)
{
    int status = 0;
    std::unique_ptr<char, decltype (&std::free)> type (abi::__cxa_demangle (typeid (component).name(), nullptr, nullptr, &status),
                                                      &std::free);
    auto name = component.getName();
    return juce::String (type != nullptr ? type.get() : typeid (component).name())
           + (name.isNotEmpty() ? " \"" + name + "\"" : juce::String());
}

// The framework's queue of posted callbacks is one end of a socket pair that it
// writes a byte to per callback; the display's connection is the other socket it
// watches, and that one has a named peer.
int messageQueueHandle()
{
    for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
    {
        sockaddr_un peer {};
        socklen_t length = sizeof (peer);
        if (::getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) == 0 && peer.sun_family == AF_UNIX
            && length == sizeof (sa_family_t))
            return fd;
    }
    return -1;
}

bool leavesStateOnPurpose (const ::testing::TestInfo& test)
{
    for (int i = 0; i < test.result()->test_property_count(); ++i)
        if (test.result()->GetTestProperty (i).key() == std::string (LeftoverStateCheck::onPurpose))
            return true;
    return false;
}

class Report
{
public:
    void add (const juce::String& what) { found.add (what); }

    ~Report()
    {
        if (! found.isEmpty())
            ADD_FAILURE() << "The test left behind (cleared now):\n  " << found.joinIntoString ("\n  ");
    }

private:
    juce::StringArray found;
};

void clearModalComponents (Report& report)
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    if (modal.getNumModalComponents() == 0)
        return;

    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        report.add ("a modal component: " + describe (*modal.getModalComponent (i)));
    modal.cancelAllModalComponents();
    // Their callbacks run, and those that delete themselves go, on the message loop.
    pumpUntil ([&] { return modal.getNumModalComponents() == 0; }, 2000);
    pumpFor (20);
}

void clearDialogs (Report& report)
{
    if (ProgressDialogComponent::current != nullptr)
    {
        report.add ("the current progress dialog");
        ProgressDialogComponent::current.reset();
    }

    auto& message = DialogManager::getInstance()->currentMessage;
    if (message.isNotEmpty())
    {
        report.add ("the dialog manager's current message: " + message.quoted());
        message.clear();
    }
}

void clearWindows (Report& report)
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component*> windows;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.add (desktop.getComponent (i));

    // Still owned by something that outlived the test: taken off the screen, not deleted.
    for (auto* window : windows)
    {
        report.add ("a window: " + describe (*window));
        window->removeFromDesktop();
    }
}

void clearRegistryHooks (Report& report)
{
    if (TextureShareDirectory::shared().hasHooks())
    {
        report.add ("a listing observer or failures still to come in the texture-share directory");
        TextureShareDirectory::shared().clearHooks();
    }
    if (VideoSenderRegistry::shared().hasHooks())
    {
        report.add ("sender failures still to come in the video-sender registry");
        VideoSenderRegistry::shared().clearHooks();
    }
}

// A callback that comes once the queue was emptied is a timer or thread that the test
// left running. It has to come again to count: the timer thread's last call for a timer
// stopped as the test ended can still be on its way.
void clearCallbacksStillComing (Report& report)
{
    // Not dispatching meanwhile: what comes stays queued, to be counted.
    const auto comesWithin = [] (int milliseconds)
    {
        juce::Thread::sleep (milliseconds);
        return queuedCallbacks() > 0;
    };

    if (! comesWithin (5))
        return;

    pumpUntil ([] { return queuedCallbacks() == 0; }, 2000);
    if (comesWithin (150))
    {
        report.add (juce::String (queuedCallbacks()) + " callback(s) queued after the test's end, by a timer or thread still running");
        pumpUntil ([] { return queuedCallbacks() == 0; }, 2000);
    }
}
}

int queuedCallbacks()
{
    static const int handle = messageQueueHandle();
    int bytes = 0;
    return handle >= 0 && ::ioctl (handle, FIONREAD, &bytes) == 0 ? bytes : 0;
}

void LeftoverStateCheck::OnTestEnd (const ::testing::TestInfo& test)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || leavesStateOnPurpose (test))
        return;

    // What is queued runs first, still within the test (the framework posts its own
    // tidying as components go, a dismissed dialog's deletion among it).
    pumpUntil ([] { return queuedCallbacks() == 0; }, 2000);

    Report report;
    clearModalComponents (report);
    clearDialogs (report);
    clearWindows (report);
    clearRegistryHooks (report);
    clearCallbacksStillComing (report);
}
}
