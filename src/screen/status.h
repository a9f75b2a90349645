#pragma once
// The status line on row 25: the title, the date in Czech (the alternate text
// on every fifth second) and a running clock.
#include "screen/console.h"

// The system's one clock sample, filled by every refresh_status_line.
extern TimeRecord status_clock;

// Reads the clock into status_clock; redraws row 25 only when the second
// differs from the one last drawn. The cursor and the attribute are left as
// the caller had them.
void refresh_status_line();
// Refreshes with a redraw of row 25 whatever the second.
void redraw_status_line();
// Back to the state at start: nothing drawn yet, the clock sample zero.
void status_reset();
