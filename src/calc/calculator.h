#pragma once
// The calculator: the four inputs with their defaults, the three results, the
// main screen and the command loop. All of it lives for the whole run.
#include <cstdint>

// One input, shown as typed; the computation uses the parsed value.
struct ParamField {
    char text[21];  // at most 20 characters and a NUL
    float value;
};

struct CalcResults {
    float wire_thickness;  // mm
    float inductance;      // nH
    float frequency;       // MHz
};

struct ParameterSet {
    ParamField diameter;     // mm
    ParamField length;       // mm
    ParamField turns;
    ParamField capacitance;  // pF
    CalcResults results;
};

extern ParameterSet parameters;
extern uint8_t redraw_pending;  // 1: the main screen is drawn before the next wait
extern uint8_t repeat_key;      // the command letter Enter stands for; 0 while none
extern uint8_t current_key;     // the key being dispatched, folded and mapped

// The program's entry: runs until a confirmed Escape, then leaves the closing
// banner; returns the exit status 0.
int run_calculator();
void draw_main_screen();
// The three results from the four values, in the extended format.
void compute_results();
// Every state of the calculator back to its start.
void calculator_reset();
