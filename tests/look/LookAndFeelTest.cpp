/*
 * Exercises OrvaneLookAndFeel and its three variants by rendering into blank ARGB images, then
 * sampling or counting pixels, so each check rests on colours and ink positions rather than on
 * drawing calls. The helpers make a transparent image, count pixels that match a predicate, find
 * the horizontal extent of ink, and draw a button's text through a given look and feel. Tests that
 * disable a control through its parent add it to a plain juce::Component first. The installation
 * test resets the default look and feel before its owning pointer goes away.
 */
#include "TestHelpers.h"

#include "look/BoldItalicLabelLookAndFeel.h"
#include "look/BoldLabelLookAndFeel.h"
#include "look/CenteredItalicButtonLookAndFeel.h"
#include "look/DialogComponent.h"
#include "look/Fonts.h"
#include "look/LookAndFeelSetup.h"
#include "look/OrvaneLookAndFeel.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Returns a transparent ARGB image; the final true clears it, so any pixel with alpha above zero
// was drawn by the code under test.
juce::Image blankImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

// An empty area, the default, means the whole image, so a caller cannot ask for a truly empty
// region. The loops use half-open bounds: x runs from getX up to, but not including, getRight.
int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches,
                 juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = image.getBounds();

    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (matches (image.getPixelAt (x, y)))
                ++count;
    return count;
}

// Uses exact ARGB equality, so anti-aliased edges and reduced-alpha text are not counted; tests
// use it to tell full-alpha text of one colour from faded or other-coloured ink.
int countExactly (const juce::Image& image, juce::Colour colour)
{
    return countPixels (image, [colour] (juce::Colour c) { return c == colour; });
}

// The leftmost and rightmost columns that hold any ink.
juce::Range<int> inkColumns (const juce::Image& image)
{
    // left starts past the last column and right before the first, so each inked pixel can only
    // narrow them. With no ink the range starts at the width, and the no-room case expects a zero
    // length from it.
    int left = image.getWidth(), right = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    // right is the last inked column, so adding one gives an exclusive end: ink in columns 5 to 9
    // gives the range 5 to 10, length 5.
    return { left, right + 1 };
}

// Draws only the button text, not its background; highlighted and down are passed straight to
// drawButtonText.
juce::Image drawText (juce::LookAndFeel& lookAndFeel, juce::TextButton& button, bool highlighted = false,
                      bool down = false)
{
    // jmax keeps the image at least 1 by 1, because a zero-width button still gets drawn, and that
    // 1-pixel-wide image must stay empty.
    auto image = blankImage (juce::jmax (1, button.getWidth()), juce::jmax (1, button.getHeight()));
    juce::Graphics g (image);
    lookAndFeel.drawButtonText (g, button, highlighted, down);
    return image;
}
}

TEST (OrvaneLookAndFeel, ColourSchemeComesFromThePalette)
{
    OrvaneLookAndFeel lookAndFeel;
    using Scheme = juce::LookAndFeel_V4::ColourScheme;
    const auto scheme = lookAndFeel.getCurrentColourScheme();

    // Several values match Palette entries pinned in PaletteTest: windowBackground is background,
    // outline and highlightedFill are accent, defaultFill is accentLight, widgetBackground is
    // shade3, and menuBackground equals backgroundShades[1].
    const struct { Scheme::UIColour id; juce::uint32 argb; } expected[] = {
        { Scheme::windowBackground, 0xFF19141C }, { Scheme::widgetBackground, 0xFF3B363D },
        { Scheme::menuBackground, 0xFF2D2930 },   { Scheme::outline, 0xFF54276C },
        { Scheme::defaultText, 0xFFFFFFFF },      { Scheme::defaultFill, 0xFF82529B },
        { Scheme::highlightedText, 0xFFFFFFFF },  { Scheme::highlightedFill, 0xFF54276C },
        { Scheme::menuText, 0xFFFFFFFF },
    };
    for (auto e : expected)
        EXPECT_EQ (scheme.getUIColour (e.id).getARGB(), e.argb) << (int) e.id;

    // Component colours follow the scheme.
    EXPECT_EQ (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xFF19141Cu);
    // The text editor ids are set on the look and feel itself; the dialog background id is not,
    // and it gains a value only through installApplicationLookAndFeel, as the installation test
    // shows.
    EXPECT_TRUE (lookAndFeel.isColourSpecified (juce::TextEditor::backgroundColourId));
    EXPECT_TRUE (lookAndFeel.isColourSpecified (juce::TextEditor::focusedOutlineColourId));
    EXPECT_FALSE (lookAndFeel.isColourSpecified (DialogComponent::backgroundColourId));

    // A variant inherits the same scheme, shown here through its widget background.
    BoldItalicLabelLookAndFeel variant;
    EXPECT_EQ (variant.getCurrentColourScheme().getUIColour (Scheme::widgetBackground).getARGB(), 0xFF3B363Du);
}

