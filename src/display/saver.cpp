#include "display/saver.h"

#include <cstring>

#include "display/display.h"
#include "screen/console.h"
#include "screen/draw.h"
#include "screen/status.h"

namespace {

// Wipes the alternate text's old place. It is longer than the text, so from
// column 50 on it runs past column 80 into the next row; on row 24 that is
// the start of the status line, which the move's set_colors draws again.
constexpr char eraser[] = "                                ";
static_assert(sizeof eraser == 32 + 1);

constexpr uint8_t saver_colour_15 = 0x30;  // dark olive: the status line dimmed
constexpr uint8_t white = 0x3F;            // colour 15 in both palettes

// One run's state; places 0, 0 mean "none yet", which con_goto ignores.
struct SaverRun {
    uint8_t last_second;
    uint8_t title_width;  // the title and room for its " vX.Y"
    uint8_t title_col, title_row;
    uint8_t alt_col, alt_row;
};

// Wipes both texts, then shows them at new places in a new colour. The
// generator is drawn in the order colour, title row, title column, alternate
// row, alternate column.
void make_move(SaverRun &run) {
    const ProgramTexts &t = program_texts;
    con_goto(run.title_col, run.title_row);
    put_blanks(run.title_width);
    put_text(run.alt_col, run.alt_row, eraser);
    set_colors(0, uint8_t(9 + random_below(6)), 0);
    run.title_row = uint8_t(2 + random_below(12));
    run.title_col = uint8_t(2 + random_below(int16_t(79 - run.title_width)));
    put_text(run.title_col, run.title_row, t.title);
    con_print(" v%i.%i", t.version_major, t.version_minor);
    run.alt_row = uint8_t(14 + random_below(11));
    run.alt_col = uint8_t(2 + random_below(55));
    put_text(run.alt_col, run.alt_row, t.alternate_text);
}

}  // namespace

void seed_random() { random_seed(uint16_t(calendar_time() & 0xFFFF)); }

int16_t random_below(int16_t n) {
    int32_t product = int32_t(random_next()) * n;  // up to 32767 * 32767
    return int16_t(product / 32768);
}

void run_screen_saver() {
    // The second the command loop saw last: a change since then may make a
    // move on the very first pass.
    SaverRun run{status_clock.seconds, uint8_t(std::strlen(program_texts.title) + 7), 0, 0, 0, 0};
    seed_random();
    set_palette_register(15, saver_colour_15);
    set_colors(0, 14, 1);
    // A busy poll: all timing comes from the seconds of the clock sample.
    while (!con_key_ready()) {
        if (status_clock.seconds != run.last_second) {
            run.last_second = status_clock.seconds;
            if (run.last_second % 2 == 0) make_move(run);
        }
        refresh_status_line();
    }
    if (con_read_key() == 0) con_read_key();  // an extended key's scan code
    set_palette_register(15, white);
}
