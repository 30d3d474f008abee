// Fuzz target of the viewer's scene-file reader: any bytes as a scene file,
// read into a fresh scene (GL on the recorder) and written out again.
// Besides crashes, hangs and out-of-bounds accesses, it checks that nothing
// is stored beyond the reader's capacities and that the view stays a finite
// rotation.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "platform/gl/gl.h"
#include "platform/script/script.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_bond_tree.h"
#include "viewer/wotgl_io.h"
#include "viewer/wotgl_matom_tree.h"
#include "viewer/wotgl_metrix.h"
#include "viewer/wotgl_objects_definition.h"

using namespace viewer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  static const bool ready = [] {
    platform::gl::install_recorder();
    platform::script::install();
    return true;
  }();
  (void)ready;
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
  const std::string file = "/tmp/fuzz_tvs_" + std::to_string(::getpid()) + ".tvs";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  wotgl_quaternion::quaternion q{1, 0, 0, 0};
  wotgl_io::read_tvs_file(file, &q);
  std::remove(file.c_str());
  namespace mt = wotgl_matom_tree;
  if (mt::current_k_list) check(mt::current_k_list->size() <= wotgl_io::max_k_vectors);
  if (mt::current_xsym_list) check(mt::current_xsym_list->size() <= wotgl_io::max_symm);
  if (mt::current_msym_list)
    for (const auto& row : *mt::current_msym_list) check(row.size() <= wotgl_io::max_msym);
  for (const auto& a : mt::matom_list) check(a.moment.size() <= wotgl_io::max_coefficients);
  for (float v : q) check(std::isfinite(v));
  wotgl_io::tvs_lines(q);
  return 0;
}
