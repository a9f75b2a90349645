#pragma once
// Every room of the program back to its state at start, with the PC at
// power-on: what each run on a test host begins from.
void reset_rooms();
