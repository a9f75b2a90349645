#include "term/keys.h"

#include <array>

#include "platform/cp437.h"

namespace {

constexpr uint8_t esc = 0x1B;
constexpr Keystroke escape_key{0x01, 27};
constexpr Keystroke enter_key{0x1C, 13};
constexpr Keystroke backspace_key{0x0E, 8};

constexpr Decoded need_more{};
constexpr Decoded swallow(size_t n) { return {int(n), false, {}}; }
constexpr Decoded key(size_t n, Keystroke k) { return {int(n), true, k}; }

// ---- plain bytes -------------------------------------------------------------

// The keys of the US layout whose characters a terminal sends as one byte,
// with the scan code the PC keyboard gives them.
struct ScanRow {
    uint8_t scan;
    const char *chars;
};

constexpr ScanRow scan_rows[] = {
    {0x02, "1!"}, {0x03, "2@"}, {0x04, "3#"}, {0x05, "4$"}, {0x06, "5%"}, {0x07, "6^"},
    {0x08, "7&"}, {0x0A, "9("}, {0x0B, "0)"}, {0x0C, "-_"}, {0x0D, "=+"},
    {0x09, "8"},   // Shift+8 gives '*' too, but '*' goes to the keypad's key below
    {0x37, "*"},   // the keypad's '*', the key the program names for its screen saver
    {0x10, "qQ"}, {0x11, "wW"}, {0x12, "eE"}, {0x13, "rR"}, {0x14, "tT"}, {0x15, "yY"},
    {0x16, "uU"}, {0x17, "iI"}, {0x18, "oO"}, {0x19, "pP"}, {0x1A, "[{"}, {0x1B, "]}"},
    {0x1E, "aA"}, {0x1F, "sS"}, {0x20, "dD"}, {0x21, "fF"}, {0x22, "gG"}, {0x23, "hH"},
    {0x24, "jJ"}, {0x25, "kK"}, {0x26, "lL"}, {0x27, ";:"}, {0x28, "'\""}, {0x29, "`~"},
    {0x2B, "\\|"}, {0x2C, "zZ"}, {0x2D, "xX"}, {0x2E, "cC"}, {0x2F, "vV"}, {0x30, "bB"},
    {0x31, "nN"}, {0x32, "mM"}, {0x33, ",<"}, {0x34, ".>"}, {0x35, "/?"}, {0x39, " "},
    {0x0F, "\t"},
    // Ctrl with the keys that have no letter: Ctrl+\ Ctrl+] Ctrl+6 Ctrl+-.
    {0x2B, "\x1c"}, {0x1B, "\x1d"}, {0x07, "\x1e"}, {0x0C, "\x1f"},
};

constexpr std::array<Keystroke, 128> make_plain_keys() {
    std::array<Keystroke, 128> out{};
    for (int b = 0; b < 128; ++b) out[b] = Keystroke{0, uint8_t(b)};
    for (const ScanRow &row : scan_rows)
        for (const char *p = row.chars; *p; ++p) {
            out[uint8_t(*p)].scan = row.scan;
            // Ctrl with a letter sends the letter's control code.
            if (*p >= 'a' && *p <= 'z') out[uint8_t(*p - 0x60)] = Keystroke{row.scan, uint8_t(*p - 0x60)};
        }
    out[0x00] = Keystroke{0x03, 0};  // Ctrl+Space and Ctrl+2: the PC's extended Ctrl+2
    out[0x08] = backspace_key;       // Ctrl+H and Ctrl+Backspace
    out[0x0A] = enter_key;           // some terminals send LF for the keypad's Enter
    out[0x0D] = enter_key;
    out[0x1B] = escape_key;
    out[0x7F] = backspace_key;       // what Backspace sends almost everywhere
    return out;
}

constexpr std::array<Keystroke, 128> plain_keys = make_plain_keys();

// ---- extended keys -----------------------------------------------------------

enum Ext : uint8_t { up, down, left, right, home, end, pgup, pgdn, ins, del, f1, f11 = f1 + 10, f12, ext_count };

// Scan codes of the enhanced keyboard; Shift leaves the grey keys as they are.
struct ExtCodes {
    uint8_t plain, shift, ctrl;
};

constexpr ExtCodes ext_codes[ext_count] = {
    {72, 72, 141}, {80, 80, 145}, {75, 75, 115}, {77, 77, 116},  // arrows
    {71, 71, 119}, {79, 79, 117}, {73, 73, 132}, {81, 81, 118},  // Home End PgUp PgDn
    {82, 82, 146}, {83, 83, 147},                                // Insert Delete
    {59, 84, 94},  {60, 85, 95},  {61, 86, 96},  {62, 87, 97},  {63, 88, 98},  // F1-F5
    {64, 89, 99},  {65, 90, 100}, {66, 91, 101}, {67, 92, 102}, {68, 93, 103}, // F6-F10
    {133, 135, 137}, {134, 136, 138},                                          // F11 F12
};

constexpr int mod_shift = 1, mod_ctrl = 4;

// `mods` is the xterm modifier parameter less one: 1 Shift, 2 Alt, 4 Ctrl.
// Alt has no meaning here and reads as the key alone.
Keystroke ext_key(int which, int mods) {
    const ExtCodes &c = ext_codes[which];
    uint8_t scan = (mods & mod_ctrl) ? c.ctrl : (mods & mod_shift) ? c.shift : c.plain;
    return Keystroke{scan, 0};
}

// The keys sent as CSI n ~ (and rxvt's ^ $ @ forms); -1 where n names none.
constexpr int tilde_key(int n) {
    switch (n) {
    case 1: case 7: return home;  // Linux console and tmux; rxvt
    case 2: return ins;
    case 3: return del;
    case 4: case 8: return end;
    case 5: return pgup;
    case 6: return pgdn;
    case 11: case 12: case 13: case 14: case 15: return f1 + n - 11;  // rxvt F1-F4, F5
    case 17: case 18: case 19: case 20: case 21: return f1 + 5 + n - 17;
    case 23: return f11;
    case 24: return f12;
    default: return -1;
    }
}

// rxvt and the Linux console send Shift+F3 to Shift+F10 as these numbers.
constexpr int shifted_f_key(int n) {
    switch (n) {
    case 25: case 26: return f1 + 2 + n - 25;
    case 28: case 29: return f1 + 4 + n - 28;
    case 31: case 32: case 33: case 34: return f1 + 6 + n - 31;
    default: return -1;
    }
}

// The final letters that name a key on their own: arrows, Home, End, F1-F4.
constexpr int letter_key(uint8_t final) {
    switch (final) {
    case 'A': return up;
    case 'B': return down;
    case 'C': return right;
    case 'D': return left;
    case 'H': return home;
    case 'F': return end;
    case 'P': case 'Q': case 'R': case 'S': return f1 + final - 'P';
    default: return -1;
    }
}

// rxvt's Shift+arrow (CSI a-d) and Ctrl+arrow (SS3 a-d).
constexpr int rxvt_arrow(uint8_t final) {
    switch (final) {
    case 'a': return up;
    case 'b': return down;
    case 'c': return right;
    case 'd': return left;
    default: return -1;
    }
}

// ---- sequence grammar -------------------------------------------------------

struct Params {
    int value[4] = {};
    int count = 0;
    bool private_marker = false;  // < = > ? : a reply or a mouse report, never a key
};

// The modifier parameter (xterm's 1 + bits) as bits; 0 when absent.
int mods_of(const Params &p, int index) {
    return p.count > index && p.value[index] > 1 ? p.value[index] - 1 : 0;
}

Params read_params(std::string_view body) {
    Params p;
    bool open = false;
    for (char c : body) {
        if (c >= '0' && c <= '9') {
            if (!open) p.count = p.count < 4 ? p.count + 1 : 4, open = true;
            int &v = p.value[p.count - 1];
            v = v < 10000 ? v * 10 + (c - '0') : v;
        } else if (c == ';') {
            if (!open) p.count = p.count < 4 ? p.count + 1 : 4;
            open = false;
        } else {
            p.private_marker = true;  // ':' subparameters and the private markers
        }
    }
    return p;
}

// The key of `CSI n ; m u`, the form some terminals (libvterm among them)
// use for keys that have no byte of their own.
Decoded csi_u(size_t n, const Params &p) {
    int cp = p.count > 0 ? p.value[0] : 0;
    int mods = mods_of(p, 1);
    if (cp == 127 || cp == 8) return key(n, backspace_key);
    if (cp == 13) return key(n, enter_key);
    if (cp == 27) return key(n, escape_key);
    if (cp == 9) return key(n, mods & mod_shift ? Keystroke{0x0F, 0} : plain_keys[9]);
    if (cp >= 0x20 && cp < 0x7F) {
        if ((mods & mod_ctrl) && cp >= 0x40) return key(n, plain_keys[cp & 0x1F]);
        return key(n, plain_keys[cp]);
    }
    return swallow(n);
}

// A finished CSI sequence: `n` bytes in all, parameters, final byte.
Decoded csi_key(size_t n, const Params &p, uint8_t final) {
    if (p.private_marker) return swallow(n);
    int first = p.count > 0 ? p.value[0] : 0;
    if (int k = letter_key(final); k >= 0) {
        // A key's first parameter is 1 or absent and its modifier small; a
        // cursor report (CSI row ; col R) is neither, and is not a key.
        bool is_key = first <= 1 && (p.count < 2 || p.value[1] <= 16);
        return is_key ? key(n, ext_key(k, mods_of(p, 1))) : swallow(n);
    }
    if (int k = rxvt_arrow(final); k >= 0) return p.count == 0 ? key(n, ext_key(k, mod_shift)) : swallow(n);
    switch (final) {
    case '~':
        // xterm's modifyOtherKeys form, CSI 27 ; m ; code ~, is CSI code ; m u.
        if (first == 27 && p.count == 3) {
            Params u;
            u.value[0] = p.value[2], u.value[1] = p.value[1], u.count = 2;
            return csi_u(n, u);
        }
        if (int k = tilde_key(first); k >= 0) return key(n, ext_key(k, mods_of(p, 1)));
        if (int k = shifted_f_key(first); k >= 0) return key(n, ext_key(k, mod_shift));
        return swallow(n);
    case '^':  // rxvt: Ctrl
    case '$':  // rxvt: Shift
    case '@':  // rxvt: Ctrl+Shift
        if (int k = tilde_key(first); k >= 0) return key(n, ext_key(k, final == '$' ? mod_shift : mod_ctrl));
        return swallow(n);
    case 'Z': return key(n, Keystroke{0x0F, 0});  // Shift+Tab
    case 'u': return csi_u(n, p);
    default: return swallow(n);  // keypad 5, focus reports, cursor reports, ...
    }
}

// What to do with input that ended inside a sequence.
Decoded unfinished(std::string_view in, bool settled) { return settled ? swallow(in.size()) : need_more; }

// ESC [ ... : parameters 0x30-0x3F, then one final byte. A byte that belongs
// to no sequence ends it as malformed: what came before it is swallowed and
// that byte is read anew.
Decoded decode_csi(std::string_view in, bool settled) {
    // A mouse report in the X10 form: CSI M and three bytes of button and
    // place, sent by a terminal that another program left reporting.
    if (in.size() > 2 && in[2] == 'M') return in.size() < 6 ? unfinished(in, settled) : swallow(6);
    if (in.size() > 2 && in[2] == '[') {  // the Linux console's F1-F5: CSI [ A-E
        if (in.size() == 3) return unfinished(in, settled);
        uint8_t f = uint8_t(in[3]);
        if (f >= 'A' && f <= 'E') return key(4, ext_key(f1 + f - 'A', 0));
        return f >= 0x20 && f < 0x7F ? swallow(4) : swallow(3);
    }
    for (size_t i = 2; i < in.size(); ++i) {
        uint8_t b = uint8_t(in[i]);
        if (b >= 0x30 && b <= 0x3F) continue;
        // rxvt ends its Shift forms with '$', an intermediate byte elsewhere;
        // a mode report (CSI n ; m $ y) always holds a ';'.
        std::string_view body = in.substr(2, i - 2);
        if (b == '$' && !body.empty() && body.find(';') == std::string_view::npos)
            return csi_key(i + 1, read_params(body), b);
        if (b >= 0x20 && b <= 0x2F) continue;  // intermediates: no key of ours has them
        if (b >= 0x40 && b <= 0x7E) {
            bool intermediate = body.find_first_of(" !\"#$%&'()*+,-./") != std::string_view::npos;
            if (intermediate) return swallow(i + 1);
            return csi_key(i + 1, read_params(body), b);
        }
        return swallow(i);
    }
    return unfinished(in, settled);
}

// The keypad in application mode, should a terminal have been left in it.
constexpr int ss3_keypad(uint8_t final) {
    if (final >= 'p' && final <= 'y') return '0' + final - 'p';
    switch (final) {
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    case 'M': return '\r';
    default: return -1;
    }
}

// ESC O ... : cursor keys in application mode, F1-F4, the keypad; older
// terminals put the modifier between (ESC O 5 D).
Decoded decode_ss3(std::string_view in, bool settled) {
    for (size_t i = 2; i < in.size(); ++i) {
        uint8_t b = uint8_t(in[i]);
        if ((b >= '0' && b <= '9') || b == ';') continue;
        if (b < 0x20 || b > 0x7E) return swallow(i);
        Params p = read_params(in.substr(2, i - 2));
        int mods = p.count == 1 ? mods_of(p, 0) : mods_of(p, 1);
        if (int k = letter_key(b); k >= 0) return key(i + 1, ext_key(k, mods));
        if (int k = rxvt_arrow(b); k >= 0) return key(i + 1, ext_key(k, mod_ctrl));
        if (int c = ss3_keypad(b); c >= 0) return key(i + 1, plain_keys[c]);
        return swallow(i + 1);
    }
    return unfinished(in, settled);
}

// ESC ] ... BEL or ESC \ : an operating system command, only ever a reply.
Decoded decode_osc(std::string_view in, bool settled) {
    for (size_t i = 2; i < in.size(); ++i) {
        if (in[i] == '\a') return swallow(i + 1);
        if (in[i] == char(esc)) {
            if (i + 1 == in.size()) return unfinished(in, settled);
            return swallow(in[i + 1] == '\\' ? i + 2 : i);
        }
    }
    return unfinished(in, settled);
}

Decoded decode_escape(std::string_view in, bool settled) {
    if (in.size() == 1) return settled ? key(1, escape_key) : need_more;
    switch (in[1]) {
    case '[': return decode_csi(in, settled);
    case 'O': return decode_ss3(in, settled);
    case ']': return decode_osc(in, settled);
    default:
        // tmux and screen hand on a quickly typed Escape and the next key in
        // one write; Alt means nothing here, so it is Escape, then that key.
        return key(1, escape_key);
    }
}

// One UTF-8 character as the CP437 byte that shows it; anything that is not
// a well-formed shortest encoding is dropped up to the first byte that
// cannot belong to it.
Decoded decode_utf8(std::string_view in, bool settled) {
    uint8_t lead = uint8_t(in[0]);
    size_t need = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : 0;
    if (need == 0) return swallow(1);
    char32_t cp = lead & (0x3F >> need);
    for (size_t i = 1; i <= need; ++i) {
        if (i == in.size()) return unfinished(in, settled);
        uint8_t b = uint8_t(in[i]);
        uint8_t lo = 0x80, hi = 0xBF;
        if (i == 1 && lead == 0xE0) lo = 0xA0;       // overlong
        if (i == 1 && lead == 0xED) hi = 0x9F;       // surrogates
        if (i == 1 && lead == 0xF0) lo = 0x90;       // overlong
        if (i == 1 && lead == 0xF4) hi = 0x8F;       // beyond U+10FFFF
        if (b < lo || b > hi) return swallow(i);
        cp = (cp << 6) | (b & 0x3F);
    }
    int byte = cp437_from_unicode(cp);
    if (byte < 0) return swallow(need + 1);
    return key(need + 1, Keystroke{0, uint8_t(byte)});  // scan 0, as the PC's Alt+keypad entry gives
}

}  // namespace

Decoded decode_key(std::string_view in, bool settled, uint8_t erase) {
    if (in.empty()) return need_more;
    uint8_t b = uint8_t(in[0]);
    if (b == esc) return decode_escape(in, settled);
    if (b >= 0x80) return decode_utf8(in, settled);
    if (b == erase) return key(1, backspace_key);
    return key(1, plain_keys[b]);
}
