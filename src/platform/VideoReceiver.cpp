/*
 * Keeps the frames sent under one source name. A receiver attaches itself to the shared
 * VideoSenderRegistry for its whole lifetime, and senders call receive, which copies the frame's
 * pixels into packed rows and records the arrival time under the mutex. The getters return copies
 * taken under the same lock, so they can be called from any thread.
 */
#include "platform/VideoReceiver.h"
#include "platform/VideoSenderRegistry.h"

#include <algorithm>
#include <cstring>

juce::Colour ReceivedVideoFrame::pixelAt (int x, int y) const
{
    // A position outside the frame gives a default Colour.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {};

    // Four bytes per pixel in packed rows: with width 4, pixel (1, 2) starts at byte (2 * 4 + 1) *
    // 4 = 36.
    const auto* p = pixels.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
    return juce::Colour (p[0], p[1], p[2], p[3]);
}

VideoReceiver::VideoReceiver (const juce::String& name) : sourceName (name)
{
    VideoSenderRegistry::shared().attach (*this);
}

VideoReceiver::~VideoReceiver()
{
    VideoSenderRegistry::shared().detach (*this);
}

int VideoReceiver::getFrameCount() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return (int) receiveTimes.size();
}

ReceivedVideoFrame VideoReceiver::getLastFrame() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return last;
}

std::vector<double> VideoReceiver::getReceiveTimes() const
{
    std::lock_guard<std::mutex> guard (mutex);
    return receiveTimes;
}

void VideoReceiver::receive (const VideoFrame& frame)
{
    const int width = std::max (0, frame.xResolution);
    const int height = std::max (0, frame.yResolution);
    const auto rowBytes = (size_t) width * 4;
    // A positive line stride skips row padding in the source: at width 1920 each row copies 7680
    // bytes, and a stride of 8192 skips 512 bytes between rows.
    const auto stride = frame.lineStride > 0 ? (size_t) frame.lineStride : rowBytes;

    std::lock_guard<std::mutex> guard (mutex);
    last.width = width;
    last.height = height;
    last.fourCC = frame.fourCC;
    last.frameRateN = frame.frameRateN;
    last.frameRateD = frame.frameRateD;
    // The pixels are zeroed first, so a frame without data still counts and reads as transparent
    // black.
    last.pixels.assign (rowBytes * (size_t) height, 0);
    if (frame.data != nullptr)
        for (int y = 0; y < height; ++y)
            std::memcpy (last.pixels.data() + (size_t) y * rowBytes, frame.data + (size_t) y * stride, rowBytes);

    last.receivedAtMs = juce::Time::getMillisecondCounterHiRes();
    receiveTimes.push_back (last.receivedAtMs);
}
