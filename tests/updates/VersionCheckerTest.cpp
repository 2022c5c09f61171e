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

    void SetUp() override { ASSERT_TRUE (server->isRunning()); }

    static juce::String document (const juce::String& version)
    {
        return "<data><release version=\"" + version + "\" latest=\"true\"><body>New things</body>"
               "<download os=\"" + UpdateDocument::platformName() + "\">" + server->address ("a.zip")
               + "</download></release></data>";
    }

    static juce::URL documentAt (const juce::String& path) { return juce::URL (server->address (path)); }

    static inline std::unique_ptr<update_tests::LoopbackServer> server;
};
}

TEST_F (VersionCheckerTest, ReportsWhatTheServerOffers)
{
    server->serve ("current.xml", document ("1.3.0"));
    server->serve ("newer.xml", document ("1.4.0"));

    auto current = VersionChecker::fetchAndEvaluate (documentAt ("current.xml"));
    EXPECT_EQ (current.status, VersionCheckResult::upToDate);

    auto newer = VersionChecker::fetchAndEvaluate (documentAt ("newer.xml"));
    EXPECT_EQ (newer.status, VersionCheckResult::updateAvailable);
    EXPECT_EQ (newer.version, "1.4.0");
    EXPECT_EQ (newer.url.toString (false), server->address ("a.zip"));
}

TEST_F (VersionCheckerTest, AnythingButACompleteAnswerWithStatus200Fails)
{
    server->serve ("newer.xml", document ("1.4.0"));

    for (auto path : { "missing.xml", "status500/newer.xml", "truncated/newer.xml" })
    {
        auto result = VersionChecker::fetchAndEvaluate (documentAt (path));
        EXPECT_EQ (result.status, VersionCheckResult::failed) << path;
        EXPECT_EQ (result.message, UpdateDocument::noInfoMessage) << path;
    }

    EXPECT_EQ (VersionChecker::fetchAndEvaluate ({}).message, UpdateDocument::noInfoMessage);
}

TEST_F (VersionCheckerTest, ThreadHandsItsResultToTheMessageThread)
{
    server->serve ("newer.xml", document ("1.4.0"));
    VersionChecker checker (documentAt ("newer.xml"));

    std::vector<VersionCheckResult> results;
    bool onMessageThread = false;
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

    testing_support::pumpFor (50);
    EXPECT_EQ (calls, 0);
}
