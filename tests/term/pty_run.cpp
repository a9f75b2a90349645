#include "term/pty_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace {

double now_s() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The child of forkpty leads the pty's session and acts as a shell would: it
// starts civka as a job of its own in the foreground (a job, unlike a session
// leader's group, can be stopped by SIGTSTP), and reports its pid and every
// change of its state through `report`.
[[noreturn]] void run_job(const PtyOptions &o, int go, int report) {
    char b;
    if (read(go, &b, 1) != 1) _exit(126);  // the parent has read the tty's settings
    signal(SIGTTOU, SIG_IGN);
    signal(SIGHUP, SIG_IGN);  // the shell outlives a hang-up long enough to report
    pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        signal(SIGHUP, o.ignore_hangup ? SIG_IGN : SIG_DFL);
        if (!o.stderr_path.empty()) {
            int fd = open(o.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        std::vector<char *> envp;
        for (const std::string &e : o.env) envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        char *argv[] = {const_cast<char *>(CIVKA_BINARY), nullptr};
        execve(CIVKA_BINARY, argv, envp.data());
        _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    int msg[2] = {0, job};
    if (write(report, msg, sizeof msg) < 0) _exit(1);
    for (;;) {
        int st = 0;
        if (waitpid(job, &st, WUNTRACED) < 0) _exit(1);
        msg[0] = 1, msg[1] = st;
        if (write(report, msg, sizeof msg) < 0) _exit(1);
        if (WIFEXITED(st) || WIFSIGNALED(st)) _exit(0);
    }
}

}  // namespace

PtyRun::PtyRun(const PtyOptions &o) : vt(o.rows, o.cols) {
    int go[2], report[2];
    if (pipe(go) != 0 || pipe(report) != 0) return;
    winsize ws{};
    ws.ws_row = uint16_t(o.rows);
    ws.ws_col = uint16_t(o.cols);
    shell = forkpty(&master, nullptr, nullptr, &ws);
    if (shell == 0) {
        close(go[1]);
        close(report[0]);
        run_job(o, go[0], report[1]);
    }
    close(go[0]);
    close(report[1]);
    reports = report[0];
    tcgetattr(master, &before);
    if (write(go[1], "g", 1) != 1) {
    }
    close(go[1]);
    int msg[2];
    if (read(reports, msg, sizeof msg) == sizeof msg) pid = msg[1];
}

PtyRun::~PtyRun() {
    if (pid > 0 && status == -1) kill(pid, SIGKILL);
    if (shell > 0) waitpid(shell, nullptr, 0);
    if (master >= 0) close(master);
    if (reports >= 0) close(reports);
}

// The next change of the job's state, or -1 when none came within timeout_ms.
int PtyRun::next_report(int timeout_ms) {
    pollfd p{reports, POLLIN, 0};
    int msg[2];
    if (poll(&p, 1, timeout_ms) <= 0 || read(reports, msg, sizeof msg) != sizeof msg) return -1;
    return msg[1];
}

void PtyRun::read_available(int timeout_ms) {
    if (master < 0) return;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return;
    char buf[8192];
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
        output.append(buf, size_t(n));
        vt.feed(std::string_view(buf, size_t(n)));
    }
}

bool PtyRun::pump_until(const std::function<bool()> &done, double limit_s) {
    double end = now_s() + limit_s;
    while (!done()) {
        if (now_s() > end) return false;
        read_available(20);
    }
    return true;
}

void PtyRun::send(const std::string &bytes) {
    if (master >= 0 && write(master, bytes.data(), bytes.size()) < 0) {
    }  // the program may have ended already
}

void PtyRun::resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = uint16_t(rows);
    ws.ws_col = uint16_t(cols);
    vt.resize(rows, cols);
    ioctl(master, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
}

int PtyRun::wait_exit(double limit_s) {
    double end = now_s() + limit_s;
    while (status == -1 && now_s() < end) {
        read_available(10);
        int st = next_report(10);
        if (st != -1 && (WIFEXITED(st) || WIFSIGNALED(st))) status = st;
    }
    // What it wrote last is still in the pty.
    for (int i = 0; i < 50 && master >= 0; ++i) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
        read_available(0);
    }
    return status;
}

bool PtyRun::stopped(double limit_s) {
    double end = now_s() + limit_s;
    while (now_s() < end) {
        read_available(10);
        int st = next_report(10);
        if (st != -1 && WIFSTOPPED(st)) return true;
    }
    return false;
}

termios PtyRun::settings() const {
    termios t{};
    tcgetattr(master, &t);
    return t;
}

void PtyRun::close_master() {
    close(master);
    master = -1;
}

bool same_settings(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
