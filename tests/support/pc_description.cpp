// Reading a PC back from the fixture format that describe_pc writes, so that
// a failed screen check can show the expected screen as a picture too.
#include "support/script.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/cp437.h"

namespace {

// The code points of a UTF-8 text; false on a malformed sequence.
bool decode_utf8(std::string_view in, std::u32string *out) {
    for (size_t i = 0; i < in.size();) {
        unsigned char b = in[i];
        // The lead byte gives the number of bytes that follow: 0xE2 >> 4 is 14, so two. A
        // continuation byte in this place fits no case and gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + size_t(extra) + 1 > in.size()) return false;
        // Keeps the lead byte's own bits. E2 95 90 gives 2, then 2 << 6 | 0x15 = 0x95, then 0x95
        // << 6 | 0x10 = 0x2550.
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            if ((in[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (in[i + k] & 0x3F);
        }
        out->push_back(cp);
        i += size_t(extra) + 1;
    }
    return true;
}

// The inside of a line framed by '|', as code points.
bool framed_row(std::istream &in, std::u32string *row) {
    std::string line;
    row->clear();
    // At least two characters, so that a lone '|' does not pass as both ends of the frame.
    if (!std::getline(in, line) || line.size() < 2 || line.front() != '|' || line.back() != '|') return false;
    return decode_utf8(std::string_view(line).substr(1, line.size() - 2), row) && row->size() == screen_cols;
}

}  // namespace

bool read_pc_description(const std::string &text, PcState *pc) {
    std::istringstream in(text);
    // Filled here and copied out at the end, so a failed read leaves *pc as it was.
    PcState p;
    int blink = 0, start = 0, end = 0;
    std::string word, line;
    if (!std::getline(in, line) ||
        std::sscanf(line.c_str(), "cursor %d %d shape %d %d blink %d", &p.cursor_col, &p.cursor_row, &start, &end,
                    &blink) != 5)
        return false;
    p.cursor_start = uint8_t(start), p.cursor_end = uint8_t(end), p.blink = uint8_t(blink);
    if (!std::getline(in, line)) return false;
    std::istringstream palette(line);
    palette >> word;
    for (uint8_t &v : p.palette) {
        unsigned value = 0;
        if (!(palette >> std::hex >> value)) return false;
        v = uint8_t(value);
    }
    if (!std::getline(in, line)) return false;
    std::istringstream legend(line);
    std::map<char32_t, uint8_t> attrs;
    // The first word is the line's name; an entry such as a=0F maps the letter a to attribute
    // 0x0F.
    for (legend >> word; legend >> word;)
        if (word.size() == 4 && word[1] == '=')
            attrs[char32_t(word[0])] = uint8_t(std::strtoul(word.c_str() + 2, nullptr, 16));
    std::u32string row;
    for (auto &cells : p.cells) {
        if (!framed_row(in, &row)) return false;
        // std::max turns a negative result for a code point into 00.
        for (int c = 0; c < screen_cols; ++c) cells[c].ch = uint8_t(std::max(0, cp437_from_unicode(row[size_t(c)])));
    }
    for (auto &cells : p.cells) {
        if (!framed_row(in, &row)) return false;
        for (int c = 0; c < screen_cols; ++c) {
            auto found = attrs.find(row[size_t(c)]);
            // A letter that the legend does not list makes the whole read fail.
            if (found == attrs.end()) return false;
            cells[c].attr = found->second;
        }
    }
    *pc = p;
    return true;
}
