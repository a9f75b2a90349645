#pragma once
// The screen saver: a black screen on which the title with its version and
// the alternate text move to new random places in a new random colour every
// two seconds, over a dimmed status line, until a key is pressed.
#include <cstdint>

// Runs until a key; reads and discards that key, both bytes of an extended
// one. Leaves the screen as last drawn and background 0 with the last random
// foreground as the colour pair; colour 15 is white again.
void run_screen_saver();
// Restarts the generator from the low 16 bits of the calendar time.
void seed_random();
// (random_next() * n) / 32768 with the product in 32 bits, truncated toward
// zero: 0 to n - 1 for n >= 1.
int16_t random_below(int16_t n);
