#include "stage/FlipPlayerComponent.h"

#include "QuillmereAssets.h"

namespace
{
/** Holds the decoded sheet for the rest of the process: about 93 MB of pixels
    that a second stage must not decode again. Freed with the framework. */
class SharedSheet : public juce::DeletedAtShutdown
{
public:
    ~SharedSheet() override { clearSingletonInstance(); }

    juce::Image image { juce::ImageFileFormat::loadFrom (QuillmereAssets::FlipSheet_png,
                                                         (size_t) QuillmereAssets::FlipSheet_pngSize) };

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (SharedSheet)
};

JUCE_IMPLEMENT_SINGLETON (SharedSheet)
}

juce::Image FlipPlayerComponent::getCompiledSheet()
{
    return SharedSheet::getInstance()->image;
}

FlipPlayerComponent::FlipPlayerComponent() : FlipPlayerComponent (getCompiledSheet()) {}

FlipPlayerComponent::FlipPlayerComponent (const juce::Image& sheetToPlay) : sheet (sheetToPlay)
{
    frameWidth = sheet.getWidth() / columns;
    frameHeight = sheet.getHeight() / rows;
    setSize (frameWidth, frameHeight);
}

FlipPlayerComponent::~FlipPlayerComponent()
{
    stopTimer();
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
