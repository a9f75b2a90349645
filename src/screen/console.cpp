/*
 * Emulates a text-mode PC in memory: output changes the cells, cursor and palette of one PcState,
 * and keys come from its ring buffer. con_print parses its format, turns each value into text and
 * sends it byte by byte through out_byte, which moves the cursor and scrolls. The attached host
 * shows that state and supplies keys and the clock, so it must be set before any wait or clock
 * read. get_time and con_key_ready share a count of seconds that decides whether a key check may
 * block.
 */
#include "screen/console.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/pc.h"

namespace {

PcState pc;
const Host *host = nullptr;

// The clock as the program has read it: every change of the second seen by
// get_time counts, so a wait can tell whether the program has looked at the
// newest second yet.
int last_second_read = -1;
uint32_t seconds_seen = 0;
uint32_t seconds_seen_at_last_wait = 0;

uint32_t random_state = 1;
bool heap_refusing = false;
void *heap_live = nullptr;  // the one block the program holds; pc_reset frees it

// Called once at the end of an operation rather than for each byte. Setting the attribute alone
// skips it, because no cell changes until something is written.
void shown_changed() { ++pc.version; }

void scroll_up() {
    // Source and destination overlap, hence memmove; 24 rows move up and the last is blanked in
    // the current attribute.
    std::memmove(pc.cells[0], pc.cells[1], sizeof pc.cells[0] * (screen_rows - 1));
    for (Cell &c : pc.cells[screen_rows - 1]) c = Cell{' ', pc.attr};
}

void line_feed() {
    if (pc.cursor_row == screen_rows)
        scroll_up();
    else
        ++pc.cursor_row;
}

// Wraps as soon as column 80 is filled, so the cursor stays inside the cell array; a glyph written
// at column 80 of row 25 scrolls the screen at once.
void put_glyph(uint8_t ch) {
    pc.cells[pc.cursor_row - 1][pc.cursor_col - 1] = Cell{ch, pc.attr};
    if (++pc.cursor_col > screen_cols) {
        pc.cursor_col = 1;
        line_feed();
    }
}

void out_byte(uint8_t b) {
    switch (b) {
    case '\r': pc.cursor_col = 1; break;
    case '\n': line_feed(); break;
    case '\b':
        if (pc.cursor_col > 1) --pc.cursor_col;
        break;
    case '\a': ++pc.bells; break;
    default: put_glyph(b);
    }
}

struct Directive {
    bool left = false, zero = false, plus = false, space = false;
    int width = 0;
    // -1 means no precision was given, which differs from an explicit 0.
    int precision = -1;
};

// Writes one converted field with its padding; zeros go after the sign.
void out_field(std::string_view body, const Directive &directive, bool numeric) {
    // Negative when the body is wider than the field; the body is then written whole. With width 6
    // and the zero flag, "-3.5" leaves a pad of 2 and comes out as "-003.5".
    int pad = directive.width - int(body.size());
    if (pad > 0 && !directive.left && directive.zero && numeric) {
        if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) {
            out_byte(uint8_t(body[0]));
            body.remove_prefix(1);
        }
        while (pad-- > 0) out_byte('0');
        pad = 0;
    }
    if (!directive.left)
        while (pad-- > 0) out_byte(' ');
    for (char c : body) out_byte(uint8_t(c));
    while (pad-- > 0) out_byte(' ');
}

// Expects the number to start at buf + 1, with buf[0] kept free for a sign. A plus flag wins over
// a blank flag, and a negative number keeps its own minus.
std::string_view with_sign(char *buf, char *end, const Directive &directive) {
    if (buf[1] != '-' && (directive.plus || directive.space)) {
        buf[0] = directive.plus ? '+' : ' ';
        return {buf, size_t(end - buf)};
    }
    return {buf + 1, size_t(end - buf - 1)};
}

// long long holds the full range of both int and unsigned, so one routine serves %d, %i and %u.
void out_integer(long long v, const Directive &directive) {
    char buf[32];
    char *end = std::to_chars(buf + 1, buf + sizeof buf, v).ptr;
    out_field(with_sign(buf, end, directive), directive, true);
}

// Fixed or exponent form, rounded, in the C locale whatever the user's.
void out_real(double v, char conv, const Directive &directive) {
    // Passed as non-numeric, so a zero flag pads these with blanks: infinity under %08f gives four
    // blanks and "+INF".
    if (std::isnan(v)) return out_field("+NAN", directive, false);
    if (std::isinf(v)) return out_field(v > 0 ? "+INF" : "-INF", directive, false);
    char buf[400];
    int precision = directive.precision < 0 ? 6 : directive.precision;
    auto format = conv == 'e' ? std::chars_format::scientific : std::chars_format::fixed;
    char *end = std::to_chars(buf + 1, buf + sizeof buf, v, format, precision).ptr;
    out_field(with_sign(buf, end, directive), directive, true);
}

