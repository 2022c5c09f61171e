/*
 * Sidebar panel for the background guide image. Its bottom row always holds the file label and a
 * button that opens a file chooser; when the controller has a guide, onReset grows the panel to
 * 200 high and shows the guide's row, an opacity slider and the image. During a drag, opacity
 * edits follow the slider live and reach guideOpacityChanged once, at the drag's end. onReset also
 * registers abandonOpacityDrag as the controller's endOpacityDrag, which restores the opacity from
 * the drag's start and turns the rest of that drag into no-ops.
 */
#include "sidebar/BackgroundGuideComponent.h"

#include "look/Icons.h"
#include "look/Palette.h"

#include <utility>

namespace
{
constexpr int guidePanelWidth = 240;
constexpr int rowHeight = 30;
}

BackgroundGuideComponent::BackgroundGuideComponent()
    : loadButton (Icons::get ("file-image").data, Icons::get ("file-image").size)
{
    addAndMakeVisible (fileLabel);

    loadButton.normalColour = Palette::accentLight;
    loadButton.overColour = Palette::accentLight.brighter (0.1f);
    loadButton.onColour = Palette::accent;
    loadButton.disabledColour = Palette::shade2;
    loadButton.setButtonText ("...");
    loadButton.onClick = [this] { chooseImage(); };
    addAndMakeVisible (loadButton);

    // The row is laid out again after each change of which buttons it shows.
    guideRow.removeButton->setVisible (true);
    guideRow.resized();
    guideRow.foldButton->setVisible (false);
    guideRow.resized();
    addChildComponent (guideRow);

    preview.setImagePlacement (juce::RectanglePlacement::centred);
    addChildComponent (preview);

    // Interval 0 gives a continuous value.
    opacitySlider.setRange (0.0, 1.0, 0.0);
    opacitySlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    opacitySlider.onDragStart = [this] { opacityDragStarted(); };
    opacitySlider.onValueChange = [this] { opacityChanged(); };
    opacitySlider.onDragEnd = [this] { opacityDragEnded(); };
    addChildComponent (opacitySlider);

    lastFolder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    setBounds (0, 0, guidePanelWidth, rowHeight);
}

BackgroundGuideComponent::~BackgroundGuideComponent()
{
    if (controller != nullptr)
    {
        // Unhooked so that the controller cannot call into this panel after it is gone.
        controller->endOpacityDrag = nullptr;
        controller->removeListener (this);
    }
}

void BackgroundGuideComponent::paint (juce::Graphics& g)
{
    g.setColour (Palette::backgroundShades[1]);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
}

void BackgroundGuideComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Example at 240 by 200: the label spans 0 to 210 at y 170, and the load button sits at 215,
    // 175 with a size of 20 by 20.
    const int bottom = juce::jmin (h, rowHeight);
    const int slot = juce::jmin (w, rowHeight);

    fileLabel.setBounds (0, h - rowHeight, w - slot, bottom);
    loadButton.setBounds (w - rowHeight + 5, h - rowHeight + 5, juce::jmax (slot - 10, 0), juce::jmax (bottom - 10, 0));

    // At height 200 this area above the bottom row is 170 high: the row takes 30, the slider 30
    // and the image the remaining 110.
    juce::Rectangle<int> rest (0, 0, w, juce::jmax (h - rowHeight, 0));
    guideRow.setBounds (rest.removeFromTop (rowHeight));
    opacitySlider.setBounds (rest.removeFromTop (rowHeight));
    preview.setBounds (rest);
}

