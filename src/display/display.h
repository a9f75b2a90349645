#pragma once
// The texts that name the program, the display's state at start and at exit,
// and the closing banner. The texts are kept scrambled and made plain in
// place, each exactly once: a second unscramble garbles a text.
#include <cstdint>

struct ProgramTexts {
    char *title;  // refers to title_text once the program has started
    char *alternate_text;
    char *banner_lines[7];
    const char *banner_indent;
    uint8_t version_major;
    uint8_t version_minor;
    uint16_t banner_year;
};

extern ProgramTexts program_texts;
// The stored, scrambled title; the program points program_texts.title at it.
extern char *const title_text;

// Turns a stored text into its plain form in place.
char *unscramble_text(char *text);
void load_palette(const uint8_t table[16]);
// Bright backgrounds, the program palette, the cursor hidden, the title and
// the alternate text made plain. Runs once, before anything is drawn.
void begin_display(uint8_t major, uint8_t minor);
// The closing banner on a cleared screen, then the usual cursor, palette,
// blinking and attribute 7. Runs once, at the end.
void end_display();
// Every text back in its stored form, the versions zero.
void display_reset();
