#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/saver.h"
#include "screen/console.h"
#include "screen/draw.h"
#include "screen/status.h"
#include "support/script.h"

namespace {

const std::string title_shown = "Kalkulacka civky LC v1.1";
const std::string alternate_shown = "Navrh jednovrstve civky";

// The seed whose first value is `value`, if the generator has one.
std::optional<uint16_t> seed_yielding(int value) {
    for (int seed = 0; seed <= 0xFFFF; ++seed) {
        random_seed(uint16_t(seed));
        if (random_next() == value) return uint16_t(seed);
    }
    return std::nullopt;
}

// The display as run_calculator leaves it before its first drawing, for
// tests that call the saver alone.
void start_display(Script &s) {
    attach_scripted(s);
    program_texts.title = title_text;
    begin_display(1, 1);
}

using Picture = std::vector<Cell>;  // rows 1-24, the saver's part of the screen

Picture picture(const PcState &pc) { return Picture(&pc.cells[0][0], &pc.cells[24][0]); }

bool is_black(const Picture &p) {
    return std::all_of(p.begin(), p.end(), [](const Cell &c) { return c == Cell{' ', 0x0E}; });
}

struct Place {
    int col = 0, row = 0;
};

// Where the text stands on rows 1-24; 0, 0 when it does not.
Place find_text(const PcState &pc, const std::string &text) {
    for (int row = 1; row <= 24; ++row) {
        size_t col = screen_text(pc, 1, row).find(text);
        if (col != std::string::npos) return {int(col) + 1, row};
    }
    return {};
}

// One move's picture: both texts inside their ranges in one colour from 9 to
// 14, nothing else on rows 1-24, and the status line whole.
struct MoveSeen {
    Place title, alternate;
    uint8_t colour = 0;
};

MoveSeen check_picture(const PcState &pc) {
    MoveSeen seen{find_text(pc, title_shown), find_text(pc, alternate_shown)};
    const Place &t = seen.title, &a = seen.alternate;
    EXPECT_TRUE(t.row >= 2 && t.row <= 13 && t.col >= 2 && t.col <= 54) << t.col << "," << t.row;
    EXPECT_TRUE(a.row >= 14 && a.row <= 24 && a.col >= 2 && a.col <= 56) << a.col << "," << a.row;
    if (t.row == 0 || a.row == 0) return seen;
    seen.colour = attr_at(pc, t.col, t.row);
    EXPECT_TRUE(seen.colour >= 0x09 && seen.colour <= 0x0E) << int(seen.colour);
    // Blank out both texts; what is left must be blank cells.
    Picture rest = picture(pc);
    auto clear_text = [&](Place p, size_t len) {
        for (size_t i = 0; i < len; ++i) {
            Cell &c = rest[size_t(p.row - 1) * 80 + size_t(p.col - 1) + i];
            EXPECT_EQ(c.attr, seen.colour);
            c = Cell{' ', 0};
        }
    };
    clear_text(t, title_shown.size());
    clear_text(a, alternate_shown.size());
    for (const Cell &c : rest) EXPECT_EQ(c.ch, ' ');
    EXPECT_EQ(screen_text(pc, 1, 25, 20), " Kalkulacka civky LC");
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(attr_at(pc, col, 25), 0x0F);
    EXPECT_EQ(pc.palette[15], 0x30);
    return seen;
}

}  // namespace

