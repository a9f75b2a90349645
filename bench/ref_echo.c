/* Reference for key to frame: raw mode, then every byte read is written
   back at once. Writes "R" when raw mode is on; ends at 'q' or end of input. */
#include <termios.h>
#include <unistd.h>

int main(void) {
    struct termios saved, raw;
    if (tcgetattr(0, &saved) != 0) return 1;
    raw = saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
    if (write(1, "R", 1) != 1) return 1;
    char c;
    while (read(0, &c, 1) == 1 && c != 'q')
        if (write(1, &c, 1) != 1) break;
    tcsetattr(0, TCSANOW, &saved);
    return 0;
}
