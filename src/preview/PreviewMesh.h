#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** One drawable mesh of the preview: x, y, u, v per vertex, three indices per
    triangle, and the OpenGL names the renderer made for it (0 = none). */
struct PreviewMesh
{
    std::vector<float> vertices;
    std::vector<juce::uint32> indices;
    juce::uint32 vbo = 0;
    juce::uint32 ibo = 0;
    juce::uint32 texture = 0;
};
