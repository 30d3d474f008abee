// The readers of the instrument codes behind readint, each run with the data
// file of pattern n open, and the checks every reader shares.
#pragma once

namespace engine::read_intens {

// Fixed-column facility layouts.
void read_code1(int n);
void read_code2(int n);
void read_code3(int n);
void read_code4(int n);
void read_code_m4(int n);
void read_code5(int n);
void read_code6(int n);
void read_code7(int n);
void read_code8(int n);
// X-Y-sigma, variable counting time, multi-bank time of flight.
void read_code10(int n);
void read_code11(int n);
void read_code14(int n);

// Stops unless a pattern of count points can be kept (at least two).
void check_points(int count);
// Back to the state of a fresh run: the code-14 intensity factor and RALF
// state, the GSAS bank items.
void reset_reader_state();
void reset_reader_state_xy();

}  // namespace engine::read_intens
