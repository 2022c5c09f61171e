/*
 * Shows the stage selection's frame as rows of numbers and turns edits back into moves, scales and
 * rotations of the controller's selection transformer. The selection, item, focal and reset
 * callbacks lead to showValues, which fills the rows from the transformer's shape and transform
 * and sets the values each row falls back to. Each edit handler first asks editableTransformer for
 * a transformer, then checks the typed values, and either applies them or restores the row.
 * Positions are shifted by stageCentre on the way in and out. The name field renames one focal
 * through renameFocal, and the reset button returns selected slices to their input transforms.
 */
#include "inspector/PositionComponent.h"

#include "look/Fonts.h"
#include "look/Icons.h"
#include "look/Palette.h"
#include "stage/TransformerManager.h"

#include <cmath>
#include <utility>

namespace
{
// Relative positions are checked against stageCentre on each axis, and sizes against stageSide,
// twice that.
constexpr float stageCentre = (float) StageController::stageCentre;
constexpr float stageSide = 2.0f * stageCentre;
constexpr float degreesPerRadian = 57.295776f;
constexpr float radiansPerDegree = 0.017453292f;

juce::Path transformedShape (const TransformerManager& t)
{
    // The shape is copied and mapped through the current transform, giving the frame as it sits on
    // the stage, rotation included.
    auto path = t.shape;
    path.applyTransform (t.getTransform());
    return path;
}

/** A factor the transformer can use: finite and above its own lower limit. */
bool isUsableFactor (float f)
{
    return std::isfinite (f) && f > 0.001f;
}

/** Whether the row's point, relative to the stage centre, lies on the stage; if not, the
    row shows what it showed before. Far off the stage a float's steps grow to thousands
    of units: the item was lost there and the next value misplaced. A coordinate left as
    it was shown passes: an item dragged off the stage can still be moved along the other. */
bool keepsOnStage (PointComponent& row)
{
    // isfinite also refuses NaN and infinity, typed or computed.
    const auto onStage = [] (float v, float shown) { return v == shown || (std::isfinite (v) && std::abs (v) <= stageCentre); };
    const auto value = row.getValues();

    if (onStage (value.x, row.shownValues.x) && onStage (value.y, row.shownValues.y))
        return true;

    // setValues also resets lastValues, so a linked row scales from the restored pair again.
    row.setValues (row.shownValues);
    return false;
}
}

