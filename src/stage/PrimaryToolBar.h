#pragma once

#include "look/Palette.h"
#include "stage/AreaPlaceholder.h"

/** The tool bar along the top of the window (its tools are not built yet). */
class PrimaryToolBar : public AreaPlaceholder
{
public:
    PrimaryToolBar() : AreaPlaceholder (Palette::backgroundShades[0]) {}
};
