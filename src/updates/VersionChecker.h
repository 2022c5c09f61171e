#pragma once

#include "updates/VersionCheckResult.h"

#include <juce_events/juce_events.h>

/** Fetches the update document on a thread of its own and hands what it
    found to the message thread. One request per run; start it again for the
    next check. */
class VersionChecker : public juce::Thread
{
public:
    using VersionCheckResult = ::VersionCheckResult;

    /** documentAddress: where the update document lives (empty: none configured). */
    explicit VersionChecker (juce::URL documentAddress);
    ~VersionChecker() override;

    /** Starts a request unless one runs that has not reported yet; that one reports
        to whatever onResult holds when its result arrives. */
    void startCheck();

    void run() override;

    /** Receives each check's result on the message thread. Set it on the message thread only. */
    std::function<void (VersionCheckResult)> onResult;

    /** Fetches the document and evaluates it; blocks. */
    static VersionCheckResult fetchAndEvaluate (const juce::URL& documentAddress);

private:
    void post (VersionCheckResult result);

    juce::URL documentAddress;
    std::atomic<bool> reported { false };

    // Posted results look at this before they reach onResult, so none runs after we are gone.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (VersionChecker)
};
