// Refinement codes as the editor sees them: packing a parameter number and a
// multiplier into a code and back, counting the other codes of the model that
// carry a code's number, the three kinds a code is shown as ("fixed",
// "refin", "refco"), the value and "refine" check-box cell pairs of the
// dialog grids, and the four lists of the names of the refined code
// positions that the constraints and restraints dialogs offer.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/afpd_par.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_codewords {

namespace detail_tp = engine::tessival_params;

// The four groups of coded model values.
enum class group { glb, xl, par, nvk };

// Visits the codes of one group in the model's order; fn(code, i, j, k) gets
// the code (as a reference into the model) and the indices that the group's
// name routine takes (position_name).
template <class Fn>
void walk_group(group g, Fn&& fn) {
  switch (g) {
    case group::glb:
      for (int k = 1; k <= detail_tp::N_PATT; ++k)
        for (int s = 1; s <= detail_tp::NGL; ++s) fn(detail_tp::AGLB(s, k), s, k, 0);
      break;
    case group::xl: {
      int a = 0;
      for (int p = 1; p <= detail_tp::NPHASE; ++p)
        for (int j = 1; j <= detail_tp::NATOM(p); ++j) {
          ++a;
          for (int s = 1; s <= detail_tp::NAT_P; ++s) fn(detail_tp::A(a, s), a, s, p);
        }
      break;
    }
    case group::par:
      for (int k = 1; k <= detail_tp::N_PATT; ++k)
        for (int p = 1; p <= detail_tp::NPHASE; ++p)
          for (int s = 1; s <= detail_tp::MPAR; ++s) fn(detail_tp::APAR(p, s, k), p, s, k);
      break;
    case group::nvk:
      for (int p = 1; p <= detail_tp::NPHASE; ++p)
        for (int v = 1; v <= detail_tp::NVK(p); ++v)
          for (int c = 1; c <= 3; ++c) fn(detail_tp::AVK(p, v, c), p, v, c);
      break;
  }
}

// The 20-character name of a code position, by the indices walk_group gives.
std::string position_name(group g, int i, int j, int k);

// Work variables shared with the dialogs that edit grids.
inline float valor = 0.0f;       // the value last read from a grid cell
inline float codecol = 0.0f;     // the code last rebuilt from a check box (0.0 or 1.0)
inline std::string infocode;     // the kind last computed
inline int coldat[42] = {};      // column kinds of a value / check-box grid, alternately

// The code sign(f) (10 n + |f|), rounded once to single precision.
float set_codeword(int n, float f);
// Unpacks a code as the engine's decoding does: n = trunc(|code| / 10), f the
// rest with the sign of the code (19.99 gives (1, 9.99)).
void get_faccode(float code, int& n, float& f);
// How many other codes of the model carry the code's parameter number; -1
// when that number is 0 (nothing is walked then).
int equal_codepar(float code);
// "fixed", "refin" or "refco".
std::string getcodecolor(float code);

// The parameter numbers of every code of the model, counted in one walk, for
// filling a whole grid: kind(code) gives what getcodecolor gives, without
// walking the model again for every code.
class code_census {
 public:
  code_census() { rebuild(); }
  void rebuild();
  // How many codes of the model carry number n (0 for n <= 0).
  int carriers(int n) const;
  int equal_codepar(float code) const;
  std::string kind(float code) const;

 private:
  std::vector<int> small_;                   // numbers below small_.size()
  std::unordered_map<int, int> large_;       // the rest
};

// Text colour of a kind: red for "refco", blue for "refin", black for
// "fixed"; -1 (keep the colour) for any other text.
winteracter::colour kind_colour(std::string_view kind);

// Cell pairs of the current dialog's grid: the value in column c, its
// "refine" check box in column c + 1.
void wgridgetcellcodeword(int grid, int column, int row, float& code);
void wgridputcellrealcolor(int grid, int column, int row, float value, std::string_view kind,
                           const std::string& format);
void wgridputcellcodeword(int grid, int column, int row, float value, std::string_view kind,
                          const std::string& format);
void wgridputcellrealcode(int grid, int column, int row, float value, float code, const std::string& format);
// On a field-changed message inside one grid: repaints the pair whose check
// box (a column that is a whole multiple of step) was just toggled, blue when
// ticked and black when cleared. Nothing happens for a move between cells, a
// value column, or a value cell that holds no number.
void wgridactualizecode(const winteracter::win_message& msg, int step, const std::string& format);

// ---- Names of the refined code positions ----
inline std::vector<std::string> name_refinable_glb, name_refinable_xl, name_refinable_par, name_refinable_nvk;
inline int nr_glb = 0, nr_xl = 0, nr_par = 0, nr_nvk = 0;

// Builds the list of the group the key names by its first two letters (any
// case): "gl" global, "xl" atoms, "pa" profile, "nv" propagation vectors.
// The count is always set; the list is replaced only when the count is not 0.
// Another key changes nothing.
void get_refinablenames(std::string_view key);
// Releases the four lists; the counts stay.
void del_refinablenames();

}  // namespace scrivel::scrivel_codewords
