/*
 * Tests the in-process video sender. VideoSender::create registers a source name with
 * VideoSenderRegistry, and VideoReceiver objects connect by that name and keep copies of what is
 * sent. A sender with clockVideo set paces its sends, and creation failures can be injected
 * through the registry.
 */
#include <gtest/gtest.h>

#include "platform/VideoReceiver.h"
#include "platform/VideoSenderRegistry.h"

namespace
{
VideoSenderSettings settings (bool clockVideo)
{
    VideoSenderSettings s;
    s.sourceName = "Quillmere - Preview";
    s.clockVideo = clockVideo;
    return s;
}

// The frame points at the caller's pixels, so the vector must outlive the send.
VideoFrame frameOf (std::vector<juce::uint8>& pixels, int width, int height)
{
    VideoFrame frame;
    frame.xResolution = width;
    frame.yResolution = height;
    frame.data = pixels.data();
    return frame;
}
}

TEST (VideoSender, ReceiversCountAndKeepCopies)
{
    auto sender = VideoSender::create (settings (false));
    ASSERT_NE (sender, nullptr);
    EXPECT_EQ (VideoSenderRegistry::shared().getSourceNames(), juce::StringArray ("Quillmere - Preview"));
    EXPECT_EQ (sender->getNumConnections (1), 0);

    std::vector<juce::uint8> pixels { 10, 20, 30, 255, 40, 50, 60, 255 };
    // Sent before any receiver exists, so no receiver counts it later.
    sender->sendVideo (frameOf (pixels, 2, 1));   // nobody listens: dropped

    {
        VideoReceiver receiver ("Quillmere - Preview");
        // A receiver for another name must neither connect nor receive.
        VideoReceiver other ("Somebody Else");
        EXPECT_EQ (sender->getNumConnections (1), 1);

        sender->sendVideo (frameOf (pixels, 2, 1));
        // Changed after the send; the receiver's frame must still show 10.
        pixels[0] = 99;   // the receiver holds its own copy
        EXPECT_EQ (receiver.getFrameCount(), 1);
        EXPECT_EQ (other.getFrameCount(), 0);
        auto frame = receiver.getLastFrame();
        EXPECT_EQ (frame.width, 2);
        EXPECT_EQ (frame.fourCC, VideoFrame::fourCCRGBA);
        // The expected rate is 30000 even though settings set no rate.
        EXPECT_EQ (frame.frameRateN, 30000);
        EXPECT_EQ (frame.pixelAt (0, 0), juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30, (juce::uint8) 255));
        EXPECT_EQ (frame.pixelAt (1, 0), juce::Colour ((juce::uint8) 40, (juce::uint8) 50, (juce::uint8) 60, (juce::uint8) 255));
    }
    // The receivers went with their scope, so the connection count falls back to 0.
    EXPECT_EQ (sender->getNumConnections (1), 0);

    sender.reset();
    // Destroying the sender removes its name from the registry.
    EXPECT_TRUE (VideoSenderRegistry::shared().getSourceNames().isEmpty());
}

TEST (VideoSender, VideoClockPacesSends)
{
    auto sender = VideoSender::create (settings (true));
    VideoReceiver receiver ("Quillmere - Preview");
    std::vector<juce::uint8> pixels (4, 255);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int i = 0; i < 4; ++i)
        sender->sendVideo (frameOf (pixels, 1, 1));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    // Four frames at 30000/1001 per second take at least three intervals after the first.
    EXPECT_GE (elapsed, 3 * 1001.0 / 30.0 - 2.0);
    EXPECT_EQ (receiver.getFrameCount(), 4);
}

TEST (VideoSender, CreationFailsAsOftenAsAsked)
{
    // Two failures are queued, then creation works again.
    VideoSenderRegistry::shared().failNextCreations (2);
    EXPECT_EQ (VideoSender::create (settings (false)), nullptr);
    EXPECT_EQ (VideoSender::create (settings (false)), nullptr);
    EXPECT_NE (VideoSender::create (settings (false)), nullptr);
}
