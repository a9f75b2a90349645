/*
 * Runs the program from a script and checks the main screen before any edit.
 */
#include <gtest/gtest.h>

#include "support/script.h"

TEST(MainScreen, ShowsDefaultsAndResults) {
    Script s;
    // Queued here and called later, during run_scripted.
    s.check([](const PcState &pc) {
        EXPECT_EQ(screen_text(pc, 29, 4, 5), "8.1mm");
        EXPECT_EQ(screen_text(pc, 38, 12, 13), "145.176468MHz");
    });
    s.check_screen("main_defaults").quit();
    EXPECT_EQ(run_scripted(s), 0);
}
