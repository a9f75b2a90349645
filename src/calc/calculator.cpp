#include "calc/calculator.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

#include "version.h"

#include "display/display.h"
#include "display/saver.h"
#include "screen/console.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/status.h"

// The results' last digits are settled for products and quotients formed
// with a 64-bit significand; say so where long double is something else.
#if LDBL_MANT_DIG != 64
#pragma message("long double is not the x87 extended format here: products and quotients are formed in its precision")
#endif

ParameterSet parameters{};
uint8_t redraw_pending = 1;
uint8_t repeat_key = 0;
uint8_t current_key = 0;

namespace {

uint8_t idle_seconds = 0;
uint8_t idle_last_second = 0;

constexpr double pi_squared = 9.869604401089358;
constexpr float ten = 10.0f;
constexpr float thousand = 1000.0f;
constexpr double two_pi = 6.283185307179586;

constexpr uint8_t escape = 27;
constexpr uint8_t enter = 13;

struct Default {
    ParamField ParameterSet::*field;
    const char *text;
};

constexpr Default defaults[] = {
    {&ParameterSet::diameter, "8.1"},
    {&ParameterSet::length, "5"},
    {&ParameterSet::turns, "4"},
    {&ParameterSet::capacitance, "5.8"},
};

constexpr const char *menu_lines[] = {
    "Zmena prumeru civky ......... P",
    "Zmena delky civky ........... D",
    "Zmena poctu zavitu civky .... Z",
    "Zmena hodnoty kondenzatoru .. K",
};

// Room for a result from column 38 up to column 79, unit included, so that
// it never wraps into the rows below.
constexpr size_t result_room = 79 - 38 + 1;

// A result in fixed point; one that would not fit its row is shown in
// exponent form instead.
void put_result(uint8_t row, const char *label, float value, int precision, const char *unit) {
    put_text(6, row, label);
    char probe[64];
    int width = std::snprintf(probe, sizeof probe, "%.*f%s", precision, double(value), unit);
    if (width > 0 && size_t(width) <= result_room)
        con_print("%.*f%s", precision, double(value), unit);
    else
        con_print("%.6e%s", double(value), unit);
}

// Counts the changes of the second while no key is waiting; the 30th puts
// the keypad's '*' into the keyboard buffer.
void wait_for_key() {
    while (!con_key_ready()) {
        if (status_clock.seconds != idle_last_second) {
            idle_last_second = status_clock.seconds;
            if (++idle_seconds == 30) stuff_key(0x37, '*');
        }
        refresh_status_line();
    }
    idle_seconds = 0;
}

// The '*' row. The saver leaves '*' in current_key, so no later row runs,
// and the next cycle draws the main screen over the saver's last picture.
void saver_row() {
    redraw_pending = 1;
    run_screen_saver();
}

// The Escape row: a yes leaves 27 in current_key, which ends the loop; a no
// leaves 0 and the main screen is drawn over the box.
void quit_row() {
    confirm_quit(current_key);
    redraw_pending = 1;
}

// A row opens the number entry over its field with its prompt, or runs its
// action. The number entry records repeat_key and redraw_pending itself.
struct Command {
    uint8_t key;
    const char *prompt;
    ParamField ParameterSet::*field;
    void (*action)();
};

// Tested in this order.
constexpr Command commands[] = {
    {'P', "Novy stredni prumer civky [mm] : ", &ParameterSet::diameter, nullptr},
    {'D', "Nova celkova delka civky [mm] : ", &ParameterSet::length, nullptr},
    {'Z', "Novy pocet zavitu civky : ", &ParameterSet::turns, nullptr},
    {'K', "Nova hodnota kondenzatoru [pF] : ", &ParameterSet::capacitance, nullptr},
    {'*', nullptr, nullptr, saver_row},
    {escape, nullptr, nullptr, quit_row},
};

// At most one row runs: the first with the key.
void dispatch() {
    for (const Command &c : commands) {
        if (c.key != current_key) continue;
        if (c.action)
            c.action();
        else
            ask_number(c.prompt, parameters.*c.field);
        return;
    }
}

}  // namespace

void compute_results() {
    const long double D = parameters.diameter.value, l = parameters.length.value,
                      N = parameters.turns.value, C = parameters.capacitance.value;
    CalcResults &r = parameters.results;
    r.wire_thickness = float(l / N);
    long double t = D * pi_squared;
    t = t * D;
    t = t * N;
    t = t * N;
    t = t / l;
    t = t / ten;
    r.inductance = float(t);
    long double s = (long double)r.inductance * C;
    s = s / thousand;
    long double root = square_root(double(s));
    root = root * two_pi;
    r.frequency = float(thousand / root);
}

void draw_main_screen() {
    open_screen(8, 1, program_texts.title);
    set_colors(8, 15, 0);
    draw_rule(1, 4, 77, 14);
    put_text(4, 3, "ZADANO");
    put_text(4, 9, "VYPOCTENO");
    for (int i = 0; i < 4; ++i) put_centered(uint8_t(16 + i), menu_lines[i]);
    if (repeat_key != 0) {
        put_centered(21, "Klavesa Enter nyni zastupuje klavesu ..  ");
        con_print("\b%c", repeat_key);
    }
    put_centered(23, "Ukonceni programu ......... Esc");
    set_colors(8, 14, 0);
    put_text(6, 4, "Stredni prumer civky : ");
    con_print("%smm", parameters.diameter.text);
    put_text(6, 5, "Celkova delka civky  : ");
    con_print("%smm", parameters.length.text);
    put_text(6, 6, "Pocet zavitu civky   : ");
    con_print("%s", parameters.turns.text);
    put_text(6, 7, "Hodnota kondenzatoru : ");
    con_print("%spF", parameters.capacitance.text);
    compute_results();
    const CalcResults &r = parameters.results;
    put_result(10, "Maximalni tloustka dratu      : ", r.wire_thickness, 3, "mm");
    put_result(11, "Indukcnost civky              : ", r.inductance, 6, "nH");
    put_result(12, "Rezonancni kmitocet LC obvodu : ", r.frequency, 6, "MHz");
}

int run_calculator() {
    program_texts.title = title_text;
    begin_display(civka_version_major, civka_version_minor);
    for (const Default &d : defaults) std::strcpy((parameters.*d.field).text, d.text);
    for (const Default &d : defaults) parse_float((parameters.*d.field).text, &(parameters.*d.field).value);
    do {
        if (redraw_pending == 1) {
            redraw_pending = 0;
            draw_main_screen();
        }
        wait_for_key();
        current_key = con_read_key();
        if (current_key == 0) {
            con_read_key();  // an extended key: its scan code, ignored
            continue;
        }
        if (current_key >= 'a' && current_key <= 'z') current_key = uint8_t(current_key - 32);
        if (current_key == enter) current_key = repeat_key;
        dispatch();
    } while (current_key != escape);
    end_display();
    return 0;
}

void calculator_reset() {
    parameters = ParameterSet{};
    redraw_pending = 1;
    repeat_key = current_key = 0;
    idle_seconds = idle_last_second = 0;
}
