/*
 * Checks row 25 of the in-memory screen, where the title, the date or the alternate text, and the
 * time stand. Two tests run the whole program under a Script, whose idle steps move the virtual
 * clock and whose checks read the row during a wait. The others only attach the scripted host,
 * begin the display themselves and call single operations, so the clock stands still in them.
 */
#include <gtest/gtest.h>

#include "display/display.h"
#include "screen/console.h"
#include "screen/draw.h"
#include "screen/status.h"
#include "support/script.h"

namespace {

std::string status_row(const PcState &pc) { return screen_text(pc, 1, 25, 80); }

// The text may have at most 80 characters: with more, 80 - size() wraps round to a huge count. The
// rows below have 79, so one blank is added.
std::string padded(std::string text) { return text + std::string(80 - text.size(), ' '); }

}  // namespace

TEST(StatusLine, FormatsOfDateAndTime) {
    struct Case {
        ClockTime at;
        const char *row;
    } cases[] = {
        {{2024, 3, 7, 9, 41, 7},
         " Kalkulacka civky LC                        Dnes je 7.brezna 2024       9:41:07"},
        {{1999, 12, 31, 23, 59, 59},
         " Kalkulacka civky LC                        Dnes je 31.prosince 1999   23:59:59"},
        {{2026, 1, 1, 0, 0, 1},
         " Kalkulacka civky LC                        Dnes je 1.ledna 2026        0:00:01"},
        {{2026, 11, 30, 10, 5, 3},
         " Kalkulacka civky LC                        Dnes je 30.listopadu 2026  10:05:03"},
        // Every fifth second shows the alternate text in place of the date.
        {{2024, 3, 7, 9, 41, 55},
         " Kalkulacka civky LC                        Navrh jednovrstve civky     9:41:55"},
        {{2024, 3, 7, 9, 41, 0},
         " Kalkulacka civky LC                        Navrh jednovrstve civky     9:41:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        Script s(c.at);
        s.check([&](const PcState &pc) {
            EXPECT_EQ(status_row(pc), padded(c.row));
            for (int col = 1; col <= 80; ++col) EXPECT_EQ(attr_at(pc, col, 25), 0x0F);
        });
        s.quit();
        EXPECT_EQ(run_scripted(s), 0);
    }
}

TEST(StatusLine, ClockRunsWhileTheProgramWaits) {
    Script s({2024, 3, 7, 9, 41, 3});
    s.idle(1).check([](const PcState &pc) {
        EXPECT_EQ(status_row(pc), padded(" Kalkulacka civky LC                        Dnes je 7.brezna 2024       9:41:04"));
    });
    // From the date at second 4 to the alternate text at 5: nothing of the
    // longer date is left over.
    s.idle(1).check([](const PcState &pc) {
        EXPECT_EQ(status_row(pc), padded(" Kalkulacka civky LC                        Navrh jednovrstve civky     9:41:05"));
    });
    // Starting at 0:00:00.50, the 0.60 seconds end at 0:00:01.10, so the clock passes just one new
    // second and the row must show 0:00:01.
    s.set_clock({2024, 3, 8, 0, 0, 0, 50}).idle(0.6).check([](const PcState &pc) {
        EXPECT_EQ(status_row(pc), padded(" Kalkulacka civky LC                        Dnes je 8.brezna 2024       0:00:01"));
    });
    s.quit();
    EXPECT_EQ(run_scripted(s), 0);
}

TEST(StatusLine, CallerKeepsCursorAndAttribute) {
    Script s;
    // This resets the rooms, so it has to come before the display is begun.
    attach_scripted(s);
    program_texts.title = title_text;
    begin_display(1, 1);
    set_colors(8, 14, 1);
    con_goto(33, 20);
    redraw_status_line();
    const PcState &pc = pc_state();
    EXPECT_EQ(con_where_x(), 33);
    EXPECT_EQ(con_where_y(), 20);
    // The 8 and 14 given to set_colors, as the high and low half of the byte.
    EXPECT_EQ(pc.attr, 0x8E);
    EXPECT_EQ(attr_at(pc, 2, 25), 0x0F);
    EXPECT_EQ(screen_text(pc, 72, 25, 8), " 9:41:07");
}

// Within one second only the first refresh draws; a colour change always does.
TEST(StatusLine, RedrawsOnlyOnANewSecondOrAfterSetColors) {
    Script s;
    attach_scripted(s);
    program_texts.title = title_text;
    begin_display(1, 1);
    set_colors(0, 15, 1);
    // Read after set_colors, so that its own drawing is not counted as the refresh's.
    uint32_t drawn = pc_state().version;
    refresh_status_line();
    EXPECT_EQ(pc_state().version, drawn);
    EXPECT_EQ(status_clock.seconds, 7);
    set_colors(8, 14, 0);
    EXPECT_GT(pc_state().version, drawn);
}