// Only the exact style combinations plain, bold and bold-italic map to the embedded faces. Italic
// alone and any underlined style fall back to the regular face, and a font naming its own family
// never gets an embedded face.
TEST (OrvaneLookAndFeel, DefaultSansSerifStylesPickTheEmbeddedFaces)
{
    OrvaneLookAndFeel lookAndFeel;
    // The comparisons below are by address, so they check that getTypefaceForFont hands out these
    // same shared objects.
    const auto regular = Fonts::regular(), bold = Fonts::bold(), boldItalic = Fonts::boldItalic();
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    ASSERT_NE (boldItalic, nullptr);
    // Distinct addresses keep the cases meaningful: if regular and bold were one object, the bold
    // case could pass by accident.
    EXPECT_NE (regular, bold);
    EXPECT_NE (bold, boldItalic);
    EXPECT_EQ (bold->getStyle(), "Bold");

    const struct { int flags; juce::Typeface* face; } cases[] = {
        { juce::Font::plain, regular.get() },
        { juce::Font::bold, bold.get() },
        { juce::Font::bold | juce::Font::italic, boldItalic.get() },
        { juce::Font::italic, regular.get() },
        { juce::Font::underlined, regular.get() },
        { juce::Font::bold | juce::Font::underlined, regular.get() },
        { juce::Font::bold | juce::Font::italic | juce::Font::underlined, regular.get() },
    };
    for (auto c : cases)
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (12.0f, c.flags)).get(), c.face) << c.flags;

    for (int flags : { (int) juce::Font::plain, (int) juce::Font::bold, juce::Font::bold | juce::Font::italic })
    {
        // Whatever face the named system family resolves to, it must not be one of the three
        // embedded ones in any tested style.
        auto system = lookAndFeel.getTypefaceForFont (juce::Font ("Verdana", 12.0f, flags));
        for (auto* embedded : { regular.get(), bold.get(), boldItalic.get() })
            EXPECT_NE (system.get(), embedded) << "Verdana " << flags;
    }
}

// Once installed, the look and feel is the process default: fonts built without one resolve to the
// embedded faces, and a new DialogComponent takes its background from it.
TEST (OrvaneLookAndFeel, InstalledAsDefaultItServesEveryFontAndTheDialogColour)
{
    {
        // Returns an owning pointer; the inner braces end its lifetime before the typeface cache
        // is cleared.
        auto lookAndFeel = installApplicationLookAndFeel();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), lookAndFeel.get());
        EXPECT_EQ (lookAndFeel->findColour (DialogComponent::backgroundColourId).getARGB(), 0xFF280040u);
        // A constructed font asks the default look and feel for its typeface, which is how a plain
        // bold font ends up with the embedded bold face.
        EXPECT_EQ (juce::Font (15.0f, juce::Font::bold).getTypefacePtr(), Fonts::bold());
        EXPECT_EQ (juce::Font (15.0f).getTypefacePtr(), Fonts::regular());

        DialogComponent dialog ("T", "M", { "OK" });
        EXPECT_EQ (dialog.getBackgroundColour().getARGB(), 0xFF280040u);
        // The default is reset while lookAndFeel is still alive, so it never points at the object
        // the closing brace destroys.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
    // Typefaces resolved while the custom default was installed may stay cached; clearing the
    // cache keeps later tests from receiving the embedded faces through it.
    juce::Typeface::clearTypefaceCache();
}

