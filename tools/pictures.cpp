// Writes the pictures of the README into the directory it is given: scripted
// runs of the whole program, each screen taken at a chosen moment and written
// as SVG in the colours the terminal host shows.
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "screen/dialogs.h"
#include "support/script.h"
#include "support/svg.h"

namespace {

// The PC at a checkpoint after everything the script does.
std::optional<PcState> at_end_of(Script s) {
    std::optional<PcState> taken;
    s.check([&taken](const PcState &pc) { taken = pc; });
    run_scripted(s);
    return taken;
}

// The quit confirmation once it has read its answer: it leaves the box up
// until the command loop draws the main screen anew, which no checkpoint can
// come between. So the program runs up to its main screen, and the
// confirmation is then called over it as the Escape key calls it.
std::optional<PcState> quit_answered() {
    Script s;
    if (run_scripted(s) != script_ran_out) return std::nullopt;  // waits on the main screen
    s.keys("n");
    uint8_t key = 27;
    confirm_quit(key);
    return pc_state();
}

// What stays on the screen when the program has ended.
std::optional<PcState> closing_banner() {
    Script s;
    s.quit();
    if (run_scripted(s) != 0) return std::nullopt;
    return pc_state();
}

constexpr uint8_t ctrl_delete = 147;

struct Picture {
    const char *file;
    std::optional<PcState> (*take)();
};

const Picture pictures[] = {
    {"main-screen.svg", [] { return at_end_of(Script()); }},
    // The diameter's entry after a zero was refused: drawn again, with the zero.
    {"number-entry.svg", [] { return at_end_of(Script().keys("p").extended(ctrl_delete).keys("0\r")); }},
    {"quit-confirmation.svg", quit_answered},
    // A second and a half after '*': the first move, at the even second.
    {"screen-saver.svg", [] { return at_end_of(Script().keys("*").idle(1.5)); }},
    {"closing-banner.svg", closing_banner},
};

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    int status = 0;
    for (const Picture &p : pictures) {
        std::string path = std::string(argv[1]) + "/" + p.file;
        std::optional<PcState> pc = p.take();
        if (!pc) {
            std::fprintf(stderr, "%s: the scripted run never reached its moment\n", p.file);
            status = 1;
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out << screen_svg(*pc);
        if (!out) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            status = 1;
        }
    }
    return status;
}
