#include "term/render.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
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

size_t csi_size(int n) { return n == 1 ? 3 : n < 10 ? 4 : n < 100 ? 5 : 6; }

std::string jump(int row, int col) {
    std::string s = "\x1b[";
    if (row > 0 || col > 0) append_int(s, row + 1);
    if (col > 0) s += ';', append_int(s, col + 1);
    return s + 'H';
}

bool in_pen(const TermView &v, const ShownCell &cell) {
    return v.pen_known && cell.fg == v.pen_fg && cell.bg == v.pen_bg && cell.blink == v.pen_blink;
}

// Writing the cells of a gap again costs their bytes, and is possible only
// when they all show in the pen the terminal already has; longer gaps than
// `most` are never worth it.
bool write_through(const TermView &v, int row, int from, int to, size_t most, std::string *out) {
    for (int c = from; c < to; ++c) {
        const ShownCell &cell = v.cells[row][c];
        if (!in_pen(v, cell)) return false;
        *out += cp437_utf8(cell.ch);
        if (out->size() > most) return false;
    }
    return true;
}

void consider(std::string *best, const std::string &s) {
    if (s.size() < best->size()) *best = s;
}

// Along one row from column `from` (-1 where unknown) to `to`: the shortest
// of an absolute column, a relative move, backspaces and the cells between.
std::string along_row(const TermView &v, int row, int from, int to) {
    if (from == to) return {};
    std::string best, s;
    if (from >= 0 && to > from) {
        append_csi(best, to - from, 'C');
        if (write_through(v, row, from, to, best.size(), &s)) consider(&best, s);
    } else if (from >= 0) {
        append_csi(best, from - to, 'D');
        if (from - to < 4) consider(&best, std::string(size_t(from - to), '\b'));
    }
    std::string absolute(1, '\r');
    if (to > 0) absolute.clear(), append_csi(absolute, to + 1, 'G');
    if (best.empty() || absolute.size() < best.size()) best = std::move(absolute);
    return best;
}

// Up or down one column; line feeds never scroll here, as the row they reach
// exists.
std::string along_column(int from, int to) {
    if (from == to) return {};
    std::string best, s;
    append_csi(best, to + 1, 'd');
    if (to > from && to - from < 4) consider(&best, std::string(size_t(to - from), '\n'));
    append_csi(s, to > from ? to - from : from - to, to > from ? 'B' : 'A');
    consider(&best, s);
    return best;
}

// The cheapest bytes that take the cursor from (from_row, from_col), -1
// where unknown, to (row, col): a jump, or a move down or up and one along
// the row, from where it was or from the row's start.
std::string cheapest_move(const TermView &v, int from_row, int from_col, int row, int col) {
    if (from_row == row && from_col == col) return {};
    std::string best = jump(row, col);
    if (from_row < 0) return best;
    std::string vertical = along_column(from_row, row);
    consider(&best, vertical + along_row(v, row, from_col, col));
    if (col < from_col || from_col < 0) consider(&best, "\r" + vertical + along_row(v, row, 0, col));
    return best;
}

// Drawing goes through the painter: it keeps the view in step with the
// bytes, and notes whether the cursor was sent anywhere.
struct Painter {
    std::string *out;
    TermView *v;
    bool moved = false;  // a cursor move or an erase was sent

    void move_to(int row, int col) {
        std::string s = cheapest_move(*v, v->row, v->col, row, col);
        if (!s.empty()) *out += s, moved = true;
        v->row = row;
        v->col = col;
    }

    void put(int row, int col, const ShownCell &cell) {
        move_to(row, col);
        set_pen(*out, v, cell);
        *out += cp437_utf8(cell.ch);
        v->cells[row][col] = cell;
        // With autowrap off terminals disagree on where the last column leaves
        // the cursor; the next move is a jump.
        v->col = col + 1 < screen_cols ? col + 1 : -1;
    }

    // Erases `n` cells from the cursor, or the rest of the row when they
    // reach its end; they take the pen's colours, never its blink.
    void erase(int row, int col, int n) {
        move_to(row, col);
        if (col + n == screen_cols)
            *out += "\x1b[K";
        else
            append_csi(*out, n, 'X');
        moved = true;
        for (int c = col; c < col + n; ++c) v->cells[row][c] = ShownCell{' ', v->pen_fg, v->pen_bg, false};
    }

