// Operations of TavrelController that other work fills in: the output-setup
// reload and merge, and the companion plug-in installation. Until then they keep the
// smallest behaviour that lets the rest of the controller run.

#include "controllers/TavrelController.h"

void TavrelController::handleOutputSetupChange() {}

int TavrelController::mergeOutputSetup (const juce::Array<AdvancedOutputScreen>&, juce::Point<int>)
{
    return 0;
}

void TavrelController::installPlugins() {}
