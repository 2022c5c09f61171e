#include "stage/FocalStageItem.h"

#include "look/Palette.h"
#include "stage/ChildOrder.h"
#include "mapping/PathClipping.h"

#include <cmath>
#include <limits>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr float cellSize = 200.0f;
constexpr float arrowInset = 50.0f;

float pathArea (const juce::Path& path)
{
    const auto bounds = path.getBounds();
    return bounds.getWidth() * bounds.getHeight();
}

// Whether the outline is exactly its own bounds: one closed sub-path through the
// four corners. Clipping to such an outline is clipping to its bounds.
bool isItsBounds (const juce::Path& path)
{
    const auto b = path.getBounds();
    int corners = 0;

    for (juce::Path::Iterator it (path); it.next();)
    {
        using Type = juce::Path::Iterator::PathElementType;
        if (it.elementType == Type::closePath)
            continue;
        if (it.elementType != Type::startNewSubPath && it.elementType != Type::lineTo)
            return false;
        if ((it.x1 != b.getX() && it.x1 != b.getRight()) || (it.y1 != b.getY() && it.y1 != b.getBottom()))
            return false;
        if (it.elementType == Type::startNewSubPath && corners > 0)
            return false;
        ++corners;
    }
    return corners >= 4 && corners <= 5;
}

juce::String uidText (juce::int64 uid) { return juce::String (uid); }

// Read off the ID in place: every focal item hears of every focal's change.
bool isItemOf (const juce::Component& item, const FocalSlice& focal)
{
    return item.getComponentID().getLargeIntValue() == focal.uid;
}
}

FocalStageItem::FocalStageItem() = default;

FocalStageItem::~FocalStageItem()
{
    clearButtons();
}

juce::Point<int> FocalStageItem::checkerCells (float width, float height)
{
    return { juce::jmax (1, (int) std::round (width / cellSize)),
             juce::jmax (1, (int) std::round (height / cellSize)) };
}

std::pair<juce::Line<float>, juce::Line<float>> FocalStageItem::flipArrows (int flipIndex, float w, float h)
{
    const bool flipX = flipIndex == 1 || flipIndex == 3;
    const bool flipY = flipIndex == 2 || flipIndex == 3;

    juce::Line<float> horizontal (arrowInset, h / 2.0f, w - arrowInset, h / 2.0f);
    juce::Line<float> vertical (w / 2.0f, h - arrowInset, w / 2.0f, arrowInset);

    return { flipX ? horizontal.reversed() : horizontal, flipY ? vertical.reversed() : vertical };
}

bool FocalStageItem::hasArea() const
{
    const auto bounds = shape.getBounds();
    return getWidth() > 0 && getHeight() > 0 && bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f;
}

void FocalStageItem::paint (juce::Graphics& g)
{
    // A focal without area has nothing to show and no cell size to divide by.
    if (! hasArea())
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // A clip path costs every fill below dearly; a rectangular focal needs none.
    if (! isItsBounds (shape))
        g.reduceClipRegion (getLocalShape());

    const auto alpha = (juce::uint8) (selected ? 0x33 : 0x1A);
    const auto cells = checkerCells (w, h);
    g.fillCheckerBoard ({ 0.0f, 0.0f, w, h }, w / (float) cells.x, h / (float) cells.y,
                        Palette::accent.withAlpha (alpha), Palette::accentDark.withAlpha (alpha));

    g.setColour (Palette::accent);
    const auto diameter = juce::jmin (w, h);
    g.drawEllipse ((w - diameter) / 2.0f, (h - diameter) / 2.0f, diameter, diameter, 1.0f);

    g.setColour (Palette::accent.withAlpha (alpha));
    const auto arrows = flipArrows (flip, w, h);
    g.drawArrow (arrows.first, 5.0f, 50.0f, 50.0f);
    g.drawArrow (arrows.second, 5.0f, 50.0f, 50.0f);
}

void FocalStageItem::handleClick (const juce::MouseEvent& e)
{
    for (auto* button : coveredButtons)
    {
        if (button->contains (e.getEventRelativeTo (button).position.roundToInt()))
        {
            button->triggerClick();
            return;
        }
    }
}

void FocalStageItem::setSelected (bool isSelected)
{
    if (isSelected != selected)
    {
        selected = isSelected;
        if (onSelectionChange)
            onSelectionChange();
    }

    updateButtonVisibility();

    for (auto* button : coveredButtons)
        button->repaint();
}

void FocalStageItem::updateButtonVisibility()
{
    // An unselected focal's buttons only show its coverage: a press on them is a
    // press on the focal, which the stage turns into a selection, move or pan.
    for (auto* button : coveredButtons)
    {
        button->setVisible (selected || button->getToggleState());
        button->setInterceptsMouseClicks (selected, false);
    }
}

void FocalStageItem::onLookFocalsChange (Look* look, bool modified)
{
    if (look == nullptr)
        return;

    for (auto* focal : look->focals)
    {
        if (uidText (focal->uid) != getComponentID())
            continue;

        setShape (focal->shape, focal->transform);
        flip = focal->flip;

        if (modified)
            onFocalChange (focal);
        return;
    }
}

