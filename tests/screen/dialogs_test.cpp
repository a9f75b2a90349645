#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "calc/calculator.h"
#include "display/display.h"
#include "screen/console.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "support/script.h"

namespace {

// Key scripts: plain bytes, and an extended key as a 0 and its scan code.
std::string ext(uint8_t scan) { return std::string(1, '\0') + char(scan); }
const std::string ctrl_delete = ext(147), insert = ext(82), home = ext(71);

Script &type(Script &s, const std::string &keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '\0')
            s.extended(uint8_t(keys[++i]));
        else
            s.key(Keystroke{0, uint8_t(keys[i])});
    }
    return s;
}

// The number entry's double frame has its top-left corner in column 5 of
// row 16, where the main screen has a blank.
bool number_entry_open(const PcState &pc) { return screen_text(pc, 5, 16, 1) == "\xC9"; }

// Text from a column up to the last non-blank before a frame's column.
std::string trimmed(const PcState &pc, int col, int row, int frame_col = 80) {
    std::string text = screen_text(pc, col, row, frame_col - col);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The three results as the main screen shows them, without the frame.
std::string results(const PcState &pc) {
    std::string out;
    for (int row = 10; row <= 12; ++row) out += screen_text(pc, 38, row, 42).substr(0, 20) + "|";
    return out;
}

void expect_main_screen_with(const PcState &pc, const std::string &diameter_text) {
    EXPECT_FALSE(number_entry_open(pc));
    EXPECT_EQ(trimmed(pc, 29, 4), diameter_text + "mm");
}

// The screen of the whole program after `keys`, taken when it next waits.
PcState screen_after(Script &s, const std::string &keys) {
    PcState shown;
    type(s, keys).check([&](const PcState &pc) { shown = pc; }).quit();
    EXPECT_EQ(run_scripted(s), 0);
    return shown;
}

// The display as at start, with the default inputs, for calling one dialog.
void start_display(Script &s) {
    attach_scripted(s);
    program_texts.title = title_text;
    begin_display(1, 1);
    ParamField *fields[] = {&parameters.diameter, &parameters.length, &parameters.turns,
                            &parameters.capacitance};
    const char *texts[] = {"8.1", "5", "4", "5.8"};
    for (int i = 0; i < 4; ++i) {
        std::strcpy(fields[i]->text, texts[i]);
        parse_float(texts[i], &fields[i]->value);
    }
}

}  // namespace

TEST(NumberEntry, OpensOverTheMainScreen) {
    Script s;
    s.keys("p").check_screen("number_entry_diameter");
    s.keys("\b\b\b10\r").check([](const PcState &pc) {
        expect_main_screen_with(pc, "10");
        EXPECT_EQ(screen_text(pc, 38, 11, 12), "315.827332nH");
        EXPECT_EQ(screen_text(pc, 38, 12, 13), "117.592949MHz");
        EXPECT_EQ(screen_text(pc, 20, 21, 41), "Klavesa Enter nyni zastupuje klavesu .. P");
    });
    s.quit();
    EXPECT_EQ(run_scripted(s), 0);
    EXPECT_FLOAT_EQ(parameters.diameter.value, 10.0f);
}

TEST(NumberEntry, EachCommandHasItsPromptAndField) {
    struct Case {
        char key;
        const char *prompt;
        const char *text;
    } cases[] = {
        {'p', "Novy stredni prumer civky [mm] : ", "8.1"},
        {'d', "Nova celkova delka civky [mm] : ", "5"},
        {'z', "Novy pocet zavitu civky : ", "4"},
        {'k', "Nova hodnota kondenzatoru [pF] : ", "5.8"},
    };
    Script s;
    for (const Case &c : cases) {
        s.keys(std::string(1, c.key)).check([c](const PcState &pc) {
            SCOPED_TRACE(c.prompt);
            std::string prompt = c.prompt, text = c.text;
            int text_col = 7 + int(prompt.size());
            EXPECT_EQ(screen_text(pc, 7, 20, int(prompt.size() + text.size() + 1)), prompt + text + " ");
            EXPECT_EQ(attr_at(pc, 7, 20), 0x4F);
            EXPECT_EQ(attr_at(pc, text_col, 20), 0x4E);
            EXPECT_EQ(pc.cursor_col, text_col + int(text.size()));
            EXPECT_EQ(pc.cursor_row, 20);
        });
        // Escape keeps the input, yet counts as an entry: Enter now stands
        // for the command, shown as a capital in column 60.
        s.keys("\x1b").check([c](const PcState &pc) {
            EXPECT_FALSE(number_entry_open(pc));
            EXPECT_EQ(screen_text(pc, 60, 21, 1), std::string(1, char(c.key - 32)));
        });
    }
    s.quit();
    EXPECT_EQ(run_scripted(s), 0);
    EXPECT_EQ(repeat_key, 'K');
    EXPECT_STREQ(parameters.capacitance.text, "5.8");
    EXPECT_FLOAT_EQ(parameters.capacitance.value, 5.8f);
}

