// Fuzz target of the editor's imports: of a structure into a new model and
// of background points into a pattern. The first byte of an input chooses
// the kind of file (the keyword structure file, a CIF, a SHELX instruction
// file, a background-point file), the rest is the file, read as the editor
// reads it, boxes answered on the script backend of the kit. Besides crashes, hangs and sanitizer reports (float-cast overflow
// included), it checks that an import the editor takes gives a model it can
// save: at most its atoms, a cell of finite positive lengths and angles
// between 0 and 180 degrees, finite atom values, and a control file that
// the editor opens again with the same atoms, labels, species, coordinates,
// B and occupancy (or refuses, as its save
// does, operators outside their Laue class's family); and that background
// points are finite.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/otl_symmetry_build.h"
#include "editor/resources.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_import.h"
#include "editor/scrivel_par_win.h"
#include "editor/scrivel_refine.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "fuzz_check.h"
#include "fuzz_tool_run.h"
#include "platform/script/script.h"
#include "platform/winteracter/winteracter.h"

namespace si = scrivel::scrivel_initialize;
namespace tp = engine::tessival_params;

namespace {
// Whether the phase's symmetry is a group: the operators given as lines, or
// a symbol that builds one.
bool group_built() {
  namespace cs = crystlib::crystallographic_symmetry;
  if (tp::ISYM(1) == -1) return true;
  cs::group_symmetry_type g;
  cs::init_err_symm();
  cs::set_spacegroup(crystlib::trim(tp::SYMB(1)), g);
  const bool ok = !cs::Err_Symm && g.Multip > 0;
  cs::init_err_symm();
  return ok;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192) return 0;
  static const bool ready = [] {
    winteracter::set_resources(scrivel::resources());
    scrivel::scrivel_par_win::var_sep = "/";
    return true;
  }();
  (void)ready;
  fuzz_tool::scratch here("scrivel_import");
  const int kind = data[0] % 4;
  static const char* const names[] = {"f.str", "f.cif", "f.ins", "f.bgr"};
  fuzz_tool::write(names[kind], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (kind == 3) {
    std::vector<scrivel::scrivel_refinement::background_point> points;
    bool three = false;
    check(scrivel::scrivel_refinement::read_background_file("f.bgr", points, three));
    for (const auto& p : points) check(std::isfinite(p.pos) && std::isfinite(p.height) && std::isfinite(p.code));
    return 0;
  }
  platform::script::install(std::vector<std::string>(64, "ok"));
  engine::tessival_inout::FILENAM = "f";
  const bool took = kind == 0 ? si::read_asciifile("f.str") : kind == 1 ? si::read_ciffile() : si::read_shxfile();
  if (took) {
    const int natoms = tp::NATOM(1);
    check(tp::NATOM(1) >= 0 && tp::NATOM(1) <= si::max_import_atoms);
    for (int k = 1; k <= 3; ++k) {
      check(std::isfinite(tp::SAVEC(1, k, 1)) && tp::SAVEC(1, k, 1) > 0.0f);
      check(tp::SAVEC(1, k + 3, 1) > 0.0f && tp::SAVEC(1, k + 3, 1) < 180.0f);
    }
    for (int n = 1; n <= tp::NATOM(1); ++n)
      for (int k = 1; k <= 5; ++k) check(std::isfinite(tp::XL(n, k)));
    // Saved and opened again as the editor opens a control file, unless the
    // file gave no symmetry or the user was told that it builds no group
    // (the symbol or the operators are then the user's to give or mend,
    // and the editor's save says so).
    if (group_built()) {
      platform::script::clear_log();
      // The atoms as saved: the save gives atoms that share a site the
      // coordinates of the first of them.
      const bool saved = si::save_pcrfile();
      std::vector<std::array<float, 5>> x(static_cast<std::size_t>(natoms));
      std::vector<std::string> names(static_cast<std::size_t>(natoms));
      for (int n = 1; n <= natoms; ++n) {
        for (int k = 1; k <= 5; ++k) x[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(k - 1)] = tp::XL(n, k);
        names[static_cast<std::size_t>(n - 1)] = crystlib::trim(tp::ATEXT(n)) + " " + crystlib::trim(tp::NTYP(n));
      }
      if (saved && si::read_pcrfile()) {
        // The same atoms, their coordinates, B and occupancy as written (five
        // decimals, the last digit rounded; a long float's own precision).
        check(tp::NATOM(1) == natoms);
        for (int n = 1; n <= natoms; ++n) {
          check(names[static_cast<std::size_t>(n - 1)] == crystlib::trim(tp::ATEXT(n)) + " " + crystlib::trim(tp::NTYP(n)));
          for (int k = 1; k <= 5; ++k) {
            const float was = x[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(k - 1)];
            if (!(std::fabs(tp::XL(n, k) - was) <= 6.0e-6f + 1.0e-6f * std::fabs(was)))
              std::fprintf(stderr, "atom %d value %d: saved %.9g, read back %.9g\n", n, k, was, tp::XL(n, k));
            check(std::fabs(tp::XL(n, k) - was) <= 6.0e-6f + 1.0e-6f * std::fabs(was));
          }
        }
      } else {
        // Left for now: operators of a setting whose rotations lie outside
        // their Laue class's family as the reader orients it (a two-fold
        // along [1 2 0] of a hexagonal cell, say) are refused by the
        // reader's check of the operator lines, which the save runs. What
        // the editor said goes to the error stream with any other refusal.
        for (const std::string& l : platform::script::log()) std::fprintf(stderr, "%s\n", l.c_str());
        bool family = false;
        for (const std::string& l : platform::script::log())
          family = family || l.find("has no rotation of the phase's crystal family") != std::string::npos;
        check(family);
      }
    }
  }
  si::model_loaded = false;
  si::close_pcrfile();
  platform::script::uninstall();
  return 0;
}
