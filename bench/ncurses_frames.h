#pragma once
// The reference presenter: ncurses, given the same cells at 256 colours
// through newterm on a pseudo-terminal of 80x25.
#include <vector>

#include "frames.h"

// The bytes ncurses sends for each frame; the first holds its start-up too.
// Empty when the pseudo-terminal or the child could not be made.
std::vector<size_t> ncurses_frame_bytes(const std::vector<Frame> &frames);
