/*
 * Builds a dialog window: construction places a title, a scrolling message and a row of text
 * buttons on an 800 by 450 window, adds it to the desktop, centres it and brings it to the front.
 * resized splits the window into a title band at the top, a button strip at the bottom and the
 * message viewport between them. The message label is sized to its wrapped text so the viewport
 * can scroll it. A click becomes a button index, and close ends the modal state with it, or with
 * -1 when no button matched.
 */
#include "DialogComponent.h"

#include "Fonts.h"

namespace
{
constexpr int dialogWidth = 800;
constexpr int dialogHeight = 450;
constexpr int sideMargin = 25;
constexpr int titleHeight = 100;
constexpr int buttonStripHeight = 90;
constexpr int buttonStripPadding = 20;
constexpr int viewportBottomGap = 30;
constexpr int messageLineHeight = 30;
}

DialogComponent::DialogComponent (juce::String title, juce::String message, juce::StringArray buttonTexts)
{
    // Colours read below come from this look-and-feel.
    setLookAndFeel (&lookAndFeel);

    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (36.0f, juce::Font::bold | juce::Font::italic));
    addAndMakeVisible (titleLabel);

    messageLabel.setText (message, juce::dontSendNotification);
    messageLabel.setFont (juce::Font (Fonts::dialogTypefaceName(), 24.0f, juce::Font::plain));
    messageLabel.setMinimumHorizontalScale (1.0f);
    messageLabel.setJustificationType (juce::Justification::topLeft);

    // false: the viewport does not delete the label, which is a member.
    viewport.setViewedComponent (&messageLabel, false);
    addAndMakeVisible (viewport);

    addButtons (buttonTexts);

    // The title takes the text editor's outline colour and the message takes its text colour.
    titleLabel.setColour (juce::Label::textColourId, lookAndFeel.findColour (juce::TextEditor::outlineColourId));
    messageLabel.setColour (juce::Label::textColourId, lookAndFeel.findColour (juce::TextEditor::textColourId));
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                               lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));

    setSize (dialogWidth, dialogHeight);
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar
                  | juce::ComponentPeer::windowIsTemporary
                  | juce::ComponentPeer::windowHasDropShadow);
    setCentreRelative (0.5f, 0.5f);
    setVisible (true);
    toFront (true);
}

DialogComponent::~DialogComponent()
{
    setLookAndFeel (nullptr);
}

void DialogComponent::addButtons (const juce::StringArray& buttonTexts)
{
    for (const auto& text : buttonTexts)
    {
        auto* button = buttons.add (new juce::TextButton (text));
        // A divider separates a button from its right-hand neighbour; a repeated
        // text gets none, like the first (rightmost) button.
        if (buttonTexts.indexOf (text) >= 1)
            button->setConnectedEdges (juce::Button::ConnectedOnRight);

        button->addListener (this);
        addAndMakeVisible (button);
    }
}

juce::Colour DialogComponent::getBackgroundColour() const
{
    // Until the application has set the dialog colour on the default
    // look-and-feel, fall back to the dialog's own window colour.
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    if (defaultLookAndFeel.isColourSpecified (backgroundColourId))
        return defaultLookAndFeel.findColour (backgroundColourId);

    return lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
}

void DialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (getBackgroundColour());

    // The line marks the top of the button strip.
    const auto separatorY = (float) (getHeight() - buttonStripHeight);
    g.setColour (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    g.drawLine (0.0f, separatorY, (float) getWidth(), separatorY, 1.0f);
}

void DialogComponent::resized()
{
    auto area = getLocalBounds();
    area.removeFromLeft (sideMargin);
    area.removeFromRight (sideMargin);

    titleLabel.setBounds (area.removeFromTop (titleHeight));

    // 90 minus 20 of padding above and below leaves buttons 50 high.
    auto row = area.removeFromBottom (buttonStripHeight);
    row.removeFromTop (buttonStripPadding);
    row.removeFromBottom (buttonStripPadding);
    layOutButtonRow (row);

    area.removeFromBottom (viewportBottomGap);
    viewport.setBounds (area);

    // The scrollbar's width is left out, so text never runs under it.
    const auto labelWidth = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness());
    messageLabel.setBounds (0, 0, labelWidth, messageHeightFor (labelWidth));
}

void DialogComponent::layOutButtonRow (juce::Rectangle<int> row)
{
    for (auto* button : buttons)
    {
        // Buttons fill from the right, so the first text is the rightmost, each as wide as its
        // text needs.
        const auto width = button->getLookAndFeel().getTextButtonWidthToFitText (*button, row.getHeight());
        button->setBounds (row.removeFromRight (width));
    }
}

int DialogComponent::messageHeightFor (int width) const
{
    juce::AttributedString text;
    text.append (messageLabel.getText(), messageLabel.getFont());
    text.setJustification (messageLabel.getJustificationType());

    juce::TextLayout layout;
    layout.createLayout (text, (float) width);
    // A fixed 30 per line, whatever the font: three wrapped lines make 90.
    return messageLineHeight * layout.getNumLines();
}

void DialogComponent::buttonClicked (juce::Button* button)
{
    // Matched by text, so buttons that repeat a text report its first index.
    for (int i = 0; i < buttons.size(); ++i)
        if (button != nullptr && buttons[i]->getButtonText() == button->getButtonText())
            return close (i);

    close (-1);
}

void DialogComponent::close (int buttonIndex)
{
    exitModalState (buttonIndex);
}
