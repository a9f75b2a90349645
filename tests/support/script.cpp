/*
 * Runs the program against a script in place of a real keyboard and clock. The Script methods
 * append actions; when the program waits, scripted_wait takes them in order, queueing keys, moving
 * `now` or running checks, until a key is ready or a new second is due to be seen. scripted_clock
 * turns `now` into the time the program reads. Both reach the script through `running`, so
 * attach_scripted must come first and the Script must outlive the run. The rest writes the PC as
 * text and compares it with fixtures.
 */
#include "support/script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "calc/calculator.h"
#include "platform/cp437.h"
#include "support/rooms.h"
#include "support/svg.h"

#ifndef CIVKA_SCREEN_DIFFS
#define CIVKA_SCREEN_DIFFS "screen-diffs"
#endif

namespace {

// The virtual clock counts hundredths since the epoch, in UTC, so that no
// time zone of the machine running the tests can move it.
int64_t to_hundredths(const ClockTime &t) {
    tm civil{};
    civil.tm_year = t.year - 1900;
    civil.tm_mon = t.month - 1;
    civil.tm_mday = t.day;
    civil.tm_hour = t.hour;
    civil.tm_min = t.minute;
    civil.tm_sec = t.second;
    return int64_t(timegm(&civil)) * 100 + t.hundredths;
}

Script *running = nullptr;
// -1 until the program first reads the clock; it equals no real second, so the current one counts
// as unseen.
int last_second_reported = -1;

int second_of(int64_t hundredths) { return int((hundredths / 100) % 60); }

// The script's keystrokes that the keyboard buffer had no room for yet.
std::vector<Keystroke> waiting_keys;

// Stops at the first key the buffer refuses; that key and those after it stay queued in order for
// the next call.
void deliver_keys() {
    size_t n = 0;
    while (n < waiting_keys.size() && pc_push_key(waiting_keys[n])) ++n;
    waiting_keys.erase(waiting_keys.begin(), waiting_keys.begin() + long(n));
}

// Lets an idle stretch run until the next change of the second the program
// can see; true when the stretch is over.
bool run_idle(Script &s, Script::Action &idle, Wait how) {
    // Fixed on the first call only, since one idle stretch can take several waits.
    if (idle.target < 0) idle.target = s.now + idle.time;
    if (how == Wait::key) {
        s.now = idle.target;  // nobody watches the clock while a key is awaited
        return true;
    }
    int64_t next_second = (s.now / 100 + 1) * 100;
    // An idle of 60 hundredths begun at 50 ends at 110: the first call stops at 100, the next at
    // 110.
    s.now = std::min(next_second, idle.target);
    return s.now == idle.target;
}

void scripted_wait(Wait how) {
    Script &s = *running;
    deliver_keys();
    // A poll gets the keys already due but takes no action from the script, so the clock does not
    // move.
    if (how == Wait::poll) return;
    while (pc_state().key_count == 0) {
        // Reached only with the buffer empty and the program waiting, so a script without a quit
        // ends the run here instead of hanging it.
        if (s.next_action == s.actions.size()) throw ScriptRanOut{};
        // A second the program has not read yet is a change it can still see.
        if (how == Wait::tick && second_of(s.now) != last_second_reported) return;
        Script::Action &a = s.actions[s.next_action];
        bool done = true;
        switch (a.kind) {
        case Script::Action::keys:
            waiting_keys.insert(waiting_keys.end(), a.keystrokes.begin(), a.keystrokes.end());
            break;
        case Script::Action::idle: done = run_idle(s, a, how); break;
        case Script::Action::set_clock: s.now = a.time; break;
        case Script::Action::refuse_heap: pc_refuse_heap(a.refuse); break;
        case Script::Action::check: a.fn(pc_state()); break;
        }
        // An unfinished idle stays the next action; the return below lets the program read the new
        // second before the rest of the stretch runs.
        if (done) ++s.next_action;
        deliver_keys();
        if (!done) return;
    }
}

void scripted_clock(HostTime *out) {
    time_t seconds = time_t(running->now / 100);
    tm civil{};
    gmtime_r(&seconds, &civil);
    *out = HostTime{civil.tm_year + 1900, civil.tm_mon + 1, civil.tm_mday, civil.tm_hour, civil.tm_min,
                    civil.tm_sec,         int(running->now % 100), int64_t(seconds)};
    // Noted when the program reads the clock, not when the clock moves, so a tick wait can tell
    // that a change is still unseen.
    last_second_reported = out->second;
}

void scripted_error(const char *text) { running->error_lines.emplace_back(text); }

constexpr Host scripted_host = {scripted_wait, scripted_clock, scripted_error};

void reset_program() {
    reset_rooms();
    // Keys left from a run that ended early must not reach the next one.
    waiting_keys.clear();
    last_second_reported = -1;
}

std::string fixture_path(const std::string &name) {
    return std::string(CIVKA_FIXTURES) + "/" + name + ".screen";
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // A file that cannot be opened gives an empty text, which expect_screen reports as a missing
    // fixture.
    return in ? ss.str() : std::string();
}

// Expected and actual lines beside each other, with a mark where they differ.
std::string side_by_side(const std::string &expected, const std::string &actual) {
    std::istringstream e(expected), a(actual);
    std::ostringstream out;
    out << "expected | actual (lines marked * differ)\n";
    std::string le, la;
    while (true) {
        bool more_e = bool(std::getline(e, le)), more_a = bool(std::getline(a, la));
        if (!more_e && !more_a) break;
        // getline can leave the previous line in the string once its text has ended.
        if (!more_e) le.clear();
        if (!more_a) la.clear();
        out << (le == la ? "  " : "* ") << le << "   " << la << "\n";
    }
    return out.str();
}

// Both screens as one picture beside each other, for a person to look at;
// returns where it went, or nothing when the fixture does not read back.
std::string write_diff_picture(const std::string &name, const std::string &expected, const PcState &actual) {
    PcState want;
    if (!read_pc_description(expected, &want)) return "";
    std::string path = std::string(CIVKA_SCREEN_DIFFS) + "/" + name + ".svg";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << screens_side_by_side_svg(want, actual);
    return path;
}

}  // namespace

