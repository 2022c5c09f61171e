#pragma once

#include "look/Palette.h"
#include "stage/AreaPlaceholder.h"

/** The inspector on the right (its panels are not built yet). */
class InspectorComponent : public AreaPlaceholder
{
public:
    InspectorComponent() : AreaPlaceholder (Palette::backgroundShades[1]) {}
};