//==============================================================================
void BackgroundGuideComponent::onReset()
{
    // Re-registered on every reset, so the controller's hook points at this panel.
    if (controller != nullptr)
        controller->endOpacityDrag = [this] { abandonOpacityDrag(); };

    auto* guide = controller != nullptr ? controller->guide.get() : nullptr;
    const bool hasGuide = guide != nullptr;

    guideRow.setVisible (hasGuide);
    opacitySlider.setVisible (hasGuide);
    preview.setVisible (hasGuide);

    if (! hasGuide)
    {
        // Without a guide the panel shrinks to the single bottom row.
        setBounds (0, 0, guidePanelWidth, rowHeight);
        fileLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    setBounds (0, 0, guidePanelWidth, 200);
    connectRow();
    showRowStates();

    if (preview.getImage() != guide->image)
        preview.setImage (guide->image);

    // No notification, so showing the guide's value does not run opacityChanged and record a
    // change.
    opacitySlider.setValue (guide->opacity, juce::dontSendNotification);
    fileLabel.setText (guide->file.getFullPathName(), juce::dontSendNotification);
}

void BackgroundGuideComponent::onStageSelectionChange()
{
    if (controller != nullptr && controller->guide != nullptr)
        showRowStates();
}

void BackgroundGuideComponent::onStageItemsChange()
{
    if (controller != nullptr && controller->guide != nullptr)
        opacitySlider.setValue (controller->guide->opacity, juce::dontSendNotification);
}

// The callbacks carry the uid, never the guide: a rebuild may replace the guide.
void BackgroundGuideComponent::connectRow()
{
    const auto uid = controller->guide->uid;

    // Remove needs no uid: it drops whatever guide the controller holds.
    guideRow.onRemove = [this]
    {
        controller->guide.reset();
        controller->guideChanged();
    };
    guideRow.onSelect = [this, uid] { selectGuide (uid); };
    guideRow.onLock = [this, uid] { controller->setLocked ({ uid }, guideRow.lockButton->getToggleState()); };
    // The eye toggled on means visible, so hidden is its opposite.
    guideRow.onVisibility = [this, uid] { controller->setHidden ({ uid }, ! guideRow.eyeButton->getToggleState()); };
}

void BackgroundGuideComponent::showRowStates()
{
    const auto uid = controller->guide->uid;
    guideRow.nameButton.setToggleState (controller->selected.contains (uid), juce::dontSendNotification);
    guideRow.lockButton->setToggleState (controller->locked.contains (uid), juce::dontSendNotification);
    guideRow.eyeButton->setToggleState (! controller->hidden.contains (uid), juce::dontSendNotification);
}

void BackgroundGuideComponent::selectGuide (juce::int64 uid)
{
    // A locked guide cannot be selected; the state is updated only when select returns true.
    if (! controller->locked.contains (uid))
        if (controller->select ({ uid }, guideRow.nameButton.getToggleState(), true))
            controller->updateState();

    // The toggle is re-read from the selection, so a click that selected nothing does not leave it
    // lit.
    if (controller != nullptr)
        guideRow.nameButton.setToggleState (controller->selected.contains (uid), juce::dontSendNotification);
}

//==============================================================================
void BackgroundGuideComponent::chooseImage()
{
    if (controller == nullptr)
        return;

    // The chooser answers later; the safe pointer turns the answer into a no-op if the panel is
    // gone.
    juce::Component::SafePointer<BackgroundGuideComponent> self (this);
    controller->chooseFile ({ "Load Background Guide", lastFolder, "*.jpg;*.png;*.jpeg",
                              juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
                            [self] (const juce::File& file)
                            {
                                // A cancelled choice or a missing file changes nothing, not even
                                // lastFolder.
                                if (self == nullptr || self->controller == nullptr || ! file.existsAsFile())
                                    return;

                                self->lastFolder = file.getParentDirectory();
                                self->controller->setBackgroundGuideImage (file);
                            });
}

void BackgroundGuideComponent::opacityDragStarted()
{
    draggingOpacity = true;
    // A new drag clears any abandonment and remembers the opacity to return to.
    opacityDragAbandoned = false;

    if (controller != nullptr && controller->guide != nullptr)
        opacityAtDragStart = controller->guide->opacity;
}

// While the slider is dragged the guide and the preview follow at once; the
// document takes the value once, when the drag ends, as one undo step.
void BackgroundGuideComponent::opacityChanged()
{
    if (controller == nullptr || controller->guide == nullptr)
        return;

    // After an abandoned drag, further moves only snap the slider back to the guide's value.
    if (opacityDragAbandoned)
    {
        showGuideOpacity();
        return;
    }

    controller->guide->opacity = (float) opacitySlider.getValue();

    // A change made outside a drag is committed at once.
    if (! draggingOpacity)
    {
        controller->guideOpacityChanged();
        return;
    }

    // During a drag, listeners and the preview see the new value without a recorded change.
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onStageItemsChange(); });
    controller->updatePreview();
}

void BackgroundGuideComponent::opacityDragEnded()
{
    // The drag ends whatever became of the guide meanwhile (an undo may have taken it away).
    draggingOpacity = false;
    // Reads and clears the flag in one step, so the next drag starts fresh even on an early
    // return.
    const bool abandoned = std::exchange (opacityDragAbandoned, false);

    if (controller == nullptr || controller->guide == nullptr)
        return;

    if (abandoned)
    {
        showGuideOpacity();
        return;
    }

    controller->guideOpacityChanged();
}

// An undo or a reloaded setup ends a drag in progress, as on the stage: recorded now,
// it would be a step on the rebuilt guide that drops the redo history.
void BackgroundGuideComponent::abandonOpacityDrag()
{
    if (! draggingOpacity)
        return;

    draggingOpacity = false;
    opacityDragAbandoned = true;

    // Puts back the opacity from the drag's start; the slider follows on its next value change or
    // at the drag's end.
    if (controller->guide != nullptr)
        controller->guide->opacity = opacityAtDragStart;
}

void BackgroundGuideComponent::showGuideOpacity()
{
    opacitySlider.setValue (controller->guide->opacity, juce::dontSendNotification);
}
