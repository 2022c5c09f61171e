#pragma once

#include "controllers/TavrelController.h"
#include "stage/EmptyStageNote.h"
#include "stage/FlipPlayerComponent.h"
#include "stage/FocalStageItem.h"
#include "stage/ImageStageItem.h"
#include "stage/MultiSelectionComponent.h"
#include "stage/SliceStageItem.h"
#include "stage/StageItem.h"
#include "stage/TransformerManager.h"
#include "stage/ZoomableComponent.h"

#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

/** The stage: one square canvas on which every output slice, every focal of every
    look and the background guide are items that the user selects, moves, scales
    and rotates. Keeps the items in step with the model, turns presses into the
    stage selection, hands drags to the selection transformer, and records each
    finished transform as one undo step. */
class StageComponent : public ZoomableComponent,
                       public juce::FileDragAndDropTarget,
                       public juce::TextDragAndDropTarget,
                       public TavrelController::Listener,
                       private juce::FocusChangeListener
{
public:
    StageComponent();
    ~StageComponent() override;

    /** Side of the square canvas, in stage units. */
    static constexpr int side = 2 * StageController::stageCentre;

    void selectArea (juce::Rectangle<int>, juce::ModifierKeys) override {}
    void zoomChanged() override {}

    // Listener
    void onReset() override;
    void onStageSelectionChange() override;
    void onStageItemsChange() override;
    void onLookFocalsChange (Look* look, bool modified) override;
    void onZoomChange() override;
    void onToolChange() override;

    // Component
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // File and text drops: one image file becomes the background guide.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;

    /** The local files named by the file:// lines of a dropped text. */
    static juce::StringArray filesFromText (const juce::String& text);

    /** The union of the placed bounds of every item with a size, or the empty-stage
        animation's area grown by 3000 on every side when there is none (the
        animation then plays, with the note under it). */
    juce::Rectangle<int> getContentSize();

    void sortItemsByArea();
    void commitSelection();
    void addRemoveFocals();
    void clearItems();

    StageItem* centreItem = nullptr;
    ImageStageItem* guideItem = nullptr;
    juce::Array<StageItem*> items;
    juce::Array<FocalStageItem*> focalItems;
    std::unique_ptr<TransformerManager> transformer;
    MultiSelectionComponent rubberBand;
    FlipPlayerComponent flipPlayer;
    EmptyStageNote emptyStageNote;

private:
    /** Sits between the move handle and the widget: a press inside the frame that
        selects differently (Shift, or an unselected item in front) goes to the stage. */
    struct MoveHandleFilter : public Dragger::Listener
    {
        explicit MoveHandleFilter (StageComponent& s) : stage (s) {}
        void onDragStart (Dragger* source, const juce::MouseEvent& e) override;
        void onDrag (Dragger* source, const juce::MouseEvent& e) override;
        void onDragEnd (const juce::MouseEvent& e) override;

        StageComponent& stage;
        bool toStage = false;
    };

    juce::Point<int> compositionOffset() const;
    juce::int64 uidOf (const juce::Component& item) const;
    ArenaSlice* findSlice (juce::int64 uid) const;
    juce::Path placedOutline (const TransformableComponent& item) const;
    /** The union of the placed bounds of every item with a size; empty when none has one. */
    juce::Rectangle<int> contentArea() const;
    /** Hides and stops the empty-stage animation when the stage has content again. */
    void stopAnimationOnceFilled();
    /** Plays the animation with the note under it, or hides both. */
    void showEmptyStage (bool empty);
    void placeEmptyStageNote();

    /** The items whose model objects are gone. */
    std::set<StageItem*> itemsThatGo() const;
    void deleteItem (StageItem* item);
    void addCentreItem();
    void keepGuideItem();
    /** The slice items in the model's order, each kept or made and shown as its slice is. */
    juce::Array<StageItem*> keepSliceItems();
    StageItem* addSliceItem (juce::int64 uid);
    /** Keeps one focal item per focal, refreshing the kept ones when asked; returns the
        items with their focals in the model's order. */
    std::vector<std::pair<FocalStageItem*, FocalSlice*>> keepFocalItems (bool refreshKept);
    FocalStageItem* addFocalItem (const FocalSlice& focal, bool lookFolded);
    void refreshFocalItem (FocalStageItem& item, const FocalSlice& focal);
    /** Gives the item the outline and placement unless it shows them already. */
    /** Returns whether it did. */
    bool place (StageItem& item, const juce::Path& shape, const Transform& placement);
    void placeSliceItem (StageItem& item, const ArenaSlice& slice);
    void removeFocalItem (FocalStageItem* item);
    void refreshTransformer();

    /** The visible item nearest the front whose outline holds the point, if any. */
    StageItem* frontItemAt (juce::Point<float> stagePoint) const;
    bool pressBelongsToStage (const juce::MouseEvent& e);
    void selectByBand (const juce::MouseEvent& e);
    /** Ends the gesture in progress without effect; the rest of its events are ignored.
        A pan goes on unless the item it was pressed on goes, taking its release along. */
    void abandonGesture (bool pressedItemGoes);
    /** Ends the handles' gesture in progress as its release would, what it moved kept;
        the rest of its events are ignored. */
    void finishGesture();
    /** The window lost the focus during a drag: the user went to another program, which
        may take the release along. */
    void globalFocusChanged (juce::Component* focused) override;
    /** Whether the press in progress went to the item or one of its children. */
    bool pressWentTo (const juce::Component& item) const;
    void endPan (const juce::MouseEvent& e);

    void transforming();
    void transformEnded();
    void snapChanged (bool on);

    MoveHandleFilter moveHandleFilter { *this };

    // The slices whose items came, went or moved since the focal items were last
    // refreshed on a rebuild: only their buttons are looked at again.
    std::unordered_set<juce::int64> movedSlices;
    bool everySliceMoved = true;

    // The gesture in progress, decided at its press.
    bool panGesture = false;
    bool moveStarted = false;
    bool stageGesture = false;
    bool gestureAbandoned = false;   // a rebuild ended this press's gesture
    juce::Point<int> pressPosition;
    juce::Array<juce::int64> selectionAtPress;
    juce::Component::SafePointer<juce::Component> pressedOn;
    std::optional<juce::MouseEvent> lastPanEvent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageComponent)
};
