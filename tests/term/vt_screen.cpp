/*
 * Feeds a program's output to libvterm and compares the resulting screen with a PC text screen.
 * Bytes go in through feed; libvterm keeps the cells and reports cursor and screen properties to
 * on_termprop, while on_output collects the bytes it would send back, from which key and unichar
 * return encoded keys. differences then turns each PC cell into the glyph and colours expected at
 * the given depth and lists what does not match.
 */
#include "term/vt_screen.h"

#include <cstdio>

#include "platform/cp437.h"

VtScreen::VtScreen(int r, int c) : rows(r), cols(c) {
    vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, on_output, this);
    screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(screen, 1);
    // Static because libvterm keeps the pointer, not a copy.
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, on_termprop, nullptr, nullptr, nullptr, nullptr};
    vterm_screen_set_callbacks(screen, &callbacks, this);
    // The reset comes after the callbacks are set, since it also sets the cursor's properties and
    // so gives the fields their first values.
    vterm_screen_reset(screen, 1);
}

VtScreen::~VtScreen() { vterm_free(vt); }

int VtScreen::on_termprop(VTermProp prop, VTermValue *val, void *user) {
    VtScreen *self = static_cast<VtScreen *>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self->cursor_visible = val->boolean; break;
    case VTERM_PROP_CURSORBLINK: self->cursor_blink = val->boolean; break;
    case VTERM_PROP_CURSORSHAPE: self->cursor_shape = val->number; break;
    case VTERM_PROP_ALTSCREEN: self->altscreen = val->boolean; break;
    default: break;
    }
    return 1;  // or libvterm never stores the property
}

void VtScreen::on_output(const char *bytes, size_t len, void *user) {
    static_cast<VtScreen *>(user)->output.append(bytes, len);
}

void VtScreen::feed(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }

void VtScreen::resize(int r, int c) {
    rows = r;
    cols = c;
    vterm_set_size(vt, r, c);
}

std::string VtScreen::key(VTermKey k, VTermModifier mod) {
    // Drops what is still in the buffer, such as replies to the program's queries, so that only
    // this key's bytes are returned.
    output.clear();
    vterm_keyboard_key(vt, k, mod);
    return output;
}

std::string VtScreen::unichar(uint32_t c, VTermModifier mod) {
    output.clear();
    vterm_keyboard_unichar(vt, c, mod);
    return output;
}

VTermScreenCell VtScreen::cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
    return c;
}

std::string VtScreen::row_text(int row) const {
    std::string out;
    for (int c = 0; c < cols; ++c) {
        char32_t ch = cell(row, c).chars[0];
        if (ch == 0) ch = ' ';
        // The glyph goes to its code page 437 byte and back to UTF-8, and one outside that page
        // becomes '?'. The result can have more bytes than the row has cells.
        int b = cp437_from_unicode(ch);
        out += b >= 0 ? std::string(cp437_utf8(uint8_t(b))) : std::string("?");
    }
    return out;
}

VTermPos VtScreen::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos;
}

namespace {

// A colour as libvterm holds it, in the form the renderer would have sent.
std::string color_text(const VTermColor &c, bool bg) {
    char buf[32];
    // Tested first, because a default colour holds a value too and would otherwise pass for one
    // the program had set.
    if (bg ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return "default";
    if (VTERM_COLOR_IS_INDEXED(&c))
        std::snprintf(buf, sizeof buf, "#%d", c.indexed.idx);
    else
        std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.rgb.red, c.rgb.green, c.rgb.blue);
    return buf;
}

// Must write colours just as color_text does, "#4" for an index and "0000AA" for RGB, since the
// two are compared as strings.
std::string expected_color(Rgb rgb, ColorDepth depth) {
    char buf[32];
    if (depth == ColorDepth::truecolor)
        std::snprintf(buf, sizeof buf, "%02X%02X%02X", rgb.r, rgb.g, rgb.b);
    else
        std::snprintf(buf, sizeof buf, "#%d", depth == ColorDepth::palette256 ? nearest_256(rgb) : nearest_16(rgb));
    return buf;
}

}  // namespace

std::string differences(const VtScreen &vt, const PcState &pc, ColorDepth depth, int last_row, bool fg_of_blanks) {
    std::string out;
    int shown = 0;
    auto report = [&](int r, int c, const std::string &what) {
        // Every difference is counted but only 12 are written out: with 15, the last line says "3
        // more differences".
        if (++shown <= 12) out += "row " + std::to_string(r + 1) + " col " + std::to_string(c + 1) + ": " + what + "\n";
    };
    for (int r = 0; r < last_row; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            const Cell &pcell = pc.cells[r][c];
            VTermScreenCell vc = vt.cell(r, c);
            char32_t want = cp437_glyph(pcell.ch), got = vc.chars[0] ? vc.chars[0] : U' ';
            // With blinking on, the attribute's top bit means blink and leaves three bits for the
            // background. 0x9E is then colour 14 blinking on 1; with blinking off it is 14 on 9,
            // steady.
            int bg_reg = pc.blink ? (pcell.attr >> 4) & 7 : pcell.attr >> 4;
            std::string fg = expected_color(ega_rgb(pc.palette[pcell.attr & 15]), depth);
            std::string bg = expected_color(ega_rgb(pc.palette[bg_reg]), depth);
            bool blink = pc.blink && (pcell.attr & 0x80);
            if (want != got) report(r, c, "glyph U+" + std::to_string(got) + " for U+" + std::to_string(want));
            // A blank shows no foreground, so its colour counts only if the caller asks for it
            // with fg_of_blanks.
            bool blank = want == U' ' || want == 0;
            if ((fg_of_blanks || !blank) && color_text(vc.fg, false) != fg)
                report(r, c, "fg " + color_text(vc.fg, false) + " for " + fg);
            if (color_text(vc.bg, true) != bg) report(r, c, "bg " + color_text(vc.bg, true) + " for " + bg);
            if (bool(vc.attrs.blink) != blink) report(r, c, blink ? "not blinking" : "blinking");
        }
    bool visible = cursor_look(pc.cursor_start, pc.cursor_end) != CursorLook::hidden;
    // The place is compared only for a cursor that should be visible, PC positions counting from 1
    // and libvterm's from 0.
    if (vt.cursor_visible != visible) out += std::string("cursor ") + (visible ? "hidden" : "visible") + "\n";
    VTermPos pos = vt.cursor();
    if (visible && (pos.row != pc.cursor_row - 1 || pos.col != pc.cursor_col - 1))
        out += "cursor at " + std::to_string(pos.col + 1) + "," + std::to_string(pos.row + 1) + "\n";
    if (shown > 12) out += std::to_string(shown - 12) + " more differences\n";
    return out;
}
