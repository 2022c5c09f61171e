/*
 * Keeps a title strip above a viewport that shows one owned content component, and sizes itself
 * from that content. The content's listener calls componentMovedOrResized, which runs
 * applyHeightRule, so this container's height follows each resize of the content. The content is
 * always refitted to the viewport's visible width, and the scroll position is restored after each
 * change. A content component that is replaced or left at destruction goes through
 * DeferredDeletion. HiddenWhileUpdating hides the viewport for a scope and gives the focus back
 * afterwards.
 */
#include "FoldableComponent.h"
#include "sidebar/DeferredDeletion.h"

FoldableComponent::FoldableComponent()
{
    // Presses on the header reach this container and not the label.
    title.setInterceptsMouseClicks (false, false);
    // Only a vertical scroll bar, and scrolling only where it is shown.
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (title);
    addAndMakeVisible (viewport);
}

FoldableComponent::~FoldableComponent()
{
    if (content != nullptr)
    {
        content->removeComponentListener (this);
        // Detached without deleting, so the viewport no longer points at what dispose may delete.
        viewport.setViewedComponent (nullptr, false);
        DeferredDeletion::dispose (content);
    }
}

void FoldableComponent::setFolded (bool shouldBeFolded)
{
    if (shouldBeFolded == folded)
        return;

    folded = shouldBeFolded;
    applyHeightRule();

    if (auto callback = onFoldChange)
        callback();
}

void FoldableComponent::setContentComponent (juce::Component* newContent)
{
    const auto scrollY = viewport.getViewPositionY();

    // Passing the current content again keeps it.
    if (content != nullptr && content != newContent)
    {
        content->removeComponentListener (this);
        viewport.setViewedComponent (nullptr, false);

        // A field left by a press commits and rebuilds from inside that press.
        DeferredDeletion::dispose (content);
    }

    content = newContent;

    if (content != nullptr)
    {
        content->setSize (getWidth(), content->getHeight());
        viewport.setViewedComponent (content, false);
        content->addComponentListener (this);
    }

    applyHeightRule();

    // A container already at its cap keeps its size, so resized() does not come: the
    // new content goes beside the scroll bar here.
    if (content != nullptr)
        content->setSize (juce::jmax (viewport.getMaximumVisibleWidth(), 0), content->getHeight());

    viewport.setViewPosition (0, scrollY);
}

void FoldableComponent::setHeaderHeight (int newHeaderHeight)
{
    headerHeight = newHeaderHeight;
    applyHeightRule();
}

void FoldableComponent::setMaxHeight (int newMaxHeight)
{
    maxHeight = newMaxHeight;
    applyHeightRule();
}

void FoldableComponent::applyHeightRule()
{
    // For example, header 60 and content 300 give 360; a maxHeight of 200 caps that at 200; folded
    // gives 60. A maxHeight of 0 means no cap.
    auto h = headerHeight;

    if (! folded && content != nullptr)
    {
        h += content->getHeight();

        if (maxHeight > 0 && h >= maxHeight)
            h = maxHeight;
    }

    setSize (getWidth(), h);
}

void FoldableComponent::resized()
{
    // The title is clipped to the header, and jmax keeps its sizes from going negative.
    title.setBounds (5, 0, juce::jmax (getWidth() - 10, 0), juce::jmax (juce::jmin (getHeight(), headerHeight), 0));
    title.setText (getName(), juce::dontSendNotification);
    viewport.setBounds (0, headerHeight, getWidth(), getHeight() - headerHeight);

    if (content != nullptr)
        content->setSize (juce::jmax (viewport.getMaximumVisibleWidth(), 0), content->getHeight());
}

void FoldableComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Moves and other components' changes are ignored.
    if (&component != content || ! wasResized)
        return;

    const auto scrollY = viewport.getViewPositionY();
    applyHeightRule();

    // The scroll bar may have come or gone without this container changing size.
    content->setSize (juce::jmax (viewport.getMaximumVisibleWidth(), 0), content->getHeight());
    viewport.setViewPosition (0, scrollY);
}

FoldableComponent::HiddenWhileUpdating::HiddenWhileUpdating (FoldableComponent& container)
    : view (container.viewport),
      hidden (view.isVisible() && ! DeferredDeletion::isPressedInside (view))
{
    if (! hidden)
        return;

    if (auto* f = juce::Component::getCurrentlyFocusedComponent(); view.isParentOf (f))
        focused = f;

    view.setVisible (false);
}

FoldableComponent::HiddenWhileUpdating::~HiddenWhileUpdating()
{
    if (! hidden)
        return;

    // The focus is given back only to a row that is still inside the view, is showing and lacks
    // the focus; a deleted row leaves the SafePointer null.
    view.setVisible (true);

    // Hiding gave the focus away.
    if (focused != nullptr && view.isParentOf (focused) && focused->isShowing() && ! focused->hasKeyboardFocus (false))
        focused->grabKeyboardFocus();
}
