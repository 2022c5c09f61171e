/*
 * Sends frames to the receivers of one source name through the shared VideoSenderRegistry, where a
 * sender is registered for its whole lifetime. With clockVideo set, sendVideo blocks after each
 * delivery until that frame's time slot has passed, pacing the caller at the frame rate.
 */
#include "platform/VideoSender.h"
#include "platform/VideoSenderRegistry.h"

std::unique_ptr<VideoSender> VideoSender::create (const VideoSenderSettings& settings)
{
    // An empty name, or one the registry refuses, gives no sender.
    if (settings.sourceName.isEmpty() || ! VideoSenderRegistry::shared().registerSender (settings.sourceName))
        return {};

    return std::unique_ptr<VideoSender> (new VideoSender (settings));
}

VideoSender::VideoSender (const VideoSenderSettings& s) : settings (s) {}

VideoSender::~VideoSender()
{
    VideoSenderRegistry::shared().unregisterSender (settings.sourceName);
}

int VideoSender::getNumConnections (int timeoutMs) const
{
    return VideoSenderRegistry::shared().countReceivers (settings.sourceName, timeoutMs);
}

void VideoSender::sendVideo (const VideoFrame& frame)
{
    VideoSenderRegistry::shared().deliver (settings.sourceName, frame);

    if (settings.clockVideo)
        waitForFrameTime (frame);
}

void VideoSender::waitForFrameTime (const VideoFrame& frame)
{
    if (frame.frameRateN <= 0 || frame.frameRateD <= 0)
        return;

    // Example: 30000/1001 gives 1000 * 1001 / 30000, about 33.37 ms per frame.
    const auto interval = 1000.0 * frame.frameRateD / frame.frameRateN;
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // A sender that fell behind starts a fresh schedule instead of rushing to catch up.
    if (nextFrameTimeMs < now - interval)
        nextFrameTimeMs = now;

    // The sleep is rounded up to whole milliseconds, so it never ends early.
    if (nextFrameTimeMs > now)
        juce::Thread::sleep ((int) std::ceil (nextFrameTimeMs - now));

    nextFrameTimeMs += interval;
}
