/*
 * Draws text, frames and fills by moving the console cursor and printing, and builds dialogs and
 * whole screens from those pieces. The colour pair kept here is shared with the status line, which
 * reads it to restore the attribute after drawing itself. Colours are therefore set first, and the
 * shapes drawn afterwards take them.
 */
#include "screen/draw.h"

#include <cstring>

#include "screen/console.h"
#include "screen/status.h"

namespace {

ColorPair colors{0, 15};

enum Piece { top_left, top_right, horizontal, vertical, bottom_left, bottom_right };

// One row per piece, one column per style, in code page 437.
constexpr char box_pieces[6][6] = {
    "\xDA\xC9\xDB+ ",  // top-left corner
    "\xBF\xBB\xDB+ ",  // top-right corner
    "\xC4\xCD\xDB- ",  // horizontal
    "\xB3\xBA\xDB| ",  // vertical
    "\xC0\xC8\xDB+ ",  // bottom-left corner
    "\xD9\xBC\xDB+ ",  // bottom-right corner
};

// Styles 1 to 5 map to columns 0 to 4, so style 2 with top_left picks 0xC9; other styles have no
// piece.
void put_piece(BoxStyle style, Piece piece) { con_print("%c", box_pieces[piece][style - 1]); }

void put_pieces(BoxStyle style, Piece piece, int count) {
    for (int i = 0; i < count; ++i) put_piece(style, piece);
}

}  // namespace

const ColorPair &current_colors() { return colors; }

void draw_reset() { colors = ColorPair{0, 15}; }

void set_colors(uint8_t background, uint8_t foreground, uint8_t clear) {
    // Stored before the redraw below, which ends by applying this pair; otherwise the status line
    // would bring the old attribute back.
    colors = ColorPair{background, foreground};
    con_set_attr(uint8_t(background * 16 + foreground));
    if (clear == 1) con_clear();
    redraw_status_line();
}

void put_text(uint8_t col, uint8_t row, const char *text) {
    con_goto(col, row);
    con_print("%s", text);
}

void put_centered(uint8_t row, const char *text) {
    // Ten characters fill columns 35 to 44; a text of 80 would start at column 0.
    con_goto(40 - int(std::strlen(text) / 2), row);
    con_print("%s", text);
    refresh_status_line();
}

void put_blanks(int16_t count) {
    if (count < 1) return;
    for (int i = 0; i < count; ++i) con_print(" ");
    refresh_status_line();
}

void draw_frame(BoxStyle style, uint8_t left, uint8_t right, uint8_t top, uint8_t bottom) {
    con_goto(left, top);
    put_piece(style, top_left);
    // The corners take two columns: from 1 to 80 this writes 78 pieces.
    put_pieces(style, horizontal, right - left - 1);
    put_piece(style, top_right);
    // Each side piece is placed by a move, so the wrap after column 80 does
    // not matter.
    for (int row = top + 1; row < bottom; ++row) {
        con_goto(left, row);
        put_piece(style, vertical);
        con_goto(right, row);
        put_piece(style, vertical);
    }
    con_goto(left, bottom);
    put_piece(style, bottom_left);
    put_pieces(style, horizontal, right - left - 1);
    put_piece(style, bottom_right);
    refresh_status_line();
}

void draw_rule(BoxStyle style, uint8_t left, uint8_t right, uint8_t row) {
    con_goto(left, row);
    put_pieces(style, horizontal, right - left + 1);
    refresh_status_line();
}

void fill_area(char ch, uint8_t left, uint8_t right, uint8_t top, uint8_t bottom) {
    // The int counters can pass 255, so a bound of 255 still ends the loop; reversed bounds write
    // nothing.
    for (int row = top; row <= bottom; ++row) {
        con_goto(left, row);
        for (int col = left; col <= right; ++col) con_print("%c", ch);
    }
    refresh_status_line();
}

void open_dialog(uint8_t background, BoxStyle style, uint8_t left, uint8_t right, uint8_t top,
                 uint8_t bottom) {
    set_colors(background, 15, 0);
    draw_frame(style, left, right, top, bottom);
    fill_area(' ', left + 1, right - 1, top + 1, bottom - 1);
}

void open_screen(uint8_t background, BoxStyle style, const char *title) {
    set_colors(background, 15, 1);
    // Stopping at row 24 leaves row 25 to the status line.
    draw_frame(style, 1, 80, 1, 24);
    put_text(uint8_t(40 - std::strlen(title) / 2), 2, title);
    // With clear at 0 the frame and title stay white, and only later text is yellow.
    set_colors(background, 14, 0);
}
