// The reflexion text file: positions on the abscissa, each with a comment,
// that the plot writes above the patterns. The positions go into the store
// slot after the loaded patterns, the comments into the store's reflexion
// texts; a file is taken whole or not at all.
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_detail.h"
#include "plotter/tqr_file_raw.h"
#include "plotter/tqr_macr.h"
#include "plotter/tqr_main_window.h"
#include "plotter/tqr_plot.h"

namespace tarquil::tqr_file {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
using namespace detail;

namespace {
void refused(const std::string& text) {
  realwin::message_box(text, "ERROR in file " + data_place());
  log_lines(" => " + text);
  tp::io_ok = false;
  // Emptied last, after the message and the log have been written.
  unit1 = {};
}
}  // namespace

void read_reflections_file() {
  data_file_name = trimmed(data_file_name);
  if (std::string why; !open_data(data_file_name, &why))
    return refused("! ERROR OPENING THE " + data_file_name + " FILE !" + (why.empty() ? "" : "\n" + why));
  lecture_lignes_commentaires();
  // nb_patterns is not raised for the list, so a pattern loaded later can be given this same slot;
  // reflexion_slot_taken deals with that.
  const int s = nb_patterns + 1;
  if (s > tp::Max_Patterns)
    return refused("! No free pattern slot for the reflexions (Max_Patterns = " + std::to_string(tp::Max_Patterns) +
                   ") !");
  // Entry i needs a row in X and Y, bounded by MaxPoints, and a text in hkl, bounded by MaxRefl,
  // so the smaller limit holds.
  const int limit = std::min(tp::MaxPoints, tp::MaxRefl);
  std::vector<float> pos;
  std::vector<std::string> text;
  std::string line;
  while (next_line(line)) {
    const std::string t = trimmed(line.substr(0, 132));
    if (t.empty()) continue;
    // The first blank or tab parts the position from its comment: "12.5 main peak" gives 12.5 and
    // "main peak". A position alone gets an empty comment.
    const std::size_t blank = t.find_first_of(" \t");
    const std::string first = t.substr(0, blank);
    float x = 0;
    // next has already moved past the line just read, so as a 1-based number it names that very
    // line.
    if (ff::read(first, "*", {x}).iostat != 0 || !std::isfinite(x))
      return refused("! Erroneous reflexion position \"" + first + "\" (line " + std::to_string(unit1.next) + ") !");
    // Tested before the entry is added: exactly limit entries are accepted, and one more refuses
    // the whole file.
    if (static_cast<int>(pos.size()) == limit)
      return refused("! More than " + std::to_string(limit) + " reflexions (MaxPoints, MaxRefl) !");
    pos.push_back(x);
    std::string c = blank == std::string::npos ? std::string() : trimmed(t.substr(blank));
    text.push_back(crystlib::rtrim(c.substr(0, 64)));
  }
  unit1 = {};
  // The store is written only from here on, when no line can be refused any more. A file without
  // positions gives k = 0 and still counts as loaded.
  const int k = static_cast<int>(pos.size());
  for (int i = 1; i <= k; ++i) {
    tp::X(i, s) = pos[static_cast<std::size_t>(i - 1)];
    tp::Y(i, s) = 0.0f;
    tp::hkl(i) = text[static_cast<std::size_t>(i - 1)];
    // Texts are padded to a fixed width of 64 characters.
    tp::hkl(i).resize(64, ' ');
  }
  tp::nombre_de_points(s) = k;
  reflexion_slot = s;
  write_reflexion_comments = true;
  write_reflexion_positions = false;
  reflexion_file_loaded = true;
  tp::io_ok = true;
}

void reflexion_slot_taken(int slot) {
  // The flag is tested as well as the slot, so a list already dropped is not dropped again.
  if (reflexion_file_loaded && slot == reflexion_slot) {
    reflexion_file_loaded = false;
    reflexion_slot = 0;
  }
}

void open_reflections_file() {
  std::string name;
  // Cancelling the dialog leaves the current list and file name untouched.
  if (!realwin::get_open_file_name(name, "Select a data file:", tp::working_directory, {{"Reflection file", "*.txt"}}))
    return;
  macros::get_name_directory(name, short_file_name, tp::working_directory);
  data_file_name = name;
  read_reflections_file();
  // read_reflections_file returns nothing; io_ok is its only sign of success.
  if (tp::io_ok) {
    tarquil::tqr_plot::dessin();
    main_window::modification_menus();
  }
}

}  // namespace tarquil::tqr_file
