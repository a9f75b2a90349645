#pragma once
// Turning what terminals send into PC keystrokes. A pure function over bytes,
// so that every split of a sequence across reads can be fed to it in tests.
#include <cstdint>
#include <string_view>

#include "platform/pc.h"

// What lies at the start of the input.
struct Decoded {
    int used = 0;          // bytes taken; 0 while the input may still grow into a longer sequence
    bool has_key = false;  // false: the bytes were swallowed (unknown, malformed, undecodable)
    Keystroke key{};
    bool operator==(const Decoded &) const = default;
};

// Decodes the first keystroke of `in`. `settled` says that no further byte is
// coming soon: a lone Escape is then the Escape key, and a sequence that has
// not finished is dropped whole. `erase` is the tty's erase character, which
// reads as Backspace like DEL and Ctrl+H.
Decoded decode_key(std::string_view in, bool settled, uint8_t erase = 0x7F);
