#include <gtest/gtest.h>
#include <atomic>
#include <thread>

#include "TestHelpers.h"
#include "platform/TextureShareClient.h"
#include "platform/TextureShareServer.h"
#include "platform/VideoReceiver.h"
#include "platform/VideoSenderRegistry.h"
#include "look/Palette.h"
#include "preview/OpenGLPreview.h"

#include <atomic>

using namespace testing_support;

namespace
{
const juce::Colour topLeft = juce::Colours::red, topRight = juce::Colours::lime,
                   bottomLeft = juce::Colours::blue, bottomRight = juce::Colours::yellow;

/** Four coloured quadrants; mirrored swaps left and right. */
juce::Image quadrants (int width, int height, bool mirrored = false)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const int left = 0, right = width / 2, leftWidth = width / 2, rightWidth = width - width / 2;
    g.setColour (mirrored ? topRight : topLeft);        g.fillRect (left, 0, leftWidth, height / 2);
    g.setColour (mirrored ? topLeft : topRight);        g.fillRect (right, 0, rightWidth, height / 2);
    g.setColour (mirrored ? bottomRight : bottomLeft);  g.fillRect (left, height / 2, leftWidth, height - height / 2);
    g.setColour (mirrored ? bottomLeft : bottomRight);  g.fillRect (right, height / 2, rightWidth, height - height / 2);
    return image;
}

bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) < 8 && std::abs (a.getGreen() - b.getGreen()) < 8
        && std::abs (a.getBlue() - b.getBlue()) < 8 && std::abs (a.getAlpha() - b.getAlpha()) < 8;
}

/** The renderer, counting its frames where the message thread may read the count:
    the framework's own frame counter is a plain int that the render thread writes. */
struct CountingPreview : OpenGLPreview
{
    // The context goes before this part of the object does.
    ~CountingPreview() override { shutdownOpenGL(); }

    void render() override
    {
        OpenGLPreview::render();
        ++frames;
    }

    std::atomic<int> frames { 0 };
};

/** A desktop window hosting the renderer, so that its context is created. */
struct RendererHost
{
    RendererHost()
    {
        window.setBounds (40, 40, 200, 120);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        window.addAndMakeVisible (preview);
        preview.setBounds (0, 0, 200, 120);
    }

    ~RendererHost()
    {
        window.removeChildComponent (&preview);
    }

    /** Hands over a quad filling the output with the whole composition. */
    void handOverFullQuad (int outputWidth, int outputHeight)
    {
        auto& state = *preview.renderState;
        const juce::ScopedLock sl (state.lock);
        state.slices.vertices = { -1, 1, 0, 0,   1, 1, 1, 0,   1, -1, 1, 1,   -1, -1, 0, 1 };
        state.slices.indices = { 0, 1, 2, 2, 3, 0 };
        state.outputWidth = outputWidth;
        state.outputHeight = outputHeight;
        state.messageImage = OpenGLPreview::createNoticeImage (outputWidth, outputHeight);
        state.messageImageChanged = true;
        state.sliceTextureScale = {};
        state.verticesChanged = true;
    }

    /** Hands over a guide filling the output, fully opaque. */
    void handOverFullGuide (const juce::Image& guide)
    {
        auto& state = *preview.renderState;
        const juce::ScopedLock sl (state.lock);
        // Bottom-left, top-left, top-right, bottom-right of the image, v = 0 at its bottom.
        state.guide.vertices = { -1, -1, 0, 0,   -1, 1, 0, 1,   1, 1, 1, 1,   1, -1, 1, 0 };
        state.guide.indices = { 0, 1, 2, 2, 3, 0 };
        state.guideImage = guide;
        state.guideOpacity = 1.0f;
        state.verticesChanged = true;
    }

    juce::Component window;
    CountingPreview preview;
};

std::unique_ptr<TextureShareClient> connect (const juce::String& app, const juce::String& name)
{
    for (auto& description : TextureShareDirectory::shared().servers())
        if (description.appName == app && description.serverName == name)
            return TextureShareClient::create (description);
    return {};
}

