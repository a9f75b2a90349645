/*
 * Checks the SVG pictures by searching their text for exact elements, so positions, sizes and
 * colours must match to the character. The colour and drawing tests build a PcState in memory with
 * program_pc() and set cells directly or through put(); the drawing tests then render it and cut
 * out one group of the picture to count or search. The two fixture tests at the end work on files
 * instead: one reads saved screen descriptions back, the other lets a scripted run fail and
 * inspects the picture it leaves on disk.
 */
#include "support/svg.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "support/script.h"

namespace {

// The program palette and bright backgrounds, as the program runs with them.
PcState program_pc() {
    PcState pc;
    // The index is the colour number from an attribute and the value is the palette register.
    // Attribute 0x8E, for example, takes its foreground from entry 14, 0x36, which shows as
    // #ffff00.
    pc.palette = {0x00, 0x11, 0x0A, 0x23, 0x0C, 0x15, 0x06, 0x07, 0x38, 0x2B, 0x32, 0x1B, 0x27, 0x26, 0x36, 0x3F};
    pc.blink = 0;
    // This pair hides the cursor, so the drawing tests get no cursor rectangle unless they set
    // another shape.
    pc.cursor_start = 31, pc.cursor_end = 16;
    return pc;
}

// Columns and rows count from 1, as on the PC screen, while the cell array counts from 0. Nothing
// is clipped, so the text must fit between `col` and column 80. Bytes are stored as they are, as
// code page 437 codes.
void put(PcState &pc, int col, int row, std::string_view text, uint8_t attr) {
    for (char c : text) pc.cells[row - 1][col++ - 1] = Cell{uint8_t(c), attr};
}

// The elements of one class of group, e.g. "background".
std::string group(const std::string &svg, const std::string &cls) {
    // Takes the first group of that class only; to reach a later one, pass in a string that starts
    // further on. The text ends at the first "</g>", so it suits groups with no group nested
    // inside them.
    size_t start = svg.find("<g class=\"" + cls + "\"");
    if (start == std::string::npos) return "";
    return svg.substr(start, svg.find("</g>", start) - start);
}

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The points of the path commands "Mx y" and "Lx y" in `svg`.
std::vector<std::pair<double, double>> path_points(const std::string &svg) {
    std::vector<std::pair<double, double>> points;
    for (size_t d = svg.find(" d=\""); d != std::string::npos; d = svg.find(" d=\"", d + 1)) {
        // Skipping four characters steps over the blank, the d, the equals sign and the quote. The
        // blank in the search keeps attributes that merely end in d, such as id, from matching.
        // Reading stops at the first command that is not a letter with two numbers.
        std::istringstream in(svg.substr(d + 4, svg.find('"', d + 4) - d - 4));
        char command;
        double x, y;
        while (in >> command >> x >> y) points.push_back({x, y});
    }
    return points;
}

// The y of each outline in the "differences" group.
std::set<std::string> outline_rows(const std::string &outlines) {
    std::set<std::string> rows;
    // The values stay text and go into a set, so several outlines in one screen row give a single
    // entry.
    for (size_t at = outlines.find(" y=\""); at != std::string::npos; at = outlines.find(" y=\"", at + 1))
        rows.insert(outlines.substr(at + 4, outlines.find('"', at + 4) - at - 4));
    return rows;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, which is why callers assert that the
    // result is not empty. Binary mode keeps line ends as they are for the byte-for-byte
    // comparison with a fixture.
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST(SvgColours, PaletteValuesAsTheTerminalHostShowsThem) {
    // Bits 0 to 2 of a register add 0xAA to blue, green and red, and bits 3 to 5 add 0x55 to the
    // same three. So 0x11 has bits 0 and 4 set: blue aa and green 55, "#0055aa".
    struct Case { uint8_t value; const char *shown; } cases[] = {
        {0x00, "#000000"}, {0x11, "#0055aa"}, {0x0C, "#aa0055"}, {0x14, "#aa5500"},
        {0x23, "#55aaaa"}, {0x30, "#555500"},  // the screen saver's dimmed colour 15
        {0x3F, "#ffffff"}, {0xC7, "#aaaaaa"},  // bits 6 and 7 play no part
    };
    PcState pc = program_pc();
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.value));
        // Attribute 0x0F has foreground 15 and 0x3F has background 3, so one value in both
        // registers tests both functions.
        pc.palette[15] = pc.palette[3] = c.value;
        EXPECT_EQ(svg_foreground(pc, 0x0F), c.shown);
        EXPECT_EQ(svg_background(pc, 0x3F), c.shown);
    }
}

