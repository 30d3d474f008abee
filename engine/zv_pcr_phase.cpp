// read_phcond and read_symmetry: the head of a phase block of the control
// file (name, command lines, phase flags, contributions to the patterns,
// bond-valence lines, space-group line) and the symmetry of the phase (the
// group built from its symbol, or its operator lines with their magnetic and
// displacement matrices or basis functions).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/peak_shapes.h"
#include "engine/zv_pcr.h"

namespace engine::read_pcr_mod {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
namespace cs = crystlib::crystallographic_symmetry;
using namespace engine::tessival_params;
using namespace detail;
using crystlib::mat3i;
using crystlib::vec3f;

namespace detail {

// The number is right-justified in three columns, so phase 2 gives two blanks and a 2. Several
// messages append it directly after the word "phase" and rely on this padding for the gap.
std::string phase_text(int n) { return ff::write("(i3)", {n}); }

// Loads the next data line by the template, then checks that it holds the needed count of values,
// then stores them. A needed count of zero or less skips the middle check, and a failure at one
// step leaves the later ones undone.
bool read_line(std::string_view tmpl, std::span<const ff::in_item> items, int needed) {
  if (!data_line(tmpl)) return false;
  if (needed > 0 && !line_holds(needed)) return false;
  return take_items(items);
}

// Fills the places in order, asking each line for exactly what is still due: 90 places at 40 per
// line take lines of 40, 40 and 10. An empty list reads no line and succeeds. per_line must be
// positive, since got advances by it.
bool read_int_lines(std::span<int* const> places, int per_line) {
  std::size_t got = 0;
  while (got < places.size()) {
    const std::size_t want = std::min<std::size_t>(places.size() - got, static_cast<std::size_t>(per_line));
    if (!data_line(std::string(want, 'i'))) return false;
    std::vector<ff::in_item> items;
    for (std::size_t k = 0; k < want; ++k) items.emplace_back(*places[got + k]);
    if (!take_items(std::span<const ff::in_item>(items))) return false;
    got += want;
  }
  return true;
}

// Reads three lines, each a row of the cell matrix followed by one component of the origin shift,
// when JDIST is 2 or -2. For other values the identity and zero shift set by read_phcond stay in
// force.
bool read_cell_transformation(int n) {
  // The mark left by read_phcond is taken off before the JDIST test, so it goes even when the
  // phase has no transformation lines.
  if (cell_lines_phase == n) cell_lines_phase = 0;
  if (std::abs(JDIST(n)) != 2) return true;
  for (int r = 1; r <= 3; ++r) {
    if (!data_items("ffff", {Rot_cell(n, r, 1), Rot_cell(n, r, 2), Rot_cell(n, r, 3), T_cell(n, r)})) return false;
  }
  return true;
}

}  // namespace detail

namespace {

// Error of the phase block on the line just read.
void phase_error(std::initializer_list<std::string_view> lines) { set_pcr_error(lines, aLine, su::scan_line_count); }

// Error on a line read whole (not through the line reader).
void whole_line_error(std::initializer_list<std::string_view> lines, const std::string& line) {
  set_pcr_error(lines, line, su::scan_line_count);
}

// substr shortens itself at the end of the text, so a text shorter than the prefix compares
// unequal instead of failing.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A line of the file as it stands, tabs expanded, without trailing blanks;
// counted in the line reader's counter.
int read_raw(std::string& line) {
  const int ios = crystlib::units::read_record(pcr_unit, line);
  if (ios != 0) {
    line.clear();
    return ios;
  }
  ++su::scan_line_count;
  std::string t;
  for (char c : line) {
    // A tab fills up to the next multiple of eight columns: with 3 characters so far it adds 5
    // blanks, with 8 it adds 8. The width is measured on the expanded text, so earlier tabs on the
    // line count correctly.
    if (c == '\t')
      t.append(8 - t.size() % 8, ' ');
    else if (c != '\r')
      t.push_back(c);
  }
  line = crystlib::rtrim(t);
  return 0;
}

// One command line of the phase: its keywords.
bool interpret_command(int n, const std::string& text, int set_number) {
  // The upper-case copy serves only for finding keywords; positions found in it are applied to the
  // original text, so both must have the same length. The first keyword matched decides the line,
  // in the order layer keys, EFF_MOMENT, MAGDOM.
  const std::string up = su::u_case(text);
  const std::string ph = phase_text(n);
  static constexpr const char* layer_keys[] = {"LAYER_A", "LAYER_B", "LAYER_C"};
  for (int k = 0; k < 3; ++k) {
    const auto pos = up.find(layer_keys[k]);
    if (pos == std::string::npos) continue;
    LAYERT(n) = k + 1;
    int order = 0;
    // The three layer keys are seven characters long, so the supercell order is read from whatever
    // follows that width. The key's place in the list gives LAYERT: LAYER_B stores 2.
    if (!free_read(std::string_view(text).substr(pos + 7), {order})) {
      whole_line_error({" Error reading the order of the supercell in layered structure. Phase: " + ph}, text);
      return false;
    }
    LAY_subcell(n) = order;
    return true;
  }
  if (up.find("EFF_MOMENT") != std::string::npos) {
    EFF_MOM(n) = 1;
    return true;
  }
  const auto pos = up.find("MAGDOM");
  // A line with none of the keywords is accepted and has no further effect. So is a MAGDOM line
  // when the set number lies past the store, which leaves MagDom_set of this phase at 0.
  if (pos == std::string::npos || set_number > N_MAGDOM_SETS) return true;
  magdom_set_type& set = MagDom(set_number);
  // Tested before the count is raised, so nd never goes past the store and can index it directly
  // below.
  if (set.nd >= N_MAGDOM) {
    std::string line = text;
    return capacity_error("magnetic domains of a phase", set.nd + 1, N_MAGDOM, line, su::scan_line_count);
  }
  MagDom_set(n) = set_number;
  const int nd = ++set.nd;
  const auto colon = text.find(':');
  // Skips the six letters of MAGDOM and one separator. In "MAGDOM x,y,z : 0.5" the operator starts
  // at position 7 and the colon is at 13, so six characters go to the operator reader.
  const std::size_t first = pos + 7;
  if (colon == std::string::npos || colon <= first) {
    whole_line_error({" Error reading population of magnetic domains. Phase: " + ph}, text);
    return false;
  }
  mat3i m{};
  float phase = 0.0f;
  cs::read_msymm(std::string_view(text).substr(first, std::min<std::size_t>(colon - first, 30)), m, phase);
  if (cs::Err_Symm) {
    whole_line_error({" Error reading the magnetic operator of a MAGDOM line. Phase: " + ph, " " + cs::Err_Mess_Symm},
                     text);
    // The symmetry library keeps its error in shared state. It is cleared once its text has been
    // copied into the message, or a later check would take it for a new failure.
    cs::init_err_symm();
    return false;
  }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) set.dmat(i, j, nd) = m(i, j);
  // The flag belongs to the whole set and is not lowered again within the block, so the line that
  // raises it and the lines after it must carry four numbers (two populations, then their two
  // codes) instead of two.
  if (phase > 0.001f) set.chir = true;
  const std::string rest = text.substr(colon + 1);
  const bool ok = set.chir ? free_read(rest, {set.pop(1, nd), set.pop(2, nd), set.cpop(1, nd), set.cpop(2, nd)})
                           : free_read(rest, {set.pop(1, nd), set.cpop(1, nd)});
  if (!ok) {
    whole_line_error({" Error reading population of magnetic domains. Phase: " + ph}, text);
    return false;
  }
  return true;
}

// Reads the name, then looks at the next line that is not a comment to see whether a command block
// begins there. The block is optional, and its lines are both stored in CMD_TEXT and interpreted
// as they come.
bool read_name_and_commands(int n) {
  const std::string ph = phase_text(n);
  std::string line;
  if (read_noncomment(line, len_PHSNM) != 0) {
    whole_line_error({" Error reading the phase name in PCR file. Phase: " + ph}, "");
    return false;
  }
  PHSNM(n) = line;
  for (;;) {
    if (read_whole(line, len_CMD_TEXT) != 0) {
      whole_line_error({" Error reading the command lines of Phase: " + ph}, "");
      return false;
    }
    // An empty line ends the skipping too; it does not start with COMMANDS, so it is handed back
    // below.
    if (line.empty() || (line[0] != '!' && line[0] != '#')) break;
  }
  if (!starts_with(su::u_case(line), "COMMANDS")) {
    // The line belongs to what follows the name, so it is returned to the reader for
    // read_flag_lines to find.
    step_back();
    return true;
  }
  // The domain set this phase would take: the one after the last earlier
  // phase's set.
  int set_number = 1;
  // Searching backwards stops at the nearest phase that took a set. If phase 1 took set 1 and
  // phase 2 none, phase 3 would take set 2.
  for (int p = n - 1; p >= 1; --p) {
    if (MagDom_set(p) > 0) {
      set_number = MagDom_set(p) + 1;
      break;
    }
  }
  if (set_number <= N_MAGDOM_SETS) {
    // interpret_command appends domains by raising nd, so the set must start empty or entries left
    // from an earlier reading would be counted with the new ones.
    MagDom(set_number).nd = 0;
    MagDom(set_number).chir = false;
  }
  int count = 0;
  for (;;) {
    if (read_raw(line) != 0) {
      whole_line_error({" End of the control file within the command lines of Phase: " + ph,
                        " The command block ends with a line \"END COMMANDS\""},
                       "");
      return false;
    }
    if (starts_with(su::u_case(crystlib::trim(line)), "END")) break;
    ++count;
    // Beyond 20 lines the block is only counted up to its END line; the error is raised after the
    // loop, once the total is known to exceed the limit.
    if (count > 20) continue;
    // The interpreter gets the shortened copy, so a keyword or number beyond len_CMD_TEXT
    // characters has no effect.
    CMD_TEXT(count, n) = crystlib::cut(line, len_CMD_TEXT);
    if (!interpret_command(n, CMD_TEXT(count, n), set_number)) return false;
  }
  if (count > 20) {
    whole_line_error({" Too many command lines for Phase: " + ph + " # limited to: " + ff::write("(i3)", {20})},
                     line);
    return false;
  }
  N_CMD(n) = count;
  return true;
}

// A phase's profile number in pattern i: 0 (the pattern's) or a shape the
// engine computes; any other would make the phase's profile lines read with
// the layout of another shape.
bool known_phase_shape(int n, int i, const std::string& line, int number) {
  if (peak_shapes::find(NPRO(n, i)) != nullptr) return true;
  set_pcr_error({" Unknown peak shape (Npr) of phase " + phase_text(n) + " in pattern " + ff::write("(i3)", {i}) +
                     ":" + ff::write("(i6)", {NPRO(n, i)}),
                 " Known shapes: " + peak_shapes::allowed_text()},
                line, number);
  return false;
}

// Reads the flag line in one of two layouts, checks its counts against the stores, reads the
// optional extra flags and the pattern contributions, and last replaces zeros by defaults. The
// checks use the values as written, so they must come before the defaults and before the sign of
// NVK is removed.
bool read_flag_lines(int n) {
  const bool single = N_PATT == 1 && S_format;
  // One column serves two purposes: it counts moment constraints or angle constraints depending on
  // JBT, so it is held here until that choice is made further down.
  int third = 0;
  if (single) {
    if (!data_items("iiifffiiiiifiii", {NATOM(n), NDIC(n), third, PREF(n, 1, 1, 1), PREF(n, 2, 1, 1),
                                        PREF(n, 3, 1, 1), JBT(n), IRF(n, 1), ISYM(n), ISTR(n), IFURT(n), ATZ(n),
                                        NVK(n), NPRO(n, 1), IMORE(n)}))
      return false;
  } else {
    if (!data_items("iiiiiiifii",
                    {NATOM(n), NDIC(n), third, JBT(n), ISYM(n), ISTR(n), IFURT(n), ATZ(n), NVK(n), IMORE(n)}))
      return false;
  }
  const std::string flag_line = aLine;
  const int flag_number = su::scan_line_count;
  // In the single-pattern layout the profile number stands on this line. In the other layout it is
  // tested with each contribution line instead.
  if (single && ICRYG == 0 && !known_phase_shape(n, 1, flag_line, flag_number)) return false;
  // The atoms of the phase follow those of the earlier phases in one store.
  int offset = 0;
  // With 10 and 5 atoms in the first two phases, a third phase of 8 needs 23 places in the store.
  for (int p = 1; p < n; ++p) offset += NATOM(p);
  // Must precede the limits below: a negative count would pass them, and would also lower the
  // offset of the phases that follow.
  if (NATOM(n) < 0 || NDIC(n) < 0 || third < 0) {
    set_pcr_error({" The numbers of atoms and of soft constraints of a phase cannot be negative. Phase: " +
                   phase_text(n)},
                  flag_line, flag_number);
    return false;
  }
  if (offset + NATOM(n) > NATS) return capacity_error("atoms of all phases", offset + NATOM(n), NATS, flag_line, flag_number);
  if (NDIC(n) > NCONST) return capacity_error("distance constraints", NDIC(n), NCONST, flag_line, flag_number);
  if (third > NCONST) return capacity_error("angle or moment constraints", third, NCONST, flag_line, flag_number);
  // Each propagation vector may be held with its opposite.
  // (Counted in a wider integer: twice a count near the int limit.)
  const long long vectors = std::abs(static_cast<long long>(NVK(n))) * (NVK(n) < 0 ? 2 : 1);
  // NVK of -3 counts as 6 vectors and NVK of 3 as 3.
  if (vectors > N_EQ)
    return capacity_error("propagation vectors", vectors, N_EQ, flag_line, flag_number);
  if (single) {
    // Gives the job type of the pattern first, because the optional line that may replace it is
    // read only when IMORE is not 0.
    JTYP(n, 1) = JOBTYP(1);
    if (IMORE(n) != 0) {
      if (!data_items("iiiiiiffffiiii", {JVIEW(n), JDIST(n), JHELIX(n), JSOL(n), JMOM(n), JTER(n), BRINL(n, 1),
                                         RMUA(n, 1), RMUB(n, 1), RMUC(n, 1), JTYP(n, 1), Nref_sp(n, 1),
                                         ph_shift(n, 1), N_domains(n)}))
        return false;
      if (N_domains(n) != 0) DOMAINS = true;
    }
    JCONTR(n, 1) = 1;
  } else {
    if (IMORE(n) != 0) {
      if (!data_items("iiiiiii", {JVIEW(n), JDIST(n), JHELIX(n), JSOL(n), JMOM(n), JTER(n), N_domains(n)}))
        return false;
      if (N_domains(n) != 0) DOMAINS = true;
    }
    // The contribution flags: up to 40 patterns on a line, the rest on the
    // lines that follow.
    std::vector<int*> flags;
    for (int i = 1; i <= N_PATT; ++i) {
      JCONTR(n, i) = 0;
      flags.push_back(&JCONTR(n, i));
    }
    if (!read_int_lines(flags, 40)) return false;
    for (int i = 1; i <= N_PATT; ++i) {
      // A pattern the phase does not contribute to has no lines in the file, so nothing may be
      // read for it; one read here would take the lines of the next pattern. A contributing
      // pattern has two lines, flags first and then reals.
      if (JCONTR(n, i) == 0) continue;
      if (!data_items("iiiii", {IRF(n, i), NPRO(n, i), JTYP(n, i), Nref_sp(n, i), ph_shift(n, i)})) return false;
      if (ICRYG == 0 && !known_phase_shape(n, i, aLine, su::scan_line_count)) return false;
      if (!data_items("fffffff", {PREF(n, 1, 1, i), PREF(n, 2, 1, i), PREF(n, 3, 1, i), BRINL(n, i), RMUA(n, i),
                                  RMUB(n, i), RMUC(n, i)}))
        return false;
    }
  }
  if (N_domains(n) < 0 || N_domains(n) > N_MAGDOM)
    return capacity_error("domains of a phase", N_domains(n), N_MAGDOM, aLine, su::scan_line_count);
  for (int i = 1; i <= N_PATT; ++i) {
    // Negative values are brought to 0, for the patterns without a contribution as well.
    if (Nref_sp(n, i) < 0) Nref_sp(n, i) = 0;
  }
  // With JBT at 1 or 5, of either sign, the held count becomes NMAGC, otherwise NANGC. The other
  // one is zeroed so that a single kind is active in the phase.
  const int jbt = std::abs(JBT(n));
  if (jbt != 1 && jbt != 5) {
    NANGC(n) = third;
    NMAGC(n) = 0;
  } else {
    NMAGC(n) = third;
    NANGC(n) = 0;
  }
  for (int i = 1; i <= N_PATT; ++i) {
    // Looks at IRF as it was read, before the next statement may force it to 4. With ICRYG at 1
    // and IRF at 0, IRF becomes 4 but ICRY is not raised here, while the tests further down do see
    // the 4.
    if (std::abs(IRF(n, i)) == 4 || ICRYG == 4) ICRY = 1;
    if (std::abs(IRF(n, i)) != 4 && ICRYG != 0 && ICRYG != 4) IRF(n, i) = 4;
    // A preferred direction whose components are practically all zero has no meaning as a
    // direction, so it becomes 0 0 1.
    if (std::fabs(PREF(n, 1, 1, i)) + std::fabs(PREF(n, 2, 1, i)) + std::fabs(PREF(n, 3, 1, i)) < 0.01f)
      PREF(n, 3, 1, i) = 1.0f;
    // Has to stand before the next statement, which may set JSOL to 0 and so hide the condition
    // tested here.
    if (JSOL(n) == 1 && IRF(n, i) == 1) JFOU(i) = 0;
    if (std::abs(IRF(n, i)) == 4 || ICRYG == 4) JSOL(n) = 0;
    if (std::abs(IRF(n, i)) == 4 && RMUA(n, i) < 1.0e-5f) RMUA(n, i) = 1.0f;
    // Zero and negative values become 1, as does a positive one under the threshold.
    if (BRINL(n, i) < 1.0e-15f) BRINL(n, i) = 1.0f;
    if (NPRO(n, i) == 0) NPRO(n, i) = NPROF(i);
    // A zero is replaced only when IMORE is 0, so in a phase with the extra flags a job type of 0
    // is kept as a deliberate value.
    if (JTYP(n, i) == 0 && IMORE(n) == 0) JTYP(n, i) = JOBTYP(i);
  }
  if (NDIC(n) != 0 || NMAGC(n) != 0 || NANGC(n) != 0) SLCONS = true;
  GENK(n) = "N";
  // The sign is moved into GENK: -2 becomes 2 vectors with "Y". Later code can then use NVK
  // directly as a count.
  if (NVK(n) < 0) {
    GENK(n) = "Y";
    NVK(n) = -NVK(n);
  }
  return true;
}

// The lines exist only when IMORE is not 0 and JDIST is 3 or 4. The distance and angle limits come
// first; a keyword other than BVS ends the block there with success, and no ion counts are read.
bool read_bond_valence(int n) {
  if (IMORE(n) == 0 || (JDIST(n) != 3 && JDIST(n) != 4)) return true;
  if (!data_line("ff3")) return false;
  if (!take_items({dis_max(n), ang_max(n), ff::in_item::text(bvs(n), 3)})) return false;
  su::ucase(bvs(n));
  if (crystlib::rtrim(bvs(n)) != "BVS") return true;
  if (!data_items("iif", {N_cations(n), N_anions(n), tolerance(n)})) return false;
  if (N_cations(n) > N_SPE) return capacity_error("cations", N_cations(n), N_SPE, aLine, su::scan_line_count);
  if (N_anions(n) > N_SPE) return capacity_error("anions", N_anions(n), N_SPE, aLine, su::scan_line_count);
  // Cations come first, then anions. A name line is consumed for each kind even when its count is
  // zero or negative, so the file must hold both lines.
  for (int kind = 0; kind < 2; ++kind) {
    const int count = kind == 0 ? N_cations(n) : N_anions(n);
    if (!data_line("4444444444444444")) return false;
    std::vector<ff::in_item> items;
    for (int k = 1; k <= std::max(count, 0); ++k)
      items.push_back(ff::in_item::text(kind == 0 ? cations(n, k) : anions(n, k), 4));
    if (!take_items(std::span<const ff::in_item>(items))) return false;
  }
  return true;
}

// Splits the line into the symbol, from the first 20 columns, and the text behind it, which may
// mark a magnetic group. The group is built here only when ISYM is 0; otherwise read_symmetry
// builds it after the operator lines are read.
bool read_space_group_line(int n) {
  if (!data_line("999999999999")) {
    su::iErr_fmt = 100;
    // The message store is taken to hold five lines, so the text is added only while there is
    // room; the error code is set in either case.
    if (su::Mess_FindFMT.nlines < 5) {
      ++su::Mess_FindFMT.nlines;
      su::Mess_FindFMT.txt(su::Mess_FindFMT.nlines) =
          "  Error reading the space group symbol of phase " + ff::write("(i2)", {n});
    }
    return false;
  }
  std::string symb = crystlib::substr1(aLine, 1, 20);
  const std::string after = crystlib::substr1(aLine, 21, 30);
  // Text from a "<" onwards is dropped, so "P m -3 m  <-- note" leaves "P m -3 m".
  if (const auto lt = symb.find('<'); lt != std::string::npos) symb.erase(lt);
  symb = crystlib::trim(symb);
  std::string packed;
  for (char c : symb) {
    // Runs of blanks shrink to one, so "P  6/m" is stored as "P 6/m".
    if (c == ' ' && !packed.empty() && packed.back() == ' ') continue;
    packed.push_back(c);
  }
  SYMB(n) = packed;
  const int jbt = std::abs(JBT(n));
  if (jbt == 2) {
    IASG = 1;
    if (IDUM == 0) IDUM = 1;
  }
  // Reset for each phase. The value 1 later makes read_symmetry read a time reversal for each
  // operator kept, so it must not survive from an earlier reading.
  MAG_GRP(n) = 0;
  if (jbt == 10 || jbt == 15) {
    // The search is case-sensitive, and the word has to begin within the first eight characters of
    // the field.
    const auto m = after.find("Mag");
    if (m != std::string::npos && m < 8) MAG_GRP(n) = 1;
  }
  if (ISYM(n) != 0) {
    SYMB_TYP(n) = 2;
    return true;
  }
  std::string mode;
  if (su::u_case(SYMB(n).substr(0, 4)) == "HALL") {
    SYMB_TYP(n) = 1;
    // The leading word is removed because the builder is told about the notation through the mode
    // argument and gets the bare symbol.
    SYMB(n) = crystlib::trim(crystlib::substr1(SYMB(n), 5, 20));
    mode = "HAL";
  } else {
    SYMB_TYP(n) = 0;
  }
  // set_spacegroup starts from an empty record itself.
  cs::init_err_symm();
  if (mode.empty())
    cs::set_spacegroup(SYMB(n), Spgr(n));
  else
    cs::set_spacegroup(SYMB(n), Spgr(n), std::nullopt, std::nullopt, mode);
  if (cs::Err_Symm || Spgr(n).NumOps < 1) {
    phase_error({" The space group of phase" + phase_text(n) + " cannot be built from the symbol \"" + SYMB(n) + "\"",
                 " " + cs::Err_Mess_Symm});
    cs::init_err_symm();
    return false;
  }
  // A provisional count: read_symmetry replaces it by the number of operators it enters in the
  // table.
  MLTG(n) = Spgr(n).NumOps;
  return true;
}

// -------------------------------------------------------------- symmetry

// An operator that entered the phase's operator table, with the matrices read
// with it (displacement and magnetic, each as its entry and phase) and its
// basis functions (real and imaginary parts, representation by
// representation, three components per function).
struct accepted_op {
  // Signed reference number of the rotation from searchop. The sign matters: negative ones are
  // left out when a centric group comes from its symbol.
  int ivec = 0;
  vec3f t{};
  std::vector<std::pair<int, float>> dep, mag;
  // Flat lists: the values of one representation take 3 times nbas places and follow those of the
  // one before. basi stays empty when the functions are purely real.
  std::vector<float> basr, basi;
};

void append_text(int n, int& nlines, const std::string& line) {
  // Lines beyond the store are counted but not kept; the caller refuses the
  // phase before that can happen.
  ++nlines;
  if (nlines <= PAGE_TEXT.size(2)) PAGE_TEXT(n, nlines) = crystlib::cut(line, len_PAGE_TEXT);
}

// Returns the next line that is not a comment and keeps its text in PAGE_TEXT, nlines running on
// through the whole phase. Comments starting with "!" are passed over, or with keep_comments also
// stored, where they use up room like the others.
bool next_symmetry_line(int n, int& nlines, std::string& line, bool keep_comments) {
  for (;;) {
    if (read_whole(line, len_PAGE_TEXT) != 0) {
      whole_line_error({" End of the control file within the symmetry operators of phase" + phase_text(n)}, "");
      return false;
    }
    const bool comment = !line.empty() && line[0] == '!';
    if (comment && !keep_comments) continue;
    // Checked before storing, so a full store refuses the phase and leaves nlines at the number of
    // lines held.
    if (nlines >= PAGE_TEXT.size(2)) {
      whole_line_error({" Too many symmetry text lines in phase" + phase_text(n)}, line);
      return false;
    }
    append_text(n, nlines, line);
    if (!comment) return true;
  }
}

bool read_matrix_text(int n, const std::string& line, mat3i& m, float& ph, const char* what) {
  // Cleared first so that the test after the call reports on this line alone.
  cs::init_err_symm();
  cs::read_msymm(line, m, ph);
  if (cs::Err_Symm) {
    whole_line_error({" Error reading a " + std::string(what) + " matrix of phase" + phase_text(n), " " + cs::Err_Mess_Symm},
                     line);
    cs::init_err_symm();
    return false;
  }
  return true;
}

// Nine integers row by row, then the phase, on one line.
bool read_matrix_numeric(mat3i& m, float& ph) {
  return data_items("IIIIIIIIIF",
                    {m(1, 1), m(1, 2), m(1, 3), m(2, 1), m(2, 2), m(2, 3), m(3, 1), m(3, 2), m(3, 3), ph});
}

// Reference number of a magnetic or displacement matrix over all 36
// rotations; a matrix that is none of them is reported and keeps 0.
int encode_matrix(const mat3i& m) {
  // The search covers both ranges of rotations, unlike that for the operators themselves, which
  // stays within the phase's own range. A failure here does not stop the reading.
  const int isl = cs::searchop(m, 1, 36);
  if (cs::Err_Symm) {
    tessival_inout::mess_cons(cs::Err_Mess_Symm);
    cs::init_err_symm();
  }
  return isl;
}

}  // namespace