void FocalStageItem::clearButtons()
{
    coveredButtons.clear (true);
    buttonsByUid.clear();
    clips.clear();
    coveredAtLastRefresh.clear();
    excludedAtLastRefresh.clear();
}

CoveredButton* FocalStageItem::addButton (const FocalSlice& focal, const ArenaSlice& slice)
{
    auto* button = coveredButtons.add (new CoveredButton());
    buttonsByUid[slice.uid] = button;
    button->setComponentID (uidText (slice.uid));
    button->setName (slice.name);
    addAndMakeVisible (button);

    const auto focalUid = focal.uid;
    const auto sliceUid = slice.uid;
    button->onClick = [this, button, focalUid, sliceUid]
    {
        if (controller == nullptr)
            return;
        // Looked up now: a rebuild since the button was made replaces the focal objects.
        if (auto* current = controller->findFocal (focalUid))
            toggleCoverage (current, button, sliceUid);
    };
    return button;
}

FocalStageItem::SliceIndex FocalStageItem::indexSlices (const juce::OwnedArray<ArenaScreen>& screens)
{
    // The last slice with a uid, as a scan would leave it.
    SliceIndex slices;

    for (auto* screen : screens)
        for (auto* slice : screen->slices)
            slices[slice->uid] = slice;

    return slices;
}

void FocalStageItem::onFocalChange (FocalSlice* focal)
{
    if (focal != nullptr && isItemOf (*this, *focal))
        refresh (*focal, controller != nullptr ? indexSlices (controller->screens) : SliceIndex());
}

void FocalStageItem::refresh (const FocalSlice& focal, const SliceIndex& slices, const std::unordered_set<juce::int64>* movedSlices)
{
    if (! isItemOf (*this, focal))
        return;

    // The item draws its flip; each button repaints where it came, went, moved or turned
    // (and the item under it with it): only a new flip repaints the whole item.
    const bool flipChanged = flip != focal.flip;
    bool changed = flipChanged;
    flip = focal.flip;

    if (! hasArea() || controller == nullptr)
    {
        clearButtons();
        repaint();
        return;
    }

    // Clipped in stage units, shifted to the focal's corner to keep the numbers small,
    // then taken into the item through the inverse of its whole transform: a scale
    // along a slant leaves a shear there that taking out the rotation misses. In the
    // item's own units a small focal of a large look could leave the clipper's range.
    const auto corner = transformedPath (shape, getTransform()).getBounds().getPosition();
    const auto toFrame = juce::AffineTransform::translation (-corner.x, -corner.y);
    const auto ownToFrame = getTransform().followedBy (toFrame);

    if (ownToFrame.isSingularity())
    {
        clearButtons();
        repaint();
        return;
    }

    const auto offset = juce::Point<float> ((float) (StageController::stageCentre - controller->compositionWidth / 2),
                                            (float) (StageController::stageCentre - controller->compositionHeight / 2));

    // Buttons clipped for this very placement of the focal keep their outline
    // unless their slice moved: a report without a move re-clips nothing.
    const FocalPlacement placement { shape, getTransform(), rotation + pendingRotation, getPosition(), offset };

    // The focal stood still and covers the same slices: only the buttons of slices that
    // moved are clipped again, and the exclusions shown.
    if (movedSlices != nullptr && placement == clippedFor && focal.covered == coveredAtLastRefresh
        && (int) movedSlices->size() <= coveredButtons.size())
    {
        const Clipping clipping { toFrame, transformedPath (shape, ownToFrame), ownToFrame.inverted(), offset };
        bool clipped = false;

        for (auto uid : *movedSlices)
        {
            const auto button = buttonsByUid.find (uid);
            const auto slice = slices.find (uid);

            if (button == buttonsByUid.end() || slice == slices.end())
                continue;

            auto& clip = clips[uid];

            if (clip.valid && clip.sliceTransform == slice->second->transform.affine && clip.sliceShape == slice->second->shape)
                continue;

            clipButton (*button->second, *slice->second, clipping);
            clip = { true, slice->second->transform.affine, slice->second->shape };
            clipped = true;
        }

        if (focal.excluded != excludedAtLastRefresh)
        {
            for (auto& [uid, button] : buttonsByUid)
                button->setToggleState (! focal.excluded.contains (uid), juce::dontSendNotification);

            updateButtonVisibility();
            excludedAtLastRefresh = focal.excluded;
        }

        if (clipped)
            sortButtons (focal.covered);

        if (flipChanged)
            repaint();

        return;
    }

    if (! (placement == clippedFor))
        clips.clear();

    clippedFor = placement;

    // First what has to change: buttons of slices no longer covered go, those of newly
    // covered ones come, those whose slice or focal moved are clipped again.
    std::vector<CoveredButton*> going;

    if (focal.covered != coveredAtLastRefresh)
    {
        const std::unordered_set<juce::int64> covered (focal.covered.begin(), focal.covered.end());

        for (auto* button : coveredButtons)
            if (covered.count (button->getComponentID().getLargeIntValue()) == 0)
                going.push_back (button);
    }

    std::vector<std::pair<juce::int64, const ArenaSlice*>> toClip, shown;

    for (auto uid : focal.covered)
    {
        const auto found = slices.find (uid);

        if (found == slices.end())
            continue;

        const auto& slice = *found->second;
        const auto clip = clips.find (uid);
        shown.emplace_back (uid, &slice);

        if (buttonsByUid.count (uid) == 0 || clip == clips.end() || ! clip->second.valid
            || clip->second.sliceTransform != slice.transform.affine || clip->second.sliceShape != slice.shape)
            toClip.emplace_back (uid, &slice);
    }

    // Each button moved while the item shows would ask the window system whether it
    // shows: many are moved with the item hidden.
    const bool hide = going.size() + toClip.size() >= 8 && canHideForUpdate();

    if (hide)
        setVisible (false);

    for (auto* button : going)
    {
        const auto uid = button->getComponentID().getLargeIntValue();
        buttonsByUid.erase (uid);
        clips.erase (uid);
        coveredButtons.removeObject (button);
        changed = true;
    }

    const Clipping clipping { toFrame, transformedPath (shape, ownToFrame), ownToFrame.inverted(), offset };

    for (auto [uid, slice] : toClip)
    {
        auto* button = buttonsByUid[uid];

        if (button == nullptr)
            button = addButton (focal, *slice);

        clipButton (*button, *slice, clipping);
        clips[uid] = { true, slice->transform.affine, slice->shape };
        changed = true;
    }

    for (auto [uid, slice] : shown)
        buttonsByUid[uid]->setToggleState (! focal.excluded.contains (uid), juce::dontSendNotification);

    coveredAtLastRefresh = focal.covered;
    excludedAtLastRefresh = focal.excluded;

    if (changed)
        sortButtons (focal.covered);

    updateButtonVisibility();

    if (hide)
        setVisible (true);
    else if (flipChanged)
        repaint();
}

