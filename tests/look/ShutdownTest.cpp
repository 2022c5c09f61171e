/*
 * Runs this test binary again as a child process that leaves a dialog and a progress dialog open,
 * then checks that the child exits cleanly. The environment variable gates the probe, so normal
 * runs skip it.
 */
#include "LeftoverState.h"
#include "TestHelpers.h"

#include "look/DialogManager.h"
#include "look/ProgressDialogComponent.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace
{
const char* probeVariable = "QUILLMERE_SHUTDOWN_PROBE";
}

// Leaves a dialog and a progress dialog behind for the process's shut-down to
// clean up. Does so only inside the child process that the next test starts.
TEST (ShutdownProbe, LeavesDialogsOpen)
{
    // Only a child started with the variable set goes further; every other run reports the probe
    // as skipped.
    if (std::getenv (probeVariable) == nullptr)
        GTEST_SKIP() << "runs only as a child of OwnersAreEmptiedWhileJuceIsUp";
    RecordProperty (testing_support::LeftoverStateCheck::onPurpose, "yes");

    ASSERT_NE (DialogManager::getInstance()->show ("T", "Left open", { "OK" }), nullptr);
    ProgressDialogComponent::current.reset (new ProgressDialogComponent ("Installing", "Step", { "Cancel" }));
}

TEST (Shutdown, OwnersAreEmptiedWhileJuceIsUp)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    ::setenv (probeVariable, "1", 1);
    juce::ChildProcess child;
    // The variable is set just around start so the child inherits it, then removed so later tests
    // in this process still skip the probe.
    const bool started = child.start (juce::StringArray { self.getFullPathName(),
                                                          "--gtest_filter=ShutdownProbe.LeavesDialogsOpen" });
    ::unsetenv (probeVariable);
    ASSERT_TRUE (started);

    const auto output = child.readAllProcessOutput();
    EXPECT_TRUE (child.waitForProcessToFinish (30000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    // An exit code of 0 is not enough: the output must also hold no sanitizer report.
    EXPECT_FALSE (output.contains ("Sanitizer")) << output;
}