TEST (OrvaneLookAndFeel, ButtonBackgroundFollowsState)
{
    OrvaneLookAndFeel lookAndFeel;
    // The parent exists so the last case can disable the button through it; every other case keeps
    // it enabled.
    juce::Component parent;
    juce::TextButton button;
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 40, 20);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xFF204060));
    // Down or toggled on both give the on colour: the third case is down but not toggled and still
    // gets 0xFF806040.
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFF806040));

    // brighter by 0.1: 255 - (255 - c) / 1.1; darker by 0.5: c / 1.5; both truncated.
    const struct
    {
        bool on, highlighted, down, enabled, parentEnabled;
        juce::uint32 expected;
    } cases[] = {
        { false, false, false, true,  true,  0xFF204060 },
        { false, true,  false, true,  true,  0xFF34516E },
        { false, false, true,  true,  true,  0xFF806040 },
        { true,  false, false, true,  true,  0xFF806040 },
        { false, false, false, false, true,  0xFF152A40 },
        { false, true,  false, false, true,  0xFF223649 }, // brighter, then darker
        { false, false, false, true,  false, 0xFF152A40 }, // inside a disabled parent
    };
    // Worked numbers for hover: channel 0x20 = 32 gives 255 - 223 / 1.1 = 52.3, truncated to 52 =
    // 0x34; 0x40 gives 0x51 and 0x60 gives 0x6E. Disabled divides 32, 64 and 96 by 1.5 to get 21,
    // 42 and 64. Hovered and disabled divides 52, 81 and 110 to get 34, 54 and 73, which is
    // 0xFF223649.
    for (auto c : cases)
    {
        // Each case sets all three states because the button and parent are reused, so one case's
        // state would otherwise carry into the next.
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        parent.setEnabled (c.parentEnabled);

        auto image = blankImage (40, 20);
        juce::Graphics g (image);
        // The red argument appears in no expected value; the fill comes from the button's own
        // colour ids.
        lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, c.highlighted, c.down);
        EXPECT_EQ (image.getPixelAt (20, 10).getARGB(), c.expected)
            << c.on << c.highlighted << c.down << c.enabled << c.parentEnabled;
        // The bottom-right pixel stays transparent in every state, so the fill has rounded
        // corners.
        EXPECT_EQ (image.getPixelAt (39, 19).getAlpha(), 0) << "rounded corner";
    }
}

// While toggled on but not pressed, the text still uses textColourOffId; only the down flag
// switches it to textColourOnId.
TEST (OrvaneLookAndFeel, ButtonTextColourFollowsPressNotToggle)
{
    OrvaneLookAndFeel lookAndFeel;
    juce::TextButton button ("MMMM");
    button.setBounds (0, 0, 120, 30);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::blue);
    button.setToggleState (true, juce::dontSendNotification);

    auto toggled = drawText (lookAndFeel, button);
    EXPECT_GT (countExactly (toggled, juce::Colours::red), 0);
    EXPECT_EQ (countExactly (toggled, juce::Colours::blue), 0);

    auto pressed = drawText (lookAndFeel, button, false, true);
    EXPECT_GT (countExactly (pressed, juce::Colours::blue), 0);

    // Centred means the empty margins differ by at most 3 pixels: start is the left margin, and
    // 120 minus end is the right one.
    auto ink = inkColumns (toggled);
    EXPECT_NEAR (ink.getStart(), 120 - ink.getEnd(), 3) << "centred";

    // At zero width nothing is drawn; drawText still makes a 1-pixel-wide image, which must stay
    // fully transparent.
    button.setSize (0, 30);
    EXPECT_EQ (countPixels (drawText (lookAndFeel, button), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

// A 40-high button gets a 38-high plain font, popup menus a 20-high bold one, and labels a 15-high
// plain one despite the label's 30-pixel height.
TEST (OrvaneLookAndFeel, Fonts)
{
    OrvaneLookAndFeel lookAndFeel;
    juce::TextButton button;
    juce::Label label;
    label.setSize (100, 30);

    EXPECT_FLOAT_EQ (lookAndFeel.getTextButtonFont (button, 40).getHeight(), 38.0f);
    EXPECT_EQ (lookAndFeel.getTextButtonFont (button, 40).getStyleFlags(), juce::Font::plain);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 20.0f);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getStyleFlags(), juce::Font::bold);
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 15.0f);
    EXPECT_EQ (lookAndFeel.getLabelFont (label).getStyleFlags(), juce::Font::plain);
}

