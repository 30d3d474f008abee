// The windowed engine tessiwin: the same engine as tessicon, started from
// file dialogs or its command line, with its messages in a scrolling main
// window and in message boxes, a live plot of every pattern after each
// least-squares cycle, dialogs to continue, page through the patterns or stop,
// a sequential mode over numbered data files, and the stop-request file
// through which another program ends a running refinement.
//
// The engine library is the console engine's: install() puts the windowed
// message routines and the windowed cycle hooks (plot, stop request) into the
// engine's tables at start.
#pragma once

#include <string>
#include <string_view>
#include <optional>

#include "crystlib/program_stop.h"

namespace engine::windowed {

// A stop that the user asked for (the stop button, "NO" to continuing the
// refinement): it ends the program, not only the run.
struct user_stop : crystlib::program_stop {
  using crystlib::program_stop::program_stop;
};

// Installs the windowed forms of the message routines (engine and library)
// and of the cycle hooks; restore_console() puts the console forms back.
void install();
void restore_console();

// ---- Messages (main window, message boxes) ----
bool read_cons_windowed(std::string& text);
void mess_cons_windowed(std::string_view text);
void message_cons_windowed(std::string_view text, int ival, float rval, int kind);
// The text in a modal box "Stop/Warning Box"; a flag not 0 then stops the run.
void stop_cond_windowed(std::string_view text, int flag);
// The box of stop_cond alone.
void show_stop_box(std::string_view text);
// The library's message module, windowed form.
void error_message_windowed(std::string_view mess, std::optional<int> iunit);
void info_message_windowed(std::string_view mess, std::optional<int> iunit, std::optional<int> scroll_window);
void write_scroll_text_windowed(std::string_view mess);
// Repaints the windows at most twice a second (the run calls it as it writes
// and draws, so that the windows stay live without repainting for every line).
void repaint_now_and_then();

// ---- Live plot ----
void plot_patterns(int icyc);
void calcul_extrema(int n);
void graduations();
void graduations_automatiques(float vmin, float vmax, float& step, int& divisions, float& gmin, float& gmax);
bool test_zone_exclue(int n, float x);
void test_min_max(float& a, float& b);
int determ_format(float value);
std::string format_ecriture(float value, int decimals);

// ---- Continue, next and stop ----
void dialog_box_continue(int icyc);
// 1 when the user wants no further pattern shown, else 0.
int dialog_box_next(int n);
// The modeless stop button of a run, opened at its first cycle.
void stop_dialog_box();
// Closes the stop button once the run's cycles are over: the questions after
// the run show none, and the next run opens its own at its first cycle.
void close_stop_dialog();
int stop_refinement();
// Polls the stop-request file after a cycle and removes a request it takes:
// a finish request sets icyc above NCY (the refinement ends after this cycle
// with its outputs); a stop request shows "TESSIVAL INTERRUPTED" and stops
// the program (user_stop) without the end-of-run outputs.
void tessival_stop(int& icyc);
// The stop-request file: tessival.tmp in the suite's configuration folder
// ($TESSIVAL first).
std::string stop_request_file();
// Removes a stop-request file left from an earlier run, with a message.
void remove_stale_stop_request();
// Forgets the stop dialog (a new kit in the tests).
void reset_stop_dialog();

// ---- Entry and sequential mode ----
// True for the code of the sequential mode: cyc, CYC or Cyc.
bool is_cyc_code(std::string_view code);
// The program: directory file, main window, command line or dialogs, banner,
// runs and the continue dialogs; returns at the normal end.
void tessiwin();
// The sequential mode of the windowed engine (text: its arguments; blank:
// the questions in the main window).
void zv_cyc(std::string_view text);
// Splits a path at its last separator into the name and the directory (with
// its separator; blank when there is none).
void get_name_directory(std::string_view path, std::string& name, std::string& directory);

}  // namespace engine::windowed
