/*
 * Opens the terminal host and attaches it before the calculator starts, since console waits and
 * clock reads use it.
 */
#include <cstdio>
#include <string>

#include "calc/calculator.h"
#include "term/term_host.h"

int main() {
    std::string why;
    if (!term_host_open(&why)) {
        std::fprintf(stderr, "civka: %s\n", why.c_str());
        return 1;
    }
    pc_attach_host(term_host());
    int status = run_calculator();
    term_host_close();
    return status;
}
