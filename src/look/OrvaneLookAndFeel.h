/*
 * Declares the application's JUCE look-and-feel, a LookAndFeel_V4 subclass whose overrides JUCE
 * calls as components paint and measure text, so one instance set on a component or as the default
 * restyles buttons, text editors, popup menus, combo boxes, labels and linear sliders together.
 * The two static helpers need no instance, so other code can take the palette scheme or the combo
 * chevron path directly. Components keep a plain pointer to their look-and-feel, so an instance
 * must outlive every component that uses it.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's look-and-feel: JUCE's V4 on a palette colour scheme,
    with flat rounded buttons, labels, combo boxes, popup menus and sliders,
    and the compiled-in faces for the default sans-serif typeface. */
class OrvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrvaneLookAndFeel();

    /** The colour scheme built from the palette. */
    static juce::LookAndFeel_V4::ColourScheme paletteScheme();

    /** The open chevron drawn at the right of a combo box of the given size. */
    static juce::Path comboBoxChevron (int width, int height);

    /* JUCE calls this whenever a font resolves its typeface, so all text drawn under this
       look-and-feel passes through it. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    juce::Path getTickShape (float height) override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /* A TextEditor calls the background fill from paint and the outline from paintOverChildren, so
       the outline lands on top of the text. */
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    /* JUCE's ComboBox calls this to draw its placeholder text while no item is shown. */
    void drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box, juce::Label& label) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           const juce::Slider::SliderStyle style, juce::Slider& slider) override;

private:
    void drawPopupSeparator (juce::Graphics& g, juce::Rectangle<int> area);
    void drawBarSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                        juce::Slider& slider);
    void drawTrackSlider (juce::Graphics& g, int x, int y, int width, int height,
                          float sliderPos, float minSliderPos, float maxSliderPos,
                          juce::Slider::SliderStyle style, juce::Slider& slider);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneLookAndFeel)
};
