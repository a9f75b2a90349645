// civka in tmux, run as a user would: keys from send-keys, the screen from
// capture-pane, and the tty's settings from stty before and after.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

double now_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string run_output(const std::string &cmd) {
    std::string out;
    if (std::FILE *p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// One tmux server of our own with one 80x25 pane running a shell script
// that records the settings, runs civka in the foreground and records its
// status and the settings after it.
class TmuxPane {
  public:
    TmuxPane() {
        static int n = 0;
        dir = testing::TempDir() + "/civka_tmux_" + std::to_string(getpid()) + "_" + std::to_string(n++);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/run.sh") << "stty -g > " << dir << "/before\n"
                                       << "sh -c 'ulimit -c 0; echo $$ > " << dir << "/pid; exec \"$0\"' " << CIVKA_BINARY
                                       << "\necho $? > " << dir << "/status.tmp\n"
                                       << "stty -g > " << dir << "/after\n"
                                       << "mv " << dir << "/status.tmp " << dir << "/status\n"
                                       << "exec sleep 600\n";
        tmux("-f /dev/null start-server \\; set -s escape-time 0 \\; set -g status off \\; "
             "new-session -d -s t -x 80 -y 25 -e TERM=tmux-256color -e COLORTERM=truecolor 'sh " + dir + "/run.sh'");
    }
    ~TmuxPane() {
        tmux("kill-server");
        std::filesystem::remove_all(dir);
    }

    int tmux(const std::string &args) const {
        return std::system(("tmux -S " + dir + "/sock " + args + " >/dev/null 2>&1").c_str());
    }
    std::string capture() const { return run_output("tmux -S " + dir + "/sock capture-pane -p -t t"); }
    std::string cursor() const {
        return run_output("tmux -S " + dir + "/sock display -p -t t '#{cursor_x} #{cursor_y} #{cursor_flag}'");
    }

    // Until the pane shows `text` and three captures in a row agree.
    bool wait_for_text(const std::string &text, double limit_s = 10) const {
        double end = now_s() + limit_s;
        std::string last;
        int same = 0;
        while (now_s() < end) {
            std::string c = capture();
            same = c == last ? same + 1 : 0;
            last = c;
            if (c.find(text) != std::string::npos && same >= 2) return true;
            poll_pause();
        }
        return false;
    }
    bool wait_for_file(const std::string &name, double limit_s = 10) const {
        double end = now_s() + limit_s;
        while (now_s() < end) {
            if (std::filesystem::exists(dir + "/" + name)) return true;
            poll_pause();
        }
        return false;
    }
    std::string file(const std::string &name) const { return slurp(dir + "/" + name); }

    std::string dir;

  private:
    static void poll_pause() {
        timespec ts{0, 20 * 1000 * 1000};
        nanosleep(&ts, nullptr);
    }
};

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
