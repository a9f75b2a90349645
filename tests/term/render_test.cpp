/*
 * Plays the renderer's frames into a libvterm screen and checks that the screen then equals the PC
 * state they were made from. States come from scripted runs of the program or are built by hand.
 * render_frame turns a state into bytes and keeps in a TermView what the terminal now holds, so
 * the next call sends the difference. Frames must therefore be fed to a terminal in the order they
 * were rendered, starting from a fresh view. differences returns an empty string when screen and
 * state agree. Other tests pin exact bytes, play frames through tmux, or check how the style is
 * chosen from the environment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "support/script.h"
#include "term/render.h"
#include "term/tmux_pane.h"
#include "term/vt_screen.h"

namespace {

constexpr ColorDepth all_depths[] = {ColorDepth::truecolor, ColorDepth::palette256, ColorDepth::ansi16};

const char *name_of(ColorDepth d) {
    return d == ColorDepth::truecolor ? "24-bit" : d == ColorDepth::palette256 ? "256 colours" : "16 colours";
}

// The PC as the program leaves it at the first and the second wait of an idle
// main screen: the clock one second apart.
std::pair<PcState, PcState> main_screen_tick() {
    // Filled by copying inside the callbacks, so both states outlive the run and the first is not
    // changed by the tick that follows it.
    PcState first, second;
    Script s;
    s.check([&](const PcState &pc) { first = pc; }).idle(1).check([&](const PcState &pc) { second = pc; }).quit();
    EXPECT_EQ(run_scripted(s), 0);
    return {first, second};
}

// The PC at the waits of a run that changes much at once, in this order.
enum RunScreen {
    // The order is that of the check(take) calls in run_of_screens, so each name is the index of
    // its state in the vector. run_screens comes last and is therefore their count, 12. A check
    // added to the script needs a name at the same place here.
    at_start, entry_opens, typed_5, entry_accepted, entry_emptied_0_typed, zero_refused, accepted_again,
    quit_box, quit_declined, saver_starts, saver_moves, saver_ends, run_screens
};
std::vector<PcState> run_of_screens() {
    std::vector<PcState> out;
    auto take = [&out](const PcState &pc) { out.push_back(pc); };
    constexpr uint8_t ctrl_delete = 147;
    Script s;
    s.check(take).keys("p").check(take).keys("5").check(take).keys("\r").check(take);
    // Empties the field and types 0, which Enter does not accept. Backspace then takes the 0 away,
    // so that 6 and Enter are accepted.
    s.keys("d").extended(ctrl_delete).keys("0").check(take).keys("\r").check(take).keys("\b6\r").check(take);
    s.keys("\x1b").check(take).keys("n").check(take);
    // Thirty idle seconds bring the saver up, two more let it move, and the space ends it. The
    // screen changes almost entirely at the first and the last of these steps.
    s.idle(30).check(take).idle(2).check(take).keys(" ").check(take).quit();
    EXPECT_EQ(run_scripted(s), 0);
    // This expectation does not stop the test when it fails, so the callers assert the size again
    // before they index the vector by name.
    EXPECT_EQ(out.size(), size_t(run_screens));
    return out;
}

// The erasing sequences in a frame, by final byte: X (ECH), K (EL), J (ED).
std::string erases_in(const std::string &frame) {
    std::string out;
    // Looks at each escape sequence in turn: the search for its final byte starts two bytes on,
    // behind the introducer, and skips digits and semicolons. In "\x1b[12X" it starts at 2 and
    // stops at 4, on the X.
    for (size_t i = frame.find("\x1b["); i != std::string::npos; i = frame.find("\x1b[", i + 1)) {
        size_t end = frame.find_first_not_of("0123456789;", i + 2);
        // A private sequence such as "\x1b[?25l" stops the search at its '?', which is none of the
        // three letters, so it is passed over. A sequence cut off at the frame's end gives npos
        // and is left out too.
        if (end != std::string::npos && std::string_view("XKJ").find(frame[end]) != std::string_view::npos)
            out += frame[end];
    }
    return out;
}

// Every byte in every attribute, on both blink modes' meaning of bit 7.
PcState every_cell_kind(uint8_t blink) {
    PcState pc;
    pc.blink = blink;
    // The character changes with each cell and the attribute every seven cells. Attribute 255 is
    // first reached at cell 1785 of 2000, so all bytes and all attributes occur, though not every
    // pair of them.
    for (int i = 0; i < screen_rows * screen_cols; ++i)
        pc.cells[i / screen_cols][i % screen_cols] = Cell{uint8_t(i), uint8_t(i / 7)};
    pc.palette = {0x00, 0x11, 0x0A, 0x23, 0x0C, 0x15, 0x06, 0x07, 0x38, 0x2B, 0x32, 0x1B, 0x27, 0x26, 0x36, 0x3F};
    // This pair of scan lines gives a hidden cursor, as the cursor test below pins.
    pc.cursor_start = 31;
    pc.cursor_end = 16;
    return pc;
}

// The cells a frame writes or erases: it is played into a terminal whose
// screen is full of '#' in its own colours, with the cursor where the
// renderer believes it to be.
std::set<std::pair<int, int>> cells_written(const std::string &frame, const TermView &before) {
    VtScreen vt;
    // Fills the terminal from the top left corner with a character in default colours, so that a
    // later write or erase leaves a trace in the cell.
    vt.feed("\x1b[H" + std::string(screen_rows * screen_cols, '#'));
    // The view counts from 0 and the escape sequence from 1, hence the additions. A negative row
    // means that no place is known and the cursor stays where the filling left it. A negative
    // column is taken as the first.
    if (before.row >= 0)
        vt.feed("\x1b[" + std::to_string(before.row + 1) + ";" + std::to_string(std::max(before.col, 0) + 1) + "H");
    vt.feed(frame);
    std::set<std::pair<int, int>> out;
    for (int r = 0; r < screen_rows; ++r)
        for (int c = 0; c < screen_cols; ++c) {
            VTermScreenCell cell = vt.cell(r, c);
            // A cell counts as written when its character or either of its colours is no longer
            // what the filling gave it. A '#' written again in default colours would go unnoticed.
            if (cell.chars[0] != '#' || !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) || !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg))
                out.insert({r, c});
        }
    return out;
}

// The low three bits add 0xAA to blue, green and red, the next three add 0x55 in the same order.
// 0x14 has bits 2 and 4 set, so red is 0xAA and green 0x55.
TEST(Colors, EgaValuesGiveTheirComponents) {
    EXPECT_EQ(ega_rgb(0x00), (Rgb{0x00, 0x00, 0x00}));
    EXPECT_EQ(ega_rgb(0x11), (Rgb{0x00, 0x55, 0xAA}));  // steel blue
    EXPECT_EQ(ega_rgb(0x14), (Rgb{0xAA, 0x55, 0x00}));  // brown
    EXPECT_EQ(ega_rgb(0x27), (Rgb{0xFF, 0xAA, 0xAA}));  // pink
    EXPECT_EQ(ega_rgb(0x38), (Rgb{0x55, 0x55, 0x55}));
    EXPECT_EQ(ega_rgb(0x3F), (Rgb{0xFF, 0xFF, 0xFF}));
}

// Worked out apart from the code: nearest by squared RGB distance, the lower
// entry on a tie.
constexpr int map_256[64] = {
    16,  19,  34,  37,  124, 127, 142, 248,  // 00-07
    17,  21,  35,  39,  125, 129, 143, 147,  // 08-0F
    22,  25,  46,  49,  130, 133, 154, 157,  // 10-17
    23,  27,  47,  51,  131, 135, 155, 159,  // 18-1F
    52,  55,  70,  73,  196, 199, 214, 217,  // 20-27
    53,  57,  71,  75,  197, 201, 215, 219,  // 28-2F
    58,  61,  82,  85,  202, 205, 226, 229,  // 30-37
    240, 63,  83,  87,  203, 207, 227, 231,  // 38-3F
};

// The same rule for the 16 ANSI colours. EGA counts blue as 1 and red as 4 while ANSI has them the
// other way round, so 0x01 gives 4 and 0x04 gives 1. Brown, 0x14, gives 3.
constexpr int map_16[64] = {
    0, 4,  2,  6,  1, 5,  3,  7,   // 00-07
    0, 4,  2,  6,  1, 5,  7,  7,   // 08-0F
    0, 4,  2,  6,  3, 5,  10, 7,   // 10-17
    8, 12, 10, 14, 3, 12, 10, 14,  // 18-1F
    0, 4,  2,  6,  1, 5,  3,  7,   // 20-27
    8, 12, 8,  12, 9, 13, 9,  13,  // 28-2F
    3, 8,  10, 10, 3, 9,  11, 11,  // 30-37
    8, 12, 10, 14, 9, 13, 11, 15,  // 38-3F
};

TEST(Colors, AllSixtyFourEgaColoursIn256And16) {
    for (int v = 0; v < 64; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(nearest_256(ega_rgb(uint8_t(v))), map_256[v]);
        EXPECT_EQ(nearest_16(ega_rgb(uint8_t(v))), map_16[v]);
    }
    // The usual palette has exact ANSI equivalents, brown included.
    constexpr int usual_in_ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    // Goes through the registers as a cell's colour does: the register number picks an EGA value
    // from the palette, and that value is matched. Register 6 must come out as 3.
    for (int reg = 0; reg < 16; ++reg) EXPECT_EQ(nearest_16(ega_rgb(power_on_palette[reg])), usual_in_ansi[reg]);
}

// The height alone does not decide: 13 to 14 is an underline, while 6 to 7, just as high, is a
// block. A start after the end still shows a block for 31,1 and 14,2, but 31,16 is hidden, so a
// start beyond the glyph is not enough to hide the cursor.
TEST(Cursor, ShapeDecidesTheLook) {
    struct Case {
        uint8_t start, end;
        CursorLook look;
    } cases[] = {
        {13, 14, CursorLook::underline}, {31, 1, CursorLook::block},      {31, 16, CursorLook::hidden},
        {16, 16, CursorLook::hidden},    {20, 31, CursorLook::hidden},     {12, 15, CursorLook::underline},
        {0, 15, CursorLook::block},      {6, 7, CursorLook::block},        {14, 2, CursorLook::block},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.start) << "," << int(c.end));
        EXPECT_EQ(cursor_look(c.start, c.end), c.look);
    }
}

TEST(Render, FullFrameShowsTheMainScreenInEveryDepth) {
    PcState pc = main_screen_tick().first;
    for (ColorDepth depth : all_depths) {
        SCOPED_TRACE(name_of(depth));
        VtScreen vt;
        // A fresh view knows nothing of the terminal, which makes the first frame a full one. The
        // same view given to the second call below must yield an empty string, without even the
        // opening and closing sequences.
        TermView view;
        std::string frame = render_frame(pc, &view, {depth, false});
        vt.feed(frame);
        EXPECT_EQ(differences(vt, pc, depth), "");
        // A frame is enclosed in the synchronized output sequences, so a terminal that knows them
        // shows it in one piece. Each of the two is 8 bytes long, which is the length cut off the
        // end below.
        EXPECT_EQ(frame.rfind("\x1b[?2026h", 0), 0u);
        EXPECT_EQ(frame.substr(frame.size() - 8), "\x1b[?2026l");
        EXPECT_EQ(render_frame(pc, &view, {depth, false}), "") << "nothing changed, nothing sent";
    }
}

TEST(Render, EveryGlyphAndAttributeInBothBlinkModes) {
    for (uint8_t blink : {0, 1})
        for (ColorDepth depth : all_depths) {
            SCOPED_TRACE(testing::Message() << "blink " << int(blink) << ", " << name_of(depth));
            PcState pc = every_cell_kind(blink);
            VtScreen vt;
            TermView view;
            vt.feed(render_frame(pc, &view, {depth, false}));
            EXPECT_EQ(differences(vt, pc, depth), "");
            // Control bytes show as symbols and never act on the terminal.
            EXPECT_EQ(vt.cell(0, 1).chars[0], U'☺');
            EXPECT_EQ(vt.cell(0, 0x1B).chars[0], U'←');
        }
}

TEST(Render, ChangedCellsOnlyAcrossManyFrames) {
    // Frames by difference keep the terminal equal to the PC however the
    // changes fall: cells here and there, and runs of blanks (some blinking,
    // some to the row's end, some over the whole screen) that may be erased.
    for (ColorDepth depth : all_depths) {
        SCOPED_TRACE(name_of(depth));
        PcState pc = every_cell_kind(0);
        VtScreen vt;
        TermView view;
        vt.feed(render_frame(pc, &view, {depth, false}));
        // A fixed seed gives each depth the same changes in every run, so a failure can be
        // repeated from its frame number.
        uint32_t seed = 7;
        auto random = [&seed](int n) {
            // The low bits of such a generator repeat after short periods and are shifted out. The
            // 24 bits left always fit an int, so the remainder is never negative.
            seed = seed * 1103515245u + 12345u;
            return int(seed >> 8) % n;
        };
        for (int frame = 0; frame < 60; ++frame) {
            for (int n = 0; n < 1 + frame % 9; ++n) {
                int i = random(screen_rows * screen_cols);
                pc.cells[i / screen_cols][i % screen_cols] = Cell{uint8_t(random(256)), uint8_t(random(256))};
            }
            for (int n = 0; n < frame % 4; ++n) {
                int row = random(screen_rows), col = random(screen_cols);
                // About half the runs reach the row's end, where one erase to the end may serve.
                // The others are at least one cell long and never pass the last column.
                int len = random(2) ? screen_cols - col : random(screen_cols - col) + 1;
                // Space and byte 0 both show as a blank, so the renderer has to treat either as
                // one.
                Cell blank{uint8_t(random(2) ? ' ' : 0), uint8_t(random(256))};
                for (int c = col; c < col + len; ++c) pc.cells[row][c] = blank;
            }
            // Happens at frames 13, 33 and 53. Each row draws its own colour, so one clear of the
            // whole screen cannot give the result.
            if (frame % 20 == 13)
                for (auto &row : pc.cells) std::fill(std::begin(row), std::end(row), Cell{' ', uint8_t(random(256))});
            // Flipping the mode changes the look of cells whose attribute has bit 7 set although
            // the cells themselves stay the same. The renderer must notice that too.
            if (frame % 10 == 5) pc.blink ^= 1;
            vt.feed(render_frame(pc, &view, {depth, false}));
            // Stops at the first mismatch, because a wrong cell would stay on the terminal and
            // show up in the frames after it.
            ASSERT_EQ(differences(vt, pc, depth), "") << "after frame " << frame;
        }
    }
}

TEST(Render, ARunOfScreensInEveryDepthWithAndWithoutErasing) {
    std::vector<PcState> screens = run_of_screens();
    ASSERT_EQ(screens.size(), size_t(run_screens));
    for (bool erase : {true, false})
        for (ColorDepth depth : all_depths) {
            SCOPED_TRACE(testing::Message() << name_of(depth) << (erase ? ", erasing" : ", blanks written"));
            VtScreen vt;
            // The view starts anew with each terminal. One kept from the round before would claim
            // contents that this terminal does not have.
            TermView view;
            std::string erases;
            for (size_t i = 0; i < screens.size(); ++i) {
                std::string frame = render_frame(screens[i], &view, {depth, false, erase});
                vt.feed(frame);
                ASSERT_EQ(differences(vt, screens[i], depth), "") << "screen " << i;
                if (i > 0) erases += erases_in(frame);
            }
            // Where erasing gives the terminal's own background, the only one
            // is the first frame's, after the colours are reset.
            if (erase)
                EXPECT_NE(erases.find_first_of("XK"), std::string::npos) << erases;
            else
                EXPECT_EQ(erases, "");
        }
}

TEST(Render, BlanksAreErasedWhereThatIsShorter) {
    // A screen of blanks in white on blue, the cursor hidden; each case
    // changes it and pins the frame.
    struct Case {
        // Twelve blanks cost more bytes than "\x1b[12X", two cost fewer than "\x1b[2X", hence the
        // difference between the first two cases. Places in the frames count from 1: row 4, column
        // 10 becomes "5;11". Background 4 is 170;0;0, and no foreground is sent where only blanks
        // follow.
        const char *what;
        std::function<void(PcState &)> change;
        // Null where the exact bytes are not pinned. The frame must then contain no erasing
        // sequence at all.
        const char *frame;
    } cases[] = {
        {"a word wiped: its cells erased",
         [](PcState &pc) { std::fill_n(&pc.cells[4][10], 12, Cell{' ', 0x1F}); },
         "\x1b[?2026h\x1b[5;11H\x1b[12X\x1b[?2026l"},
        {"two cells wiped: written",
         [](PcState &pc) { std::fill_n(&pc.cells[4][10], 2, Cell{' ', 0x1F}); },
         "\x1b[?2026h\x1b[5;11H  \x1b[?2026l"},
        {"the rest of a row in another colour: one erase to the end",
         [](PcState &pc) { std::fill_n(&pc.cells[6][30], 50, Cell{' ', 0x4F}); },
         "\x1b[?2026h\x1b[31G\x1b[48;2;170;0;0m\x1b[K\x1b[?2026l"},
        {"blinking blanks: written, since erasing never blinks",
         [](PcState &pc) { std::fill_n(&pc.cells[6][30], 50, Cell{' ', 0x9F}); },
         nullptr},
        {"every cell changes: the screen cleared, then the text",
         [](PcState &pc) {
             for (auto &row : pc.cells) std::fill(std::begin(row), std::end(row), Cell{' ', 0x0E});
             pc.cells[24][0] = Cell{'Z', 0x0E};
         },
         "\x1b[?2026h\x1b[38;2;255;255;85;48;2;0;0;0m\x1b[2J\x1b[25HZ\x1b[?2026l"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PcState pc;
        for (auto &row : pc.cells) std::fill(std::begin(row), std::end(row), Cell{' ', 0x1F});
        // The bars fence in the word of twelve cells. With blanks beside it, an erase to the row's
        // end would give the same screen and the count in "\x1b[12X" would not be tested.
        pc.cells[4][9] = pc.cells[4][22] = Cell{'|', 0x1F};
        std::fill_n(&pc.cells[4][10], 12, Cell{'x', 0x1F});
        // From column 30, fifty cells reach the last column, so a change to all of them can be
        // done by one erase to the end.
        std::fill_n(&pc.cells[6][30], 50, Cell{'y', 0x1F});
        // With the cursor hidden throughout, the pinned frames hold no sequences for hiding,
        // showing or placing it.
        pc.cursor_start = 31, pc.cursor_end = 16;
        VtScreen vt;
        TermView view;
        vt.feed(render_frame(pc, &view, {ColorDepth::truecolor, false}));
        c.change(pc);
        std::string frame = render_frame(pc, &view, {ColorDepth::truecolor, false});
        vt.feed(frame);
        EXPECT_EQ(differences(vt, pc, ColorDepth::truecolor), "");
        if (c.frame)
            EXPECT_EQ(frame, c.frame);
        else
            EXPECT_EQ(erases_in(frame), "") << testing::PrintToString(frame);
    }
}

TEST(Render, StatusLineTickIsTheChangedDigitAndTheFrame) {
    auto [first, second] = main_screen_tick();
    TermView view;
    // The frame itself is dropped. The call is made to bring the view to the first state, so that
    // the next one sends just the tick.
    render_frame(first, &view, {ColorDepth::truecolor, false});
    // 9:41:07 becomes 9:41:08: one cell, in the pen the terminal already has.
    // The cursor was left on the bottom row.
    EXPECT_EQ(render_frame(second, &view, {ColorDepth::truecolor, false}), "\x1b[?2026h\x1b[79G8\x1b[?2026l");
}

TEST(Render, PaletteChangeRewritesExactlyTheCellsOfTheRegister) {
    PcState pc = main_screen_tick().first;
    for (int reg : {15, 14, 8}) {
        SCOPED_TRACE(reg);
        TermView view;
        render_frame(pc, &view, {ColorDepth::truecolor, false});
        PcState changed = pc;
        changed.palette[size_t(reg)] = 0x07;
        // Copied before the call, because rendering moves the view's cursor on and cells_written
        // needs the place where the frame begins.
        TermView before = view;
        std::string frame = render_frame(changed, &view, {ColorDepth::truecolor, false});
        std::set<std::pair<int, int>> using_reg;
        for (int r = 0; r < screen_rows; ++r)
            for (int c = 0; c < screen_cols; ++c) {
                // The low four bits name the foreground register and the high four the background:
                // 0x1F uses 15 and 1. A blank counts for its foreground as well, although that
                // does not show.
                uint8_t a = pc.cells[r][c].attr;
                if ((a & 15) == reg || (a >> 4) == reg) using_reg.insert({r, c});
            }
        // With no cell using the register, a frame that writes nothing would pass the comparison
        // below.
        ASSERT_FALSE(using_reg.empty());
        EXPECT_EQ(cells_written(frame, before), using_reg);
        VtScreen vt;
        // The first view has moved on to the changed palette. A second one renders the starting
        // screen in full again, and the frame under test then fits on top of it.
        TermView replay;
        vt.feed(render_frame(pc, &replay, {ColorDepth::truecolor, false}));
        vt.feed(frame);
        EXPECT_EQ(differences(vt, changed, ColorDepth::truecolor), "");
    }
}

TEST(Render, ShortGapsAreWrittenThroughAndLongOnesJumped) {
    PcState pc;
    pc.cursor_start = 31;
    pc.cursor_end = 16;
    TermView view;
    render_frame(pc, &view, {ColorDepth::truecolor, false});
    // The two blanks between these cells are written as they are. After the second X the cursor
    // stands in column 14, so column 60 is reached by a jump of 46.
    pc.cells[4][10] = pc.cells[4][13] = Cell{'X', 0x07};
    pc.cells[4][60] = Cell{'Y', 0x07};
    std::string frame = render_frame(pc, &view, {ColorDepth::truecolor, false});
    EXPECT_EQ(frame, "\x1b[?2026h\x1b[5;11HX  X\x1b[46CY\x1b[?2026l");
    // A gap in other colours is not written through.
    pc.cells[9][4] = Cell{' ', 0x1F};
    // Puts the blue blank on the terminal beforehand, so that in the next frame it is an unchanged
    // gap between the two new cells. A plain space written there would take the colour of the Z
    // and spoil it.
    render_frame(pc, &view, {ColorDepth::truecolor, false});
    pc.cells[9][3] = pc.cells[9][5] = Cell{'Z', 0x07};
    frame = render_frame(pc, &view, {ColorDepth::truecolor, false});
    EXPECT_EQ(frame.find("Z "), std::string::npos);
    EXPECT_NE(frame.find("Z\x1b[CZ"), std::string::npos) << testing::PrintToString(frame);
}

TEST(Render, CursorFollowsShapeAndPlace) {
    PcState pc = main_screen_tick().first;
    VtScreen vt;
    TermView view;
    vt.feed(render_frame(pc, &view, {ColorDepth::truecolor, false}));
    EXPECT_FALSE(vt.cursor_visible);

    pc.cursor_start = 13, pc.cursor_end = 14, pc.cursor_col = 29, pc.cursor_row = 4;
    vt.feed(render_frame(pc, &view, {ColorDepth::truecolor, false}));
    EXPECT_EQ(differences(vt, pc, ColorDepth::truecolor), "");
    EXPECT_TRUE(vt.cursor_visible);
    EXPECT_EQ(vt.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    EXPECT_TRUE(vt.cursor_blink);

    // The cursor moves one column to the right and becomes a block, and 1 is the code of the
    // blinking block.
    pc.cursor_start = 31, pc.cursor_end = 1, pc.cursor_col = 30;  // overwrite mode
    std::string frame = render_frame(pc, &view, {ColorDepth::truecolor, false});
    vt.feed(frame);
    EXPECT_EQ(differences(vt, pc, ColorDepth::truecolor), "");
    EXPECT_EQ(vt.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
    EXPECT_EQ(frame, "\x1b[?2026h\x1b[C\x1b[1 q\x1b[?2026l") << "a move and the shape, nothing else";

    // While cells change the cursor is hidden, and shown again after them.
    pc.cells[0][0].ch = 'Q';
    frame = render_frame(pc, &view, {ColorDepth::truecolor, false});
    // The opening sequence takes bytes 0 to 7, so the cursor is hidden before anything is drawn.
    EXPECT_EQ(frame.find("\x1b[?25l"), 8u);
    EXPECT_NE(frame.find("\x1b[?25h"), std::string::npos);
    vt.feed(frame);
    EXPECT_EQ(differences(vt, pc, ColorDepth::truecolor), "");

    pc.cursor_start = 31, pc.cursor_end = 16;
    vt.feed(render_frame(pc, &view, {ColorDepth::truecolor, false}));
    EXPECT_FALSE(vt.cursor_visible);
    // A move of the hidden cursor shows nothing and sends nothing.
    pc.cursor_col = 3;
    EXPECT_EQ(render_frame(pc, &view, {ColorDepth::truecolor, false}), "");
}

// Plays the frames the test leaves in frames.out as they are, on a raw tty.
std::string play_frames(const std::string &dir) {
    // Raw mode keeps the tty from altering the bytes. The loop waits until the test has put the
    // file in place, and the long sleep keeps a program in the pane while its screen is read.
    return "stty raw -echo\nuntil [ -f " + dir + "/frames.out ]; do sleep 0.02; done\ncat " + dir +
           "/frames.out\nexec sleep 600\n";
}

TEST(Render, TmuxErasesInThePensColours) {
    // The renderer's frames, erases and clears among them, played into tmux:
    // its screen read back into libvterm must be the PC's. tmux leaves blank
    // cells at a row's end out of its capture, so a last frame puts a mark
    // in every row's last column.
    std::vector<PcState> screens = run_of_screens();
    ASSERT_EQ(screens.size(), size_t(run_screens));
    PcState wiped = screens[entry_accepted];  // the main screen, its right half erased to the row's end
    // Rows 4 to 11 from column 40 to the end, in a colour of their own, so the erase must carry
    // the pen's background.
    for (int r = 4; r < 12; ++r) std::fill(&wiped.cells[r][40], &wiped.cells[r][80], Cell{' ', 0x1E});
    struct Case {
        const char *what;
        std::vector<const PcState *> shown;
    } cases[] = {
        {"number entry, accepted, half a screen wiped",
         {&screens[at_start], &screens[entry_opens], &screens[entry_accepted], &wiped}},
        {"the saver's start", {&screens[at_start], &screens[saver_starts]}},
        {"the saver's end", {&screens[at_start], &screens[saver_starts], &screens[saver_ends]}},
    };
    struct Run {
        std::unique_ptr<TmuxPane> pane;
        PcState marked;
    };
    // All panes are started before the first is read, so they play their frames at the same time.
    std::vector<Run> runs;
    for (ColorDepth depth : {ColorDepth::palette256, ColorDepth::truecolor})
        for (const Case &c : cases) {
            Run run{std::make_unique<TmuxPane>(play_frames), *c.shown.back()};
            TermView view;
            // Turns automatic wrapping off, so that a mark in the last column, the bottom right
            // corner included, cannot move or scroll the screen.
            std::string frames = "\x1b[?7l", erases;
            for (const PcState *pc : c.shown) frames += render_frame(*pc, &view, {depth, false});
            for (int r = 0; r < screen_rows; ++r) run.marked.cells[r][79] = Cell{'#', 0x0F};
            run.marked.cursor_start = 31, run.marked.cursor_end = 16;
            frames += render_frame(run.marked, &view, {depth, false});
            // Written under another name and then renamed within the same directory, so the
            // waiting script never finds half a file. The stream is a temporary that closes at the
            // end of this statement, before the rename.
            std::ofstream(run.pane->dir + "/frames.tmp") << frames;
            std::filesystem::rename(run.pane->dir + "/frames.tmp", run.pane->dir + "/frames.out");
            runs.push_back(std::move(run));
        }
    for (size_t i = 0; i < runs.size(); ++i) {
        // Follows the order in which the runs were added: the three cases in 256 colours, then the
        // same three in 24-bit. Run 4 is thus the second case in 24-bit.
        ColorDepth depth = i < std::size(cases) ? ColorDepth::palette256 : ColorDepth::truecolor;
        SCOPED_TRACE(testing::Message() << cases[i % std::size(cases)].what << ", " << name_of(depth));
        const TmuxPane &pane = *runs[i].pane;
        // The marks come with the last frame, so waiting for one behind 24 blanks keeps the
        // capture from showing an earlier screen.
        ASSERT_TRUE(pane.wait_for_text(std::string(24, ' ') + "#")) << pane.capture();
        VtScreen vt;
        // The captured text says nothing of the cursor, so it is hidden by hand to agree with the
        // marked state.
        vt.feed("\x1b[?25l");
        std::istringstream lines(pane.capture_with_colours());
        std::string line;
        // Each line is placed by its row number, so a row filled to its last column cannot push
        // the next one down.
        for (int r = 0; r < screen_rows && std::getline(lines, line); ++r)
            vt.feed("\x1b[" + std::to_string(r + 1) + "H" + line);
        // tmux's erased cells keep the background alone, as a blank shows no
        // foreground.
        EXPECT_EQ(differences(vt, runs[i].marked, depth, screen_rows, false), "");
    }
}

TEST(Render, TypedTextKeepsTheCursorShownAndAllElseHidesIt) {
    // A character typed at the cursor is written where the cursor stands and
    // leaves it where it is to be: the cursor is seen only on its own way,
    // as with a terminal's echo. Any other change hides it while drawing.
    std::vector<PcState> screens = run_of_screens();
    ASSERT_EQ(screens.size(), size_t(run_screens));
    const PcState &entry = screens[entry_opens], &typed = screens[typed_5];
    ASSERT_EQ(typed.cursor_col, entry.cursor_col + 1);
    PcState typed_at_a_tick = typed;
    // Column 78 of the bottom row holds the last digit of the clock. This stands for a tick as
    // long as the typed screen shows a digit other than 0 there.
    typed_at_a_tick.cells[24][78] = Cell{'0', typed.cells[24][78].attr};
    struct Case {
        const char *what;
        const PcState &before, &after;
        bool hides;
    } cases[] = {
        {"a character typed", entry, typed, false},
        {"Backspace: the cursor goes back over it", typed, entry, true},
        {"a character typed and the clock", entry, typed_at_a_tick, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VtScreen vt;
        TermView view;
        // The first two frames just bring terminal and view to the state before the change. The
        // third is the one examined.
        vt.feed(render_frame(screens[at_start], &view, {ColorDepth::truecolor, false}));
        vt.feed(render_frame(c.before, &view, {ColorDepth::truecolor, false}));
        std::string frame = render_frame(c.after, &view, {ColorDepth::truecolor, false});
        vt.feed(frame);
        EXPECT_EQ(differences(vt, c.after, ColorDepth::truecolor), "");
        if (c.hides) {
            EXPECT_EQ(frame.find("\x1b[?25l"), 8u) << testing::PrintToString(frame);
            EXPECT_NE(frame.find("\x1b[?25h"), std::string::npos) << testing::PrintToString(frame);
        } else {
            // One colour and the character. No cursor move follows, since writing the 5 itself
            // takes the cursor one column on, where the PC has it.
            EXPECT_EQ(frame, "\x1b[?2026h\x1b[38;2;255;255;0m5\x1b[?2026l");
        }
    }
}

TEST(Render, LinuxConsoleHasItsOwnCursorShapes) {
    PcState pc;
    pc.cursor_start = 31, pc.cursor_end = 1;
    TermView view;
    // The Linux console sets its cursor by a private sequence of its own, 6 for a full block and 2
    // for an underline.
    EXPECT_NE(render_frame(pc, &view, {ColorDepth::ansi16, true}).find("\x1b[?6c"), std::string::npos);
    pc.cursor_start = 13, pc.cursor_end = 14;
    EXPECT_NE(render_frame(pc, &view, {ColorDepth::ansi16, true}).find("\x1b[?2c"), std::string::npos);
}

TEST(Render, NoticeForASmallTerminalAndTheWholeScreenAfterIt) {
    PcState pc = main_screen_tick().first;
    TermView view;
    render_frame(pc, &view, {ColorDepth::truecolor, false});
    // The first size lacks a single row, the second is also too narrow for a long line.
    for (auto [cols, rows] : {std::pair{80, 24}, std::pair{30, 12}}) {
        VtScreen vt(rows, cols);
        vt.feed(render_notice(cols, rows, &view));
        std::string all;
        // The rows are joined with a space, so a size or word broken across two rows would not be
        // found below.
        for (int r = 0; r < rows; ++r) all += vt.row_text(r) + " ";
        std::string size = std::to_string(cols) + "x" + std::to_string(rows);
        EXPECT_NE(all.find("80x25"), std::string::npos) << all;
        EXPECT_NE(all.find(size), std::string::npos) << all;
        EXPECT_NE(all.find("Zvetsete"), std::string::npos) << all;
        EXPECT_FALSE(vt.cursor_visible);
    }
    VtScreen vt;
    // The view held the whole main screen before the notice. Had render_notice left that in place,
    // the next frame would come out empty and the notice would stay on this new terminal.
    vt.feed(render_notice(80, 24, &view));
    vt.feed(render_frame(pc, &view, {ColorDepth::truecolor, false}));
    EXPECT_EQ(differences(vt, pc, ColorDepth::truecolor), "");
}

TEST(Render, BannerLinesInTheirColours) {
    Script s;
    s.quit();
    ASSERT_EQ(run_scripted(s), 0);
    const PcState &pc = pc_state();
    VtScreen vt;
    vt.feed("\x1b[?7h");
    vt.feed(render_banner(pc, ColorDepth::truecolor));
    // The banner must end with a line break, leaving the cursor at the start of the row below it.
    // The rows above that one are compared in the loop.
    EXPECT_EQ(vt.cursor().row, pc.cursor_row - 1);
    EXPECT_EQ(vt.cursor().col, 0);
    EXPECT_EQ(differences(vt, pc, ColorDepth::truecolor, 0), "");
    for (int r = 0; r < pc.cursor_row - 1; ++r) {
        SCOPED_TRACE(r + 1);
        EXPECT_EQ(vt.row_text(r), screen_text(pc, 1, r + 1));
        VTermScreenCell first = vt.cell(r, 6);
        // One column stands for the row's colour. A blank there shows no foreground and is passed
        // over.
        if (pc.cells[r][6].ch != ' ') {
            Rgb want = ega_rgb(pc.palette[pc.cells[r][6].attr & 15]);
            EXPECT_EQ((Rgb{first.fg.rgb.red, first.fg.rgb.green, first.fg.rgb.blue}), want);
        }
        // Beyond the text the terminal's own colours stay.
        VTermScreenCell last = vt.cell(r, 79);
        EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&last.bg));
    }
}

}  // namespace

#include "term/term_host.h"

namespace {

TEST(TermHost, DepthAndConsoleFromTheEnvironment) {
    // COLORTERM decides the depth before TERM does: "linux" with "truecolor" gets 24-bit colour
    // and is still treated as the Linux console. Without it the name of the terminal decides, and
    // one that promises nothing more gets 16 colours.
    struct Case {
        const char *term, *colorterm;
        ColorDepth depth;
        bool linux_console;
        // Null stands for a variable that is not set, which is what the cases that leave these out
        // get. STY matters where TERM says screen: under tmux-256color erasing in colour stays on
        // in spite of it.
        const char *tmux = nullptr, *sty = nullptr;
        bool erase_in_colour = true;
    } cases[] = {
        {"xterm-256color", "truecolor", ColorDepth::truecolor, false},
        {"xterm-256color", "24bit", ColorDepth::truecolor, false},
        {"xterm-256color", nullptr, ColorDepth::palette256, false},
        {"tmux-256color", "", ColorDepth::palette256, false},
        {"xterm-direct", nullptr, ColorDepth::truecolor, false},
        {"xterm-kitty", nullptr, ColorDepth::truecolor, false},
        {"xterm", nullptr, ColorDepth::ansi16, false},
        {"vt100", nullptr, ColorDepth::ansi16, false},
        {"linux", nullptr, ColorDepth::ansi16, true},
        {"linux", "truecolor", ColorDepth::truecolor, true},
        // GNU screen erases in the default background; tmux calling itself
        // screen does not, unless GNU screen runs inside it.
        {"screen", nullptr, ColorDepth::ansi16, false, nullptr, "123.pts-0.host", false},
        {"screen-256color", nullptr, ColorDepth::palette256, false, nullptr, nullptr, false},
        {"screen", nullptr, ColorDepth::ansi16, false, "/tmp/tmux-0/default,42,0", nullptr, true},
        {"screen", nullptr, ColorDepth::ansi16, false, "/tmp/tmux-0/default,42,0", "123.pts-0.host", false},
        {"tmux-256color", nullptr, ColorDepth::palette256, false, nullptr, "123.pts-0.host", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + (c.colorterm ? c.colorterm : "(unset)") + (c.tmux ? " TMUX" : "") +
                     (c.sty ? " STY" : ""));
        RenderStyle s = style_for(c.term, c.colorterm, c.tmux, c.sty);
        EXPECT_EQ(s.depth, c.depth);
        EXPECT_EQ(s.linux_console, c.linux_console);
        EXPECT_EQ(s.erase_in_colour, c.erase_in_colour);
    }
}

}  // namespace
