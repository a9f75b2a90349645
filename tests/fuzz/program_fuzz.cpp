// The whole program on a lean host of its own. The fuzz input is a script of
// keystrokes and clock steps; whenever the program waits, the host checks
// what must hold at every wait, and when the program ends, how it ended.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <tuple>
#include <vector>

#include "calc/calculator.h"
#include "display/display.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "support/rooms.h"

namespace {

// Moments the clock can jump to: the ends of a day, a month and a year,
// leap days and the days after them, and the edges of the years shown.
struct Moment {
    int year, month, day, hour, minute, second;
};
constexpr Moment moments[] = {
    {2024, 3, 7, 23, 59, 58},    // midnight
    {1999, 12, 31, 23, 59, 57},  // a year's end, the banner's year
    {2024, 1, 31, 23, 59, 59},   // a 31-day month's end
    {2024, 4, 30, 23, 59, 58},   // a 30-day month's end
    {2024, 2, 28, 23, 59, 58},   // into 29 February
    {2024, 2, 29, 23, 59, 57},   // out of 29 February
    {2023, 2, 28, 23, 59, 59},   // no 29 February
    {2100, 2, 28, 23, 59, 58},   // no 29 February in a century
    {2000, 2, 29, 12, 0, 0},     // a 29 February in a fourth century
    {1980, 1, 1, 0, 0, 0},       // the first day a PC clock holds
    {2038, 1, 19, 3, 14, 6},     // the end of 32-bit calendar time
    {2106, 2, 7, 6, 28, 14},     // the end of unsigned 32-bit calendar time
    {9999, 12, 31, 23, 59, 59},  // the last four-digit year
};

// Keys worth pressing more often than chance would: the commands, the
// answers, what a number is made of, and the editor's control keys.
constexpr char plain_keys[] = "PDZKpdzk*\r\x1b" "aAnN0123456789.-+eE ,x%\b\x19\x14";
constexpr uint8_t extended_keys[] = {82, 71, 75, 115, 147, 79, 77, 116, 83, 72, 80, 59, 1};

// At most this many keystrokes in the keyboard buffer, so that the two
// keystrokes read last are always still in the ring when the program ends.
constexpr int buffer_limit = key_buffer_size - 2;

struct FuzzScript {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    uint8_t next() { return pos < size ? data[pos++] : 0; }
    bool done() const { return pos >= size; }
};

struct ScriptEnd {};

FuzzScript script{nullptr, 0};
std::deque<Keystroke> waiting_keys;
int64_t now = 0;       // hundredths of a second since the epoch
int64_t idle_end = -1;  // while an idle stretch runs, when it ends
int last_second_answered = -1;
std::vector<HostTime> answers;  // the clock as answered since its second last changed

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

int64_t hundredths_of(const Moment &m) {
    std::tm t{};
    t.tm_year = m.year - 1900;
    t.tm_mon = m.month - 1;
    t.tm_mday = m.day;
    t.tm_hour = m.hour;
    t.tm_min = m.minute;
    t.tm_sec = m.second;
    return int64_t(timegm(&t)) * 100;
}

int second_of(int64_t hundredths) { return int(hundredths / 100 % 60); }

void deliver_keys() {
    while (!waiting_keys.empty() && pc_state().key_count < buffer_limit) {
        pc_push_key(waiting_keys.front());
        waiting_keys.pop_front();
    }
}

// Takes the next step of the script: keystrokes join the queue, the clock
// moves, or the heap changes its mind.
void take_step() {
    uint8_t op = script.next();
    switch (op % 10) {
    case 0: case 1: case 2: case 3:
        waiting_keys.push_back({0, uint8_t(plain_keys[script.next() % (sizeof plain_keys - 1)])});
        break;
    case 4: {  // any byte as a plain key; 0 becomes an extended key
        uint8_t b = script.next();
        waiting_keys.push_back(b ? Keystroke{0, b} : Keystroke{script.next(), 0});
        break;
    }
    case 5: {
        uint8_t b = script.next();
        uint8_t scan = b < 128 ? extended_keys[b % sizeof extended_keys] : b;
        waiting_keys.push_back({scan, 0});
        break;
    }
    case 6: idle_end = now + script.next() % 64 * 100 + script.next() % 100; break;
    case 7: {
        uint8_t b = script.next();
        if (b < 128) now = hundredths_of(moments[b % std::size(moments)]);
        else if (b < 192) now -= (b - 127) * 100;  // backwards by up to a minute
        else now -= int64_t(b - 191) * 86400 * 100;  // backwards by days
        if (now < 0) now = 0;
        break;
    }
    case 8: pc_refuse_heap(script.next() & 1); break;
    case 9: {  // a paste: the next bytes as plain keys
        size_t n = script.next() * 4u;
        for (size_t i = 0; i < n && !script.done(); ++i) {
            uint8_t b = script.next();
            waiting_keys.push_back({0, b ? b : uint8_t('0')});
        }
        break;
    }
    }
}

std::string status_row_for(const HostTime &t) {
    static constexpr const char *months[12] = {"ledna",  "unora",  "brezna",   "dubna",
                                               "kvetna", "cervna", "cervence", "srpna",
                                               "zari",   "rijna",  "listopadu", "prosince"};
    std::string row(80, ' ');
    std::string title = program_texts.title ? program_texts.title : "";
    row.replace(1, title.size(), title);
    char buf[64];
    if (t.second % 5 == 0)
        std::snprintf(buf, sizeof buf, "%s", program_texts.alternate_text);
    else
        std::snprintf(buf, sizeof buf, "Dnes je %d.%s %d", t.day, months[t.month - 1], t.year);
    row.replace(44, std::strlen(buf), buf);
    std::snprintf(buf, sizeof buf, "%2d:%02d:%02d", t.hour, t.minute, t.second);
    row.replace(71, std::strlen(buf), buf);
    return row.substr(0, 80);
}

bool editor_on_screen(const PcState &pc) {
    // The number entry's double frame in white on red, corners and hint.
    return pc.cells[15][4] == Cell{0xC9, 0x4F} && pc.cells[21][75] == Cell{0xBC, 0x4F} &&
           pc.cells[17][19] == Cell{'(', 0x4F};
}

void check_waiting(const PcState &pc) {
    for (const ParamField *f : {&parameters.diameter, &parameters.length, &parameters.turns,
                                &parameters.capacitance})
        if (!std::memchr(f->text, 0, 21)) fail("an input's text has no NUL within 21 bytes");

    bool hidden = pc.cursor_start == 31 && pc.cursor_end == 16;
    bool editing = editor_on_screen(pc);
    if (editing) {
        bool insert = pc.cursor_start == 13 && pc.cursor_end == 14;
        bool overwrite = pc.cursor_start == 31 && pc.cursor_end == 1;
        if (!insert && !overwrite) fail("the line editor waits without its cursor");
        if (pc.cursor_row != 20) fail("the editor's cursor is off its row");
    } else {
        if (!hidden) fail("the cursor shows outside the line editor");
        for (const ParamField *f : {&parameters.diameter, &parameters.length, &parameters.turns,
                                    &parameters.capacitance})
            if (f->text[0] == 0 || f->value == 0) fail("an accepted input is empty or zero");
    }

    // Row 25 was drawn at one of the answers that share the second last read.
    std::string row;
    for (const Cell &c : pc.cells[24]) {
        if (c.attr != 0x0F) fail("row 25 holds a cell not in 0x0F");
        row += char(c.ch);
    }
    for (const HostTime &t : answers)
        if (status_row_for(t) == row) return;
    std::fprintf(stderr, "row 25: |%s|\nexpected one of:\n", row.c_str());
    for (const HostTime &t : answers) std::fprintf(stderr, "        |%s|\n", status_row_for(t).c_str());
    fail("row 25 is not the status line of the clock last read");
}

void fuzz_wait(Wait how) {
    check_waiting(pc_state());
    deliver_keys();
    if (how == Wait::poll) return;
    while (pc_state().key_count == 0) {
        // A second the program has not read yet is a change it may act on.
        if (how == Wait::tick && second_of(now) != last_second_answered) return;
        if (idle_end >= 0) {
            int64_t next_second = (now / 100 + 1) * 100;
            now = how == Wait::key ? idle_end : std::min(next_second, idle_end);
            if (now == idle_end) idle_end = -1;
            continue;
        }
        if (script.done() && waiting_keys.empty()) throw ScriptEnd{};
        take_step();
        deliver_keys();
    }
}

void fuzz_clock(HostTime *out) {
    time_t seconds = time_t(now / 100);
    std::tm t{};
    gmtime_r(&seconds, &t);
    *out = HostTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                    int(now % 100), int64_t(seconds)};
    if (out->second != last_second_answered) answers.clear();
    last_second_answered = out->second;
    // Only what row 25 shows tells answers apart.
    auto shown = [](const HostTime &t) {
        return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
    };
    for (const HostTime &t : answers)
        if (shown(t) == shown(*out)) return;
    answers.push_back(*out);
}

