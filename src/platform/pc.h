#pragma once
// The in-memory PC beneath the console: what a colour text adapter, its BIOS
// and the keyboard buffer would hold. The console owns the one instance and
// changes it; a host reads it to show it and fills its keyboard buffer.
#include <array>
#include <cstdint>

constexpr int screen_cols = 80;
constexpr int screen_rows = 25;
constexpr int key_buffer_size = 15;

// The palette a PC adapter holds before any program touches it.
constexpr std::array<uint8_t, 16> power_on_palette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;  // background * 16 + foreground
    bool operator==(const Cell &) const = default;
};

// A keystroke as the keyboard buffer holds it; ch 0 marks an extended key.
struct Keystroke {
    uint8_t scan = 0;
    uint8_t ch = 0;
    bool operator==(const Keystroke &) const = default;
};

struct PcState {
    Cell cells[screen_rows][screen_cols];  // [row - 1][column - 1]
    int cursor_col = 1;
    int cursor_row = 1;
    uint8_t attr = 0x07;
    std::array<uint8_t, 16> palette = power_on_palette;  // 6-bit values, bits rgbRGB
    uint8_t blink = 1;  // 1: attribute bit 7 blinks; 0: it selects a bright background
    uint8_t cursor_start = 13;
    uint8_t cursor_end = 14;
    Keystroke keys[key_buffer_size];  // a ring, oldest at key_head
    int key_head = 0;
    int key_count = 0;
    int pending_scan = -1;  // the scan code con_read_key still owes after a 0
    uint32_t bells = 0;     // bells rung so far
    uint32_t version = 0;   // grows with every change a viewer could see
};

// What the console needs of the world around the PC.
enum class Wait {
    poll,  // look for input and return at once
    tick,  // until a key, or until the clock's second differs from the one last read
    key,   // until a key
};

struct HostTime {
    int year, month, day;               // month 1-12, day 1-31
    int hour, minute, second, hundredths;
    int64_t epoch_seconds;              // calendar time
};

struct Host {
    // Shows the PC if it changed since it was last shown, then moves waiting
    // keystrokes into the keyboard buffer, waiting as `how` says.
    void (*wait)(Wait how);
    void (*read_clock)(HostTime *now);  // local date and time of day
    // A line of the program's standard error, for when that is not the screen.
    void (*error_line)(const char *text);
};

void pc_attach_host(const Host *host);
const PcState &pc_state();
// Puts a keystroke at the end of the keyboard buffer; false when it is full.
bool pc_push_key(Keystroke key);
// The power-on state: blank screen, usual palette, blinking, no keys.
void pc_reset();
// While set, every request for a heap block is refused.
void pc_refuse_heap(bool refuse);
