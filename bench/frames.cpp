/*
 * Replays a scripted run to copy the PC at each checkpoint, then measures, renders and checks
 * those copies. The rendered strings form one stream: each is drawn against the view the previous
 * one left, so they make sense only when played in order from the first. Rendering and comparing
 * share one colour depth.
 */
#include "frames.h"

#include "platform/cp437.h"
#include "support/script.h"
#include "term/render.h"
#include "term/vt_screen.h"

namespace {

constexpr uint8_t ctrl_delete = 147;
constexpr ColorDepth depth = ColorDepth::palette256;

}  // namespace

std::vector<Frame> frame_sequence() {
    std::vector<Frame> frames;
    Script s(ClockTime{2024, 3, 7, 9, 41, 8, 0});
    auto take = [&](const char *name) {
        // The name is copied into the closure because the check runs later, inside run_scripted,
        // when take has already returned.
        s.check([&frames, name](const PcState &pc) { frames.push_back({name, pc}); });
    };
    take("start");
    s.idle(1), take("clock tick");
    s.idle(1), take("tick on a fifth second");
    s.keys("p"), take("number entry opens");
    s.keys("5"), take("a character typed");
    s.keys("\r"), take("entry accepted");
    s.keys("d").extended(ctrl_delete).keys("0"), take("entry cleared, 0 typed");
    s.keys("\r"), take("0 refused, the same entry again");
    s.keys("\b6\r"), take("entry accepted");
    s.keys("\x1b"), take("quit box");
    s.keys("n"), take("quit box answered no");
    // A key zeroes the program's idle count, so the saver needs thirty changes of the second from
    // here.
    s.idle(30), take("saver starts");
    s.idle(2), take("saver moves");
    s.keys(" "), take("saver ends");
    s.quit();
    run_scripted(s);
    return frames;
}

size_t changed_glyph_bytes(const PcState *before, const PcState &after) {
    size_t bytes = 0;
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            ShownCell now = shown_cell(after, after.cells[r][c], depth);
            // With a null before nothing is skipped here, so every non-blank cell counts.
            if (before && shown_cell(*before, before->cells[r][c], depth) == now) continue;
            if (now.ch == ' ') continue;  // blanks can be erased rather than written
            bytes += cp437_utf8(now.ch).size();
        }
    return bytes;
}

std::vector<std::string> civka_frames(const std::vector<Frame> &frames) {
    std::vector<std::string> sent;
    TermView view;
    RenderStyle style{depth, false};
    for (const Frame &f : frames) sent.push_back(render_frame(f.pc, &view, style));
    return sent;
}

std::vector<std::string> unfaithful_frames(const std::vector<Frame> &frames, const std::vector<std::string> &sent) {
    std::vector<std::string> wrong;
    VtScreen vt;
    for (size_t i = 0; i < frames.size() && i < sent.size(); ++i) {
        vt.feed(sent[i]);
        std::string d = differences(vt, frames[i].pc, depth);
        // Without a newline find gives npos, and substr keeps the whole text.
        if (!d.empty()) wrong.push_back(frames[i].name + ": " + d.substr(0, d.find('\n')));
    }
    return wrong;
}
