/*
 * Pins every named Palette colour and the six background shades to exact ARGB values. Indexing one
 * past the last shade must give transparent black rather than fail.
 */
#include "look/Palette.h"

#include <gtest/gtest.h>

TEST (Palette, EntriesHaveTheirValues)
{
    const struct { const char* name; juce::Colour colour; juce::uint32 argb; } entries[] = {
        { "accent", Palette::accent, 0xFF54276C },
        { "accentLight", Palette::accentLight, 0xFF82529B },
        { "accentDark", Palette::accentDark, 0xFF280040 },
        { "background", Palette::background, 0xFF19141C },
        { "shade3", Palette::shade3, 0xFF3B363D },
        { "highlight", Palette::highlight, 0xFF54276C },
        { "highlightMuted", Palette::highlightMuted, 0xFF43314C },
        { "shade2", Palette::shade2, 0xFF343037 },
        { "text", Palette::text, 0xFFFFFFFF },
    };
    for (auto& e : entries)
        EXPECT_EQ (e.colour.getARGB(), e.argb) << e.name;

    const juce::uint32 shades[] = { 0xFF29242B, 0xFF2D2930, 0xFF343037, 0xFF3B363D, 0xFF423E44, 0xFF49454B };
    // The ASSERT stops the test on a size mismatch, so the loop never reads past the table.
    ASSERT_EQ (Palette::backgroundShades.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (Palette::backgroundShades[i].getARGB(), shades[i]) << "shade " << i;

    EXPECT_EQ (Palette::backgroundShades[6].getARGB(), 0u) << "out of range gives transparent black";
}
