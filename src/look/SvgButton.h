#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An icon button: fills the outline of an SVG document, scaled to fit the
    button with its proportions kept, in the colour of the button's state.
    A second document, when given, is shown while the toggle state is on. */
class SvgButton : public juce::Button
{
public:
    SvgButton (const void* svgData, size_t size);
    SvgButton (const void* svgData, size_t size, const void* onSvgData, size_t onSize);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    /** Swallowed, so a press keeps the button down wherever the pointer goes
        and the release completes the click even off the button. */
    void mouseDrag (const juce::MouseEvent&) override {}

    /** The fill colour for the current state. */
    juce::Colour colourForState (bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) const;

    /** The outline for the current toggle state, fitted into the button's bounds. */
    juce::Path fittedOutline() const;

    juce::Path path;
    juce::Path onPath;

    juce::Colour normalColour;
    juce::Colour overColour;
    juce::Colour onColour;
    juce::Colour disabledColour;

    /** The outline of an SVG document, parsed at its first use and then shared by
        every button that shows the same document: lists build thousands of buttons
        from a handful of icons. */
    static const juce::Path& outlineOf (const void* svgData, size_t size);

private:

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgButton)
};
