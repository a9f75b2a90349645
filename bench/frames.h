#pragma once
// The same sequence of PC screens for every presenter: a scripted run of the
// whole program, the PC copied at each checkpoint.
#include <string>
#include <vector>

#include "platform/pc.h"

struct Frame {
    std::string name;
    PcState pc;
};

// The start, clock ticks, a number entry accepted and one refused, the quit
// box, the saver's start and a move, and the main screen again.
std::vector<Frame> frame_sequence();

// The UTF-8 bytes of the glyphs, blanks aside, whose cell shows differently
// from `before` (a blank screen when `before` is null): what any presenter
// must send at least.
size_t changed_glyph_bytes(const PcState *before, const PcState &after);
// The bytes civka's renderer sends for each frame at 256 colours.
std::vector<size_t> civka_frame_bytes(const std::vector<Frame> &frames);
