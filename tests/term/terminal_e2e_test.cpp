// The real civka on a pseudo-terminal, shown by libvterm, against the PC
// screen the program means (the same program run on the scripted host).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/script.h"
#include "term/pty_run.h"

namespace {

// The idle main screen and the closing banner, as the program draws them.
const PcState &meant_main_screen() {
    // The scripted run happens once, on the first call, and later calls share its result. The copy
    // is taken inside check, before quit, because once run_scripted returns the program has ended
    // and the main screen has given way to the banner.
    static PcState pc = [] {
        PcState out;
        Script s;
        s.check([&](const PcState &p) { out = p; }).quit();
        EXPECT_EQ(run_scripted(s), 0);
        return out;
    }();
    return pc;
}

const PcState &meant_banner() {
    // Here the state is read after run_scripted has returned, so it holds what the program left on
    // the screen at its end, cursor included.
    static PcState pc = [] {
        Script s;
        s.quit();
        EXPECT_EQ(run_scripted(s), 0);
        return pc_state();
    }();
    return pc;
}

// Rows 1-24 and the title on row 25 (the rest of it is the wall clock).
bool shows_main_screen(const PcState &pc, const VtScreen &vt, ColorDepth depth) {
    // An empty string from differences means that glyphs, colours, blinking and cursor agree. The
    // 24 passed to it is a count, libvterm's rows 0 to 23, while row_text(24) is an index and
    // means the PC's row 25. substr cuts bytes, which are the same as cells only while the title
    // is plain ASCII.
    return differences(vt, pc, depth, 24).empty() &&
           vt.row_text(24).substr(0, 20) == screen_text(pc, 1, 25, 20);
}

void expect_main_screen(PtyRun &run, ColorDepth depth) {
    const PcState &pc = meant_main_screen();
    bool shown = run.pump_until([&] { return shows_main_screen(pc, run.vt, depth); });
    EXPECT_TRUE(shown) << differences(run.vt, pc, depth, 24) << run.vt.row_text(24);
}

// The terminal as the program found it: settings, normal screen, cursor shown.
void expect_given_back(PtyRun &run) {
    EXPECT_TRUE(same_settings(run.settings(), run.before));
    EXPECT_FALSE(run.vt.altscreen);
    EXPECT_TRUE(run.vt.cursor_visible);
    // libvterm keeps autowrap and the shape's origin to itself: the bytes tell.
    size_t restored = run.output.rfind("\x1b[?1049l");
    // ASSERT returns from this helper only; the calling test carries on with its next check.
    ASSERT_NE(restored, std::string::npos);
    EXPECT_NE(run.output.rfind("\x1b[?7h", restored), std::string::npos);
    EXPECT_GT(run.output.rfind("\x1b[0 q", restored), run.output.rfind("\x1b[?7l", restored));
    EXPECT_NE(run.output.rfind("\x1b[0m", restored), std::string::npos);
}

PtyOptions with_env(std::vector<std::string> env) {
    PtyOptions o;
    o.env = std::move(env);
    return o;
}

// The bytes are ESC and then 'a', the same as many terminals send for Alt+A, so the program has to
// take them apart. Both calls return a copy of the encoder's buffer, so it does not matter which
// one is evaluated first.
std::string quit_keys(VtScreen &vt) { return vt.key(VTERM_KEY_ESCAPE) + vt.unichar('a'); }

TEST(TerminalE2E, MainScreenAndBannerInEveryDepth) {
    struct Case {
        const char *term, *colorterm;
        ColorDepth depth;
    } cases[] = {
        {"TERM=xterm-256color", "COLORTERM=truecolor", ColorDepth::truecolor},
        {"TERM=xterm-256color", "COLORTERM=", ColorDepth::palette256},
        {"TERM=screen", "COLORTERM=", ColorDepth::ansi16},
        {"TERM=linux", "COLORTERM=", ColorDepth::ansi16},  // and its own cursor shapes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + c.colorterm);
        PtyRun run(with_env({c.term, c.colorterm}));
        expect_main_screen(run, c.depth);
        EXPECT_TRUE(run.vt.altscreen);
        EXPECT_FALSE(run.vt.cursor_visible);
        // Escape and the confirming 'a' in one write, as a quick typist under
        // tmux sends them.
        run.send(quit_keys(run.vt));
        int status = run.wait_exit();
        // A failed ASSERT leaves the whole test, so the remaining depths are not tried.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        expect_given_back(run);
        // The banner stays on the normal screen, the shell continuing below.
        const PcState &banner = meant_banner();
        // PC rows count from 1 and libvterm's from 0. With the banner's cursor on row 14, rows 0
        // to 12 are compared with PC rows 1 to 13, and the cursor must then be on libvterm's row
        // 13.
        for (int r = 0; r < banner.cursor_row - 1; ++r) EXPECT_EQ(run.vt.row_text(r), screen_text(banner, 1, r + 1));
        EXPECT_EQ(run.vt.cursor().row, banner.cursor_row - 1);
        EXPECT_EQ(run.vt.cursor().col, 0);
    }
}

TEST(TerminalE2E, ExtendedKeysAndRepliesChangeNothing) {
    PtyRun run;
    expect_main_screen(run, ColorDepth::truecolor);
    // Marks the end of the start-up drawing, so that only what is sent after the keys is searched
    // below.
    size_t before = run.output.size();
    std::string keys = run.vt.key(VTERM_KEY_DOWN) + run.vt.key(VTERM_KEY_LEFT, VTERM_MOD_CTRL) +
                       run.vt.key(VTERM_KEY_HOME) + run.vt.key(VTermKey(VTERM_KEY_FUNCTION(1))) +
                       run.vt.key(VTERM_KEY_DEL, VTERM_MOD_CTRL) + run.vt.key(VTERM_KEY_BACKSPACE, VTERM_MOD_CTRL);
    // After the keys come a device attributes reply, a cursor position report and a background
    // colour reply. Each starts with ESC, which must not be taken for the Escape key, nor the rest
    // for typed characters.
    run.send(keys + "\x1b[?64;1;2c" "\x1b[12;40R" "\x1b]11;rgb:0000/0000/0000\x1b\\");
    // The quit comes after them all: once the program has ended, it had read them.
    run.send(quit_keys(run.vt));
    EXPECT_EQ(run.wait_exit(), 0);
    // The last CAN byte (0x18), which makes a terminal drop an unfinished sequence, marks where
    // the program starts to restore the terminal. Output from there on clears or leaves the screen
    // legitimately and must stay out of the search.
    size_t restore = run.output.rfind('\x18');
    ASSERT_NE(restore, std::string::npos);
    std::string meanwhile = run.output.substr(before, restore - before);
    EXPECT_EQ(meanwhile.find("\x1b[2J"), std::string::npos) << "no repaint";
    EXPECT_EQ(meanwhile.find("ZADANO"), std::string::npos) << "no cell of the main screen written again";
    // The screen as it was when the program ended: still the main screen.
    VtScreen last;
    // run.vt is already back on the normal screen by now, so the output up to the restore is
    // played again into a fresh terminal.
    last.feed(run.output.substr(0, restore));
    const PcState &pc = meant_main_screen();
    EXPECT_TRUE(shows_main_screen(pc, last, ColorDepth::truecolor)) << differences(last, pc, ColorDepth::truecolor, 24);
}

// One key as the PC's keyboard gives it and as libvterm's encoder sends it.
struct Press {
    // Scan code and character: {0, 'p'} for a typed letter, {75, 0} for Left, and both for Enter,
    // {28, 13}.
    Keystroke pc;
    VTermKey key = VTERM_KEY_NONE;  // none: the character pc.ch
    VTermModifier mod = VTERM_MOD_NONE;
};

Press ch(char c) { return {{0, uint8_t(c)}}; }
Press ext(uint8_t scan, VTermKey key, VTermModifier mod = VTERM_MOD_NONE) { return {{scan, 0}, key, mod}; }
// These have a character too, but also a VTermKey, so bytes_of sends them as keys and not through
// unichar.
const Press enter{{28, 13}, VTERM_KEY_ENTER}, backspace{{14, 8}, VTERM_KEY_BACKSPACE}, escape{{1, 27}, VTERM_KEY_ESCAPE};

std::vector<Press> text(const char *s) {
    std::vector<Press> out;
    for (; *s; ++s) out.push_back(ch(*s));
    return out;
}

// A step starts from the screen the one before it left. Its keys may be empty, and then the same
// screen is simply checked again.
struct Step {
    const char *what;
    std::vector<Press> keys;
    bool suspend = false;  // then stopped and continued from outside, and shown the same again
};

// A press without a VTermKey goes out as its character, and its modifier is not used; any other
// goes out as key and modifier.
std::string bytes_of(VtScreen &vt, const std::vector<Press> &keys) {
    std::string out;
    for (const Press &p : keys) out += p.key == VTERM_KEY_NONE ? vt.unichar(p.pc.ch) : vt.key(p.key, p.mod);
    return out;
}

// The same keys on the scripted host and on the terminal, step by step: after
// each step the terminal shows the screen the scripted run had, cursor and
// its shape included.
void expect_same_screens(const std::vector<Step> &steps, const PtyOptions &options = {}) {
    // Sized before the script is built, because the checks store by index while run_scripted runs,
    // after the loop is over. For the same reason i is captured by value.
    std::vector<PcState> meant(steps.size());
    Script s;
    for (size_t i = 0; i < steps.size(); ++i) {
        for (const Press &p : steps[i].keys) s.key(p.pc);
        s.check([&meant, i](const PcState &pc) { meant[i] = pc; });
    }
    s.quit();
    ASSERT_EQ(run_scripted(s), 0);

    PtyRun run(options);
    expect_main_screen(run, ColorDepth::truecolor);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].what);
        const PcState &pc = meant[i];
        // The keys are encoded only now, step by step, because libvterm's encoding of some keys
        // depends on modes the program has switched on in this terminal.
        run.send(bytes_of(run.vt, steps[i].keys));
        bool same = run.pump_until([&] { return differences(run.vt, pc, ColorDepth::truecolor, 24).empty(); });
        EXPECT_TRUE(same) << differences(run.vt, pc, ColorDepth::truecolor, 24) << describe_pc(pc);
        if (steps[i].suspend) {
            kill(run.pid, SIGTSTP);
            ASSERT_TRUE(run.stopped());
            // While the program is stopped the terminal belongs to whoever stopped it, so its
            // settings and the normal screen must be back already, not only at the end.
            EXPECT_TRUE(same_settings(run.settings(), run.before));
            EXPECT_FALSE(run.vt.altscreen);
            kill(run.pid, SIGCONT);
            same = run.pump_until([&] { return differences(run.vt, pc, ColorDepth::truecolor, 24).empty(); });
            EXPECT_TRUE(same) << "after SIGCONT\n" << differences(run.vt, pc, ColorDepth::truecolor, 24);
        }
        CursorLook look = cursor_look(pc.cursor_start, pc.cursor_end);
        // differences compares the cursor's visibility and place but not its shape, so that is
        // done here. A hidden cursor has no shape to see and is passed over.
        if (look != CursorLook::hidden) {
            EXPECT_EQ(run.vt.cursor_shape, look == CursorLook::block ? VTERM_PROP_CURSORSHAPE_BLOCK
                                                                      : VTERM_PROP_CURSORSHAPE_UNDERLINE);
            EXPECT_TRUE(run.vt.cursor_blink);
        }
    }
    // The last step must leave the program where Escape and 'a' end it; otherwise the exit status
    // below is not reached.
    run.send(quit_keys(run.vt));
    int status = run.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Joins key lists in the step tables. A bare braced list cannot be an operand, so the left side
