// What civka costs, side by side with references measured in the same run,
// printed as one table. Nothing here passes or fails.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "frames.h"
#include "ncurses_frames.h"
#include "pty_child.h"
#include "support/script.h"

namespace {

constexpr std::string_view sync_begin = "\x1b[?2026h";
constexpr std::string_view sync_end = "\x1b[?2026l";
constexpr size_t npos = std::string::npos;

struct Options {
    std::string civka = CIVKA_BINARY;
    double idle_seconds = 40;
    int idle_runs = 3;
    int keys = 500;
    int startups = 50;
    int memory_runs = 5;
    int only = 0;  // one scenario alone; 0 for all
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The nearest-rank percentile.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t rank = size_t(p / 100 * double(v.size()) + 0.999999);
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

double seconds_of(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// The table: a row a figure, each beside its reference.
struct Row {
    int scenario;  // rows print in the order of the scenarios, whatever order they ran in
    std::string what, civka, reference, ratio, goal;
};
std::vector<Row> rows;
int scenario = 0;
std::vector<std::pair<int, std::string>> notes;  // printed below the table, in the same order

void note(std::string text) { notes.emplace_back(scenario, std::move(text)); }

std::string fmt(const char *format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::string ratio(double a, double b) {
    if (b <= 0) return "-";
    return fmt(a / b < 0.01 ? "%.1e" : "%.2f", a / b);
}

void add(std::string what, std::string civka, std::string reference, std::string r, std::string goal = "") {
    rows.push_back({scenario, std::move(what), std::move(civka), std::move(reference), std::move(r), std::move(goal)});
}

void print_table() {
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.scenario < b.scenario; });
    const char *heads[5] = {"", "civka", "reference", "ratio", "goal"};
    size_t w[5];
    for (int i = 0; i < 5; ++i) w[i] = std::strlen(heads[i]);
    for (const Row &r : rows) {
        const std::string *cells[5] = {&r.what, &r.civka, &r.reference, &r.ratio, &r.goal};
        for (int i = 0; i < 5; ++i) w[i] = std::max(w[i], cells[i]->size());
    }
    auto line = [&](const std::string *cells[5]) {
        std::printf("|");
        for (int i = 0; i < 5; ++i) std::printf(i == 0 ? " %-*s |" : " %*s |", int(w[i]), cells[i]->c_str());
        std::printf("\n");
    };
    std::string h[5], dash[5];
    const std::string *hp[5], *dp[5];
    for (int i = 0; i < 5; ++i) {
        h[i] = heads[i];
        dash[i] = std::string(w[i] - 1, '-') + (i == 0 ? "-" : ":");
        hp[i] = &h[i];
        dp[i] = &dash[i];
    }
    line(hp);
    line(dp);
    for (const Row &r : rows) {
        const std::string *cells[5] = {&r.what, &r.civka, &r.reference, &r.ratio, &r.goal};
        line(cells);
    }
    std::printf("\nratio: civka / reference, read against the goal; nothing passes or fails.\n");
    std::stable_sort(notes.begin(), notes.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &n : notes) std::printf("%s\n", n.second.c_str());
}

// Steps the program through its first frame; false when it never came.
bool first_frame(PtyChild &p, int timeout_ms = 5000) { return p.read_until(sync_end, 0, timeout_ms) != npos; }

// Sends a key and waits for the frame it causes.
void key_and_frame(PtyChild &p, std::string_view key, int timeout_ms = 2000) {
    size_t from = p.output.size();
    p.send(key);
    p.read_until(sync_end, from, timeout_ms);
}

// Escape, then the yes of the quit box; the program's exit status.
int quit_civka(PtyChild &p) {
    key_and_frame(p, "\x1b");
    p.send("a");
    return p.finish(5000);
}

// 1. Idle: several copies at once, each on its own terminal; 5. their peak
// resident set.
void idle_and_memory(const Options &o) {
    std::vector<PtyChild> runs(size_t(o.idle_runs));
    std::vector<int64_t> started(runs.size());
    std::vector<size_t> first_end(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        started[i] = now_ns();
        runs[i].start({o.civka});
    }
    for (size_t i = 0; i < runs.size(); ++i) first_end[i] = runs[i].read_until(sync_end, 0, 5000);
    int64_t until = now_ns() + int64_t(o.idle_seconds * 1e9);
    // Only what the copies write is awaited, ten times a second.
    while (now_ns() < until) {
        for (PtyChild &p : runs) p.read_some(0);
        usleep(100000);
    }
    std::vector<double> cpu, wakeups, bytes, rss;
    for (size_t i = 0; i < runs.size(); ++i) {
        PtyChild &p = runs[i];
        p.read_some(0);
        double idle_bytes = first_end[i] == npos ? 0 : double(p.output.size() - first_end[i]);
        key_and_frame(p, " ");  // ends the saver
        int64_t quit_at = now_ns();
        quit_civka(p);
        double wall = double(quit_at - started[i]) / 1e9;
        cpu.push_back((seconds_of(p.usage.ru_utime) + seconds_of(p.usage.ru_stime)) / wall * 60);
        wakeups.push_back(double(p.usage.ru_nvcsw) / wall);
        bytes.push_back(idle_bytes / o.idle_seconds);
        rss.push_back(double(p.usage.ru_maxrss));
    }
    std::vector<double> ref_rss;
    for (int i = 0; i < o.memory_runs; ++i) {
        PtyChild p;
        p.start({REF_MIN_CXX});
        p.finish(5000);
        ref_rss.push_back(double(p.usage.ru_maxrss));
    }
    note("idle: CPU and wake-ups (voluntary context switches) from wait4 over each whole run, start and quit "
         "included; bytes from the end of the first frame; the saver starts at 30 s.");
    std::string idle = "idle " + fmt("%.0f", o.idle_seconds) + " s: ";
    add(idle + "CPU seconds per minute", fmt("%.4f", median(cpu)), "60 (one core busy)", ratio(median(cpu), 60),
        "about 0");
    add(idle + "wake-ups per second", fmt("%.2f", median(wakeups)), "1 (a running clock)", ratio(median(wakeups), 1),
        "about 1");
    add(idle + "bytes written per second", fmt("%.1f", median(bytes)), "-", "-");
    scenario = 5;
    note("peak resident set: the idle runs' maximum resident set from wait4; the reference's over its whole run.");
    add("peak resident set, KiB", fmt("%.0f", median(rss)), fmt("%.0f", median(ref_rss)) + " (minimal C++)",
        ratio(median(rss), median(ref_rss)));
}

// 2. The same screens through civka's renderer and through ncurses.
void bytes_per_frame(size_t civka_setup_bytes) {
    std::vector<Frame> frames = frame_sequence();
    std::vector<std::string> civka = civka_frames(frames);
    std::vector<std::string> curses = ncurses_frames(frames);
    size_t total_c = 0, total_n = 0, total_b = 0;
    const PcState *before = nullptr;
    for (size_t i = 0; i < frames.size(); ++i) {
        size_t bound = changed_glyph_bytes(before, frames[i].pc);
        before = &frames[i].pc;
        // ncurses's first frame holds its start-up too.
        size_t c = civka[i].size() + (i == 0 ? civka_setup_bytes : 0);
        size_t n = i < curses.size() ? curses[i].size() : 0;
        std::string goal = frames[i].name.find("tick") != std::string::npos ? "<= 0.8" : "<= 1";
        add("bytes: " + frames[i].name, std::to_string(c),
            std::to_string(n) + " (ncurses; bound " + std::to_string(bound) + ")", ratio(double(c), double(n)), goal);
        total_c += c, total_n += n, total_b += bound;
    }
    add("bytes: the whole sequence", std::to_string(total_c),
        std::to_string(total_n) + " (ncurses; bound " + std::to_string(total_b) + ")",
        ratio(double(total_c), double(total_n)));
    note("bytes: the same PC screens through civka's renderer and ncurses (newterm, xterm-256color), both at 256 "
         "colours; civka's start holds the " + std::to_string(civka_setup_bytes) +
         " bytes it sends before its first frame, ncurses's its own start-up; bound: the UTF-8 bytes of the changed "
         "glyphs alone, blanks aside.");
    // A presenter that leaves cells out would look cheap: both are played
    // into libvterm and compared with the PC, cursor shape aside.
    for (auto [who, sent] : {std::pair{"civka", &civka}, std::pair{"ncurses", &curses}}) {
        std::vector<std::string> wrong = unfaithful_frames(frames, *sent);
        if (sent->size() != frames.size()) wrong.push_back("only " + std::to_string(sent->size()) + " frames");
        std::string line = std::string("bytes: ") + who + "'s frames played into libvterm: ";
        line += wrong.empty() ? "every one shows its PC screen" : std::to_string(wrong.size()) + " differ";
        for (const std::string &w : wrong) line += "\n  " + w;
        note(line);
    }
}

// 3. From a keystroke written to the terminal to the end of its frame,
// typed into the number entry; the echo program's round trip beside it.
void key_to_frame(const Options &o) {
    PtyChild civka, echo;
    civka.start({o.civka});
    echo.start({REF_ECHO});
    first_frame(civka);
    echo.read_until("R", 0, 5000);
    key_and_frame(civka, "p");  // the number entry
    std::vector<double> c_ms, e_ms;
    for (int i = 0; i < o.keys; ++i) {
        // An 'x' appears in no frame but the one the key causes: frames of
        // the clock that cross the key are skipped.
        size_t from = civka.output.size();
        int64_t t0 = now_ns();
        civka.send("x");
        for (size_t end = civka.read_until(sync_end, from, 2000); end != npos;
             from = end, end = civka.read_until(sync_end, from, 2000)) {
            size_t x = civka.output.find('x', from);
            if (x != npos && x < end) {
                c_ms.push_back(double(civka.last_read_ns - t0) / 1e6);
                break;
            }
        }
        key_and_frame(civka, "\x7f");  // Backspace, so that the text never fills
        from = echo.output.size();
        t0 = now_ns();
        echo.send("x");
        if (echo.read_until("x", from, 2000) != npos) e_ms.push_back(double(echo.last_read_ns - t0) / 1e6);
    }
    key_and_frame(civka, "\x1b");  // leaves the entry
    quit_civka(civka);
    echo.send("q");
    echo.finish(2000);
    note("key to frame: " + std::to_string(c_ms.size()) + " of " + std::to_string(o.keys) +
         " keys typed into the number entry, each followed by Backspace; " + std::to_string(e_ms.size()) +
         " echoes.");
    add("key to frame, median ms", fmt("%.3f", median(c_ms)), fmt("%.3f", median(e_ms)) + " (raw-mode echo)",
        ratio(median(c_ms), median(e_ms)), "<= 1.2");
    add("key to frame, 95th percentile ms", fmt("%.3f", percentile(c_ms, 95)),
        fmt("%.3f", percentile(e_ms, 95)) + " (raw-mode echo)", ratio(percentile(c_ms, 95), percentile(e_ms, 95)),
        "<= 1.2");
}

// 4. From exec to the end of the first frame, against a program that writes
// one byte; the runs alternate. Returns the bytes civka sends before its
// first frame.
size_t start_up(const Options &o) {
    std::vector<double> c_ms, r_ms, cxx_ms;
    size_t setup = 0;
    // Exec to the first byte of a program that has nothing to draw.
    auto first_byte = [](const char *path, std::vector<double> &ms) {
        PtyChild p;
        int64_t t0 = now_ns();
        p.start({path});
        if (p.read_until("R", 0, 5000) != npos) ms.push_back(double(p.last_read_ns - t0) / 1e6);
        p.finish(5000);
    };
    for (int i = 0; i < o.startups; ++i) {
        {
            PtyChild p;
            int64_t t0 = now_ns();
            p.start({o.civka});
            if (first_frame(p)) c_ms.push_back(double(p.last_read_ns - t0) / 1e6);
            setup = p.output.find(sync_begin);
            quit_civka(p);
        }
        first_byte(REF_ONE_BYTE, r_ms);
        first_byte(REF_MIN_CXX, cxx_ms);
    }
    note("start-up: exec to the end of the first frame, " + std::to_string(c_ms.size()) + " of " +
         std::to_string(o.startups) + " runs, alternating with the references.");
    add("start-up to first frame, median ms", fmt("%.3f", median(c_ms)),
        fmt("%.3f", median(r_ms)) + " (C, one byte)", ratio(median(c_ms), median(r_ms)), "<= 1.5");
    // A second reference: what loading the C++ standard library costs alone.
    add("start-up, against C++", fmt("%.3f", median(c_ms)), fmt("%.3f", median(cxx_ms)) + " (C++, one byte)",
        ratio(median(c_ms), median(cxx_ms)));
    return setup == npos ? 0 : setup;
}

std::string cpu_model() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--quick") {
            o.idle_seconds = 3, o.idle_runs = 1, o.keys = 50, o.startups = 5, o.memory_runs = 1;
        } else if (a == "--show-frames") {
            // The screens of the bytes-per-frame sequence, rows only.
            for (const Frame &f : frame_sequence()) {
                // The fixture format: three lines of state, 25 of text, 25 of attributes.
                std::string pc = describe_pc(f.pc);
                size_t end = 0;
                for (int line = 0; line < 3 + 25; ++line) end = pc.find('\n', end) + 1;
                std::printf("== %s\n%s", f.name.c_str(), pc.substr(0, end).c_str());
            }
            return 0;
        } else if (a == "--only" && i + 1 < argc) {
            o.only = std::atoi(argv[++i]);
        } else if (a == "--civka" && i + 1 < argc) {
            o.civka = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--quick] [--only 1-5] [--civka PATH] [--show-frames]\n", argv[0]);
            return 2;
        }
    }
    std::printf("civka benchmarks on %ld cores, %s; TERM=xterm-256color\n", sysconf(_SC_NPROCESSORS_ONLN),
                cpu_model().c_str());
    if (o.only == 0)
        std::printf("idle %.0f s x %d at once, %d keys, %d start-ups; medians\n", o.idle_seconds, o.idle_runs, o.keys,
                    o.startups);
    std::printf("\n");
    std::fflush(stdout);
    auto wanted = [&o](int n) { return o.only == 0 || o.only == n; };
    if (wanted(1) || wanted(5)) scenario = 1, idle_and_memory(o);
    size_t setup = 0;
    scenario = 4;
    if (wanted(4) || wanted(2)) setup = start_up(o);
    if (wanted(3)) scenario = 3, key_to_frame(o);
    if (wanted(2)) scenario = 2, bytes_per_frame(setup);
    print_table();
    return 0;
}
