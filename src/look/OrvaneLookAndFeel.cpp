/*
 * Draws the program's buttons, labels, popup menus, combo boxes and sliders in the Palette
 * colours, and maps the default sans-serif font to the compiled-in faces. Button and label text go
 * through Fonts::forText, so characters the face lacks come from a system face. Button and label
 * colours come from the component itself or, failing that, the look-and-feel, never from a parent,
 * then are brightened when highlighted and darkened when disabled. Text editors get no background
 * or outline, and drawLinearSlider splits into a bar style and JUCE's track style.
 */
#include "OrvaneLookAndFeel.h"

#include "Fonts.h"
#include "Palette.h"

namespace
{
constexpr float highlightBrightening = 0.1f;
constexpr float disabledDarkening = 0.5f;

// Highlight is applied before the disabled step, so a highlighted disabled colour is brightened,
// then darkened.
juce::Colour adjustedForState (juce::Colour colour, bool highlighted, bool enabled)
{
    if (highlighted)
        colour = colour.brighter (highlightBrightening);
    if (! enabled)
        colour = colour.darker (disabledDarkening);
    return colour;
}

// With false, a colour set on a parent is ignored; the component's own value or the
// look-and-feel's is used.
juce::Colour ownColour (const juce::Component& c, int colourId)
{
    return c.findColour (colourId, false);
}
}

OrvaneLookAndFeel::OrvaneLookAndFeel()
{
    setColourScheme (paletteScheme());
}

juce::LookAndFeel_V4::ColourScheme OrvaneLookAndFeel::paletteScheme()
{
    // The nine slots in JUCE's order: window background, widget background, menu background,
    // outline, default text, default fill, highlighted text, highlighted fill, menu text.
    return { Palette::background, Palette::shade3, Palette::backgroundShades[1], Palette::accent,
             Palette::text, Palette::accentLight, Palette::text, Palette::highlight, Palette::text };
}

juce::Typeface::Ptr OrvaneLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only fonts naming the default sans-serif face, which a font made from a height alone has,
    // get the compiled-in faces; any named family goes to JUCE's own lookup.
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return juce::LookAndFeel::getTypefaceForFont (font);

    // Exact flags on purpose: underlined or italic-only text takes the regular face.
    switch (font.getStyleFlags())
    {
        case juce::Font::bold:                      return Fonts::bold();
        case juce::Font::bold | juce::Font::italic: return Fonts::boldItalic();
        default:                                    return Fonts::regular();
    }
}

// Every caller asking for a tick, including drawPopupMenuItem below, gets a filled circle as wide
// as the height.
juce::Path OrvaneLookAndFeel::getTickShape (float height)
{
    juce::Path dot;
    dot.addEllipse (0.0f, 0.0f, height, height);
    return dot;
}

void OrvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A toggled-on button keeps the on colour after it is released.
    const auto colourId = (shouldDrawButtonAsDown || button.getToggleState()) ? juce::TextButton::buttonOnColourId
                                                                              : juce::TextButton::buttonColourId;
    g.setColour (adjustedForState (ownColour (button, colourId), shouldDrawButtonAsHighlighted, button.isEnabled()));
    // Inset by half a pixel and one smaller, so a 100-wide button is filled from 0.5 to 99.5; jmax
    // keeps an empty button from giving a negative size.
    g.fillRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (button.getWidth() - 1, 0),
                            (float) juce::jmax (button.getHeight() - 1, 0), 2.0f);
}

juce::Font OrvaneLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // 0.95 of the height in the default face, which getTypefaceForFont turns into the compiled-in
    // regular face: a 24-pixel button gets 22.8.
    return juce::Font ((float) buttonHeight * 0.95f);
}

void OrvaneLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // forText swaps in a system face only when the text has characters the compiled-in face lacks.
    g.setFont (Fonts::forText (getTextButtonFont (button, button.getHeight()), button.getButtonText()));

    // Unlike the background, the text colour follows only the pressed state, not the toggle state.
    const auto colourId = shouldDrawButtonAsDown ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    g.setColour (adjustedForState (ownColour (button, colourId), shouldDrawButtonAsHighlighted, button.isEnabled()));

    // With false, text too wide is clipped, not shortened with an ellipsis.
    if (button.getWidth() >= 1)
        g.drawText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                    juce::Justification::centred, false);
}

// Left empty so an editor shows only what its owner paints behind it, such as FlatTextEditor's
// pill.
void OrvaneLookAndFeel::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) {}

void OrvaneLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

void OrvaneLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (Palette::backgroundShades[2]);
    g.fillRect (0, 0, width, height);
}

void OrvaneLookAndFeel::drawPopupSeparator (juce::Graphics& g, juce::Rectangle<int> area)
{
    auto r = area.reduced (5, 0);
    // Puts the 1-pixel line in the middle: in an 11-pixel row, 5 rows are removed above it, so the
    // line is the sixth.
    r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
    g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
    g.fillRect (r.removeFromTop (1));
}

void OrvaneLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
        return drawPopupSeparator (g, area);

    // An explicit item colour wins over Palette::text; inactive items are drawn at half alpha.
    const auto textColour = textColourToUse != nullptr ? *textColourToUse : Palette::text;
    auto r = area.reduced (1);

    if (isActive && isHighlighted)
    {
        g.setColour (Palette::highlightMuted);
        g.fillRect (r);
    }

    g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));

    // A 5-pixel side margin, or a twentieth of the width for items under 100 pixels wide.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The font is capped so a line with 30 percent spacing fits: a 26-pixel row allows 20, the
    // menu font's full height.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // A column as wide as that capped height is reserved at the left whether or not an icon or
    // tick is drawn, so item texts line up.
    auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        // An icon gets an extra half-height gap before the text; a tick does not.
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The circle is fitted into the middle third of the column's width, keeping its
        // proportions.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 3.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // Sized from the uncapped menu font, so the arrow does not shrink with a capped item font.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // The arrow's width is cut from the right of the text area, so the text stops before it.
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    // One line, squeezed as far as drawFittedText allows, then cut.
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font.withHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        // Right-aligned in the same area as the item text, at three quarters of its height and
        // slightly narrowed.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font OrvaneLookAndFeel::getPopupMenuFont()
{
    // Bold in the default face, which getTypefaceForFont maps to the compiled-in bold.
    return juce::Font (20.0f, juce::Font::bold);
}

juce::Path OrvaneLookAndFeel::comboBoxChevron (int width, int height)
{
    // Integer division: a height of 25 gives a centre line at 12.
    const auto hh = (float) (height / 2);
    const auto w = (float) width;

    juce::Path chevron;
    // A V 9 pixels wide and 5 tall whose right end is 6 pixels from the box's right edge.
    chevron.startNewSubPath (w - 15.0f, hh - 2.0f);
    chevron.lineTo (w - 11.0f, hh + 3.0f);
    chevron.lineTo (w - 6.0f, hh - 2.0f);
    return chevron;
}

void OrvaneLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox&)
{
    g.setColour (Palette::backgroundShades[1]);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 5.0f);

    g.setColour (Palette::text);
    // Mitered joins and butt caps give the chevron a sharp point and square ends.
    g.strokePath (comboBoxChevron (width, height),
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void OrvaneLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& box,
                                                             juce::Label& label)
{
    g.setColour (Palette::shade2);

    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    const auto fontHeight = label.getLookAndFeel().getLabelFont (label).getHeight();
    // As many lines as whole font heights fit, at least one, with no horizontal squeezing: a
    // 40-pixel area with a 15-pixel font allows 2.
    g.drawFittedText (box.getTextWhenNothingSelected(), area, juce::Justification::centred,
                      juce::jmax (1, (int) ((float) area.getHeight() / fontHeight)), 1.0f);
}

void OrvaneLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto w = label.getWidth();
    const auto h = label.getHeight();

    g.setColour (ownColour (label, juce::Label::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 2.0f);

    // While editing, the label's own editor shows the text, so only the background is painted.
    if (label.isBeingEdited())
        return;

    const auto font = Fonts::forText (getLabelFont (label), label.getText());
    g.setColour (ownColour (label, juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    g.setFont (font);

    const auto border = getLabelBorderSize (label);
    // The text sits 2 pixels inside the border on each side; jmax keeps a tiny label from giving a
    // negative size.
    const juce::Rectangle<int> textArea (border.getLeft() + 2, border.getTop() + 2,
                                         juce::jmax (w - border.getLeftAndRight() - 4, 0),
                                         juce::jmax (h - border.getTopAndBottom() - 4, 0));
    // Counted on the height inside the border without the 2-pixel insets: a 40-pixel label with no
    // border has a 20-pixel font, so 2 lines.
    const auto lines = (int) ((float) (h - border.getTopAndBottom()) / font.getHeight());
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(), lines,
                      label.getMinimumHorizontalScale());
}

juce::Font OrvaneLookAndFeel::getLabelFont (juce::Label& label)
{
    // Half the label's height, in the default face.
    return juce::Font ((float) label.getHeight() * 0.5f);
}

void OrvaneLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bar styles get a filled box; every other linear style takes the track drawing.
    if (slider.isBar())
        drawBarSlider (g, x, y, width, height, sliderPos, slider);
    else
        drawTrackSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void OrvaneLookAndFeel::drawBarSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       juce::Slider& slider)
{
    const juce::Rectangle<float> box ((float) x, (float) y, (float) width, (float) height);

    g.setColour (ownColour (slider, juce::Slider::backgroundColourId));
    // An outline in the background colour under a fill in the thumb colour; the value part goes on
    // top in the track colour.
    g.drawRoundedRectangle (box, 5.0f, 2.0f);
    g.setColour (ownColour (slider, juce::Slider::thumbColourId));
    g.fillRoundedRectangle (box, 5.0f);

    // Horizontally the value runs from x to the position, vertically from the position down to the
    // bottom, since value grows upward: x = 10 and sliderPos = 60 give a 50-pixel bar.
    const auto value = slider.isHorizontal()
        ? juce::Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f)
        : juce::Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f, (float) (y + height) - sliderPos);
    g.setColour (ownColour (slider, juce::Slider::trackColourId));
    g.fillRoundedRectangle (value, 5.0f);
}

