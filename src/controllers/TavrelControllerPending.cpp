// Operations of TavrelController that other work fills in: the coverage of
// slices by focals, the focal and item-state edits, the output-setup reload
// and merge, and the companion plug-in installation. Until then they keep the
// smallest behaviour that lets the rest of the controller run.

#include "controllers/TavrelController.h"

void TavrelController::updateCoverage() {}

void TavrelController::addFocal() {}
void TavrelController::removeFocals (const juce::Array<FocalSlice*>&) {}
void TavrelController::setFocalCoverage (const juce::Array<FocalSlice*>&) {}
void TavrelController::updateFocalOptions() {}
void TavrelController::setHidden (const juce::Array<juce::int64>&, bool) {}
void TavrelController::setFolded (const juce::Array<juce::int64>&, bool) {}
void TavrelController::setLocked (const juce::Array<juce::int64>&, bool) {}
void TavrelController::resetLookSelection() {}
juce::String TavrelController::getNameForUid (juce::int64) const { return {}; }

void TavrelController::handleOutputSetupChange() {}

int TavrelController::mergeOutputSetup (const juce::Array<AdvancedOutputScreen>&, juce::Point<int>)
{
    return 0;
}

void TavrelController::installPlugins() {}
