#pragma once
// The scripted host: keystrokes from a script, a virtual clock that runs only
// while the program waits for a key, and checkpoints that look at the whole
// in-memory PC at chosen moments. The program can run many times in one
// process; every run starts from the power-on state.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

struct ClockTime {
    int year = 2024, month = 3, day = 7;
    int hour = 9, minute = 41, second = 7, hundredths = 0;
};

class Script {
  public:
    explicit Script(ClockTime start = {});

    // Each byte one plain keystroke: "\r" is Enter, "\x1b" Escape, "\b" Backspace.
    Script &keys(std::string_view bytes);
    Script &key(Keystroke k);
    // An extended key: 0, then its scan code.
    Script &extended(uint8_t scan);
    // The clock runs on for this long while the program waits for keys.
    Script &idle(double seconds);
    Script &set_clock(ClockTime t);
    Script &refuse_heap(bool refuse);
    // Runs `fn` on the PC when the program next waits with no key left.
    Script &check(std::function<void(const PcState &)> fn);
    // Compares the whole PC with tests/fixtures/<name>.screen; with
    // CIVKA_UPDATE_FIXTURES=1 in the environment it writes the file instead.
    Script &check_screen(const std::string &name);
    // Escape and the yes of the quit confirmation.
    Script &quit();

    // What the program wrote to its standard error when that is not the screen.
    std::vector<std::string> error_lines;

    struct Action {
        enum Kind { keys, idle, set_clock, refuse_heap, check } kind = keys;
        std::vector<Keystroke> keystrokes;
        int64_t time = 0;     // idle: its length; set_clock: the new time (hundredths)
        int64_t target = -1;  // idle: when it ends, set as it begins
        bool refuse = false;
        std::function<void(const PcState &)> fn;
    };
    std::vector<Action> actions;  // in order; the host consumes them
    Action &push(Action::Kind kind);
    size_t next_action = 0;
    int64_t now = 0;              // hundredths of a second since the epoch
};

// Result of run_scripted when the script ran out while the program waited.
constexpr int script_ran_out = -1;

// Resets every room and the PC, attaches the scripted host, runs the whole
// program and returns its exit status.
int run_scripted(Script &script);
// Resets every room and attaches the host, without running the program, for
// tests that call single operations. The script feeds their key waits;
// ScriptRanOut is thrown when it has nothing more to give.
void attach_scripted(Script &script);
struct ScriptRanOut {};

// The screen's text in code page 437: `len` cells from (col, row).
std::string screen_text(const PcState &pc, int col, int row, int len = 80);
uint8_t attr_at(const PcState &pc, int col, int row);
// Compares the whole PC with tests/fixtures/<name>.screen, as check_screen does.
void expect_screen(const std::string &name, const PcState &pc);
// The whole PC in the fixture format, for messages and fixture files.
std::string describe_pc(const PcState &pc);
// The PC back from the fixture format, keyboard left empty; false when the
// text is not in that format. A 00 cell reads back as a blank.
bool read_pc_description(const std::string &text, PcState *pc);
