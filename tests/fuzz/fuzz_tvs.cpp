// Fuzz target of the viewer's scene-file reader: any bytes as a scene file,
// read into a fresh scene (GL on the recorder) and written out again; what
// was written is read into a fresh scene once more and must write the same
// (its view the same rotation, to the rounding of the written angle and axis).
// Besides crashes, hangs and out-of-bounds accesses, it checks that nothing
// is stored beyond the reader's capacities and that the view stays a finite
// rotation.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_outputs.h"
#include "platform/gl/gl.h"
#include "platform/script/script.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_bond_tree.h"
#include "viewer/wotgl_io.h"
#include "viewer/wotgl_matom_tree.h"
#include "viewer/wotgl_metrix.h"
#include "viewer/wotgl_objects_definition.h"

using namespace viewer;

namespace {
void fresh_scene() {
  platform::gl::clear_recorded();
  platform::script::clear_log();
  wotgl_atom_tree::atom_list.clear();
  wotgl_atom_tree::main_atom_list.reset();
  wotgl_bond_tree::bond_list.clear();
  wotgl_bond_tree::main_bond_list.reset();
  wotgl_matom_tree::matom_list.clear();
  wotgl_matom_tree::main_matom_list.reset();
  wotgl_metrix::reset_frame();
  wotgl_objects_definition::reset_objects();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  static const bool ready = [] {
    platform::gl::install_recorder();
    platform::script::install();
    return true;
  }();
  (void)ready;
  fresh_scene();
  const std::string file = "/tmp/fuzz_tvs_" + std::to_string(::getpid()) + ".tvs";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  wotgl_quaternion::quaternion q{1, 0, 0, 0};
  wotgl_io::read_tvs_file(file, &q);
  namespace mt = wotgl_matom_tree;
  if (mt::current_k_list) check(mt::current_k_list->size() <= wotgl_io::max_k_vectors);
  if (mt::current_xsym_list) check(mt::current_xsym_list->size() <= wotgl_io::max_symm);
  if (mt::current_msym_list)
    for (const auto& row : *mt::current_msym_list) check(row.size() <= wotgl_io::max_msym);
  for (const auto& a : mt::matom_list) check(a.moment.size() <= wotgl_io::max_coefficients);
  for (float v : q) check(std::isfinite(v));
  // The scene written out reads back into a scene written the same.
  std::vector<std::string> written = wotgl_io::tvs_lines(q);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& l : written) out << l << '\n';
  }
  fresh_scene();
  wotgl_quaternion::quaternion q2{1, 0, 0, 0};
  wotgl_io::read_tvs_file(file, &q2);
  std::remove(file.c_str());
  // The view reads back as the same rotation, to the rounding of its angle
  // and axis (the angle is 2 arccos q0 in single precision, which takes a
  // turn of less than about 0.04 degrees for none: components within 5e-4);
  // the rest is compared as written with the first rotation.
  float off = 0, off_neg = 0;
  for (int i = 0; i < 4; ++i) off = std::max(off, std::fabs(q2[i] - q[i])), off_neg = std::max(off_neg, std::fabs(q2[i] + q[i]));
  if (std::min(off, off_neg) > 5e-4f) std::fprintf(stderr, "rotation read back off by %g\n", std::min(off, off_neg));
  check(std::min(off, off_neg) <= 5e-4f);
  std::vector<std::string> again = wotgl_io::tvs_lines(q);
  // The operators of a group without a symbol, written as generators, come
  // back as the same group in an order of its own: compared as sets.
  auto generators_sorted = [](std::vector<std::string>& lines) {
    auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("GENR ", 0) == 0; });
    auto last = std::find_if(first, lines.end(), [](const std::string& l) { return l.rfind("GENR ", 0) != 0; });
    std::sort(first, last);
  };
  generators_sorted(written);
  generators_sorted(again);
  if (again != written) fuzz_outputs::report_first_difference(written, again);
  check(again == written);
  return 0;
}
