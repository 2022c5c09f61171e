#pragma once

#include <juce_core/juce_core.h>
#include <condition_variable>
#include <mutex>
#include <vector>

class VideoReceiver;
struct VideoFrame;

/** The process-wide meeting place of video senders and receivers. Thread-safe. */
class VideoSenderRegistry
{
public:
    static VideoSenderRegistry& shared();

    /** Makes the next n sender creations fail, so that callers' retries can be exercised. */
    void failNextCreations (int n);

    /** Whether failures asked for above are still to come; and their removal. */
    bool hasHooks() const;
    void clearHooks() { failNextCreations (0); }

    /** The names of the senders that exist now. */
    juce::StringArray getSourceNames() const;

    // Used by VideoSender and VideoReceiver.
    bool registerSender (const juce::String& name);
    void unregisterSender (const juce::String& name);
    void attach (VideoReceiver& receiver);
    void detach (VideoReceiver& receiver);
    int countReceivers (const juce::String& name, int timeoutMs) const;
    void deliver (const juce::String& name, const VideoFrame& frame);

private:
    mutable std::mutex mutex;
    mutable std::condition_variable receiverAttached;
    juce::StringArray senders;
    std::vector<VideoReceiver*> receivers;
    int creationFailures = 0;
};
