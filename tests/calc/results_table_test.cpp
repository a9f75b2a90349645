// The same digits on every platform: a table of input sets with the three
// result texts that the x86-64 build printed for them, recomputed here and
// compared text by text. The computation keeps its own order and precision
// everywhere; where long double is wider or narrower than the x87 format the
// single-precision results still come out the same, so any difference in a
// digit is a fault.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "calc/calculator.h"
#include "screen/console.h"
#include "support/script.h"

namespace {

struct Inputs {
    float diameter, length, turns, capacitance;
};

struct Texts {
    std::string wire, inductance, frequency;
    bool operator==(const Texts &) const = default;
};

std::string table_path() { return std::string(CIVKA_FIXTURES) + "/results.txt"; }

// What con_print makes of a result in the main screen's format, read back
// from the in-memory screen.
std::string printed(const char *format, float value) {
    con_clear();
    con_print(format, double(value));
    return screen_text(pc_state(), 1, 1, con_where_x() - 1);
}

Texts results_for(const Inputs &in) {
    parameters.diameter.value = in.diameter;
    parameters.length.value = in.length;
    parameters.turns.value = in.turns;
    parameters.capacitance.value = in.capacitance;
    compute_results();
    const CalcResults &r = parameters.results;
    return {printed("%.3f", r.wire_thickness), printed("%.6f", r.inductance),
            printed("%.6f", r.frequency)};
}

// The shortest text that reads back as the same float.
std::string float_text(float v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

bool read_float(const std::string &text, float *v) {
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, *v);
    return ec == std::errc() && ptr == end;
}

// One line: the four inputs, a bar, the three texts.
bool parse_row(const std::string &line, Inputs *in, Texts *out) {
    std::istringstream fields(line);
    std::string d, l, n, c, bar;
    if (!(fields >> d >> l >> n >> c >> bar >> out->wire >> out->inductance >> out->frequency)) return false;
    return bar == "|" && read_float(d, &in->diameter) && read_float(l, &in->length) &&
           read_float(n, &in->turns) && read_float(c, &in->capacitance);
}

// ---- Recording, on x86-64 only --------------------------------------------

#if defined(__x86_64__)
constexpr bool recording_build = true;
#else
constexpr bool recording_build = false;
#endif

struct SplitMix {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    double unit() { return double(next() >> 11) * 0x1p-53; }  // [0, 1)
    bool chance(double p) { return unit() < p; }
};

float with_sign(SplitMix &g, float v, double negative) { return g.chance(negative) ? -v : v; }

// A value as a user types it: a few digits, read as "%f" reads them.
float typed(SplitMix &g, double low, double high, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, low + (high - low) * g.unit());
    float v = 0;
    std::from_chars(text, text + std::strlen(text), v);
    return v;
}

// Spread evenly over the decades from 10^low to 10^high.
float decades(SplitMix &g, double low, double high) {
    return float(std::pow(10.0, low + (high - low) * g.unit()));
}

// Any finite non-zero float, every binary exponent equally likely,
// subnormals included.
float any_float(SplitMix &g) {
    uint32_t bits = 0;
    while ((bits & 0x7F800000u) == 0x7F800000u || (bits & 0x7FFFFFFFu) == 0)
        bits = uint32_t(g.next()) & 0x7FFFFFFFu;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::vector<Inputs> recorded_inputs() {
    std::vector<Inputs> sets;
    // The defaults, each sign pattern of them, and hand-picked corners.
    const float defaults[4] = {8.1f, 5.0f, 4.0f, 5.8f};
    for (int signs = 0; signs < 16; ++signs) {
        float v[4];
        for (int i = 0; i < 4; ++i) v[i] = (signs >> i & 1) ? -defaults[i] : defaults[i];
        sets.push_back({v[0], v[1], v[2], v[3]});
    }
    const float big = std::numeric_limits<float>::max(), tiny = std::numeric_limits<float>::min(),
                sub = std::numeric_limits<float>::denorm_min();
    const float corners[] = {big, -big, tiny, -tiny, sub, -sub, 1.0f, -1.0f};
    for (float a : corners)
        for (float b : corners) {
            sets.push_back({a, b, 1.0f, 1.0f});
            sets.push_back({1.0f, a, b, 1.0f});
            sets.push_back({a, 1.0f, 1.0f, b});
        }
    SplitMix g{20241107};
    // Coils and capacitors as radio amateurs wind and choose them.
    for (int i = 0; i < 1200; ++i)
        sets.push_back({typed(g, 1, 60, 1), typed(g, 1, 150, g.chance(0.5) ? 0 : 1),
                        typed(g, 1, 120, g.chance(0.8) ? 0 : 1), typed(g, 1, 1000, 1)});
    // Twelve decades of each value around 1, a quarter of them negative.
    for (int i = 0; i < 1500; ++i)
        sets.push_back({with_sign(g, decades(g, -6, 6), 0.25), with_sign(g, decades(g, -6, 6), 0.25),
                        with_sign(g, decades(g, -6, 6), 0.25), with_sign(g, decades(g, -6, 6), 0.25)});
    // The whole float range, half of it negative.
    for (int i = 0; i < 1000; ++i)
        sets.push_back({with_sign(g, any_float(g), 0.5), with_sign(g, any_float(g), 0.5),
                        with_sign(g, any_float(g), 0.5), with_sign(g, any_float(g), 0.5)});
    return sets;
}

void record_table() {
    std::ofstream out(table_path(), std::ios::binary);
    out << "# Result texts of the x86-64 build, recorded by results_table_test with\n"
           "# CIVKA_UPDATE_RESULTS=1; every platform must print the same.\n"
           "# diameter length turns capacitance | wire (%.3f) inductance (%.6f) frequency (%.6f)\n";
    for (const Inputs &in : recorded_inputs()) {
        Texts t = results_for(in);
        out << float_text(in.diameter) << ' ' << float_text(in.length) << ' ' << float_text(in.turns) << ' '
            << float_text(in.capacitance) << " | " << t.wire << ' ' << t.inductance << ' ' << t.frequency
            << '\n';
    }
    ASSERT_TRUE(out.good()) << "cannot write " << table_path();
}

}  // namespace

TEST(ResultsTable, EveryPlatformPrintsTheRecordedDigits) {
    Script s;
    attach_scripted(s);  // the square root reports domain errors through the host
    const char *update = std::getenv("CIVKA_UPDATE_RESULTS");
    if (update && std::string(update) == "1") {
        if (!recording_build) FAIL() << "the table is recorded from the x86-64 build only";
        record_table();
        return;
    }
    std::ifstream in(table_path(), std::ios::binary);
    ASSERT_TRUE(in) << "no table " << table_path();
    int rows = 0, differing = 0;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        Inputs inputs{};
        Texts expected;
        if (!parse_row(line, &inputs, &expected)) {
            ADD_FAILURE() << "line " << number << " is no row: " << line;
            continue;
        }
        ++rows;
        Texts actual = results_for(inputs);
        if (actual == expected) continue;
        if (++differing <= 20)
            ADD_FAILURE() << "line " << number << ": " << line << "\n  printed here: " << actual.wire << ' '
                          << actual.inductance << ' ' << actual.frequency;
    }
    EXPECT_GT(rows, 1000) << "the table is cut short";
    EXPECT_EQ(differing, 0) << "of " << rows << " rows";
}
