/*
 * Reads the update document's XML and decides whether it offers a newer version for this platform,
 * with its download address and signature. evaluate parses the text and picks the release marked
 * latest. It compares that release's version with the running one through isNewerVersion. Only for
 * a newer version does it look up the download for platformName and the optional body. Each
 * outcome is a VersionCheckResult with status failed, upToDate or updateAvailable.
 */
#include "updates/UpdateDocument.h"
#include "updates/UpdateSettings.h"
#include "document/XmlFiles.h"

#include <limits>

namespace
{
// Reads a part the way atoi does (blanks, a sign, digits), saturating instead of overflowing.
int leadingNumber (const juce::String& part)
{
    // Example: " 12b" gives 12, "-3" gives -3 and an empty part gives 0.
    auto text = part.trimStart();
    bool negative = text.startsWithChar ('-');

    if (negative || text.startsWithChar ('+'))
        text = text.substring (1);

    juce::int64 value = 0;

    for (auto c : text)
    {
        if (c < '0' || c > '9')
            break;

        // value never exceeds the int maximum before it is multiplied, so the int64 step cannot
        // overflow; "99999999999" stops at 2147483647.
        value = juce::jmin<juce::int64> (value * 10 + (c - '0'), std::numeric_limits<int>::max());
    }

    return (int) (negative ? -value : value);
}

int versionPart (const juce::StringArray& parts, int index)
{
    // A missing part counts as 0, so "2.1" equals "2.1.0".
    return index < parts.size() ? leadingNumber (parts[index]) : 0;
}

juce::StringArray versionParts (const juce::String& version)
{
    juce::StringArray parts;
    parts.addTokens (version, ".", {});
    return parts;
}

VersionCheckResult failure (const juce::String& message)
{
    VersionCheckResult result;
    result.status = VersionCheckResult::failed;
    result.message = message;
    return result;
}

juce::XmlElement* firstChildWithTagIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

juce::XmlElement* latestRelease (const juce::XmlElement& root)
{
    // The first child whose latest attribute is exactly "true" wins.
    for (auto* child : root.getChildIterator())
        if (child->hasAttribute ("latest") && child->getStringAttribute ("latest") == "true")
            return child;

    return nullptr;
}

juce::XmlElement* platformDownload (const juce::XmlElement& release)
{
    for (auto* child : release.getChildIterator())
        if (child->hasAttribute ("os") && child->getStringAttribute ("os") == UpdateDocument::platformName())
            return child;

    return nullptr;
}
}

namespace UpdateDocument
{
juce::String platformName()
{
   #if JUCE_MAC
    return "osx";
   #elif JUCE_WINDOWS
    return "windows";
   #else
    return "linux";
   #endif
}

bool isNewerVersion (const juce::String& running, const juce::String& latest)
{
    auto runningParts = versionParts (running);
    auto latestParts = versionParts (latest);

    for (int position = 0; position < 3; ++position)
    {
        auto mine = versionPart (runningParts, position);
        auto theirs = versionPart (latestParts, position);

        if (mine != theirs || position == 2)
            return theirs > mine;
    }

    return false;
}

VersionCheckResult notConfigured()
{
    auto result = failure (noServerMessage);
    result.status = VersionCheckResult::notConfigured;
    return result;
}

VersionCheckResult evaluate (const juce::String& documentText, const juce::String& runningVersion)
{
    // The guarded reader of outside text: from text only (no DOCTYPE pulls in other
    // files), and nothing that hangs the parser or overflows its stack.
    auto root = XmlFiles::parseText (documentText);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("data"))
        return failure (noInfoMessage);

    auto* latest = latestRelease (*root);

    if (latest == nullptr)
        return failure (noLatestMessage);

    VersionCheckResult result;
    // The value of the release's first attribute, whatever its name; empty when it has none.
    result.version = latest->getNumAttributes() > 0 ? latest->getAttributeValue (0) : juce::String();

    // Checked before the download is looked up, so an equal or older version is up to date even
    // without a download for this platform.
    if (! isNewerVersion (runningVersion, result.version))
    {
        result.status = VersionCheckResult::upToDate;
        result.message = upToDateMessage;
        return result;
    }

    auto* download = platformDownload (*latest);

    // The address is the download element's trimmed text; one that isAllowedUpdateAddress refuses
    // makes the document count as giving no information.
    if (download == nullptr || ! isAllowedUpdateAddress (download->getAllSubText().trim()))
        return failure (noInfoMessage);

    // The body is optional, and its tag is matched ignoring case, unlike the exact "latest" and
    // "os" values.
    if (auto* body = firstChildWithTagIgnoringCase (*latest, "body"))
        result.body = body->getAllSubText();

    result.status = VersionCheckResult::updateAvailable;
    result.url = juce::URL (download->getAllSubText().trim());
    // Empty when the download has no signature attribute.
    result.signature = download->getStringAttribute ("signature").trim();
    return result;
}
}