// JUCE's V4 track slider with the program's fixed track and thumb colours.
void OrvaneLookAndFeel::drawTrackSlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float minSliderPos, float maxSliderPos,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using Style = juce::Slider::SliderStyle;
    const auto isTwoVal = (style == Style::TwoValueVertical || style == Style::TwoValueHorizontal);
    const auto isThreeVal = (style == Style::ThreeValueVertical || style == Style::ThreeValueHorizontal);
    const auto horizontal = slider.isHorizontal();
    const auto fw = (float) width;
    const auto fh = (float) height;

    // A quarter of the cross size, at most 6: a 16-pixel-high horizontal slider gets a 4-pixel
    // track.
    const auto trackWidth = juce::jmin (6.0f, horizontal ? fh * 0.25f : fw * 0.25f);
    const juce::PathStrokeType trackStroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // The track starts at the left, or at the bottom for vertical sliders, and ends at the right
    // or top.
    const juce::Point<float> startPoint (horizontal ? (float) x : (float) x + fw * 0.5f,
                                         horizontal ? (float) y + fh * 0.5f : (float) (height + y));
    const juce::Point<float> endPoint (horizontal ? (float) (width + x) : startPoint.x,
                                       horizontal ? startPoint.y : (float) y);

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (startPoint);
    backgroundTrack.lineTo (endPoint);
    g.setColour (Palette::accentDark);
    g.strokePath (backgroundTrack, trackStroke);

    juce::Point<float> minPoint, maxPoint, thumbPoint;
    if (isTwoVal || isThreeVal)
    {
        minPoint = { horizontal ? minSliderPos : fw * 0.5f, horizontal ? fh * 0.5f : minSliderPos };
        if (isThreeVal)
            thumbPoint = { horizontal ? sliderPos : fw * 0.5f, horizontal ? fh * 0.5f : sliderPos };
        maxPoint = { horizontal ? maxSliderPos : fw * 0.5f, horizontal ? fh * 0.5f : maxSliderPos };
    }
    else
    {
        minPoint = startPoint;
        // A single-value slider's filled track runs from the start to the current position.
        maxPoint = { horizontal ? sliderPos : (float) x + fw * 0.5f, horizontal ? (float) y + fh * 0.5f : sliderPos };
    }

    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    // A three-value slider's filled track stops at the middle thumb, not at the max position.
    valueTrack.lineTo (isThreeVal ? thumbPoint : maxPoint);
    g.setColour (Palette::accent);
    g.strokePath (valueTrack, trackStroke);

    // Two-value sliders get no round thumb, only the two pointers below.
    if (! isTwoVal)
    {
        // The value getSliderThumbRadius returns is used as the thumb's full diameter.
        const auto thumbWidth = (float) getSliderThumbRadius (slider);
        g.fillEllipse (juce::Rectangle<float> (thumbWidth, thumbWidth).withCentre (isThreeVal ? thumbPoint : maxPoint));
    }

    if (isTwoVal || isThreeVal)
    {
        const auto sr = juce::jmin (trackWidth, (horizontal ? fh : fw) * 0.4f);
        const auto pointerColour = slider.findColour (juce::Slider::thumbColourId);

        if (horizontal)
        {
            // Pointers are trackWidth * 2 across; jmax and jmin keep each inside the slider's
            // extent across the track.
            drawPointer (g, minSliderPos - sr, juce::jmax (0.0f, (float) y + fh * 0.5f - trackWidth * 2.0f),
                         trackWidth * 2.0f, pointerColour, 2);
            drawPointer (g, maxSliderPos - trackWidth,
                         juce::jmin ((float) (y + height) - trackWidth * 2.0f, (float) y + fh * 0.5f),
                         trackWidth * 2.0f, pointerColour, 4);
        }
        else
        {
            drawPointer (g, juce::jmax (0.0f, (float) x + fw * 0.5f - trackWidth * 2.0f), minSliderPos - trackWidth,
                         trackWidth * 2.0f, pointerColour, 1);
            drawPointer (g, juce::jmin ((float) (x + width) - trackWidth * 2.0f, (float) x + fw * 0.5f),
                         maxSliderPos - sr, trackWidth * 2.0f, pointerColour, 3);
        }
    }
}
