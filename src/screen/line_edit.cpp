#include "screen/line_edit.h"

#include <cstring>

#include "screen/console.h"
#include "screen/status.h"

namespace {

constexpr KeyCode backspace = 8;
constexpr KeyCode enter = 13;
constexpr KeyCode escape = 27;
constexpr KeyCode first_character = 28;  // 28 to 255 are characters

// Scan codes of the extended keys the editor acts on.
constexpr KeyCode home = 71, left = 75, right = 77, end = 79, insert = 82, del = 83;
constexpr KeyCode ctrl_left = 115, ctrl_right = 116, ctrl_delete = 147;

// Shorter texts are moved through by single characters only.
constexpr uint8_t word_move_min_length = 6;

// One call's state. Character i of the text is shown in column
// origin_col + i of the origin row.
struct Edit {
    char *text;
    uint8_t max_len;
    int origin_col, origin_row;
    uint8_t length;
    uint8_t cursor;  // 0 to length; length when behind the last character
    bool overwrite;
};

struct Key {
    bool extended;  // a 0 came first; `code` is then the scan code
    KeyCode code;
};

void show_mode(bool overwrite) {
    if (overwrite)
        set_cursor_shape(31, 1);
    else
        set_cursor_shape(13, 14);
}

Key next_key() {
    while (!con_key_ready()) refresh_status_line();
    KeyCode first = con_read_key();
    if (first != 0) return {false, first};
    return {true, con_read_key()};
}

// Back one column, a blank, back again, once a character: erases `count`
// characters ending at the cursor.
void erase_back(uint8_t count) {
    for (int i = 0; i < count; ++i) con_print("\b \b");
}

// Insertion shifts the rest, NUL included, and rewrites it; overwrite
// replaces, or appends when the cursor stands behind the last character.
void type_character(Edit &e, KeyCode ch) {
    if (!e.overwrite) {
        if (e.length >= e.max_len) return;
        std::memmove(e.text + e.cursor + 1, e.text + e.cursor, e.length - e.cursor + 1);
        e.text[e.cursor] = char(ch);
        ++e.length;
        con_print("%s", e.text + e.cursor);
        ++e.cursor;
        return;
    }
    if (e.cursor >= e.max_len) return;
    if (e.cursor == e.length) e.text[++e.length] = '\0';
    e.text[e.cursor++] = char(ch);
    con_print("%c", ch);
}

// Removes the character at the cursor; the trailing blank covers the
// place the last character leaves.
void remove_at_cursor(Edit &e) {
    std::memmove(e.text + e.cursor, e.text + e.cursor + 1, e.length - e.cursor);
    --e.length;
    con_print("%s ", e.text + e.cursor);
}

void clear_text(Edit &e) {
    con_goto(e.origin_col + e.length, e.origin_row);
    erase_back(e.length);
    e.text[0] = '\0';
    e.length = e.cursor = 0;
}

// A blank before it and none at it; the NUL at `length` counts as no blank.
bool is_word_start(const Edit &e, int p) {
    return p >= 1 && p <= e.length && e.text[p - 1] == ' ' && e.text[p] != ' ';
}

// Index 1 is a stop of its own: it is left for 0 only when the text begins
// with a non-blank, so a text that begins with a blank keeps the cursor on 1.
void word_left(Edit &e) {
    --e.cursor;
    while (!is_word_start(e, e.cursor) && e.cursor > 1) --e.cursor;
    if (e.cursor == 1 && e.text[0] != ' ') e.cursor = 0;
}

void word_right(Edit &e) {
    ++e.cursor;
    while (!is_word_start(e, e.cursor) && e.cursor < e.length) ++e.cursor;
}

void on_plain_key(Edit &e, KeyCode code) {
    if (code >= first_character) {
        type_character(e, code);
    } else if (code == backspace && e.cursor > 0) {
        --e.cursor;
        con_goto(e.origin_col + e.cursor, e.origin_row);
        remove_at_cursor(e);
    }
}

void on_extended_key(Edit &e, KeyCode scan) {
    const bool words = e.length >= word_move_min_length;
    switch (scan) {
    case insert:
        e.overwrite = !e.overwrite;
        show_mode(e.overwrite);
        break;
    case home: e.cursor = 0; break;
    case left: if (e.cursor > 0) --e.cursor; break;
    case ctrl_delete: if (e.cursor > 0) clear_text(e); break;
    case ctrl_left: if (e.cursor >= 2 && words) word_left(e); break;
    case end: e.cursor = e.length; break;
    case right: if (e.cursor < e.length) ++e.cursor; break;
    case ctrl_right: if (e.cursor < e.length && words) word_right(e); break;
    case del: if (e.cursor < e.length) remove_at_cursor(e); break;
    default: break;  // no other extended key does anything, none ends editing
    }
}

// Erases the edited text from its end back to the origin, then writes the
// text as it was at entry in its place.
void restore(Edit &e, const char *saved) {
    con_goto(e.origin_col + e.length, e.origin_row);
    erase_back(e.length);
    std::strcpy(e.text, saved);
    con_print("%s", e.text);
}

}  // namespace

char *edit_line(char *buffer, uint8_t max_len) {
    Edit e{buffer, max_len, con_where_x(), con_where_y(), uint8_t(std::strlen(buffer)), 0, false};
    e.cursor = e.length;
    // The saved copy is the only way back for Escape; without it editing
    // goes on, but cannot be undone.
    char *saved = static_cast<char *>(heap_block(e.length + 1u));
    if (saved) std::memcpy(saved, buffer, e.length + 1u);
    for (int i = 0; i < e.length; ++i) con_print("%c", buffer[i]);
    show_mode(false);
    Key key;
    do {
        con_goto(e.origin_col + e.cursor, e.origin_row);
        key = next_key();
        if (key.extended)
            on_extended_key(e, key.code);
        else
            on_plain_key(e, key.code);
    } while (key.extended || (key.code != enter && key.code != escape));
    set_cursor_shape(31, 16);
    if (saved) {
        if (key.code == escape) restore(e, saved);
        heap_release(saved);
    }
    return buffer;
}
