// The key decoder on any byte stream, fed in any split. Two readings of each
// input:
//  - as raw bytes cut into reads at the places the input chooses: the keys
//    must be those of the whole stream read at once, and every call must
//    stay within its input and make progress once the input is settled;
//  - as a script of tokens, each a sequence a terminal sends for a key, a
//    plain byte, or a malformed or unknown sequence: the stream must give
//    exactly the keys of its key tokens, never one from the other bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "term/keys.h"

namespace {

// The terminal host settles its input once this much waits undecoded.
constexpr size_t most_pending_input = 4096;

[[noreturn]] void fail(const char *what, std::string_view in) {
    std::fprintf(stderr, "decoder: %s; input:", what);
    for (unsigned char c : in.substr(0, 200)) std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

using Keys = std::vector<Keystroke>;

// Decodes what `pending` holds, as the host does after a read.
void drain(std::string *pending, bool settled, uint8_t erase, Keys *keys) {
    settled = settled || pending->size() > most_pending_input;
    while (!pending->empty()) {
        Decoded d = decode_key(*pending, settled, erase);
        if (d.used < 0 || size_t(d.used) > pending->size()) fail("used beyond the input", *pending);
        if (d.used == 0) {
            if (settled) fail("no progress on settled input", *pending);
            return;
        }
        if (!d.has_key && !(d.key == Keystroke{})) fail("a swallowed sequence carries a key", *pending);
        if (d.has_key) keys->push_back(d.key);
        pending->erase(0, size_t(d.used));
    }
}

struct Reader {
    const uint8_t *data;
    size_t size, pos = 0;
    uint8_t next() { return pos < size ? data[pos++] : 0; }
    bool done() const { return pos >= size; }
};

// ---- raw bytes in any split ---------------------------------------------------

void check_raw(const uint8_t *data, size_t size) {
    if (size < 2) return;
    uint8_t erase = data[0] & 1 ? 0x7F : 0x08;
    uint8_t cut_every = uint8_t(data[1] % 16 + 1);  // the reads' lengths follow the bytes
    std::string_view stream(reinterpret_cast<const char *>(data + 2), size - 2);

    Keys whole, split;
    std::string pending(stream);
    drain(&pending, true, erase, &whole);

    pending.clear();
    for (size_t i = 0; i < stream.size();) {
        size_t n = std::min(stream.size() - i, size_t(uint8_t(stream[i]) % cut_every + 1));
        pending.append(stream.substr(i, n));
        i += n;
        drain(&pending, false, erase, &split);
        if (pending.size() > most_pending_input + 16) fail("input held without bound", pending);
    }
    drain(&pending, true, erase, &split);
    if (whole != split) fail("a split changed the keys", stream);
}

// ---- tokens -----------------------------------------------------------------

struct Token {
    std::string bytes;
    bool key;            // one keystroke; otherwise none at all
    bool quiet = false;  // the input falls silent after it, as after a lone Escape
};

// What terminals send for keys: one keystroke each.
const char *const key_sequences[] = {
    "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1bOA", "\x1bOD", "\x1b[H", "\x1b[F", "\x1bOH", "\x1bOF",
    "\x1b[1~", "\x1b[2~", "\x1b[3~", "\x1b[4~", "\x1b[5~", "\x1b[6~", "\x1b[7~", "\x1b[8~",
    "\x1b[1;5D", "\x1b[1;5C", "\x1b[3;5~", "\x1b[1;2A", "\x1b[1;3B", "\x1bOP", "\x1bOQ", "\x1b[15~",
    "\x1b[24~", "\x1b[[A", "\x1b[[E", "\x1bOd", "\x1bOc", "\x1b[a", "\x1b[3^", "\x1b[2$", "\x1b[Z",
    "\x1b[13;2u", "\x1b[127u", "\x1b[27u", "\x1b[97;5u", "\x1bOj", "\x1bOM", "\x1bOp", "\x1bO5D",
    "\xc3\xa9", "\xc3\x87", "\xe2\x96\x88", "\xe2\x82\xa7", "\xc2\xa0",
};

// What must never make a key: replies, reports, unknown and broken forms.
std::string garbage(Reader &r) {
    auto digits = [&r](int most) {
        std::string s;
        for (int n = r.next() % (most + 1); n > 0; --n) s += char('0' + r.next() % 10);
        return s;
    };
    static constexpr char csi_finals[] = "EGIJKLMNOTXY`ghilmnpqrstvwxyz{|}";
    static constexpr char ss3_finals[] = "efghiTUVWYZz{";
    switch (r.next() % 13) {
    case 0: return "\x1b[?" + digits(4) + ";" + digits(4) + char(0x40 + r.next() % 0x3F);  // private reply
    case 1: return "\x1b[<" + digits(3) + ";" + digits(3) + ";" + digits(3) + (r.next() & 1 ? "M" : "m");  // mouse
    case 2: return "\x1b[" + std::to_string(2 + r.next() % 80) + ";" + digits(3) + "R";  // cursor report
    case 3: return "\x1b[" + digits(3) + ";" + digits(2) + csi_finals[r.next() % (sizeof csi_finals - 1)];
    case 4: {  // with an intermediate byte; '$' ends rxvt's Shift forms, so not that one
        static constexpr char intermediates[] = " !\"#%&'()*+,-./";
        return "\x1b[" + digits(2) + intermediates[r.next() % (sizeof intermediates - 1)] +
               char(0x40 + r.next() % 0x3F);
    }
    case 5: {  // a number no key has, in every form that ends with it
        static constexpr int unknown[] = {0, 9, 10, 16, 22, 27, 30, 35, 99, 200, 201, 2004, 65535};
        static constexpr char ends[] = "~^@";
        return "\x1b[" + std::to_string(unknown[r.next() % std::size(unknown)]) + ends[r.next() % 3];
    }
    case 6: {  // an operating system command, ended by BEL or ST
        std::string body;
        for (int n = r.next() % 24; n > 0; --n) body += char(0x20 + r.next() % 0x5F);
        return "\x1b]" + body + (r.next() & 1 ? "\a" : "\x1b\\");
    }
    case 7: return std::string("\x1bO") + ss3_finals[r.next() % (sizeof ss3_finals - 1)];
    case 8: return std::string(1, char(0x80 + r.next() % 0x40));  // a lone continuation byte
    case 9: {  // leads no character can start with; overlong forms; surrogates
        static const char *const bad[] = {"\xc0", "\xc1", "\xf5", "\xff", "\xc0\x80", "\xe0\x80\x80",
                                          "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf0\x80\x80\x80"};
        return bad[r.next() % std::size(bad)];
    }
    case 10: return "\x1b[" + std::to_string(0xE000 + r.next() * 97) + "u";  // a key outside code page 437
    case 11: return "\xe4\xb8\x80";  // a character code page 437 has no glyph for
    default: {  // a mouse report in the X10 form, from a terminal another program left so
        std::string s = "\x1b[M";
        for (int i = 0; i < 3; ++i) s += char(32 + r.next() % 224);
        return s;
    }
    }
}

Token next_token(Reader &r) {
    uint8_t b = r.next();
    switch (b % 8) {
    case 0: case 1: {  // a plain byte; Escape alone waits for the input to settle
        uint8_t c = r.next() % 0x80;
        return {std::string(1, char(c)), true, c == 0x1b};
    }
    case 2: case 3: return {key_sequences[r.next() % std::size(key_sequences)], true};
    case 4: case 5: case 6: return {garbage(r), false};
    default: {  // a sequence cut short: the input then falls silent
        std::string s = b & 8 ? "\x1b[1;" : b & 16 ? "\x1b]0;" : "\xe2\x96";
        return {s.substr(0, 1 + r.next() % (s.size() - 1) + 1), false, true};
    }
    }
}

void check_tokens(const uint8_t *data, size_t size) {
    Reader r{data, size};
    uint8_t erase = r.next() & 1 ? 0x7F : 0x08;
    std::string pending, stream;
    Keys keys, expected;
    while (!r.done()) {
        Token t = next_token(r);
        Keys alone;
        std::string copy = t.bytes;
        drain(&copy, true, erase, &alone);
        if (alone.size() != (t.key ? 1u : 0u))
            fail(t.key ? "a key sequence did not make one keystroke" : "a keystroke from a malformed or unknown sequence",
                 t.bytes);
        expected.insert(expected.end(), alone.begin(), alone.end());
        // The token arrives in reads of the lengths the input chooses.
        for (size_t i = 0; i < t.bytes.size();) {
            size_t n = std::min(t.bytes.size() - i, size_t(r.next() % 4 + 1));
            pending.append(t.bytes, i, n);
            i += n;
            drain(&pending, false, erase, &keys);
        }
        stream += t.bytes;
        if (t.quiet) drain(&pending, true, erase, &keys);
    }
    drain(&pending, true, erase, &keys);
    if (keys != expected) fail("the stream's keys differ from its tokens' keys", stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    check_raw(data, size);
    check_tokens(data, size);
    return 0;
}
