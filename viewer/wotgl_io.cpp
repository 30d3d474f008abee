#include "viewer/wotgl_io.h"

#include "crystlib/ftext.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_read_checks.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_atomic_table.h"
#include "viewer/wotgl_bond_tree.h"
#include "viewer/wotgl_display.h"
#include "viewer/wotgl_geometry.h"
#include "viewer/wotgl_glatom.h"
#include "viewer/wotgl_matom_tree.h"
#include "viewer/wotgl_metrix.h"

namespace viewer::wotgl_io {

namespace {
// A box the lists can be drawn in: limits within a thousand cells (1e15 no
// integer cell index holds) and at most a million cells in all, since every
// atom, bond and moment is drawn in each cell of it. Any other box line is
// taken as one that cannot be read: the default box stands.
bool box_is_drawable(const float (&b)[6]) {
  double cells = 1.0;
  for (int k = 0; k < 6; k += 2) {
    if (!(std::fabs(b[k]) <= 1000.0f && std::fabs(b[k + 1]) <= 1000.0f)) return false;
    cells *= std::max(0.0, static_cast<double>(b[k + 1]) - b[k]) + 3.0;
  }
  return cells <= 1.0e6;
}
}  // namespace

namespace ff = crystlib::fortran_format;
namespace mx = viewer::wotgl_metrix;
namespace mt = viewer::wotgl_matom_tree;
using crystlib::vec3f;
using crystlib::math_gen::cosd_sp;
using crystlib::math_gen::sind_sp;
using wotgl_glatom::real_field;
using colour4 = std::array<float, 4>;

namespace {

// 0-based position just after the first occurrence of key in up, or none.
std::optional<std::size_t> after(const std::string& up, std::string_view key) {
  const std::size_t p = up.find(key);
  if (p == std::string::npos) return std::nullopt;
  return p + key.size();
}

// Free-format values from column `from` of the line as written; true when all were read.
bool values(const std::string& line, std::size_t from, ff::in_list items) {
  return static_cast<bool>(ff::read(from < line.size() ? std::string_view(line).substr(from) : std::string_view(), "*", items));
}

// The text after a keyword, left-adjusted, at most 80 characters, no trailing blanks.
std::string rest80(const std::string& line, std::size_t from) {
  std::string t = from < line.size() ? line.substr(from) : std::string();
  const std::size_t b = t.find_first_not_of(' ');
  t = b == std::string::npos ? std::string() : t.substr(b);
  return wotgl_glatom::fixed_text(t, 80);
}

vec3f unit(const vec3f& v) { return wotgl_geometry::vect_unit_3d(v); }
float norm(const vec3f& v) { return wotgl_geometry::vect_norm_3d(v); }

// The state of one reading.
struct reader {
  std::vector<std::string> lines;
  std::size_t next = 0;  // the line to read next
  quaternion* rotation = nullptr;
  std::string file;  // the scene file's name, for the refusal of a line
  bool cell_line = false;  // a CELL line was read