/** Waits for the "Preview" server and then for a frame of its that passes the check. */
bool waitForPreviewFrame (const std::function<bool (const juce::Image&)>& check, juce::Image* lastSeen = nullptr)
{
    std::unique_ptr<TextureShareClient> client;
    return pumpUntil ([&]
    {
        if (client == nullptr || ! client->isValid())
            client = connect ("Quillmere", "Preview");
        if (client == nullptr)
            return false;
        auto frame = client->latestFrame();
        if (frame == nullptr)
            return false;
        auto image = frame->toImage();
        if (lastSeen != nullptr)
            *lastSeen = image;
        return check (image);
    }, 8000);
}

/** Watches the folder listings while it lives: the observer refers to the test's
    locals, so it must go with them, however the test ends. */
struct ScopedListingObserver
{
    explicit ScopedListingObserver (std::function<void()> observer)
    {
        TextureShareDirectory::shared().setListingObserver (std::move (observer));
    }

    ~ScopedListingObserver() { TextureShareDirectory::shared().setListingObserver (nullptr); }
};

bool showsQuadrants (const juce::Image& image, int width, int height, bool mirrored = false)
{
    return image.getWidth() == width && image.getHeight() == height
        && near (image.getPixelAt (width / 4, height / 4), mirrored ? topRight : topLeft)
        && near (image.getPixelAt (3 * width / 4, height / 4), mirrored ? topLeft : topRight)
        && near (image.getPixelAt (width / 4, 3 * height / 4), mirrored ? bottomRight : bottomLeft)
        && near (image.getPixelAt (3 * width / 4, 3 * height / 4), mirrored ? bottomLeft : bottomRight);
}
}

TEST (OpenGLPreview, CompositionComesOutUprightThroughTheServer)
{
    auto arena = TextureShareServer::create ("Composition", "Arena");
    arena->publishImage (quadrants (64, 32));

    RendererHost host;
    host.handOverFullQuad (160, 80);
    host.preview.renderState->syphonOutput = true;

    juce::Image seen;
    EXPECT_TRUE (waitForPreviewFrame ([] (const juce::Image& image) { return showsQuadrants (image, 160, 80); }, &seen))
        << "last frame " << seen.getWidth() << " x " << seen.getHeight();

    // A composition of another size rescales the texture coordinates.
    // (Unscaled, the right half would still show the left quadrants.)
    arena->publishImage (quadrants (100, 100, true));
    EXPECT_TRUE (waitForPreviewFrame ([] (const juce::Image& image) { return showsQuadrants (image, 160, 80, true); }));

    // Switched off, the server goes at the next frame.
    host.preview.renderState->syphonOutput = false;
    EXPECT_TRUE (pumpUntil ([] { return TextureShareDirectory::shared().servers().size() == 1; }));
}

TEST (OpenGLPreview, WithoutInputTheNoticeIsPublished)
{
    RendererHost host;
    host.handOverFullQuad (300, 150);
    host.preview.renderState->syphonOutput = true;

    EXPECT_TRUE (waitForPreviewFrame ([] (const juce::Image& image)
    {
        if (image.getWidth() != 300 || image.getHeight() != 150)
            return false;
        int white = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                white += image.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
        return white > 20 && image.getPixelAt (2, 2) == juce::Colours::black
            && image.getPixelAt (297, 147) == juce::Colours::black;
    }));
}

TEST (OpenGLPreview, SenderSendsOnlyToReceiversUpright)
{
    auto arena = TextureShareServer::create ("Composition", "Arena");
    arena->publishImage (quadrants (64, 32));
    VideoSenderRegistry::shared().failNextCreations (3);

    RendererHost host;
    host.handOverFullQuad (160, 80);
    host.preview.renderState->ndiOutput = true;

    // Created after the failed tries; nothing drawn for the sender while nobody listens.
    ASSERT_TRUE (pumpUntil ([] { return VideoSenderRegistry::shared().getSourceNames().contains ("Quillmere - Preview"); }));
    pumpFor (150);
    {
        const juce::ScopedLock sl (host.preview.renderState->lock);
        EXPECT_EQ (host.preview.renderState->ndiFrameBuffer.getWidth(), 0);
    }

    VideoReceiver receiver ("Quillmere - Preview");
    ASSERT_TRUE (pumpUntil ([&]
    {
        auto frame = receiver.getLastFrame();
        return frame.width == 160 && frame.height == 80
            && near (frame.pixelAt (40, 20), topLeft) && near (frame.pixelAt (120, 20), topRight)
            && near (frame.pixelAt (40, 60), bottomLeft) && near (frame.pixelAt (120, 60), bottomRight);
    }, 8000));
    EXPECT_EQ (receiver.getLastFrame().fourCC, VideoFrame::fourCCRGBA);

    host.preview.renderState->ndiOutput = false;
    EXPECT_TRUE (pumpUntil ([] { return VideoSenderRegistry::shared().getSourceNames().isEmpty(); }));
}

