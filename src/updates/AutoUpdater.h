#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

/** Checks the update server for a newer version and offers it.
    Placeholder: the check contacts nothing yet. */
class AutoUpdater
{
public:
    AutoUpdater();
    virtual ~AutoUpdater();

    /** Starts a check; with silent true only an offer is ever shown. Returns at once. */
    void check (bool silent);

private:
    JUCE_DECLARE_NON_COPYABLE (AutoUpdater)
};
