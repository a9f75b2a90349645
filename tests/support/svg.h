#pragma once
// Pictures of the in-memory PC as SVG, in the colours the terminal host shows
// in 24-bit colour: for the README, and for a person looking at a screen
// check that failed. One rectangle per run of background colour in a row,
// glyphs in a monospace font, line and block characters drawn as shapes so
// that frames join up whatever font the viewer has.
#include <cstdint>
#include <string>

#include "platform/pc.h"

// The colours of an attribute as "#rrggbb", exactly as the terminal host
// shows them in 24-bit colour: through the palette registers and the blink
// mode. Blinking cells show steadily.
std::string svg_background(const PcState &pc, uint8_t attr);
std::string svg_foreground(const PcState &pc, uint8_t attr);

// The whole 80x25 screen, with the cursor when the host would show one.
std::string screen_svg(const PcState &pc);
// Two screens beside each other under their captions, every cell that
// differs (glyph or attribute) outlined in red on both.
std::string screens_side_by_side_svg(const PcState &expected, const PcState &actual);

// Size of one cell in the pictures, in SVG user units.
constexpr int svg_cell_width = 10;
constexpr int svg_cell_height = 20;
