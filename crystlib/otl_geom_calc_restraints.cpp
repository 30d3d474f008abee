// Module geom_calculations: the restraint file of the distance analysis with
// standard deviations (independent distances, angles, DFIX and AFIX lines).
#include "crystlib/otl_geom_calc_restraints.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/units.h"

namespace crystlib::geom_calculations {

namespace ff = fortran_format;
namespace cs = crystallographic_symmetry;

namespace {

// Appends a text directly after the last non-blank character, never beyond
// the length of a restraint text.
void append_trimmed(std::string& line, std::string_view text) {
  // The blanks at the end of line go first, so a symmetry code sticks to its label: "O2  " and
  // "_3" become "O2_3".
  line = cut(rtrim(line) + std::string(text), Len_Restraint_Text);
}

// Stores a new independent entry; past the capacity the entry is counted as
// lost and nothing stored is overwritten.
void store(std::vector<std::string>& list, int& count, int& lost, std::string text) {
  // The list is allocated at full length beforehand, so count, not the vector's size, tells how
  // many entries are in use.
  if (count >= Max_Restraints) {
    ++lost;
    return;
  }
  list[static_cast<std::size_t>(count)] = std::move(text);
  ++count;
}

}  // namespace

// Only the records in memory are dropped; a file on disk stays until the next successful close()
// replaces it.
void init_restraint_file() { restraint_file_records.clear(); }

// The group is held by reference and read again for every translation, so it must outlive this
// object.
restraint_lists::restraint_lists(int lun_cons, const cs::group_symmetry_type& spg)
    : spg_(spg),
      const_text_(Max_Restraints),
      dist_text_(Max_Restraints),
      angl_text_(Max_Restraints) {
  // With no unit active_ stays false, and the adding methods and close() then return without
  // effect.
  if (lun_cons <= 0) {
    set_err_geom(" => The restraint file " + std::string(Restraint_File_Name) + " cannot be written");
    return;
  }
  active_ = true;

  // Text gathers in section_ in memory; nothing reaches the disk before close().
  line(" FILE with lines for soft distance and angle constraints (restraints).");
  line(" It is intended to help editing PCR files with restraints by pasting, ");
  line(" after correcting the values as wished, to the appropriate lines.  ");
  line(" Lines with repeated identical distances have been excluded because symmetry ");
  line(" already force a hard constraint.");
  line(" Accidental coincidences have also been excluded, check that in list of distances! ");
  line("");
  line(" Warning! ");
  line(" Symmetry constrained angles have not been eliminated,");
  line(" this has to be performed by hand!");
  line("");

  const int nops = std::clamp(spg.Multip, 0, cs::Max_SymOps);
  // Element 0 is a filler, so that the 1-based operator numbers index the table directly.
  rot_num_.assign(static_cast<std::size_t>(nops) + 1, 0);
  for (int j = 1; j <= nops; ++j)
    rot_num_[static_cast<std::size_t>(j)] = spg.Hexa ? cs::searchop(spg.SymOp(j).Rot, 25, 36)
                                                     : cs::searchop(spg.SymOp(j).Rot, 1, 24);
}

restraint_lists::~restraint_lists() = default;

void restraint_lists::line(const std::string& text) { section_.push_back(text); }

void restraint_lists::lines(const std::vector<std::string>& records) {
  for (const std::string& r : records) line(r);
}

// The neighbour's symmetry code: "_" and the operator number, with "." and one
// digit per component (plus 5) for a lattice translation.
std::string restraint_lists::code(int slot) const {
  // The slot is not checked here: it must have been filled by add_distance before.
  const slot_info& s = slots_[static_cast<std::size_t>(slot)];
  std::string c;
  cs::write_symtrans_code(s.op, s.t, c);
  // The identity without translation gets its code too, so that every label
  // of an AFIX line is followed by one.
  if (c.empty() && s.op > 0) c = "_" + std::to_string(s.op);
  return rtrim(c);
}

// Full translation of the neighbour's operator, its own part plus the lattice part: Tr =
// (0.5,0,0.5) with t = (0,-1,0) gives (0.5,-1,0.5). An operator number out of range leaves t
// alone.
vec3f restraint_lists::total_translation(int slot) const {
  const slot_info& s = slots_[static_cast<std::size_t>(slot)];
  if (s.op < 1 || s.op > cs::Max_SymOps) return s.t;
  return spg_.SymOp(s.op).Tr + s.t;
}

int restraint_lists::rotation_number(int slot) const {
  const int op = slots_[static_cast<std::size_t>(slot)].op;
  // 0 stands for an operator that has no entry in the table.
  return op >= 1 && op < static_cast<int>(rot_num_.size()) ? rot_num_[static_cast<std::size_t>(op)] : 0;
}

void restraint_lists::add_distance(int slot, std::string_view lab_i, std::string_view lab_k, int op, const vec3f& t,
                                   float d, float sd) {
  if (!active() || slot < 1) return;
  if (static_cast<int>(slots_.size()) <= slot) slots_.resize(static_cast<std::size_t>(slot) + 1);
  // The slot is filled before the test for repeats, because add_angle needs the operator and
  // translation of every neighbour, also of one whose distance is not kept. Slots of the previous
  // central atom stay until overwritten, so the distances of an atom must be added before its
  // angles.
  slots_[static_cast<std::size_t>(slot)] = {op, t};

  const vec3f tt = total_translation(slot);
  // The labels take columns 1-4 and 7-10, and distance and deviation start at column 51
  // (4+2+4+5+30+5 = 50 before them). The comparison below cuts the row at these columns, so the
  // format and the column numbers must change together; the padding makes column 132 exist.
  const std::string row = pad(ff::write("(a4,2x,a4,i5,3f10.5,5x,2f7.4)",
                                        {ff::out_item::text(lab_i, 4), ff::out_item::text(lab_k, 4),
                                         rotation_number(slot), tt(1), tt(2), tt(3), d, sd}),
                              Len_Restraint_Text);
  // A repeat: the same two labels (first four characters, either order) with
  // the same distance and deviation text.
  auto part = [](const std::string& s, int from, int to) { return s.substr(from - 1, to - from + 1); };
  for (int m = 0; m < n_dist_; ++m) {
    const std::string& c = const_text_[static_cast<std::size_t>(m)];
    const bool same = part(row, 1, 4) == part(c, 1, 4) && part(row, 7, 10) == part(c, 7, 10);
    const bool swapped = part(row, 1, 4) == part(c, 7, 10) && part(row, 7, 10) == part(c, 1, 4);
    // The comparison is made on the printed text, so distances that agree to four decimals count
    // as equal. Rotation number and translation are not compared.
    if ((same || swapped) && part(row, 51, 132) == part(c, 51, 132)) return;
  }
  std::string dfix = ff::write("(a,2f9.5,a)", {"DFIX ", d, sd, "  " + rtrim(lab_i) + "  " + rtrim(lab_k)});
  append_trimmed(dfix, code(slot));
  const int before = n_dist_;
  store(const_text_, n_dist_, lost_dist_, row);
  // The DFIX line goes to the same index as its table row, and only if that row was stored;
  // n_dist_ thus counts both lists.
  if (n_dist_ > before) dist_text_[static_cast<std::size_t>(n_dist_ - 1)] = dfix;
}

void restraint_lists::begin_angles(std::string_view lab_i) {
  if (!active()) return;
  line(ff::write("(a,a)", {"=> Help for possible angle restraints around atom ", ff::out_item::text(lab_i, 10)}));
}

void restraint_lists::add_angle(std::string_view lab_i, int slot_j, std::string_view dlab_j, int slot_k,
                                std::string_view dlab_k, float theta, float sigma) {
  // An angle whose slots were never filled is dropped silently.
  if (!active() || slot_j < 1 || slot_k < 1 || slot_j >= static_cast<int>(slots_.size()) ||
      slot_k >= static_cast<int>(slots_.size()))
    return;
  const vec3f tj = total_translation(slot_j), tk = total_translation(slot_k);
  // The table row goes to the section at once, before the test for repeats. The table therefore
  // shows every angle accepted here, while the AFIX list keeps one of each kind, and it stands
  // ahead of the distance lists written by close().
  line(ff::write("(3(a4,1x),i3,i4,1x,3f8.4,1x,3f8.4,2f7.2)",
                 {ff::out_item::text(lab_i, 4), ff::out_item::text(dlab_j, 4), ff::out_item::text(dlab_k, 4),
                  rotation_number(slot_j), rotation_number(slot_k), tj(1), tj(2), tj(3), tk(1), tk(2), tk(3), theta,
                  sigma}));

  std::string afix = ff::write("(a,2f9.3,a)", {"AFIX ", theta, sigma, "  " + rtrim(lab_i) + " " + rtrim(dlab_j)});
  // Each code is appended right after its own label, which gives an ending such as "Fe1 O1_2
  // O2_3".
  append_trimmed(afix, code(slot_j) + " " + rtrim(dlab_k));
  append_trimmed(afix, code(slot_k));

  // A repeat: the same text up to the first symmetry code (angle, deviation,
  // central atom and first neighbour).
  const std::size_t us = afix.find('_');
  // The "_" itself belongs to the compared part, so "O1_" does not match "O12_". The second
  // neighbour lies beyond it: lines ending in "Fe1 O1_2 O2_3" and "Fe1 O1_4 O3_1" are repeats if
  // angle and deviation print alike.
  const std::size_t p = us == std::string::npos ? afix.size() : us + 1;
  for (int m = 0; m < n_angl_; ++m) {
    // Stored texts may be shorter than p, hence the padding on both sides.
    const std::string s = pad(angl_text_[static_cast<std::size_t>(m)], p);
    if (s.compare(0, p, pad(afix, p), 0, p) == 0) return;
  }
  store(angl_text_, n_angl_, lost_angl_, afix);
}

void restraint_lists::close() {
  if (!active()) return;
  // Formats the items and adds the resulting records to the section, not to the file.
  auto w = [&](std::string_view fmt, ff::out_list items) { lines(ff::write_records(fmt, items)); };
  w("(/,a,i5)", {"=> Total number of independent distances: ", n_dist_});
  w("(a,/)", {"   List of possible restraints: "});
  w("(a)", {" At1   At2  ITnum     T1        T2        T3          DIST   SIGMA"});
  for (int m = 0; m < n_dist_; ++m)
    w("(2x,a)", {ff::out_item::text(const_text_[static_cast<std::size_t>(m)], Len_Restraint_Text)});
  w("(/,a)", {"   ========================================= "});
  w("(a)", {"   List of possible restraints in OCF format "});
  w("(a,/)", {"   ========================================= "});
  w("(/,a,i5)", {"=> Total number of independent distance restraints: ", n_dist_});
  for (int m = 0; m < n_dist_; ++m)
    w("(a)", {ff::out_item::text(dist_text_[static_cast<std::size_t>(m)], Len_Restraint_Text)});
  if (lost_dist_ > 0)
    w("(a,i6,a,i4,a)", {"=> Warning! ", lost_dist_, " further independent distances found: only the first", Max_Restraints,
                        " are listed"});
  w("(/,a,i5)", {"=> Total number of possible angle restraints: ", n_angl_});
  for (int m = 0; m < n_angl_; ++m)
    w("(a)", {ff::out_item::text(angl_text_[static_cast<std::size_t>(m)], Len_Restraint_Text)});
  if (lost_angl_ > 0)
    w("(a,i6,a,i4,a)", {"=> Warning! ", lost_angl_, " further angle restraints found: only the first", Max_Restraints,
                        " are listed"});

  // Cleared before the writing, so a second close() does nothing, even after a failed write.
  active_ = false;
  // The file holds the sections of the analyses that came before in this
  // run, then this one; it replaces the old file only once wholly written.
  std::vector<std::string> file = restraint_file_records;
  // The earlier sections are copied rather than extended in place, so that a failed write leaves
  // restraint_file_records as it was.
  file.insert(file.end(), section_.begin(), section_.end());
  if (units::write_file_replacing(Restraint_File_Name, file) != units::iostat_ok) {
    set_err_geom(" => The restraint file " + std::string(Restraint_File_Name) + " cannot be written");
    return;
  }
  // Only a section that reached the disk is carried into the next file of the run.
  restraint_file_records.insert(restraint_file_records.end(), section_.begin(), section_.end());
  // The file is already in place at this point; the error only reports that its lists are cut at
  // Max_Restraints entries.
  if (lost_dist_ > 0 || lost_angl_ > 0) {
    set_err_geom(" => More restraints than the restraint file lists (500 distances, 500 angles): see its totals");
  }
}

}  // namespace crystlib::geom_calculations