// Starts just after the '%' and returns the place of the conversion letter. The argument list
// comes by pointer so that a precision taken for ".*" is also consumed for the caller, whose next
// argument is then the value itself.
const char *read_spec(const char *p, Directive *directive, va_list *ap) {
    for (;; ++p) {
        if (*p == '-') directive->left = true;
        else if (*p == '0') directive->zero = true;
        else if (*p == '+') directive->plus = true;
        else if (*p == ' ') directive->space = true;
        else break;
    }
    while (*p >= '0' && *p <= '9') directive->width = directive->width * 10 + (*p++ - '0');
    if (*p == '.' && p[1] == '*') {
        directive->precision = va_arg(*ap, int);
        p += 2;
    } else if (*p == '.') {
        directive->precision = 0;
        while (*++p >= '0' && *p <= '9') directive->precision = directive->precision * 10 + (*p - '0');
    }
    return p;
}

// Advances the count of seconds seen when the clock shows a new second.
void note_second(int second) {
    if (second != last_second_read) ++seconds_seen;
    last_second_read = second;
}

HostTime host_now() {
    HostTime now{};
    host->read_clock(&now);
    return now;
}

}  // namespace

void pc_attach_host(const Host *h) { host = h; }

const PcState &pc_state() { return pc; }

bool pc_push_key(Keystroke key) {
    if (pc.key_count == key_buffer_size) return false;
    // The slot after the newest key, wrapping round: head 13 with 3 keys waiting gives 16 % 15 =
    // 1.
    pc.keys[(pc.key_head + pc.key_count++) % key_buffer_size] = key;
    return true;
}

// The attached host is kept; only the PC, the clock count, the generator and the heap state start
// over.
void pc_reset() {
    pc = PcState{};
    last_second_read = -1;
    seconds_seen = seconds_seen_at_last_wait = 0;
    random_state = 1;
    heap_refusing = false;
    std::free(heap_live);
    heap_live = nullptr;
}

void pc_refuse_heap(bool refuse) { heap_refusing = refuse; }

void con_goto(int col, int row) {
    if (col < 1 || col > screen_cols || row < 1 || row > screen_rows) return;
    pc.cursor_col = col;
    pc.cursor_row = row;
    shown_changed();
}

void con_print(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    for (const char *p = format; *p; ++p) {
        if (*p != '%') {
            out_byte(uint8_t(*p));
            continue;
        }
        Directive directive;
        p = read_spec(p + 1, &directive, &ap);
        switch (*p) {
        case 'c': {
            char c = char(va_arg(ap, int));
            out_field({&c, 1}, directive, false);
            break;
        }
        case 's': {
            std::string_view s = va_arg(ap, const char *);
            // Precision cuts the text, but its length is measured first, so the argument needs a
            // NUL even when a precision is given.
            if (directive.precision >= 0 && size_t(directive.precision) < s.size()) s = s.substr(0, directive.precision);
            out_field(s, directive, false);
            break;
        }
        case 'd':
        case 'i': out_integer(va_arg(ap, int), directive); break;
        case 'u': out_integer(va_arg(ap, unsigned), directive); break;
        case 'e':
        case 'f': out_real(va_arg(ap, double), *p, directive); break;
        case '%': out_byte('%'); break;
        default:  // not a directive of ours: shown as written
            out_byte('%');
            // The format ended in a lone '%'. Stepping back lets the loop's own increment land on
            // the NUL instead of passing it.
            if (*p == '\0') --p;
            else out_byte(uint8_t(*p));
        }
    }
    va_end(ap);
    shown_changed();
}

void con_set_attr(uint8_t attr) { pc.attr = attr; }

// Attribute 0x1E with foreground 7 becomes 0x17.
void con_set_fg(uint8_t fg) { pc.attr = uint8_t((pc.attr & 0xF0) | (fg & 0x0F)); }

void con_clear() {
    for (auto &row : pc.cells)
        for (Cell &c : row) c = Cell{' ', pc.attr};
    pc.cursor_col = pc.cursor_row = 1;
    shown_changed();
}

void con_delete_line() {
    int r = pc.cursor_row - 1;
    // On row 10 this moves 15 rows up; on row 25 the count is 0 and only the blanking below takes
    // effect.
    std::memmove(pc.cells[r], pc.cells[r + 1], sizeof pc.cells[0] * (screen_rows - 1 - r));
    for (Cell &c : pc.cells[screen_rows - 1]) c = Cell{' ', pc.attr};
    shown_changed();
}

int con_key_ready() {
    // A scan code still owed counts as a waiting key, so the caller comes back for it.
    if (pc.pending_scan >= 0 || pc.key_count > 0) return 1;
    // Block only once the program has made a pass over the newest second it
    // read: until then it may still act on that second without a key.
    Wait how = seconds_seen == seconds_seen_at_last_wait ? Wait::tick : Wait::poll;
    // After get_time sees a new second the counts differ, so this call polls; if no further second
    // is read, the next call finds them equal and waits for a tick.
    seconds_seen_at_last_wait = seconds_seen;
    host->wait(how);
    return pc.key_count > 0;
}

