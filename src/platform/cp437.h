#pragma once
// The glyph of every code-page-437 byte, as a viewer of the PC screen shows it.
#include <cstdint>
#include <string_view>

// Unicode code point of the glyph for `ch`; 00 shows as a blank, and the
// control codes 01-1F and 7F as the PC's symbols.
char32_t cp437_glyph(uint8_t ch);
// The same glyph encoded as UTF-8.
std::string_view cp437_utf8(uint8_t ch);
// The byte whose glyph is `cp`, or -1 when code page 437 has none; 00 and 20
// both show as a blank, and a blank reads back as 20.
int cp437_from_unicode(char32_t cp);
