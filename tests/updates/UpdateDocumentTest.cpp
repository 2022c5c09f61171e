/*
 * Tests the update-check helpers. They cover parsing a release document against the running
 * version, comparing versions, which addresses a download or redirect may use, and how settings
 * build the document address. They also cover reading the skipped-version preference and
 * recognising an installed executable. Each test builds its input as text, or as a fixture file
 * under the test home, and checks the fields returned by the static helpers. releaseDocument and
 * release assemble documents so that each case changes only the part it is about.
 */
#include "updates/SkippedUpdate.h"
#include "updates/UpdateDocument.h"
#include "updates/UpdateRequest.h"
#include "updates/UpdateSettings.h"
#include "updates/InstallLocation.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Wraps release elements in an XML declaration and a root element; rootTag lets a case check how
// the root name is matched, as with "DaTa" or "other" below.
juce::String releaseDocument (const juce::String& releases, const juce::String& rootTag = "data")
{
    return "<?xml version=\"1.0\"?>\n<" + rootTag + ">" + releases + "</" + rootTag + ">";
}

// Builds one release marked latest="true" with notes "Notes for VERSION", a download for this
// platform with the fixed signature text "c2ln", and an https address ending in VERSION.zip; extra
// lands inside the release, after that download.
juce::String release (const juce::String& version, const juce::String& extra = {})
{
    return "<release version=\"" + version + "\" latest=\"true\"><body>Notes for " + version + "</body>"
           + "<download os=\"" + UpdateDocument::platformName() + "\" signature=\"c2ln\">"
           + "https://updates.example/" + version + ".zip</download>" + extra + "</release>";
}
}

TEST (VersionComparison, NewerOnlyWhenALeadingPartIsGreater)
{
    struct Case { const char* latest; bool newer; };
    const Case cases[] = {
        { "1.3.1", true }, { "1.4", true }, { "2", true }, { "1.10.0", true }, { "2beta", true },
        { "1.3.0", false }, { "1.2.99", false }, { "1.3", false }, { "1.3.0.9", false },
        { "0.9", false }, { "", false }, { "true", false }, { "1..1", false },
        { "99999999999999.0", true },
    };

    // Streaming c.latest names the failing case in the test output.
    for (auto& c : cases)
        EXPECT_EQ (UpdateDocument::isNewerVersion ("1.3.0", c.latest), c.newer) << "latest " << c.latest;
}

TEST (UpdateDocumentParse, NewerReleaseGivesVersionNotesAndThisPlatformsDownload)
{
    auto other = "<download os=\"elsewhere\">https://updates.example/other.zip</download>";
    // The first release has no latest marker, so evaluation has to pass over it; the extra
    // download for "elsewhere" follows this platform's and must not replace it.
    auto text = releaseDocument ("<release version=\"1.2\"/>" + release ("1.4.0", other));

    auto result = UpdateDocument::evaluate (text, "1.3.0");

    EXPECT_EQ (result.status, VersionCheckResult::updateAvailable);
    EXPECT_EQ (result.version, "1.4.0");
    EXPECT_EQ (result.body, "Notes for 1.4.0");
    EXPECT_EQ (result.url.toString (false), "https://updates.example/1.4.0.zip");
    EXPECT_EQ (result.signature, "c2ln");
}

TEST (UpdateDocumentParse, OutcomesAndTheirMessages)
{
    // status is held as an int so that it compares directly with the VersionCheckResult
    // enumerators.
    struct Case { juce::String text; int status; juce::String message; juce::String version; };
    // message is expected empty when an update is available, and version is expected empty on
    // every failure.
    const Case cases[] = {
        { releaseDocument (release ("1.3.0")), VersionCheckResult::upToDate, UpdateDocument::upToDateMessage, "1.3.0" },
        // Root tag in any case; the first latest release wins.
        { releaseDocument (release ("1.4.1") + release ("1.9.0"), "DaTa"), VersionCheckResult::updateAvailable, {}, "1.4.1" },
        // The first attribute is the version, whatever its name: here "latest" itself.
        { releaseDocument ("<release latest=\"true\" version=\"2.0\"/>"), VersionCheckResult::upToDate, UpdateDocument::upToDateMessage, "true" },
        // The marker's value is case-sensitive.
        { releaseDocument ("<release version=\"2.0\" latest=\"TRUE\"/>"), VersionCheckResult::failed, UpdateDocument::noLatestMessage, {} },
        { releaseDocument (""), VersionCheckResult::failed, UpdateDocument::noLatestMessage, {} },
        { releaseDocument (release ("1.4.0"), "other"), VersionCheckResult::failed, UpdateDocument::noInfoMessage, {} },
        { "<html><body>Not found</body></html>", VersionCheckResult::failed, UpdateDocument::noInfoMessage, {} },
        { "", VersionCheckResult::failed, UpdateDocument::noInfoMessage, {} },
        // Text that would keep the parser going round for ever.
        { "<data><?pi?>text</data>", VersionCheckResult::failed, UpdateDocument::noInfoMessage, {} },
        // A newer release without a download for this platform can't be offered.
        { releaseDocument ("<release version=\"1.4.0\" latest=\"true\"><body/></release>"), VersionCheckResult::failed, UpdateDocument::noInfoMessage, {} },
    };

    for (auto& c : cases)
    {
        // Every case is judged against a running version of 1.3.0, so a latest release of 1.3.0 is
        // up to date.
        auto result = UpdateDocument::evaluate (c.text, "1.3.0");
        EXPECT_EQ (result.status, c.status) << c.text;
        EXPECT_EQ (result.message, c.message) << c.text;
        EXPECT_EQ (result.version, c.version) << c.text;
    }
}