TEST (OpenGLPreview, FailedServerAndClientCreationsAreRetried)
{
    TextureShareDirectory::shared().failNextServerCreations (1);
    auto arena = TextureShareServer::create ("Composition", "Arena");
    ASSERT_EQ (arena, nullptr);
    arena = TextureShareServer::create ("Composition", "Arena");
    arena->publishImage (quadrants (64, 32));

    TextureShareDirectory::shared().failNextClientCreations (3);
    TextureShareDirectory::shared().failNextServerCreations (3);

    RendererHost host;
    host.handOverFullQuad (160, 80);
    host.preview.renderState->syphonOutput = true;

    EXPECT_TRUE (waitForPreviewFrame ([] (const juce::Image& image) { return showsQuadrants (image, 160, 80); }));
}

TEST (OpenGLPreview, GuideLiesUprightOverTheSlices)
{
    auto arena = TextureShareServer::create ("Composition", "Arena");
    arena->publishImage (quadrants (64, 32));

    juce::Image guide (juce::Image::ARGB, 8, 8, true);
    guide.clear ({ 0, 0, 8, 4 }, juce::Colours::white);
    guide.clear ({ 0, 4, 8, 4 }, juce::Colours::black);

    RendererHost host;
    host.handOverFullQuad (160, 80);
    host.handOverFullGuide (guide);
    host.preview.renderState->syphonOutput = true;

    EXPECT_TRUE (waitForPreviewFrame ([] (const juce::Image& image)
    {
        return image.getWidth() == 160 && near (image.getPixelAt (40, 20), juce::Colours::white)
            && near (image.getPixelAt (120, 60), juce::Colours::black);
    }));
}

// A guide may be as wide as the stage, far past the largest texture a GPU takes (16384 on
// most): it still shows, not as the black of a texture that was never made.
TEST (OpenGLPreview, GuideWiderThanTheLargestTextureStillShows)
{
    auto arena = TextureShareServer::create ("Composition", "Arena");
    arena->publishImage (quadrants (64, 32));

    RendererHost host;
    host.handOverFullQuad (160, 80);
    host.preview.renderState->syphonOutput = true;
    ASSERT_TRUE (pumpUntil ([&] { return host.preview.frames > 0; }, 8000));

    // Past the largest texture whatever the GPU's viewport limit, which the output size also keeps to.
    const auto width = 4 * host.preview.renderState->maxOutputSize.load();
    juce::Image guide (juce::Image::ARGB, width, 8, true);
    guide.clear ({ 0, 0, width, 4 }, juce::Colours::white);
    guide.clear ({ 0, 4, width, 4 }, juce::Colours::black);
    host.handOverFullGuide (guide);

    juce::Image seen;
    EXPECT_TRUE (waitForPreviewFrame ([] (const juce::Image& image)
    {
        return image.getWidth() == 160 && near (image.getPixelAt (40, 20), juce::Colours::white)
            && near (image.getPixelAt (120, 60), juce::Colours::black);
    }, &seen)) << "a guide " << width << " wide; seen at the top: " << seen.getPixelAt (40, 20).toDisplayString (true);
}

