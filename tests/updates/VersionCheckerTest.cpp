/*
 * Tests fetching an update document from a loopback server and classifying it, plus the threaded
 * checker that hands its result back. One server is shared by the whole suite: it is started
 * before the first test and reset after the last. Each test registers the paths it needs with
 * serve before it fetches. document builds a small document with one latest release whose download
 * is for this platform, so the outcome turns on the version string given. Synchronous cases call
 * fetchAndEvaluate directly, and the threaded cases start a VersionChecker and pump the message
 * loop until the callback fires.
 */
#include "updates/UpdateDocument.h"
#include "updates/UpdateSettings.h"
#include "updates/VersionChecker.h"
#include "UpdateTestSupport.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
class VersionCheckerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = std::make_unique<update_tests::LoopbackServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    // Every test needs the shared server, so this stops the test at once if the server did not
    // start, instead of letting each fetch fail for an unrelated reason.
    void SetUp() override { ASSERT_TRUE (server->isRunning()); }

    // The download's os attribute is this build's platform name, so the release has a download
    // that matches. Its address points at a.zip on the same server, and the tests only compare it
    // with the url the checker reports.
    static juce::String document (const juce::String& version)
    {
        return "<data><release version=\"" + version + "\" latest=\"true\"><body>New things</body>"
               "<download os=\"" + UpdateDocument::platformName() + "\">" + server->address ("a.zip")
               + "</download></release></data>";
    }

    static juce::URL documentAt (const juce::String& path) { return juce::URL (server->address (path)); }

    // Static inline, so a single server instance is shared by every test in the suite.
    static inline std::unique_ptr<update_tests::LoopbackServer> server;
};
}

TEST_F (VersionCheckerTest, ReportsWhatTheServerOffers)
{
    server->serve ("current.xml", document ("1.3.0"));
    server->serve ("newer.xml", document ("1.4.0"));

    // With the same document shape, 1.3.0 is expected to come back up to date and 1.4.0 as an
    // update, so only the version string decides the outcome.
    auto current = VersionChecker::fetchAndEvaluate (documentAt ("current.xml"));
    EXPECT_EQ (current.status, VersionCheckResult::upToDate);

    auto newer = VersionChecker::fetchAndEvaluate (documentAt ("newer.xml"));
    EXPECT_EQ (newer.status, VersionCheckResult::updateAvailable);
    EXPECT_EQ (newer.version, "1.4.0");
    // toString(false) leaves out URL parameters, so the reported download compares equal to the
    // plain address.
    EXPECT_EQ (newer.url.toString (false), server->address ("a.zip"));
}

TEST_F (VersionCheckerTest, AnythingButACompleteAnswerWithStatus200OfABoundedSizeFails)
{
    server->serve ("newer.xml", document ("1.4.0"));

    // A document past the bound, whether its length is announced or not.
    auto padded = document ("1.4.0").replace ("New things", juce::String::repeatedString ("x", VersionChecker::maxDocumentBytes));
    // The body is padded with maxDocumentBytes characters, so the markup around it pushes the
    // total past the bound.
    server->serve ("long.xml", padded);

    // Every one of these must fail with the same no-info message, so a caller cannot tell a
    // missing document from a bad status, a cut-off answer or an oversized one.
    for (auto path : { "missing.xml", "status500/newer.xml", "truncated/newer.xml", "long.xml", "unsized/long.xml" })
    {
        auto result = VersionChecker::fetchAndEvaluate (documentAt (path));
        EXPECT_EQ (result.status, VersionCheckResult::failed) << path;
        EXPECT_EQ (result.message, UpdateDocument::noInfoMessage) << path;
    }

    // A small document with no announced length still succeeds, so a missing length is not a
    // failure by itself.
    EXPECT_EQ (VersionChecker::fetchAndEvaluate (documentAt ("unsized/newer.xml")).status, VersionCheckResult::updateAvailable);

    // An empty URL is reported as not configured, with its own message, rather than as a failed
    // fetch.
    auto unset = VersionChecker::fetchAndEvaluate ({});
    EXPECT_EQ (unset.status, VersionCheckResult::notConfigured);
    EXPECT_EQ (unset.message, UpdateDocument::noServerMessage);
}

