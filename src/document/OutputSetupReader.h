#pragma once

#include "AdvancedOutputScreen.h"

/** Reading of Resolume Arena's output setup: its screens and the slices on them.
    Nothing here writes to Resolume Arena's folder, and nothing reports to the user;
    a missing or unreadable setup gives no screens and the default composition size. */

/** The "Resolume Arena" folder in the user's documents folder (not created). */
juce::File getResolumeDocumentsFolder();

/** "Preferences/AdvancedOutput.xml" in the Resolume folder, or the preset that its root's
    "presetFile" names in "Presets/Advanced Output" (whether or not that exists).
    An empty File when the main file is missing or does not parse, and when "presetFile"
    would lead out of the presets folder. */
juce::File findOutputSetupFile (const juce::File& resolumeFolder);

/** The composition size; 1920 x 1080 when the file or its entry is missing. A setup that
    gives a side off the stage (below 1 or beyond 92,680) is damaged and reads as none:
    the default size and no screens. */
juce::Point<int> readCompositionSize (const juce::File& setupFile);
juce::Point<int> readCompositionSize (const juce::XmlElement& root);

/** Every screen of the setup, in file order; empty when the file has none, can't be read
    or is damaged (see readCompositionSize).
    Every screen and slice has an id no other has: one the file lacks (0 or negative) or
    repeats is replaced by one of the reader's own, made from names (StageIds). */
juce::Array<AdvancedOutputScreen> parseScreens (const juce::File& setupFile);
juce::Array<AdvancedOutputScreen> parseScreens (const juce::XmlElement& root);

/** A setup file read once: its screens and composition size, as parseScreens and
    readCompositionSize give them. */
struct OutputSetup
{
    juce::File file;
    juce::Array<AdvancedOutputScreen> screens;
    juce::Point<int> compositionSize;
};
OutputSetup readOutputSetup (const juce::File& setupFile);

/** The setup in use in the Resolume folder (the file findOutputSetupFile gives), read. */
OutputSetup readOutputSetupIn (const juce::File& resolumeFolder);

/** The element's "x" and "y" as a point ("0.0" when missing), each clamped to the
    composition's largest frame grown by its side on every side. Names are cut short,
    flips outside 0 to 3 read as 0, output sizes off the stage as 0. */
juce::Point<float> readPoint (const juce::XmlElement& element);
