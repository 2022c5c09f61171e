#include "app/MainComponent.h"

#include "look/LookAndFeelSetup.h"

#include <cmath>

namespace
{
constexpr int stageSide = 92680;
constexpr int sideBarWidth = 120;
constexpr int inspectorWidth = 350;
}

MainComponent::MainComponent (TavrelController* c) : owner (c)
{
    setWantsKeyboardFocus (true);
    addMouseListener (this, true);

    lookAndFeel = installApplicationLookAndFeel();

    registerWithController (*this);

    auto newStage = std::make_unique<StageComponent>();
    stage = newStage.get();
    registerWithController (*stage);
    zoomport.setContent (std::move (newStage));

    addAndMakeVisible (zoomport);
    addKeyListener (&zoomport);

    zoomport.onZoom = [c] (float zoom)
    {
        c->zoom = zoom;
        if (c->zoomChanged)
            c->zoomChanged();
    };
    zoomport.onPanModeChange = [c] (bool panning)
    {
        if (panning == c->panning)
            return;
        c->panning = panning;
        if (c->toolsChanged)
            c->toolsChanged();
    };

    addAndMakeVisible (toolBar);
    registerWithController (toolBar);

    addAndMakeVisible (sideBar);
    registerWithController (sideBar);
    c->previewHolder = &sideBar;

    addAndMakeVisible (inspector);
    registerWithController (inspector);

    c->resetLookSelection();
    c->listeners.call ([] (TavrelController::Listener& l) { l.onFileChange(); });

    auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    setSize (area.getWidth(), area.getHeight());

    juce::Desktop::getInstance().addFocusChangeListener (this);
}

MainComponent::~MainComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    if (watchedWindow != nullptr)
        watchedWindow->removeComponentListener (this);

    owner->previewWindow = nullptr;
    owner->preview = nullptr;

    setLookAndFeel (nullptr);
}

void MainComponent::registerWithController (TavrelController::Listener& listener)
{
    owner->addListener (&listener);
}

void MainComponent::paint (juce::Graphics&) {}

void MainComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int t = juce::jmin (h, PrimaryToolBar::height);

    toolBar.setBounds (0, 0, w, t);
    zoomport.setBounds (0, t, w, h - t);
    onZoomToFit();

    const int side = juce::jmin (w, sideBarWidth);
    sideBar.setBounds (0, t, side, h - t);

    const int inspectorW = juce::jmin (w - side, inspectorWidth);
    inspector.setBounds (w - inspectorW, t, inspectorW, h - t);
}

float MainComponent::zoomFitFactor (int contentWidth)
{
    if (contentWidth <= 0)
        return 0.0f;
    return (float) (stageSide / contentWidth);
}

void MainComponent::onZoomToFit()
{
    const auto factor = zoomFitFactor (stage != nullptr ? stage->getContentSize().getWidth() : 0);
    if (factor > 0.0f)
        zoomport.fitContent (factor);
}

void MainComponent::onZoomChange()
{
    zoomport.setZoom (owner->zoom);

    // A zoom the view refused: the controller and the zoom box go back to the zoom in effect.
    const auto inEffect = zoomport.getZoom();
    if (std::abs (inEffect - owner->zoom) > owner->zoom * 1.0e-4f)
    {
        owner->zoom = inEffect;
        if (owner->zoomChanged)
            owner->zoomChanged();
    }
}
void MainComponent::onToolChange()
{
    // Most tool changes are not the pan mode's (a held arrow key switches the magnet
    // twice per repeat): the view is set, and repainted, only when the mode changes.
    if (zoomport.panMode != owner->panning)
        zoomport.setPanMode (owner->panning, this);
}
void MainComponent::onFileChange() { resized(); }

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    trackHiddenSequence (key);
    return handleUndoRedo (key) || handleDelete (key);
}

