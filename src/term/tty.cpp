#include "term/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

TtyCalls tty_calls = {::read, ::write, ::poll};

namespace {

constexpr int in_fd = STDIN_FILENO, out_fd = STDOUT_FILENO;

// Everything a signal handler touches is set up before the first handler
// is installed and is only read there.
termios saved_settings;
char restore_bytes[96];
size_t restore_size = 0;
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
int wake_pipe[2] = {-1, -1};

// Cancels a sequence the program may be half way through, then resets the
// pen, shows the cursor in the terminal's own shape, turns autowrap back on,
// ends synchronized output and leaves the alternate screen.
constexpr char restore_common[] = "\x18\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h\x1b[?2026l\x1b[?1049l";
constexpr char restore_linux[] = "\x1b[?0c";  // the console's cursor shape back to its default
constexpr char enter_bytes[] = "\x1b[?1049h\x1b>\x1b[?7l\x1b[?25l";

void write_quietly(const char *bytes, size_t size) {
    while (size > 0) {
        ssize_t n = tty_calls.write(out_fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // after a hang-up the writes fail: nothing to save
        bytes += n;
        size -= size_t(n);
    }
}

// Async-signal-safe: one write and one tcsetattr.
void restore_now() {
    if (!raw_active) return;
    raw_active = 0;
    write_quietly(restore_bytes, restore_size);
    tcsetattr(in_fd, TCSANOW, &saved_settings);
}

void wake() {
    int saved = errno;
    char b = 1;
    // A write that fails on a full pipe is no loss: it already holds a wake-up.
    [[maybe_unused]] ssize_t written = write(wake_pipe[1], &b, 1);
    errno = saved;
}

void on_ending_signal(int sig) {
    restore_now();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered when the handler returns: the process ends with this signal
}

void on_fatal_signal(int sig) {
    restore_now();
    signal(sig, SIG_DFL);
    raise(sig);  // for a real fault, returning repeats it under the default action
}

void on_stop(int) {
    int saved = errno;
    restore_now();
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);  // stops here until SIGCONT
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTSTP, &sa, nullptr);
    resumed = 1;
    wake();
    errno = saved;
}

void on_continue(int) {
    resumed = 1;
    wake();
}

void on_resize(int) {
    resized = 1;
    wake();
}

void handle(int sig, void (*fn)(int), int flags, bool keep_ignored) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    // A signal ignored by whoever started us (nohup) stays ignored.
    if (keep_ignored && old.sa_handler == SIG_IGN) return;
    struct sigaction sa {};
    sa.sa_handler = fn;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void build_restore(bool linux_console) {
    restore_size = 0;
    auto add = [](const char *s) {
        size_t n = std::strlen(s);
        std::memcpy(restore_bytes + restore_size, s, n);
        restore_size += n;
    };
    add(restore_common);
    if (linux_console) add(restore_linux);
}

void restore_at_exit() { restore_now(); }

}  // namespace

void tty_open(bool linux_console) {
    tcgetattr(in_fd, &saved_settings);
    build_restore(linux_console);
    if (pipe(wake_pipe) == 0)
        for (int fd : wake_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK), fcntl(fd, F_SETFD, FD_CLOEXEC);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) handle(sig, on_ending_signal, 0, true);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) handle(sig, on_fatal_signal, SA_RESETHAND, false);
    handle(SIGTSTP, on_stop, 0, true);
    handle(SIGCONT, on_continue, SA_RESTART, false);
    handle(SIGWINCH, on_resize, SA_RESTART, false);
    std::atexit(restore_at_exit);
    tty_enter();
}

void tty_enter() {
    termios raw = saved_settings;
    cfmakeraw(&raw);  // no signals from the keyboard, no flow control, bytes as they come
    tcsetattr(in_fd, TCSANOW, &raw);
    raw_active = 1;
    tty_write(enter_bytes);
}

void tty_close(std::string_view after) {
    if (!raw_active) return;
    raw_active = 0;
    write_quietly(restore_bytes, restore_size);
    write_quietly(after.data(), after.size());
    tcsetattr(in_fd, TCSADRAIN, &saved_settings);
}

void tty_write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = tty_calls.write(out_fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{out_fd, POLLOUT, 0};
            tty_calls.poll(&p, 1, 1000);
            continue;
        }
        if (n <= 0) tty_gone();
        bytes.remove_prefix(size_t(n));
    }
}

bool tty_read(std::string *input, int timeout_ms) {
    pollfd fds[2] = {{in_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    int ready = tty_calls.poll(fds, wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0) {
        if (errno == EINTR) return false;
        tty_gone();
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
        char drain[64];
        while (read(wake_pipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (ready > 0 && (fds[0].revents & POLLNVAL)) tty_gone();
    if (ready <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return false;
    char buf[4096];
    ssize_t n = tty_calls.read(in_fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) tty_gone();  // end of file or EIO: the terminal has gone away
    input->append(buf, size_t(n));
    return true;
}

void tty_size(int *cols, int *rows) {
    winsize ws{};
    bool known = ioctl(out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
    *cols = known ? ws.ws_col : 80;
    *rows = known ? ws.ws_row : 25;
}

uint8_t tty_erase_char() { return uint8_t(saved_settings.c_cc[VERASE]); }

TtyEvents tty_take_events() {
    TtyEvents e;
    e.resized = resized;
    e.resumed = resumed;
    resized = 0;
    resumed = 0;
    return e;
}

void tty_gone() {
    restore_now();
    std::_Exit(1);
}