TEST (UpdateDocumentParse, BodyTagInAnyCaseAndMissingBodyIsEmpty)
{
    auto download = "<download os=\"" + UpdateDocument::platformName() + "\">https://u.example/a.zip</download>";

    // The element and attribute names "r" and "v" still work, and markup inside the body is
    // flattened to its text, so "A <b>bold</b> move" reads "A bold move".
    auto withBody = UpdateDocument::evaluate (releaseDocument ("<r v=\"1.5\" latest=\"true\"><BODY>A <b>bold</b> move</BODY>"
                                                               + download + "</r>"), "1.3.0");
    EXPECT_EQ (withBody.body, "A bold move");

    // Without a body element the update is still offered, with empty notes.
    auto withoutBody = UpdateDocument::evaluate (releaseDocument ("<r v=\"1.5\" latest=\"true\">" + download + "</r>"), "1.3.0");
    EXPECT_EQ (withoutBody.status, VersionCheckResult::updateAvailable);
    EXPECT_TRUE (withoutBody.body.isEmpty());
}

TEST (UpdateDocumentParse, DownloadOverPlainHttpElsewhereThanLoopbackIsRefused)
{
    // The only download uses plain http to a host that is not loopback, so the whole evaluation
    // fails rather than offering it.
    auto text = releaseDocument ("<r v=\"1.5\" latest=\"true\"><download os=\"" + UpdateDocument::platformName()
                                 + "\">http://updates.example/a.zip</download></r>");

    EXPECT_EQ (UpdateDocument::evaluate (text, "1.3.0").status, VersionCheckResult::failed);
}

TEST (UpdateDocumentParse, ExternalEntitiesAreNotRead)
{
    // Writes "9.9.9" into a file that the document then declares as an external entity; reading
    // that entity would turn the version into "9.9.9".
    auto secret = testing_support::writeFixture (testing_support::testHome().getChildFile ("secret.txt"), "9.9.9");
    auto text = "<?xml version=\"1.0\"?><!DOCTYPE data [<!ENTITY v SYSTEM \"" + secret.getFullPathName()
                + "\">]><data><r v=\"&v;\" latest=\"true\"/></data>";

    EXPECT_NE (UpdateDocument::evaluate (text, "1.3.0").version, "9.9.9");
}

