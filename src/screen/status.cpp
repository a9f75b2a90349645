#include "screen/status.h"

#include "display/display.h"
#include "screen/draw.h"

TimeRecord status_clock{};

namespace {

// 255, which the clock never shows, makes the next refresh draw.
constexpr uint8_t never_drawn = 255;
uint8_t last_drawn_second = never_drawn;

// Genitive, as after the day of the month.
constexpr const char *month_names[12] = {"ledna",  "unora",  "brezna",   "dubna",
                                         "kvetna", "cervna", "cervence", "srpna",
                                         "zari",   "rijna",  "listopadu", "prosince"};

}  // namespace

void refresh_status_line() {
    get_time(&status_clock);
    if (status_clock.seconds == last_drawn_second) return;
    last_drawn_second = status_clock.seconds;
    DateRecord date;
    get_date(&date);
    con_set_attr(0x0F);
    int col = con_where_x(), row = con_where_y();
    // The blank leaves the cursor on column 2, where the title begins; the
    // deletion blanks the whole row in 0x0F.
    con_goto(1, 25);
    con_print(" ");
    con_delete_line();
    con_print("%s", program_texts.title);
    con_goto(45, 25);
    if (status_clock.seconds % 5 == 0)
        con_print("%s", program_texts.alternate_text);
    else
        con_print("Dnes je %d.%s %d", date.day, month_names[date.month - 1], date.year);
    con_goto(72, 25);
    con_print("%2d:%02d:%02d", status_clock.hours, status_clock.minutes, status_clock.seconds);
    const ColorPair &colors = current_colors();
    con_set_attr(uint8_t(colors.background * 16 + colors.foreground));
    con_goto(col, row);
}

void redraw_status_line() {
    last_drawn_second = never_drawn;
    refresh_status_line();
}

void status_reset() {
    last_drawn_second = never_drawn;
    status_clock = TimeRecord{};
}
