#pragma once
// Showing the in-memory PC on a terminal: what each cell looks like there,
// and the bytes that take the terminal from what it shows to what the PC
// holds. Pure functions over the PC and a record of the terminal's screen.
#include <array>
#include <cstdint>
#include <string>

#include "platform/pc.h"

enum class ColorDepth { ansi16, palette256, truecolor };

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &) const = default;
};

// The colour of a 6-bit palette register value, bits rgbRGB: each component
// is 0xAA for its primary bit plus 0x55 for its secondary bit.
Rgb ega_rgb(uint8_t value);
// The nearest of the 256-colour cube and grey ramp (entries 16-255), whose
// shades every terminal agrees on.
int nearest_256(Rgb c);
// The nearest of the 16 ANSI colours in the shades of the PC's own palette;
// on a tie the lower entry.
int nearest_16(Rgb c);

enum class CursorLook : uint8_t { hidden, underline, block };
// (13, 14) an underline, (31, 1) a block, (31, 16) hidden; other shapes by
// where their lines lie in the cell.
CursorLook cursor_look(uint8_t start, uint8_t end);

// A colour as the terminal is told it: 24-bit RGB, or an entry of its palette
// (the depth in the top byte keeps the kinds apart).
using TermColor = uint32_t;

// Plain data, left unset by default: a frame sets every cell it compares,
// and a view's cells from the clear that starts its first frame.
struct ShownCell {
    uint8_t ch;  // CP437; 00 and 20 both as 20, since both show a blank
    TermColor fg, bg;
    bool blink;
    bool operator==(const ShownCell &) const = default;
};

// What the terminal shows, as far as the renderer knows it.
struct TermView {
    ShownCell cells[screen_rows][screen_cols];
    bool valid = false;  // false: unknown, and the next frame repaints everything
    // The PC's cells, palette, blink mode and depth the cells were last drawn
    // from: while the colours stay, a row whose PC cells are the same shows
    // as it did.
    Cell drawn_from[screen_rows][screen_cols];
    std::array<uint8_t, 16> drawn_palette{};
    uint8_t drawn_blink = 0;
    ColorDepth drawn_depth = ColorDepth::truecolor;
    TermColor pen_fg = 0, pen_bg = 0;  // the terminal's SGR state, kept across frames
    bool pen_blink = false;
    bool pen_known = false;
    int row = -1, col = -1;  // the terminal's cursor, 0-based; -1 where unknown
    CursorLook cursor = CursorLook::hidden;
    bool shape_known = false;  // the last shape sent (underline or block) is `shape`
    CursorLook shape = CursorLook::hidden;
};

struct RenderStyle {
    ColorDepth depth = ColorDepth::truecolor;
    bool linux_console = false;  // its own cursor-shape sequence
    // Erasing (ECH, EL, ED) fills cells with the current background, as on
    // xterm-likes, tmux, libvterm and the Linux console; where it gives the
    // terminal's default background instead (GNU screen), blanks are written.
    bool erase_in_colour = true;
};

// The cell as the terminal is to show it, through the palette registers and
// the blink mode.
ShownCell shown_cell(const PcState &pc, Cell cell, ColorDepth depth);
// One frame: the cells that changed since `view` and the cursor, in
// synchronized output; `view` is brought up to date. Empty when nothing shown
// has changed. Runs of blanks are erased rather than written where that is
// shorter, in a pen equal to theirs; a frame in which every cell changes
// starts from a cleared screen.
std::string render_frame(const PcState &pc, TermView *view, RenderStyle style);
// The notice for a terminal smaller than the PC's screen; `view` is marked
// unknown, so that the PC's screen comes back whole.
std::string render_notice(int cols, int rows, TermView *view);
// The rows above the PC's cursor as lines in their colours, each ending in a
// new line, for the normal screen once the program has ended.
std::string render_banner(const PcState &pc, ColorDepth depth);
