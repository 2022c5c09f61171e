#pragma once
// The generated shows that the benchmarks run on.
#include "controllers/TavrelController.h"
#include "model/ArenaScreen.h"
#include "model/Look.h"

#include <cmath>

namespace generated_show
{
inline constexpr int width = 1920, height = 1080, stageCentre = 46340;

struct ShowSize
{
    int looks, focals, slices;
    bool curved;
    int screens = 1;   // each takes an even share of the slices, in order

    juce::String name() const
    {
        return juce::String (looks) + "x" + juce::String (focals) + "x" + juce::String (slices)
             + (curved ? "/curved" : "/rect");
    }
};

inline juce::Path outline (float w, float h, bool curved)
{
    juce::Path p;

    if (curved)
        p.addRoundedRectangle (0.0f, 0.0f, w, h, juce::jmin (w, h) * 0.3f);
    else
        p.addRectangle (0.0f, 0.0f, w, h);

    return p;
}

// Slices on a grid over the composition; every look cuts it into overlapping
// vertical bands, one focal per band, each look shifted a little.
inline void generateShow (TavrelController& c, ShowSize size)
{
    c.screens.clear();
    c.looks.clear();
    c.hidden.clear();
    c.folded.clear();
    c.compositionWidth = width;
    c.compositionHeight = height;

    for (int s = 0; s < size.screens; ++s)
    {
        auto* screen = c.screens.add (new ArenaScreen());
        screen->uid = 1 + s;
        screen->name = size.screens == 1 ? juce::String ("Main") : "Screen " + juce::String (s + 1);
    }

    auto columns = (int) std::ceil (std::sqrt (size.slices * 2.0));
    auto rows = (size.slices + columns - 1) / columns;
    auto cellW = (float) width / (float) columns, cellH = (float) height / (float) rows;

    for (int i = 0; i < size.slices; ++i)
    {
        auto* slice = c.screens[i * size.screens / size.slices]->slices.add (new ArenaSlice());
        slice->uid = 100 + i;
        slice->name = "Slice " + juce::String (i + 1);
        slice->shape = outline (cellW * 0.9f, cellH * 0.9f, size.curved);
        slice->transform.affine = juce::AffineTransform::translation ((float) (i % columns) * cellW, (float) (i / columns) * cellH);
        slice->inputTransform = slice->transform;
        slice->inputPath = slice->shape;
        slice->inputPath.applyTransform (slice->transform.affine);
        slice->outputPath = slice->inputPath;
    }

    for (int l = 0; l < size.looks; ++l)
    {
        auto* look = c.looks.add (new Look());
        look->name = "Look " + juce::String (l + 1);
        auto bandW = (float) width / (float) size.focals;

        for (int f = 0; f < size.focals; ++f)
        {
            auto* focal = look->focals.add (new FocalSlice());
            focal->cover = 1;
            focal->shape = outline (bandW * 1.3f, (float) height * 0.95f, size.curved);
            auto x = (float) f * bandW - bandW * 0.15f + (float) l * 3.0f;
            focal->transform.affine = juce::AffineTransform::translation (x + stageCentre - width / 2,
                                                                          (float) height * 0.02f + stageCentre - height / 2);
        }
    }

    // The old looks are gone: the current one must not point at one of them.
    c.currentLook = c.looks.getFirst();
    c.updateCoverage();
}
}
