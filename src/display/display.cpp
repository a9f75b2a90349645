/*
 * Keeps the program's visible texts as shifted bytes and makes them readable in place when they
 * are needed. Compile-time constants hold the stored forms, writable arrays start as copies of
 * them, and program_texts carries pointers into those arrays. begin_display decodes the title and
 * the alternate text; end_display decodes the banner lines and prints everything; display_reset
 * copies the constants back for another run. program_texts.title starts null, so it must point at
 * title_text before begin_display.
 */
#include "display/display.h"

#include <array>
#include <cstddef>

#include "screen/console.h"

namespace {

constexpr uint8_t scramble_offset = 0x6B;

// The stored form of a plain text: each byte moved up by the offset, and a
// byte that would become 0 stored as the offset itself. Made by the compiler,
// so that only the stored forms are in the program.
template <size_t N>
consteval std::array<char, N> scramble(const char (&plain)[N]) {
    // Zero-filled, and the loop stops before the literal's NUL, so the last byte stays 0 and ends
    // the stored text too.
    std::array<char, N> stored{};
    for (size_t i = 0; i + 1 < N; ++i) {
        // 'K', 0x4B, is stored as 0xB6. Only 0x95 would wrap to 0 and so end the text early.
        uint8_t b = uint8_t(uint8_t(plain[i]) + scramble_offset);
        stored[i] = char(b == 0 ? scramble_offset : b);
    }
    return stored;
}

constexpr auto stored_title = scramble("Kalkulacka civky LC");
constexpr auto stored_alternate = scramble("Navrh jednovrstve civky");
constexpr auto stored_banner0 = scramble("Vzduchova civka v obvodu LC");
constexpr auto stored_banner2 = scramble("Zadejte prumer, delku");
constexpr auto stored_banner3 = scramble("zavity a kapacitu: P D Z K.");
constexpr auto stored_banner5 = scramble("Vysledky jsou orientacni.");
constexpr auto stored_banner6 = scramble("Plati vzorec pro dlouhou civku.");
static_assert(stored_title.size() == 20 && stored_alternate.size() == 24);
static_assert(stored_banner0.size() == 28 && stored_banner2.size() == 22 &&
              stored_banner3.size() == 28 && stored_banner5.size() == 26 &&
              stored_banner6.size() == 32);

// The writable texts, made plain in place at run time.
std::array<char, 20> title_store = stored_title;
std::array<char, 24> alternate_store = stored_alternate;
std::array<char, 28> banner0 = stored_banner0;
char banner1[1] = "";
std::array<char, 22> banner2 = stored_banner2;
std::array<char, 28> banner3 = stored_banner3;
char banner4[1] = "";
std::array<char, 26> banner5 = stored_banner5;
std::array<char, 32> banner6 = stored_banner6;

constexpr uint8_t program_palette[16] = {0x00, 0x11, 0x0A, 0x23, 0x0C, 0x15, 0x06, 0x07,
                                         0x38, 0x2B, 0x32, 0x1B, 0x27, 0x26, 0x36, 0x3F};
// Equal to power_on_palette, so loading it at exit brings back the PC's starting colours.
constexpr uint8_t standard_palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                          0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

constexpr ProgramTexts stored_texts() {
    return ProgramTexts{nullptr,
                        alternate_store.data(),
                        {banner0.data(), banner1, banner2.data(), banner3.data(), banner4,
                         banner5.data(), banner6.data()},
                        "      ",
                        0,
                        0,
                        1999};
}

}  // namespace

ProgramTexts program_texts = stored_texts();
char *const title_text = title_store.data();

char *unscramble_text(char *text) {
    for (char *p = text; *p; ++p) {
        uint8_t b = uint8_t(uint8_t(*p) - scramble_offset);
        // Undoes the replaced byte: 0x6B gives 0 here, and 0 - 0x6B wraps to 0x95.
        if (b == 0) b = uint8_t(b - scramble_offset);
        *p = char(b);
    }
    return text;
}

void load_palette(const uint8_t table[16]) {
    for (uint8_t r = 0; r < 16; ++r) set_palette_register(r, table[r]);
}

void begin_display(uint8_t major, uint8_t minor) {
    program_texts.version_major = major;
    program_texts.version_minor = minor;
    set_blink(0);
    load_palette(program_palette);
    set_cursor_shape(31, 16);
    unscramble_text(program_texts.alternate_text);
    unscramble_text(program_texts.title);
}

void end_display() {
    const ProgramTexts &t = program_texts;
    for (char *line : t.banner_lines) unscramble_text(line);
    // con_clear fills with the current attribute, so the attribute is set first.
    con_set_attr(15);
    con_clear();
    // Starting from row 1, the title lands on row 3, the alternate text on row 5 and the banner on
    // rows 6 to 12.
    con_print("\r\n\n%s%s v%u.%u\r\n", t.banner_indent, t.title, t.version_major, t.version_minor);
    con_set_fg(14);
    con_print("\r\n%s%s %u\r\n", t.banner_indent, t.alternate_text, t.banner_year);
    con_set_fg(7);
    for (const char *line : t.banner_lines) con_print("%s%s\r\n", t.banner_indent, line);
    con_print("\r\n");
    set_cursor_shape(13, 14);
    load_palette(standard_palette);
    set_blink(1);
    con_set_attr(7);
}

// The arrays are overwritten in place, so title_text stays valid, but program_texts.title is null
// again and must be set before the next begin_display.
void display_reset() {
    title_store = stored_title;
    alternate_store = stored_alternate;
    banner0 = stored_banner0;
    banner2 = stored_banner2;
    banner3 = stored_banner3;
    banner5 = stored_banner5;
    banner6 = stored_banner6;
    program_texts = stored_texts();
}
