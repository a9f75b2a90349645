#pragma once
// tmux as the user's terminal: a server of our own with one 80x25 pane, no
// status line and no Escape delay, running a shell script; its screen from
// capture-pane.
#include <string>

class TmuxPane {
  public:
    // The script's text, given the pane's own directory for its files.
    using Script = std::string (*)(const std::string &dir);
    // A script that records the tty's settings, runs civka in the foreground,
    // then records its status and the settings after it.
    static std::string civka_run(const std::string &dir);

    explicit TmuxPane(Script script = civka_run);
    ~TmuxPane();
    TmuxPane(const TmuxPane &) = delete;
    TmuxPane &operator=(const TmuxPane &) = delete;

    int tmux(const std::string &args) const;
    std::string capture() const;
    // The screen with its colours as SGR, which carry from line to line;
    // blank cells at a row's end are left out, whatever their background.
    std::string capture_with_colours() const;
    std::string cursor() const;  // "x y visible\n"

    // Until the pane shows `text` and three captures in a row agree.
    bool wait_for_text(const std::string &text, double limit_s = 10) const;
    bool wait_for_file(const std::string &name, double limit_s = 10) const;
    std::string file(const std::string &name) const;

    std::string dir;
};