TEST(RandomBelow, ScalesTheGeneratorsValue) {
    Script s;
    attach_scripted(s);
    std::optional<uint16_t> top = seed_yielding(32767), zero = seed_yielding(0);
    ASSERT_TRUE(top && zero);
    struct Case {
        uint16_t seed;
        int16_t n, expected;
    } cases[] = {
        {*top, 1, 0},
        {*top, 55, 54},  // 32767 * 55 needs more than 16 bits
        {*top, 6, 5},
        {*top, 53, 52},
        {*top, 32767, 32766},
        {*top, -55, -54},  // truncated toward zero
        {*zero, 55, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        random_seed(c.seed);
        EXPECT_EQ(random_below(c.n), c.expected);
    }
    seed_random();
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(random_below(1), 0);
}

// The seed is the low 16 bits of the calendar time: runs 65536 seconds apart
// show the same pictures, runs two seconds apart other ones.
TEST(ScreenSaver, SeededFromTheCalendarTime) {
    auto first_picture = [](ClockTime start) {
        Picture seen;
        Script s(start);
        s.keys("*").idle(1).check([&](const PcState &pc) { seen = picture(pc); });
        s.keys("x").quit();
        EXPECT_EQ(run_scripted(s), 0);
        return seen;
    };
    Picture at = first_picture({2024, 3, 7, 9, 41, 7});
    EXPECT_EQ(first_picture({2024, 3, 8, 3, 53, 23}), at);  // 18:12:16 later
    EXPECT_NE(first_picture({2024, 3, 7, 9, 41, 9}), at);
}

// Picked so that the first move puts the alternate text on row 24 from
// column 54: the second move's eraser runs from there past column 80 into
// the start of the status line.
TEST(ScreenSaver, FirstMovesAndTheWipeIntoTheStatusLine) {
    Script s({2024, 3, 7, 9, 38, 35});
    s.keys("*").check([](const PcState &pc) {
        EXPECT_TRUE(is_black(picture(pc)));
        EXPECT_EQ(pc.palette[15], 0x30);
        EXPECT_EQ(screen_text(pc, 1, 25, 20), " Kalkulacka civky LC");
    });
    // The first move's wipes have no places yet: 26 and 32 blanks at the
    // cursor on row 1, in the clearing's yellow on black, so nothing shows.
    s.idle(1).check([](const PcState &pc) {
        MoveSeen seen = check_picture(pc);
        ASSERT_EQ(seen.alternate.row, 24) << "the seed moved: pick another start time";
        ASSERT_EQ(seen.alternate.col, 54);
        EXPECT_EQ(seen.title.col, 52);
        EXPECT_EQ(seen.title.row, 5);
    });
    s.check_screen("saver_first_move");
    // The old places are left blank in the old colour; the eraser's 5 blanks
    // on row 25 are gone under the status line drawn again.
    s.idle(2).check([](const PcState &pc) {
        check_picture(pc);
        for (int col = 54; col <= 80; ++col) EXPECT_EQ(attr_at(pc, col, 24), 0x0A) << col;
    });
    s.check_screen("saver_wipe_into_status");
    s.keys("x").quit();
    EXPECT_EQ(run_scripted(s), 0);
}

// A move on every change to an even second, 58 to 00 included, and none on
// the odd ones.
TEST(ScreenSaver, MovesOnEvenSecondsOnly) {
    Script s({2024, 3, 7, 9, 41, 57});
    std::vector<Picture> pictures;
    auto keep = [&](const PcState &pc) { pictures.push_back(picture(pc)); };
    s.keys("*").check(keep);
    for (int i = 0; i < 6; ++i) s.idle(1).check(keep);  // 58, 59, 00, 01, 02, 03
    s.keys("x").quit();
    EXPECT_EQ(run_scripted(s), 0);
    ASSERT_EQ(pictures.size(), 7u);
    EXPECT_TRUE(is_black(pictures[0]));
    const bool moved[] = {true, false, true, false, true, false};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(pictures[i + 1] != pictures[i], moved[i]) << i;
}

// Many moves: every picture is whole, and the places and colours cover the
// ranges to their ends, and no further.
TEST(ScreenSaver, PlacesAndColoursCoverTheirRanges) {
    Script s({2024, 3, 7, 9, 41, 7});
    std::set<int> colours, title_rows, title_cols, alt_rows, alt_cols;
    s.keys("*");
    for (int i = 0; i < 600; ++i)
        s.idle(2).check([&](const PcState &pc) {
            MoveSeen seen = check_picture(pc);
            colours.insert(seen.colour);
            title_rows.insert(seen.title.row);
            title_cols.insert(seen.title.col);
            alt_rows.insert(seen.alternate.row);
            alt_cols.insert(seen.alternate.col);
        });
    s.keys("x").quit();
    EXPECT_EQ(run_scripted(s), 0);
    auto span = [](const std::set<int> &v) { return std::make_pair(*v.begin(), *v.rbegin()); };
    EXPECT_EQ(colours.size(), 6u);
    EXPECT_EQ(span(title_rows), std::make_pair(2, 13));
    EXPECT_EQ(span(title_cols), std::make_pair(2, 54));
    EXPECT_EQ(span(alt_rows), std::make_pair(14, 24));
    EXPECT_EQ(span(alt_cols), std::make_pair(2, 56));
}

// The saver's first pass makes a move at once when the second changed to an
// even value after the command loop last read the clock.
TEST(ScreenSaver, FirstPassMovesOnlyOnANewEvenSecond) {
    struct Case {
        int loop_second, clock_second;
        bool moves;
    } cases[] = {{7, 8, true}, {8, 8, false}, {6, 7, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loop_second);
        Script s({2024, 3, 7, 9, 41, c.clock_second});
        bool checked = false;
        s.check([&](const PcState &pc) {
            EXPECT_EQ(find_text(pc, title_shown).row != 0, c.moves);
            EXPECT_EQ(is_black(picture(pc)), !c.moves);
            checked = true;
        });
        s.keys("x");
        start_display(s);
        status_clock.seconds = uint8_t(c.loop_second);
        run_screen_saver();
        EXPECT_TRUE(checked);
    }
}

// A key already waiting ends the saver on its first pass, after the clearing;
// the key is taken whole and colour 15 is white again.
TEST(ScreenSaver, KeyWaitingEndsItAtOnce) {
    const Keystroke keys[] = {{0, 'x'}, {0, 27}, {0x1B, 0}};  // x, Escape, Alt+]
    for (const Keystroke &k : keys) {
        SCOPED_TRACE(int(k.ch));
        Script s;
        start_display(s);
        pc_push_key(k);
        run_screen_saver();
        const PcState &pc = pc_state();
        EXPECT_TRUE(is_black(picture(pc)));
        EXPECT_EQ(pc.key_count, 0);
        EXPECT_EQ(pc.pending_scan, -1);
        EXPECT_EQ(pc.palette[15], 0x3F);
        EXPECT_EQ(current_colors().background, 0);
        EXPECT_EQ(current_colors().foreground, 14);  // no move was made
    }
}

// The key that ends the saver does nothing more: neither Escape nor Alt+],
// whose scan code is Escape's code, ends the program; the main screen comes
// back as it was.
TEST(ScreenSaver, EndingKeyOnlyEndsTheSaver) {
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        Script s;
        s.check_screen("main_defaults").keys("*");
        if (extended)
            s.extended(0x1B);
        else
            s.keys("\x1b");
        s.check_screen("main_defaults").quit();
        EXPECT_EQ(run_scripted(s), 0);
        EXPECT_EQ(s.next_action, s.actions.size());  // the program did not quit early
    }
}