TEST(NumberEntry, EnterRepeatsTheLastEntry) {
    Script s;
    s.keys("\r").check_screen("main_defaults");  // no entry yet: nothing happens
    s.keys("K\b\b\b47\r\r").check([](const PcState &pc) {
        EXPECT_TRUE(number_entry_open(pc));
        EXPECT_EQ(trimmed(pc, 7, 20, 76), "Nova hodnota kondenzatoru [pF] : 47");
    });
    s.keys("\b\b33\r").check([](const PcState &pc) {
        EXPECT_EQ(trimmed(pc, 29, 7), "33pF");
        EXPECT_EQ(screen_text(pc, 60, 21, 1), "K");
    });
    s.quit();
    EXPECT_EQ(run_scripted(s), 0);
    EXPECT_FLOAT_EQ(parameters.capacitance.value, 33.0f);
}

TEST(NumberEntry, ExtendedKeysOpenNothing) {
    Script s;
    // Down, Left and two more whose scan codes equal P, K, D and Escape.
    s.extended(80).extended(75).extended(68).extended(27).check_screen("main_defaults");
    s.quit();
    EXPECT_EQ(run_scripted(s), 0);
}

TEST(NumberEntry, EnteredTexts) {
    struct Case {
        const char *text;
        bool refused;
        float value;  // the diameter's value once the text is judged
    } cases[] = {
        {"0", true, 0},           {"0.0", true, 0},      {"-0", true, 0},   {"0abc", true, 0},
        {"", true, 8.1f},         // empty: refused whatever the value
        {"abc", false, 8.1f},     {"   ", false, 8.1f},  // no number: the value stays
        {"12.5xyz", false, 12.5f}, {"2,5", false, 2},    {"-3", false, -3},
        {"%s%n%d", false, 8.1f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        Script s;
        s.keys("p\b\b\b" + text + "\r").check([&](const PcState &pc) {
            EXPECT_STREQ(parameters.diameter.text, c.text);
            EXPECT_FLOAT_EQ(parameters.diameter.value, c.value);
            if (!c.refused) return expect_main_screen_with(pc, text);
            // The dialog again, with the refused text and the cursor behind it.
            EXPECT_TRUE(number_entry_open(pc));
            EXPECT_EQ(screen_text(pc, 7, 20, 33), "Novy stredni prumer civky [mm] : ");
            EXPECT_EQ(trimmed(pc, 40, 20, 76), text);
            EXPECT_EQ(pc.cursor_col, 40 + int(text.size()));
        });
        if (c.refused) type(s, ctrl_delete + "1\r");
        s.quit();
        EXPECT_EQ(run_scripted(s), 0);
        EXPECT_FLOAT_EQ(parameters.diameter.value, c.refused ? 1 : c.value);
    }
}

TEST(NumberEntry, RefusalsGoOnUntilANonZeroNumber) {
    Script s;
    // Once the value is zero, a text without a number keeps it zero.
    type(s, "p\b\b\b0\r" + ctrl_delete + "abc\r").check([](const PcState &pc) {
        EXPECT_TRUE(number_entry_open(pc));
        EXPECT_EQ(trimmed(pc, 40, 20, 76), "abc");
    });
    // Escape brings back the text this attempt began with, which is refused
    // again.
    s.keys("x\x1b").check([](const PcState &pc) {
        EXPECT_TRUE(number_entry_open(pc));
        EXPECT_EQ(trimmed(pc, 40, 20, 76), "abc");
    });
    // An attempt left in overwrite mode; the next one edits in insertion
    // mode again, from the end of the refused text.
    type(s, ctrl_delete + "0" + insert + home + "\r").check([](const PcState &pc) {
        EXPECT_EQ(pc.cursor_col, 41);
        EXPECT_EQ(pc.cursor_start, 13);
        EXPECT_EQ(pc.cursor_end, 14);
    });
    type(s, home + "5\r").check([](const PcState &pc) { expect_main_screen_with(pc, "50"); });
    s.quit();
    EXPECT_EQ(run_scripted(s), 0);
    EXPECT_FLOAT_EQ(parameters.diameter.value, 50.0f);
}

TEST(NumberEntry, EscapeWithoutTheSavedCopyKeepsTheEdit) {
    Script s;
    s.refuse_heap(true);
    PcState pc = screen_after(s, "p\b\b\b7\x1b");
    expect_main_screen_with(pc, "7");
    EXPECT_FLOAT_EQ(parameters.diameter.value, 7.0f);
}

TEST(NumberEntry, SignsOfTheInputs) {
    Script defaults, positive, negative;
    std::string shown_defaults = results(screen_after(defaults, ""));
    EXPECT_EQ(results(screen_after(positive, "p\b\b\b3\r")), results(screen_after(negative, "p\b\b\b-3\r")));

    Script turns;
    PcState pc = screen_after(turns, "z\b-4\r");
    EXPECT_EQ(trimmed(pc, 38, 10), "-1.250mm");
    EXPECT_EQ(results(pc).substr(21), shown_defaults.substr(21));  // only the wire changes

    Script both;
    pc = screen_after(both, "d\b-5\rk\b\b\b-5.8\r");
    EXPECT_EQ(trimmed(pc, 29, 7), "-5.8pF");  // no domain error on this drawing
    EXPECT_EQ(trimmed(pc, 38, 10), "-1.250mm");
    EXPECT_EQ(trimmed(pc, 38, 11), "-207.214340nH");
    EXPECT_EQ(trimmed(pc, 38, 12), "145.176468MHz");

    Script capacitance;
    pc = screen_after(capacitance, "k\b\b\b-5.8\r");
    EXPECT_EQ(trimmed(pc, 29, 7), "-5.8pFsqrt: DOMAIN error");
    EXPECT_EQ(trimmed(pc, 38, 12), "+NANMHz");
    EXPECT_FALSE(capacitance.error_lines.empty());
}

TEST(NumberEntry, LeavesYellowOnRed) {
    Script s;
    s.keys("\r");
    start_display(s);
    current_key = 'Z';
    ask_number("Novy pocet zavitu civky : ", parameters.turns);
    EXPECT_EQ(current_colors().background, 4);
    EXPECT_EQ(current_colors().foreground, 14);
    EXPECT_EQ(repeat_key, 'Z');
    EXPECT_EQ(current_key, 'Z');
    EXPECT_EQ(redraw_pending, 1);
}

TEST(QuitConfirmation, AsksOverTheMainScreen) {
    Script s;
    s.keys("\x1b").check_screen("quit_box");
    s.keys("n").check_screen("main_defaults");  // a no: the main screen again
    s.keys("\x1b" "A");
    EXPECT_EQ(run_scripted(s), 0);
    EXPECT_EQ(s.next_action, s.actions.size());
    EXPECT_EQ(trimmed(pc_state(), 1, 3), "      Kalkulacka civky LC v1.1");  // the banner
}

TEST(QuitConfirmation, OneKeyAnswers) {
    struct Case {
        const char *name;
        Keystroke key;
        uint8_t answer;
    } cases[] = {
        {"a", {0, 'a'}, 27},
        {"A", {0, 'A'}, 27},
        {"n", {0, 'n'}, 0},
        {"N", {0, 'N'}, 0},
        {"Enter", {0, 13}, 0},
        {"Escape", {0, 27}, 0},
        {"blank", {0, ' '}, 0},
        {"a with a diacritic", {0, 0xA0}, 0},
        {"F1", {59, 0}, 0},
        {"Up", {72, 0}, 0},
        {"extended 97, the code of a", {97, 0}, 0},
        {"extended 65, the code of A", {65, 0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Script s;
        s.push(Script::Action::keys).keystrokes = {c.key, {0, 'a'}};  // the 'a' stays unread
        start_display(s);
        draw_main_screen();
        uint8_t key = 42;
        confirm_quit(key);
        EXPECT_EQ(key, c.answer);
        const PcState &pc = pc_state();
        EXPECT_EQ(pc.pending_scan, -1);
        EXPECT_EQ(pc.key_count, 1);
        EXPECT_EQ(current_colors().background, 8);
        EXPECT_EQ(current_colors().foreground, 14);
        // The single yellow frame around the unchanged texts.
        if (c.answer == 0 && c.key.ch == 'n') expect_screen("quit_answered", pc);
    }
}
