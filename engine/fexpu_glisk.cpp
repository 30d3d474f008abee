// The bond analysis of a refined phase: its keyword structure file (".ocf")
// with the refined values and their deviations, read back by the library,
// and the listing (".dis") of distances, angles and bond-valence sums.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_atom_mod.h"
#include "crystlib/otl_conf_calc.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_io_formats_files.h"
#include "crystlib/otl_string_util_numbers.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry_list.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/fexpu.h"
#include "engine/fexpu_glisk.h"

namespace engine::fexpu::bonds {

namespace tp = tessival_params;
namespace io = tessival_inout;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace cc = crystlib::configuration_calculations;
namespace gc = crystlib::geom_calculations;
namespace iof = crystlib::io_formats;
using crystlib::pad;
using crystlib::rtrim;

namespace {

// Turns a value and its deviation into one text through the library; the trailing blanks are
// trimmed so that callers can append to it or set it at a fixed column.
std::string std_text(float v, float s) {
  std::string t;
  crystlib::string_utilities::setnum_std(v, s, t);
  return rtrim(t);
}

// Deviation of the parameter that a code points to. A code of zero, a negative one or one above
// MAXS gives 0, so callers can pass any code without checking the index into SVALX first.
float sigma_of(int code) { return code > 0 && code <= tp::MAXS ? tp::SVALX(code) : 0.0f; }

// A text unit open on a temporary name beside the file, renamed into place
// when finished.
class listing_unit {
 public:
  // A unit that cannot be opened is marked -1, which turns line() into a no-op and makes finish()
  // return false. Callers therefore test unit() once instead of checking each write.
  explicit listing_unit(std::string name) : name_(std::move(name)), part_(name_ + ".part") {
    crystlib::string_utilities::get_logunit(unit_);
    if (unit_ > 0 && un::open_unit(unit_, un::native_path(part_), "replace", "asis", "write") != 0) unit_ = -1;
  }
  // Reached with the unit still open only when finish() was not called; the partial file is then
  // deleted and a file already standing under the final name is left as it was.
  ~listing_unit() {
    if (unit_ > 0 && un::is_connected(unit_)) un::close_unit(unit_, "delete");
  }
  int unit() const { return unit_; }
  void line(std::string_view s) const {
    if (unit_ > 0) un::write_record(unit_, s);
  }
  // Closes the unit and puts the file in place; false when it failed.
  bool finish() {
    if (unit_ <= 0) return false;
    un::close_unit(unit_);
    // Marks the unit as given up, so the destructor does not close it again and a second finish()
    // returns false.
    unit_ = -1;
    std::error_code ec;
    std::filesystem::rename(un::native_path(part_), un::native_path(name_), ec);
    return !ec;
  }