  // A line whose values cannot be drawn (not finite, or beyond what a cell or
  // a position can be): the first refusal is the message of the reading,
  // naming the file and the line.
  bool refused(const std::string& message) {
    if (message.empty()) return false;
    if (read_message.empty()) read_message = " " + message;
    return true;
  }
  crystlib::read_checks::place here() const {
    return {file, static_cast<int>(next), next >= 1 && next <= lines.size() ? lines[next - 1] : std::string()};
  }
  // A cell line that cannot be used reads as one that cannot be read: finite
  // lengths from 0.1 to a million angstroms (a scene may show a wide one) and
  // the angles of a cell.
  bool cell_refused(const vec3f& l, const vec3f& a) {
    static const char* const names[3] = {"a", "b", "c"};
    for (int k = 1; k <= 3; ++k)
      if (refused(crystlib::read_checks::check_range(here(), std::string("the cell length ") + names[k - 1], l(k),
                                                     crystlib::read_checks::min_cell_length, 1.0e6)))
        return true;
    const float lengths[3] = {1, 1, 1}, angles[3] = {a(1), a(2), a(3)};
    if (refused(crystlib::read_checks::check_cell(here(), lengths, angles))) return true;
    // Angles that leave the cell flat (beta 1e-44: a denormal above 0) give
    // a cell written back as one that cannot be read.
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = std::cos(static_cast<double>(a(k + 1)) * 0.017453292519943295);
    const double v2 = 1.0 - c[0] * c[0] - c[1] * c[1] - c[2] * c[2] + 2.0 * c[0] * c[1] * c[2];
    return !(v2 > 1e-8) && refused(crystlib::read_checks::refusal(here(), "the cell angles leave the cell no volume"));
  }
  // A colour of the line: its components, as the dialogs' track bars show
  // them, from 0 to 1; one outside (2e9, inf) is refused and the colour
  // kept as it was.
  void colour_values(const std::string& line, std::size_t from, colour4& into) {
    colour4 c = into;
    values(line, from, {c[0], c[1], c[2], c[3]});
    for (float v : c)
      if (refused(crystlib::read_checks::check_range(here(), "a colour component", v, 0.0, 1.0))) return;
    into = c;
  }
  // The numbers of a view line (angles in degrees, axis components): finite
  // and within a million, so that the view stays a rotation; a refused line
  // leaves the view as it was.
  bool view_refused(std::initializer_list<float> v) {
    for (float x : v)
      if (refused(crystlib::read_checks::check_range(here(), "a number of the view", x, -1.0e6, 1.0e6))) return true;
    return false;
  }
  // An atom's position in cells: within the thousand cells a box may span.
  bool position_refused(const vec3f& x) {
    for (int k = 1; k <= 3; ++k)
      if (refused(crystlib::read_checks::check_range(here(), "a coordinate of the atom", x(k), -1000.0, 1000.0)))
        return true;
    return false;
  }

  colour4 colour{0, 0, 0, 1};
  float radius = 1.0f;
  float scale = 1.0f;
  bool group = false;
  bool hidden = false, multiple = false;
  std::vector<std::string> generators;
  std::string lattice;  // empty until a LATTICE line
  std::vector<vec3f> kvec;
  std::vector<std::string> symm;
  std::vector<std::vector<std::string>> msym;  // per operator
  int nmsym = 0;
  bool in_block = false, generators_allowed = true, msym_allowed = true, pending = false;
  int matoms_met = 0;
  bool phase_lines = false;  // a LATTICE, K or SYMM line in the block
  std::string p_label, p_symbol;
  vec3f p_xyz{};
  std::vector<mt::term_input> sets;

  // The next line of a group, upper-cased, or none at the end of the file.
  bool peek(std::string& line, std::string& up) const {
    if (next >= lines.size()) return false;
    line = lines[next];
    up = crystlib::string_utilities::u_case(line);
    return true;
  }