// Runs the steps in file order, since the flags read by read_flag_lines decide which later lines
// exist. Errors go through the reader's shared error state, as nothing is returned. nat stays 0
// until the flag lines are accepted and then keeps its value even if a later step fails.
void read_phcond(int n, int& nat) {
  nat = 0;
  MagDom_set(n) = 0;
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 3; ++c) Rot_cell(n, r, c) = r == c ? 1.0f : 0.0f;
    T_cell(n, r) = 0.0f;
  }
  if (!read_name_and_commands(n)) return;
  if (!read_flag_lines(n)) return;
  nat = NATOM(n);
  if (!read_bond_valence(n)) return;
  if (!read_space_group_line(n)) return;
  NLATTI(n) = 1;
  FLAT(n) = 1.0f;
  // Marks this phase as one whose cell transformation lines may still be to come;
  // read_cell_transformation takes the mark off.
  cell_lines_phase = n;
  read_symmetry(n, SYMB(n), NMAGM);
}

namespace {

// The operator texts of a phase's space group from the operators given in
// the control file: in "FIX" mode the list, then (a centric phase whose list
// lacks the centre) the images of its operators by the centre at the origin,
// then (a centred lattice whose list holds no centring translation) the
// copies of all those by each centring translation: the layout of the
// groups built from a symbol. In "GEN" mode the centre joins the generators.
// False when the whole group would not fit in a space-group record.
bool complete_given_operators(const std::vector<std::pair<mat3i, vec3f>>& given, int cen, int nlat,
                              const crystlib::fmat<float, 3, cs::Max_Lat_Trans>& ltr, const std::string& mode,
                              std::vector<std::string>& texts) {
  const mat3i inversion = -mat3i::identity();
  bool has_centre = false, has_centring = false;
  for (const auto& [R, t] : given) {
    // Only the rotation part is compared, so an inversion with a translation also counts as a
    // centre. A centring is an identity with a translation that is not whole: (1/2,1/2,0) counts,
    // (1,0,0) does not.
    has_centre = has_centre || R == inversion;
    has_centring = has_centring || (R == mat3i::identity() && (std::fabs(t(1) - std::round(t(1))) > 1.0e-4f ||
                                                                std::fabs(t(2) - std::round(t(2))) > 1.0e-4f ||
                                                                std::fabs(t(3) - std::round(t(3))) > 1.0e-4f));
  }
  const bool add_centre = cen == 2 && !has_centre;
  if (mode == "GEN") {
    if (add_centre) texts.emplace_back("-x,-y,-z");
    return true;
  }
  if (mode != "FIX") return true;
  std::vector<std::pair<mat3i, vec3f>> all = given;
  // Brings translations into the range from 0 up to 1: -0.25 becomes 0.75 and 1.25 becomes 0.25.
  auto reduce = [](vec3f t) {
    for (int i = 1; i <= 3; ++i) t(i) -= std::floor(t(i));
    return t;
  };
  if (add_centre)
    for (const auto& [R, t] : given) all.push_back({-R, reduce(-t)});
  if (nlat > 1 && !has_centring) {
    // The size is fixed before the copies start, so copies are not copied again. Four operators
    // with a centre added are 8, and one centring translation besides the null one makes 16. The
    // loop starts at 2 to leave out the first, null translation.
    const size_t base = all.size();
    for (int j = 2; j <= nlat; ++j)
      for (size_t k = 0; k < base; ++k) {
        const vec3f lt{ltr(1, j), ltr(2, j), ltr(3, j)};
        all.push_back({all[k].first, reduce(all[k].second + lt)});
      }
  }
  // The limit is tested before the texts are touched, so a refusal leaves the caller's list as it
  // was.
  if (all.size() > static_cast<size_t>(cs::Max_SymOps)) return false;
  // The caller already has the texts of the given operators, so only the added ones are written
  // out and appended, in the order they were made.
  for (size_t k = given.size(); k < all.size(); ++k) {
    std::string text;
    cs::get_symsymbi(all[k].first, all[k].second, text);
    texts.push_back(text);
  }
  return true;
}

}  // namespace

