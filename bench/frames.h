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
// What civka's renderer sends for each frame at 256 colours.
std::vector<std::string> civka_frames(const std::vector<Frame> &frames);
// The frames that a terminal fed `sent` in order does not show as their PC
// says, each with its first difference; empty when all of them agree.
std::vector<std::string> unfaithful_frames(const std::vector<Frame> &frames, const std::vector<std::string> &sent);
