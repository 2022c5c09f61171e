// Each "Leaves" test leaves one kind of state behind on purpose, and the end-of-test
// check must fail it; the last one checks that the next test starts from nothing.
// They run only through tests/checks/leftovers_are_caught.py, in this order.
#include "LeftoverState.h"
#include "TestHelpers.h"
#include "look/DialogManager.h"
#include "platform/TextureShareDirectory.h"
#include "platform/VideoSenderRegistry.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
struct Ticking : juce::Timer
{
    void timerCallback() override {}
};

// Outlive their test on purpose; the last test lets them go.
std::unique_ptr<juce::Component> window;
Ticking ticking, slowTicking;
bool queuedCallRan = false;
}

TEST (LeftoverState, DISABLED_LeavesAWindow)
{
    window = std::make_unique<juce::Component> ("left open");
    window->setBounds (0, 0, 40, 30);
    window->addToDesktop (0);
    window->setVisible (true);
}

TEST (LeftoverState, DISABLED_LeavesAModalComponent)
{
    auto* modal = new juce::Component ("modal");
    modal->setBounds (0, 0, 40, 30);
    modal->addToDesktop (0);
    modal->setVisible (true);
    modal->enterModalState (false, nullptr, true);
}

TEST (LeftoverState, DISABLED_LeavesTheDialogManagersMessage)
{
    DialogManager::getInstance()->currentMessage = "Something went wrong.";
}

TEST (LeftoverState, DISABLED_LeavesAListingObserver)
{
    TextureShareDirectory::shared().setListingObserver ([] {});
}

TEST (LeftoverState, DISABLED_LeavesFailuresToCome)
{
    TextureShareDirectory::shared().failNextClientCreations (1);
    VideoSenderRegistry::shared().failNextCreations (2);
}

TEST (LeftoverState, DISABLED_LeavesATimerRunning)
{
    ticking.startTimer (1);
}

// Its first call would come long after the next test has started.
TEST (LeftoverState, DISABLED_LeavesASlowTimerRunning)
{
    slowTicking.startTimer (10 * 60 * 1000);
}

// Not a failure: the call runs at the test's end, where a fault in it is this test's.
TEST (LeftoverState, DISABLED_LeavesACallQueued)
{
    juce::MessageManager::callAsync ([] { queuedCallRan = true; });
}

TEST (LeftoverState, DISABLED_TheNextTestStartsFromNothing)
{
    EXPECT_TRUE (queuedCallRan);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (DialogManager::getInstance()->currentMessage, "");
    EXPECT_FALSE (TextureShareDirectory::shared().hasHooks());
    EXPECT_FALSE (VideoSenderRegistry::shared().hasHooks());
    EXPECT_EQ (queuedCallbacks(), 0);
    EXPECT_FALSE (ticking.isTimerRunning() || slowTicking.isTimerRunning());
    window.reset();
}
