#pragma once

#include <gtest/gtest.h>

namespace testing_support
{
/** Runs after every test, once the test's own objects are gone: fails the test that
    left a window, a modal component, a dialog's message, an observer or failure
    counter of a shared registry, a running timer (whatever its interval), or a thread
    that posts callbacks while the check waits, and clears it away, so that the next
    test in the same process starts from nothing. */
class LeftoverStateCheck : public ::testing::EmptyTestEventListener
{
public:
    /** A test that leaves its state to the process's shut-down records this property. */
    static constexpr const char* onPurpose = "leavesStateForTheShutDown";

    void OnTestEnd (const ::testing::TestInfo&) override;
};

/** How many callbacks wait in the message queue (not counting the display's events). */
int queuedCallbacks();
}
