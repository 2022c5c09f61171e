/*
 * Runs one GET and follows its redirects by hand: open makes a fresh WebInputStream for each hop,
 * with the framework's own redirects turned off, checks every address with isAllowedUpdateAddress,
 * and resolves each Location header into the next address. The mutex guards only the swap of the
 * current stream against cancel. Once cancel has set the flag, replaceStream refuses any later
 * stream, so a cancel between hops ends the chain. read and getTotalLength work on the last stream
 * installed.
 */
#include "updates/UpdateRequest.h"
#include "updates/UpdateSettings.h"

namespace
{
bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// "scheme://host:port" of an absolute address.
juce::String originOf (const juce::String& address)
{
    auto afterScheme = address.indexOf ("://");

    if (afterScheme < 0)
        return {};

    auto pathStart = address.indexOfAnyOf ("/?#", afterScheme + 3);
    return pathStart < 0 ? address : address.substring (0, pathStart);
}

juce::String withoutQuery (const juce::String& address)
{
    return address.upToFirstOccurrenceOf ("#", false, false).upToFirstOccurrenceOf ("?", false, false);
}
}

UpdateRequest::UpdateRequest (Options o) : options (std::move (o))
{
}

UpdateRequest::~UpdateRequest() = default;

juce::String UpdateRequest::resolveLocation (const juce::String& from, const juce::String& location)
{
    const auto target = location.trim();

    if (target.isEmpty())
        return {};

    // A scheme before any path separator: an address of its own.
    const auto colon = target.indexOfChar (':');
    const auto separator = target.indexOfAnyOf ("/?#");

    // A colon before any separator marks an address of its own, such as "https:…"; in "a/b:c" the
    // slash comes first, so the value is relative.
    if (colon > 0 && (separator < 0 || colon < separator))
        return target;

    // A value starting "//" keeps the scheme of the address that answered.
    if (target.startsWith ("//"))
        return from.upToFirstOccurrenceOf ("://", false, false) + ":" + target;

    if (target.startsWithChar ('/'))
        return originOf (from) + target;

    if (target.startsWithChar ('?'))
        return withoutQuery (from) + target;

    const auto base = withoutQuery (from);
    const auto origin = originOf (base);
    const auto path = base.substring (origin.length());
    // Replaces the last path segment: path "/a/b.xml" with target "c.xml" gives "/a/c.xml". An
    // empty path gets a single "/" before the target.
    return origin + path.upToLastOccurrenceOf ("/", true, false) + (path.isEmpty() ? "/" : "") + target;
}

bool UpdateRequest::replaceStream (std::unique_ptr<juce::WebInputStream> next)
{
    // Declared before the guard, so the old stream is destroyed after the lock has been released.
    std::unique_ptr<juce::WebInputStream> previous;
    const std::lock_guard<std::mutex> guard (lock);

    if (cancelled)
        return false;

    previous = std::exchange (stream, std::move (next));
    return true;
}

bool UpdateRequest::open (const juce::URL& start)
{
    auto address = start.toString (true);

    for (int hop = 0;; ++hop)
    {
        // Every hop keeps to the rule, not only the first.
        if (! isAllowedUpdateAddress (address))
            return false;

        // With no framework redirects, a 3xx status comes back here to be checked.
        auto next = std::make_unique<juce::WebInputStream> (juce::URL (address), false);
        next->withExtraHeaders (options.extraHeaders)
            .withConnectionTimeout (options.connectionTimeoutMs)
            .withNumRedirectsToFollow (0);

        auto* current = next.get();

        // connect runs outside the lock, so cancel can interrupt it; the flag is read again
        // because a cancel may arrive during the connect.
        if (! replaceStream (std::move (next)) || ! current->connect (nullptr) || cancelled)
            return false;

        const auto status = current->getStatusCode();

        if (! isRedirect (status))
            return status == 200;

        // hop counts the redirects already followed; with maxRedirects 5, a sixth redirect answer
        // fails.
        if (hop >= options.maxRedirects)
            return false;

        // A missing Location resolves to an empty address, which the next hop's check rejects.
        address = resolveLocation (address, current->getResponseHeaders()["Location"]);
    }
}

juce::int64 UpdateRequest::getTotalLength()
{
    return stream != nullptr ? stream->getTotalLength() : -1;
}

int UpdateRequest::read (void* buffer, int bytes)
{
    if (stream == nullptr || cancelled)
        return 0;

    // Negative error results become 0, so callers read an error as the end.
    return juce::jmax (0, stream->read (buffer, bytes));
}

void UpdateRequest::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;

    if (stream != nullptr)
        stream->cancel();
}
