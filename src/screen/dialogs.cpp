#include "screen/dialogs.h"

#include "screen/console.h"
#include "screen/draw.h"
#include "screen/line_edit.h"
#include "screen/status.h"

namespace {

constexpr uint8_t text_limit = 20;  // what a ParamField's text holds
constexpr KeyCode escape = 27;

}  // namespace

// Each attempt draws the whole dialog again, so a refused text is edited
// afresh from its end, in insertion mode.
void ask_number(const char *prompt, ParamField &field) {
    do {
        open_dialog(4, 2, 5, 76, 16, 22);
        put_centered(18, "(pouze nenulove cislo, zadne jine znaky)");
        put_text(7, 20, prompt);
        set_colors(4, 14, 0);
        edit_line(field.text, text_limit);
        parse_float(field.text, &field.value);
    } while (field.value == 0 || field.text[0] == '\0');  // -0 is zero too
    repeat_key = current_key;
    redraw_pending = 1;
}

void confirm_quit(uint8_t &key) {
    open_dialog(8, 2, 26, 55, 11, 17);
    set_colors(8, 14, 0);
    put_centered(13, "OPRAVDU UKONCIT ?");
    set_colors(8, 14, 0);
    put_centered(15, "( A / N )");
    while (!con_key_ready()) refresh_status_line();
    KeyCode answer = con_read_key();
    bool yes = answer == 'a' || answer == 'A';
    if (answer == 0) con_read_key();  // an extended key's scan code: a no
    key = yes ? escape : 0;
    // The single yellow frame shows that the answer was taken.
    draw_frame(1, 26, 55, 11, 17);
}
