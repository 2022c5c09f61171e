#pragma once

#include <functional>

/** The tool switches of the stage and the inspector. Whoever changes a flag calls toolsChanged. */
class ToolController
{
public:
    std::function<void()> toolsChanged;
    bool snapping = true;          // snap while dragging on the stage
    bool panning = false;          // the hand tool
    bool showInspector = true;
    bool keepAspectRatio = true;   // size edits keep the ratio
};
