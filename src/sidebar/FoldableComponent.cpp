#include "FoldableComponent.h"

namespace
{
/** Whether a mouse button went down on the component or inside it and is still down. */
bool pressedInside (const juce::Component& c)
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (auto* under = source.getComponentUnderMouse(); under != nullptr && source.isDragging()
                                                           && (under == &c || c.isParentOf (under)))
            return true;

    return false;
}
} // namespace

FoldableComponent::FoldableComponent()
{
    title.setInterceptsMouseClicks (false, false);
    viewport.setScrollBarsShown (true, false, false, false);
    addAndMakeVisible (title);
    addAndMakeVisible (viewport);
}

FoldableComponent::~FoldableComponent()
{
    if (content != nullptr)
    {
        content->removeComponentListener (this);
        viewport.setViewedComponent (nullptr, false);
        delete content;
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

    if (content != nullptr && content != newContent)
    {
        content->removeComponentListener (this);
        viewport.setViewedComponent (nullptr, false);

        // The framework goes on with a press that began on the old content after this
        // returns (a field left by that press commits and rebuilds from inside it).
        if (pressedInside (*content))
            retired.add (content);
        else
            delete content;
    }

    content = newContent;

    if (content != nullptr)
    {
        content->setSize (getWidth(), content->getHeight());
        viewport.setViewedComponent (content, false);
        content->addComponentListener (this);
    }

    applyHeightRule();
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
    title.setBounds (5, 0, juce::jmax (getWidth() - 10, 0), juce::jmax (juce::jmin (getHeight(), headerHeight), 0));
    title.setText (getName(), juce::dontSendNotification);
    viewport.setBounds (0, headerHeight, getWidth(), getHeight() - headerHeight);

    if (content != nullptr)
        content->setSize (juce::jmax (viewport.getMaximumVisibleWidth(), 0), content->getHeight());
}

void FoldableComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (&component != content || ! wasResized)
        return;

    const auto scrollY = viewport.getViewPositionY();
    applyHeightRule();

    // The scroll bar may have come or gone without this container changing size.
    content->setSize (juce::jmax (viewport.getMaximumVisibleWidth(), 0), content->getHeight());
    viewport.setViewPosition (0, scrollY);
}

//==============================================================================
void FoldableComponent::RetiredContent::add (juce::Component* c)
{
    // Its rows act on what they were built for: the rest of the gesture does nothing.
    c->setEnabled (false);
    components.add (c);
    triggerAsyncUpdate();
}

void FoldableComponent::RetiredContent::handleAsyncUpdate()
{
    components.clear();
}
