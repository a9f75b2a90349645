#pragma once
// A program run on a pseudo-terminal of its own, 80x25, the way a user's
// terminal runs it: what it writes is read from the master side, keys are
// written there, and its resource usage comes back when it ends.
#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Nanoseconds on the monotonic clock.
int64_t now_ns();

class PtyChild {
  public:
    PtyChild() = default;
    PtyChild(const PtyChild &) = delete;
    PtyChild &operator=(const PtyChild &) = delete;
    ~PtyChild();  // kills a child still running and reaps it

    // Starts argv[0] (a path) with TERM set to `term` and COLORTERM unset;
    // false when the pseudo-terminal or the fork failed.
    bool start(const std::vector<std::string> &argv, const char *term = "xterm-256color");
    void send(std::string_view bytes);
    // Reads what the child wrote within timeout_ms (0: only what is there)
    // into `output`; false once the child's side is closed.
    bool read_some(int timeout_ms);
    // Reads until `marker` occurs at or after `from` in `output`; the index
    // just past it, or npos after timeout_ms or at end of output.
    size_t read_until(std::string_view marker, size_t from, int timeout_ms);
    // Waits for the child to end, reading its output meanwhile; kills it
    // after timeout_ms. The child's exit status, or -1 when it was killed.
    int finish(int timeout_ms);

    pid_t pid = -1;
    int master = -1;
    std::string output;    // everything read so far
    rusage usage{};        // filled by finish()
    int64_t last_read_ns = 0;  // when the newest bytes arrived
};