void MainComponent::trackHiddenSequence (const juce::KeyPress& key)
{
    const auto commandShift = juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier;
    const juce::String letters (hiddenSequence);
    const auto code = key.getKeyCode();
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);
    const bool isSequenceLetter = code < 128 && juce::CharacterFunctions::isLetter ((char) code)
                                  && letters.containsChar (letter);

    if (isSequenceLetter && key.getModifiers().getRawFlags() == commandShift)
        keySequence << juce::String::charToString (letter);
    else
        keySequence.clear();

    if (keySequence == letters)
        owner->scalerMenuEnabled = true;
}

bool MainComponent::handleUndoRedo (const juce::KeyPress& key)
{
    const auto command = juce::ModifierKeys::commandModifier;
    const auto commandShift = command | juce::ModifierKeys::shiftModifier;
    const bool undo = key == juce::KeyPress ('z', command, 0);
    const bool redo = key == juce::KeyPress ('y', command, 0) || key == juce::KeyPress ('z', commandShift, 0);

    if (! undo && ! redo)
        return false;

    auto& undoManager = *owner->undoManager;
    if (undo ? undoManager.undo() : undoManager.redo())
    {
        owner->resetFromDocument();
        owner->markUnsaved();
    }
    return true;
}

bool MainComponent::handleDelete (const juce::KeyPress& key)
{
    const bool deleteKey = key.getKeyCode() == juce::KeyPress::backspaceKey
                           || key.getKeyCode() == juce::KeyPress::deleteKey;
    if (! deleteKey || key.getModifiers().testFlags (juce::ModifierKeys::allKeyboardModifiers) || ! stageHasTheKeys())
        return false;

    juce::Array<FocalSlice*> focals;
    for (auto* look : owner->looks)
        for (auto* focal : look->focals)
            if (owner->selected.contains (focal->uid))
                focals.add (focal);

    // Nothing selected: no empty undo step, the redo history stays.
    if (! focals.isEmpty())
        owner->removeFocals (focals);
    return true;
}

bool MainComponent::stageHasTheKeys() const
{
    return keysReachStage && ! takesText (juce::Component::getCurrentlyFocusedComponent());
}

bool MainComponent::takesText (const juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
    {
        if (dynamic_cast<const juce::TextEditor*> (c) != nullptr)
            return true;
        if (auto* label = dynamic_cast<const juce::Label*> (c); label != nullptr && label->isEditable())
            return true;
    }
    return false;
}

// Every press in the window, children's included: one anywhere but in a field gives
// the keys back to the stage.
void MainComponent::mouseDown (const juce::MouseEvent& e)
{
    keysReachStage = ! takesText (e.originalComponent);
}

// The window shows after its content is set, so follow the top-level window.
void MainComponent::parentHierarchyChanged()
{
    if (watchedWindow != nullptr)
        watchedWindow->removeComponentListener (this);

    watchedWindow = getTopLevelComponent();
    if (watchedWindow != nullptr && watchedWindow != this)
        watchedWindow->addComponentListener (this);
    takeFocusSoon();
}

void MainComponent::componentVisibilityChanged (juce::Component&)
{
    takeFocusSoon();
}

void MainComponent::globalFocusChanged (juce::Component* focused)
{
    if (takesText (focused))
        keysReachStage = false;

    // A field letting go of the focus, or Tab, can hand it to the handles without a
    // press: they would nudge what the user did not point at.
    const bool onStage = focused != nullptr && (focused == stage || stage->isParentOf (focused));
    if (onStage && ! keysReachStage && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        grabKeyboardFocus();

    // A child that held the focus went away: take it back so undo, redo and delete work.
    if (focused == nullptr || focused->isParentOf (this))
        takeFocusSoon();
}

void MainComponent::takeFocusSoon()
{
    juce::Component::SafePointer<MainComponent> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (self == nullptr || ! self->isShowing())
            return;

        // Only when nothing inside the window holds the focus: never steal it from a field.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr || focused->isParentOf (self))
            self->grabKeyboardFocus();
    });
}
