// Texts a hostile or careless user types into the number entry, each through
// the whole program: the P dialog, the line editor, the reading of the number
// and the main screen that shows the text as typed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calc/calculator.h"
#include "support/script.h"

namespace {

constexpr uint8_t ctrl_delete = 147;
constexpr float kept = 8.1f;  // the diameter's default, which a text without a number leaves
constexpr float inf = std::numeric_limits<float>::infinity();

// The number entry on its row 20: the prompt from column 7, the text after it.
constexpr int entry_text_col = 7 + 33;

bool number_entry_open(const PcState &pc) { return pc.cells[15][4] == Cell{0xC9, 0x4F}; }

enum class Outcome { accepted, refused };

struct Case {
    std::string typed;
    Outcome outcome;
    float value;        // the diameter's value once the attempt is judged
    std::string shown;  // the text as the input keeps and shows it
};

const Case cases[] = {
    {"%s%n%x", Outcome::accepted, kept, "%s%n%x"},    // directives are shown, never obeyed
    {"%99999f", Outcome::accepted, kept, "%99999f"},  // a width that would run off the screen
    {"1e39", Outcome::accepted, inf, "1e39"},         // beyond the float range: an infinity
    {"-1e39", Outcome::accepted, -inf, "-1e39"},
    {"1e-50", Outcome::refused, 0, "1e-50"},  // below the float range: zero, refused
    {"nan", Outcome::accepted, kept, "nan"},  // the conversion reads digits only
    {"inf", Outcome::accepted, kept, "inf"},
    {"0x10", Outcome::refused, 0, "0x10"},   // read as 0, the x ends the number
    {"2,5", Outcome::accepted, 2, "2,5"},    // a decimal comma ends the number
    {"  7", Outcome::accepted, 7, "  7"},    // leading blanks skipped, kept in the text
    {"+", Outcome::accepted, kept, "+"},
    {"-", Outcome::accepted, kept, "-"},
    {".", Outcome::accepted, kept, "."},
    {"5.", Outcome::accepted, 5, "5."},
    {".5", Outcome::accepted, 0.5f, ".5"},
    {"12345678901234567890", Outcome::accepted, 12345678901234567890.0f, "12345678901234567890"},
    // A paste longer than the limit: what is beyond the 20th character is ignored.
    {"1234567890123456789012345", Outcome::accepted, 12345678901234567890.0f, "12345678901234567890"},
};

// Opens the P dialog, empties the text, types `typed` and Enter; `at_judgement`
// sees the PC once the attempt has been judged.
void enter_diameter(Script &s, const std::string &typed,
                    std::function<void(const PcState &)> at_judgement) {
    s.keys("P").extended(ctrl_delete).keys(typed + "\r").check(std::move(at_judgement));
}

void expect_judged(const Case &c, const PcState &pc) {
    EXPECT_EQ(parameters.diameter.text, c.shown);
    if (std::isinf(c.value))
        EXPECT_EQ(parameters.diameter.value, c.value);
    else
        EXPECT_FLOAT_EQ(parameters.diameter.value, c.value);
    if (c.outcome == Outcome::refused) {
        EXPECT_TRUE(number_entry_open(pc)) << "the dialog should ask again";
        EXPECT_EQ(screen_text(pc, entry_text_col, 20, int(c.shown.size()) + 1), c.shown + " ");
    } else {
        EXPECT_FALSE(number_entry_open(pc)) << "the dialog should have ended";
        EXPECT_EQ(screen_text(pc, 29, 4, int(c.shown.size()) + 2), c.shown + "mm");
        // However large the results, none runs into the frame or past it.
        for (int row = 2; row <= 23; ++row) EXPECT_EQ(pc.cells[row - 1][79].ch, 0xB3) << "row " << row;
        EXPECT_EQ(screen_text(pc, 2, 13, 78), std::string(78, ' '));
    }
}

}  // namespace

TEST(HostileInput, NumberEntryJudgesEachTextAndShowsItLiterally) {
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Every byte from 128 up, in texts of 16, shown as their glyphs.
    for (int first = 128; first < 256; first += 16) {
        std::string bytes;
        for (int b = first; b < first + 16; ++b) bytes += char(b);
        all.push_back({bytes, Outcome::accepted, kept, bytes});
    }
    for (const Case &c : all) {
        SCOPED_TRACE(testing::PrintToString(c.typed));
        Script s;
        enter_diameter(s, c.typed, [&c](const PcState &pc) { expect_judged(c, pc); });
        // A refused text stays in the dialog; a proper number lets it go.
        if (c.outcome == Outcome::refused) s.extended(ctrl_delete).keys("3\r");
        s.quit();
        EXPECT_EQ(run_scripted(s), 0);
    }
}
