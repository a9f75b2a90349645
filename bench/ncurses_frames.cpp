#include "ncurses_frames.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/cp437.h"
#include "term/render.h"

namespace {

// ncurses writes to the terminal in its own time: once it says a frame is
// done, the frame's bytes have all arrived when nothing more comes for this long.
constexpr int quiet_ms = 30;

// Colour pairs made as the cells need them.
std::map<std::pair<int, int>, short> pairs;

short pair_for(const ShownCell &c) {
    std::pair<int, int> key{int(c.fg & 0xFF), int(c.bg & 0xFF)};
    auto it = pairs.find(key);
    if (it != pairs.end()) return it->second;
    short n = short(pairs.size() + 1);
    init_pair(n, short(key.first), short(key.second));
    pairs[key] = n;
    return n;
}

void paint(const PcState &pc) {
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            ShownCell sc = shown_cell(pc, pc.cells[r][c], ColorDepth::palette256);
            wchar_t text[2] = {wchar_t(cp437_glyph(sc.ch)), 0};
            cchar_t cc;
            setcchar(&cc, text, sc.blink ? A_BLINK : A_NORMAL, pair_for(sc), nullptr);
            mvwadd_wch(stdscr, r, c, &cc);  // the last cell gives ERR, and is written
        }
    CursorLook look = cursor_look(pc.cursor_start, pc.cursor_end);
    curs_set(look == CursorLook::hidden ? 0 : 1);
    wmove(stdscr, pc.cursor_row - 1, pc.cursor_col - 1);
    wnoutrefresh(stdscr);
    doupdate();
}

// The child: ncurses on the slave side, one frame each time the parent asks.
[[noreturn]] void present_frames(const std::vector<Frame> &frames, int slave, int done_fd, int go_fd) {
    std::setlocale(LC_ALL, "C.UTF-8");
    FILE *out = fdopen(slave, "w");
    FILE *in = fdopen(dup(slave), "r");
    SCREEN *screen = newterm("xterm-256color", out, in);
    if (!screen) _exit(1);
    set_term(screen);
    raw();
    noecho();
    nonl();
    start_color();
    use_default_colors();  // the reset after each update is then the shortest
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    char go;
    for (const Frame &f : frames) {
        if (read(go_fd, &go, 1) != 1) _exit(1);
        paint(f.pc);
        if (write(done_fd, "d", 1) != 1) _exit(1);
    }
    // The terminal stays open until the parent has counted the last frame;
    // endwin's bytes are no frame's.
    while (read(go_fd, &go, 1) > 0) {
    }
    _exit(0);
}

}  // namespace

std::vector<std::string> ncurses_frames(const std::vector<Frame> &frames) {
    int master = -1, slave = -1;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    int done[2], go[2];
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0 || pipe(done) != 0 || pipe(go) != 0) return {};
    pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        close(master);
        close(done[0]);
        close(go[1]);
        present_frames(frames, slave, done[1], go[0]);
    }
    close(slave);
    close(done[1]);
    close(go[0]);
    std::vector<std::string> sent;
    char buf[65536];
    for (size_t i = 0; i < frames.size(); ++i) {
        std::string bytes;
        if (write(go[1], "g", 1) != 1) break;
        bool said_done = false;
        while (true) {
            pollfd p[2] = {{master, POLLIN, 0}, {done[0], POLLIN, 0}};
            int r = poll(p, said_done ? 1 : 2, said_done ? quiet_ms : 10000);
            if (r <= 0 && said_done) break;
            if (r <= 0) return {};
            if (p[0].revents & (POLLIN | POLLHUP)) {
                ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) return {};  // the child has gone
                bytes.append(buf, size_t(n));
            }
            if (!said_done && (p[1].revents & (POLLIN | POLLHUP))) {
                char d;
                if (read(done[0], &d, 1) != 1) return {};
                said_done = true;
            }
        }
        sent.push_back(std::move(bytes));
    }
    close(go[1]);
    close(done[0]);
    // Drain until the child is gone, so that it never blocks on a full terminal.
    while (read(master, buf, sizeof buf) > 0) {
    }
    waitpid(pid, nullptr, 0);
    close(master);
    return sent;
}