TEST(SvgColours, BlinkModeDecidesWhatAttributeBit7Means) {
    PcState pc = program_pc();
    EXPECT_EQ(svg_background(pc, 0x8E), "#555555");  // colour 8 through the palette
    EXPECT_EQ(svg_foreground(pc, 0x8E), "#ffff00");
    // With blinking on, only bits 4 to 6 choose the background: 0x8E gives 0 instead of 8. The
    // foreground nibble is 14 either way.
    pc.blink = 1;
    EXPECT_EQ(svg_background(pc, 0x8E), "#000000");  // bit 7 blinks; background 0
    EXPECT_EQ(svg_foreground(pc, 0x8E), "#ffff00");
    pc.palette[8] = 0x3F;
    pc.blink = 0;
    EXPECT_EQ(svg_background(pc, 0x8E), "#ffffff");  // a changed register shows at once
}

TEST(SvgScreen, OneRectanglePerRunOfBackgroundColour) {
    PcState pc = program_pc();
    for (auto &row : pc.cells)
        for (Cell &c : row) c.attr = 0x8F;
    for (int col = 11; col <= 20; ++col) pc.cells[0][col - 1].attr = 0x4F;
    pc.cells[0][20].attr = 0x8E;  // another foreground, the same background
    pc.cells[1][0].attr = 0x9F;   // register 9 set to the colour of 8
    // Attribute 0x9F now has the same background colour as 0x8F, so runs must be joined by the
    // colour shown and not by the attribute's number.
    pc.palette[9] = pc.palette[8];
    std::string bg = group(screen_svg(pc), "background");
    // Row 1 has three runs, columns 1-10, 11-20 and 21-80, and the other 24 rows have one each. A
    // split at the changed foreground or at register 9 would raise the count.
    EXPECT_EQ(count(bg, "<rect"), 3 + 24);
    EXPECT_NE(bg.find("<rect x=\"0\" y=\"0\" width=\"100\" height=\"20\" fill=\"#555555\"/>"), std::string::npos);
    EXPECT_NE(bg.find("<rect x=\"100\" y=\"0\" width=\"100\" height=\"20\" fill=\"#aa0055\"/>"), std::string::npos);
    EXPECT_NE(bg.find("<rect x=\"200\" y=\"0\" width=\"600\" height=\"20\" fill=\"#555555\"/>"), std::string::npos);
    EXPECT_NE(bg.find("<rect x=\"0\" y=\"20\" width=\"800\" height=\"20\" fill=\"#555555\"/>"), std::string::npos);
}

TEST(SvgScreen, GlyphsAtTheirCellsInRunsOfOneColour) {
    PcState pc = program_pc();
    put(pc, 5, 1, "a<b", 0x8F);
    put(pc, 8, 1, "\x82&", 0x8E);  // e acute in code page 437
    put(pc, 11, 1, "x y", 0x8E);   // a blank breaks the run
    put(pc, 1, 3, "\x01", 0x0F);   // a control code shows as its PC symbol
    std::string fg = group(screen_svg(pc), "foreground");
    // Column 5 starts at x = (5 - 1) * 10 = 40, and each glyph has its own x, so the viewer's font
    // cannot shift it. Text sits at 15 units below the top of its row, which makes row 3 40 + 15 =
    // 55.
    EXPECT_NE(fg.find("<text x=\"40 50 60\" y=\"15\" fill=\"#ffffff\">a&lt;b</text>"), std::string::npos) << fg;
    EXPECT_NE(fg.find("<text x=\"70 80\" y=\"15\" fill=\"#ffff00\">\xC3\xA9&amp;</text>"), std::string::npos) << fg;
    EXPECT_NE(fg.find("<text x=\"100\" y=\"15\" fill=\"#ffff00\">x</text>"), std::string::npos) << fg;
    EXPECT_NE(fg.find("<text x=\"120\" y=\"15\" fill=\"#ffff00\">y</text>"), std::string::npos) << fg;
    EXPECT_NE(fg.find("<text x=\"0\" y=\"55\" fill=\"#ffffff\">\xE2\x98\xBA</text>"), std::string::npos) << fg;
    // Exactly five runs also proves that blank cells produce no text element.
    EXPECT_EQ(count(fg, "<text"), 5);
}

