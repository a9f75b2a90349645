#include "support/svg.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "platform/cp437.h"
#include "term/render.h"

namespace {

constexpr int cell_w = svg_cell_width;
constexpr int cell_h = svg_cell_height;
constexpr int screen_w = screen_cols * cell_w;
constexpr int screen_h = screen_rows * cell_h;
constexpr int baseline = 15;           // from the top of a cell
constexpr double line_width = 1.4;     // of the line-drawing characters
constexpr double twin_gap = 2.5;       // half the distance of a double line's two strokes
constexpr const char *font =
    "font-family=\"'DejaVu Sans Mono', Menlo, Consolas, 'Liberation Mono', monospace\" "
    "font-size=\"16.5\"";

// The four arms of a line-drawing character, each none, single or double.
enum Arm : uint8_t { no, single, twin };
struct BoxGlyph {
    uint8_t ch;
    Arm arms[4];  // up, right, down, left
};

constexpr BoxGlyph box_glyphs[] = {
    {0xB3, {single, no, single, no}},         {0xB4, {single, no, single, single}},
    {0xB5, {single, no, single, twin}},       {0xB6, {twin, no, twin, single}},
    {0xB7, {no, no, twin, single}},           {0xB8, {no, no, single, twin}},
    {0xB9, {twin, no, twin, twin}},           {0xBA, {twin, no, twin, no}},
    {0xBB, {no, no, twin, twin}},             {0xBC, {twin, no, no, twin}},
    {0xBD, {twin, no, no, single}},           {0xBE, {single, no, no, twin}},
    {0xBF, {no, no, single, single}},         {0xC0, {single, single, no, no}},
    {0xC1, {single, single, no, single}},     {0xC2, {no, single, single, single}},
    {0xC3, {single, single, single, no}},     {0xC4, {no, single, no, single}},
    {0xC5, {single, single, single, single}}, {0xC6, {single, twin, single, no}},
    {0xC7, {twin, single, twin, no}},         {0xC8, {twin, twin, no, no}},
    {0xC9, {no, twin, twin, no}},             {0xCA, {twin, twin, no, twin}},
    {0xCB, {no, twin, twin, twin}},           {0xCC, {twin, twin, twin, no}},
    {0xCD, {no, twin, no, twin}},             {0xCE, {twin, twin, twin, twin}},
    {0xCF, {single, twin, no, twin}},         {0xD0, {twin, single, no, single}},
    {0xD1, {no, twin, single, twin}},         {0xD2, {no, single, twin, single}},
    {0xD3, {twin, single, no, no}},           {0xD4, {single, twin, no, no}},
    {0xD5, {no, twin, single, no}},           {0xD6, {no, single, twin, no}},
    {0xD7, {twin, single, twin, single}},     {0xD8, {single, twin, single, twin}},
    {0xD9, {single, no, no, single}},         {0xDA, {no, single, single, no}},
};

// Shades and half blocks as a part of the cell, in fractions of it.
struct BlockGlyph {
    uint8_t ch;
    double x, y, w, h, opacity;
};

constexpr BlockGlyph block_glyphs[] = {
    {0xB0, 0, 0, 1, 1, 0.25},   // light shade
    {0xB1, 0, 0, 1, 1, 0.5},    // medium shade
    {0xB2, 0, 0, 1, 1, 0.75},   // dark shade
    {0xDB, 0, 0, 1, 1, 1},      // full block
    {0xDC, 0, 0.5, 1, 0.5, 1},  // lower half
    {0xDD, 0, 0, 0.5, 1, 1},    // left half
    {0xDE, 0.5, 0, 0.5, 1, 1},  // right half
    {0xDF, 0, 0, 1, 0.5, 1},    // upper half
};

const BoxGlyph *box_glyph(uint8_t ch) {
    for (const BoxGlyph &g : box_glyphs)
        if (g.ch == ch) return &g;
    return nullptr;
}

const BlockGlyph *block_glyph(uint8_t ch) {
    for (const BlockGlyph &g : block_glyphs)
        if (g.ch == ch) return &g;
    return nullptr;
}

// A 24-bit colour of the terminal host, 0xRRGGBB.
std::string hex_color(TermColor c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06x", unsigned(c & 0xFFFFFF));
    return buf;
}

bool is_blank(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// A coordinate with at most two decimals and no trailing zeros.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string escape_xml(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// The strokes of a line-drawing character in the cell at (x, y), as path
// commands. Each arm runs from near the centre to the cell's edge; where
// arms meet, the strokes start so that corners close and crossings of a
// single and a double line look as the glyphs do.
std::string box_path(const BoxGlyph &g, double x, double y) {
    constexpr double dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
    const double reach[4] = {cell_h / 2.0, cell_w / 2.0, cell_h / 2.0, cell_w / 2.0};
    const double cx = x + cell_w / 2.0, cy = y + cell_h / 2.0, d = twin_gap, half = line_width / 2;
    std::string path;
    auto stroke = [&](int dir, double side_x, double side_y, double start) {
        path += "M" + num(cx + side_x + dx[dir] * start) + " " + num(cy + side_y + dy[dir] * start);
        path += "L" + num(cx + side_x + dx[dir] * reach[dir]) + " " + num(cy + side_y + dy[dir] * reach[dir]);
    };
    for (int dir = 0; dir < 4; ++dir) {
        int s1 = (dir + 3) % 4, s2 = (dir + 1) % 4;
        Arm a1 = g.arms[s1], a2 = g.arms[s2], opposite = g.arms[(dir + 2) % 4];
        if (g.arms[dir] == single) {
            double start = -half;
            if (a1 == twin && a2 == twin) start = (opposite != no ? -d : d) - half;  // through, or onto the near stroke
            else if (a1 == twin || a2 == twin) start = -d - half;                    // closes a double corner
            stroke(dir, 0, 0, start);
        } else if (g.arms[dir] == twin) {
            for (int side : {s1, s2}) {
                double start = g.arms[side] == twin ? d - half : -d - half;  // inner or outer corner
                if (a1 == single || a2 == single) start = -half;              // meets a single line
                stroke(dir, dx[side] * d, dy[side] * d, start);
            }
        }
    }
    return path;
}

void write_backgrounds(std::ostream &out, const PcState &pc) {
    out << "<g class=\"background\" shape-rendering=\"crispEdges\">\n";
    for (int r = 0; r < screen_rows; ++r) {
        for (int c = 0, end; c < screen_cols; c = end) {
            std::string bg = svg_background(pc, pc.cells[r][c].attr);
            for (end = c + 1; end < screen_cols && svg_background(pc, pc.cells[r][end].attr) == bg;) ++end;
            out << "<rect x=\"" << c * cell_w << "\" y=\"" << r * cell_h << "\" width=\"" << (end - c) * cell_w
                << "\" height=\"" << cell_h << "\" fill=\"" << bg << "\"/>\n";
        }
    }
    out << "</g>\n";
}

// One row's glyphs: a text element per run of glyphs in one colour, each
// glyph placed at its cell; a path per run of line-drawing characters; a
// rectangle per block or shade.
void write_glyph_row(std::ostream &out, const PcState &pc, int r) {
    const Cell *row = pc.cells[r];
    auto fg = [&](int c) { return svg_foreground(pc, row[c].attr); };
    for (int c = 0, end; c < screen_cols; c = end) {
        end = c + 1;
        if (is_blank(row[c].ch)) continue;
        if (const BlockGlyph *b = block_glyph(row[c].ch)) {
            out << "<rect x=\"" << num((c + b->x) * cell_w) << "\" y=\"" << num((r + b->y) * cell_h)
                << "\" width=\"" << num(b->w * cell_w) << "\" height=\"" << num(b->h * cell_h) << "\" fill=\""
                << fg(c) << "\"";
            if (b->opacity < 1) out << " fill-opacity=\"" << num(b->opacity) << "\"";
            out << "/>\n";
        } else if (box_glyph(row[c].ch)) {
            std::string path;
            for (end = c; end < screen_cols && box_glyph(row[end].ch) && fg(end) == fg(c); ++end)
                path += box_path(*box_glyph(row[end].ch), end * cell_w, r * cell_h);
            out << "<path d=\"" << path << "\" stroke=\"" << fg(c) << "\" stroke-width=\"" << num(line_width)
                << "\" fill=\"none\"/>\n";
        } else {
            std::string xs, text;
            for (end = c; end < screen_cols; ++end) {
                uint8_t ch = row[end].ch;
                if (is_blank(ch) || box_glyph(ch) || block_glyph(ch) || fg(end) != fg(c)) break;
                xs += (xs.empty() ? "" : " ") + std::to_string(end * cell_w);
                text += cp437_utf8(ch);
            }
            out << "<text x=\"" << xs << "\" y=\"" << r * cell_h + baseline << "\" fill=\"" << fg(c) << "\">"
                << escape_xml(text) << "</text>\n";
        }
    }
}

// The cursor as the host shows it: an underline over the lines its shape
// gives at the foot of a 16-line cell, or a block over the whole cell.
void write_cursor(std::ostream &out, const PcState &pc) {
    CursorLook look = cursor_look(pc.cursor_start, pc.cursor_end);
    if (look == CursorLook::hidden || pc.cursor_col < 1 || pc.cursor_col > screen_cols || pc.cursor_row < 1 ||
        pc.cursor_row > screen_rows)
        return;
    bool block = look == CursorLook::block;
    int first = block ? 0 : pc.cursor_start, last = block ? 15 : std::min<int>(pc.cursor_end, 15);
    uint8_t attr = pc.cells[pc.cursor_row - 1][pc.cursor_col - 1].attr;
    out << "<rect class=\"cursor\" x=\"" << (pc.cursor_col - 1) * cell_w << "\" y=\""
        << num((pc.cursor_row - 1) * cell_h + first * cell_h / 16.0) << "\" width=\"" << cell_w << "\" height=\""
        << num((last - first + 1) * cell_h / 16.0) << "\" fill=\"" << svg_foreground(pc, attr) << "\""
        << (block ? " fill-opacity=\"0.6\"" : "") << "/>\n";
}

void write_differences(std::ostream &out, const PcState &pc, const PcState &other) {
    out << "<g class=\"differences\" fill=\"none\" stroke=\"#ff2020\" stroke-width=\"2\">\n";
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c)
            if (!(pc.cells[r][c] == other.cells[r][c]))
                out << "<rect x=\"" << c * cell_w + 1 << "\" y=\"" << r * cell_h + 1 << "\" width=\"" << cell_w - 2
                    << "\" height=\"" << cell_h - 2 << "\"/>\n";
    out << "</g>\n";
}

// One screen, its top left corner at (ox, oy); the cells that differ from
// `other`, when there is one, outlined.
void write_screen(std::ostream &out, const PcState &pc, int ox, int oy, const PcState *other) {
    out << "<g transform=\"translate(" << ox << " " << oy << ")\">\n";
    write_backgrounds(out, pc);
    out << "<g class=\"foreground\" " << font << ">\n";
    for (int r = 0; r < screen_rows; ++r) write_glyph_row(out, pc, r);
    out << "</g>\n";
    write_cursor(out, pc);
    if (other) write_differences(out, pc, *other);
    out << "</g>\n";
}

void write_header(std::ostream &out, int width, int height) {
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
}

std::string state_line(const char *caption, const PcState &pc) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s: cursor %d %d, shape %d %d, blink %d", caption, pc.cursor_col, pc.cursor_row,
                  pc.cursor_start, pc.cursor_end, pc.blink);
    std::string line = buf;
    line += ", palette";
    for (uint8_t v : pc.palette) {
        std::snprintf(buf, sizeof buf, " %02X", v);
        line += buf;
    }
    return line;
}

}  // namespace