// 30 counted changes of the second without a key put '*' into the keyboard
// buffer; the saver runs until a key, the main screen comes back, and the
// count starts afresh.
TEST(ScreenSaver, StartsAfterThirtyIdleSeconds) {
    Script s({2024, 3, 7, 9, 41, 7});
    Picture main_screen;
    auto on_main = [&](const PcState &pc) {
        EXPECT_EQ(picture(pc), main_screen);
        EXPECT_EQ(pc.palette[15], 0x3F);
    };
    auto in_saver = [](const PcState &pc) {
        EXPECT_TRUE(is_black(picture(pc)));
        EXPECT_EQ(pc.palette[15], 0x30);
        EXPECT_EQ(pc.key_count, 0);
    };
    s.check([&](const PcState &pc) { main_screen = picture(pc); });
    // The first pass counts 07 at once (the count's last second starts at
    // 0), so the 30th change is 36.
    s.idle(28).check(on_main);  // 9:41:35, 29 counted
    s.idle(1).check(in_saver);  // 9:41:36
    s.idle(2).check([](const PcState &pc) { EXPECT_NE(find_text(pc, title_shown).row, 0); });
    // After the saver the first pass counts 38 at once: the 30th is 9:42:07.
    s.keys("x").check(on_main);
    s.idle(28).check(on_main);
    s.idle(1).check(in_saver);
    s.keys("x").check(on_main).quit();
    EXPECT_EQ(run_scripted(s), 0);
    EXPECT_EQ(s.next_action, s.actions.size());
}