PositionComponent::PositionComponent()
    : centreRow ("Center", { "x", "y" }),
      topLeftRow ("TopLeft", { "x", "y" }),
      sizeRow ("Size", { "w", "h" }),
      scaleRow ("Scale %", { "w", "h" }),
      resetButton (Icons::get ("undo").data, Icons::get ("undo").size),
      linkButton (Icons::get ("unlink").data, Icons::get ("unlink").size, Icons::get ("link").data, Icons::get ("link").size)
{
    kindCaption.setJustificationType (juce::Justification::centredRight);
    kindCaption.setMinimumHorizontalScale (1.0f);
    kindCaption.setLookAndFeel (&captionLookAndFeel);

    nameField.setMinimumHorizontalScale (1.0f);
    nameField.setLookAndFeel (&captionLookAndFeel);
    // The uid is taken when the editor opens, so the commit renames that focal even if the
    // selection changes during typing.
    nameField.onEditorShow = [this]
    {
        if (controller != nullptr && ! controller->selected.isEmpty())
            renamedUid = controller->selected.getFirst();

        if (auto* editor = nameField.getCurrentTextEditor())
            Fonts::followTypedText (*editor, nameField.getLookAndFeel().getLabelFont (nameField));
    };
    nameField.onTextChange = [this] { renameFocal(); };

    title.setText ("Transform", juce::dontSendNotification);
    title.setLookAndFeel (&labelLookAndFeel);
    title.setColour (juce::Label::textColourId, Palette::text.darker (0.88f));

    rotationLabel.setText ("Rotation", juce::dontSendNotification);
    rotationLabel.setLookAndFeel (&labelLookAndFeel);

    // The rows start linked to match the link button, which starts on.
    sizeRow.linked = true;
    scaleRow.linked = true;
    scaleRow.firstField.editor.takesPercentSign = true;
    scaleRow.secondField.editor.takesPercentSign = true;

    resetButton.normalColour = Palette::accentLight;
    resetButton.overColour = Palette::accentLight.brighter (0.1f);
    resetButton.onColour = Palette::text;
    resetButton.disabledColour = Palette::shade2;

    linkButton.normalColour = Palette::text;
    linkButton.overColour = Palette::text;
    linkButton.onColour = Palette::text;
    linkButton.disabledColour = Palette::shade2;
    linkButton.setClickingTogglesState (true);
    linkButton.setToggleState (true, juce::dontSendNotification);

    // A rounded bracket 40 units tall that opens to the right. It is drawn beside the link button
    // to join the size and scale rows.
    bracket.startNewSubPath (0.0f, 0.0f);
    bracket.cubicTo (-5.0f, 0.0f, -5.0f, -5.0f, -5.0f, -5.0f);
    bracket.lineTo (-5.0f, -35.0f);
    bracket.cubicTo (-5.0f, -40.0f, 0.0f, -40.0f, 0.0f, -40.0f);

    centreRow.onChange = [this] { moveCentre(); };
    topLeftRow.onChange = [this] { moveTopLeft(); };
    sizeRow.onChange = [this] { resize(); };
    scaleRow.onChange = [this] { rescale(); };
    rotationField.editor.onValueChange = [this] { rotate(); };
    linkButton.onClick = [this] { toggleLink(); };
    resetButton.onClick = [this] { resetSlices(); };

    for (auto* child : std::initializer_list<juce::Component*> { &title, &centreRow, &topLeftRow, &scaleRow, &sizeRow,
                                                                 &linkButton, &resetButton, &rotationLabel,
                                                                 &rotationField, &nameField })
        addAndMakeVisible (child);

    // Added hidden; showName decides when it shows.
    addChildComponent (kindCaption);
}

PositionComponent::~PositionComponent()
{
    if (controller != nullptr)
        controller->removeListener (this);

    // The look-and-feels are members that some of these labels outlive during destruction, so they
    // are detached first.
    for (auto* label : { &kindCaption, &nameField, &title, &rotationLabel })
        label->setLookAndFeel (nullptr);
}

void PositionComponent::paint (juce::Graphics& g)
{
    // Without a second background shade the panel is not filled.
    g.setColour (Palette::backgroundShades.size() > 1 ? Palette::backgroundShades[1] : juce::Colours::transparentBlack);
    g.fillRoundedRectangle (1.0f, 0.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight(), 0), 5.0f);

    g.setColour (Palette::text);
    // The offset from the link button's position keeps the bracket beside it wherever resized puts
    // the button.
    g.strokePath (bracket, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                  juce::AffineTransform::translation ((float) linkButton.getX() + 25.0f, (float) linkButton.getY() + 36.0f));
}

