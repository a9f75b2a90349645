#pragma once
// The terminal on standard input and output: its settings as found, raw
// mode, the screen modes the program runs in, and giving all of it back on
// every way out, signals included.
#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

// The system calls beneath the terminal's input and output. Tests put in
// their own to fail as a real terminal can: EINTR, EAGAIN, short writes.
struct TtyCalls {
    ssize_t (*read)(int fd, void *buf, size_t count);
    ssize_t (*write)(int fd, const void *buf, size_t count);
    int (*poll)(pollfd *fds, nfds_t count, int timeout_ms);
};
extern TtyCalls tty_calls;

// Saves the settings, installs the signal handlers and enters raw mode, the
// alternate screen, the numeric keypad, no autowrap and a hidden cursor.
// `linux_console` adds the console's own cursor reset to the way out.
void tty_open(bool linux_console);
// Raw mode and the program's screen modes again, after a suspension.
void tty_enter();
// The terminal as it was found, then `after` written on the normal screen.
void tty_close(std::string_view after);

// Writes all of `bytes`; a terminal that has gone away ends the program.
void tty_write(std::string_view bytes);
// Waits at most timeout_ms (-1: for ever) for input or a signal; appends
// what was read to `*input` and returns true when bytes came. End of file or
// a read error ends the program.
bool tty_read(std::string *input, int timeout_ms);
// The terminal's size; 80x25 when it will not say.
void tty_size(int *cols, int *rows);
uint8_t tty_erase_char();

// What signals asked for since the last call: the size changed, or the
// program came back from a suspension and must repaint.
struct TtyEvents {
    bool resized = false;
    bool resumed = false;
};
TtyEvents tty_take_events();

// Exit with status 1 after giving the terminal back, for a terminal that is gone.
[[noreturn]] void tty_gone();