void FocalStageItem::clipButton (CoveredButton& button, const ArenaSlice& slice, const Clipping& clipping)
{
    // Clipped in the focal's frame on the stage, then mapped into the item's units.
    const auto sliceInFrame = transformedPath (slice.shape,
        slice.transform.affine.translated (clipping.offset).followedBy (clipping.toFocalFrame));
    auto outline = intersectPaths (sliceInFrame, clipping.focalInFrame);
    outline.applyTransform (clipping.toOwnUnits);

    const auto b = outline.getBounds();
    const auto local = juce::Rectangle<int> (juce::roundToInt (b.getX()), juce::roundToInt (b.getY()),
                                             juce::roundToInt (b.getWidth()), juce::roundToInt (b.getHeight()))
                           - getPosition();
    button.setBounds (local);

    button.path.clear();
    if (b.getWidth() > 0.0f && b.getHeight() > 0.0f)
    {
        button.path = outline;
        button.path.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY())
                                        .scaled ((float) local.getWidth() / b.getWidth(),
                                                 (float) local.getHeight() / b.getHeight()));
    }

    button.repaint();
}

void FocalStageItem::sortButtons (const juce::Array<juce::int64>& covered)
{
    // Smallest first; equal ones in the order of the covered list, as a fresh build leaves them.
    std::unordered_map<juce::int64, int> places;
    for (int i = 0; i < covered.size(); ++i)
        places.emplace (covered.getUnchecked (i), i);

    struct Entry
    {
        float area;
        int place;
        CoveredButton* button;
    };

    std::vector<Entry> entries;
    entries.reserve ((size_t) coveredButtons.size());

    for (auto* button : coveredButtons)
    {
        const auto place = places.find (button->getComponentID().getLargeIntValue());
        entries.push_back ({ pathArea (button->path), place != places.end() ? place->second : std::numeric_limits<int>::max(), button });
    }

    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
    {
        return a.area < b.area || (a.area == b.area && a.place < b.place);
    });

    coveredButtons.clear (false);
    for (auto& entry : entries)
        coveredButtons.add (entry.button);

    ChildOrder order (*this);
    for (auto* button : coveredButtons)
        order.toBack (*button);
    order.apply();
}

void FocalStageItem::toggleCoverage (FocalSlice* focal, CoveredButton* button, juce::int64 uid)
{
    if (! controller->selected.contains (focal->uid))
    {
        // The click only selects the focal; the button goes back to the focal's coverage.
        juce::Component::SafePointer<CoveredButton> safeButton (button);
        if (controller->select ({ focal->uid }, true, true))
            controller->updateState();

        if (safeButton != nullptr)
            safeButton->setToggleState (! focal->excluded.contains (uid), juce::dontSendNotification);
        return;
    }

    controller->setSliceCovered (*focal, uid, button->getToggleState());
}
