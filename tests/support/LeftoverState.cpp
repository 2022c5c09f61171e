#include "LeftoverState.h"

#include "TestHelpers.h"
#include "look/DialogManager.h"
#include "look/ProgressDialogComponent.h"
#include "platform/TextureShareDirectory.h"
#include "platform/VideoSenderRegistry.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <cstddef>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <vector>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>

// The framework keeps every running timer in one list, held by its timer thread and
// guarded by one lock; neither has a public name. A timer whose first call comes long
// after the test's end is seen there, and nowhere else, until it fires into another test.
static_assert (JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0 && JUCE_BUILDNUMBER == 5,
               "the timer list is read as JUCE 7.0.5 lays it out: check juce_Timer.cpp before changing this");
extern void* jucesTimerThread asm ("_ZN4juce5Timer11TimerThread8instanceE");
extern juce::CriticalSection jucesTimerLock asm ("_ZN4juce5Timer11TimerThread4lockE");

namespace testing_support
{
namespace
{
juce::String typeName (const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, decltype (&std::free)> name (abi::__cxa_demangle (type.name(), nullptr, nullptr, &status), &std::free);
    return name != nullptr ? juce::String (name.get()) : juce::String (type.name());
}

juce::String describe (juce::Component& component)
{
    auto name = component.getName();
    return typeName (typeid (component)) + (name.isNotEmpty() ? " \"" + name + "\"" : juce::String());
}

// The timer thread's class as juce_Timer.cpp declares it: the same bases in the same
// order, then its list of timers, each with its countdown.
struct TimerThreadLayout : juce::Thread, juce::DeletedAtShutdown, juce::AsyncUpdater
{
    struct Countdown
    {
        juce::Timer* timer;
        int countdownMs;
    };

    std::vector<Countdown> timers;
};

/** The timers running now, read from the framework's own list. */
std::vector<juce::Timer*> runningTimers()
{
    const juce::ScopedLock lock (jucesTimerLock);
    if (jucesTimerThread == nullptr)
        return {};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr auto listOffset = offsetof (TimerThreadLayout, timers);
#pragma GCC diagnostic pop
    const auto& list = *reinterpret_cast<const std::vector<TimerThreadLayout::Countdown>*> (
        static_cast<const char*> (jucesTimerThread) + listOffset);

    std::vector<juce::Timer*> timers;
    for (auto& entry : list)
        timers.push_back (entry.timer);
    return timers;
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

// Every timer still running belongs to something that outlived the test. It is stopped,
// so that its calls do not land in the next test.
void clearTimers (Report& report)
{
    // A short timer may stop itself at its next call, as the framework's drag repeat does
    // once nothing drags: it gets that call. A long one would come in the next test.
    constexpr int shortInterval = 250;
    const auto shortOneRuns = []
    {
        for (auto* timer : runningTimers())
            if (timer->getTimerInterval() <= shortInterval)
                return true;
        return false;
    };
    if (shortOneRuns())
        pumpUntil ([&] { return ! shortOneRuns(); }, 2 * shortInterval + 50);

    for (auto* timer : runningTimers())
    {
        // Running means a period above zero: anything else is a misreading of the list.
        if (! timer->isTimerRunning())
        {
            report.add ("the framework's timer list could not be read: the check of running timers is off");
            return;
        }
        report.add ("a timer still running: " + typeName (typeid (*timer)) + ", every "
                    + juce::String (timer->getTimerInterval()) + " ms");
        timer->stopTimer();
    }
}

// A callback that comes once the queue was emptied and the timers stopped is a thread
// that the test left running; seen only when it posts while the check waits. It has to
// come again to count: the timer thread's last call for a timer stopped as the test
// ended can still be on its way.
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
        report.add (juce::String (queuedCallbacks()) + " callback(s) queued after the test's end, by a thread still running");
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
    clearTimers (report);
    clearCallbacksStillComing (report);
}
}
