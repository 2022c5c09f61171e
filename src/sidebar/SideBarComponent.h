#pragma once

#include "look/Palette.h"
#include "stage/AreaPlaceholder.h"

/** The side bar on the left (its panels are not built yet). It also hosts the
    preview renderer while only the outputs run. */
class SideBarComponent : public AreaPlaceholder
{
public:
    SideBarComponent() : AreaPlaceholder (Palette::backgroundShades[1]) {}
};
