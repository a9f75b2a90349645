#include "term/render.h"

#include <array>
#include <charconv>
#include <string_view>

#include "platform/cp437.h"

namespace {

constexpr TermColor depth_tag_256 = 1u << 24;
constexpr TermColor depth_tag_16 = 2u << 24;
constexpr TermColor default_color = 0xFFFFFFFFu;  // after SGR 0: the terminal's own colours

constexpr uint8_t cube_levels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

// The ANSI colours in the PC's shades, in ANSI order (red before blue).
constexpr Rgb ansi_shades[16] = {
    {0x00, 0x00, 0x00}, {0xAA, 0x00, 0x00}, {0x00, 0xAA, 0x00}, {0xAA, 0x55, 0x00},
    {0x00, 0x00, 0xAA}, {0xAA, 0x00, 0xAA}, {0x00, 0xAA, 0xAA}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0xFF, 0x55, 0x55}, {0x55, 0xFF, 0x55}, {0xFF, 0xFF, 0x55},
    {0x55, 0x55, 0xFF}, {0xFF, 0x55, 0xFF}, {0x55, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};

constexpr Rgb entry_256(int i) {
    if (i >= 232) {
        uint8_t v = uint8_t(8 + 10 * (i - 232));
        return {v, v, v};
    }
    int k = i - 16;
    return {cube_levels[k / 36], cube_levels[k / 6 % 6], cube_levels[k % 6]};
}

constexpr int distance(Rgb a, Rgb b) {
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

constexpr Rgb ega_components(uint8_t v) {
    auto component = [v](int primary, int secondary) {
        return uint8_t((v & primary ? 0xAA : 0) + (v & secondary ? 0x55 : 0));
    };
    return {component(0x04, 0x20), component(0x02, 0x10), component(0x01, 0x08)};
}

constexpr int nearest_of_256(Rgb c) {
    int best = 16;
    for (int i = 17; i < 256; ++i)
        if (distance(c, entry_256(i)) < distance(c, entry_256(best))) best = i;
    return best;
}

constexpr int nearest_of_16(Rgb c) {
    int best = 0;
    for (int i = 1; i < 16; ++i)
        if (distance(c, ansi_shades[i]) < distance(c, ansi_shades[best])) best = i;
    return best;
}

// Every 6-bit register value as each depth sends it, worked out at compile
// time: a frame looks colours up, it never searches for them.
struct EgaColors {
    TermColor depth[3][64];
};

constexpr EgaColors make_ega_colors() {
    EgaColors out{};
    for (int v = 0; v < 64; ++v) {
        Rgb c = ega_components(uint8_t(v));
        out.depth[int(ColorDepth::truecolor)][v] = TermColor(c.r) << 16 | TermColor(c.g) << 8 | c.b;
        out.depth[int(ColorDepth::palette256)][v] = depth_tag_256 | TermColor(nearest_of_256(c));
        out.depth[int(ColorDepth::ansi16)][v] = depth_tag_16 | TermColor(nearest_of_16(c));
    }
    return out;
}

constexpr EgaColors ega_colors = make_ega_colors();

// The 16 registers' colours for one frame.
using RegisterColors = std::array<TermColor, 16>;

RegisterColors register_colors(const PcState &pc, ColorDepth depth) {
    RegisterColors out{};
    for (int r = 0; r < 16; ++r) out[size_t(r)] = ega_colors.depth[int(depth)][pc.palette[size_t(r)] & 0x3F];
    return out;
}

ShownCell shown(const PcState &pc, Cell cell, const RegisterColors &colors) {
    // Blink mode 1 gives the top bit to blinking, leaving eight backgrounds.
    int bg = pc.blink ? (cell.attr >> 4) & 7 : cell.attr >> 4;
    return ShownCell{cell.ch == 0 ? uint8_t(' ') : cell.ch, colors[cell.attr & 0x0F], colors[size_t(bg)],
                     pc.blink && (cell.attr & 0x80)};
}

void append_int(std::string &out, int n) {
    char buf[12];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// The SGR parameters for one colour; `bg` picks the background forms.
void append_color(std::string &out, TermColor c, bool bg) {
    if (c == default_color) {
        out += bg ? "49" : "39";
        return;
    }
    int index = int(c & 0xFF);
    if ((c >> 24) == 2) {
        append_int(out, (index < 8 ? (bg ? 40 : 30) : (bg ? 100 : 90)) + index % 8);
    } else if ((c >> 24) == 1) {
        out += bg ? "48;5;" : "38;5;";
        append_int(out, index);
    } else {
        out += bg ? "48;2;" : "38;2;";  // the semicolon form: every terminal reads it
        append_int(out, int(c >> 16 & 0xFF));
        out += ';';
        append_int(out, int(c >> 8 & 0xFF));
        out += ';';
        append_int(out, int(c & 0xFF));
    }
}

// Sends only what differs from the terminal's pen, in one SGR.
void set_pen(std::string &out, TermView *v, const ShownCell &cell) {
    bool fg = !v->pen_known || v->pen_fg != cell.fg;
    bool bg = !v->pen_known || v->pen_bg != cell.bg;
    bool blink = !v->pen_known || v->pen_blink != cell.blink;
    if (!fg && !bg && !blink) return;
    out += "\x1b[";
    size_t start = out.size();
    auto separate = [&] {
        if (out.size() > start) out += ';';
    };
    if (fg) append_color(out, cell.fg, false);
    if (bg) separate(), append_color(out, cell.bg, true);
    if (blink) separate(), out += cell.blink ? "5" : "25";
    out += 'm';
    v->pen_fg = cell.fg;
    v->pen_bg = cell.bg;
    v->pen_blink = cell.blink;
    v->pen_known = true;
}

void append_csi(std::string &out, int n, char final) {
    out += "\x1b[";
    if (n != 1) append_int(out, n);
    out += final;
}

std::string jump(int row, int col) {
    std::string s = "\x1b[";
    if (row > 0 || col > 0) append_int(s, row + 1);
    if (col > 0) s += ';', append_int(s, col + 1);
    return s + 'H';
}

// Writing the cells of a gap again costs their bytes, and is possible only
// when they all show in the pen the terminal already has.
bool write_through(const TermView &v, int row, int from, int to, std::string *out) {
    if (!v.pen_known) return false;
    for (int c = from; c < to; ++c) {
        const ShownCell &cell = v.cells[row][c];
        if (cell.fg != v.pen_fg || cell.bg != v.pen_bg || cell.blink != v.pen_blink) return false;
        *out += cp437_utf8(cell.ch);
    }
    return true;
}

// The cheapest bytes that take the cursor from where the view has it to
// (row, col): a jump, a short relative move or the cells in between.
void move_to(std::string &out, TermView *v, int row, int col) {
    if (v->row == row && v->col == col) return;
    std::string best = jump(row, col);
    auto consider = [&best](std::string s) {
        if (s.size() < best.size()) best = std::move(s);
    };
    if (v->row == row && v->col >= 0 && col > v->col) {
        std::string s;
        append_csi(s, col - v->col, 'C');
        consider(s);
        s.clear();
        if (write_through(*v, row, v->col, col, &s)) consider(s);
    } else if (v->row == row && v->col >= 0) {
        if (col == 0) consider("\r");
        consider(std::string(size_t(v->col - col), '\b'));
        std::string s;
        append_csi(s, col + 1, 'G');
        consider(s);
    } else if (v->row >= 0 && row > v->row && row - v->row <= 4) {
        // Line feeds never scroll here: the row they reach exists.
        std::string s = std::string(col == 0 ? "\r" : "") + std::string(size_t(row - v->row), '\n');
        if (col == v->col || col == 0) consider(s);
    }
    out += best;
    v->row = row;
    v->col = col;
}

void put_cell(std::string &out, TermView *v, int row, int col, const ShownCell &cell) {
    move_to(out, v, row, col);
    set_pen(out, v, cell);
    out += cp437_utf8(cell.ch);
    v->cells[row][col] = cell;
    // With autowrap off terminals disagree on where the last column leaves
    // the cursor; the next move is a jump.
    v->col = col + 1 < screen_cols ? col + 1 : -1;
}

void set_shape(std::string &out, CursorLook look, bool linux_console) {
    if (linux_console)
        out += look == CursorLook::block ? "\x1b[?6c" : "\x1b[?2c";
    else
        out += look == CursorLook::block ? "\x1b[1 q" : "\x1b[3 q";  // both blinking, as on the PC
}

// The cursor as the PC's shape and place say, after the cells.
void place_cursor(std::string &out, const PcState &pc, TermView *v, RenderStyle style) {
    CursorLook look = cursor_look(pc.cursor_start, pc.cursor_end);
    if (look == CursorLook::hidden) {
        if (v->cursor != CursorLook::hidden) out += "\x1b[?25l";
        v->cursor = look;
        return;
    }
    move_to(out, v, pc.cursor_row - 1, pc.cursor_col - 1);
    if (!v->shape_known || v->shape != look) set_shape(out, look, style.linux_console);
    if (v->cursor == CursorLook::hidden) out += "\x1b[?25h";
    v->shape = v->cursor = look;
    v->shape_known = true;
}

constexpr std::string_view sync_begin = "\x1b[?2026h";
constexpr std::string_view sync_end = "\x1b[?2026l";

}  // namespace

Rgb ega_rgb(uint8_t v) { return ega_components(v); }

int nearest_256(Rgb c) { return nearest_of_256(c); }

int nearest_16(Rgb c) { return nearest_of_16(c); }

CursorLook cursor_look(uint8_t start, uint8_t end) {
    if (start == 13 && end == 14) return CursorLook::underline;
    if (start == 31 && end == 1) return CursorLook::block;
    if (start >= 16 && end >= 16) return CursorLook::hidden;  // both lines below the cell
    if (start >= 11 && start <= end) return CursorLook::underline;  // only the lowest lines
    return CursorLook::block;
}

ShownCell shown_cell(const PcState &pc, Cell cell, ColorDepth depth) {
    return shown(pc, cell, register_colors(pc, depth));
}

std::string render_frame(const PcState &pc, TermView *v, RenderStyle style) {
    std::string body;
    bool full = !v->valid;
    if (full) {
        // The terminal's state is unknown: start from a blank screen.
        body += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
        *v = TermView{};
        v->valid = v->pen_known = true;
        v->pen_fg = v->pen_bg = default_color;
        v->row = v->col = 0;
    }
    RegisterColors colors = register_colors(pc, style.depth);
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            ShownCell want = shown(pc, pc.cells[r][c], colors);
            if (full || want != v->cells[r][c]) put_cell(body, v, r, c, want);
        }
    std::string out;
    out += sync_begin;
    // The cursor stays hidden while cells are drawn, so it never flickers
    // across the screen.
    if (!body.empty() && v->cursor != CursorLook::hidden && !full) {
        out += "\x1b[?25l";
        v->cursor = CursorLook::hidden;
    }
    out += body;
    size_t before_cursor = out.size();
    place_cursor(out, pc, v, style);
    if (body.empty() && out.size() == before_cursor) return {};
    out += sync_end;
    return out;
}

std::string render_notice(int cols, int rows, TermView *v) {
    std::string text = "Kalkulacka potrebuje terminal o velikosti alespon 80x25 znaku, tento ma ";
    append_int(text, cols);
    text += 'x';
    append_int(text, rows);
    text += ". Zvetsete prosim okno; program pak bude pokracovat.";
    std::string out(sync_begin);
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    // Whole words to a line, as many lines as fit.
    int width = cols > 0 ? cols : 1, row = 0;
    size_t pos = 0;
    while (pos < text.size() && row < rows) {
        size_t end = pos + size_t(width);
        if (end < text.size()) {
            size_t blank = text.rfind(' ', end);
            if (blank != std::string::npos && blank > pos) end = blank;
        } else {
            end = text.size();
        }
        out += jump(row++, 0);
        out.append(text, pos, end - pos);
        pos = end;
        while (pos < text.size() && text[pos] == ' ') ++pos;
    }
    out += sync_end;
    *v = TermView{};
    return out;
}

std::string render_banner(const PcState &pc, ColorDepth depth) {
    std::string out;
    TermView v;
    v.pen_known = true;
    v.pen_fg = v.pen_bg = default_color;
    for (int r = 0; r < pc.cursor_row - 1; ++r) {
        // Blanks at the end of a row on black stay in the terminal's own colours.
        TermColor black = shown_cell(pc, Cell{' ', 0x00}, depth).bg;
        int last = screen_cols - 1;
        for (; last >= 0; --last) {
            ShownCell cell = shown_cell(pc, pc.cells[r][last], depth);
            if (cell.ch != ' ' || cell.bg != black) break;
        }
        for (int c = 0; c <= last; ++c) {
            ShownCell cell = shown_cell(pc, pc.cells[r][c], depth);
            set_pen(out, &v, cell);
            out += cp437_utf8(cell.ch);
        }
        if (last >= 0) {
            out += "\x1b[0m";
            v.pen_fg = v.pen_bg = default_color;
            v.pen_blink = false;
        }
        out += "\r\n";
    }
    return out;
}