// Inactive items skip the highlight and fade their text. Active highlighted items get an inset
// fill with white text. A ticked item shows a dot whose position depends on the item width.
TEST (OrvaneLookAndFeel, PopupMenuItems)
{
    OrvaneLookAndFeel lookAndFeel;
    // Draws a 24-high item that is not a separator and has no sub-menu, shortcut text, icon or
    // text colour override.
    auto drawItem = [&] (int width, bool active, bool highlighted, bool ticked, const juce::String& text)
    {
        auto image = blankImage (width, 24);
        juce::Graphics g (image);
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, width, 24 }, false, active, highlighted, ticked, false, text, {},
                                       nullptr, nullptr);
        return image;
    };
    // Finds the largest alpha anywhere in the image, which shows inactive text never exceeds half
    // alpha.
    auto maxAlpha = [] (const juce::Image& image)
    {
        int alpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());
        return alpha;
    };

    auto inactive = drawItem (200, false, true, false, "MMMM");
    // highlighted is passed as true, yet (2,2) stays transparent: the item being inactive
    // suppresses the highlight.
    EXPECT_EQ (inactive.getPixelAt (2, 2).getAlpha(), 0) << "no highlight when inactive";
    EXPECT_LE (maxAlpha (inactive), 0x80) << "half-alpha text";

    auto active = drawItem (200, true, true, false, "MMMM");
    // The highlight fill equals Palette::highlightMuted, not the scheme's highlightedFill.
    EXPECT_EQ (active.getPixelAt (2, 2).getARGB(), 0xFF43314Cu);
    // The corner pixel lies outside the highlight, which covers the item area shrunk by one pixel.
    EXPECT_EQ (active.getPixelAt (0, 0).getAlpha(), 0) << "reduced by 1";
    EXPECT_GT (countExactly (active, juce::Colours::white), 0) << "full-alpha white text";

    // The tick dot sits after a side inset of width / 20, at most 5: 3 at 60 wide, 5 at 200.
    auto narrow = drawItem (60, true, false, true, {});
    auto wide = drawItem (200, true, false, true, {});
    // With no text only the dot is drawn: the narrow item has ink at x 10 and none at 16, and the
    // wide one the reverse, so the dot sits further right as the inset grows from 3 to 5.
    EXPECT_GT (narrow.getPixelAt (10, 11).getAlpha(), 200);
    EXPECT_EQ (narrow.getPixelAt (16, 11).getAlpha(), 0);
    EXPECT_EQ (wide.getPixelAt (10, 11).getAlpha(), 0);
    EXPECT_GT (wide.getPixelAt (16, 11).getAlpha(), 200);

    // The inner braces destroy the Graphics before the image is read, so all drawing has reached
    // it.
    auto background = blankImage (50, 50);
    {
        juce::Graphics g (background);
        lookAndFeel.drawPopupMenuBackground (g, 50, 50);
    }
    // The top-left pixel holds the full Palette::shade2 colour, so the menu background has square
    // corners.
    EXPECT_EQ (background.getPixelAt (0, 0).getARGB(), 0xFF343037u) << "square corners";
}

