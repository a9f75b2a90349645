#include <gtest/gtest.h>

#include <cstring>

#include "display/display.h"
#include "support/script.h"

TEST(ProgramTexts, UnscrambleEdgeCases) {
    Script s;
    attach_scripted(s);
    // The stored texts come out at their lengths, never shortened.
    program_texts.title = title_text;
    begin_display(1, 1);
    EXPECT_STREQ(program_texts.title, "Kalkulacka civky LC");
    EXPECT_EQ(std::strlen(program_texts.alternate_text), 23u);
    char empty[1] = "";
    EXPECT_STREQ(unscramble_text(empty), "");
    // 0x95 + 0x6B wraps to 0, so it is stored as the offset itself and comes
    // back as the same byte; a stored byte below the offset wraps.
    char edge[] = {char(0x6B), char(0x01), char(0x6C), 0};
    unscramble_text(edge);
    EXPECT_EQ(uint8_t(edge[0]), 0x95);
    EXPECT_EQ(uint8_t(edge[1]), 0x96);
    EXPECT_EQ(uint8_t(edge[2]), 0x01);
    // A second unscramble garbles.
    unscramble_text(program_texts.title);
    EXPECT_STRNE(program_texts.title, "Kalkulacka civky LC");
}

TEST(ProgramTexts, StoredFormsHoldNoPlainText) {
    Script s;
    attach_scripted(s);
    EXPECT_STRNE(title_text, "Kalkulacka civky LC");
    EXPECT_EQ(std::strlen(title_text), 19u);
    for (int i : {0, 2, 3, 5, 6}) EXPECT_EQ(std::strchr(program_texts.banner_lines[i], 'a'), nullptr);
}

TEST(Banner, ClosingBannerAndDisplayState) {
    Script s;
    s.quit();
    ASSERT_EQ(run_scripted(s), 0);
    const PcState &pc = pc_state();
    EXPECT_EQ(screen_text(pc, 1, 3, 31), "      Kalkulacka civky LC v1.1 ");
    EXPECT_EQ(screen_text(pc, 1, 5, 35), "      Navrh jednovrstve civky 1999 ");
    EXPECT_EQ(pc.cursor_col, 1);
    EXPECT_EQ(pc.cursor_row, 14);
    EXPECT_EQ(pc.cursor_start, 13);
    EXPECT_EQ(pc.cursor_end, 14);
    EXPECT_EQ(pc.attr, 7);
    EXPECT_EQ(pc.blink, 1);
    EXPECT_EQ(pc.palette, power_on_palette);
    // Row 25 is cleared and not drawn again.
    EXPECT_EQ(screen_text(pc, 1, 25, 80), std::string(80, ' '));
    expect_screen("banner", pc);
}

TEST(Banner, VersionNumbersAreShownInFull) {
    Script s;
    attach_scripted(s);
    program_texts.title = title_text;
    begin_display(1, 10);
    end_display();
    EXPECT_EQ(screen_text(pc_state(), 1, 3, 31), "      Kalkulacka civky LC v1.10");
}
