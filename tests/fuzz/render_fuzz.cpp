// The renderer against libvterm: a PC screen changed at random, cells,
// palette, blink mode and cursor, presented by difference frame after frame.
// After every frame libvterm's screen must equal the PC's screen shown
// through its palette, and a frame with nothing changed must be empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cp437.h"
#include "platform/pc.h"
#include "term/render.h"
#include "term/vt_screen.h"

namespace {

struct Reader {
    const uint8_t *data;
    size_t size, pos = 0;
    uint8_t next() { return pos < size ? data[pos++] : 0; }
    bool done() const { return pos >= size; }
};

[[noreturn]] void fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "renderer: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// The cursor shapes the program uses, and a few it does not.
constexpr uint8_t shapes[][2] = {{13, 14}, {31, 1}, {31, 16}, {0, 15}, {6, 7}, {16, 16}, {12, 15}};

// The attributes a screen mostly uses: few, so that neighbouring cells
// often share colours and differ only in a bit or two.
struct Attrs {
    uint8_t a[4];
    uint8_t pick(uint8_t b) const { return a[b % 4]; }
};

// A character for a cell: blanks often, for the runs a frame may erase
// rather than write; 0, which shows as a blank too, now and then.
uint8_t glyph(Reader &r) {
    uint8_t b = r.next();
    return b < 80 ? ' ' : b < 88 ? 0 : b;
}

// Changes the PC as one step of the input says.
void change(PcState &pc, Reader &r, const Attrs &attrs, VtScreen &vt, TermView &view) {
    switch (r.next() % 10) {
    case 0: case 1: {  // a run of cells, as text written in one attribute
        int at = (r.next() | r.next() << 8) % (screen_rows * screen_cols);
        uint8_t b = r.next();
        uint8_t attr = b >= 0xF0 ? r.next() : attrs.pick(b);
        for (int n = r.next() % 100; n > 0 && at < screen_rows * screen_cols; --n, ++at)
            pc.cells[at / screen_cols][at % screen_cols] = Cell{glyph(r), attr};
        break;
    }
    case 2: {  // a rectangle of one cell, as a fill or a cleared dialog
        int top = r.next() % screen_rows, left = r.next() % screen_cols;
        int bottom = top + r.next() % (screen_rows - top), right = left + r.next() % (screen_cols - left);
        Cell c{glyph(r), attrs.pick(r.next())};
        for (int row = top; row <= bottom; ++row)
            for (int col = left; col <= right; ++col) pc.cells[row][col] = c;
        break;
    }
    case 3: {  // cells here and there on a row, leaving short gaps between
        int row = r.next() % screen_rows, col = r.next() % screen_cols, step = r.next() % 8 + 2;
        uint8_t attr = attrs.pick(r.next());
        for (int n = r.next() % 12; n > 0 && col < screen_cols; --n, col += step)
            pc.cells[row][col] = Cell{glyph(r), attr};
        break;
    }
    case 4: {  // one bit of the attribute flipped along a run: blink, brightness
        int at = (r.next() | r.next() << 8) % (screen_rows * screen_cols);
        uint8_t bit = uint8_t(1 << (r.next() % 8));
        for (int n = r.next() % 40; n > 0 && at < screen_rows * screen_cols; --n, ++at)
            pc.cells[at / screen_cols][at % screen_cols].attr ^= bit;
        break;
    }
    case 5: pc.palette[r.next() % 16] = r.next() & 0x3F; break;
    case 6: pc.blink ^= 1; break;
    case 7:
        pc.cursor_col = r.next() % screen_cols + 1;
        pc.cursor_row = r.next() % screen_rows + 1;
        break;
    case 8: {
        const uint8_t *s = shapes[r.next() % std::size(shapes)];
        pc.cursor_start = s[0];
        pc.cursor_end = s[1];
        break;
    }
    case 9: {  // the terminal shrinks below 80x25 and grows back
        int cols = 20 + r.next() % 60, rows = 5 + r.next() % 20;
        vt.resize(rows, cols);
        vt.feed(render_notice(cols, rows, &view));
        vt.resize(screen_rows, screen_cols);
        break;
    }
    }
}

// The colour a register should show: its shade, and the palette entry
// that stands for it at the lower depths.
struct Shade {
    Rgb rgb;
    int index;
};

// A colour as libvterm holds it, against the one the register should show.
bool same_color(const VTermColor &c, const Shade &want, ColorDepth depth, bool bg) {
    if (bg ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return false;
    if (depth == ColorDepth::truecolor)
        return VTERM_COLOR_IS_RGB(&c) && c.rgb.red == want.rgb.r && c.rgb.green == want.rgb.g &&
               c.rgb.blue == want.rgb.b;
    return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx == want.index;
}

// What differences() tells, without its messages: cheap enough for every
// frame; differences() then says what is wrong.
bool shows_pc(const VtScreen &vt, const PcState &pc, ColorDepth depth) {
    Shade shade[16];
    for (int reg = 0; reg < 16; ++reg) {
        Rgb rgb = ega_rgb(pc.palette[reg]);
        shade[reg] = {rgb, depth == ColorDepth::palette256 ? nearest_256(rgb) : nearest_16(rgb)};
    }
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            const Cell &cell = pc.cells[r][c];
            VTermScreenCell vc = vt.cell(r, c);
            char32_t got = vc.chars[0] ? vc.chars[0] : U' ';
            int bg = pc.blink ? (cell.attr >> 4) & 7 : cell.attr >> 4;
            if (got != cp437_glyph(cell.ch) || bool(vc.attrs.blink) != (pc.blink && (cell.attr & 0x80)) ||
                !same_color(vc.fg, shade[cell.attr & 15], depth, false) || !same_color(vc.bg, shade[bg], depth, true))
                return false;
        }
    bool visible = cursor_look(pc.cursor_start, pc.cursor_end) != CursorLook::hidden;
    VTermPos pos = vt.cursor();
    return vt.cursor_visible == visible &&
           (!visible || (pos.row == pc.cursor_row - 1 && pos.col == pc.cursor_col - 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Reader r{data, size};
    uint8_t kind = r.next();
    RenderStyle style;
    style.depth = kind % 3 == 0 ? ColorDepth::truecolor : kind % 3 == 1 ? ColorDepth::palette256 : ColorDepth::ansi16;
    style.linux_console = kind & 4;
    style.erase_in_colour = !(kind & 16);
    Attrs attrs{{r.next(), r.next(), r.next(), r.next()}};
    VtScreen vt;
    TermView view;
    PcState pc;
    pc.blink = kind >> 3 & 1;
    pc.cursor_start = 31;
    pc.cursor_end = 16;
    while (!r.done()) {
        // Several changes may pile up between two frames.
        for (int n = r.next() % 4 + 1; n > 0 && !r.done(); --n) change(pc, r, attrs, vt, view);
        vt.feed(render_frame(pc, &view, style));
        if (!shows_pc(vt, pc, style.depth)) fail("libvterm's screen differs from the PC's", differences(vt, pc, style.depth));
        CursorLook look = cursor_look(pc.cursor_start, pc.cursor_end);
        if (!style.linux_console && look != CursorLook::hidden) {
            int want = look == CursorLook::block ? VTERM_PROP_CURSORSHAPE_BLOCK : VTERM_PROP_CURSORSHAPE_UNDERLINE;
            if (vt.cursor_shape != want) fail("the cursor has the wrong shape", std::to_string(vt.cursor_shape));
        }
        std::string again = render_frame(pc, &view, style);
        if (!again.empty()) fail("a frame with nothing changed is not empty", again);
    }
    return 0;
}
