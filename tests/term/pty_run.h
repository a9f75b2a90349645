#pragma once
// The real civka on a pseudo-terminal, its output played into libvterm.
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "term/vt_screen.h"

struct PtyOptions {
    std::vector<std::string> env = {"TERM=xterm-256color", "COLORTERM=truecolor"};
    int rows = screen_rows, cols = screen_cols;
    bool ignore_hangup = false;  // as nohup would start it
    std::string stderr_path;     // standard error into this file instead of the terminal
};

class PtyRun {
  public:
    explicit PtyRun(const PtyOptions &options = {});
    ~PtyRun();
    PtyRun(const PtyRun &) = delete;
    PtyRun &operator=(const PtyRun &) = delete;

    // Plays what the program writes into the screen until `done` holds;
    // false when it did not within `limit_s` seconds.
    bool pump_until(const std::function<bool()> &done, double limit_s = 10);
    void send(const std::string &bytes);
    void resize(int rows, int cols);
    // The wait status once the program has ended, or -1 if it has not
    // within the limit. Its last output is played into the screen first.
    int wait_exit(double limit_s = 10);
    bool stopped(double limit_s = 10);
    termios settings() const;
    void close_master();

    VtScreen vt;
    termios before{};    // the tty's settings before the program started
    std::string output;  // everything the program wrote
    pid_t pid = -1;  // civka's, a job in the foreground of the pty

  private:
    void read_available(int timeout_ms);
    int next_report(int timeout_ms);
    int master = -1;
    int reports = -1;  // the job's state, from the shell that runs it
    pid_t shell = -1;
    int status = -1;
};

// The settings that matter for giving a terminal back, compared as stty would.
bool same_settings(const termios &a, const termios &b);
