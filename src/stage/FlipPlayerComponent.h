#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The little animation shown in the middle of an empty stage: one frame of a
    10 x 10 sprite sheet at a time, stepped on a timer. The stage shows and hides it
    (play, stop); its timer runs only while it is on screen. */
class FlipPlayerComponent : public juce::Component,
                            public juce::Timer
{
public:
    /** Plays the sheet compiled into the program. It is sized from the sheet's header
        at once; the pixels are decoded the first time it shows, and drawn from then on. */
    FlipPlayerComponent();
    /** Plays any sheet of 10 x 10 equal frames; an invalid image draws nothing. */
    explicit FlipPlayerComponent (const juce::Image& sheetToPlay);
    ~FlipPlayerComponent() override;

    /** Shows it and (re)starts its count, from the frame it last showed. */
    void play();
    /** Hides it, which stops it. */
    void stop();

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    juce::Image sheet;
    int column = 0;
    int row = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int columns = 10;
    int rows = 10;

private:
    /** Starts or stops the timer as the player comes on or goes off screen: shown or
        hidden, its own or a parent's visibility, or its window minimised. */
    struct ScreenWatcher : public juce::ComponentMovementWatcher
    {
        explicit ScreenWatcher (FlipPlayerComponent& p) : juce::ComponentMovementWatcher (&p), player (p) {}
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override { player.followScreen (false); }
        void componentVisibilityChanged() override { player.followScreen (false); }

        FlipPlayerComponent& player;
    };

    void setFrameSize (juce::Point<int> sheetSize);
    void followScreen (bool restart);
    void takeSheet (const juce::Image& decoded);

    bool playsCompiledSheet = false;
    ScreenWatcher screenWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlipPlayerComponent)
};
