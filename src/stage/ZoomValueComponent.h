#pragma once

#include "look/FlatTextEditor.h"
#include "look/SvgButton.h"

#include <functional>
#include <optional>

/** The zoom box: shows the zoom as a percentage and reads a typed one. */
class ZoomValueComponent : public juce::Component
{
public:
    ZoomValueComponent();
    ~ZoomValueComponent() override;

    /** Shows zoom as a whole percentage, e.g. 0.0155 as "1%". */
    void setValue (float zoom);

    /** The zoom that a typed percentage asks for ("250%" gives 2.5, "%%50" 0.5, "2*50" 1),
        or nothing when the text does not read whole as a positive, finite one. */
    static std::optional<float> parseZoom (const juce::String& text, char decimalSeparator = '.');

    /** The text shown for a zoom. */
    static juce::String zoomText (float zoom);

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (float)> onValue;

    /** A comma typed reads as a decimal point when this is ','; the user's number format. */
    char decimalSeparator;
    FlatTextEditor editor;
    SvgButton searchIcon;

private:
    void handleCommit (const juce::String& text);

    float shownZoom = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomValueComponent)
};
