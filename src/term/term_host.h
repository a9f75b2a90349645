#pragma once
// The terminal host: shows the in-memory PC in a real terminal and feeds its
// keyboard buffer from the terminal's keys.
#include <string>

#include "platform/pc.h"
#include "term/render.h"

// How to draw for the terminal that TERM and COLORTERM name: 24-bit colour
// where it is announced or known, the 256 colours where TERM says so, else
// the 16 ANSI colours. TMUX and STY tell tmux from GNU screen where TERM
// names screen.
RenderStyle style_for(const char *term, const char *colorterm, const char *tmux = nullptr, const char *sty = nullptr);
// Takes over standard input and output; false, with the reason as one line,
// when they are not a terminal this host can drive. Nothing is written then.
bool term_host_open(std::string *why);
const Host *term_host();
// Gives the terminal back as it was found and leaves the rows above the PC's
// cursor on the normal screen, the shell continuing below them.
void term_host_close();
