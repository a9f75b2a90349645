#pragma once
// The text console, the clock and the PC's video and keyboard services, with
// the few runtime facilities the program needs. Places are column, row,
// 1-based: columns 1-80, rows 1-25.
#include <cstddef>
#include <cstdint>

using KeyCode = uint8_t;  // 0 announces an extended key; its scan code follows

struct DateRecord {
    uint16_t year;
    uint8_t day;    // 1-31
    uint8_t month;  // 1-12
};

struct TimeRecord {
    uint8_t minutes;
    uint8_t hours;
    uint8_t hundredths;
    uint8_t seconds;
};

// Moves the cursor; a place off the 80x25 screen leaves it where it was.
void con_goto(int col, int row);
// Writes at the cursor in the current attribute. Directives: %c %s %d %i %u
// %e %f with flags 0 - + blank, width and precision (.* included). CR goes to column 1, LF
// one row down in the same column, BS one column left without erasing, BEL
// rings; every other byte is drawn as its glyph. Writing into column 80 moves
// to the next row; past row 25 the screen scrolls. Texts meant verbatim go in
// as the value of a %s, never as the format.
void con_print(const char *format, ...) __attribute__((format(printf, 1, 2)));
void con_set_attr(uint8_t attr);
// Replaces the foreground and keeps the background.
void con_set_fg(uint8_t fg);
// All 25 rows blank in the current attribute; the cursor to column 1, row 1.
void con_clear();
// Removes the cursor's row: the rows below move up, row 25 becomes blank in
// the current attribute; the cursor does not move.
void con_delete_line();
// Non-zero when a key is waiting; does not take it.
int con_key_ready();
// Waits for a key and takes it, without echo; after a 0 the next call
// returns the extended key's scan code.
KeyCode con_read_key();
int con_where_x();
int con_where_y();

void get_date(DateRecord *date);
void get_time(TimeRecord *time);

// (13, 14) the usual underline, (31, 1) a block, (31, 16) hidden.
void set_cursor_shape(uint8_t start, uint8_t end);
// 1: attribute bit 7 blinks; 0: it selects a bright background.
void set_blink(uint8_t mode);
// `value` is a 6-bit colour, bits rgbRGB.
void set_palette_register(uint8_t reg, uint8_t value);
// Puts a keystroke into the keyboard buffer; 0 when the buffer was full and
// the keystroke was dropped.
int stuff_key(uint8_t scan, uint8_t ch);

// Reads a number in the "%f" manner: leading blanks, an optional sign, digits
// with an optional point, an optional exponent. The rest of the text is
// ignored; a text with no number at its start leaves `target` as it was.
void parse_float(const char *text, float *target);
// The next pseudo-random value, 0-32767.
int random_next();
void random_seed(uint16_t seed);
// Seconds since the epoch, as 32 bits.
uint32_t calendar_time();
// A heap block of `size` bytes, or nullptr when the heap refuses it.
void *heap_block(size_t size);
void heap_release(void *block);
// The square root in the extended format; for a negative argument it reports
// the domain error on the standard error stream and yields a not-a-number.
long double square_root(double x);
