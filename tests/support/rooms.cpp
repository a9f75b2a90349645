/*
 * Resets the PC first, then drawing, status line, display and calculator in turn.
 */
#include "support/rooms.h"

#include "calc/calculator.h"
#include "display/display.h"
#include "platform/pc.h"
#include "screen/draw.h"
#include "screen/status.h"

void reset_rooms() {
    pc_reset();
    draw_reset();
    status_reset();
    display_reset();
    calculator_reset();
}
