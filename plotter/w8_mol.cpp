// The molecular-weight calculator: a typed dialogue in its own text window
// asks the number of different elements, then each element's symbol and
// number of atoms, and prints the composition table, the formula and the
// molecular weight from the plotter's atomic-weight table.
#include <algorithm>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "platform/realwin/realwin.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/tqr_cryst_tools.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_macr.h"

namespace tarquil::molecular_weight_module {

namespace tp = tarquil::tarquil_params;
namespace ff = crystlib::fortran_format;
namespace wm = tarquil::weight_module;
using namespace realwin;

namespace {

struct element_entry {
  std::string label;  // as it shows: "Fe", "O"
  float atoms = 0.0f;
  int slot = 0;
  float weight_percent = 0.0f, atomic_percent = 0.0f;
};

// The window of the dialogue; every read ends the dialogue when the user
// has closed it meanwhile.
class dialogue {
 public:
  explicit dialogue(int window) : w_(window) {}
  void put(std::string_view text) { write_scroll_line(w_, text); }
  void empty() { write_scroll_line(w_, "", 0); }
  bool get(std::string& line) {
    read_scroll_line(w_, line);
    return window_exists(w_);
  }
  // Asks until the line holds a value of the type; false when the window went.
  template <class T>
  bool ask_number(std::string_view prompt, T& value, bool blank_line_first) {
    for (;;) {
      if (blank_line_first) empty();
      put(prompt);
      std::string line;
      if (!get(line)) return false;
      if (crystlib::trim(line).empty()) continue;
      T v{};
      if (ff::read(line, "*", {v}).iostat != 0) continue;
      value = v;
      return true;
    }
  }

 private:
  int w_;
};

void close_mw_window() {
  if (tp::mw_window != 0 && window_exists(tp::mw_window)) destroy_window(tp::mw_window);
  tp::mw_window = 0;
}


// The slot of a label (upper case, at most 4 characters) in the table; 0 when none.
int find_slot(std::string_view label) {
  const std::string l = crystlib::rtrim(label);
  if (l.empty()) return 0;
  for (int z = 1; z <= wm::n_slots; ++z)
    if (!wm::element_symbols(z).empty() && crystlib::rtrim(wm::element_symbols(z)) == l) return z;
  return 0;
}

}  // namespace

void molecular_weight() {
  std::string formula;
  atomic_data::definition_data();
  close_mw_window();
  tp::mw_window = calc::result_window("Molecular weight calculation:", 0.05, 0.05, 0.6, 0.6, true,
                                      select_font("courier", 8));
  dialogue d(tp::mw_window);

  const std::string hyphens = "     " + std::string(47, '-');
  d.put(hyphens);
  d.put("            Molecular weight calculation");
  d.put(hyphens);
  d.empty();
  // The number of elements: a blank line ends the tool; a line without a
  // number asks again; 0, a negative number or more than 10 end the tool.
  int n = 0;
  for (;;) {
    d.put("   >> Enter number of different atoms in the molecule (max=10):");
    std::string line;
    if (!d.get(line)) return;
    if (crystlib::trim(line).empty()) {
      close_mw_window();
      return;
    }
    if (ff::read(line, "*", {n}).iostat == 0) break;
  }
  if (n <= 0 || n > max_elements) {
    close_mw_window();
    return;
  }

  std::vector<element_entry> elements;
  for (int i = 1; i <= n; ++i) {
    std::string line;
    do {
      d.empty();
      d.put("  > Enter atome label:");
      if (!d.get(line)) return;
    } while (crystlib::trim(line).empty());
    std::string label;
    (void)ff::read(line, "*", {ff::in_item::text(label, 4)});
    label = crystlib::trim(label);
    if (label.size() > 4) label.resize(4);
    macros::upper_case(label);

    float atoms = 0.0f;
    do {
      if (!d.ask_number("   > Number of atoms (integer value):", atoms, true)) return;
    } while (!(atoms > 0.0f));

    const int slot = find_slot(label);
    if (slot == 0) {
      d.empty();
      d.put(" >>> incorrect atomic symbol !!");
      d.put(" Enter [CR] to continue");
      std::string any;
      if (d.get(any)) close_mw_window();
      return;
    }
    if (label.size() == 2) label[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(label[1])));
    formula = crystlib::rtrim(formula) + label;
    // The whole number of atoms, from 1000 on no digits (nor a conversion
    // of a count too large for an integer).
    if (atoms < 1000.0f) formula += std::to_string(static_cast<int>(atoms));
    elements.push_back({label, atoms, slot});
  }

  float total_weight = 0.0f, total_atoms = 0.0f;
  for (const element_entry& e : elements) {
    total_weight += e.atoms * wm::atomic_weights(e.slot);
    total_atoms += e.atoms;
  }
  for (element_entry& e : elements) {
    e.weight_percent = e.atoms * wm::atomic_weights(e.slot) * 100.0f / total_weight;
    e.atomic_percent = e.atoms * 100.0f / total_atoms;
  }

  d.empty();
  d.empty();
  d.put("    Atom   Atomic weight   Stoechiometry        % atomic        % weight");
  d.empty();
  for (const element_entry& e : elements)
    d.put(ff::write("(A8,10X,F8.4,8X,F6.2,10X,F6.2,10X,F6.2)",
                    {e.label, wm::atomic_weights(e.slot), e.atoms, e.atomic_percent, e.weight_percent}));
  d.empty();
  // A formula longer than its 22 columns widens the field.
  const int width = std::max<int>(22, static_cast<int>(formula.size()));
  d.put(" >> Molecular formula   :  " + std::string(static_cast<std::size_t>(width) - formula.size(), ' ') + formula);
  d.put(ff::write("(A,2X,F22.2)", {" >> Molecular weight (g):", total_weight}));
  d.empty();
  d.put("   Press [CR] to exit");
  std::string any;
  if (d.get(any)) close_mw_window();
}

}  // namespace tarquil::molecular_weight_module
