/*
 * Runs a program on its own pseudo-terminal and gathers its output in one growing buffer, which
 * callers search from an offset they noted earlier. Both read_until and finish wait through
 * read_some, which also stamps the arrival of the newest bytes. A child is started first and
 * finished last; finish clears pid, so the destructor then has only the master side to close.
 */
#include "pty_child.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PtyChild::~PtyChild() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
}

bool PtyChild::start(const std::vector<std::string> &argv, const char *term) {
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) {
        setenv("TERM", term, 1);
        unsetenv("COLORTERM");
        execv(args[0], args.data());
        // A failed exec still leaves start returning true; it shows up as status 127 from finish.
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(127);
    }
    return true;
}

void PtyChild::send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(master, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(size_t(n));
    }
}

bool PtyChild::read_some(int timeout_ms) {
    pollfd p{master, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    // True means only that the child's side is not known to be closed: a timeout or an interrupted
    // poll adds nothing to output.
    if (r < 0 && errno == EINTR) return true;
    if (r <= 0) return true;
    char buf[65536];
    ssize_t n = read(master, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;  // EIO: the child's side is closed
    last_read_ns = now_ns();
    output.append(buf, size_t(n));
    return true;
}

size_t PtyChild::read_until(std::string_view marker, size_t from, int timeout_ms) {
    int64_t deadline = now_ns() + int64_t(timeout_ms) * 1000000;
    while (true) {
        // Searching again from the same offset finds a marker split between two reads.
        size_t at = output.find(marker, from);
        if (at != std::string::npos) return at + marker.size();
        int64_t left_ms = (deadline - now_ns()) / 1000000;
        if (left_ms < 0) return std::string::npos;
        // The division drops part milliseconds, so one is added: with 0.4 ms left, poll waits 1 ms
        // instead of spinning at 0.
        if (!read_some(int(left_ms) + 1)) return std::string::npos;
    }
}

int PtyChild::finish(int timeout_ms) {
    int64_t deadline = now_ns() + int64_t(timeout_ms) * 1000000;
    int status = 0;
    bool killed = false;
    while (true) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
        if (!killed && now_ns() > deadline) {
            kill(pid, SIGKILL);
            // The loop goes on after the kill, since wait4 must still reap the child and fill
            // usage.
            killed = true;
        }
        // Reading keeps the child from blocking on a full terminal; once its
        // side is closed only its end is left to wait for.
        if (!read_some(10)) usleep(1000);
    }
    pid = -1;
    return killed || !WIFEXITED(status) ? -1 : WEXITSTATUS(status);
}