void fuzz_error_line(const char *) {}

constexpr Host fuzz_host = {fuzz_wait, fuzz_clock, fuzz_error_line};

void reset_program(const uint8_t *data, size_t size) {
    reset_rooms();
    pc_attach_host(&fuzz_host);
    script = FuzzScript{data, size};
    waiting_keys.clear();
    now = hundredths_of({2024, 3, 7, 9, 41, 7});
    idle_end = -1;
    last_second_answered = -1;
    answers.clear();
}

// What the display holds once the program has ended: the same whatever was
// done before the confirmed Escape.
struct Ending {
    Cell cells[screen_rows][screen_cols];
    int cursor_col, cursor_row;
    uint8_t attr, blink, cursor_start, cursor_end;
    std::array<uint8_t, 16> palette;
    bool operator==(const Ending &) const = default;
};

Ending ending_of(const PcState &pc) {
    Ending e{};
    std::memcpy(e.cells, pc.cells, sizeof e.cells);
    e.cursor_col = pc.cursor_col;
    e.cursor_row = pc.cursor_row;
    e.attr = pc.attr;
    e.blink = pc.blink;
    e.cursor_start = pc.cursor_start;
    e.cursor_end = pc.cursor_end;
    e.palette = pc.palette;
    return e;
}

Ending reference_ending() {
    static const uint8_t quit[] = {0, 10, 0, 11};  // Escape, then 'a'
    reset_program(quit, sizeof quit);
    if (run_calculator() != 0) fail("the reference run did not end with status 0");
    return ending_of(pc_state());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const Ending expected = reference_ending();
    reset_program(data, size);
    int status;
    try {
        status = run_calculator();
    } catch (const ScriptEnd &) {
        return 0;  // the script ran out while the program waited
    }
    const PcState &pc = pc_state();
    if (status != 0) fail("the program ended with a status other than 0");
    // The two keystrokes read last: the Escape and the yes that confirmed it.
    Keystroke last = pc.keys[(pc.key_head + key_buffer_size - 1) % key_buffer_size];
    Keystroke before = pc.keys[(pc.key_head + key_buffer_size - 2) % key_buffer_size];
    if (before.ch != 27 || (last.ch != 'a' && last.ch != 'A'))
        fail("the program ended without a confirmed Escape");
    if (!(ending_of(pc) == expected)) fail("the program ended in another display state than end_display's");
    return 0;
}