 private:
  std::string name_, part_;
  int unit_ = -1;
};

void run_listing(int lines_unit, std::string_view text) {
  // The run's listing may not be open; the text is then dropped.
  if (un::is_connected(lines_unit)) un::write_record(lines_unit, text);
}

}  // namespace

namespace {

// The records of the structure file of phase i; usable is false when the
// space group of the phase is unknown (the file then ends with a note).
std::vector<std::string> ocf_records(int i, bool& usable) {
  std::vector<std::string> r;
  // The atoms of all phases stand in one list, so those of phase i start after the atoms of the
  // phases before it. With 3 and 5 atoms in phases 1 and 2, the offset for phase 3 is 8 and its
  // first atom is number 9.
  int offset = 0;
  for (int j = 1; j < i; ++j) offset += tp::NATOM(j);
  r.emplace_back("!");
  r.push_back("Title  OCF-file generated from Tessival for phase: " + rtrim(tp::PHSNM(i)));
  r.emplace_back("!");
  std::string cell = "Cell  ";
  for (int k = 1; k <= 6; ++k) {
    const int c = tp::LPAR(i, 5 + k, 1);
    const float m = std::fabs(tp::APAR(i, 5 + k, 1));
    // The six cell parameters have their codes and multipliers in slots 6 to 11. The deviation is
    // divided by the root of the multiplier's size: 0.002 with a multiplier of -4 gives 0.001.
    // Without a positive code or with a zero multiplier it is 0, which also avoids a division by
    // zero.
    const float s = c > 0 && m > 0.0f ? sigma_of(c) / std::sqrt(m) : 0.0f;
    cell += " " + std_text(tp::SAVEC(i, k, 1), s);
  }
  r.push_back(cell);
  r.emplace_back("!");
  const std::string symb = rtrim(tp::Spgr(i).SPG_Symb);
  usable = symb.find("unknown") == std::string::npos;
  if (!usable) {
    r.emplace_back(" Space group unknown! Calculation impossible!");
    r.emplace_back(" In a future release the user-given symmetry operators will be used");
    return r;
  }
  r.push_back("SpGR  " + symb);
  r.emplace_back("!");
  const bool bvs = rtrim(tp::bvs(i)) == "BVS";
  if (tp::NATOM(i) > 0) {
    r.emplace_back("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    for (int j = 1; j <= tp::NATOM(i); ++j) {
      const int k = offset + j;
      std::string species = tp::NTYP(k);
      if (bvs) {
        // One species number covers both lists, cations first. With 2 cations, 1 and 2 select a
        // cation and 3 selects anion 1; a number outside both lists keeps the atom's own type.
        const int s = tp::sp_species(k);
        if (s >= 1 && s <= tp::N_cations(i)) species = tp::cations(i, s);
        else if (s - tp::N_cations(i) >= 1 && s - tp::N_cations(i) <= tp::N_SPE) species = tp::anions(i, s - tp::N_cations(i));
      }
      std::string b = "Atom " + pad(tp::ATEXT(k), 4) + " " + pad(species, 4);
      for (int s = 1; s <= 5; ++s) {
        // Values start at fixed offsets 12 apart: 15 for x, 27 for y, up to 63 for the occupancy.
        // The record is padded to the offset before each value is added.
        const size_t col = 15 + 12 * static_cast<size_t>(s - 1);
        b = pad(b.substr(0, std::min(b.size(), col)), col) + std_text(tp::XL(k, s), sigma_of(tp::LP(k, s)));
      }
      r.push_back(rtrim(b));
    }
    r.emplace_back("!");
  }
  r.emplace_back("!   Glisk instructions ");
  // The same test in glisk() decides whether the distance calculation is given output units, so
  // the two must be changed together.
  if (tp::JDIST(i) != 4) {
    r.emplace_back("DISTANCE ");
    r.emplace_back("RESTRAINTS ");
  }
  r.push_back(ff::write("(a,2f8.4)", {"DMAX ", tp::dis_max(i), tp::ang_max(i)}));
  r.push_back(ff::write("(a,f8.4)", {"TOL  ", tp::tolerance(i)}));
  return r;
}

}  // namespace

// Common stem of the phase's files: a run named "abc" gives "abc_2" for phase 2, to which glisk()
// adds ".ocf" and ".dis".
std::string base_name(int i) { return rtrim(io::FILENAM) + "_" + std::to_string(i); }

void glisk(int i) {
  const std::string base = base_name(i);
  bool usable = true;
  {
    // The inner block ends the life of the file object before the name is looked up again below.
    // The file is committed even for an unknown space group, so its note reaches the user although
    // the analysis stops.
    text_file f(base + ".ocf");
    for (const auto& l : ocf_records(i, usable)) f.text(l);
    f.commit();
  }
  if (!usable) return;
  // Within the end of run's batch of files the structure file is only
  // pending: the reader below looks for it by name in the folder, so it is
  // put in place first (else a run where no such file stood yet finds
  // none, and the analysis ends on "contains nothing").
  if (un::replacement_pending(un::native_path(base + ".ocf"))) (void)un::finish_replacements();

  crystlib::crystal_types::Cell_Type cell;
  crystlib::crystallographic_symmetry::group_symmetry_type spg;
  crystlib::atom_module::atom_set_type atoms;
  iof::file_lines_type lines;
  // The analysis works on what is read back, so its cell, atoms and deviations carry the rounding
  // of the text file. The raw lines are kept as well, to be echoed in the listing.
  iof::readn_set_xtal_structure_split(base + ".ocf", cell, spg, atoms, "OCF", std::nullopt, nullptr, &lines);
  if (iof::err_form) {
    const std::string m = rtrim(iof::err_mess_form);
    io::mess_cons(m);
    run_listing(7, "");
    run_listing(7, " => " + m);
    run_listing(7, " => PROGRAM GLISK finished in error!");
    run_listing(7, "");
    // The error state is global to the library module; it is cleared so that a call for another
    // phase does not begin with this failure.
    iof::init_err_form();
    return;
  }

  // Opened only after the structure has been read, so a failed read leaves an earlier listing of
  // this phase untouched.
  listing_unit dis(base + ".dis");
  const int lun = dis.unit();
  if (lun <= 0) {
    io::mess_cons(" => The file " + base + ".dis cannot be written");
    return;
  }
  for (const char* l :
       {"", "", "                      ==============================", "                      ====== PROGRAM GLISK ======",
        "                      ==============================",
        "    ***********************************************************************",
        "    * Distances, angles and Bond-Valence Sums from  *.ocf or *.cif files  *",
        "    ***********************************************************************", "",
        "                        (Version of March 2005, as part of Tessival)", "", "",
        " => Content of the Tessival generated OCF file: ", ""})
    dis.line(l);
  for (int k = 1; k <= lines.nlines; ++k) dis.line("         " + rtrim(lines.line(k)));
  crystlib::crystal_types::write_crystal_cell(cell, lun);
  crystlib::crystallographic_symmetry::write_spacegroup(spg, lun, "full");
  crystlib::atom_module::write_atom_list(atoms, std::nullopt, lun);

  const bool bvs = rtrim(tp::bvs(i)) == "BVS";
  cc::bvs_atom_set_type ac;
  // Ends the listing on an error in the bond-valence setup and still puts it in place, so the
  // message can be read there. The text is written before the error state is cleared, because m
  // may refer to the module's own message.
  auto fail = [&](const std::string& m) {
    dis.line(rtrim(m));
    dis.line("");
    dis.line(" => PROGRAM GLISK finished in error!");
    cc::deallocate_atoms_conf_list(ac);
    cc::init_err_conf();
    dis.finish();
  };
  // The setup runs in a fixed order: the list is sized, filled with the atoms, sorted into species
  // with the tolerance, then given its parameter table. A failure here ends the analysis before
  // any distance is calculated.
  if (bvs) {
    cc::init_err_conf();
    cc::allocate_atoms_conf_list(atoms.natoms, ac);
    for (int k = 1; k <= atoms.natoms; ++k) ac.Atom(k) = atoms.atom(k);
    cc::species_on_list(ac, spg.Multip, tp::tolerance(i));
    if (cc::err_conf) return fail(cc::err_mess_conf);
    cc::set_table_d0_b(ac);
    if (cc::err_conf) return fail(cc::err_mess_conf);
  }
  int lun_restraints = 0;
  crystlib::string_utilities::get_logunit(lun_restraints);
  gc::init_err_geom();
  // The calculation runs in both cases; with JDIST equal to 4 it gets no units to write to.
  if (tp::JDIST(i) != 4)
    gc::calc_dist_angle_sigma(tp::dis_max(i), tp::ang_max(i), cell, spg, atoms, lun, lun_restraints);
  else
    gc::calc_dist_angle_sigma(tp::dis_max(i), tp::ang_max(i), cell, spg, atoms);
  // Unlike a failed setup, a geometry error is only reported, and the bond-valence step below
  // still follows.
  if (gc::err_geom) {
    dis.line("");
    dis.line(gc::err_mess_geom);
    io::mess_cons(gc::err_mess_geom);
    gc::init_err_geom();
  }
  if (bvs) {
    cc::calc_bvs(ac, lun, std::nullopt, std::nullopt, base);
    if (cc::err_conf) {
      dis.line("");
      dis.line(cc::err_mess_conf);
      cc::init_err_conf();
    }
    cc::deallocate_atoms_conf_list(ac);
  }
  // The listing takes its final name only here, after every section has been written.
  if (!dis.finish()) io::mess_cons(" => The file " + base + ".dis cannot be written");
}

}  // namespace engine::fexpu::bonds