KeyCode con_read_key() {
    // The owed scan code goes out before any newer key, which keeps the two bytes of an extended
    // key together.
    if (pc.pending_scan >= 0) {
        KeyCode scan = KeyCode(pc.pending_scan);
        pc.pending_scan = -1;
        return scan;
    }
    while (pc.key_count == 0) host->wait(Wait::key);
    Keystroke k = pc.keys[pc.key_head];
    pc.key_head = (pc.key_head + 1) % key_buffer_size;
    --pc.key_count;
    if (k.ch == 0) pc.pending_scan = k.scan;
    return k.ch;
}

int con_where_x() { return pc.cursor_col; }

int con_where_y() { return pc.cursor_row; }

void get_date(DateRecord *date) {
    HostTime now = host_now();
    *date = DateRecord{uint16_t(now.year), uint8_t(now.day), uint8_t(now.month)};
}

void get_time(TimeRecord *time) {
    HostTime now = host_now();
    // Only this reading advances the count; get_date leaves it alone although it reads the same
    // clock.
    note_second(now.second);
    *time = TimeRecord{uint8_t(now.minute), uint8_t(now.hour), uint8_t(now.hundredths),
                       uint8_t(now.second)};
}

void set_cursor_shape(uint8_t start, uint8_t end) {
    pc.cursor_start = start;
    pc.cursor_end = end;
    shown_changed();
}

void set_blink(uint8_t mode) {
    pc.blink = mode & 1;
    shown_changed();
}

void set_palette_register(uint8_t reg, uint8_t value) {
    // The masks keep the index within the 16 registers and the value within 6 bits.
    pc.palette[reg & 0x0F] = value & 0x3F;
    shown_changed();
}

int stuff_key(uint8_t scan, uint8_t ch) { return pc_push_key(Keystroke{scan, ch}) ? 1 : 0; }

// Scans the number by hand because from_chars takes neither leading blanks nor a plus sign. It
// then converts just the scanned part, so "12.5mm" gives 12.5, while "inf" and "nan" have no
// digits and change nothing.
void parse_float(const char *text, float *target) {
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char *start = p;
    int int_digits = 0, leading_fraction_zeros = 0, digits = 0;
    bool nonzero = false;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        nonzero = nonzero || *p != '0';
        // Counts from the first nonzero digit, so leading zeros do not inflate the magnitude used
        // below.
        if (nonzero) ++int_digits;
    }
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (!nonzero && *p == '0') ++leading_fraction_zeros;
            nonzero = nonzero || *p != '0';
        }
    }
    if (digits == 0) return;  // no number at the start: the value stays
    long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        bool exp_negative = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        // An 'e' without digits after it is not part of the number: "5e" reads as 5.
        if (*q >= '0' && *q <= '9') {
            for (; *q >= '0' && *q <= '9'; ++q)
                if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
            if (exp_negative) exponent = -exponent;
            p = q;
        }
    }
    float value = 0;
    // from_chars leaves value untouched here, so the decimal magnitude picks the result: "1e39"
    // has 39 and gives infinity, "0.001e-50" has -50 - 2 - 1 = -53 and gives zero.
    if (std::from_chars(start, p, value).ec == std::errc::result_out_of_range) {
        // Beyond the float range: an overflow gives an infinity, an underflow
        // a zero, as the C conversion does.
        long magnitude = int_digits > 0 ? int_digits - 1 + exponent : exponent - leading_fraction_zeros - 1;
        value = nonzero && magnitude >= 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    *target = negative ? -value : value;
}

int random_next() {
    // Unsigned arithmetic wraps at 32 bits by design of the generator. From state 1 the next state
    // is 1103527590, whose upper half yields 16838.
    random_state = random_state * 1103515245u + 12345u;
    return int((random_state >> 16) & 0x7FFF);
}

void random_seed(uint16_t seed) { random_state = seed; }

uint32_t calendar_time() { return uint32_t(host_now().epoch_seconds); }

void *heap_block(size_t size) {
    // One block at a time: a second request is refused until the first is released.
    if (heap_refusing || heap_live) return nullptr;
    heap_live = std::malloc(size);
    return heap_live;
}

void heap_release(void *block) {
    // Forgotten before it is freed, so that pc_reset does not free it again.
    if (block && block == heap_live) heap_live = nullptr;
    std::free(block);
}

long double square_root(double x) {
    // Negative zero and a not-a-number are not below 0, so both go on to std::sqrt without a
    // report.
    if (x < 0) {
        // The screen is this program's error stream, which ends its lines
        // with a return to column 1.
        con_print("%s: %s error\r\n", "sqrt", "DOMAIN");
        host->error_line("sqrt: DOMAIN error\n");
        return std::numeric_limits<long double>::quiet_NaN();
    }
    // Widened before the call, so that the root itself is computed in the extended format.
    return std::sqrt((long double)x);
}