    // One row brought from what the view shows to `want`.
    void draw_row(int row, const ShownCell *want, bool can_erase);
};

bool erasable(const ShownCell &c) { return c.ch == ' ' && !c.blink; }

void Painter::draw_row(int row, const ShownCell *want, bool can_erase) {
    ShownCell *have = v->cells[row];
    bool changed[screen_cols];
    for (int c = 0; c < screen_cols; ++c) changed[c] = want[c] != have[c];
    for (int c = 0; c < screen_cols; ++c) {
        if (!changed[c]) continue;
        if (!can_erase || !erasable(want[c])) {
            put(row, c, want[c]);
            continue;
        }
        // A run of blanks alike from c; `last` its last changed cell, `next`
        // the first changed cell after it.
        int end = c + 1;
        while (end < screen_cols && want[end] == want[c]) ++end;
        int last = end - 1;
        while (!changed[last]) --last;
        int next = end;
        while (next < screen_cols && !changed[next]) ++next;
        move_to(row, c);
        set_pen(*out, v, want[c]);
        // Written, the changed blanks cost a byte each and the unchanged ones
        // between them a byte each or a move; erased, the run costs one
        // sequence. Either way its cells then show its blank, and the next
        // change is reached over them from where the cursor stands.
        size_t written = 0;
        for (int k = c, gap = 0; k <= last; ++k) {
            if (!changed[k]) {
                ++gap;
                continue;
            }
            written += 1 + (gap ? std::min(size_t(gap), csi_size(gap)) : 0);
            gap = 0;
        }
        int n = last - c + 1;
        size_t erased = last + 1 == screen_cols ? 3 : csi_size(n);
        std::fill(have + c, have + last + 1, want[c]);
        if (next < screen_cols) {
            written += cheapest_move(*v, row, last + 1, row, next).size();
            erased += cheapest_move(*v, row, c, row, next).size();
        }
        if (erased < written) {
            erase(row, c, n);
        } else {
            for (int k = c; k <= last; ++k)
                if (changed[k]) put(row, k, want[k]);
        }
        c = last;
    }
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
    Painter{&out, v}.move_to(pc.cursor_row - 1, pc.cursor_col - 1);
    if (!v->shape_known || v->shape != look) set_shape(out, look, style.linux_console);
    if (v->cursor == CursorLook::hidden) out += "\x1b[?25h";
    v->shape = v->cursor = look;
    v->shape_known = true;
}

constexpr std::string_view sync_begin = "\x1b[?2026h";
constexpr std::string_view sync_end = "\x1b[?2026l";

using ScreenCells = ShownCell[screen_rows][screen_cols];

// The blank that most cells are to show, for a cleared screen to start from;
// false when no cell is a blank that erasing can give.
bool commonest_blank(const ScreenCells &want, ShownCell *out) {
    struct Count {
        ShownCell cell;
        int n;
    };
    Count counts[16];
    int kinds = 0, best = -1;
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            const ShownCell &w = want[r][c];
            if (!erasable(w)) continue;
            int k = 0;
            while (k < kinds && counts[k].cell != w) ++k;
            if (k == kinds) {
                if (kinds == 16) continue;  // the rare kinds are not the commonest
                counts[kinds++] = {w, 0};
            }
            if (++counts[k].n > (best < 0 ? 0 : counts[best].n)) best = k;
        }
    if (best >= 0) *out = counts[best].cell;
    return best >= 0;
}

// Clears the screen in the colours of `blank` (the terminal's own when
// null), from an unknown pen when `reset`.
void clear_screen(std::string &out, TermView *v, const ShownCell *blank, bool reset) {
    if (reset) {
        out += "\x1b[0";
        v->pen_fg = v->pen_bg = default_color;
        v->pen_blink = false;
        if (blank) {
            out += ';', append_color(out, blank->fg, false);
            out += ';', append_color(out, blank->bg, true);
            v->pen_fg = blank->fg;
            v->pen_bg = blank->bg;
        }
        out += 'm';
        v->pen_known = true;
    } else if (blank) {
        set_pen(out, v, *blank);
    }
    out += "\x1b[2J";
    ShownCell cleared{' ', v->pen_fg, v->pen_bg, false};
    for (auto &row : v->cells) std::fill(std::begin(row), std::end(row), cleared);
}