void PositionComponent::resized()
{
    // 10 units of margin on each side; sizes are clamped at 0 for a tiny panel.
    const int width = juce::jmax (getWidth() - 20, 0);
    juce::Rectangle<int> area (10, 10, width, juce::jmax (getHeight() - 20, 0));

    auto nameRow = area.removeFromTop (60);
    const int captionWidth = juce::jmin (width, 60);
    // The caption sits at the right end of the name row, inset 15 from its top and bottom.
    kindCaption.setBounds (nameRow.getRight() - captionWidth, nameRow.getY() + 15, captionWidth,
                           juce::jmax (nameRow.getHeight() - 30, 0));
    nameField.setBounds (nameRow.withTrimmedRight (captionWidth));

    auto titleRow = area.removeFromTop (30);
    title.setBounds (titleRow.removeFromLeft (juce::jmin (width, 100)));
    const int buttonSide = juce::jmin (20, titleRow.getWidth());
    resetButton.setBounds (titleRow.getRight() - buttonSide, titleRow.getY(), buttonSide,
                           juce::jmin (20, titleRow.getHeight()));

    for (auto* row : { &centreRow, &topLeftRow, &sizeRow, &scaleRow })
        row->setBounds (area.removeFromTop (30));

    // 105 into the scale row and raised by 15, so it straddles the size row above and the scale
    // row.
    linkButton.setBounds (scaleRow.getX() + 105, scaleRow.getY() - 15, juce::jmin (scaleRow.getWidth(), 15),
                          scaleRow.getHeight());

    auto rotationRow = area.removeFromTop (30);
    const int labelWidth = juce::jmin (width, 125);
    const int rest = width - labelWidth;
    rotationLabel.setBounds (rotationRow.withWidth (labelWidth));
    // At width 300 the label takes 125, rest is 175, and the field is min (175, 74) = 74 wide.
    rotationField.setBounds (10 + labelWidth, rotationRow.getY(), juce::jmax (0, juce::jmin (rest, rest / 2 - 13)),
                             rotationRow.getHeight());
}

//==============================================================================
TransformerManager* PositionComponent::transformer() const
{
    // Null when no controller is attached.
    return controller != nullptr ? controller->transformerManager : nullptr;
}

void PositionComponent::onReset() { onStageItemsChange(); }
void PositionComponent::onStageSelectionChange() { onStageItemsChange(); }

void PositionComponent::onLookFocalsChange (Look*, bool modified)
{
    // A focal change that did not modify anything leaves the panel as it is.
    if (modified)
        onStageItemsChange();
}

void PositionComponent::onStageItemsChange()
{
    // Without a transformer the rows keep what they show.
    if (auto* t = transformer())
        showValues (*t);
}

TransformerManager* PositionComponent::editableTransformer()
{
    auto* t = transformer();

    // Nothing selected is on the stage (hidden or folded): there is nothing to move.
    if (t != nullptr && t->selection.isEmpty())
    {
        showValues (*t);
        return nullptr;
    }

    return t;
}

void PositionComponent::showValues (TransformerManager& t)
{
    // An empty selection blanks every row and the rotation, but still updates the name.
    if (t.selection.isEmpty())
    {
        for (auto* row : { &centreRow, &topLeftRow, &sizeRow, &scaleRow })
            row->showNoValues();

        rotationField.editor.showNoValue();
        showName();
        return;
    }

    const auto bounds = transformedShape (t).getBounds();

    // A frame with no area leaves the rows showing their previous values.
    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    const auto unrotated = t.getUnrotatedShape().getBounds();
    const auto original = t.shape.getBounds();

    // A selection centred on the stage reads 0, 0.
    centreRow.setValues (t.centre - juce::Point<float> (stageCentre, stageCentre));
    topLeftRow.setValues ({ bounds.getX() - stageCentre, bounds.getY() - stageCentre });
    sizeRow.setValues ({ unrotated.getWidth(), unrotated.getHeight() });
    // Scale is the unrotated size against the untransformed shape: 200 wide from 100 shows 200.
    scaleRow.setValues ({ unrotated.getWidth() / original.getWidth() * 100.0f,
                          unrotated.getHeight() / original.getHeight() * 100.0f });
    // Shown in degrees, with the rotation still pending included.
    rotationField.editor.setValue ((t.rotation + t.pendingRotation) * degreesPerRadian);
    showName();
}

