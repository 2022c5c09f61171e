#pragma once

#include "sidebar/SliceButtonComponent.h"

/** Small helpers shared by the side bar's lists. */
namespace ListRows
{
/** The uid that a row carries in its component ID. */
inline juce::int64 uidOf (const juce::Component& c)
{
    return c.getComponentID().getLargeIntValue();
}

inline void setUid (juce::Component& c, juce::int64 uid)
{
    c.setComponentID (juce::String (uid));
}

/** Sets the highlight, lock and eye of a row from the item-state sets, without notification. */
template <typename States>
void showStates (SliceButtonComponent& row, juce::int64 uid, const States& states)
{
    row.nameButton.setToggleState (states.selected.contains (uid), juce::dontSendNotification);
    row.lockButton->setToggleState (states.locked.contains (uid), juce::dontSendNotification);
    row.eyeButton->setToggleState (! states.hidden.contains (uid), juce::dontSendNotification);
}

/** Shows or hides one icon and lays the row out again. */
inline void showIcon (SliceButtonComponent& row, juce::Component& icon, bool shouldShow)
{
    icon.setVisible (shouldShow);
    row.resized();
}

/** Whether the keyboard modifiers are exactly those given. */
inline bool onlyKeys (juce::ModifierKeys::Flags flags)
{
    const auto keys = juce::ModifierKeys::currentModifiers.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers;
    return keys == flags;
}
}