// there is written out as std::vector<Press>{...}.
std::vector<Press> operator+(std::vector<Press> a, const std::vector<Press> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// All steps run in one program, so their order matters: "Enter repeats P" works only because P was
// the last entry made. The three Backspaces empty the "8.1" that the entry opens with. Moving or
// dropping a step changes what the later ones start from.
TEST(TerminalE2E, EditingGivesTheScriptedHostsScreens) {
    expect_same_screens({
        {"number entry opens", {ch('p')}},
        {"suspended and continued while editing: the underline cursor comes back", {}, true},
        {"Backspace and typing", std::vector<Press>{backspace, backspace, backspace} + text("12.5 mm x")},
        {"Left, Insert: overwrite with a block", {ext(75, VTERM_KEY_LEFT), ext(75, VTERM_KEY_LEFT), ext(82, VTERM_KEY_INS), ch('7')}},
        {"word moves and Delete", {ext(71, VTERM_KEY_HOME), ext(116, VTERM_KEY_RIGHT, VTERM_MOD_CTRL),
                                   ext(115, VTERM_KEY_LEFT, VTERM_MOD_CTRL), ext(83, VTERM_KEY_DEL), ext(79, VTERM_KEY_END)}},
        {"Enter: the main screen with the new value", {enter}},
        {"Enter repeats P; Ctrl+Delete clears", {enter, ext(147, VTERM_KEY_DEL, VTERM_MOD_CTRL)}},
        {"Escape alone gives the text back", {escape}},
        {"the quit confirmation, refused", std::vector<Press>{escape} + text("n")},
        {"lower-case k, a negative capacitance", std::vector<Press>{ch('k'), ext(147, VTERM_KEY_DEL, VTERM_MOD_CTRL)} + text("-5.8") + std::vector<Press>{enter}},
    });
}

TEST(TerminalE2E, DomainErrorReachesStandardErrorOnlyWhenItIsNotTheTerminal) {
    std::vector<Step> steps = {{"a negative capacitance",
                                std::vector<Press>{ch('k'), ext(147, VTERM_KEY_DEL, VTERM_MOD_CTRL)} + text("-5.8") + std::vector<Press>{enter}}};
    // On the terminal: the line shows on the screen at the cursor, and only there.
    expect_same_screens(steps);
    // The same steps with standard error in a file: the screens must still match the scripted
    // ones, and the message must also turn up in the file.
    PtyOptions o;
    o.stderr_path = testing::TempDir() + "/civka_stderr";
    expect_same_screens(steps, o);
    std::ifstream in(o.stderr_path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "sqrt: DOMAIN error");
}

TEST(TerminalE2E, SmallTerminalShowsNoticeUntilItGrows) {
    PtyOptions o;
    o.rows = 24;
    PtyRun run(o);
    // The notice must name both the size needed and the size present, columns first. The rows are
    // joined with nothing between them, and vt.rows is read on each call.
    auto notice = [&] {
        std::string all;
        for (int r = 0; r < run.vt.rows; ++r) all += run.vt.row_text(r);
        return all.find("80x25") != std::string::npos && all.find("80x24") != std::string::npos;
    };
    EXPECT_TRUE(run.pump_until(notice));
    // resize takes rows first, the other way round from the notice's "80x25".
    run.resize(25, 80);
    expect_main_screen(run, ColorDepth::truecolor);
    // Wide enough but one row short, so the notice must come back with the new size, "100x24".
    run.resize(24, 100);
    EXPECT_TRUE(run.pump_until([&] {
        std::string all;
        for (int r = 0; r < run.vt.rows; ++r) all += run.vt.row_text(r);
        return all.find("100x24") != std::string::npos;
    }));
    // Larger than needed both ways; the main screen is still expected in the top left corner.
    run.resize(30, 100);
    expect_main_screen(run, ColorDepth::truecolor);
    run.send(quit_keys(run.vt));
    EXPECT_EQ(run.wait_exit(), 0);
}

TEST(TerminalE2E, SignalsGiveTheTerminalBackAndEndWithTheSignal) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        SCOPED_TRACE(strsignal(sig));
        PtyRun run;
        expect_main_screen(run, ColorDepth::truecolor);
        kill(run.pid, sig);
        int status = run.wait_exit();
        // The program must die of the signal itself, as its parent would see it. Catching it and
        // calling exit(128 + sig) would restore the terminal but fail here.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_TRUE(same_settings(run.settings(), run.before));
        EXPECT_FALSE(run.vt.altscreen);
        EXPECT_TRUE(run.vt.cursor_visible);
    }
}

