/*
 * Builds one list row from a name button, a label over it and four icon buttons, and forwards each
 * icon click and each release on the name to a callback its creator sets. Layout gives each
 * visible icon a slot of up to 25 pixels, lock then eye from the left and remove then fold from
 * the right, and lets the name fill what is left. Callbacks run from copies, and after a release
 * the row is reached again only through a SafePointer, since a callback may delete it.
 */
#include "SliceButtonComponent.h"

#include "look/Icons.h"
#include "look/Palette.h"

namespace
{
constexpr int slotWidth = 25;

std::unique_ptr<SvgButton> makeIcon (const char* offIcon, const char* onIcon, bool toggles,
                                     juce::Colour normal, juce::Colour on)
{
    const auto off = Icons::get (offIcon);
    // Without an on icon the button has a single image.
    auto button = onIcon == nullptr
                      ? std::make_unique<SvgButton> (off.data, off.size)
                      : std::make_unique<SvgButton> (off.data, off.size, Icons::get (onIcon).data,
                                                     Icons::get (onIcon).size);
    button->setClickingTogglesState (toggles);
    button->normalColour = normal;
    button->overColour = normal.brighter (0.1f);
    button->onColour = on;
    button->disabledColour = Palette::shade2;
    return button;
}

// Runs a copy: the callback may delete the row, and with it the original.
void call (std::function<void()> callback)
{
    if (callback)
        callback();
}

// Takes a slot from the free strip's left or right end and insets a button in it.
juce::Rectangle<int> takeSlot (int& freeX, int& freeWidth, bool fromLeft)
{
    // Near the end of the strip a slot shrinks to the width left, down to 0; only the x and width
    // of the result are used.
    const auto slot = juce::jmin (freeWidth, slotWidth);
    const auto x = fromLeft ? freeX : freeX + freeWidth - slot;

    if (fromLeft)
        freeX += slot;

    freeWidth -= slot;
    return { x, 0, slot, 0 };
}
}

SliceButtonComponent::SliceButtonComponent (const juce::String& name)
    : eyeButton (makeIcon ("eye-slash", "eye", true, Palette::shade3, Palette::accentLight)),
      lockButton (makeIcon ("unlock", "lock", true, Palette::shade3, Palette::accentLight)),
      removeButton (makeIcon ("times-circle", nullptr, false, Palette::accentLight, Palette::text)),
      foldButton (makeIcon ("chevron-circle-down", "chevron-circle-left", true, Palette::accentLight,
                            Palette::accentLight))
{
    setName (name);

    nameLabel.setButtonText (name);
    // The label takes no clicks and is transparent, so presses reach nameButton and its highlight
    // shows through.
    nameLabel.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    nameLabel.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (nameButton);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (*eyeButton);
    addAndMakeVisible (*lockButton);
    // The remove icon starts hidden and so takes no slot until shown.
    addChildComponent (*removeButton);
    addAndMakeVisible (*foldButton);

    eyeButton->onClick = [this] { call (onVisibility); };
    lockButton->onClick = [this] { call (onLock); };
    foldButton->onClick = [this] { call (onFold); };
    removeButton->onClick = [this] { call (onRemove); };

    nameButton.onDrag = [this] (const juce::MouseEvent& e)
    {
        // onDrag is copied before the call for the same reason as call().
        if (auto callback = onDrag)
            callback (e);
    };
    nameButton.onMouseUp = [this] (const juce::MouseEvent& e, bool rightClick) { nameReleased (e, rightClick); };
}

SliceButtonComponent::~SliceButtonComponent() = default;

void SliceButtonComponent::paint (juce::Graphics&) {}

void SliceButtonComponent::resized()
{
    const auto h = getHeight();
    int freeX = 0, freeWidth = getWidth();

    if (lockButton->isVisible())
    {
        const auto slot = takeSlot (freeX, freeWidth, true);
        lockButton->setBounds (slot.getX() + 7, 6, juce::jmax (slot.getWidth() - 14, 0), juce::jmax (h - 14, 0));
    }

    auto inset = [h] (SvgButton& button, juce::Rectangle<int> slot)
    {
        button.setBounds (slot.getX() + 5, 5, juce::jmax (slot.getWidth() - 10, 0), juce::jmax (h - 10, 0));
    };

    if (eyeButton->isVisible())
        inset (*eyeButton, takeSlot (freeX, freeWidth, true));

    // The name button reaches under the right-hand icons.
    nameButton.setBounds (freeX, 0, freeWidth, h);

    if (removeButton->isVisible())
        inset (*removeButton, takeSlot (freeX, freeWidth, false));

    if (foldButton->isVisible())
        inset (*foldButton, takeSlot (freeX, freeWidth, false));

    // E.g. a row 200 wide with all four icons: lock 0 to 25, eye 25 to 50, name button 50 to 200,
    // remove 175 to 200, fold 150 to 175, label 50 to 150.
    nameLabel.setBounds (freeX, 0, freeWidth, h);
}

void SliceButtonComponent::showName (const juce::String& name)
{
    if (name == getName())
        return;

    setName (name);
    nameLabel.setButtonText (name);
}

void SliceButtonComponent::nameReleased (const juce::MouseEvent& e, bool rightClick)
{
    // A drop or a selection can make the list delete this row: afterwards only locals
    // are read, and only while the row still exists.
    juce::Component::SafePointer<SliceButtonComponent> self (this);

    // A press that moved ends a drag, never a click.
    if (e.mouseWasDraggedSinceMouseDown())
    {
        call (onDragEnd);
    }
    else if (nameButton.reallyContains (e.getEventRelativeTo (&nameButton).getPosition(), true))
    {
        // The highlight flips before onSelect, so the callback reads the new state.
        nameButton.setToggleState (! nameButton.getToggleState(), juce::dontSendNotification);
        call (onSelect);
    }
    else
    {
        return; // the list changed and took the row from under a press that stayed put: no click
    }

    // A right-click that ended a drag also opens the popup.
    if (rightClick && self != nullptr)
        call (self->onPopup);
}
