#pragma once
// The two modal dialogs over the main screen: the number entry that changes
// one input, and the confirmation before the program ends. Neither removes
// itself from the screen.
#include <cstdint>

#include "calc/calculator.h"

// Edits the field's text after the prompt until it reads as a number other
// than zero and is not empty; a text with no number keeps the value it had.
// On return repeat_key holds current_key, redraw_pending is 1 and the colours
// are yellow on 4. Escape in the editor still counts as an entry.
void ask_number(const char *prompt, ParamField &field);
// Reads one key: 'a' or 'A' sets `key` to 27 (end the program), any other
// key, extended keys included, to 0. The box stays, with a single yellow
// frame, and the colours are yellow on 8.
void confirm_quit(uint8_t &key);
