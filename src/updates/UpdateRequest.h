#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

/** One GET of the update document or an archive, run on a worker thread, that any other
    thread may cancel at once (a quit, the user's cancel).

    Redirects are followed here, hop by hop, and only to addresses that
    isAllowedUpdateAddress allows: the framework would follow them anywhere. */
class UpdateRequest
{
public:
    struct Options
    {
        int maxRedirects = 5;
        int connectionTimeoutMs = 10000;
        juce::String extraHeaders;
    };

    explicit UpdateRequest (Options options);
    ~UpdateRequest();

    /** Worker thread: sends the request; true once an allowed address answered with status 200. */
    bool open (const juce::URL& address);

    /** The length the answer announced, or -1. */
    juce::int64 getTotalLength();

    /** Worker thread: reads up to bytes into buffer; 0 at the end, on an error or once cancelled. */
    int read (void* buffer, int bytes);

    /** Any thread: ends a running request within about a second, and keeps any later one from starting. */
    void cancel();

    bool isCancelled() const { return cancelled; }

    /** The address that a redirect's Location names, seen from the address that answered with it. */
    static juce::String resolveLocation (const juce::String& from, const juce::String& location);

private:
    bool replaceStream (std::unique_ptr<juce::WebInputStream> next);

    Options options;
    std::mutex lock;
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<bool> cancelled { false };

    JUCE_DECLARE_NON_COPYABLE (UpdateRequest)
};