Script::Script(ClockTime start) : now(to_hundredths(start)) {}

// The reference holds only until the next push, which may move the vector's elements.
Script::Action &Script::push(Action::Kind kind) {
    actions.emplace_back().kind = kind;
    return actions.back();
}

Script &Script::keys(std::string_view bytes) {
    std::vector<Keystroke> ks;
    for (char c : bytes) ks.push_back(Keystroke{0, uint8_t(c)});
    push(Action::keys).keystrokes = ks;
    return *this;
}

Script &Script::key(Keystroke k) {
    push(Action::keys).keystrokes = {k};
    return *this;
}

Script &Script::extended(uint8_t scan) { return key(Keystroke{scan, 0}); }

Script &Script::idle(double seconds) {
    // Adding 0.5 rounds to the nearest hundredth: 0.29 * 100 falls just below 29 and would
    // otherwise become 28.
    push(Action::idle).time = int64_t(seconds * 100 + 0.5);
    return *this;
}

Script &Script::set_clock(ClockTime t) {
    push(Action::set_clock).time = to_hundredths(t);
    return *this;
}

Script &Script::refuse_heap(bool refuse) {
    push(Action::refuse_heap).refuse = refuse;
    return *this;
}

Script &Script::check(std::function<void(const PcState &)> fn) {
    push(Action::check).fn = std::move(fn);
    return *this;
}

Script &Script::check_screen(const std::string &name) {
    return check([name](const PcState &pc) { expect_screen(name, pc); });
}

// Two literals, because written as one the hex escape would take in the a as well.
Script &Script::quit() { return keys("\x1b" "a"); }

void attach_scripted(Script &script) {
    reset_program();
    running = &script;
    pc_attach_host(&scripted_host);
}

void expect_screen(const std::string &name, const PcState &pc) {
    std::string actual = describe_pc(pc);
    std::string path = fixture_path(name);
    const char *update = std::getenv("CIVKA_UPDATE_FIXTURES");
    // Writing counts as passing: nothing is compared in this mode.
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::string expected = read_file(path);
    if (expected.empty()) {
        ADD_FAILURE() << "no fixture " << path << "; the screen was:\n" << actual;
        return;
    }
    if (expected != actual)
        ADD_FAILURE() << "screen differs from " << path << "; both as a picture: "
                      << write_diff_picture(name, expected, pc) << "\n" << side_by_side(expected, actual);
}

// The script is not rewound, so each run needs a new Script.
int run_scripted(Script &script) {
    attach_scripted(script);
    try {
        return run_calculator();
    } catch (const ScriptRanOut &) {
        return script_ran_out;
    }
}

// Columns and rows count from 1. The text stops at the right edge, so 10 cells from column 75 give
// only 6.
std::string screen_text(const PcState &pc, int col, int row, int len) {
    std::string out;
    for (int c = col; c < col + len && c <= screen_cols; ++c) out += char(pc.cells[row - 1][c - 1].ch);
    return out;
}

uint8_t attr_at(const PcState &pc, int col, int row) { return pc.cells[row - 1][col - 1].attr; }

std::string describe_pc(const PcState &pc) {
    std::ostringstream out;
    char buf[64];
    std::snprintf(buf, sizeof buf, "cursor %d %d shape %d %d blink %d\npalette", pc.cursor_col,
                  pc.cursor_row, pc.cursor_start, pc.cursor_end, pc.blink);
    out << buf;
    for (uint8_t v : pc.palette) {
        std::snprintf(buf, sizeof buf, " %02X", v);
        out << buf;
    }
    // Attributes as one letter a cell, in order of first appearance.
    std::map<uint8_t, char> letters;
    std::string legend;
    for (const auto &row : pc.cells)
        for (const Cell &c : row)
            if (!letters.count(c.attr)) {
                // The size is taken before the new entry goes in, so the first attribute gets a,
                // the next b.
                char letter = char('a' + letters.size());
                letters[c.attr] = letter;
                std::snprintf(buf, sizeof buf, " %c=%02X", letter, c.attr);
                legend += buf;
            }
    out << "\nattributes" << legend << "\n";
    for (const auto &row : pc.cells) {
        out << '|';
        for (const Cell &c : row) out << cp437_utf8(c.ch);
        out << "|\n";
    }
    for (const auto &row : pc.cells) {
        out << '|';
        for (const Cell &c : row) out << letters[c.attr];
        out << "|\n";
    }
    return out.str();
}
