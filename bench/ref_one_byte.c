/* Reference for start-up: one byte to the terminal, then the end. */
#include <unistd.h>

int main(void) { return write(1, "R", 1) == 1 ? 0 : 1; }
