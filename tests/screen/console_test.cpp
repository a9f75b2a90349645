/*
 * Drives the console layer against a scripted PC and reads the effect back from the simulated
 * machine. A test that touches the screen, the keys or the heap first hands a Script to
 * attach_scripted, then makes its calls and compares return values, cells, attributes and the
 * cursor. Tables of screen cases attach a fresh Script per row, so a case does not depend on what
 * the one before it left. Number parsing needs no machine and is tested on its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "screen/console.h"
#include "support/script.h"

namespace {

struct Placed {
    int col, row;
};

Placed cursor() { return {con_where_x(), con_where_y()}; }

}  // namespace

TEST(Console, PlacesOffTheScreenAreIgnored) {
    Script s;
    attach_scripted(s);
    // The starting place differs from each rejected pair in both coordinates, so half a move would
    // show: {0, 5} must not take the cursor to row 5, nor {81, 1} to column 80.
    con_goto(33, 7);
    for (Placed p : {Placed{0, 0}, Placed{81, 1}, Placed{1, 26}, Placed{0, 5}, Placed{5, 0}}) {
        con_goto(p.col, p.row);
        EXPECT_EQ(con_where_x(), 33);
        EXPECT_EQ(con_where_y(), 7);
    }
    con_goto(80, 25);
    EXPECT_EQ(cursor().col, 80);
    EXPECT_EQ(cursor().row, 25);
}

TEST(Console, ControlCharactersMoveTheCursor) {
    struct Case {
        const char *name;
        Placed from;
        const char *text;
        Placed to;
    } cases[] = {
        {"backspace in column 1 stays", {1, 5}, "\b", {1, 5}},
        {"backspace steps left", {10, 5}, "\b\b", {8, 5}},
        {"line feed keeps the column", {10, 5}, "\n", {10, 6}},
        {"carriage return to column 1", {10, 5}, "\r", {1, 5}},
        {"bell leaves the cursor", {10, 5}, "\a", {10, 5}},
        {"a write into column 80 wraps", {80, 5}, "x", {1, 6}},
        {"tab, vertical tab and form feed are glyphs", {10, 5}, "\t\v\f", {13, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Script s;
        attach_scripted(s);
        con_goto(c.from.col, c.from.row);
        // The text travels as an argument of %s, so its bytes reach the console unchanged instead
        // of being read as a format.
        con_print("%s", c.text);
        EXPECT_EQ(cursor().col, c.to.col);
        EXPECT_EQ(cursor().row, c.to.row);
    }
    Script s;
    attach_scripted(s);
    con_goto(10, 5);
    // The table shows only that such bytes advance the cursor; here the cells themselves are read.
    // The four bytes land in columns 10 to 13 of row 5.
    con_print("\t\v\f\x7F");
    EXPECT_EQ(screen_text(pc_state(), 10, 5, 4), "\t\v\f\x7F");
    EXPECT_EQ(screen_text(pc_state(), 10, 4, 4), "    ");
    con_print("\a");
    // The bell case in the table rang on an earlier attachment, so a count of 1 also shows that
    // attach_scripted starts the count again.
    EXPECT_EQ(pc_state().bells, 1u);
}

TEST(Console, WritingPastTheBottomRightScrolls) {
    Script s;
    attach_scripted(s);
    con_goto(1, 2);
    con_print("second");
    // Set after "second" is written, so that the attribute of the row scrolled in can be told from
    // the older ones.
    con_set_attr(0x1E);
    con_goto(80, 25);
    // Filling cell (80, 25) would wrap the cursor to row 26, so the screen moves up by one:
    // "second" goes from row 2 to row 1, the z from row 25 to row 24, and row 25 comes in blank.
    con_print("z");
    const PcState &pc = pc_state();
    EXPECT_EQ(screen_text(pc, 1, 1, 6), "second");
    EXPECT_EQ(screen_text(pc, 80, 24, 1), "z");
    EXPECT_EQ(screen_text(pc, 1, 25, 80), std::string(80, ' '));
    EXPECT_EQ(attr_at(pc, 1, 25), 0x1E);
    EXPECT_EQ(cursor().col, 1);
    EXPECT_EQ(cursor().row, 25);
    con_print("\n");  // a line feed on row 25 scrolls as well
    EXPECT_EQ(screen_text(pc, 80, 23, 1), "z");
}

TEST(Console, DeletingRow25LeavesTheRowsAbove) {
    Script s;
    attach_scripted(s);
    for (int row = 1; row <= 25; ++row) {
        con_goto(1, row);
        con_print("row %d", row);
    }
    con_set_attr(0x0F);
    con_goto(7, 25);
    // No row lies below 25 to move up, so the call only blanks this row in the current attribute
    // and keeps the cursor's column.
    con_delete_line();
    const PcState &pc = pc_state();
    // Six cells are compared, so the five characters of "row 1" to "row 9" need a blank behind
    // them, while "row 10" fills all six.
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(screen_text(pc, 1, row, 6), "row " + std::to_string(row) + (row < 10 ? " " : ""));
    EXPECT_EQ(screen_text(pc, 1, 25, 80), std::string(80, ' '));
    EXPECT_EQ(attr_at(pc, 40, 25), 0x0F);
    EXPECT_EQ(cursor().col, 7);
}

TEST(Console, PrintFormatsNumbersAndTexts) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    double inf = std::numeric_limits<double>::infinity();
    // Each call has its own argument list, which a table cannot hold directly, so the whole call
    // is wrapped in a function. Among the results, a NaN prints as +NAN whatever its sign, while
    // an infinity keeps its sign.
    struct Case {
        std::function<void()> print;
        const char *expected;
    } cases[] = {
        {[] { con_print("%2d:%02d:%02d", 9, 5, 7); }, " 9:05:07"},
        {[] { con_print("%2d:%02d:%02d", 23, 59, 0); }, "23:59:00"},
        {[] { con_print("Dnes je %d.%s %d", 1, "ledna", 2000); }, "Dnes je 1.ledna 2000"},
        {[] { con_print(" v%i.%i", 1, 10); }, " v1.10"},
        {[] { con_print("v%u.%u", 255u, 7u); }, "v255.7"},
        {[] { con_print("%.3fmm", 1.25); }, "1.250mm"},
        {[] { con_print("%.3f", 0.0005); }, "0.001"},  // 0.0005 is a bit above the half
        {[] { con_print("%.6f", double(207.21434f)); }, "207.214340"},
        {[] { con_print("%.3f", -0.0); }, "-0.000"},
        {[nan] { con_print("%.6fMHz", nan); }, "+NAN" "MHz"},
        {[nan] { con_print("%.6f", -nan); }, "+NAN"},
        {[inf] { con_print("%.3f|%.6f", inf, -inf); }, "+INF|-INF"},
        {[] { con_print("%.6e", 3e38); }, "3.000000e+38"},
        {[] { con_print("%s", "100%s%n%x"); }, "100%s%n%x"},  // a text is never a format
        {[] { con_print("%c%c", 'A', 0xE9); }, "A\xE9"},
        {[] { con_print("100%%"); }, "100%"},
        {[] { con_print("%5s|%-4d|%03d", "ab", 7, -7); }, "   ab|7   |-07"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        Script s;
        attach_scripted(s);
        con_goto(1, 3);
        c.print();
        // The length comes from the cursor, so surplus output fails as well as missing output:
        // "23:59:00" leaves the cursor in column 9 and 8 cells are read.
        EXPECT_EQ(screen_text(pc_state(), 1, 3, con_where_x() - 1), c.expected);
    }
}

TEST(Console, ParseFloatReadsTheLeadingNumber) {
    // No text in the table parses to 42, so finding it afterwards means that parse_float left the
    // caller's value alone, as it must when the text has no leading number.
    constexpr float kept = 42.0f;
    float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *text;
        float value;
    } cases[] = {
        {"8.1", 8.1f},      {"  7", 7.0f},       {"\t-3", -3.0f},    {"+2.5", 2.5f},
        {"12.5xyz", 12.5f}, {"2,5", 2.0f},       {"5.", 5.0f},       {".5", 0.5f},
        {"1e3", 1000.0f},   {"1E-2", 0.01f},     {"1e", 1.0f},       {"1e+", 1.0f},
        {"0x10", 0.0f},     {"-0", -0.0f},       {"0abc", 0.0f},     {"1e39", inf},
        {"-1e39", -inf},    {"1e-50", 0.0f},     {"1e-40", 1e-40f},  {"1e99999999999", inf},
        {"", kept},         {"   ", kept},       {"abc", kept},      {"+", kept},
        {"-", kept},        {".", kept},         {"nan", kept},      {"inf", kept},
        {"%s%n%x", kept},   {"\xE9" "5", kept},  {"-.e5", kept},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        float value = kept;
        parse_float(c.text, &value);
        EXPECT_EQ(value, c.value);
        // -0.0 compares equal to 0.0, so only the sign bit tells the result of "-0" from that of
        // "0abc".
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
}

TEST(Console, ExtendedKeysReadAsZeroThenScanCode) {
    Script s;
    s.keys("a").extended(82).keys("*");
    attach_scripted(s);
    EXPECT_EQ(con_read_key(), 'a');
    // The leading 0 is what marks an extended key: 82 alone would be the same value as the
    // character 'R'.
    EXPECT_EQ(con_read_key(), 0);
    EXPECT_TRUE(con_key_ready());  // the scan code is owed at once
    EXPECT_EQ(con_read_key(), 82);
    EXPECT_EQ(con_read_key(), '*');
}

TEST(Console, StuffedKeysQueueAndAFullBufferDropsThem) {
    Script s;
    attach_scripted(s);
    // stuff_key returns 1 for a key it stored and 0 for one it dropped. The keys share a scan code
    // and differ in their character, which is what con_read_key returns.
    for (int i = 0; i < key_buffer_size; ++i) EXPECT_EQ(stuff_key(0x1E, uint8_t('a' + i)), 1);
    EXPECT_EQ(stuff_key(0x37, '*'), 0);
    EXPECT_TRUE(con_key_ready());
    for (int i = 0; i < key_buffer_size; ++i) EXPECT_EQ(con_read_key(), 'a' + i);
    // Keys added after attach_scripted still arrive, so the attached Script must stay alive while
    // the console is in use.
    s.keys("z");
    EXPECT_EQ(con_read_key(), 'z');  // the dropped '*' never arrives
}

TEST(Console, HeapBlocksCanBeRefused) {
    Script s;
    attach_scripted(s);
    void *block = heap_block(21);
    ASSERT_NE(block, nullptr);
    heap_release(block);
    pc_refuse_heap(true);
    EXPECT_EQ(heap_block(21), nullptr);
}