// A decoded guide is RGB (a JPEG, a PNG without alpha) or ARGB; either goes up in its own
// colours, as it is or scaled down to the largest texture.
TEST (OpenGLPreview, GuideShowsInItsColoursWhateverItsFormat)
{
    auto arena = TextureShareServer::create ("Composition", "Arena");
    arena->publishImage (quadrants (64, 32));
    const juce::Colour top (255, 140, 0), bottom (20, 60, 230);

    struct Case { const char* what; juce::Image::PixelFormat format; int widthInLargestTextures; };
    const Case cases[] = {
        { "an RGB guide", juce::Image::RGB, 0 },
        { "an ARGB guide", juce::Image::ARGB, 0 },
        { "an RGB guide wider than the largest texture", juce::Image::RGB, 2 },
    };

    for (auto& c : cases)
    {
        RendererHost host;
        host.handOverFullQuad (160, 80);
        host.preview.renderState->syphonOutput = true;
        ASSERT_TRUE (pumpUntil ([&] { return host.preview.frames > 0; }, 8000)) << c.what;

        const auto width = c.widthInLargestTextures > 0 ? c.widthInLargestTextures * host.preview.renderState->maxOutputSize.load() + 2
                                                        : 8;
        juce::Image guide (c.format, width, 8, true, juce::SoftwareImageType());
        guide.clear ({ 0, 0, width, 4 }, top);
        guide.clear ({ 0, 4, width, 4 }, bottom);
        host.handOverFullGuide (guide);

        juce::Image seen;
        EXPECT_TRUE (waitForPreviewFrame ([&] (const juce::Image& image)
        {
            return image.getWidth() == 160 && near (image.getPixelAt (40, 20), top) && near (image.getPixelAt (120, 60), bottom);
        }, &seen)) << c.what << "; seen at the top: " << seen.getPixelAt (40, 20).toDisplayString (true);
    }
}

namespace
{
/** Pixels that count how often they are read, kept in a plain image. */
struct CountedPixels : juce::ImagePixelData
{
    explicit CountedPixels (const juce::Image& image)
        : juce::ImagePixelData (image.getFormat(), image.getWidth(), image.getHeight()), pixels (image.getPixelData())
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override { return pixels->createLowLevelContext(); }
    juce::ImagePixelData::Ptr clone() override { return pixels->clone(); }
    std::unique_ptr<juce::ImageType> createType() const override { return pixels->createType(); }

    void initialiseBitmapData (juce::Image::BitmapData& data, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        ++reads;
        pixels->initialiseBitmapData (data, x, y, mode);
    }

    juce::ImagePixelData::Ptr pixels;
    std::atomic<int> reads { 0 };
};
}

// Every edit hands the geometry over again, the same guide with it: the guide's pixels,
// as large as the stage at most, go up to the GPU only when the guide itself is another.
TEST (OpenGLPreview, GuideGoesUpOnlyWhenItChanges)
{
    auto arena = TextureShareServer::create ("Composition", "Arena");
    arena->publishImage (quadrants (64, 32));

    juce::Image plain (juce::Image::ARGB, 8, 8, true);
    plain.clear ({ 0, 0, 8, 4 }, juce::Colours::white);
    plain.clear ({ 0, 4, 8, 4 }, juce::Colours::black);
    auto* counted = new CountedPixels (plain);
    const juce::Image guide { juce::ImagePixelData::Ptr (counted) };

    RendererHost host;
    auto& state = *host.preview.renderState;
    auto handOver = [&]
    {
        host.handOverFullQuad (160, 80);
        host.handOverFullGuide (guide);
    };
    auto taken = [&]
    {
        const juce::ScopedLock sl (state.lock);
        return ! state.verticesChanged;
    };
    auto showsGuide = [] (const juce::Image& image)
    {
        return image.getWidth() == 160 && near (image.getPixelAt (40, 20), juce::Colours::white)
            && near (image.getPixelAt (120, 60), juce::Colours::black);
    };

    handOver();
    state.syphonOutput = true;
    ASSERT_TRUE (waitForPreviewFrame (showsGuide));
    const auto readsWhenShown = counted->reads.load();

    for (int edit = 0; edit < 5; ++edit)
    {
        handOver();
        ASSERT_TRUE (pumpUntil (taken, 8000)) << "edit " << edit;
    }

    EXPECT_EQ (counted->reads.load(), readsWhenShown);
    EXPECT_TRUE (waitForPreviewFrame (showsGuide));
}

TEST (OpenGLPreview, OutputSizeIsClampedKeepingTheAspectRatio)
{
    EXPECT_EQ (OpenGLPreview::clampOutputSize (2080, 1240, 16384), juce::Point<int> (2080, 1240));
    EXPECT_EQ (OpenGLPreview::clampOutputSize (40000, 20000, 16384), juce::Point<int> (16384, 8192));
    EXPECT_EQ (OpenGLPreview::clampOutputSize (20000, 40000, 8192), juce::Point<int> (4096, 8192));
    EXPECT_EQ (OpenGLPreview::clampOutputSize (100000, 1, 8192), juce::Point<int> (8192, 1));
    EXPECT_EQ (OpenGLPreview::clampOutputSize (-5, 10, 8192), juce::Point<int> (0, 10));
}