void PositionComponent::showName()
{
    // A name being typed stays: it goes to its focal when the editor commits.
    if (nameField.isBeingEdited())
        return;

    const auto& selected = controller->selected;
    juce::String name;

    if (selected.size() > 1)
    {
        name = "Multiple Items";
        kindCaption.setVisible (false);
    }
    else
    {
        // Nothing selected asks for the name of uid 0.
        name = controller->getNameForUid (selected.isEmpty() ? 0 : selected.getFirst());
        // The guide's caption stays hidden.
        kindCaption.setVisible (name != "Guide");
    }

    nameField.setText (name, juce::dontSendNotification);

    // Only a single focal can be renamed here; the inspector switches that on.
    const bool oneFocal = selected.size() == 1 && std::any_of (controller->looks.begin(), controller->looks.end(),
        [uid = selected.getFirst()] (Look* look)
        {
            return std::any_of (look->focals.begin(), look->focals.end(), [uid] (FocalSlice* f) { return f->uid == uid; });
        });

    if (! oneFocal)
        nameField.setEditable (false, false, false);
}

//==============================================================================
void PositionComponent::moveCentre()
{
    if (auto* t = editableTransformer(); t != nullptr && keepsOnStage (centreRow))
    {
        const auto value = centreRow.getValues();
        const auto bounds = transformedShape (*t).getBounds();
        // setPosition takes the top-left in stage units: a centre x of 0 for a 200-wide frame
        // gives stageCentre − 100.
        t->setPosition (value.x - bounds.getWidth() / 2.0f + stageCentre, value.y - bounds.getHeight() / 2.0f + stageCentre);
    }
}

void PositionComponent::moveTopLeft()
{
    if (auto* t = editableTransformer(); t != nullptr && keepsOnStage (topLeftRow))
    {
        const auto value = topLeftRow.getValues();
        t->setPosition (value.x + stageCentre, value.y + stageCentre);
    }
}

void PositionComponent::resize()
{
    if (auto* t = editableTransformer())
    {
        const auto original = t->shape.getBounds();
        const auto value = sizeRow.getValues();
        // The factor is typed size over shape size: 250 typed against a 100-wide shape gives 2.5.
        // Passing sizeRow lets a refusal restore that row.
        applyScale (sizeRow, { value.x / original.getWidth(), value.y / original.getHeight() });
    }
}

void PositionComponent::rescale()
{
    const auto value = scaleRow.getValues();
    // Percent to factor: 150 becomes 1.5.
    applyScale (scaleRow, value / 100.0f);
}

void PositionComponent::applyScale (PointComponent& row, juce::Point<float> factor)
{
    auto* t = editableTransformer();

    if (t == nullptr)
        return;

    // No scale from a frame without width or height, nor to nothing, nor to a size the
    // stage can't hold, as a look's content size: show what was there. A value left as
    // it was shown passes, as a position's does.
    const auto original = t->shape.getBounds();
    const auto typed = row.getValues();
    // A factor of 30 on a 100-wide shape gives 3000, which must not exceed stageSide unless the
    // value is the one shown.
    const auto fits = [] (float v, float shown, float size) { return v == shown || size <= stageSide; };

    if (! isUsableFactor (factor.x) || ! isUsableFactor (factor.y)
        || ! fits (typed.x, row.shownValues.x, factor.x * original.getWidth())
        || ! fits (typed.y, row.shownValues.y, factor.y * original.getHeight()))
    {
        row.setValues (row.shownValues);
        return;
    }

    t->setScale (factor.x, factor.y);
}

void PositionComponent::rotate()
{
    auto* t = editableTransformer();

    if (t == nullptr)
        return;

    // Degrees to radians: 90 becomes about 1.5708.
    const auto angle = rotationField.editor.value * radiansPerDegree;

    // A locked item is never turned, as on the stage.
    if (t->anyLocked || ! std::isfinite (angle))
    {
        showValues (*t);
        return;
    }

    rotateSelection (*t, angle);
    // The turn is committed before listeners hear that the transform ended.
    t->commitTransform();

    if (t->onTransformEnd)
        t->onTransformEnd();
}

