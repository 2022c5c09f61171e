#pragma once

#include "document/AdvancedOutputScreen.h"
#include "model/ArenaScreen.h"
#include "model/DepartedSlices.h"
#include <functional>

class TransformerManager;

/** The stage: Resolume Arena's output screens with their slices, the composition
    size, the zoom and the output-setup file in use. */
class StageController
{
public:
    /** Virtual so that the visible bounds can find the item states of the whole controller. */
    virtual ~StageController() = default;

    /** The stage is a square of 2 x stageCentre units; the composition is centred on it. */
    static constexpr int stageCentre = 46340;

    /** Replaces the screens by screens built from a parsed output setup. */
    void buildScreens (const juce::Array<AdvancedOutputScreen>& parsed);

    /** The area the preview shows: every slice that is not hidden, of every screen
        that is not folded, with a margin of 80. Reads the folded and hidden sets of
        the controller this stage belongs to (none when it stands alone). */
    juce::Rectangle<float> getVisibleBounds() const;
    juce::Rectangle<float> getVisibleBounds (const juce::Array<juce::int64>& folded,
                                             const juce::Array<juce::int64>& hidden) const;

    /** The "arenaScreens" document node. */
    juce::ValueTree screensToValueTree() const;

    /** The "assFile" document node, or an invalid tree while the setup file doesn't exist. */
    juce::ValueTree assFileToValueTree() const;

    /** The stage's selection frame; set by the stage view each time it rebuilds. Not owned. */
    TransformerManager* transformerManager = nullptr;
    std::function<void()> zoomChanged;
    std::function<void()> zoomToFitRequested;
    juce::OwnedArray<ArenaScreen> screens;
    /** Slices that left the setup, or shrank to nothing, with their places. */
    DepartedSlices departedSlices;
    int compositionWidth = 0;
    int compositionHeight = 0;
    float zoom = 1.0f;
    juce::String assFilePath;
};
