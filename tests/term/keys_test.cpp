/*
 * Feeds bytes as terminals send them into decode_key() and compares the keystrokes that come out,
 * each a PC scan code with a character. Tables of cases go through check_cases(), which calls
 * feed() for the whole input and for its two-part splits; feed() appends each read to a buffer and
 * drain() decodes from its front. Reads are decoded as not settled, and one last pass with
 * `settled` set stands for the silence after the input. That order matters, because an unfinished
 * sequence must wait for its remaining bytes before it may be given up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/keys.h"

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in Keystroke's
// own namespace and not in the unnamed one below. The casts print numbers where a uint8_t would
// come out as a raw character.
static void PrintTo(const Keystroke &k, std::ostream *os) { *os << "{" << int(k.scan) << ", " << int(k.ch) << "}"; }

namespace {

using Keys = std::vector<Keystroke>;

// Keys without a character, such as arrows and function keys, have 0 as character and are told
// apart by the scan code alone.
constexpr Keystroke ext(uint8_t scan) { return {scan, 0}; }
constexpr Keystroke escape{1, 27};
constexpr Keystroke enter{28, 13};
constexpr Keystroke backspace{14, 8};

// Takes every keystroke the buffer holds, as the host does after a read.
void drain(std::string *buf, bool settled, Keys *out, uint8_t erase) {
    while (!buf->empty()) {
        Decoded d = decode_key(*buf, settled, erase);
        // Nothing used means that the sequence is still incomplete; its bytes stay in the buffer
        // for the next read.
        if (d.used == 0) return;
        ASSERT_GT(d.used, 0);
        // Checked before the erase below. A failed ASSERT leaves only this function, and feed()
        // then also reports the bytes left in the buffer.
        ASSERT_LE(size_t(d.used), buf->size());
        // Bytes can be used up without giving a key, as with terminal replies and unknown
        // sequences.
        if (d.has_key) out->push_back(d.key);
        buf->erase(0, size_t(d.used));
    }
}

// The reads arrive one after another, then the input falls silent.
Keys feed(const std::vector<std::string> &reads, uint8_t erase = 0x7F) {
    std::string buf;
    Keys keys;
    for (const std::string &r : reads) {
        buf += r;
        drain(&buf, false, &keys, erase);
    }
    // Only this pass can turn a lone Escape into a key or drop a sequence that never ended. After
    // it the buffer must be empty, whatever the input was.
    drain(&buf, true, &keys, erase);
    EXPECT_TRUE(buf.empty());
    return keys;
}

struct Case {
    const char *why;
    // A std::string, so that a case can hold a NUL byte; Ctrl+Space needs the length given
    // explicitly, since a literal would end at the NUL.
    std::string in;
    Keys keys;
};

// Every case decodes the same in one read and split at every byte.
void check_cases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.why) + " " + testing::PrintToString(c.in));
        EXPECT_EQ(feed({c.in}), c.keys);
        // A six-byte sequence such as Ctrl+Left is tried with five splits. Splitting right after
        // the Escape shows that the first read does not already report the Escape key.
        for (size_t split = 1; split < c.in.size(); ++split) {
            SCOPED_TRACE("split at " + std::to_string(split));
            EXPECT_EQ(feed({c.in.substr(0, split), c.in.substr(split)}), c.keys);
        }
    }
}

TEST(KeyDecode, PlainBytes) {
    // The scan code names the key and the character what it types, so 'a' has the A key's 0x1E and
    // Ctrl+C has the C key's 0x2E with character 3. The star is reported as the keypad key, 0x37,
    // and not as a shifted 8.
    check_cases({
        {"letter", "a", {{0x1E, 'a'}}},
        {"capital", "P", {{0x19, 'P'}}},
        {"digit and point", "8.1", {{0x09, '8'}, {0x34, '.'}, {0x02, '1'}}},
        {"keypad star", "*", {{0x37, '*'}}},
        {"blank", " ", {{0x39, ' '}}},
        {"Enter", "\r", {enter}},
        {"keypad Enter as LF", "\n", {enter}},
        {"Backspace as DEL", "\x7f", {backspace}},
        {"Ctrl+H", "\b", {backspace}},
        {"Tab", "\t", {{0x0F, 9}}},
        {"Ctrl+C is a key, not a signal", "\x03", {{0x2E, 3}}},
        {"Ctrl+Z", "\x1a", {{0x2C, 26}}},
        {"Ctrl+Space", std::string(1, '\0'), {ext(3)}},
    });
}

TEST(KeyDecode, EraseCharacterOfTheTty) {
    // The byte configured as the terminal's erase character becomes Backspace in place of its
    // usual control key. DEL still means Backspace beside it, as the next check shows.
    EXPECT_EQ(feed({"\x15"}, 0x15), Keys{backspace});
    EXPECT_EQ(feed({"\x7f"}, 0x15), Keys{backspace});
}

TEST(KeyDecode, XtermVteKonsole) {
    // The number after the semicolon is one more than a sum of 1 for Shift, 2 for Alt and 4 for
    // Ctrl, so 5 is Ctrl and 2 is Shift. F1 to F10 give scans 59-68, with Shift 84-93 and with
    // Ctrl 94-103: Ctrl+F4 is 94 + 3 = 97. Shift or Alt with an arrow gives the plain arrow, while
    // Ctrl has scans of its own.
    check_cases({
        {"Up", "\x1b[A", {ext(72)}},
        {"Down", "\x1b[B", {ext(80)}},
        {"Right", "\x1b[C", {ext(77)}},
        {"Left", "\x1b[D", {ext(75)}},
        {"Up, application mode", "\x1bOA", {ext(72)}},
        {"Down, application mode", "\x1bOB", {ext(80)}},
        {"Right, application mode", "\x1bOC", {ext(77)}},
        {"Left, application mode", "\x1bOD", {ext(75)}},
        {"Home", "\x1b[H", {ext(71)}},
        {"End", "\x1b[F", {ext(79)}},
        {"Home, application mode", "\x1bOH", {ext(71)}},
        {"End, application mode", "\x1bOF", {ext(79)}},
        {"Ctrl+Left", "\x1b[1;5D", {ext(115)}},
        {"Ctrl+Right", "\x1b[1;5C", {ext(116)}},
        {"Ctrl+Home", "\x1b[1;5H", {ext(119)}},
        {"Ctrl+End", "\x1b[1;5F", {ext(117)}},
        {"Ctrl+Up", "\x1b[1;5A", {ext(141)}},
        {"Shift+Left", "\x1b[1;2D", {ext(75)}},
        {"Alt+Left reads as Left", "\x1b[1;3D", {ext(75)}},
        {"Insert", "\x1b[2~", {ext(82)}},
        {"Delete", "\x1b[3~", {ext(83)}},
        {"Ctrl+Delete", "\x1b[3;5~", {ext(147)}},
        {"PgUp", "\x1b[5~", {ext(73)}},
        {"PgDn", "\x1b[6~", {ext(81)}},
        {"Ctrl+PgDn", "\x1b[6;5~", {ext(118)}},
        {"F1", "\x1bOP", {ext(59)}},
        {"F2", "\x1bOQ", {ext(60)}},
        {"F3", "\x1bOR", {ext(61)}},
        {"F4", "\x1bOS", {ext(62)}},
        {"Shift+F1", "\x1b[1;2P", {ext(84)}},
        {"Ctrl+F4", "\x1b[1;5S", {ext(97)}},
        {"Shift+F1, old form", "\x1bO2P", {ext(84)}},
        {"F5", "\x1b[15~", {ext(63)}},
        {"F6", "\x1b[17~", {ext(64)}},
        {"F7", "\x1b[18~", {ext(65)}},
        {"F8", "\x1b[19~", {ext(66)}},
        {"F9", "\x1b[20~", {ext(67)}},
        {"F10", "\x1b[21~", {ext(68)}},
        {"F11", "\x1b[23~", {ext(133)}},
        {"F12", "\x1b[24~", {ext(134)}},
        {"Shift+F5", "\x1b[15;2~", {ext(88)}},
        {"Ctrl+F10", "\x1b[21;5~", {ext(103)}},
        {"Shift+F12", "\x1b[24;2~", {ext(136)}},
        {"Ctrl+F11", "\x1b[23;5~", {ext(137)}},
        {"Shift+Tab", "\x1b[Z", {ext(15)}},
        {"Ctrl+Backspace, libvterm", "\x1b[127;5u", {backspace}},
        {"Ctrl+a, CSI u form", "\x1b[97;5u", {{0x1E, 1}}},
        {"Ctrl+Enter, modifyOtherKeys form", "\x1b[27;5;13~", {enter}},
        {"Shift+p, modifyOtherKeys form", "\x1b[27;2;80~", {{0x19, 'P'}}},
        {"keypad star, application mode", "\x1bOj", {{0x37, '*'}}},
        {"keypad Enter, application mode", "\x1bOM", {enter}},
        {"keypad 7, application mode", "\x1bOw", {{0x08, '7'}}},
    });
}

TEST(KeyDecode, RxvtLinuxConsoleTmuxScreen) {
    // Here the last byte carries the modifier: "^" is Ctrl and "$" is Shift, while shifted
    // function keys have numbers of their own. The same letter can differ by introducer: "\x1bOd"
    // is Ctrl+Left but "\x1b[d" is Shift+Left. In the Linux console forms the second "[" must not
    // end the sequence, or the letter after it would be typed as a key.
    check_cases({
        {"rxvt Home", "\x1b[7~", {ext(71)}},
        {"rxvt End", "\x1b[8~", {ext(79)}},
        {"rxvt Ctrl+Left", "\x1bOd", {ext(115)}},
        {"rxvt Ctrl+Right", "\x1bOc", {ext(116)}},
        {"rxvt Shift+Left", "\x1b[d", {ext(75)}},
        {"rxvt Ctrl+Delete", "\x1b[3^", {ext(147)}},
        {"rxvt Ctrl+Home", "\x1b[7^", {ext(119)}},
        {"rxvt Shift+Delete", "\x1b[3$", {ext(83)}},
        {"rxvt F1", "\x1b[11~", {ext(59)}},
        {"rxvt F2", "\x1b[12~", {ext(60)}},
        {"rxvt F3", "\x1b[13~", {ext(61)}},
        {"rxvt F4", "\x1b[14~", {ext(62)}},
        {"rxvt Shift+F3", "\x1b[25~", {ext(86)}},
        {"rxvt Shift+F10", "\x1b[34~", {ext(93)}},
        {"rxvt Ctrl+F1", "\x1b[11^", {ext(94)}},
        {"Linux and tmux Home", "\x1b[1~", {ext(71)}},
        {"Linux and tmux End", "\x1b[4~", {ext(79)}},
        {"Linux F1", "\x1b[[A", {ext(59)}},
        {"Linux F2", "\x1b[[B", {ext(60)}},
        {"Linux F3", "\x1b[[C", {ext(61)}},
        {"Linux F4", "\x1b[[D", {ext(62)}},
        {"Linux F5", "\x1b[[E", {ext(63)}},
    });
}

TEST(KeyDecode, EscapeAloneAndMerged) {
    // Escape waits for what follows; only the silence makes it the key.
    EXPECT_EQ(decode_key("\x1b", false), Decoded{});
    EXPECT_EQ(decode_key("\x1b", true), (Decoded{1, true, escape}));
    // When the byte after Escape cannot continue a sequence, Escape is reported and that byte is
    // decoded afresh. In "\x1b\x1b[A" the second Escape therefore still begins the Up sequence.
    check_cases({
        {"Escape, then a, merged by tmux", "\x1b" "a", {escape, {0x1E, 'a'}}},
        {"Escape, then P: P is a command, not a string introducer", "\x1bP", {escape, {0x19, 'P'}}},
        {"Escape twice", "\x1b\x1b", {escape, escape}},
        {"Escape, then Up", "\x1b\x1b[A", {escape, ext(72)}},
        {"Escape, then Enter", "\x1b\r", {escape, enter}},
    });
}

TEST(KeyDecode, UnfinishedSequencesAreDroppedAfterTheSilence) {
    for (const char *prefix : {"\x1b[", "\x1b[1", "\x1b[1;", "\x1b[1;5", "\x1bO", "\x1bO5", "\x1b[[", "\x1b]11;rgb"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(prefix)));
        // While more input may come, a prefix must use no bytes, otherwise its remainder would
        // arrive as typed characters.
        EXPECT_EQ(decode_key(prefix, false).used, 0);
        // After the silence the whole prefix goes: "\x1bO" gives neither an Escape nor a capital
        // O. feed() also checks that no byte of it stays behind.
        EXPECT_EQ(feed({prefix}), Keys{});
    }
}

TEST(KeyDecode, GarbageAndRepliesNeverLeakBytes) {
    // An empty key list means that the input must be swallowed to its last byte; a sequence ended
    // too early would type its remainder into the program. The last two cases are the opposite: a
    // control byte or a new Escape ends the unfinished sequence but keeps its own meaning, so
    // Ctrl+C and Down still arrive.
    check_cases({
        {"unknown number", "\x1b[99~", {}},
        {"unknown final", "\x1b[5x", {}},
        {"device attributes reply", "\x1b[?64;1;2;6c", {}},
        {"secondary attributes reply", "\x1b[>41;380;0c", {}},
        {"cursor position report", "\x1b[12;40R", {}},
        {"mode report", "\x1b[2026;2$y", {}},
        {"intermediate byte", "\x1b[2 q", {}},
        {"SGR mouse report", "\x1b[<0;10;5M", {}},
        // Button 1 at column 48, whose byte is 'P': a click must not edit.
        {"X10 mouse report", "\x1b[M P!", {}},
        {"X10 mouse report, bytes above 127", "\x1b[M\x20\xff\xa0", {}},
        {"focus report", "\x1b[I", {}},
        {"colour reply, BEL", "\x1b]11;rgb:0000/0000/0000\a", {}},
        {"colour reply, ST", "\x1b]11;rgb:0000/0000/0000\x1b\\", {}},
        {"unknown SS3", "\x1bOz", {}},
        {"unknown Linux F key", "\x1b[[Z", {}},
        {"keypad 5", "\x1b[E", {}},
        {"reply, then a key", "\x1b[?1;2c" "a", {{0x1E, 'a'}}},
        {"control byte breaks a sequence", "\x1b[1;\x03", {{0x2E, 3}}},
        {"Escape breaks a sequence", "\x1b[1\x1b[B", {ext(80)}},
    });
    // However long a sequence grows, none of its bytes becomes a key.
    std::string endless = "\x1b[" + std::string(3000, '1') + "x";
    // The first read holds 70 bytes of the 3003, so the sequence is cut in the middle of its
    // digits. The final "a" shows that decoding recovers once the "x" has ended the sequence.
    EXPECT_EQ(feed({endless.substr(0, 70), endless.substr(70), "a"}), (Keys{{0x1E, 'a'}}));
}

TEST(KeyDecode, Utf8) {
    // A character beyond ASCII becomes its code page 437 code with scan 0, so the section sign,
    // 0x15, cannot be mistaken for a Ctrl key, which has a scan. Characters without such a code
    // vanish whole. Malformed input gives no key either: "\xc0\xaf" would work out to 0x2F, a
    // slash, but is refused as overlong. Where an ASCII byte interrupts a character, only the
    // broken part is dropped and the "a" survives.
    check_cases({
        {"e acute", "\xc3\xa9", {{0, 0x82}}},
        {"box drawing", "\xe2\x94\x80", {{0, 0xC4}}},
        {"section sign", "\xc2\xa7", {{0, 0x15}}},
        {"euro sign: no CP437 glyph", "\xe2\x82\xac", {}},
        {"emoji: no CP437 glyph", "\xf0\x9f\x98\x80", {}},
        {"overlong slash", "\xc0\xaf", {}},
        {"overlong three bytes", "\xe0\x80\xaf", {}},
        {"overlong four bytes", "\xf0\x80\x80\xaf", {}},
        {"surrogate", "\xed\xa0\x80", {}},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", {}},
        {"stray continuation", "\x80", {}},
        {"invalid byte", "\xff", {}},
        {"broken by ASCII", "\xe2\x94" "a", {{0x1E, 'a'}}},
        {"truncated at the end", "\xe2\x94", {}},
        {"latin letter between ASCII", "a\xc3\xa4" "b", {{0x1E, 'a'}, {0, 0x84}, {0x30, 'b'}}},
    });
}

}  // namespace
