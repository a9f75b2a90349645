/*
 * Runs tmux through shell commands and looks at it from outside. The constructor writes a script
 * into a fresh directory and starts a server whose pane runs it; the tests then send keys with
 * tmux() and poll the screen or the files the script leaves. The socket lies in the same
 * directory, so each pane has a server to itself.
 */
#include "term/tmux_pane.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

double now_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void poll_pause() {
    timespec ts{0, 20 * 1000 * 1000};
    nanosleep(&ts, nullptr);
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

}  // namespace

std::string TmuxPane::civka_run(const std::string &dir) {
    // exec keeps the process id, so the number in pid is civka's own and can be signalled. status
    // is moved into place last, so once it exists the settings in after are complete. The closing
    // sleep keeps the pane open for captures.
    return "stty -g > " + dir + "/before\n" + "sh -c 'ulimit -c 0; echo $$ > " + dir + "/pid; exec \"$0\"' " +
           CIVKA_BINARY + "\necho $? > " + dir + "/status.tmp\n" + "stty -g > " + dir + "/after\n" + "mv " + dir +
           "/status.tmp " + dir + "/status\n" + "exec sleep 600\n";
}

TmuxPane::TmuxPane(Script script) {
    // Process id and counter together keep directories apart, within one test program and between
    // several running at once.
    static int n = 0;
    dir = testing::TempDir() + "/civka_tmux_" + std::to_string(getpid()) + "_" + std::to_string(n++);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/run.sh") << script(dir);
    tmux("-f /dev/null start-server \\; set -s escape-time 0 \\; set -g status off \\; "
         "new-session -d -s t -x 80 -y 25 -e TERM=tmux-256color -e COLORTERM=truecolor 'sh " + dir + "/run.sh'");
}

TmuxPane::~TmuxPane() {
    // The server is reached through the socket in dir, so it must be stopped before dir is
    // removed.
    tmux("kill-server");
    std::filesystem::remove_all(dir);
}

int TmuxPane::tmux(const std::string &args) const {
    return std::system(("tmux -S " + dir + "/sock " + args + " >/dev/null 2>&1").c_str());
}

std::string TmuxPane::capture() const { return run_output("tmux -S " + dir + "/sock capture-pane -p -t t"); }

std::string TmuxPane::capture_with_colours() const {
    return run_output("tmux -S " + dir + "/sock capture-pane -p -e -t t");
}

std::string TmuxPane::cursor() const {
    return run_output("tmux -S " + dir + "/sock display -p -t t '#{cursor_x} #{cursor_y} #{cursor_flag}'");
}

bool TmuxPane::wait_for_text(const std::string &text, double limit_s) const {
    double end = now_s() + limit_s;
    std::string last;
    int same = 0;
    while (now_s() < end) {
        std::string c = capture();
        // For captures A, B, B, B the count goes 0, 0, 1, 2, and a half-drawn screen is not
        // accepted.
        same = c == last ? same + 1 : 0;
        last = c;
        if (c.find(text) != std::string::npos && same >= 2) return true;
        poll_pause();
    }
    return false;
}

bool TmuxPane::wait_for_file(const std::string &name, double limit_s) const {
    double end = now_s() + limit_s;
    while (now_s() < end) {
        if (std::filesystem::exists(dir + "/" + name)) return true;
        poll_pause();
    }
    return false;
}

std::string TmuxPane::file(const std::string &name) const { return slurp(dir + "/" + name); }