// Takes the operators from the group already built (ISYM 0), from symbolic lines (negative) or
// from numeric lines (positive). They are gathered in a local list, and the operator tables are
// filled only after reading, and for given operators the building of the group, has succeeded. An
// early return therefore leaves those tables unfilled.
void read_symmetry(int n, const std::string& symb, int nmat) {
  const int jbt = std::abs(JBT(n));
  const bool magj = jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15;
  const bool basis = magj && ISYM(n) == -2;
  const std::string ph = phase_text(n);
  int nsym = 0, cen = 1, laue = 0, depmat = 0, magmat = 0, ireps = 0, nbas = 0, offset = 0;
  bool imaginary = false;
  int nlat = 1;
  crystlib::fmat<float, 3, cs::Max_Lat_Trans> ltr{};
  // The range of reference numbers searched for a rotation: 1 to 24, or 25 to 36 for the hexagonal
  // family. It is changed below from the group's flag or from the Laue number.
  int r1 = 1, r2 = 24;
  int nlat_eff = 1;
  std::string mode = "FIX";
  std::vector<std::string> texts;
  N_GIVEN_OPS(n) = 0;

  if (ISYM(n) == 0) {
    const cs::group_symmetry_type& g = Spgr(n);
    nsym = g.Multip;
    NUMSPG(n) = cs::get_laue_num(g.Laue);
    cen = g.Centred == 2 ? 2 : 1;
    ICET(n) = cen;
    nlat = std::max(g.NumLat, 1);
    ltr = g.Latt_trans;
    // A centric F lattice has cen 2 and four lattice points, which gives FLAT 8 and NLATTI 64.
    NLATTI(n) = (cen * nlat) * (cen * nlat);
    FLAT(n) = static_cast<float>(cen * nlat);
    nlat_eff = nlat;
    if (g.Hexa) r1 = 25, r2 = 36;
  } else {
    if (jbt == 15) {
      if (!data_items("iiiii", {nsym, cen, laue, depmat, magmat})) return;
    } else if (ISYM(n) == -2) {
      if (!data_items("iiiii", {nsym, cen, laue, ireps, nbas})) return;
      // Here the value is the signed number of representations, not of matrices, which is why the
      // matrix limits below leave basis phases out.
      magmat = ireps;
    } else {
      if (!data_items("iiii", {nsym, cen, laue, magmat})) return;
    }
    // Kept because the line read next may replace aLine, while the errors below must quote the
    // line with the counts.
    const std::string count_line = aLine;
    const int count_number = su::scan_line_count;
    if (jbt != 15 && ISYM(n) == -2) {
      if (nbas > NBASIS || nbas < 0) {
        capacity_error("basis functions", nbas, NBASIS, count_line, count_number);
        return;
      }
      if (!data_line("iiiiiiiiiiii")) return;
      std::vector<ff::in_item> items;
      for (int k = 1; k <= nbas; ++k) items.emplace_back(ICOMPL(k, n));
      if (!take_items(std::span<const ff::in_item>(items))) return;
      N_BAS(n) = nbas;
    }
    if (basis) {
      // The sign tells whether imaginary parts are given: -2 means two representations, each with
      // a line of real and a line of imaginary components.
      imaginary = ireps < 0;
      // The representations of the phases share one store. With 3 already in use and 2 more here,
      // the offset is 3 and the new ones take places 4 and 5.
      offset = N_IREPS;
      N_IREPS = offset + std::abs(ireps);
      if (N_IREPS > NIREPS) {
        set_pcr_error({" Too many irreducible representations. Phase: " + ph}, count_line, count_number);
        return;
      }
    }
    // Counts that do not apply to this kind of phase are dropped before the checks, so no matrix
    // lines are expected for them.
    if (!magj) magmat = 0;
    if (jbt != 15) depmat = 0;
    NMAGR(n) = magmat;
    NDEPR(n) = depmat;
    if (!basis && NMAGR(n) > nmat) {
      set_pcr_error({" Too many magnetic rotation matrices in phase " + ff::write("(i2)", {n})}, count_line,
                    count_number);
      return;
    }
    if (NDEPR(n) > nmat) {
      set_pcr_error({" Too many atomic shifts rotation matrices in phase " + ff::write("(i2)", {n})}, count_line,
                    count_number);
      return;
    }
    if (nsym < 1 || nsym > 24 || depmat < 0 || (!basis && magmat < 0)) {
      set_pcr_error({" The number of symmetry operators given in a phase must be 1 to 24 (matrices 0 to 8). Phase: " +
                     ph},
                    count_line, count_number);
      return;
    }
    // Cen is 1 (no centre) or 2 (a centre at the origin); 0 reads as 1.
    if (cen < 0 || cen > 2) {
      set_pcr_error({" The centrosymmetry flag Cen of a phase must be 1 or 2. Phase: " + ph}, count_line, count_number);
      return;
    }
    ICET(n) = cen;
    NUMSPG(n) = laue;
    MLTG(n) = nsym;
    // Leaves the lattice translations in shared variables of the library, so they are copied out
    // before another call can change them.
    cs::latsym(symb);
    if (cs::Err_Symm) {
      set_pcr_error({" The lattice of phase" + ph + " cannot be taken from the symbol \"" + symb + "\"",
                     " " + cs::Err_Mess_Symm},
                    count_line, count_number);
      cs::init_err_symm();
      return;
    }
    nlat = std::max(cs::Nlat, 1);
    ltr = cs::Ltr;
    const int c = std::max(cen, 1);
    // Without magnetic matrices the centre and the centring both enter the factor; with them only
    // the centring does. For cen 2 and two lattice points FLAT is 4 in the first case and 2 in the
    // second, where centring repeats are also taken out of the list.
    if (NMAGR(n) == 0) {
      NLATTI(n) = (c * nlat) * (c * nlat);
      FLAT(n) = static_cast<float>(c * nlat);
      nlat_eff = 1;
    } else {
      NLATTI(n) = nlat * nlat;
      FLAT(n) = static_cast<float>(nlat);
      nlat_eff = nlat;
    }
    if (laue >= 6 && laue <= 12) r1 = 25, r2 = 36;
    texts.assign(static_cast<std::size_t>(nsym), std::string());
  }

  const int nreps = std::abs(ireps);
  int nlines = 0;
  std::vector<accepted_op> accepted;
  std::vector<std::pair<mat3i, vec3f>> given;  // every operator read, in order
  bool warned = false;
  for (int k = 1; k <= nsym; ++k) {
    mat3i rot{};
    vec3f t{};
    std::vector<mat3i> dmats, mmats;
    std::vector<float> dphases, mphases;
    std::vector<float> basr, basi;
    if (ISYM(n) == 0) {
      rot = Spgr(n).SymOp(k).Rot;
      t = Spgr(n).SymOp(k).Tr;
    } else if (ISYM(n) < 0) {
      std::string line;
      if (!next_symmetry_line(n, nlines, line, false)) return;
      // Only the first operator line sets the mode, and it holds for the whole list.
      if (k == 1 && (starts_with(line, "gen") || starts_with(line, "GEN"))) mode = "GEN";
      // The first five columns are left for a label; the operator text starts in column 6, the
      // same column given to read_xsym.
      texts[static_cast<std::size_t>(k - 1)] = crystlib::trim(crystlib::substr1(line, 6, 85));
      cs::init_err_symm();
      cs::read_xsym(line, 6, rot, &t);
      if (cs::Err_Symm) {
        whole_line_error({" Error reading symmetry operator" + ff::write("(i3)", {k}) + " of phase" + ph,
                          " " + cs::Err_Mess_Symm},
                         line);
        cs::init_err_symm();
        return;
      }
      if (basis) {
        // For each representation there is a line of real parts and, if announced, a line of
        // imaginary parts straight after it. Each holds three components per function, so two
        // functions need six numbers.
        for (int d = 1; d <= nreps; ++d) {
          for (int part = 0; part < (imaginary ? 2 : 1); ++part) {
            if (!next_symmetry_line(n, nlines, line, false)) return;
            std::vector<float> v(static_cast<std::size_t>(3 * nbas), 0.0f);
            if (nbas > 0 && !free_read(crystlib::substr1(line, 5, len_PAGE_TEXT), {std::span<float>(v)})) {
              whole_line_error({part == 0 ? " Error Reading BASR! ...less Basis Functions than asked. Phase: " +
                                                ff::write("(i2)", {n})
                                          : " Error Reading BASI! ...less Basis Functions than asked. Phase: " +
                                                ph},
                               line);
              return;
            }
            (part == 0 ? basr : basi).insert((part == 0 ? basr : basi).end(), v.begin(), v.end());
          }
        }
      } else {
        for (int d = 1; d <= depmat; ++d) {
          if (!next_symmetry_line(n, nlines, line, true)) return;
          mat3i m{};
          float ph_m = 0.0f;
          if (!read_matrix_text(n, line, m, ph_m, "displacement")) return;
          dmats.push_back(m);
          dphases.push_back(ph_m);
        }
        if (magj) {
          for (int d = 1; d <= magmat; ++d) {
            if (!next_symmetry_line(n, nlines, line, false)) return;
            mat3i m{};
            float ph_m = 0.0f;
            if (!read_matrix_text(n, line, m, ph_m, "magnetic")) return;
            mmats.push_back(m);
            mphases.push_back(ph_m);
          }
        }
      }
    } else {
      if (!data_items("iiifiiifiiif", {rot(1, 1), rot(1, 2), rot(1, 3), t(1), rot(2, 1), rot(2, 2), rot(2, 3), t(2),
                                       rot(3, 1), rot(3, 2), rot(3, 3), t(3)}))
        return;
      // Numeric operators are turned into text as well, so the group is built in the same way from
      // either form of input.
      cs::get_symsymbi(rot, t, texts[static_cast<std::size_t>(k - 1)]);
      for (int d = 1; d <= depmat; ++d) {
        mat3i m{};
        float ph_m = 0.0f;
        if (!read_matrix_numeric(m, ph_m)) return;
        dmats.push_back(m);
        dphases.push_back(ph_m);
      }
      if (magj) {
        for (int d = 1; d <= magmat; ++d) {
          mat3i m{};
          float ph_m = 0.0f;
          if (!read_matrix_numeric(m, ph_m)) return;
          mmats.push_back(m);
          mphases.push_back(ph_m);
        }
      }
    }
    // Repeats dropped from the table below stay in this list, because the space group is built
    // from everything that was given.
    given.push_back({rot, t});
    const int isl = cs::searchop(rot, r1, r2);
    if (cs::Err_Symm || isl == 0) {
      cs::init_err_symm();
      set_pcr_error({" Symmetry operator" + ff::write("(i3)", {k}) + " of phase" + ph +
                         " has no rotation of the phase's crystal family",
                     " (check the Laue class of the operator count line)"},
                    aLine, su::scan_line_count);
      return;
    }
    bool accept = true;
    if (k > 1 && nlat_eff > 1) {
      for (auto it = accepted.rbegin(); it != accepted.rend() && accept; ++it) {
        if (it->ivec != isl) continue;
        for (int L = 2; L <= nlat; ++L) {
          float s = 0.0f;
          for (int c = 1; c <= 3; ++c) {
            float v = it->t(c) + ltr(c, L);
            if (v >= 1.0f) v -= 1.0f;
            s += std::fabs(v - t(c));
          }
          if (s < 1.0e-4f) {
            accept = false;
            break;
          }
        }
      }
    }
    // The matrices go with the operator into the table; a repeat or an
    // operator beyond the table's capacity takes its matrices with it.
    if (accept) {
      // An operator past the capacity is left out with a single warning, and reading goes on so
      // that its lines are still consumed.
      if (static_cast<int>(accepted.size()) < N_EQ) {
        accepted_op op{isl, t, {}, {}, std::move(basr), std::move(basi)};
        for (std::size_t d = 0; d < dmats.size(); ++d) op.dep.emplace_back(encode_matrix(dmats[d]), dphases[d]);
        if (!basis)
          for (std::size_t d = 0; d < mmats.size(); ++d) op.mag.emplace_back(encode_matrix(mmats[d]), mphases[d]);
        accepted.push_back(std::move(op));
      } else {
        if (!warned) {
          tessival_inout::mess_cons(" Warning!!, symmetry op. are possibly wrong!");
          tessival_inout::mess_cons(" Please, supply your own symmetry operators");
          warned = true;
        }
        continue;
      }
    }
  }

  if (ISYM(n) != 0) {
    // The phase's space group holds every operator: the list given, its
    // images by the centre of a centric phase and its copies by the centring
    // translations of the symbol, when the list does not hold them already.
    N_GIVEN_OPS(n) = nsym;
    if (!complete_given_operators(given, cen, nlat, ltr, mode, texts)) {
      set_pcr_error({" The space group of phase" + ph + " would hold more than " + std::to_string(cs::Max_SymOps) +
                     " operators with its centre and centring translations"},
                    aLine, su::scan_line_count);
      return;
    }
    cs::init_err_symm();
    Spgr(n) = cs::group_symmetry_type{};
    const int ntexts = static_cast<int>(texts.size());
    // A magnetic phase lists an operator for each atom of its orbit, which
    // need not make a group (a modarix block of a site off the general
    // position, or of a vector whose group keeps few operators).
    if (magj && mode == "FIX")
      cs::set_spacegroup_listed(symb, Spgr(n), std::span<const std::string>(texts), ntexts);
    else
      cs::set_spacegroup(symb, Spgr(n), std::span<const std::string>(texts), ntexts, mode);
    if (cs::Err_Symm || Spgr(n).NumOps < 1) {
      set_pcr_error({" The space group of phase" + ph + " cannot be built from its symmetry operators",
                     " " + cs::Err_Mess_Symm},
                    aLine, su::scan_line_count);
      cs::init_err_symm();
      return;
    }
  }
  NLINES_TEXT(n) = nlines;

  int m = 0;
  for (const accepted_op& op : accepted) {
    // In a centric group built from its symbol the centre is already counted in FLAT, so operators
    // with a negative number are left out. m advances only for those kept, which leaves no gaps in
    // the tables.
    if (ISYM(n) == 0 && cen == 2 && op.ivec < 0) continue;
    ++m;
    IVEC(n, m) = op.ivec;
    for (int c = 1; c <= 3; ++c) TR(n, m, c) = op.t(c);
    for (std::size_t d = 0; d < op.dep.size(); ++d) {
      DVEC(n, static_cast<int>(d) + 1, m) = op.dep[d].first;
      PDEP(n, static_cast<int>(d) + 1, m) = op.dep[d].second;
    }
    for (std::size_t d = 0; d < op.mag.size(); ++d) {
      MVEC(n, static_cast<int>(d) + 1, m) = op.mag[d].first;
      PMAG(n, static_cast<int>(d) + 1, m) = op.mag[d].second;
    }
    for (std::size_t q = 0; q < op.basr.size(); ++q) {
      // Undoes the flat order. With two functions per is 6, so q of 10 gives representation 2,
      // function 2, component 2. per cannot be 0 here, since basr is then empty and the loop does
      // not run.
      const int per = 3 * nbas, d = static_cast<int>(q) / per + 1, f = static_cast<int>(q) % per / 3 + 1,
                c = static_cast<int>(q) % 3 + 1;
      BASR(c, f, offset + d, m) = op.basr[q];
      if (q < op.basi.size()) BASI(c, f, offset + d, m) = op.basi[q];
    }
  }
  MLTG(n) = m;

  const int jbt_mag = std::abs(JBT(n));
  if (MAG_GRP(n) == 1 && ISYM(n) == 0 && (jbt_mag == 10 || jbt_mag == 15)) {
    NMAGR(n) = 1;
    // A centric group has one value more, for the centre itself, after those of the operators: 8
    // operators need 9 values.
    const int count = MLTG(n) + (cen != 1 ? 1 : 0);
    std::vector<int*> places;
    for (int j = 1; j <= count; ++j) places.push_back(&INV_TEMP(n, j));
    if (!read_int_lines(places, 25)) return;
    // A time reversal is 1 or -1; any other value would scale the operator.
    for (int j = 1; j <= count; ++j)
      if (INV_TEMP(n, j) != 1 && INV_TEMP(n, j) != -1) {
        set_pcr_error({" The time reversal of operator " + std::to_string(j) + " of phase" + phase_text(n) +
                       " must be 1 or -1: " + std::to_string(INV_TEMP(n, j))},
                      aLine, su::scan_line_count);
        return;
      }
    // The sign of the rotation number is removed, so MVEC carries only that of the time reversal:
    // number -5 gives 5 with a reversal of 1 and -5 with -1. The loop stops at MLTG, so the value
    // of the centre stays in INV_TEMP alone.
    for (int j = 1; j <= MLTG(n); ++j) {
      const int s = IVEC(n, j) < 0 ? -1 : 1;
      PMAG(n, 1, j) = 0.0f;
      MVEC(n, 1, j) = IVEC(n, j) * INV_TEMP(n, j) * s;
    }
  }
}

}  // namespace engine::read_pcr_mod
