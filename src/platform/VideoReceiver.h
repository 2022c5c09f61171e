#pragma once

#include "platform/VideoSender.h"
#include <juce_graphics/juce_graphics.h>
#include <mutex>
#include <vector>

/** A frame as a receiver keeps it: its own copy of the pixels, packed rows, top row first. */
struct ReceivedVideoFrame
{
    int width = 0;
    int height = 0;
    juce::uint32 fourCC = 0;
    int frameRateN = 0;
    int frameRateD = 0;
    std::vector<juce::uint8> pixels;
    double receivedAtMs = 0.0;

    juce::Colour pixelAt (int x, int y) const;
};

/** Connects to every sender of one source name and keeps what they send. */
class VideoReceiver
{
public:
    explicit VideoReceiver (const juce::String& sourceName);
    ~VideoReceiver();

    const juce::String sourceName;

    int getFrameCount() const;
    ReceivedVideoFrame getLastFrame() const;
    std::vector<double> getReceiveTimes() const;

    /** Called by senders. */
    void receive (const VideoFrame& frame);

private:
    mutable std::mutex mutex;
    ReceivedVideoFrame last;
    std::vector<double> receiveTimes;

    JUCE_DECLARE_NON_COPYABLE (VideoReceiver)
};
