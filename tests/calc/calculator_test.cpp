#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "calc/calculator.h"
#include "display/display.h"
#include "screen/console.h"
#include "support/script.h"

namespace {

// The main screen drawn for four typed inputs, as after four accepted entries.
void draw_with_inputs(Script &s, const char *d, const char *l, const char *n, const char *c) {
    attach_scripted(s);
    program_texts.title = title_text;
    begin_display(1, 1);
    ParamField *fields[] = {&parameters.diameter, &parameters.length, &parameters.turns,
                            &parameters.capacitance};
    const char *texts[] = {d, l, n, c};
    for (int i = 0; i < 4; ++i) {
        std::strcpy(fields[i]->text, texts[i]);
        parse_float(texts[i], &fields[i]->value);
    }
    draw_main_screen();
}

// The result text from column 38 of a row, up to the last non-blank.
std::string result_at(const PcState &pc, int row) {
    std::string text = screen_text(pc, 38, row, 42);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Four typed inputs and the three result texts the main screen shows for them.
struct ResultCase {
    const char *d, *l, *n, *c, *wire, *inductance, *frequency;
};

void expect_results(const ResultCase &c) {
    SCOPED_TRACE(std::string(c.d) + " " + c.l + " " + c.n + " " + c.c);
    Script s;
    draw_with_inputs(s, c.d, c.l, c.n, c.c);
    const PcState &pc = pc_state();
    EXPECT_EQ(result_at(pc, 10), c.wire);
    EXPECT_EQ(result_at(pc, 11), c.inductance);
    EXPECT_EQ(result_at(pc, 12), c.frequency);
    EXPECT_TRUE(s.error_lines.empty());
    // Each result keeps to its row: the frame's right side and row 13 stay.
    for (int row = 10; row <= 12; ++row) EXPECT_EQ(screen_text(pc, 80, row, 1), "\xB3");
    EXPECT_EQ(screen_text(pc, 2, 13, 78), std::string(78, ' '));
}

}  // namespace

// Expected digits worked out independently, step by step in exact rational
// arithmetic rounded to 64-bit significands and to single precision where
// the computation stores.
TEST(Computation, ResultsForInputs) {
    const ResultCase cases[] = {
        {"8.1", "5", "4", "5.8", "1.250mm", "207.214340nH", "145.176468MHz"},
        {"10", "5", "4", "5.8", "1.250mm", "315.827332nH", "117.592949MHz"},
        {"-8.1", "5", "4", "5.8", "1.250mm", "207.214340nH", "145.176468MHz"},    // squared away
        {"8.1", "5", "-4", "5.8", "-1.250mm", "207.214340nH", "145.176468MHz"},   // only the wire
        {"8.1", "-5", "4", "-5.8", "-1.250mm", "-207.214340nH", "145.176468MHz"}, // signs cancel
        {"25.4", "40", "30", "100", "1.333mm", "14326.816406nH", "4.204800MHz"},
        {"0.5", "1000", "3", "1000000", "333.333mm", "0.002221nH", "106.801910MHz"},
        {"123.456", "7.89", "12.5", "47", "0.631mm", "297897.718750nH", "1.345047MHz"},
        {"3", "0.1", "250", "0.5", "0.000mm", "5551652.500000nH", "3.020814MHz"},
        {"60", "12", "7", "330", "1.714mm", "14508.318359nH", "2.300142MHz"},
    };
    for (const ResultCase &c : cases) expect_results(c);
}

TEST(Computation, NegativeCapacitanceAloneIsADomainError) {
    Script s;
    draw_with_inputs(s, "8.1", "5", "4", "-5.8");
    const PcState &pc = pc_state();
    // The message follows the unit on row 7 and ends in column 1 of row 8,
    // which the next label's move leaves blank apart from the frame.
    EXPECT_EQ(screen_text(pc, 29, 7, 25), "-5.8pFsqrt: DOMAIN error ");
    EXPECT_EQ(screen_text(pc, 1, 8, 2), std::string("\xB3 ", 2));
    EXPECT_EQ(result_at(pc, 11), "207.214340nH");
    EXPECT_EQ(result_at(pc, 12), "+NAN" "MHz");
    ASSERT_EQ(s.error_lines.size(), 1u);
    EXPECT_EQ(s.error_lines[0], "sqrt: DOMAIN error\n");
}

// Results beyond the single-precision range keep to their own rows.
TEST(Computation, ResultsOutOfRangeStayOnTheirRows) {
    const ResultCase cases[] = {
        // An inductance too large for single precision: an infinity.
        {"1e20", "1", "1e20", "1", "0.000mm", "+INFnH", "0.000000MHz"},
        // A wire thickness too long for its row, in exponent form.
        {"1", "3e38", "1", "1", "3.000000e+38mm", "0.000000nH",
         "87746730016603004469248.000000MHz"},
        // No inductance left: the frequency's divisor is zero.
        {"1e-30", "1", "1", "1", "1.000mm", "0.000000nH", "+INFMHz"},
    };
    for (const ResultCase &c : cases) expect_results(c);
}

TEST(CommandLoop, KeysThatAreNoCommandDrawNothing) {
    Script s;
    uint32_t version = 0;
    s.check([&](const PcState &pc) { version = pc.version; });
    // Enter before any edit, the Down arrow (whose scan code is P's code),
    // other letters, digits, Tab, Backspace and a byte above 127.
    s.keys("\r").extended(80).extended(1).keys("x7\t\b\xE9q");
    s.check([&](const PcState &pc) { EXPECT_EQ(pc.version, version); });
    s.check_screen("main_defaults").quit();
    EXPECT_EQ(run_scripted(s), 0);
}
