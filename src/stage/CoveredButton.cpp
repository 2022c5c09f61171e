#include "stage/CoveredButton.h"

#include "look/Palette.h"

CoveredButton::CoveredButton()
{
    setClickingTogglesState (true);
}

bool CoveredButton::hitTest (int x, int y)
{
    bool clicksSelf = false, clicksChildren = false;
    getInterceptsMouseClicks (clicksSelf, clicksChildren);

    return clicksSelf && path.contains ((float) x, (float) y, 1.0f);
}

void CoveredButton::paint (juce::Graphics& g)
{
    g.setColour (getToggleState() ? Palette::accentLight : Palette::accent.darker (0.15f));
    g.fillPath (path);
}
