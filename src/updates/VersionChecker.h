#pragma once

#include "updates/UpdateRequest.h"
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

    /** Fetches the document through the request and evaluates it; blocks until the
        document is in, the request fails or another thread cancels it. */
    static VersionCheckResult fetchAndEvaluate (const juce::URL& documentAddress, UpdateRequest& request);
    static VersionCheckResult fetchAndEvaluate (const juce::URL& documentAddress);

    /** The largest update document that is read: its releases with their notes fit many times over. */
    static constexpr int maxDocumentBytes = 256 * 1024;

private:
    void post (VersionCheckResult result);

    static std::unique_ptr<UpdateRequest> makeRequest();

    juce::URL documentAddress;
    std::atomic<bool> reported { false };

    // Made afresh for each check on the message thread; cancelled there when we go.
    std::unique_ptr<UpdateRequest> request = makeRequest();

    // Posted results look at this before they reach onResult, so none runs after we are gone.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (VersionChecker)
};
