#include "updates/VersionChecker.h"
#include "updates/UpdateDocument.h"
#include "updates/UpdateSettings.h"
#include "app/ApplicationInfo.h"

namespace
{
// The document text, or empty text when it cannot be fetched whole with status 200.
juce::String fetchDocument (const juce::URL& address, UpdateRequest& request)
{
    if (! request.open (address))
        return {};

    const auto length = request.getTotalLength();

    if (length > VersionChecker::maxDocumentBytes)
        return {};

    // One byte past the bound tells a document that is too long.
    juce::HeapBlock<char> text (VersionChecker::maxDocumentBytes + 1);
    int received = 0;

    while (received <= VersionChecker::maxDocumentBytes)
    {
        const auto count = request.read (text + received, VersionChecker::maxDocumentBytes + 1 - received);

        if (count <= 0)
            break;

        received += count;
    }

    if (request.isCancelled() || received > VersionChecker::maxDocumentBytes || (length >= 0 && received != length))
        return {};

    return juce::String::fromUTF8 (text, received);
}
}

VersionChecker::VersionChecker (juce::URL address)
    : juce::Thread ("VersionChecker"), documentAddress (std::move (address))
{
}

VersionChecker::~VersionChecker()
{
    // Whatever the server does, the request ends within about a second once cancelled.
    request->cancel();
    stopThread (-1);
}

std::unique_ptr<UpdateRequest> VersionChecker::makeRequest()
{
    // Five redirects and a ten-second connection time-out, as for any request by default.
    return std::make_unique<UpdateRequest> (UpdateRequest::Options {});
}

VersionChecker::VersionCheckResult VersionChecker::fetchAndEvaluate (const juce::URL& address, UpdateRequest& request)
{
    if (address.isEmpty())
        return UpdateDocument::notConfigured();

    return UpdateDocument::evaluate (fetchDocument (address, request), ApplicationInfo::version);
}

VersionChecker::VersionCheckResult VersionChecker::fetchAndEvaluate (const juce::URL& address)
{
    return fetchAndEvaluate (address, *makeRequest());
}

void VersionChecker::startCheck()
{
    if (isThreadRunning() && ! reported)
        return;

    // A run that has reported has only its last steps left.
    waitForThreadToExit (-1);
    reported = false;
    request = makeRequest();
    startThread (juce::Thread::Priority::normal);
}

void VersionChecker::run()
{
    post (fetchAndEvaluate (documentAddress, *request));
    reported = true;
}

void VersionChecker::post (VersionCheckResult result)
{
    std::weak_ptr<bool> stillAlive = alive;

    juce::MessageManager::callAsync ([this, stillAlive, result]
    {
        if (! stillAlive.expired() && onResult != nullptr)
            onResult (result);
    });
}
