#include "stage/CoveredButton.h"

#include "look/Palette.h"

CoveredButton::CoveredButton()
{
    setClickingTogglesState (true);

    // Clicked with the mouse only: a focus left by the handles must not land here,
    // where Return would toggle a slice of a focal the user never pointed at.
    setWantsKeyboardFocus (false);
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
