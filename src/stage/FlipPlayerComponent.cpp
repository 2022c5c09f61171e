#include "stage/FlipPlayerComponent.h"

#include "QuillmereAssets.h"

#include <cstring>

namespace
{
constexpr int frameMs = 33;

/** Width and height from a PNG's header; zero for data that is not a PNG. */
juce::Point<int> pngSize (const void* data, size_t size)
{
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (size < 24 || std::memcmp (bytes, signature, sizeof (signature)) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return {};

    return { (int) juce::ByteOrder::bigEndianInt (bytes + 16), (int) juce::ByteOrder::bigEndianInt (bytes + 20) };
}

/** The sheet compiled into the program: about 93 MB of pixels, which most starts never
    show. Decoded once, on a thread of its own so that the stage stays usable meanwhile,
    the first time a player shows, and then shared by every player of the process.
    Freed with the framework. */
class CompiledSheet : public juce::DeletedAtShutdown,
                      private juce::Thread,
                      private juce::AsyncUpdater
{
public:
    CompiledSheet() : juce::Thread ("Flip sheet decoder") {}

    ~CompiledSheet() override
    {
        stopThread (-1);
        cancelPendingUpdate();
        clearSingletonInstance();
    }

    static juce::Point<int> size()
    {
        return pngSize (QuillmereAssets::FlipSheet_png, (size_t) QuillmereAssets::FlipSheet_pngSize);
    }

    /** Calls back with the decoded sheet (invalid when it can't be decoded): at once
        when it is decoded, otherwise once it is, unless the receiver is gone by then. */
    template <typename Callback>
    void deliver (Callback&& callback)
    {
        if (decoded)
        {
            callback (image);
            return;
        }

        waiting.push_back (std::forward<Callback> (callback));

        if (! isThreadRunning())
            startThread (juce::Thread::Priority::low);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (CompiledSheet)

private:
    void run() override
    {
        image = juce::ImageFileFormat::loadFrom (QuillmereAssets::FlipSheet_png, (size_t) QuillmereAssets::FlipSheet_pngSize);
        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        decoded = true;

        for (auto& callback : std::exchange (waiting, {}))
            callback (image);
    }

    juce::Image image;
    bool decoded = false;
    std::vector<std::function<void (const juce::Image&)>> waiting;
};

JUCE_IMPLEMENT_SINGLETON (CompiledSheet)
}

FlipPlayerComponent::FlipPlayerComponent() : playsCompiledSheet (true)
{
    setFrameSize (CompiledSheet::size());
}

FlipPlayerComponent::FlipPlayerComponent (const juce::Image& sheetToPlay) : sheet (sheetToPlay)
{
    setFrameSize ({ sheet.getWidth(), sheet.getHeight() });
}

FlipPlayerComponent::~FlipPlayerComponent()
{
    stopTimer();
}

void FlipPlayerComponent::setFrameSize (juce::Point<int> sheetSize)
{
    frameWidth = sheetSize.x / columns;
    frameHeight = sheetSize.y / rows;
    setSize (frameWidth, frameHeight);
}

void FlipPlayerComponent::play()
{
    setVisible (true);
    followScreen (true);
}

void FlipPlayerComponent::stop()
{
    setVisible (false);
    stopTimer();
}

void FlipPlayerComponent::followScreen (bool restart)
{
    if (! isShowing())
    {
        stopTimer();
        return;
    }

    if (restart || ! isTimerRunning())
        startTimer (frameMs);

    if (playsCompiledSheet && ! sheet.isValid())
    {
        playsCompiledSheet = false;
        CompiledSheet::getInstance()->deliver ([player = juce::Component::SafePointer<FlipPlayerComponent> (this)] (const juce::Image& decoded)
        {
            if (player != nullptr)
                player->takeSheet (decoded);
        });
    }
}

void FlipPlayerComponent::takeSheet (const juce::Image& decoded)
{
    sheet = decoded;
    repaint();
}

void FlipPlayerComponent::timerCallback()
{
    if (++column >= columns)
    {
        column = 0;

        if (++row >= rows)
            row = 0;
    }

    repaint();
}

void FlipPlayerComponent::paint (juce::Graphics& g)
{
    if (! sheet.isValid() || frameWidth <= 0 || frameHeight <= 0)
        return;

    const auto frame = sheet.getClippedImage ({ column * frameWidth, row * frameHeight, frameWidth, frameHeight });
    g.drawImageTransformed (frame, juce::AffineTransform::scale ((float) getWidth() / (float) frameWidth,
                                                                 (float) getHeight() / (float) frameHeight));
}