// comboBoxChevron is a static helper giving the chevron path for a box size; the drawn box is
// checked for its fill, its rounded corner and the chevron.
TEST (OrvaneLookAndFeel, ComboBoxBoxAndChevron)
{
    OrvaneLookAndFeel lookAndFeel;

    std::vector<juce::Point<float>> points;
    const auto chevron = OrvaneLookAndFeel::comboBoxChevron (40, 24);
    // Path::Iterator visits each element, and x1,y1 is the point of a start or line-to, so the
    // chevron is exactly three points.
    for (juce::Path::Iterator i (chevron); i.next();)
        points.push_back ({ i.x1, i.y1 });
    // For a 40 by 24 box the chevron runs from (25,10) down to its tip at (29,15) and back up to
    // (34,10).
    const std::vector<juce::Point<float>> expected { { 25.0f, 10.0f }, { 29.0f, 15.0f }, { 34.0f, 10.0f } };
    EXPECT_EQ (points, expected);

    juce::ComboBox box;
    auto image = blankImage (40, 24);
    {
        juce::Graphics g (image);
        // Passes the width and height, button not down, then a button area that covers the whole
        // box.
        lookAndFeel.drawComboBox (g, 40, 24, false, 0, 0, 40, 24, box);
    }
    // The box fill equals the scheme's menuBackground, which is also Palette::backgroundShades[1].
    EXPECT_EQ (image.getPixelAt (5, 12).getARGB(), 0xFF2D2930u);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    // (29,14) is just above the tip at (29,15), on the stroked line.
    EXPECT_GT (image.getPixelAt (29, 14).getBrightness(), 0.8f) << "chevron tip";
}

// drawLabel fills the background edge to edge and draws the text at full alpha only when enabled.
// While the editor is open it draws the background alone.
TEST (OrvaneLookAndFeel, LabelsDrawTheirBackgroundAndFittedText)
{
    OrvaneLookAndFeel lookAndFeel;
    // The parent exists so disabling it disables the label for the disabled case.
    juce::Component parent;
    juce::Label label ({}, "MMMM");
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 120, 30);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::blue);
    label.setColour (juce::Label::textColourId, juce::Colours::white);

    auto draw = [&]
    {
        auto image = blankImage (120, 30);
        juce::Graphics g (image);
        lookAndFeel.drawLabel (g, label);
        return image;
    };

    auto plain = draw();
    // x 1 is left of any text, so this shows the background reaches the label's edge.
    EXPECT_EQ (plain.getPixelAt (1, 15), juce::Colours::blue);
    EXPECT_GT (countExactly (plain, juce::Colours::white), 0);

    parent.setEnabled (false);
    auto disabled = draw();
    // No pixel is exactly white once the parent is disabled, so the text is drawn faded.
    EXPECT_EQ (countExactly (disabled, juce::Colours::white), 0) << "half-alpha text when disabled";
    parent.setEnabled (true);

    // showEditor needs an editable label; the ASSERT makes sure the editing branch is the one
    // being drawn.
    label.setEditable (true);
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());
    auto editing = draw();
    // Any opaque pixel other than blue would be text, so a zero count means text is skipped while
    // editing.
    EXPECT_EQ (countPixels (editing, [] (juce::Colour c) { return c != juce::Colours::blue && c.getAlpha() == 255; }), 0)
        << "only the background while editing";
    // Passing true discards the edit, so the label keeps its text.
    label.hideEditor (true);
}

