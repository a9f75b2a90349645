#pragma once
// The one-line text editor: edits a text in place on the screen, in
// insertion or overwrite mode, until Enter keeps the edit or Escape brings
// back the text the call began with.
#include <cstdint>

// Writes the text at the console cursor in the current colours and edits it
// there, the character at index i in column (cursor column + i). `buffer`
// holds a text of at most 255 characters and has room for `max_len` + 1
// bytes; typing never makes the text longer than `max_len`, and the buffer
// always holds one NUL-terminated text. Every call starts in insertion mode
// with the (13, 14) cursor and ends with the hidden (31, 16) one. After
// Enter the cursor stands on the edit's place; after Escape it stands behind
// the restored text. When the heap refuses the saved copy, Escape keeps the
// edit and redraws nothing. Returns `buffer`.
char *edit_line(char *buffer, uint8_t max_len);
