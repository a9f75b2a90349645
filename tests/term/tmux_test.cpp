// civka in tmux, run as a user would: keys from send-keys, the screen from
// capture-pane, and the tty's settings from stty before and after.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <string>

#include "term/tmux_pane.h"

namespace {

TEST(Tmux, RunAsAUserWouldAndGivenBackOnEveryEnd) {
    struct Case {
        const char *how;
        int signal;  // 0: Escape, then the confirming 'a'
        const char *status;
    } cases[] = {{"normal end", 0, "0\n"}, {"SIGTERM", SIGTERM, "143\n"}, {"SIGSEGV", SIGSEGV, "139\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        TmuxPane pane;
        ASSERT_TRUE(pane.wait_for_text("145.176468MHz")) << pane.capture();
        EXPECT_NE(pane.capture().find("Kalkulacka civky LC"), std::string::npos);
        EXPECT_EQ(pane.cursor().substr(pane.cursor().size() - 2), "0\n") << "cursor hidden";
        ASSERT_TRUE(pane.wait_for_file("pid"));
        if (c.signal == 0) {
            // An edit with tmux's own sequences for the editing keys: "8.1"
            // emptied, "12" typed, Home, Delete, End, Left, Right: "2".
            pane.tmux("send-keys -t t p BSpace BSpace BSpace 1 2 Home C-Left DC End Left Right F1 Enter");
            EXPECT_TRUE(pane.wait_for_text("Stredni prumer civky : 2mm ")) << pane.capture();
            EXPECT_TRUE(pane.wait_for_text("Klavesa Enter nyni zastupuje klavesu .. P")) << pane.capture();
            pane.tmux("send-keys -t t Escape a");
        } else {
            kill(std::atoi(pane.file("pid").c_str()), c.signal);
        }
        ASSERT_TRUE(pane.wait_for_file("status")) << pane.capture();
        EXPECT_EQ(pane.file("status"), c.status);
        EXPECT_EQ(pane.file("after"), pane.file("before"));
        std::string screen = pane.capture();
        EXPECT_EQ(screen.find("ZADANO"), std::string::npos) << "the alternate screen is left";
        if (c.signal == 0) {
            EXPECT_NE(screen.find("      Kalkulacka civky LC v1.1"), std::string::npos) << screen;
            EXPECT_EQ(pane.cursor(), "0 13 1\n") << "the shell continues below the banner";
        }
    }
}

}  // namespace
