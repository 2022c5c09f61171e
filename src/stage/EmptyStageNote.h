#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The words under the empty-stage animation: which file the stage's output setup is
    read from, and that it will be taken in when it appears. Drawn at one size on
    screen whatever the zoom, in the stage's colours. */
class EmptyStageNote : public juce::Component
{
public:
    EmptyStageNote();

    /** Says whether the setup file is there now, and places itself for the zoom (screen
        pixels per stage unit) with its top centre at the given point of the stage. */
    void update (juce::Point<int> topCentre, float zoom);

    void paint (juce::Graphics& g) override;

    /** Resolume Arena's main output-setup file, where the program reads the stage from. */
    static juce::File setupFile();

    juce::StringArray lines;

private:
    juce::Font lineFont (int line) const;

    float unitsPerPixel = 1.0f;
};
