/*
 * Draws frames, rules, fills and texts on a scripted PC, then compares the cells, attributes and
 * cursor they leave. In each test start brings up the display before the first drawing call, and
 * where set_colors follows, it picks the attribute of what is drawn next. Reads often take in a
 * cell on either side of a shape, so that drawing beyond its edges shows as well.
 */
#include <gtest/gtest.h>

#include "display/display.h"
#include "screen/console.h"
#include "screen/draw.h"
#include "support/script.h"

namespace {

void start(Script &s) {
    attach_scripted(s);
    // The title has to be in place before a test passes program_texts.title to open_screen.
    program_texts.title = title_text;
    begin_display(1, 1);
}

std::string repeated(char c, int n) { return std::string(size_t(n), c); }

}  // namespace

TEST(Draw, DoubleFrameOfTheQuitBox) {
    Script s;
    start(s);
    set_colors(0, 7, 1);
    fill_area('.', 27, 54, 12, 16);
    set_colors(8, 15, 0);
    // Columns 26 to 55 make 30 cells: two corners and 28 between them. The dots filled in before
    // occupy just the inside, so a frame that cleared or recoloured it would be noticed. The
    // attribute is background * 16 + foreground, here 8 * 16 + 15 = 0x8F.
    draw_frame(2, 26, 55, 11, 17);
    const PcState &pc = pc_state();
    EXPECT_EQ(screen_text(pc, 26, 11, 30), "\xC9" + repeated('\xCD', 28) + "\xBB");
    EXPECT_EQ(screen_text(pc, 26, 17, 30), "\xC8" + repeated('\xCD', 28) + "\xBC");
    for (int row = 12; row <= 16; ++row) {
        EXPECT_EQ(screen_text(pc, 26, row, 30), "\xBA" + repeated('.', 28) + "\xBA");
        EXPECT_EQ(attr_at(pc, 27, row), 0x07);  // the inside is not touched
        EXPECT_EQ(attr_at(pc, 55, row), 0x8F);
    }
    EXPECT_EQ(con_where_x(), 56);
    EXPECT_EQ(con_where_y(), 17);
}

TEST(Draw, StylesRulesAndFills) {
    Script s;
    start(s);
    set_colors(0, 7, 1);
    draw_frame(4, 2, 5, 2, 4);
    draw_frame(3, 10, 11, 2, 3);
    draw_frame(5, 20, 22, 2, 4);
    // Both end columns belong to the rule: 77 - 4 + 1 = 74 cells.
    draw_rule(1, 4, 77, 14);
    fill_area('#', 40, 40, 20, 20);
    const PcState &pc = pc_state();
    EXPECT_EQ(screen_text(pc, 1, 2, 6), " +--+ ");
    EXPECT_EQ(screen_text(pc, 1, 3, 6), " |  | ");
    EXPECT_EQ(screen_text(pc, 1, 4, 6), " +--+ ");
    EXPECT_EQ(screen_text(pc, 10, 2, 2), "\xDB\xDB");
    EXPECT_EQ(screen_text(pc, 10, 3, 2), "\xDB\xDB");
    EXPECT_EQ(screen_text(pc, 3, 14, 76), " " + repeated('\xC4', 74) + " ");
    EXPECT_EQ(screen_text(pc, 39, 20, 3), " # ");
    EXPECT_EQ(screen_text(pc, 40, 19, 1), " ");
}

TEST(Draw, FrameToTheBottomRightDoesNotScroll) {
    Script s;
    start(s);
    open_screen(8, 1, program_texts.title);
    const PcState &pc = pc_state();
    // A scroll would have carried this corner off row 1 and the opposite one up from row 24.
    EXPECT_EQ(screen_text(pc, 1, 1, 1), "\xDA");
    EXPECT_EQ(screen_text(pc, 80, 24, 1), "\xD9");
    EXPECT_EQ(screen_text(pc, 31, 2, 19), "Kalkulacka civky LC");
    EXPECT_EQ(screen_text(pc, 2, 25, 19), "Kalkulacka civky LC");  // the status line
    EXPECT_EQ(con_where_x(), 50);
    EXPECT_EQ(con_where_y(), 2);
    EXPECT_EQ(pc.attr, 8 * 16 + 14);
    EXPECT_EQ(current_colors().foreground, 14);
}

TEST(Draw, CentredTextAndBlanks) {
    Script s;
    start(s);
    set_colors(8, 15, 1);
    // The starting column agrees with 40 - length / 2 in whole numbers: 31 characters start in
    // column 25, 17 in column 32, and an empty text just leaves the cursor in column 40.
    put_centered(16, "Zmena prumeru civky ......... P");
    EXPECT_EQ(screen_text(pc_state(), 25, 16, 31), "Zmena prumeru civky ......... P");
    put_centered(5, "OPRAVDU UKONCIT ?");
    EXPECT_EQ(screen_text(pc_state(), 32, 5, 17), "OPRAVDU UKONCIT ?");
    put_centered(7, "");
    EXPECT_EQ(con_where_x(), 40);
    EXPECT_EQ(con_where_y(), 7);
    con_goto(3, 9);
    put_blanks(4);
    EXPECT_EQ(con_where_x(), 7);
}

// A count below 1 writes nothing and leaves the status line alone, even when
// the clock has moved on.
TEST(Draw, NoBlanksNoStatusLine) {
    Script s;
    s.idle(1).check([](const PcState &) {
        uint32_t version = pc_state().version;
        put_blanks(0);
        put_blanks(-3);
        EXPECT_EQ(pc_state().version, version);
        put_text(0, 0, "");
        EXPECT_EQ(screen_text(pc_state(), 72, 25, 8), " 9:41:07");
        // A single blank is enough to bring the status line up to the clock, from 9:41:07 to
        // 9:41:08.
        put_blanks(1);
        EXPECT_EQ(screen_text(pc_state(), 72, 25, 8), " 9:41:08");
    });
    start(s);
    set_colors(0, 7, 1);
    con_key_ready();
    // The script holds an idle second and a check but no key, so the read has nothing to return
    // and ends by throwing.
    EXPECT_THROW(con_read_key(), ScriptRanOut);
}
