// The terminal under the faults of the world: a link that takes a few bytes
// at a time and says EAGAIN (a slow SSH connection), EINTR on every read,
// write and poll, a paste of 10,000 bytes, and window changes while frames
// are going out.
#include <gtest/gtest.h>

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "support/script.h"
#include "term/pty_run.h"
#include "term/render.h"
#include "term/tty.h"
#include "term/vt_screen.h"

namespace {

// A terminal link that fails every call once before it does anything, and
// then moves only a few bytes.
struct FaultyLink {
    std::string written;  // what reached the terminal
    std::string to_read;  // what the terminal has yet to give
    int writes = 0, reads = 0, polls = 0;
};
FaultyLink the_link;

ssize_t faulty_write(int, const void *buf, size_t count) {
    int call = the_link.writes++;
    if (call % 3 != 2) {
        errno = call % 3 == 0 ? EINTR : EAGAIN;
        return -1;
    }
    size_t n = std::min(count, size_t(1 + call % 7));
    the_link.written.append(static_cast<const char *>(buf), n);
    return ssize_t(n);
}

ssize_t faulty_read(int, void *buf, size_t count) {
    int call = the_link.reads++;
    if (call % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    size_t n = std::min({count, the_link.to_read.size(), size_t(1 + call % 1000)});
    std::copy_n(the_link.to_read.data(), n, static_cast<char *>(buf));
    the_link.to_read.erase(0, n);
    return ssize_t(n);
}

int faulty_poll(pollfd *fds, nfds_t count, int) {
    if (the_link.polls++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = short(fds[i].events & POLLOUT);
        if (i == 0 && !the_link.to_read.empty()) fds[i].revents |= short(fds[i].events & POLLIN);
        ready += fds[i].revents != 0;
    }
    return ready;
}

// The faulty link in place of the system calls for one test.
struct OnFaultyLink {
    TtyCalls saved = tty_calls;
    OnFaultyLink() {
        the_link = FaultyLink{};
        tty_calls = {faulty_read, faulty_write, faulty_poll};
    }
    ~OnFaultyLink() { tty_calls = saved; }
};

// The PC at the first wait after `keys`, as the scripted host shows it;
// `back` returns from there to the main screen.
PcState pc_after(const std::string &keys, const std::string &back = "") {
    PcState out;
    Script s;
    s.keys(keys).check([&out](const PcState &pc) { out = pc; }).keys(back).quit();
    EXPECT_EQ(run_scripted(s), 0);
    return out;
}

}  // namespace

TEST(TtyFaults, ShortWritesEagainAndEintrLoseNoByteOfAFrame) {
    PcState main_screen = pc_after(""), dialog = pc_after("P12", "\r");
    TermView view;
    std::string first = render_frame(main_screen, &view, {}), second = render_frame(dialog, &view, {});
    {
        OnFaultyLink faulty;
        tty_write(first);
        tty_write(second);
        EXPECT_EQ(the_link.written, first + second);
    }
    VtScreen vt;
    vt.feed(the_link.written);
    EXPECT_EQ(differences(vt, dialog, ColorDepth::truecolor), "");
}

TEST(TtyFaults, EintrOnEveryPollAndReadLosesAndRepeatsNothing) {
    std::string pasted;
    for (int i = 0; i < 10000; ++i) pasted += char(0x20 + i % 95);
    OnFaultyLink faulty;
    the_link.to_read = pasted;
    std::string input;
    // Each call may come back empty-handed after an EINTR; the caller asks
    // again, as the host's wait does.
    for (int calls = 0; input.size() < pasted.size() && calls < 100000; ++calls) {
        size_t before = input.size();
        bool came = tty_read(&input, 0);
        EXPECT_EQ(came, input.size() > before);
    }
    EXPECT_EQ(input, pasted);
}

namespace {

// Opens the diameter, erases its "8.1" and pastes thousands of sevens, of
// which the editor keeps 20; then changes the turns. The keys after the
// sevens show whether any keystroke vanished on the way.
std::string paste_of_10000_bytes() {
    std::string bytes = "P\x7f\x7f\x7f";
    bytes += std::string(10000 - bytes.size() - 5, '7');
    bytes += "\rZ\x7f" "3\r";
    return bytes;
}

// What the scripted host shows after the same keys (Backspace is "\b" there).
const PcState &after_paste() {
    static PcState pc = [] {
        std::string keys = paste_of_10000_bytes();
        std::replace(keys.begin(), keys.end(), '\x7f', '\b');
        return pc_after(keys);
    }();
    return pc;
}

bool shows_after_paste(const VtScreen &vt) {
    return differences(vt, after_paste(), ColorDepth::truecolor, 24).empty();
}

// Until the program has its terminal in raw mode, the line discipline would
// take a DEL for its own erase: the paste waits for the main screen.
void wait_for_main_screen(PtyRun &run) {
    static const PcState main_screen = pc_after("");
    ASSERT_TRUE(run.pump_until([&] { return differences(run.vt, main_screen, ColorDepth::truecolor, 24).empty(); }));
}

std::string screen_of(const VtScreen &vt) {
    std::string out;
    for (int r = 0; r < vt.rows; ++r) out += vt.row_text(r) + "\n";
    return out;
}

}  // namespace

TEST(TerminalE2E, PasteOf10000BytesKeepsTheLimitAndLosesNoKeystroke) {
    ASSERT_EQ(screen_text(after_paste(), 29, 4, 22), std::string(20, '7') + "mm");
    ASSERT_EQ(screen_text(after_paste(), 29, 6, 1), "3");
    PtyRun run;
    wait_for_main_screen(run);
    // The paste goes in from a thread of its own, so that the program's
    // frames are read while the pty's input is full.
    std::thread paster([&run] { run.send(paste_of_10000_bytes()); });
    bool shown = run.pump_until([&] { return shows_after_paste(run.vt); }, 60);
    paster.join();
    EXPECT_TRUE(shown) << differences(run.vt, after_paste(), ColorDepth::truecolor, 24) << screen_of(run.vt);
    run.send("\x1b" "a");
    EXPECT_EQ(run.wait_exit(), 0);
}

TEST(TerminalE2E, WindowChangesWhileFramesGoOutEndInAWholeScreen) {
    PtyRun run;
    wait_for_main_screen(run);
    std::atomic<bool> sent{false};
    std::thread paster([&run, &sent] {
        run.send(paste_of_10000_bytes());
        sent = true;
    });
    // Resize after each burst of output, so that SIGWINCH lands while the
    // program is drawing: larger, too small for the PC, and back.
    constexpr int sizes[][2] = {{30, 100}, {24, 80}, {25, 80}, {25, 79}, {40, 132}};
    int resizes = 0;
    while (!sent || resizes < 20) {
        size_t before = run.output.size();
        run.pump_until([&] { return run.output.size() > before || (sent && resizes >= 20); }, 10);
        const int *size = sizes[resizes++ % std::size(sizes)];
        run.resize(size[0], size[1]);
        if (resizes > 2000) break;
    }
    paster.join();
    // Too small, then right: a repaint lost in the storm would leave the
    // notice standing, or the notice would never come.
    run.resize(25, 79);
    EXPECT_TRUE(run.pump_until([&] { return screen_of(run.vt).find("79x25") != std::string::npos; }))
        << screen_of(run.vt);
    run.resize(25, 80);
    bool shown = run.pump_until([&] { return shows_after_paste(run.vt); }, 60);
    EXPECT_TRUE(shown) << differences(run.vt, after_paste(), ColorDepth::truecolor, 24) << screen_of(run.vt);
    run.send("\x1b" "a");
    EXPECT_EQ(run.wait_exit(), 0);
}
