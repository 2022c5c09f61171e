/*
 * Finds the running executable through the framework's special file locations.
 */
#include "ApplicationInfo.h"

juce::File ApplicationInfo::executable()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}
