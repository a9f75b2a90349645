#pragma once
// Pictures of the in-memory PC as SVG, in the colours the terminal host shows
// in 24-bit colour: for the README, and for a person looking at a screen
// check that failed. One rectangle per run of background colour in a row,
// glyphs in a monospace font, line and block characters drawn as shapes so
// that frames join up whatever font the viewer has.
#include <cstdint>
#include <string>

#include "platform/pc.h"

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

// The colour a 6-bit palette register value shows: bits 0-2 add 0xAA to
// blue, green and red, bits 3-5 add 0x55 to them; bits 6 and 7 are ignored.
Rgb palette_rgb(uint8_t value);
// The shown colours of an attribute under the PC's palette and blink mode:
// with blink 1, attribute bit 7 is blinking and the background has 8 colours.
Rgb background_rgb(const PcState &pc, uint8_t attr);
Rgb foreground_rgb(const PcState &pc, uint8_t attr);
// "#rrggbb".
std::string rgb_hex(Rgb c);

// The whole 80x25 screen, with the cursor when its shape makes it visible.
std::string screen_svg(const PcState &pc);
// Two screens beside each other under their captions, every cell that
// differs (glyph or attribute) outlined in red on both.
std::string screens_side_by_side_svg(const PcState &expected, const PcState &actual);

// Size of one cell in the pictures, in SVG user units.
constexpr int svg_cell_width = 10;
constexpr int svg_cell_height = 20;
