#pragma once
// The drawing kit: the current colour pair, placed and centred text, blanks,
// frames, rules, fills and the two composite openers. Everything is written
// in the console's current attribute, and every operation but put_text (and
// put_blanks with nothing to write) ends by refreshing the status line.
#include <cstdint>

// 1 single line, 2 double line, 3 full block, 4 ASCII, 5 blank.
using BoxStyle = uint8_t;

struct ColorPair {
    uint8_t background;  // 0-15
    uint8_t foreground;  // 0-15
};

const ColorPair &current_colors();
// Back to the state at start: background 0, foreground 15.
void draw_reset();

// Sets the pair and its attribute, clears the screen when `clear` is exactly
// 1, and redraws the status line at once.
void set_colors(uint8_t background, uint8_t foreground, uint8_t clear);
// Writes the text verbatim from the place; the cursor stays right behind it.
void put_text(uint8_t col, uint8_t row, const char *text);
// Writes the text from column 40 - length / 2 of the row.
void put_centered(uint8_t row, const char *text);
// Writes `count` blanks at the cursor; a count below 1 does nothing at all.
void put_blanks(int16_t count);
// Rectangles are inclusive; the inside of a frame is not touched.
void draw_frame(BoxStyle style, uint8_t left, uint8_t right, uint8_t top, uint8_t bottom);
void draw_rule(BoxStyle style, uint8_t left, uint8_t right, uint8_t row);
void fill_area(char ch, uint8_t left, uint8_t right, uint8_t top, uint8_t bottom);
// White on `background`, a frame, the inside blanked.
void open_dialog(uint8_t background, BoxStyle style, uint8_t left, uint8_t right, uint8_t top,
                 uint8_t bottom);
// A cleared screen with a full frame and the title centred on row 2; leaves
// yellow on `background` as the pair.
void open_screen(uint8_t background, BoxStyle style, const char *title);
