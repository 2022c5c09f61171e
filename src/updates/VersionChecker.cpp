#include "updates/VersionChecker.h"
#include "updates/UpdateDocument.h"
#include "updates/UpdateSettings.h"
#include "app/ApplicationInfo.h"

namespace
{
constexpr int connectionTimeoutMs = 10000;
constexpr int maxDocumentBytes = 1024 * 1024;

// The document text, or empty text when it cannot be fetched whole with status 200.
juce::String fetchDocument (const juce::URL& address)
{
    if (! isAllowedUpdateAddress (address.toString (true)))
        return {};

    int statusCode = 0;
    auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                       .withConnectionTimeoutMs (connectionTimeoutMs)
                       .withStatusCode (&statusCode);

    auto stream = address.createInputStream (options);

    if (stream == nullptr || statusCode != 200)
        return {};

    juce::MemoryOutputStream text;
    auto length = stream->getTotalLength();

    if (length > maxDocumentBytes)
        return {};

    auto copied = text.writeFromInputStream (*stream, maxDocumentBytes + 1);

    if (copied > maxDocumentBytes || (length >= 0 && copied != length))
        return {};

    return text.toString();
}
}

VersionChecker::VersionChecker (juce::URL address)
    : juce::Thread ("VersionChecker"), documentAddress (std::move (address))
{
}

VersionChecker::~VersionChecker()
{
    // The request has no cancellation point: wait for it to end or time out.
    stopThread (-1);
}

VersionChecker::VersionCheckResult VersionChecker::fetchAndEvaluate (const juce::URL& address)
{
    if (address.isEmpty())
        return UpdateDocument::evaluate ({}, ApplicationInfo::version);

    return UpdateDocument::evaluate (fetchDocument (address), ApplicationInfo::version);
}

void VersionChecker::startCheck()
{
    if (isThreadRunning() && ! reported)
        return;

    // A run that has reported has only its last steps left.
    waitForThreadToExit (-1);
    reported = false;
    startThread (juce::Thread::Priority::normal);
}

void VersionChecker::run()
{
    post (fetchAndEvaluate (documentAddress));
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
