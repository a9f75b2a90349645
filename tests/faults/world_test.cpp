// Faults of the world met through the scripted host: a heap that refuses, a
// clock that jumps backwards, and a whole run that must give back what it took.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/calculator.h"
#include "screen/console.h"
#include "support/script.h"

namespace {

constexpr uint8_t ctrl_delete = 147, end_key = 79, f1 = 59;

bool saver_running(const PcState &pc) { return pc.palette[15] == 0x30; }

std::string rows_1_to_24(const PcState &pc) {
    std::string text;
    for (int row = 1; row <= 24; ++row) text += screen_text(pc, 1, row);
    return text;
}

}  // namespace

// Edits, a refusal, a cancel, the saver and the quit: afterwards the program
// holds no heap block, so the heap grants a new one; LeakSanitizer, where the
// tests run under it, sees the rest.
TEST(WholeRun, GivesBackTheEditorsCopyOnEveryPath) {
    Script s;
    s.keys("P").extended(ctrl_delete).keys("12\r");         // accepted
    s.keys("D").extended(ctrl_delete).keys("0\r");          // refused: drawn again
    s.keys("\x1b").extended(ctrl_delete).keys("4\r");       // Escape brings back "0"; then 4
    s.keys("Z5\x1b");                                       // cancelled on the first attempt
    s.keys("*").idle(3).extended(f1);                       // the saver, ended by a key
    s.idle(31).keys("x");                                   // the saver by the idle count
    s.check([](const PcState &pc) { EXPECT_FALSE(saver_running(pc)); });
    s.quit();
    ASSERT_EQ(run_scripted(s), 0);
    EXPECT_STREQ(parameters.diameter.text, "12");
    EXPECT_STREQ(parameters.length.text, "4");
    EXPECT_STREQ(parameters.turns.text, "4");
    void *block = heap_block(64);
    EXPECT_NE(block, nullptr) << "a heap block was still held when the program ended";
    heap_release(block);
}

// Without its saved copy the editor cannot undo: Escape keeps the edit, which
// is judged like any other. Once the heap grants again, Escape undoes again.
TEST(HeapRefusal, EscapeKeepsTheEditUntilTheHeapComesBack) {
    Script s;
    s.refuse_heap(true).keys("P9\x1b");
    s.check([](const PcState &pc) {
        EXPECT_EQ(screen_text(pc, 29, 4, 6), "8.19mm");
        EXPECT_EQ(pc.cursor_start, 31);
        EXPECT_EQ(pc.cursor_end, 16);
    });
    s.refuse_heap(false).keys("P5\x1b");
    s.check([](const PcState &pc) { EXPECT_EQ(screen_text(pc, 29, 4, 6), "8.19mm"); });
    // Refused in the middle of a dialog that is asked again: the zero stays.
    s.keys("D").extended(ctrl_delete).keys("0\r").refuse_heap(true).keys("\x1b");
    s.check([](const PcState &pc) { EXPECT_EQ(pc.cells[15][4], (Cell{0xC9, 0x4F})); });
    s.refuse_heap(false).extended(end_key).keys("\b6\r").quit();
    ASSERT_EQ(run_scripted(s), 0);
    EXPECT_FLOAT_EQ(parameters.diameter.value, 8.19f);
    EXPECT_STREQ(parameters.length.text, "6");
}

// The idle count follows changes of the second, so a clock set back an hour
// neither starts the saver at once nor holds it off for that hour.
TEST(ClockBackwards, DuringTheIdleCountTheSaverStillComes) {
    Script s;  // 09:41:07
    s.idle(20).set_clock({2024, 3, 7, 8, 41, 33});
    s.check([](const PcState &pc) {
        EXPECT_FALSE(saver_running(pc));
        EXPECT_EQ(screen_text(pc, 72, 25, 8), " 8:41:33");
    });
    s.idle(31);
    s.check([](const PcState &pc) { EXPECT_TRUE(saver_running(pc)); });
    s.keys("x").quit();
    EXPECT_EQ(run_scripted(s), 0);
}

// The saver moves on every even second, whichever way the clock went.
TEST(ClockBackwards, DuringTheSaverTheMovesGoOn) {
    std::vector<std::string> pictures;
    auto take = [&pictures](const PcState &pc) {
        EXPECT_TRUE(saver_running(pc));
        pictures.push_back(rows_1_to_24(pc));
    };
    Script s;
    s.keys("*").idle(3).check(take);
    s.set_clock({2023, 12, 31, 23, 59, 57}).idle(1).check(take);
    s.check([](const PcState &pc) { EXPECT_EQ(screen_text(pc, 72, 25, 8), "23:59:58"); });
    s.idle(3).check(take);  // across midnight into the new year
    s.check([](const PcState &pc) { EXPECT_EQ(screen_text(pc, 72, 25, 8), " 0:00:01"); });
    s.keys("x").quit();
    ASSERT_EQ(run_scripted(s), 0);
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_NE(pictures[0], pictures[1]) << "no move after the clock went back";
    EXPECT_NE(pictures[1], pictures[2]) << "no move across midnight";
}
