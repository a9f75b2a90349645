#include "calc/calculator.h"

int main() { return run_calculator(); }