  void rotation_lines(const std::string& line, const std::string& up);
  void generator_group(const std::string& line, std::size_t from);
  void k_group(const std::string& line, std::size_t from);
  void msym_group(const std::string& line, std::size_t from);
  void report_missing_msym() const;
  void define_phase() const {
    report_missing_msym();
    mt::define_magnetic_phase(lattice.empty() ? "P" : lattice, kvec, symm, msym, static_cast<int>(kvec.size()),
                              static_cast<int>(symm.size()), nmsym);
  }
  void skp_group(const std::string& line, std::size_t from);
  bool skp_entry(const std::string& line, std::size_t from);
  void one_line(const std::string& line);
};

void reader::rotation_lines(const std::string& line, const std::string& up) {
  namespace q = wotgl_quaternion;
  if (const auto p = after(up, "VIEW")) {
    vec3f v{};
    if (values(line, *p, {v(1), v(2), v(3)}) && !view_refused({v(1), v(2), v(3)}) && norm(v) > 1e-5f) {
      v = unit(v);
      const float theta = std::acos(std::clamp(v(3), -1.0f, 1.0f));
      const vec3f a{-v(2), v(1), 0};
      if (norm(a) > 1e-5f) {
        const vec3f u = unit(a);
        const float s = std::sin(theta / 2);
        *rotation = {std::cos(theta / 2), s * u(1), s * u(2), s * u(3)};
      }
    }
  }
  if (const auto p = after(up, "ROTXYZ")) {
    float ax = 0, ay = 0, az = 0;
    if (values(line, *p, {ax, ay, az}) && !view_refused({ax, ay, az})) {
      const quaternion qx{cosd_sp(ax / 2), sind_sp(ax / 2), 0, 0}, qy{cosd_sp(ay / 2), 0, sind_sp(ay / 2), 0},
          qz{cosd_sp(az / 2), 0, 0, sind_sp(az / 2)};
      quaternion zy{}, r{};
      q::q_mult_q(zy, qz, qy);
      q::q_mult_q(r, zy, qx);
      *rotation = r;
    }
  }
  if (const auto p = after(up, "ROTAX")) {
    float angle = 0;
    vec3f axis{};
    if (values(line, *p, {angle, axis(1), axis(2), axis(3)}) && !view_refused({angle, axis(1), axis(2), axis(3)}))
      q::q_from_rot(*rotation, angle, axis);
  }
  if (const auto p = after(up, "SPHER")) {
    float theta = 0, phi = 0;
    if (values(line, *p, {theta, phi}) && !view_refused({theta, phi})) {
      const vec3f a{-sind_sp(phi) * sind_sp(theta), cosd_sp(phi) * sind_sp(theta), 0};
      if (norm(a) > 1e-5f) {
        const vec3f u = unit(a);
        const float s = sind_sp(theta / 2);
        *rotation = {cosd_sp(theta / 2), s * u(1), s * u(2), s * u(3)};
      }
    }
  }
}

void reader::generator_group(const std::string& line, std::size_t from) {
  generators.clear();
  generators.push_back(rest80(line, from));
  std::string l, up;
  while (peek(l, up)) {
    const auto p = after(up, "GENR");
    if (!p) break;
    ++next;
    if (static_cast<int>(generators.size()) < max_generators) generators.push_back(rest80(l, *p));
  }
  mx::define_spacegroup("  ", std::span<const std::string>(generators), static_cast<int>(generators.size()));
  generators_allowed = false;
}

void reader::k_group(const std::string& line, std::size_t from) {
  auto entry = [this](const std::string& l, std::size_t p) {
    vec3f k{};
    if (values(l, p, {k(1), k(2), k(3)}) && static_cast<int>(kvec.size()) < max_k_vectors) kvec.push_back(k);
  };
  entry(line, from);
  std::string l, up;
  while (peek(l, up)) {
    const auto p = after(up, "K");
    if (!p) break;
    ++next;
    entry(l, *p);
  }
}

// The magnetic phase is made with as many magnetic operators as the longest
// MSYM group; an operator with fewer lines leaves its copies without a moment
// (their operators cannot be read), which the reading reports.
void reader::report_missing_msym() const {
  for (std::size_t i = 0; i < symm.size(); ++i)
    if (static_cast<int>(msym[i].size()) < nmsym || nmsym == 0) {
      std::string m = nmsym == 0 ? " No MSYM lines: the magnetic moments cannot be placed"
                                 : " Missing MSYM lines for SYMM " + crystlib::trim(symm[i]) +
                                       ": its copies carry no moment";
      if (m.size() > 80) m.resize(80);
      // The scene file is named before the reason.
      read_message = file.empty() ? m : " " + file + ":" + m;
      return;
    }
}

void reader::msym_group(const std::string& line, std::size_t from) {
  std::vector<std::string>& ops = msym.back();
  ops.clear();
  ops.push_back(wotgl_glatom::fixed_text(line.substr(from), 80));
  std::string l, up;
  while (peek(l, up)) {
    const std::size_t p = up.find("MSYM");
    if (p == std::string::npos) break;
    ++next;
    if (static_cast<int>(ops.size()) < max_msym) ops.push_back(wotgl_glatom::fixed_text(l.substr(p), 80));
  }
  // The count of magnetic operators is that of the longest group, so that an
  // operator given no MSYM lines does not erase the others' moments.
  nmsym = std::max(nmsym, static_cast<int>(ops.size()));
  msym_allowed = false;
}

bool reader::skp_entry(const std::string& line, std::size_t from) {
  mt::term_input t;
  float r[3]{}, im[3]{};
  if (!values(line, from, {t.ik, t.isym, r[0], r[1], r[2], im[0], im[1], im[2], t.phase})) return false;
  for (int a = 0; a < 3; ++a) t.Skj[a] = {r[a], im[a]};
  t.color = colour;
  if (static_cast<int>(sets.size()) < max_coefficients) sets.push_back(t);
  return true;
}

void reader::skp_group(const std::string& line, std::size_t from) {
  skp_entry(line, from);
  std::string l, up;
  while (peek(l, up)) {
    if (const auto c = after(up, "COLOR")) colour_values(l, *c, colour);
    const auto p = after(up, "SKP");
    if (!p) break;
    ++next;
    skp_entry(l, *p);
  }
  // An atom none of whose SKP lines gave a term is kept no more than one
  // given no SKP line: the file written from the scene would hold it without
  // a term, and so read back without it.
  if (!sets.empty()) mt::push_matom(p_label, p_symbol, p_xyz, sets, scale, false, group);
  pending = false;
  group = false;
  scale = 1.0f;
}

void reader::one_line(const std::string& line) {
  if (!line.empty() && (line[0] == '!' || line[0] == '#')) return;
  const std::string up = crystlib::string_utilities::u_case(line);
  const bool was_in_block = in_block;
  if (up.find("GROUP") != std::string::npos) group = true;
  hidden = up.find("NODISPLAY") != std::string::npos;
  multiple = up.find("MULTIPLE") != std::string::npos;
  const auto colour_at = after(up, "COLOR");
  if (colour_at) colour_values(line, *colour_at, colour);
  const auto radius_at = after(up, "RADIUS");
  if (radius_at) values(line, *radius_at, {radius});
  if (was_in_block)
    if (const auto p = after(up, "SCALE")) values(line, *p, {scale});
  if (rotation) rotation_lines(line, up);
  // A symbol the library does not know leaves the group P 1, and the reading says so.
  if (const auto p = after(up, "SPACEG"))
    if (!mx::define_spacegroup(line.size() > *p ? line.substr(*p, 80) : std::string()))
      refused(crystlib::read_checks::refusal(here(), "the space group symbol is not known: the scene is drawn in P 1"));
  if (generators_allowed)
    if (const auto p = after(up, "GENR")) {
      generator_group(line, *p);
      return;
    }
  if (up.find('{') != std::string::npos) in_block = true;
  if (up.find('}') != std::string::npos) {
    // A block that gives a magnetic phase but no atom (as one is written)
    // has its phase; a MATOM of a later block defines it anew.
    if (was_in_block && phase_lines && matoms_met == 0) define_phase();
    phase_lines = false;
    in_block = false;
    kvec.clear();
    symm.clear();
    msym.clear();
    nmsym = 0;
  }
  if (const auto p = after(up, "BKG")) {
    colour4 b{0, 0, 0, 1};
    if (colour4 given{}; values(line, *p, {given[0], given[1], given[2], given[3]})) colour_values(line, *p, b);
    wotgl_display::background_colour = b;
  }
  if (const auto p = after(up, "BOX")) {
    float b[6]{};
    if (values(line, *p, {b[0], b[1], b[2], b[3], b[4], b[5]}) && box_is_drawable(b))
      mx::define_box(b[0], b[1], b[2], b[3], b[4], b[5]);
    else
      mx::init_box();
  }
  if (const auto p = after(up, "CELL")) {
    cell_line = true;
    vec3f l{}, a{};
    if (values(line, *p, {l(1), l(2), l(3), a(1), a(2), a(3)}) && !cell_refused(l, a)) {
      mx::define_cell(l, a);
      if (mx::current_cell) {
        mx::current_cell->nodisplay = hidden;
        mx::current_cell->multiple = multiple;
        if (colour_at) mx::current_cell->colour = colour;
      }
    } else {
      // A line whose numbers cannot be read is said, as one with numbers
      // that cannot be drawn is: the scene shows the default cell.
      if (read_message.empty() && !values(line, *p, {l(1), l(2), l(3), a(1), a(2), a(3)}))
        refused(crystlib::read_checks::refusal(here(), "the six numbers of the cell (CELL a b c alpha beta gamma) "
                                                       "cannot be read"));
      mx::define_cell(vec3f{10, 10, 10}, vec3f{90, 90, 90});
    }
  }
  const std::optional<colour4> line_colour = colour_at ? std::optional<colour4>(colour) : std::nullopt;
  if (!in_block)
    if (const auto p = after(up, "ATOM")) {
      std::string label, symbol;
      vec3f x{};
      if (!values(line, *p, {label, symbol, x(1), x(2), x(3)})) {
        // The atom is left out, and the reading says so.
        refused(crystlib::read_checks::refusal(here(), "the atom's label, symbol and three coordinates "
                                                       "(ATOM label symbol x y z) cannot be read"));
      } else if (!position_refused(x)) {
        if (!radius_at) radius = wotgl_atomic_table::get_radius_from_symbol(wotgl_glatom::fixed_text(symbol, 2));
        wotgl_atom_tree::push_atom(label, symbol, x, radius, hidden, line_colour);
      }
    }
  for (const char* key : {"BOND", "CONN"})
    if (const auto p = after(up, key)) {
      std::string n1, n2;
      float dmin = 0, dmax = 0;
      if (values(line, *p, {n1, n2, dmin, dmax})) {
        if (!radius_at) radius = 1.0f;
        if (key[0] == 'B') wotgl_bond_tree::push_bond_by_label(n1, n2, dmin, dmax, radius, hidden, line_colour);
        else wotgl_bond_tree::push_bond_by_symbol(n1, n2, dmin, dmax, radius, hidden, line_colour);
      }
    }
  if (!in_block) return;
  if (const auto p = after(up, "LATTICE")) {
    std::string letter;
    if (values(line, *p, {letter}) && !letter.empty()) lattice = letter.substr(0, 1);
    phase_lines = true;
  }
  if (const auto p = after(up, "K ")) {
    phase_lines = true;
    k_group(line, *p - 1);
    return;
  }
  if (const auto p = after(up, "SYMM")) {
    phase_lines = true;
    if (static_cast<int>(symm.size()) < max_symm) {
      // The operator's text ends where an MSYM of the line begins: that is
      // read as the operator's first magnetic operator, written on a line of
      // its own.
      std::string text = rest80(line, *p);
      const std::size_t m = crystlib::string_utilities::u_case(text).find("MSYM");
      if (m != std::string::npos) text = wotgl_glatom::fixed_text(text.substr(0, m), 80);
      symm.push_back(std::move(text));
      msym.emplace_back();
      msym_allowed = true;
    } else {
      msym_allowed = false;  // the operator is not kept, nor are its magnetic operators
    }
  }
  if (msym_allowed && !symm.empty()) {
    const std::size_t p = up.find("MSYM");
    if (p != std::string::npos) {
      msym_group(line, p);
      return;
    }
  }
  if (const auto p = after(up, "MATOM")) {
    if (matoms_met == 0) define_phase();
    ++matoms_met;
    std::string label, symbol;
    vec3f x{};
    if (values(line, *p, {label, symbol, x(1), x(2), x(3)}) && !position_refused(x)) {
      p_label = label;
      p_symbol = symbol;
      p_xyz = x;
      sets.clear();
      pending = true;
      if (!colour_at) colour = wotgl_atomic_table::get_color_from_symbol(wotgl_glatom::fixed_text(symbol, 2));
    }
  }
  if (pending)
    if (const auto p = after(up, "SKP")) skp_group(line, *p);
}

}  // namespace

// The longest line a scene file is read with: its lines are read up to
// column 256, and anything far longer is not a scene file.
constexpr std::size_t max_line = 65536;

bool read_tvs_file(std::string_view file_name, quaternion* rotation) {
  const std::string path(crystlib::units::native_path(file_name));
  // A file that cannot be read leaves the scene as it was; the message says
  // which file and why.
  auto refuse = [&](const std::string& why) {
    read_message = " The scene file " + crystlib::trim(std::string(file_name)) + " cannot be read: " + why;
    return false;
  };
  namespace fc = crystlib::file_checks;
  const std::string problem = fc::input_file_problem(path);
  if (problem == "not found") return refuse("it does not exist");
  if (problem == "a folder, not a file") return refuse("it is a folder");
  // A loop of links, a name too long, a named pipe or a device.
  if (!problem.empty()) return refuse(problem);
  std::ifstream in{path};
  if (!in) return refuse(std::strerror(errno));
  reader r;
  for (std::string l;;) {
    const fc::line_status st = fc::read_line_bounded(in, l, max_line);
    if (st == fc::line_status::end) break;
    if (st == fc::line_status::too_long)
      return refuse("line " + std::to_string(r.lines.size() + 1) + " is longer than " + std::to_string(max_line) +
                    " characters");
    if (r.lines.empty()) crystlib::units::drop_utf8_bom(l);  // an editor's byte-order mark
    if (l.size() > 256) l.resize(256);
    r.lines.push_back(std::move(l));
  }
  if (in.bad()) return refuse("a read error");
  mx::define_spacegroup("P 1");
  mx::init_box();
  wotgl_atom_tree::empty_atom_list();
  wotgl_bond_tree::empty_bond_list();
  mt::empty_matom_list();
  mt::erase_magnetic_phase();
  read_message.clear();
  if (rotation) *rotation = {1, 0, 0, 0};
  r.rotation = rotation;
  r.file = crystlib::trim(std::string(file_name));
  while (r.next < r.lines.size()) {
    const std::string& line = r.lines[r.next++];
    r.one_line(line);
  }
  // An empty file, or one of another kind (whose lines name no keyword), would
  // show an empty window without a word.
  if (read_message.empty() && !r.cell_line && wotgl_atom_tree::atom_list.empty() && mt::matom_list.empty())
    read_message = " The scene file " + r.file + " holds no atom and no cell: nothing to show";
  return true;
}

bool cell_reads_back(const vec3f& l, const vec3f& a) {
  namespace rc = crystlib::read_checks;
  const rc::place at{std::string(), 0, std::string()};
  for (int k = 1; k <= 3; ++k)
    if (!rc::check_range(at, "a", l(k), rc::min_cell_length, 1.0e6).empty()) return false;
  const float lengths[3] = {1, 1, 1}, angles[3] = {a(1), a(2), a(3)};
  if (!rc::check_cell(at, lengths, angles).empty()) return false;
  double c[3];
  for (int k = 0; k < 3; ++k) c[k] = std::cos(static_cast<double>(a(k + 1)) * 0.017453292519943295);
  return 1.0 - c[0] * c[0] - c[1] * c[1] - c[2] * c[2] + 2.0 * c[0] * c[1] * c[2] > 1e-8;
}

std::vector<std::string> tvs_lines(const quaternion& rotation) {
  std::vector<std::string> out;
  const colour4& bk = wotgl_display::background_colour;
  out.push_back("BKG" + real_field(bk[0], 7, 3) + real_field(bk[1], 7, 3) + real_field(bk[2], 7, 3) +
                real_field(bk[3], 7, 3));
  if (mx::current_cell) {
    const mx::view_cell& c = *mx::current_cell;
    std::string l = "CELL ";
    for (float v : {c.a, c.b, c.c, c.alpha, c.beta, c.gamma}) l += real_field(v, 10, 4);
    l += " COLOR";
    for (float v : c.colour) l += real_field(v, 7, 3);
    l += c.multiple ? " MULTIPLE" : std::string(9, ' ');
    l += c.nodisplay ? " NODISPLAY" : std::string(10, ' ');
    out.push_back(std::move(l));
  }
  if (mx::current_box) {
    std::string l = "BOX";
    for (float v : *mx::current_box) l += real_field(v, 8, 3);
    out.push_back(std::move(l));
  }
  float angle = 0;
  vec3f axis{};
  wotgl_quaternion::rot_from_q(rotation, angle, axis);
  out.push_back("ROTAX " + real_field(angle, 9, 3) + real_field(axis(1), 9, 5) + real_field(axis(2), 9, 5) +
                real_field(axis(3), 9, 5));
  std::size_t symbol_line = 0;  // where the group's symbol goes, when it is written so
  std::size_t generators_at = 0, generators_end = 0;  // where its generators go, when it is written so
  if (mx::current_space_group) {
    const mx::view_spacegroup& g = *mx::current_space_group;
    if (g.SPG_Symb == "unknown" && g.Multip > 0) {
      // A group made from generators that has no symbol: its operators as a
      // generator group, which reads back as the same group.
      generators_at = out.size();
      for (int i = 1; i <= g.Multip && i <= max_generators; ++i) {
        std::string t;
        crystlib::crystallographic_symmetry::get_symsymbi(g.SymOp(i).Rot, g.SymOp(i).Tr, t);
        out.push_back("GENR " + t);
      }
      generators_end = out.size();
    } else {
      std::string s = g.SPG_Symb.substr(0, 20);
      s.resize(20, ' ');
      symbol_line = out.size();
      out.push_back("SPACEG " + s);
    }
  }
  for (auto& l : wotgl_atom_tree::atom_lines()) out.push_back(std::move(l));
  for (auto& l : wotgl_bond_tree::bond_lines()) out.push_back(std::move(l));
  for (auto& l : mt::magnetic_structure_lines()) out.push_back(std::move(l));
  // A group written by its symbol, and a later line that holds GENR (in an
  // atom's label): that line would be read as the group's generators. A
  // generator line of the identity before the symbol takes the reading's one
  // generator group, and the symbol then gives the group.
  if (symbol_line > 0 && std::any_of(out.begin() + static_cast<std::ptrdiff_t>(symbol_line) + 1, out.end(),
                                     [](const std::string& l) {
                                       return crystlib::string_utilities::u_case(l).find("GENR") != std::string::npos;
                                     }))
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(symbol_line++), "GENR x,y,z");
  // A later line that holds the keyword of a line of the whole scene (an
  // atom labelled MnCELL) sets the cell, box, background or view anew, from
  // values that are not its own: that scene line is written once more at
  // the end, which gives back what it holds.
  const std::size_t scene_lines =
      std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("ROTAX ", 0) == 0; }) - out.begin() + 1;
  for (std::size_t i = 0; i < scene_lines; ++i) {
    const std::string head = out[i].substr(0, out[i].find(' '));
    std::vector<std::string> keys{head};
    if (head == "ROTAX") keys = {"VIEW", "ROTXYZ", "ROTAX", "SPHER"};
    if (head != "CELL" && head != "BOX" && head != "BKG" && head != "ROTAX") continue;
    const bool again = std::any_of(out.begin() + static_cast<std::ptrdiff_t>(scene_lines), out.end(), [&](const std::string& l) {
      const std::string up = crystlib::string_utilities::u_case(l);
      return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) { return up.find(k) != std::string::npos; });
    });
    if (again) out.push_back(out[i]);
  }
  // A group written by its generators, and a later line that holds SPACEG
  // (in an operator's text), which would set the group anew: the generators
  // go at the end, unless another line holds GENR, which would then be read
  // as the group's generators.
  const auto holds = [](const std::string& l, const char* key) {
    return crystlib::string_utilities::u_case(l).find(key) != std::string::npos;
  };
  if (generators_end > generators_at) {
    const auto g0 = out.begin() + static_cast<std::ptrdiff_t>(generators_at);
    const auto g1 = out.begin() + static_cast<std::ptrdiff_t>(generators_end);
    if (std::any_of(g1, out.end(), [&](const std::string& l) { return holds(l, "SPACEG"); }) &&
        std::none_of(g1, out.end(), [&](const std::string& l) { return holds(l, "GENR"); })) {
      std::vector<std::string> generators(g0, g1);
      out.erase(g0, g1);
      out.insert(out.end(), generators.begin(), generators.end());
    }
  }
  // So is the group's symbol, when a later line holds SPACEG.
  if (symbol_line > 0 && std::any_of(out.begin() + static_cast<std::ptrdiff_t>(symbol_line) + 1, out.end(),
                                     [](const std::string& l) {
                                       return crystlib::string_utilities::u_case(l).find("SPACEG") != std::string::npos;
                                     }))
    out.push_back(out[symbol_line]);
  // A line before the magnetic block that holds "{" (an atom labelled Fe{1
  // in the Atoms dialog) opened the block there when read: that atom and
  // every later one were read as none. A "}" at the line's end closes the
  // block again on the same line, after its values.
  const auto block = std::find(out.begin(), out.end(), std::string("{"));
  for (auto l = out.begin(); l != block; ++l)
    if (l->find('{') != std::string::npos && l->find('}') == std::string::npos) *l += " }";
  // A group of lines (generators, propagation vectors, magnetic operators,
  // coefficient sets) goes on while the lines carry its mark: a line after
  // the group that carries it too would be read into the group. An empty
  // line between them ends the group.
  std::vector<std::string> apart;
  std::string a;  // the line before, upper-cased
  for (std::string& l : out) {
    const std::string b = crystlib::string_utilities::u_case(l);
    for (const auto& [start, mark] : {std::pair<const char*, const char*>{"GENR ", "GENR"}, {"K ", "K"},
                                      {"MSYM", "MSYM"}, {"SKP ", "SKP"}})
      // (a SYMM line that carries its first magnetic operator begins a group of them)
      if ((a.rfind(start, 0) == 0 || (start[0] == 'M' && a.rfind("SYMM", 0) == 0 && a.find(mark) != std::string::npos)) &&
          b.rfind(start, 0) != 0 && b.find(mark) != std::string::npos)
        apart.emplace_back();
    apart.push_back(std::move(l));
    a = b;
  }
  return apart;
}

void write_tvs_file(std::string_view file_name, const quaternion& rotation) {
  io_error = false;
  io_message.clear();
  std::string name(file_name);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (file_open_in_program && file_open_in_program(name)) {
    io_error = true;
    io_message = " The file is being edited! Please close the file before saving! (" + name + ")";
    return;
  }
  const std::vector<std::string> lines = tvs_lines(rotation);
  std::string what;
  if (crystlib::units::write_file_replacing(name, lines, &what) != 0) {
    io_error = true;
    io_message = (what == "write" ? " Error writing the file " : " Error opening the file ") + name;
    if (io_message.size() > 80) io_message.resize(80);
    // A read-only folder or file: what to do (the name is not cut there).
    io_message += crystlib::file_checks::output_advice(name);
  }
}

}  // namespace viewer::wotgl_io
