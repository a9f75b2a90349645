#include "term/term_host.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>

#include "term/keys.h"
#include "term/tty.h"

namespace {

// A lone Escape is the key after this long without a following byte; a
// sequence that has begun gets longer, as a slow link may split it.
constexpr int escape_wait_ms = 50;
constexpr int sequence_wait_ms = 500;
constexpr size_t most_pending_input = 4096;

struct HostRoom {
    RenderStyle style;
    TermView view;
    bool shown = false;      // a frame of the PC is on the terminal
    uint32_t shown_version = 0;
    bool repaint = true;     // the terminal's screen is unknown
    int cols = 80, rows = 25;
    std::string input;       // bytes read and not yet decoded
    int64_t input_at_ms = 0;  // when the newest of them came
    std::deque<Keystroke> keys;  // decoded, waiting for room in the keyboard buffer
    int64_t clock_second = -1;   // the second read_clock last gave
    uint8_t erase = 0x7F;
};

HostRoom room;

int64_t now_ms(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool too_small() { return room.cols < screen_cols || room.rows < screen_rows; }

void take_events() {
    TtyEvents e = tty_take_events();
    if (e.resumed) tty_enter();
    if (e.resized || e.resumed) {
        tty_size(&room.cols, &room.rows);
        room.repaint = true;
    }
}

// Shows the PC when something it shows has changed, or the notice in a
// terminal too small for it.
void present() {
    take_events();
    const PcState &pc = pc_state();
    if (too_small()) {
        if (room.repaint) tty_write(render_notice(room.cols, room.rows, &room.view));
        room.repaint = false;
        room.shown = false;
        return;
    }
    if (room.shown && !room.repaint && pc.version == room.shown_version) return;
    if (room.repaint) room.view.valid = false;
    std::string frame = render_frame(pc, &room.view, room.style);
    room.shown = true;
    room.repaint = false;
    room.shown_version = pc.version;
    if (!frame.empty()) tty_write(frame);
}

int settle_wait() { return room.input == "\x1b" ? escape_wait_ms : sequence_wait_ms; }

void decode_input() {
    int64_t quiet = now_ms(CLOCK_MONOTONIC) - room.input_at_ms;
    bool settled = quiet >= settle_wait() || room.input.size() > most_pending_input;
    while (!room.input.empty()) {
        Decoded d = decode_key(room.input, settled, room.erase);
        if (d.used == 0) break;
        if (d.has_key) room.keys.push_back(d.key);
        room.input.erase(0, size_t(d.used));
    }
}

// Keystrokes move into the keyboard buffer while it has room; the rest wait.
void deliver_keys() {
    while (!room.keys.empty() && pc_push_key(room.keys.front())) room.keys.pop_front();
}

// Reads for at most timeout_ms, shortened while a sequence waits to settle.
void pump(int timeout_ms) {
    if (!room.input.empty()) {
        int64_t left = room.input_at_ms + settle_wait() - now_ms(CLOCK_MONOTONIC);
        int settle_in = left > 0 ? int(left) : 0;
        if (timeout_ms < 0 || settle_in < timeout_ms) timeout_ms = settle_in;
    }
    if (tty_read(&room.input, timeout_ms)) room.input_at_ms = now_ms(CLOCK_MONOTONIC);
    decode_input();
    deliver_keys();
}

int64_t wall_second() { return now_ms(CLOCK_REALTIME) / 1000; }

int ms_to_next_second() { return int(1000 - now_ms(CLOCK_REALTIME) % 1000); }

void host_wait(Wait how) {
    present();
    pump(0);
    if (how == Wait::poll) return;
    while (pc_state().key_count == 0) {
        // The second is the only change of the clock the program can see.
        if (how == Wait::tick && wall_second() != room.clock_second) return;
        pump(how == Wait::tick ? ms_to_next_second() : -1);
        present();  // a resize or a return from suspension repaints while waiting
    }
}

void host_clock(HostTime *out) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    *out = HostTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min,         local.tm_sec,     int(ts.tv_nsec / 10000000), int64_t(ts.tv_sec)};
    room.clock_second = ts.tv_sec;
}

// The error stream gets the line only when it is not the terminal we draw
// on, where the console has already shown it.
void host_error_line(const char *text) {
    struct stat err {}, out {};
    bool same = isatty(STDERR_FILENO) && fstat(STDERR_FILENO, &err) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
                err.st_rdev == out.st_rdev;
    if (same) return;
    // A failed write has nowhere left to be reported.
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
}

constexpr Host host = {host_wait, host_clock, host_error_line};

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Terminals known to take 24-bit colour whatever COLORTERM says.
constexpr std::string_view truecolor_terms[] = {"xterm-direct", "xterm-kitty", "alacritty", "foot",
                                                "wezterm",      "xterm-ghostty", "contour", "iterm2"};

}  // namespace

RenderStyle style_for(const char *term_env, const char *colorterm_env, const char *tmux_env, const char *sty_env) {
    std::string_view term = term_env ? term_env : "", colorterm = colorterm_env ? colorterm_env : "";
    RenderStyle style;
    style.linux_console = starts_with(term, "linux");
    // GNU screen erases in the default background; tmux, which may call
    // itself screen too, in the current one.
    bool tmux = tmux_env && *tmux_env, gnu_screen = sty_env && *sty_env;
    style.erase_in_colour = !starts_with(term, "screen") || (tmux && !gnu_screen);
    style.depth = ColorDepth::ansi16;
    if (term.find("256col") != std::string_view::npos) style.depth = ColorDepth::palette256;
    for (std::string_view t : truecolor_terms)
        if (starts_with(term, t)) style.depth = ColorDepth::truecolor;
    if (term.find("-direct") != std::string_view::npos) style.depth = ColorDepth::truecolor;
    if (colorterm == "truecolor" || colorterm == "24bit") style.depth = ColorDepth::truecolor;
    return style;
}

bool term_host_open(std::string *why) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        *why = "standardni vstup i vystup musi byt terminal";
        return false;
    }
    const char *term = std::getenv("TERM");
    if (!term || !*term) {
        *why = "neni nastavena promenna TERM, typ terminalu neni znam";
        return false;
    }
    if (std::strcmp(term, "dumb") == 0) {
        *why = "terminal TERM=dumb neumi celoobrazovkovy rezim";
        return false;
    }
    room = HostRoom{};
    tzset();  // the local time zone, read once
    room.style = style_for(term, std::getenv("COLORTERM"), std::getenv("TMUX"), std::getenv("STY"));
    tty_open(room.style.linux_console);
    room.erase = tty_erase_char();
    tty_size(&room.cols, &room.rows);
    return true;
}

const Host *term_host() { return &host; }

void term_host_close() {
    std::string after;
    // Without an alternate screen (the Linux console) the program's screen
    // is still there: the banner replaces it.
    if (room.style.linux_console) after += "\x1b[H\x1b[2J";
    after += render_banner(pc_state(), room.style.depth);
    after += "\x1b[0m";
    tty_close(after);
}