std::string svg_background(const PcState &pc, uint8_t attr) {
    return hex_color(shown_cell(pc, Cell{' ', attr}, ColorDepth::truecolor).bg);
}

std::string svg_foreground(const PcState &pc, uint8_t attr) {
    return hex_color(shown_cell(pc, Cell{' ', attr}, ColorDepth::truecolor).fg);
}

std::string screen_svg(const PcState &pc) {
    std::ostringstream out;
    write_header(out, screen_w, screen_h);
    write_screen(out, pc, 0, 0, nullptr);
    out << "</svg>\n";
    return out.str();
}

std::string screens_side_by_side_svg(const PcState &expected, const PcState &actual) {
    constexpr int margin = 10, caption = 26, gap = 20;
    std::ostringstream out;
    write_header(out, 2 * screen_w + gap + 2 * margin, screen_h + caption + 2 * margin);
    out << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    out << "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#000000\">\n";
    out << "<text x=\"" << margin << "\" y=\"" << margin + 14 << "\">" << state_line("expected", expected)
        << "</text>\n";
    out << "<text x=\"" << margin + screen_w + gap << "\" y=\"" << margin + 14 << "\">"
        << state_line("actual", actual) << "</text>\n</g>\n";
    write_screen(out, expected, margin, margin + caption, &actual);
    write_screen(out, actual, margin + screen_w + gap, margin + caption, &expected);
    out << "</svg>\n";
    return out.str();
}
