#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The little animation shown in the middle of an empty stage: one frame of a
    10 x 10 sprite sheet at a time, stepped on a timer. The stage shows, starts,
    hides and stops it. */
class FlipPlayerComponent : public juce::Component,
                            public juce::Timer
{
public:
    /** Plays the sheet compiled into the program. */
    FlipPlayerComponent();
    /** Plays any sheet of 10 x 10 equal frames; an invalid image draws nothing. */
    explicit FlipPlayerComponent (const juce::Image& sheetToPlay);
    ~FlipPlayerComponent() override;

    /** The compiled-in sheet, decoded the first time it is asked for and then
        shared by every player of the process. */
    static juce::Image getCompiledSheet();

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
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlipPlayerComponent)
};