// Every line-drawing character of code page 437 in grids where each stroke
// that reaches a cell's edge must go on in the cell beyond it, and none may
// leave the grid: a wrong arm in the table shows as a loose end.
TEST(SvgScreen, LineCharactersJoinTheirNeighbours) {
    const char *grids[4][5] = {
        {"\xDA\xC4\xC2\xC4\xBF", "\xB3 \xB3 \xB3", "\xC3\xC4\xC5\xC4\xB4", "\xB3 \xB3 \xB3", "\xC0\xC4\xC1\xC4\xD9"},
        {"\xC9\xCD\xCB\xCD\xBB", "\xBA \xBA \xBA", "\xCC\xCD\xCE\xCD\xB9", "\xBA \xBA \xBA", "\xC8\xCD\xCA\xCD\xBC"},
        {"\xD5\xCD\xD1\xCD\xB8", "\xB3 \xB3 \xB3", "\xC6\xCD\xD8\xCD\xB5", "\xB3 \xB3 \xB3", "\xD4\xCD\xCF\xCD\xBE"},
        {"\xD6\xC4\xD2\xC4\xB7", "\xBA \xBA \xBA", "\xC7\xC4\xD7\xC4\xB6", "\xBA \xBA \xBA", "\xD3\xC4\xD0\xC4\xBD"},
    };
    PcState pc = program_pc();
    for (int g = 0; g < 4; ++g)
        for (int r = 0; r < 5; ++r) put(pc, 2 + 7 * g, 2 + r, grids[g][r], 0x8F);
    // Each grid is 5 cells wide and starts 7 columns after the last, which leaves two blank
    // columns between grids so that strokes of different grids cannot meet.
    std::string fg = group(screen_svg(pc), "foreground");
    EXPECT_EQ(count(fg, "<text"), 0);

    // Stroke ends that lie on a cell edge, as the two cells that share it.
    std::map<std::pair<double, double>, int> ends;
    for (auto [x, y] : path_points(fg)) {
        // Points inside a cell are corners or crossings and are passed over. Where two cells meet,
        // each should add the same point, so the count becomes 2. The map compares coordinates
        // exactly: strokes that reach the same edge at different heights count as two loose ends.
        bool on_edge = std::fmod(x, svg_cell_width) == 0 || std::fmod(y, svg_cell_height) == 0;
        if (on_edge) ++ends[{x, y}];
    }
    // Without any points the loop below would check nothing and the test would pass.
    ASSERT_FALSE(ends.empty());
    for (const auto &[at, n] : ends) {
        SCOPED_TRACE(testing::Message() << "stroke end at " << at.first << " " << at.second);
        int col = int(at.first) / svg_cell_width, row = int(at.second) / svg_cell_height;
        bool outer = at.second == 20 || at.second == 120;  // grids span x 10-60, 80-130, ...; y 20-120
        for (int g = 0; g < 4; ++g) outer = outer || at.first == 10 + 70 * g || at.first == 60 + 70 * g;
        EXPECT_FALSE(outer) << "pokes out of its grid (col " << col << ", row " << row << ")";
        EXPECT_EQ(n, 2) << "a loose end (col " << col << ", row " << row << ")";
    }
}

