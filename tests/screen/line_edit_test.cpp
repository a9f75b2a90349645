/*
 * Feeds edit_line with scripted keys and checks the buffer, the row on the screen, the cursor and
 * its shape. Keys are written as strings, which type turns into script actions; prepare then
 * attaches the script, paints a row of dots and puts the cursor where editing is to begin. Most
 * tables go through edit, which also checks what a call must leave alone. A key string has to end
 * in Enter or Escape, since nothing else ends the editing and the script would run out while the
 * editor waits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "display/display.h"
#include "screen/console.h"
#include "screen/draw.h"
#include "screen/line_edit.h"
#include "support/script.h"

namespace {

// Key scripts: plain bytes, and an extended key as a 0 and its scan code.
std::string ext(uint8_t scan) { return std::string(1, '\0') + char(scan); }
// Each of these holds two bytes, the first of them a 0, so they must stay std::string: joined with
// + they keep the 0, where a plain C string would end at it.
const std::string Ins = ext(82), Home = ext(71), Left = ext(75), Right = ext(77), End = ext(79),
                  Del = ext(83), CtrlDel = ext(147), CtrlLeft = ext(115), CtrlRight = ext(116);
const std::string Enter = "\r", Esc = "\x1b";

std::string times(const std::string &keys, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += keys;
    return out;
}

// A 0 takes the byte after it along as the scan code, which is why the index moves on inside the
// branch. ext(0) is therefore one extended key with scan code 0, not two keys. The casts keep
// bytes from 128 up positive where char is signed.
void type(Script &s, const std::string &keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '\0')
            s.extended(uint8_t(keys[++i]));
        else
            s.key(Keystroke{0, uint8_t(keys[i])});
    }
}

// Editing starts in column 10, and with limits of at most 20 it stays on this row, far from the
// wrap at column 80.
constexpr int origin_col = 10, origin_row = 5;
constexpr char untouched = '#';  // fills the buffer beyond the text

// The display as at start, a row of dots under the origin so that every
// blank the editor writes shows, and yellow on red as the caller's colours.
void prepare(Script &s) {
    attach_scripted(s);
    program_texts.title = title_text;
    begin_display(1, 1);
    con_goto(1, origin_row);
    // The 80th dot wraps the cursor to the next row, so the cursor is placed again below. The dots
    // are printed before set_colors and keep attribute 0x07, which tells them from edited text in
    // 4 * 16 + 14 = 0x4E.
    con_print("%s", std::string(80, '.').c_str());
    set_colors(4, 14, 0);
    con_goto(origin_col, origin_row);
}

struct Edited {
    std::string text;  // the buffer after the call
    int cursor;        // the console cursor's column, counted from the origin
    std::string row;   // 12 cells from the origin
};

// One call of edit_line on `initial` with the keys, checking on the way
// what every call must keep: the buffer's bytes beyond the larger of the
// text and the limit, the origin row, and the release of the saved copy.
Edited edit(const std::string &initial, uint8_t max_len, const std::string &keys,
            bool refuse_heap = false) {
    Script s;
    type(s, keys);
    prepare(s);
    // Comes after prepare, so the refusal applies to what edit_line asks for and not to setting up
    // the display.
    pc_refuse_heap(refuse_heap);
    // Larger than the greatest uint8_t limit, 255 characters and the terminator, so that some
    // filler always remains to be checked.
    char buffer[300];
    std::memset(buffer, untouched, sizeof buffer);
    std::memcpy(buffer, initial.c_str(), initial.size() + 1);
    EXPECT_EQ(edit_line(buffer, max_len), buffer);
    // A text that is already longer than the limit may keep its length: "abcdefgh" with a limit of
    // 5 gives a room of 8.
    size_t room = std::max(initial.size(), size_t(max_len));
    EXPECT_LE(std::strlen(buffer), room);
    // Index room itself may hold the terminator, so the filler is checked from the next byte on:
    // with a room of 8, bytes 9 to 299.
    for (size_t i = room + 1; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], untouched) << "byte " << i;
    const PcState &pc = pc_state();
    EXPECT_EQ(pc.cursor_row, origin_row);
    EXPECT_EQ(pc.cursor_start, 31);
    EXPECT_EQ(pc.cursor_end, 16);
    // The refusal has to be lifted before the probe, or heap_block would return null for that
    // reason and look like a copy still held.
    pc_refuse_heap(false);
    void *block = heap_block(1);  // refused while an earlier block is still held
    EXPECT_NE(block, nullptr) << "the saved copy was not released";
    heap_release(block);
    return {buffer, pc.cursor_col - origin_col, screen_text(pc, origin_col, origin_row, 12)};
}

// The first fields are the input of one call, the last three what it must leave. In row, a dot is
// a cell the editor never wrote and a blank one it erased: "abcde ......" is five characters, one
// erased cell and six untouched ones.
struct KeyCase {
    const char *name;
    std::string initial;
    uint8_t max_len;
    std::string keys;
    std::string text;
    int cursor;
    std::string row;
};

// Takes a pointer range so that tables of different lengths can share it. Each case gets its own
// screen and buffer from edit, and the trace names the failing one.
void expect_cases(const KeyCase *begin, const KeyCase *end) {
    for (const KeyCase *c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        Edited e = edit(c->initial, c->max_len, c->keys);
        EXPECT_EQ(e.text, c->text);
        EXPECT_EQ(e.cursor, c->cursor);
        EXPECT_EQ(e.row, c->row);
    }
}

}  // namespace

TEST(LineEdit, WritesTheTextAndEditsInInsertionMode) {
    Script s;
    // Queued ahead of the keys, this runs when the editor first waits, and so sees the text as
    // written at entry.
    s.check([](const PcState &pc) {
        // A percent sign in the text is a character like any other.
        EXPECT_EQ(screen_text(pc, origin_col, origin_row, 8), "5%s%d...");
        for (int col = origin_col; col < origin_col + 5; ++col) EXPECT_EQ(attr_at(pc, col, origin_row), 0x4E);
        // The cell behind the text still has the colour of the dots: the editor paints the text
        // only, not a field as wide as the limit.
        EXPECT_EQ(attr_at(pc, origin_col + 5, origin_row), 0x07);
        EXPECT_EQ(pc.cursor_col, origin_col + 5);
        EXPECT_EQ(pc.cursor_row, origin_row);
        EXPECT_EQ(pc.cursor_start, 13);
        EXPECT_EQ(pc.cursor_end, 14);
    });
    type(s, "0" + Enter);
    prepare(s);
    // 21 bytes hold the limit of 20 characters and the terminator.
    char buffer[21] = "5%s%d";
    edit_line(buffer, 20);
    EXPECT_STREQ(buffer, "5%s%d0");
    EXPECT_EQ(current_colors().background, 4);
    EXPECT_EQ(current_colors().foreground, 14);
}

TEST(LineEdit, EmptyTextAtEntry) {
    Script s;
    // Seven keys that have nothing to act on in an empty text. A stray blank from any of them
    // would replace one of the dots checked next.
    type(s, "\b" + Left + Home + CtrlDel + Del + End + Right);
    s.check([](const PcState &pc) {
        EXPECT_EQ(screen_text(pc, origin_col, origin_row, 4), "....");
        EXPECT_EQ(pc.cursor_col, origin_col);
    });
    type(s, "x" + Enter);
    prepare(s);
    char buffer[21] = "";
    edit_line(buffer, 20);
    EXPECT_STREQ(buffer, "x");
    EXPECT_EQ(screen_text(pc_state(), origin_col, origin_row, 4), "x...");
}

TEST(LineEdit, PlainKeys) {
    // The limit of 8 leaves room for two more characters behind "abcdef". Backspace takes the
    // character before the cursor: from index 2 it removes the b, moves the cursor to 1, shifts
    // "cdef" left and blanks the cell where the f stood. Overwriting at the limit works up to the
    // last character: from index 7 the x replaces the h, and the y finds no room.
    const KeyCase cases[] = {
        {"a character goes in at the end", "abcdef", 8, "x" + Enter, "abcdefx", 7, "abcdefx....."},
        {"in the middle the rest moves right", "abcdef", 8, Home + Right + Right + "x" + Enter,
         "abxcdef", 3, "abxcdef....."},
        {"insertion at the limit does nothing", "abcdefgh", 8, Home + "x" + Enter, "abcdefgh", 0,
         "abcdefgh...."},
        {"overwrite replaces", "abcdef", 8, Ins + Home + "xy" + Enter, "xycdef", 2, "xycdef......"},
        {"overwrite appends below the limit, then stops at it", "abcdef", 8, Ins + "xyz" + Enter,
         "abcdefxy", 8, "abcdefxy...."},
        {"overwrite at the limit replaces the last one only", "abcdefgh", 8, Ins + Left + "xy" + Enter,
         "abcdefgx", 8, "abcdefgx...."},
        {"backspace at the end leaves a blank", "abcdef", 8, "\b" + Enter, "abcde", 5, "abcde ......"},
        {"backspace in the middle rewrites the rest", "abcdef", 8, Home + Right + Right + "\b" + Enter,
         "acdef", 1, "acdef ......"},
        {"backspace at the origin does nothing", "abcdef", 8, Home + "\b" + Enter, "abcdef", 0,
         "abcdef......"},
        {"other control keys do nothing", "abc", 8, "\x01\x07\x09\x0a\x0c\x0e\x1a" + Enter, "abc", 3,
         "abc........."},
        // \x1c-\x1f, \x7f and above, and format directives are plain characters.
        {"bytes 28-31 and 127-255 are characters", "", 20, "\x1c\x1f\x7f\x80\xff%s%d%" + Enter,
         "\x1c\x1f\x7f\x80\xff%s%d%", 10, "\x1c\x1f\x7f\x80\xff%s%d%.."},
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(LineEdit, ExtendedKeys) {
    // Del removes the character under the cursor and leaves the cursor there: at index 1 "abcdef"
    // becomes "acdef" and the freed sixth cell is blanked. Ctrl+Delete erases the whole text from
    // index 1, yet does nothing with the cursor at the origin, although there is text to erase.
    const KeyCase cases[] = {
        {"home", "abcdef", 8, Home + Enter, "abcdef", 0, "abcdef......"},
        {"left", "abcdef", 8, Left + Left + Enter, "abcdef", 4, "abcdef......"},
        {"left at the origin does nothing", "abcdef", 8, Home + Left + Enter, "abcdef", 0, "abcdef......"},
        {"end", "abcdef", 8, Home + Right + End + Enter, "abcdef", 6, "abcdef......"},
        {"right", "abcdef", 8, Home + Right + Enter, "abcdef", 1, "abcdef......"},
        {"right at the end does nothing", "abcdef", 8, Right + Enter, "abcdef", 6, "abcdef......"},
        {"delete leaves a blank behind the rest", "abcdef", 8, Home + Right + Del + Enter, "acdef", 1,
         "acdef ......"},
        {"delete at the end does nothing", "abcdef", 8, Del + Enter, "abcdef", 6, "abcdef......"},
        {"ctrl+delete erases the whole text", "abcdef", 8, Home + Right + CtrlDel + Enter, "", 0,
         "      ......"},
        {"ctrl+delete at the origin does nothing", "abcdef", 8, Home + CtrlDel + Enter, "abcdef", 0,
         "abcdef......"},
        {"insert twice is insertion again", "abcdef", 8, Ins + Ins + Home + "x" + Enter, "xabcdef", 1,
         "xabcdef....."},
        // Scan codes that equal Enter, Escape, Backspace, 'P' or a character
        // still name extended keys without a row.
        {"other extended keys do nothing and end nothing", "abcdef", 8,
         ext(13) + ext(27) + ext(8) + ext(80) + ext(72) + ext(59) + ext(0) + ext(120) + ext(255) + "x" + Enter,
         "abcdefx", 7, "abcdefx....."},
    };
    expect_cases(std::begin(cases), std::end(cases));
}

TEST(LineEdit, WordMoves) {
    // Cursor values are indexes into the text, counted from 0. From behind "abc def ghi", at 11,
    // Ctrl+Left stops at the word starts 8, 4 and 0. With leading blanks, as in "  abc def", it
    // goes from 9 to 6, 2 and then 1, not 0. Both moves need a text of at least six characters.
    struct Case {
        const char *text;
        std::string keys;
        int cursor;
    } cases[] = {
        {"abc def ghi", CtrlLeft, 8},
        {"abc def ghi", times(CtrlLeft, 2), 4},
        {"abc def ghi", times(CtrlLeft, 3), 0},
        {"abc def ghi", times(CtrlLeft, 4), 0},
        {"abc def ghi", Home + CtrlRight, 4},
        {"abc def ghi", Home + times(CtrlRight, 2), 8},
        {"abc def ghi", Home + times(CtrlRight, 3), 11},
        {"abc def ghi", Home + times(CtrlRight, 4), 11},
        {"abc def ghi", Home + Right + CtrlLeft, 1},  // index 1: the word move does nothing...
        {"abc def ghi", Home + Right + Left, 0},      // ...where Left goes to 0
        {"  abcdef", Home + Right + Right + CtrlLeft, 1},  // no word start before: stops on 1
        {"  abc def", times(CtrlLeft, 2), 2},
        {"  abc def", times(CtrlLeft, 3), 1},
        {"ab   cd efg", Home + CtrlRight, 5},          // runs of blanks are one gap
        {"ab   cd efg", Home + CtrlRight + CtrlLeft, 0},
        {"abc def ", Home + CtrlRight + CtrlRight, 8},  // no word start after: behind the end
        {"ab cd", CtrlLeft, 5},                         // 5 characters: neither move acts
        {"ab cd", Home + CtrlRight, 0},
        {"ab cde", CtrlLeft, 3},                        // 6 characters: both act
        {"ab cde", Home + CtrlRight, 3},
    };
    for (const Case &c : cases) {
        // The strings in this table hold extended keys only, at two bytes each, so half the size
        // is the number of keys pressed.
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" keys " << c.keys.size() / 2);
        Edited e = edit(c.text, 20, c.keys + Enter);
        EXPECT_EQ(e.cursor, c.cursor);
        EXPECT_EQ(e.text, c.text);
    }
}

TEST(LineEdit, LimitsHoldTheBuffer) {
    // In the last case the text is beyond its limit of 5 from the start. Insertion refuses "ab";
    // after Home and Ins, the digits 1 to 5 replace the first five characters, 6 to 9 are dropped,
    // and "fgh" survives. With a limit of 0 both modes refuse every character.
    struct Case {
        const char *name;
        std::string initial;
        uint8_t max_len;
        std::string keys;
        std::string text;
    } cases[] = {
        {"insertion fills up to the limit", "", 5, "abcdefgh", "abcde"},
        {"overwrite then stays inside it", "", 5, "abcdefgh" + Ins + Home + "vwxyz12" + End + "34", "vwxyz"},
        {"a limit of 0 takes nothing", "", 0, "ab" + Ins + "cd", ""},
        {"a text longer than the limit grows no more", "abcdefgh", 5, "ab" + Home + Ins + "123456789",
         "12345fgh"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Besides the text, edit itself checks that the filler beyond the permitted room is
        // intact, which is where an overrun would show.
        EXPECT_EQ(edit(c.initial, c.max_len, c.keys + Enter).text, c.text);
    }
}

TEST(LineEdit, EscapeBringsBackTheEntryText) {
    // Restoring must also blank what the edit added. "abc" grown to "abcdefgh" comes back as "abc"
    // and five blanks, with the four dots behind them untouched; "zzcdef%s" comes back as "abcdef"
    // and two blanks.
    struct Case {
        const char *name;
        std::string initial;
        std::string keys;
        std::string row;
    } cases[] = {
        {"after a longer edit, which is erased first", "abc", "defgh", "abc     ...."},
        {"after a shorter one", "abcdef", "\b\b\b" + Home + Del, "abcdef......"},
        {"after ctrl+delete and typing", "abcdef", Left + CtrlDel + "xy", "abcdef......"},
        {"after overwriting and appending", "abcdef", Ins + Home + "zz" + End + "%s", "abcdef  ...."},
        {"an empty entry comes back empty", "", "abc", "   ........."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Edited e = edit(c.initial, 8, c.keys + Esc);
        EXPECT_EQ(e.text, c.initial);
        EXPECT_EQ(e.row, c.row);
        EXPECT_EQ(e.cursor, int(c.initial.size()));  // behind the restored text
    }
}

TEST(LineEdit, EscapeWithTheSavedCopyRefusedKeepsTheEdit) {
    // With no saved copy to restore, Escape ends the call as Enter would, keeping both the buffer
    // and the screen as edited.
    Edited grew = edit("abc", 8, "de" + Home + Esc, true);
    EXPECT_EQ(grew.text, "abcde");
    EXPECT_EQ(grew.row, "abcde.......");
    EXPECT_EQ(grew.cursor, 0);  // where editing left it: nothing is redrawn
    Edited shrank = edit("abc", 8, "\b" + Esc, true);
    EXPECT_EQ(shrank.text, "ab");
    // The blank is the one Backspace left where the c stood, not the result of a redraw.
    EXPECT_EQ(shrank.row, "ab .........");
    EXPECT_EQ(shrank.cursor, 2);
}

TEST(LineEdit, CursorShapes) {
    auto shape_is = [](int start, int end) {
        // Captures by value, because the check runs later, during edit_line, when the parameters
        // of shape_is no longer exist.
        return [=](const PcState &pc) {
            EXPECT_EQ(pc.cursor_start, start);
            EXPECT_EQ(pc.cursor_end, end);
        };
    };
    // One script serves both calls of edit_line below: the first reads up to Enter, and the second
    // goes on from there to Escape.
    Script s;
    s.check(shape_is(13, 14));
    type(s, Ins);
    s.check(shape_is(31, 1));
    type(s, Ins);
    s.check(shape_is(13, 14));
    type(s, Ins + Enter);  // ends in overwrite mode
    s.check(shape_is(13, 14));  // the next call starts in insertion mode
    type(s, "x" + Ins + "y" + Esc);
    prepare(s);
    char buffer[21] = "abc";
    edit_line(buffer, 20);
    // The shape on return is the same after Enter in overwrite mode as after Escape below, so a
    // caller never inherits the editor's shapes.
    EXPECT_EQ(pc_state().cursor_start, 31);
    EXPECT_EQ(pc_state().cursor_end, 16);
    // Editing starts wherever the cursor stands, and the first call left it behind the text, so it
    // has to go back to the origin.
    con_goto(origin_col, origin_row);
    edit_line(buffer, 20);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(pc_state().cursor_start, 31);
    EXPECT_EQ(pc_state().cursor_end, 16);
}

TEST(LineEdit, StatusLineRunsWhileWaiting) {
    Script s;  // 9:41:07
    type(s, "ab");
    // Two idle seconds take the clock from 9:41:07 to 9:41:09. Writing the time moves the output
    // to row 25, so the cursor has to be back behind "ab" by the time the editor waits again.
    s.idle(2).check([](const PcState &pc) {
        EXPECT_EQ(screen_text(pc, 72, 25, 8), " 9:41:09");
        EXPECT_EQ(pc.cursor_col, origin_col + 2);
        EXPECT_EQ(pc.cursor_row, origin_row);
    });
    type(s, "c" + Enter);
    prepare(s);
    char buffer[21] = "";
    edit_line(buffer, 20);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(screen_text(pc_state(), origin_col, origin_row, 4), "abc.");
    // The c was typed after the status line had been written; its place and its 0x4E show that
    // neither the position nor the colours of that line leaked into the edit.
    EXPECT_EQ(attr_at(pc_state(), origin_col + 2, origin_row), 0x4E);
}
