#pragma once

#include <juce_core/juce_core.h>
#include <limits>
#include <memory>

/** How a video sender is created. */
struct VideoSenderSettings
{
    juce::String sourceName;
    const char* groups = nullptr;
    bool clockVideo = true;
    bool clockAudio = false;
};

enum class VideoFrameFormat { progressive, interleaved };

/** One video frame as handed to a sender; the pixels are copied before sendVideo returns. */
struct VideoFrame
{
    static constexpr juce::int64 synthesizeTimecode = std::numeric_limits<juce::int64>::max();
    static constexpr juce::uint32 fourCCRGBA = (juce::uint32) 'R' | ((juce::uint32) 'G' << 8)
                                             | ((juce::uint32) 'B' << 16) | ((juce::uint32) 'A' << 24);

    int xResolution = 0;
    int yResolution = 0;
    juce::uint32 fourCC = fourCCRGBA;
    int frameRateN = 30000;
    int frameRateD = 1001;
    float pictureAspectRatio = 0.0f;
    VideoFrameFormat frameFormat = VideoFrameFormat::progressive;
    juce::int64 timecode = synthesizeTimecode;
    const juce::uint8* data = nullptr;
    int lineStride = 0;          // 0: rows packed, 4 bytes per pixel
    const char* metadata = nullptr;
    juce::int64 timestamp = 0;
};

/** A video source that receivers in this process can connect to by name. */
class VideoSender
{
public:
    /** Null when the sender cannot be created. */
    static std::unique_ptr<VideoSender> create (const VideoSenderSettings& settings);
    ~VideoSender();

    const juce::String& getSourceName() const noexcept { return settings.sourceName; }

    /** Number of receivers connected; waits up to timeoutMs for the first one. */
    int getNumConnections (int timeoutMs) const;

    /** Hands the frame to every connected receiver; with video clocking on it
        returns no sooner than one frame interval after the previous send. */
    void sendVideo (const VideoFrame& frame);

private:
    explicit VideoSender (const VideoSenderSettings&);
    void waitForFrameTime (const VideoFrame& frame);

    const VideoSenderSettings settings;
    double nextFrameTimeMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (VideoSender)
};