// Each hop of a redirect keeps to the rule for update addresses (https, or plain http on
// loopback only), not only the first: an IPv4-mapped address is no loopback address to
// the rule, though it reaches the same server.
TEST_F (VersionCheckerTest, RedirectsAreFollowedOnlyToAddressesTheRuleAllows)
{
    server->serve ("newer.xml", document ("1.4.0"));
    const auto elsewhere = server->addressThrough ("[::ffff:127.0.0.1]", "newer.xml");
    const auto documentFile = testing_support::writeFixture (testing_support::testHome().getChildFile ("newer.xml"), document ("1.4.0"));

    // chain wraps the address in hops redirects. With hops 2, the loop wraps twice (hops becomes
    // 1, then 0) and stops at -1, so the fetch is redirected twice before it reaches the address.
    auto chain = [] (juce::String address, int hops)
    {
        while (--hops >= 0)
            address = server->redirectTo (address);

        return address;
    };

    struct Case { const char* name; juce::String address; int status; };
    // Five hops succeed and six fail, which places the redirect limit at five. The file case fails
    // even though the file holds a valid document.
    const Case cases[] = {
        { "to loopback", server->redirectTo (server->address ("newer.xml")), VersionCheckResult::updateAvailable },
        { "to a path on the same server", server->redirectTo ("/newer.xml"), VersionCheckResult::updateAvailable },
        { "through five hops", chain (server->address ("newer.xml"), 5), VersionCheckResult::updateAvailable },
        { "through six hops", chain (server->address ("newer.xml"), 6), VersionCheckResult::failed },
        { "to plain http elsewhere", server->redirectTo (elsewhere), VersionCheckResult::failed },
        { "to plain http elsewhere on the second hop", chain (elsewhere, 2), VersionCheckResult::failed },
        { "to a file", server->redirectTo ("file://" + documentFile.getFullPathName()), VersionCheckResult::failed },
    };

    for (auto& c : cases)
        EXPECT_EQ (VersionChecker::fetchAndEvaluate (juce::URL (c.address)).status, c.status) << c.name;
}

TEST_F (VersionCheckerTest, ThreadHandsItsResultToTheMessageThread)
{
    server->serve ("newer.xml", document ("1.4.0"));
    VersionChecker checker (documentAt ("newer.xml"));

    std::vector<VersionCheckResult> results;
    bool onMessageThread = false;
    // The callback records whether it ran on the message thread. It captures locals by reference,
    // so the test waits for delivery before those locals go out of scope.
    checker.onResult = [&] (VersionCheckResult result)
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        results.push_back (result);
    };

    checker.startThread();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return ! results.empty(); }));
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (results.front().version, "1.4.0");

    // A second run reports again, from a fresh result.
    server->serve ("newer.xml", document ("1.3.0"));
    // Waits until the first run's thread has ended, so that the next startThread begins a new run.
    checker.waitForThreadToExit (2000);
    checker.startThread();
    ASSERT_TRUE (testing_support::pumpUntil ([&] { return results.size() == 2; }));
    EXPECT_EQ (results.back().status, VersionCheckResult::upToDate);
}

TEST_F (VersionCheckerTest, NoResultArrivesAfterTheCheckerIsGone)
{
    server->serve ("newer.xml", document ("1.4.0"));
    int calls = 0;

    {
        VersionChecker checker (documentAt ("newer.xml"));
        checker.onResult = [&] (VersionCheckResult) { ++calls; };
        checker.startThread();
        checker.waitForThreadToExit (5000);
    }

    // Gives any result that was posted before the checker was destroyed a chance to be delivered.
    // The count must stay zero.
    testing_support::pumpFor (50);
    EXPECT_EQ (calls, 0);
}