TEST(TerminalE2E, SuspendRestoresAndContinueRepaints) {
    PtyRun run;
    expect_main_screen(run, ColorDepth::truecolor);
    kill(run.pid, SIGTSTP);
    ASSERT_TRUE(run.stopped());
    EXPECT_TRUE(same_settings(run.settings(), run.before));
    EXPECT_FALSE(run.vt.altscreen);
    kill(run.pid, SIGCONT);
    expect_main_screen(run, ColorDepth::truecolor);
    EXPECT_TRUE(run.vt.altscreen);
    // With ICANON off again, keys reach the program one by one and not only after Enter.
    EXPECT_FALSE(run.settings().c_lflag & ICANON);
    run.send(quit_keys(run.vt));
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_TRUE(same_settings(run.settings(), run.before));
}

TEST(TerminalE2E, TerminalGoingAwayEndsTheProgram) {
    PtyOptions o;
    o.ignore_hangup = true;  // so that only the failing read can end it
    PtyRun run(o);
    expect_main_screen(run, ColorDepth::truecolor);
    // Closing the master hangs up the terminal. With SIGHUP ignored, the program must notice from
    // its own reading and exit with 1, not go on waiting for keys.
    run.close_master();
    int status = run.wait_exit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(TerminalE2E, RefusesDumbTerminalsTouchingNothing) {
    for (const char *term : {"TERM=dumb", "TERM="}) {
        SCOPED_TRACE(term);
        PtyRun run(with_env({term}));
        int status = run.wait_exit();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
        // rfind with position 0 can only match at the very start, so this is a prefix test.
        EXPECT_EQ(run.output.rfind("civka: ", 0), 0u) << run.output;
        // The first newline must be the last byte, which also holds when the terminal turns "\n"
        // into "\r\n". Empty output would pass here, npos on both sides, but fails the prefix test
        // above.
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line";
        EXPECT_TRUE(same_settings(run.settings(), run.before));
    }
}

TEST(TerminalE2E, RefusesWhenNotATerminal) {
    // Standard input from /dev/null, output and errors into a file.
    std::string out = testing::TempDir() + "/civka_not_a_tty";
    // The paths stand in single quotes, so they may not contain one themselves. "2>&1" comes after
    // the file redirection so that errors go into the file too.
    std::string cmd = std::string("TERM=xterm '") + CIVKA_BINARY + "' </dev/null >'" + out + "' 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::FILE *f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(std::string(line).rfind("civka: ", 0), 0u);
    // fgets takes at most 255 characters, so a longer message would leave some for fgetc and fail
    // here as well.
    EXPECT_EQ(std::fgetc(f), EOF) << "one line only";
    std::fclose(f);
}

TEST(TerminalE2E, CzechLocaleKeepsTheDecimalPoint) {
    // A private copy of the Czech locale, when the system can build one.
    std::string dir = testing::TempDir() + "/civka_locales";
    std::filesystem::create_directories(dir);
    std::string build = "localedef -i cs_CZ -f UTF-8 '" + dir + "/cs_CZ.UTF-8' >/dev/null 2>&1";
    // A copy built by an earlier run is used again. Any failure of localedef, a missing command
    // included, skips the test.
    if (!std::filesystem::exists(dir + "/cs_CZ.UTF-8") && std::system(build.c_str()) != 0)
        GTEST_SKIP() << "no Czech locale here";
    PtyRun run(with_env({"TERM=xterm-256color", "COLORTERM=truecolor", "LC_ALL=cs_CZ.UTF-8", "LOCPATH=" + dir}));
    expect_main_screen(run, ColorDepth::truecolor);
    // Czech writes a decimal comma, so a number formatted by the locale would read "145,176468".
    // Rows 11 and 3 count from 0.
    EXPECT_NE(run.vt.row_text(11).find(" 145.176468MHz "), std::string::npos) << run.vt.row_text(11);
    EXPECT_NE(run.vt.row_text(3).find(" 8.1mm "), std::string::npos) << run.vt.row_text(3);
    run.send(quit_keys(run.vt));
    EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
