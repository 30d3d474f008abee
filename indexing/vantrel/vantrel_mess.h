// Progress lines of the dichotomy indexer: the texts its searches and its
// refinement show while a run goes on. Every line goes to the line sink
// `progress`, which the windowed front end connects to its scrolling window;
// the end box ends the run through the program-stop exception.
#pragma once

#include <string>
#include <string_view>

#include "indexing/common/line_sink.h"

namespace indexing::vantrel_mess {

// The progress lines of the run, in order.
inline line_sink progress;

// One line: the text without its trailing blanks; an empty or all-blank text
// shows a line of two blanks.
void mess(std::string_view text);

// 16 blanks and the heading, then values(first..last) in fields of 8, seven
// to a line (values is 1-based: values[0] is element 1).
void write_texte_format_10(const int* values, int first, int last);

// The beta range of one monoclinic interval, in degrees.
void write_texte_format_4(float beta_min, float beta_max);

// The warning that more than 30 solutions were found with M(n) above fom.
void write_texte_format_1055(int n, float fom);

// The summary of an accepted solution between two empty lines; the fourth
// value is not shown.
void write_cell_volume(float volume, int n, float m, float unused, float f, float mean_d2theta, int n_calc);

// Headings of the search steps.
void write_search_solution(std::string_view system);
void write_system(std::string_view system);
void write_time(float time, std::string_view system);
void write_scanned_volume(float lower, float upper);
void write_texte_format_808(float a, float b, float c);
void write_texte_format_809(float a, float b, float c);

// The end box: ends the run (throws crystlib::program_stop with status 0 and
// the text of the box).
[[noreturn]] void stop_box();

}  // namespace indexing::vantrel_mess