// In LinearBar style the value part uses trackColourId and the rest uses thumbColourId. In
// LinearHorizontal style the tracks and thumb use palette colours, not the colours set here.
TEST (OrvaneLookAndFeel, LinearSliders)
{
    OrvaneLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    slider.setColour (juce::Slider::backgroundColourId, juce::Colours::green);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::blue);
    slider.setColour (juce::Slider::trackColourId, juce::Colours::red);

    // The 0 to 100 range maps directly onto a 100-wide slider, so position 50 splits it at x 50.
    auto drawSlider = [&] (float pos, juce::Slider::SliderStyle style)
    {
        auto image = blankImage (100, 30);
        juce::Graphics g (image);
        lookAndFeel.drawLinearSlider (g, 0, 0, 100, 30, pos, 0.0f, 100.0f, style, slider);
        return image;
    };

    auto empty = drawSlider (0.0f, juce::Slider::LinearBar);
    EXPECT_EQ (empty.getPixelAt (50, 15), juce::Colours::blue);
    // At position 0 the value bar has no width, so not a single red pixel appears.
    EXPECT_EQ (countExactly (empty, juce::Colours::red), 0) << "a value bar of no width";

    auto half = drawSlider (50.0f, juce::Slider::LinearBar);
    EXPECT_EQ (half.getPixelAt (25, 15), juce::Colours::red);
    EXPECT_EQ (half.getPixelAt (75, 15), juce::Colours::blue);

    // The slider's own style is changed to match the style argument passed to drawLinearSlider.
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    auto track = drawSlider (50.0f, juce::Slider::LinearHorizontal);
    // These equal Palette::accent and Palette::accentDark; the red, blue and green set above never
    // show in this style.
    EXPECT_EQ (track.getPixelAt (20, 15).getARGB(), 0xFF54276Cu) << "value track";
    EXPECT_EQ (track.getPixelAt (85, 15).getARGB(), 0xFF280040u) << "background track";
    EXPECT_EQ (track.getPixelAt (50, 15).getARGB(), 0xFF54276Cu) << "thumb";
}

// BoldLabelLookAndFeel changes only labels and keeps the base 38-high plain button font. The
// bold-italic variant draws buttons in bold, 20 or 24 high for 40 or 60. The centred variant uses
// bold-italic for both, 30 high for a 60-high button.
TEST (VariantLookAndFeels, Fonts)
{
    BoldLabelLookAndFeel boldLabels;
    BoldItalicLabelLookAndFeel boldItalic;
    CenteredItalicButtonLookAndFeel centred;
    juce::TextButton button;
    juce::Label label;
    label.setSize (80, 30);

    const int bold = juce::Font::bold, boldAndItalic = juce::Font::bold | juce::Font::italic;
    const struct { const char* what; juce::Font font; float height; int flags; } cases[] = {
        { "bold label", boldLabels.getLabelFont (label), 15.0f, bold },
        { "bold-italic label", boldItalic.getLabelFont (label), 15.0f, boldAndItalic },
        { "centred label", centred.getLabelFont (label), 15.0f, boldAndItalic },
        { "left button 40", boldItalic.getTextButtonFont (button, 40), 20.0f, bold },
        { "left button 60", boldItalic.getTextButtonFont (button, 60), 24.0f, bold },
        { "centred button 60", centred.getTextButtonFont (button, 60), 30.0f, boldAndItalic },
        { "bold-label button", boldLabels.getTextButtonFont (button, 40), 38.0f, juce::Font::plain },
    };
    for (auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.what;
        EXPECT_EQ (c.font.getStyleFlags(), c.flags) << c.what;
    }

    // The framework sizes a button to its text in the overriding font.
    button.setButtonText ("Some text");
    // The centred variant's 30-high bold-italic font needs more width for the same text than the
    // 20-high bold font.
    EXPECT_GT (centred.getTextButtonWidthToFitText (button, 60), boldItalic.getTextButtonWidthToFitText (button, 40));
}

