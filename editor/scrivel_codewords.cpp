/*
 * Sorts refinement codes into fixed, refin and refco by counting the parameters that carry the
 * same number, and shows the outcome in grids as cell colours and check boxes. The free
 * equal_codepar walks the model on each count, while code_census walks it once in rebuild() and
 * then answers from its tables, so rebuild() must run again after codes change. wgridactualizecode
 * joins these steps for one edited cell and leaves its results in the shared codecol, valor and
 * infocode.
 */
#include "editor/scrivel_codewords.h"

#include <cmath>

#include "crystlib/otl_string_util_text.h"
#include "engine/afpd_par.h"
#include "engine/zv_codes.h"
#include "engine/zv_names.h"

namespace scrivel::scrivel_codewords {

namespace tp = engine::tessival_params;
namespace tc = engine::tessival_codes;
namespace nm = engine::tessival_names_mod;
using namespace winteracter;

namespace {

template <class Fn>
void walk_model(Fn&& fn) {
  for (group g : {group::xl, group::nvk, group::par, group::glb})
    walk_group(g, [&](float c, int, int, int) { fn(c); });
}

// shared is the number of other carriers, so 0 or -1 gives "refin". A magnitude within 0.001 of 1
// is "refin" whatever the count.
std::string classify(float code, int shared) {
  const float a = std::fabs(code);
  if (a <= 0.001f) return "fixed";
  if (std::fabs(a - 1.0f) <= 0.001f) return "refin";
  return shared > 0 ? "refco" : "refin";
}

// True just where classify() depends on shared, which spares getcodecolor a model walk for codes
// near 0 or 1.
bool needs_count(float code) {
  const float a = std::fabs(code);
  return a > 0.001f && std::fabs(a - 1.0f) > 0.001f;
}

}  // namespace

std::string position_name(group g, int i, int j, int k) {
  std::string name;
  switch (g) {
    case group::glb: nm::get_namepar_glb(i, j, name); break;
    case group::xl: nm::get_namepar_xl(i, j, k, name); break;
    case group::par: nm::get_namepar_par(i, j, k, name); break;
    case group::nvk: nm::get_namepar_propg(i, j, k, name); break;
  }
  return name;
}

float set_codeword(int n, float f) { return tc::make_code(n, f); }

void get_faccode(float code, int& n, float& f) {
  n = tc::code_number(code);
  f = tc::code_multiplier(code, n);
}

// The code itself is taken to be in the model and is subtracted: three carriers give 2. A number
// that no parameter carries gives -1, as does a code without a number.
int equal_codepar(float code) {
  const int n = tc::code_number(code);
  if (n == 0) return -1;
  int count = 0;
  walk_model([&](float c) {
    if (tc::code_number(c) == n) ++count;
  });
  return count - 1;
}

std::string getcodecolor(float code) { return classify(code, needs_count(code) ? equal_codepar(code) : 0); }

void code_census::rebuild() {
  small_.assign(1024, 0);
  large_.clear();
  walk_model([&](float c) {
    const int m = tc::code_number(c);
    if (m <= 0) return;
    // Small numbers index the vector directly, and the map keeps a huge number from forcing a huge
    // vector. Growth doubles the number: 1500 resizes 1024 entries to 3000.
    if (m < 1 << 20) {
      if (m >= static_cast<int>(small_.size())) small_.resize(static_cast<std::size_t>(m) * 2, 0);
      ++small_[m];
    } else {
      ++large_[m];
    }
  });
}

int code_census::carriers(int n) const {
  if (n <= 0) return 0;
  if (n < static_cast<int>(small_.size())) return small_[n];
  const auto it = large_.find(n);
  return it == large_.end() ? 0 : it->second;
}

int code_census::equal_codepar(float code) const {
  const int n = tc::code_number(code);
  return n == 0 ? -1 : carriers(n) - 1;
}

std::string code_census::kind(float code) const { return classify(code, equal_codepar(code)); }

colour kind_colour(std::string_view kind) {
  if (kind == "refco") return rgb(255, 0, 0);
  if (kind == "refin") return rgb(0, 0, 255);
  if (kind == "fixed") return rgb(0, 0, 0);
  return -1;
}

// A ticked box keeps an existing nonzero code and turns a zero one into 1; a cleared box discards
// the code.
void wgridgetcellcodeword(int grid, int column, int row, float& code) {
  int state = 0;
  wgridgetcellcheckbox(grid, column, row, state);
  if (state != 0) {
    if (std::fabs(code) < 0.001f) code = 1.0f;
  } else {
    code = 0.0f;
  }
}

void wgridputcellrealcolor(int grid, int column, int row, float value, std::string_view kind,
                           const std::string& format) {
  const colour c = kind_colour(kind);
  if (c != -1) wgridcolourcell(grid, column, row, c, -1);
  wgridputcellreal(grid, column, row, value, format);
}

void wgridputcellcodeword(int grid, int column, int row, float value, std::string_view kind,
                          const std::string& format) {
  wgridputcellrealcolor(grid, column, row, value, kind, format);
  wgridputcellcheckbox(grid, column + 1, row, kind == "fixed" ? 0 : 1);
}

// Without a count of carriers this can't tell shared codes apart, so it never shows "refco".
void wgridputcellrealcode(int grid, int column, int row, float value, float code, const std::string& format) {
  wgridputcellcodeword(grid, column, row, value, std::fabs(code) < 0.001f ? "fixed" : "refin", format);
}

void wgridactualizecode(const win_message& msg, int step, const std::string& format) {
  if (msg.value1 != msg.value2 || step <= 0) return;
  const int grid = msg.value1;
  int c_left = 0, r_left = 0, c_in = 0, r_in = 0;
  wgridpos(msg.value3, c_left, r_left);
  wgridpos(msg.value4, c_in, r_in);
  // Boxes sit in columns divisible by step, with the value one column to the left; step 2 accepts
  // columns 2, 4 and 6.
  if (c_left != c_in || r_left != r_in || c_in < 2 || c_in % step != 0) return;
  // codecol must already hold this cell's code, since a ticked box leaves a nonzero one unchanged.
  wgridgetcellcodeword(grid, c_in, r_in, codecol);
  double v = 0;
  // Clears any earlier error, so the check below reflects this read alone.
  infoerror(1);
  wgridgetcellreal(grid, c_in - 1, r_in, v);
  if (infoerror(1) != ErrNone) return;
  valor = static_cast<float>(v);
  infocode = getcodecolor(codecol);
  wgridputcellcodeword(grid, c_in - 1, r_in, valor, infocode, format);
}

void get_refinablenames(std::string_view key) {
  const std::string k = crystlib::string_utilities::l_case(std::string(key));
  if (k.size() < 2) return;
  const std::string two = k.substr(0, 2);
  group g;
  int* count = nullptr;
  std::vector<std::string>* list = nullptr;
  if (two == "gl") g = group::glb, count = &nr_glb, list = &name_refinable_glb;
  else if (two == "xl") g = group::xl, count = &nr_xl, list = &name_refinable_xl;
  else if (two == "pa") g = group::par, count = &nr_par, list = &name_refinable_par;
  else if (two == "nv") g = group::nvk, count = &nr_nvk, list = &name_refinable_nvk;
  else return;
  // The first pass counts, so that the second can reserve the exact size before it builds names.
  int n = 0;
  walk_group(g, [&](float c, int, int, int) {
    if (tc::code_number(c) != 0) ++n;
  });
  *count = n;
  if (n == 0) return;
  list->clear();
  list->reserve(static_cast<std::size_t>(n));
  walk_group(g, [&](float c, int i, int j, int k3) {
    if (tc::code_number(c) == 0) return;
    list->push_back(position_name(g, i, j, k3));
  });
}

void del_refinablenames() {
  for (auto* l : {&name_refinable_glb, &name_refinable_xl, &name_refinable_par, &name_refinable_nvk}) {
    l->clear();
    l->shrink_to_fit();
  }
}

}  // namespace scrivel::scrivel_codewords