// The frame's cells when any row may have changed: every cell is compared,
// and when every cell changes a screen cleared to the commonest blank may be
// the shorter start; an unknown screen always starts from a clear.
void draw_screen(std::string &body, const PcState &pc, TermView *v, RenderStyle style) {
    RegisterColors colors = register_colors(pc, style.depth);
    ScreenCells want;
    int changed = 0;
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            ShownCell w = shown(pc, pc.cells[r][c], colors);
            changed += !v->valid || w != v->cells[r][c];
            want[r][c] = w;
        }
    ShownCell blank;
    bool can_clear = changed == screen_rows * screen_cols && style.erase_in_colour && commonest_blank(want, &blank);
    if (!v->valid) {
        // Nothing of the terminal is known but what this frame sends; the
        // cells are the clear's.
        body += "\x1b[?25l";
        v->valid = true;
        v->pen_known = v->shape_known = false;
        v->row = v->col = -1;
        v->cursor = CursorLook::hidden;
        clear_screen(body, v, can_clear ? &blank : nullptr, true);
    } else if (can_clear) {
        TermView cleared = *v;
        std::string from_clear;
        clear_screen(from_clear, &cleared, &blank, false);
        Painter p{&from_clear, &cleared};
        for (int r = 0; r < screen_rows; ++r) p.draw_row(r, want[r], true);
        Painter q{&body, v};
        for (int r = 0; r < screen_rows; ++r) q.draw_row(r, want[r], true);
        if (from_clear.size() < body.size()) body = std::move(from_clear), *v = cleared;
        return;
    }
    Painter p{&body, v};
    for (int r = 0; r < screen_rows; ++r) p.draw_row(r, want[r], style.erase_in_colour);
}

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
    // 1. The rows that may have changed: while the colours stay, a row whose
    // PC cells are those it was drawn from shows as it did.
    bool same_colors = v->valid && v->drawn_palette == pc.palette && v->drawn_blink == pc.blink &&
                       v->drawn_depth == style.depth;
    bool dirty[screen_rows], every_row = true;
    for (int r = 0; r < screen_rows; ++r) {
        dirty[r] = !same_colors || std::memcmp(pc.cells[r], v->drawn_from[r], sizeof pc.cells[r]) != 0;
        every_row = every_row && dirty[r];
    }

    // 2. Their cells.
    std::string body;
    bool moved = true;  // the cursor was sent somewhere while drawing
    if (every_row) {
        draw_screen(body, pc, v, style);
    } else {
        RegisterColors colors = register_colors(pc, style.depth);
        Painter p{&body, v};
        for (int r = 0; r < screen_rows; ++r) {
            if (!dirty[r]) continue;
            ShownCell want[screen_cols];
            for (int c = 0; c < screen_cols; ++c) want[c] = shown(pc, pc.cells[r][c], colors);
            p.draw_row(r, want, style.erase_in_colour);
        }
        moved = p.moved;
    }
    for (int r = 0; r < screen_rows; ++r)
        if (dirty[r]) std::memcpy(v->drawn_from[r], pc.cells[r], sizeof pc.cells[r]);
    v->drawn_palette = pc.palette;
    v->drawn_blink = pc.blink;
    v->drawn_depth = style.depth;

    // 3. The cursor stays hidden while cells are drawn, so that it is never
    // seen across the screen; when the cells are the ones it passes over on
    // its way to its new place, typed text, it is shown all along.
    std::string out(sync_begin);
    CursorLook look = cursor_look(pc.cursor_start, pc.cursor_end);
    bool as_typed = !moved && v->cursor == look && v->row == pc.cursor_row - 1 && v->col == pc.cursor_col - 1;
    if (!body.empty() && v->cursor != CursorLook::hidden && !as_typed) {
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
