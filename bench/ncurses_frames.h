#pragma once
// The reference presenter: ncurses, given the same cells at 256 colours
// through newterm on a pseudo-terminal of 80x25.
#include <string>
#include <vector>

#include "frames.h"

// What ncurses sends for each frame; the first holds its start-up too.
// Empty when the pseudo-terminal or the child could not be made.
std::vector<std::string> ncurses_frames(const std::vector<Frame> &frames);