TEST(SvgScreen, CursorAsItsShapeShowsIt) {
    PcState pc = program_pc();
    pc.cursor_col = 3, pc.cursor_row = 2;
    EXPECT_EQ(count(screen_svg(pc), "class=\"cursor\""), 0);  // (31, 16): hidden
    pc.cursor_start = 13, pc.cursor_end = 14;                  // the underline of insertion mode
    EXPECT_NE(screen_svg(pc).find("<rect class=\"cursor\" x=\"20\" y=\"36.25\" width=\"10\" height=\"2.5\""),
              std::string::npos);
    // A start beyond the end does not hide the cursor by itself: (31, 16) is hidden, but (31, 1)
    // fills the cell.
    pc.cursor_start = 31, pc.cursor_end = 1;  // overwrite mode: the whole cell
    EXPECT_NE(screen_svg(pc).find("<rect class=\"cursor\" x=\"20\" y=\"20\" width=\"10\" height=\"20\""),
              std::string::npos);
}

TEST(SvgScreen, SideBySideOutlinesTheCellsThatDiffer) {
    PcState expected = program_pc(), actual = program_pc();
    put(expected, 80, 25, "x", 0x0F);
    put(actual, 80, 25, "x", 0x0E);  // only the attribute differs
    put(actual, 1, 1, "y", 0x07);
    actual.cursor_col = 7;
    std::string svg = screens_side_by_side_svg(expected, actual);
    EXPECT_EQ(count(svg, "<g transform="), 2);
    EXPECT_NE(svg.find("<g transform=\"translate(830 36)\">"), std::string::npos);
    std::string left = group(svg, "differences");
    // group() finds the first match only, so the search for the right-hand outlines begins at the
    // second screen's transform.
    std::string right = group(svg.substr(svg.find("translate(830")), "differences");
    for (const std::string &outlines : {left, right}) {
        // Two outlines, although the cursor positions differ too: the cursor shows up in the
        // captions, not as a differing cell. Outlines sit one unit inside the cell, so column 80,
        // row 25 gives 790 + 1 and 480 + 1.
        EXPECT_EQ(count(outlines, "<rect"), 2);
        EXPECT_NE(outlines.find("<rect x=\"791\" y=\"481\""), std::string::npos);
        EXPECT_NE(outlines.find("<rect x=\"1\" y=\"1\""), std::string::npos);
    }
    EXPECT_NE(svg.find("expected: cursor 1 1,"), std::string::npos);
    EXPECT_NE(svg.find("actual: cursor 7 1,"), std::string::npos);
}

TEST(ScreenFixture, DescriptionReadsBackIntoTheSamePc) {
    int fixtures = 0;
    for (const auto &entry : std::filesystem::directory_iterator(CIVKA_FIXTURES)) {
        if (entry.path().extension() != ".screen") continue;
        ++fixtures;
        SCOPED_TRACE(entry.path().filename().string());
        std::string text = read_file(entry.path().string());
        ASSERT_FALSE(text.empty());
        PcState pc;
        ASSERT_TRUE(read_pc_description(text, &pc));
        EXPECT_EQ(describe_pc(pc), text);
        // Half a description must be refused, so that a truncated fixture cannot pass for a
        // screen.
        EXPECT_FALSE(read_pc_description(text.substr(0, text.size() / 2), &pc));
    }
    // Guards against a wrong directory, where the loop would find no fixture and check nothing.
    EXPECT_GE(fixtures, 2);
}

TEST(ScreenFixture, FailedCheckWritesBothScreensAsOnePicture) {
    const char *update = std::getenv("CIVKA_UPDATE_FIXTURES");
    if (update && std::string(update) == "1") GTEST_SKIP() << "would rewrite the fixture with a wrong clock";
    std::string picture = std::string(CIVKA_SCREEN_DIFFS) + "/main_defaults.svg";
    // A picture left by an earlier run would otherwise satisfy the checks below even if this run
    // wrote none.
    std::filesystem::remove(picture);
    ClockTime later;
    later.second = 8;  // the status line alone differs from the fixture
    Script s(later);
    s.check_screen("main_defaults").quit();
    // The macro catches the failure that check_screen reports and requires its message to contain
    // this text, so the expected mismatch does not fail this test.
    EXPECT_NONFATAL_FAILURE(run_scripted(s), "both as a picture: " + picture);
    std::string svg = read_file(picture);
    ASSERT_FALSE(svg.empty());
    std::string outlines = group(svg, "differences");
    EXPECT_EQ(outline_rows(outlines), std::set<std::string>{"481"});  // row 25 only
    std::filesystem::remove(picture);
}