void PositionComponent::rotateSelection (TransformerManager& t, float angle)
{
    const auto bounds = t.getBounds();

    // One item turns around its own frame centre, taken through the current transform.
    if (t.selection.size() <= 1)
    {
        auto p = bounds.getCentre().toFloat().transformedBy (t.transform);
        // The pivot is cut to whole units.
        p = { std::trunc (p.x), std::trunc (p.y) };

        for (auto* item : t.selection)
        {
            // The angle is a target: an item at 0.5 asked for 1.2 turns by 0.7, and that
            // difference is kept as pending.
            const auto d = angle - item->rotation;
            item->setTransform (item->transform.followedBy (juce::AffineTransform::rotation (d, p.x, p.y)));
            item->pendingRotation = d;
        }

        // The transformer turns by its own difference around the same pivot, so it stays on the
        // item.
        const auto d = angle - t.rotation;
        t.setTransform (t.transform.followedBy (juce::AffineTransform::rotation (d, p.x, p.y)));
        t.pendingRotation = d;
        return;
    }

    // Several items turn together by the whole angle around the centre of the untransformed
    // bounds.
    const auto c = bounds.getCentre().toFloat();
    const auto turn = juce::AffineTransform::rotation (angle, c.x, c.y);

    for (auto* item : t.selection)
    {
        item->setTransform (item->transform.followedBy (turn));
        item->pendingRotation = angle;
    }

    // The turn comes before the transformer's own transform here, unlike the items'.
    t.setTransform (turn.followedBy (t.transform));
    t.pendingRotation = angle;
}

//==============================================================================
void PositionComponent::toggleLink()
{
    const bool on = linkButton.getToggleState();
    sizeRow.linked = on;
    scaleRow.linked = on;

    if (controller != nullptr && controller->keepAspectRatio != on)
    {
        // The controller is told only on a real change.
        controller->keepAspectRatio = on;

        if (controller->toolsChanged)
            controller->toolsChanged();
    }
}

void PositionComponent::onToolChange()
{
    if (controller != nullptr)
        linkButton.setToggleState (controller->keepAspectRatio != juce::ModifierKeys::currentModifiers.isShiftDown(),
                                   juce::dontSendNotification);
}

void PositionComponent::resetSlices()
{
    if (controller == nullptr)
        return;

    juce::Array<ArenaSlice*> slices;

    // Only slices whose uid is selected are collected, across every screen.
    for (auto* screen : controller->screens)
        for (auto* slice : screen->slices)
            if (controller->selected.contains (slice->uid))
                slices.add (slice);

    // A locked slice refuses it, as it refuses every other edit; focals and the guide
    // in the selection are not moved by it, locked or not.
    for (auto* slice : slices)
        if (controller->locked.contains (slice->uid))
            return;

    // Reached only when no collected slice is locked, so the reset happens to all of them or to
    // none.
    for (auto* slice : slices)
        slice->transform = slice->inputTransform;

    // Listeners redraw first, then coverage is refreshed, then a named undo transaction opens
    // before the stage is stored.
    controller->listeners.call ([] (TavrelController::Listener& l) { l.onStageSelectionChange(); });
    controller->updateCoverage();
    controller->undoManager->beginNewTransaction ("Reset Slices");
    controller->storeStage();
}

void PositionComponent::renameFocal()
{
    if (controller == nullptr)
        return;

    const auto firstSelected = controller->selected.isEmpty() ? (juce::int64) 0 : controller->selected.getFirst();
    // exchange clears the stored uid, so a later change with no editor opened falls back to the
    // first selected item.
    const auto uid = std::exchange (renamedUid, std::nullopt).value_or (firstSelected);

    for (auto* look : controller->looks)
    {
        for (auto* focal : look->focals)
        {
            if (focal->uid != uid)
                continue;

            focal->name = nameField.getText();
            controller->listeners.call ([focal] (TavrelController::Listener& l) { l.onFocalChange (focal); });
            controller->undoManager->beginNewTransaction ("Focal Name Changed");
            controller->updateState();
            // Only the first matching focal is renamed; with no match nothing changes.
            return;
        }
    }
}
