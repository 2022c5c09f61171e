#include "mapping/VertexData.h"

juce::ValueTree buildVertexData (const TavrelController&)
{
    return juce::ValueTree ("data");
}