TEST (UpdateAddresses, HttpsAnywhereAndHttpOnlyOnLoopback)
{
    struct Case { const char* address; bool allowed; };
    const Case cases[] = {
        { "https://updates.example/", true }, { "HTTPS://updates.example/a", true },
        { "http://127.0.0.1:8000/", true }, { "http://127.255.0.3/x", true }, { "http://localhost/", true },
        { "http://[::1]:9/a", true }, { "http://LOCALHOST:1", true },
        { "http://updates.example/", false }, { "http://127.0.0.1.example/", false },
        { "http://127.0.0.1@updates.example/", false }, { "http://10.0.0.1/", false },
        { "http://128.0.0.1/", false }, { "ftp://127.0.0.1/", false }, { "file:///etc/passwd", false },
        { "updates.example", false }, { "", false }, { "http://[::2]/", false }, { "http://127.0.0.300/", false },
        { "http://[::ffff:127.0.0.1]/", false }, { "http://0.0.0.0/", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (isAllowedUpdateAddress (c.address), c.allowed) << c.address;
}

// Where a redirect leads, seen from the address that answered with it; the rule above
// then judges that hop.
TEST (UpdateAddresses, ARedirectLeadsWhereItsLocationSaysFromTheAddressThatAnswered)
{
    // The base carries a port, a path and a query, so each kind of relative reference shows which
    // of these it keeps.
    const juce::String from = "https://updates.example:8443/quillmere/7/overview.xml?x=1";

    struct Case { const char* location; const char* address; bool allowed; };
    // A scheme-relative location takes https from the base. An absolute path keeps the host and
    // port. A bare name replaces the last path segment. A query alone keeps the whole path. A
    // blank location resolves to an empty address, which is refused.
    const Case cases[] = {
        { "https://mirror.example/a.xml", "https://mirror.example/a.xml", true },
        { "http://mirror.example/a.xml", "http://mirror.example/a.xml", false },
        { "http://127.0.0.1:9/a.xml", "http://127.0.0.1:9/a.xml", true },
        { "//mirror.example/a.xml", "https://mirror.example/a.xml", true },
        { "/other/a.xml", "https://updates.example:8443/other/a.xml", true },
        { "a.xml", "https://updates.example:8443/quillmere/7/a.xml", true },
        { "?y=2", "https://updates.example:8443/quillmere/7/overview.xml?y=2", true },
        { "file:///etc/passwd", "file:///etc/passwd", false },
        { "ftp://updates.example/a.xml", "ftp://updates.example/a.xml", false },
        { " ", "", false },
    };

    for (auto& c : cases)
    {
        const auto address = UpdateRequest::resolveLocation (from, c.location);
        EXPECT_EQ (address, c.address) << c.location;
        EXPECT_EQ (isAllowedUpdateAddress (address), c.allowed) << c.location;
    }

    // A base with no path gains a "/" before a relative name.
    EXPECT_EQ (UpdateRequest::resolveLocation ("http://127.0.0.1:9", "a.xml"), "http://127.0.0.1:9/a.xml");
}

TEST (UpdateAddresses, DocumentAddressFollowsTheBase)
{
    UpdateSettings settings;
    // Default settings have no base address, so no document address can be made.
    EXPECT_TRUE (settings.documentAddress().isEmpty());

    settings.baseAddress = "https://updates.example/quillmere";
    EXPECT_EQ (settings.documentAddress().toString (false),
               "https://updates.example/quillmere/" + juce::String (UpdateSettings::productNumber) + "/overview.xml");

    // A trailing slash on the base does not produce a doubled slash before the product number.
    settings.baseAddress = "https://updates.example/";
    EXPECT_EQ (settings.documentAddress().toString (false),
               "https://updates.example/" + juce::String (UpdateSettings::productNumber) + "/overview.xml");
}

TEST (UpdateAddresses, EnvironmentOverridesTheBuiltInAddress)
{
    ::setenv ("QUILLMERE_UPDATE_URL", "http://127.0.0.1:9/base/", 1);
    // The variable is unset straight after reading so later tests see the built-in address.
    auto settings = UpdateSettings::fromBuildAndEnvironment();
    ::unsetenv ("QUILLMERE_UPDATE_URL");

    EXPECT_EQ (settings.baseAddress, "http://127.0.0.1:9/base/");
    // Overriding only the address leaves the public key in place.
    EXPECT_FALSE (settings.publicKey.isEmpty());
}

TEST (SkippedUpdates, OnlyTheAutomaticCheckHeedsTheSkippedVersion)
{
    // A skipped version suppresses the offer only when the first argument is true and the versions
    // match exactly; an empty skipped version never suppresses it.
    EXPECT_FALSE (SkippedUpdate::shouldOffer (true, "1.4.0", "1.4.0"));
    EXPECT_TRUE (SkippedUpdate::shouldOffer (false, "1.4.0", "1.4.0"));
    EXPECT_TRUE (SkippedUpdate::shouldOffer (true, "1.4.1", "1.4.0"));
    EXPECT_TRUE (SkippedUpdate::shouldOffer (true, "1.4.0", ""));
}

TEST (SkippedUpdates, ReadFromThePreferencesFile)
{
    auto file = testing_support::testHome().getChildFile ("preferences.xml");
    struct Case { juce::String text; juce::String skipped; };
    // Elements are matched by name in any case. The first skip element wins. A skip with no
    // version, text that is not XML, and an empty file all give "".
    const Case cases[] = {
        { "<preferences><app version=\"1.3.0\"/><SKIP version=\"1.4.0\"/></preferences>", "1.4.0" },
        { "<preferences><skip/></preferences>", "" },
        { "<preferences><skip version=\"1.4.0\"/><skip version=\"1.5.0\"/></preferences>", "1.4.0" },
        { "not xml", "" },
        { "", "" },
    };

    for (auto& c : cases)
    {
        testing_support::writeFixture (file, c.text);
        EXPECT_EQ (SkippedUpdate::read (file), c.skipped) << c.text;
    }

    // A missing preferences file also gives an empty skipped version.
    EXPECT_EQ (SkippedUpdate::read (file.getSiblingFile ("missing.xml")), "");
}

TEST (InstallLocations, OnlyAnExecutableWhereAnInstallationPutsIt)
{
    auto folder = testing_support::testHome().getChildFile ("Apps");
    // executablePath is relative to an install folder, so ofExecutable on this file should give
    // that folder back.
    auto executable = folder.getChildFile (InstallLocation::executablePath());
    testing_support::writeFixture (executable, "");

    EXPECT_EQ (InstallLocation::ofExecutable (executable).folder, folder);
    // A file directly in the folder, or the running test binary itself, is not where an
    // installation puts the executable.
    EXPECT_FALSE (InstallLocation::ofExecutable (folder.getChildFile ("test_updates")).isValid());
    EXPECT_FALSE (InstallLocation::ofExecutable (juce::File::getSpecialLocation (juce::File::currentExecutableFile)).isValid());
}