// The two button variants choose the text colour from the highlighted and down flags and place the
// text either left after an inset or centred. They differ in their disabled colour, and long text
// stays on one line.
TEST (VariantLookAndFeels, ButtonTextColourAndPlacement)
{
    BoldItalicLabelLookAndFeel left;
    CenteredItalicButtonLookAndFeel centred;
    // The parent exists so the disabled section can disable the button through it.
    juce::Component parent;
    juce::TextButton button ("MM");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 200, 40);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::green);

    {
        // The button is toggled off, yet with highlighted and down both true, the on-state white
        // is used and green never appears.
        SCOPED_TRACE ("toggled off, the on-state colour is used");
        for (auto* lookAndFeel : { (juce::LookAndFeel*) &left, (juce::LookAndFeel*) &centred })
        {
            auto image = drawText (*lookAndFeel, button, true, true);
            EXPECT_GT (countExactly (image, juce::Colours::white), 0);
            EXPECT_EQ (countExactly (image, juce::Colours::green), 0);
        }
    }

    {
        SCOPED_TRACE ("left-aligned after a 10 inset, or centred");
        // A start between 10 and 14 leaves up to 4 pixels for where the first glyph's ink begins
        // after the inset.
        auto leftInk = inkColumns (drawText (left, button));
        EXPECT_GE (leftInk.getStart(), 10);
        EXPECT_LE (leftInk.getStart(), 14);
        auto centredInk = inkColumns (drawText (centred, button));
        EXPECT_NEAR (centredInk.getStart(), 200 - centredInk.getEnd(), 3);
    }

    {
        // The left variant turns white into exactly (145,145,145) and draws no white; the centred
        // one still draws white, so its text colour ignores the disabled state.
        SCOPED_TRACE ("disabled through the parent: darkened to 145 grey, or unchanged when centred");
        parent.setEnabled (false);
        auto leftImage = drawText (left, button);
        EXPECT_GT (countExactly (leftImage, juce::Colour (145, 145, 145)), 0);
        EXPECT_EQ (countExactly (leftImage, juce::Colours::white), 0);
        EXPECT_GT (countExactly (drawText (centred, button), juce::Colours::white), 0);
        parent.setEnabled (true);
    }

    {
        SCOPED_TRACE ("20 wide or less: no room for text");
        // At 20 wide neither variant draws any ink, so inkColumns gives an empty range.
        button.setSize (20, 40);
        for (auto* lookAndFeel : { (juce::LookAndFeel*) &left, (juce::LookAndFeel*) &centred })
            EXPECT_EQ (inkColumns (drawText (*lookAndFeel, button)).getLength(), 0);
    }

    {
        SCOPED_TRACE ("a long text stays on one line");
        button.setSize (200, 40);
        // Twenty repetitions are far wider than 200 pixels, so any wrapping would add lines.
        button.setButtonText (juce::String::repeatedString ("Long words ", 20));
        auto image = drawText (left, button);
        // Scans rows the way inkColumns scans columns: topInk starts at the height and bottomInk
        // at 0.
        int topInk = 40, bottomInk = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    topInk = juce::jmin (topInk, y);
                    bottomInk = juce::jmax (bottomInk, y);
                }
        // A span under 24 pixels fits one line of the 20-high left-button font, so the text was
        // not wrapped.
        EXPECT_LT (bottomInk - topInk, 24) << "one line of a 20-high font";
        // Ink ends at or before x 190, keeping the text inside a 10-pixel right inset.
        EXPECT_LE (inkColumns (image).getEnd(), 190);
    }
}

TEST (VariantLookAndFeels, LabelsDrawnInTheVariantFont)
{
    // Through OrvaneLookAndFeel's drawLabel, which asks the virtual label font.
    BoldLabelLookAndFeel boldLabels;
    // The base look and feel is the reference: the same label drawn through it must have fewer
    // strongly inked pixels.
    OrvaneLookAndFeel plain;
    juce::Label label ({}, "MMMMMM");
    label.setBounds (0, 0, 200, 30);
    label.setColour (juce::Label::textColourId, juce::Colours::white);

    auto inkWidth = [&] (juce::LookAndFeel& lookAndFeel)
    {
        auto image = blankImage (200, 30);
        juce::Graphics g (image);
        lookAndFeel.drawLabel (g, label);
        // Counting pixels above half alpha measures the amount of ink, which the bold label font
        // must raise.
        return countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 128; });
    };
    EXPECT_GT (inkWidth (boldLabels), inkWidth (plain));
}
