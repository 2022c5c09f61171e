#include "LookAndFeelSetup.h"

#include "DialogComponent.h"

std::unique_ptr<OrvaneLookAndFeel> installApplicationLookAndFeel()
{
    auto lookAndFeel = std::make_unique<OrvaneLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    lookAndFeel->setColour (DialogComponent::backgroundColourId, juce::Colour::fromString ("FF280040"));

    // Faces resolved before now came from the system; have them resolved again.
    juce::Typeface::clearTypefaceCache();
    return lookAndFeel;
}