TEST (OpenGLPreview, FramesWaitOnlyWhileTheMessageThreadCanRun)
{
    struct Case { double now, lastStart; bool paced, locked; int wait; };
    const Case cases[] = {
        { 1000.0, 995.0, false, false, 12 },    // early: waits for the rest of the 1/60 s
        { 1000.0, 995.0, false, true, 0 },      // early, but a child is painted under the lock
        { 1000.0, 995.0, true, false, 0 },      // a sender paced the last frame already
        { 1000.0, 980.0, false, false, 0 },     // late enough
    };

    for (auto& c : cases)
        EXPECT_EQ (OpenGLPreview::frameWaitMs (c.now, c.lastStart, c.paced, c.locked), c.wait)
            << c.now << " " << c.lastStart << " " << c.paced << " " << c.locked;
}

TEST (OpenGLPreview, OnePixelPreviewPaintsTheWindowBackground)
{
    OpenGLPreview preview;
    preview.setBounds (0, 0, 1, 1);
    auto colour = preview.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    EXPECT_EQ (paintToImage (preview).getPixelAt (0, 0), colour);

    preview.setBounds (0, 0, 40, 40);
    EXPECT_EQ (paintToImage (preview).getPixelAt (5, 35).getAlpha(), 0);
}

TEST (OpenGLPreview, CloseButtonSitsInTheTopRightCorner)
{
    OpenGLPreview preview;
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> cases[] = {
        { { 0, 0, 640, 360 }, { 615, 5, 20, 20 } },
        { { 0, 0, 20, 12 },   { 5, 5, 10, 2 } },
        { { 0, 0, 8, 8 },     { 5, 5, 0, 0 } },
    };
    for (auto& [bounds, expected] : cases)
    {
        preview.setBounds (bounds);
        EXPECT_EQ (preview.closeButton.getBounds(), expected) << bounds.toString();
    }

    bool self = true, children = false;
    preview.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);
    EXPECT_EQ (preview.closeButton.normalColour, Palette::accent);
    EXPECT_EQ (preview.closeButton.overColour, Palette::accentLight);
    EXPECT_EQ (preview.closeButton.disabledColour, Palette::shade2);

    // Without an action a click does nothing.
    preview.closeButton.triggerClick();
    pumpFor (20);
}

TEST (OpenGLPreview, WithoutAServerTheInputIsLookedForAFewTimesASecondOutsideTheFrame)
{
    // Before the host: a listing that took the observer just before its removal may still
    // count until the render thread stops with the host.
    std::atomic<int> listings { 0 }, whileLocked { 0 };
    RendererHost host;
    auto& lock = host.preview.renderState->lock;

    // Handed over before the watch starts: from then on only the render thread takes the
    // render state, so another thread that finds it taken finds it held by the frame.
    host.handOverFullQuad (160, 80);
    auto observing = std::make_unique<ScopedListingObserver> ([&]
    {
        ++listings;
        bool free = false;
        std::thread ([&] { if ((free = lock.tryEnter())) lock.exit(); }).join();
        whileLocked += free ? 0 : 1;
    });

    ASSERT_TRUE (pumpUntil ([&] { return host.preview.frames > 2; }));

    // The time measured spans every listing counted.
    const int firstFrame = host.preview.frames;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const int listingsBefore = listings;
    pumpFor (1000);
    observing.reset();
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    EXPECT_GE (host.preview.frames - firstFrame, 10);
    EXPECT_LE (listings - listingsBefore, (int) (1000.0 / OpenGLPreview::inputLookupIntervalMs * seconds) + 1);
    EXPECT_EQ (whileLocked, 0);
}

TEST (OpenGLPreview, FramesAreLimitedToAboutSixtyPerSecond)
{
    RendererHost host;
    host.handOverFullQuad (160, 80);
    ASSERT_TRUE (pumpUntil ([&] { return host.preview.frames > 2; }));

    const int firstFrame = host.preview.frames;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    pumpFor (500);
    const auto frames = host.preview.frames - firstFrame;
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    EXPECT_LE (frames, (int) (62 * seconds) + 2);
}
