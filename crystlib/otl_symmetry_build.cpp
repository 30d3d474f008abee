// set_spacegroup: look the group up in the settings table, hand the operator
// work to one builder (Hall symbol, Hermann-Mauguin symbol, generators or the
// complete list) and complete the record: inversion and centring copies,
// operator texts, lattice and centring texts, Laue class, point group,
// asymmetric unit and Wyckoff positions.
#include "crystlib/otl_symmetry_build.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "crystlib/fnum.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_sym_table.h"
#include "crystlib/otl_symmetry.h"

namespace crystlib::crystallographic_symmetry {
namespace {

using symmetry_tables::Spgr_Info;
using symmetry_tables::Wyckoff_Info;

// One row of the settings table as the builders read it: from the table when
// it is filled (a caller may have changed it), else from the data the table
// is filled with, so that a build that looks up a few rows does not fill all
// 612 of them.
struct setting_view {
  int N = 0;
  std::string_view HM;
  std::string_view Hall;
  int Laue = 0;
  int Pg = 0;
  fvec<int, 6> Asu{};
  std::string_view Inf_Extra;
};
setting_view setting(int i) {
  setting_view v;
  if (Spgr_Info.allocated()) {
    const symmetry_tables::setting_row_type& r = Spgr_Info(i);
    v = {r.N, r.HM, r.Hall, r.Laue, r.Pg, r.Asu, r.Inf_Extra};
  } else {
    const symmetry_tables::detail::setting_data& d = symmetry_tables::detail::spgr_info_data[i - 1];
    v = {d.N, d.HM, d.Hall, d.Laue, d.Pg, {}, d.Inf_Extra};
    for (int k = 0; k < 6; ++k) v.Asu.a[k] = d.Asu[k];
  }
  return v;
}

// Results shared by the four builders.
struct builder_results {
  int sys_num = 0;
  int centre_code = 0;
  int lattice_num = 0;
  int num_ops = 0;
  farray<int, 3> rot_list{3, 3, Max_Gen_Texts};
  farray<float, 2> tr_list{3, Max_Gen_Texts};
  std::string lattice_symbol;
  vec3f centre_pos{};
  int gen_count = 0;
};

// True when the rotation is of a crystallographic order: its twelfth power
// (12 is the least common multiple of 1, 2, 3, 4 and 6) is the identity. A
// matrix of infinite order (x+y,y,z) would let a closure grow without bound.
bool crystallographic_order(const mat3i& r) {
  using m64 = std::array<long long, 9>;
  const auto mul = [](const m64& a, const m64& b, m64& c) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        long long v = 0;
        for (int k = 0; k < 3; ++k) v += a[3 * i + k] * b[3 * k + j];
        if (v > 1000000 || v < -1000000) return false;
        c[3 * i + j] = v;
      }
    return true;
  };
  m64 r1{}, r2{}, r4{}, r8{}, r12{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r1[3 * i + j] = r(i + 1, j + 1);
  if (!mul(r1, r1, r2) || !mul(r2, r2, r4) || !mul(r4, r4, r8) || !mul(r8, r4, r12)) return false;
  return r12 == m64{1, 0, 0, 0, 1, 0, 0, 0, 1};
}

// Reads texts(1..n) into the builder's lists. A malformed text, or one whose
// rotation is no crystallographic rotation, is reported with the text itself
// and stops the build.
bool read_operator_texts(std::span<const std::string> texts, int n, builder_results& b) {
  for (int k = 1; k <= n; ++k) {
    mat3i rot{};
    vec3f tr{};
    read_xsym(texts[k - 1], 1, rot, &tr);
    if (!Err_Symm && !crystallographic_order(rot))
      set_err_symm(" The rotation of the operator is of no crystallographic order");
    if (Err_Symm) {
      set_err_symm(rtrim(Err_Mess_Symm) + " => operator " + std::to_string(k) + ": " + trim(texts[k - 1]));
      return false;
    }
    for (int j = 1; j <= 3; ++j) {
      b.tr_list(j, k) = tr(j);
      for (int i = 1; i <= 3; ++i) b.rot_list(i, j, k) = rot(i, j);
    }
  }
  return true;
}

// Row whose Hermann-Mauguin symbol is the whole text as the table writes it
// (upper case, the table's blanks); 0 when none. Text the symbol does not use
// ("P N M A      2") finds no row. The constant rows are compared in place
// (no length taken of each).
int row_by_hm(const std::string& norm) {
  const std::string key = trim(norm);
  if (key.empty() || key.size() > 12) return 0;
  for (int i = 1; i <= symmetry_tables::num_spgr_info; ++i) {
    if (Spgr_Info.allocated()) {
      if (Spgr_Info(i).HM == key) return i;
    } else {
      const char* hm = symmetry_tables::detail::spgr_info_data[i - 1].HM;
      if (std::strncmp(hm, key.data(), key.size()) == 0 && hm[key.size()] == '\0') return i;
    }
  }
  return 0;
}
int row_by_hall(const std::string& norm) {
  const std::string key = cut(norm, 16);
  for (int i = 1; i <= symmetry_tables::num_spgr_info; ++i)
    if (string_utilities::u_case(setting(i).Hall) == key) return i;
  return 0;
}
int row_by_number(int n) {
  for (int i = 1; i <= symmetry_tables::num_spgr_info; ++i)
    if (setting(i).N == n) return i;
  return 0;
}

// Number of generators of a tabulated group built from its Hermann-Mauguin
// symbol, by its space-group number.
int hms_generator_count(int n) {
  if (n <= 2) return 0;
  if (n <= 15) return 1;
  if (n <= 74) return 2;
  if (n <= 88) return 1;
  if (n <= 142) return 2;
  if (n <= 148) return 1;
  if (n <= 167) return 2;
  if (n <= 176) return 1;
  if (n <= 194) return 2;
  return 3;
}

// The settings whose Hermann-Mauguin symbol would give operators other than
// those of the tabulated setting: they are built from the table's Hall symbol.
bool built_from_hall(std::string_view hm) {
  static const std::array<std::string_view, 7> settings = {"P N M 21", "P 21 N M", "P M 21 N", "B A M B",
                                                          "C 4 2 21", "C -4 B 2", "P 4/N B M"};
  for (auto s : settings)
    if (hm == s) return true;
  return hms_needs_hall(hm);
}

// True when the builder just run failed; a failure it left without a message
// (a malformed Hall matrix symbol, say) is given one naming the text.
bool builder_failed(std::string_view symbol_text) {
  if (!Err_Symm) return false;
  if (trim(Err_Mess_Symm).empty())
    set_err_symm(" Problems in SpaceGroup: the symbol " + trim(symbol_text.substr(0, Len_SPG_Symb)) +
                 " cannot be built");
  return true;
}

// ---- Symbols as crystallographers write them.
//
// A spelling is reduced to a key: upper case, screw axes "2_1" and "2(1)" as
// "21", a full symbol ("P 21/n 21/m 21/a", "P 4/m 2/m 2/m", "F 4/m -3 2/m")
// by its short symbol, the blanks left out, and the setting suffix (":1",
// ":2", ":H", ":R", or "H"/"R" after a blank for a rhombohedral lattice)
// written ":x" at the end. Every row of the settings table is found by the key
// of its own symbol; rows of origin choice 2 and of hexagonal axes also with
// ":2" and ":H", the settings that the table stores without a suffix.

// The e-glide symbols of the current tables and the older letters the
// settings table stores for them (keys without suffix).
constexpr std::array<std::pair<std::string_view, std::string_view>, 25> e_glide_keys = {{
    {"AEM2", "ABM2"}, {"BME2", "BMA2"}, {"B2EM", "B2CM"}, {"C2ME", "C2MB"}, {"CM2E", "CM2A"}, {"AE2M", "AC2M"},
    {"AEA2", "ABA2"}, {"BBE2", "BBA2"}, {"B2EB", "B2CB"}, {"C2CE", "C2CB"}, {"CC2E", "CC2A"}, {"AE2A", "AC2A"},
    {"CMCE", "CMCA"}, {"CCME", "CCMB"}, {"AEMA", "ABMA"}, {"AEAM", "ACAM"}, {"BBEM", "BBCM"}, {"BMEB", "BMAB"},
    {"CMME", "CMMA"}, {"AEMM", "ABMM"}, {"BMEM", "BMCM"},
    {"CCCE", "CCCA"}, {"AEAA", "ABAA"}, {"BBEB", "BBCB"},
    // number 66 in the bca setting, which the table names "B A M B"
    {"BBMB", "BAMB"},
}};

// A direction symbol of a full symbol by its short form: the rotation before
// "/" is left out. Only a rotation that can stand before a plane is: any
// other text ("1-3/c") is kept whole, so that the symbol matches no row
// (it once read as the plane alone).
std::string short_direction(const std::string& d) {
  const auto slash = d.find('/');
  if (slash == std::string::npos) return d;
  static constexpr std::string_view rotations[] = {"2", "21", "4", "41", "42", "43", "6", "61", "62", "63", "64", "65"};
  const std::string_view r = std::string_view(d).substr(0, slash);
  for (std::string_view k : rotations)
    if (r == k) return d.substr(slash + 1);
  return d;
}

// The words of a text between blanks.
std::vector<std::string> blank_words(std::string_view u) {
  std::vector<std::string> tok;
  for (std::size_t i = 0; i < u.size();) {
    if (u[i] == ' ') {
      ++i;
      continue;
    }
    const auto e = std::min(u.find(' ', i), u.size());
    tok.emplace_back(u.substr(i, e - i));
    i = e;
  }
  return tok;
}

// Key of a spelling; empty when the text cannot be a Hermann-Mauguin symbol.
std::string spelling_key(std::string_view text) {
  std::string t = string_utilities::u_case(trim(text));
  std::string suffix;
  if (const auto colon = t.rfind(':'); colon != std::string::npos) {
    suffix = trim(std::string_view(t).substr(colon + 1));
    t = rtrim(t.substr(0, colon));
    if (suffix != "1" && suffix != "2" && suffix != "H" && suffix != "R") return {};
  }
  // Screw subscripts.
  std::string u;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    const bool after_digit = !u.empty() && u.back() >= '1' && u.back() <= '6';
    if (c == '_' && after_digit && i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '5') continue;
    if (c == '(' && after_digit && i + 2 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '5' && t[i + 2] == ')') {
      u.push_back(t[i + 1]);
      i += 2;
      continue;
    }
    u.push_back(c);
  }
  std::vector<std::string> tok = blank_words(u);
  if (tok.empty()) return {};
  if (suffix.empty() && tok.size() >= 3 && tok[0] == "R" && (tok.back() == "H" || tok.back() == "R")) {
    suffix = tok.back();
    tok.pop_back();
  }
  // "H 3", "H -3 m": the rhombohedral lattice on hexagonal axes.
  if (tok[0] == "H" && tok.size() >= 2) {
    if (!suffix.empty() && suffix != "H") return {};
    tok[0] = "R";
    suffix = "H";
  }
  for (const auto& x : tok)
    for (char c : x)
      if (std::string_view("PABCFIR0123456MNDE/-").find(c) == std::string_view::npos) return {};
  // Full symbols by their short form.
  if (tok.size() >= 3) {
    const auto axis_of = [](const std::string& d) { return d.empty() ? ' ' : d[0] == '-' && d.size() > 1 ? d[1] : d[0]; };
    const bool cubic = tok[2].find('3') != std::string::npos;
    const char principal = axis_of(tok[1]);
    if (cubic) {
      for (std::size_t i = 1; i < tok.size(); ++i) tok[i] = short_direction(tok[i]);
    } else if (principal == '3' || principal == '4' || principal == '6') {
      for (std::size_t i = 2; i < tok.size(); ++i) tok[i] = short_direction(tok[i]);
    } else if (tok.size() == 4 && std::all_of(tok.begin() + 1, tok.end(),
                                              [](const std::string& d) { return d.find('/') != std::string::npos; })) {
      for (std::size_t i = 1; i < tok.size(); ++i) tok[i] = short_direction(tok[i]);
    }
  }
  std::string key;
  for (const auto& x : tok) key += x;
  for (const auto& [e, old] : e_glide_keys)
    if (key == e) key = std::string(old);
  if (!suffix.empty()) key += ":" + suffix;
  return key;
}

// Keys of every row, built once from the constant rows of the table.
const std::vector<std::pair<std::string, int>>& spelling_index() {
  static const std::vector<std::pair<std::string, int>> index = [] {
    std::vector<std::pair<std::string, int>> v;
    for (int i = 1; i <= symmetry_tables::num_spgr_info; ++i) {
      const auto& d = symmetry_tables::detail::spgr_info_data[i - 1];
      const std::string hm = d.HM;
      std::string key;
      for (char c : hm)
        if (c != ' ') key.push_back(c);
      v.emplace_back(key, i);
      const char extra = d.Inf_Extra[0];
      if (hm.find(':') == std::string::npos && (extra == '2' || extra == 'H'))
        v.emplace_back(key + ":" + extra, i);
    }
    return v;
  }();
  return index;
}

// Row of a key; 0 when none.
int row_by_key(std::string_view key) {
  for (const auto& [k, row] : spelling_index())
    if (k == key) return row;
  return 0;
}

// Row of a spelling of a tabulated symbol; 0 when none. A short monoclinic
// symbol of a setting the table lists only in full ("B 2/b") names the first
// tabulated one of unique axis b, c, a ("B 1 1 2/b").
int row_by_spelling(std::string_view text) {
  const std::string key = spelling_key(text);
  if (key.empty()) return 0;
  if (const int row = row_by_key(key)) return row;
  const std::vector<std::string> words = blank_words(string_utilities::u_case(text));
  if (words.size() != 2 || words[0].size() != 1 || key.find(':') != std::string::npos) return 0;
  const std::string lattice = key.substr(0, 1), d = key.substr(1);
  if (std::string_view("PABCIF").find(lattice[0]) == std::string_view::npos || d.find_first_of("1346") == 0 ||
      d.find_first_of("346") != std::string::npos)
    return 0;
  for (const std::string& full : {lattice + "1" + d + "1", lattice + "11" + d, lattice + d + "11"})
    if (const int row = row_by_key(full)) return row;
  return 0;
}

// A full Hermann-Mauguin symbol of a monoclinic group: a lattice letter and
// three direction symbols, two of them "1", the third a twofold axis, a
// plane or both ("C 1 1 2", "I 1 1 21/b", "F 1 m 1").
bool monoclinic_full_symbol(std::string_view text) {
  const std::vector<std::string> tok = blank_words(string_utilities::u_case(text));
  if (tok.size() != 4 || tok[0].size() != 1 || std::string_view("PABCIF").find(tok[0][0]) == std::string_view::npos)
    return false;
  int ones = 0;
  std::string d;
  for (std::size_t i = 1; i < 4; ++i) {
    if (tok[i] == "1")
      ++ones;
    else
      d = tok[i];
  }
  if (ones != 2) return false;
  constexpr std::string_view planes = "MABCNDE";
  const auto plane = [&](std::string_view p) { return p.size() == 1 && planes.find(p[0]) != std::string_view::npos; };
  const auto slash = d.find('/');
  const std::string axis = d.substr(0, slash);
  if (slash == std::string::npos && plane(d)) return true;
  if (axis != "2" && axis != "21") return false;
  return slash == std::string::npos || plane(std::string_view(d).substr(slash + 1));
}

// A space-group number: digits only. No_number when the text is no number
// at all, -1 when it is written as one but is not an integer ("14.5", "1e2").
constexpr int No_number = -1000;
int group_number_of(std::string_view t) {
  if (t.empty()) return No_number;
  if (std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return t.size() > 4 ? 9999 : std::stoi(std::string(t));
  const bool numeric_start = (t[0] >= '0' && t[0] <= '9') ||
                             ((t[0] == '+' || t[0] == '-' || t[0] == '.') && t.size() > 1 && t[1] >= '0' && t[1] <= '9');
  const bool numeric_chars = std::all_of(t.begin(), t.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'E' || c == 'D';
  });
  return numeric_start && numeric_chars ? -1 : No_number;
}

// ---- Closure of a built group.
//
// The operators of the record are a group when, modulo the lattice
// translations, the product of any two of them is one of them, two operators
// of one rotation differ by a lattice translation, and every rotation maps
// the centring translations onto centring translations. Checked on every
// group a builder hands back, whatever the route.
bool lattice_vector(const decltype(Ltr)& lt, int nlat, const vec3f& d) {
  for (int j = 1; j <= std::max(nlat, 1); ++j) {
    bool same = true;
    for (int i = 1; i <= 3 && same; ++i) {
      const float l = j == 1 ? 0.0f : lt(i, j);
      const float x = d(i) - l;
      same = std::fabs(x - std::nearbyint(x)) < 2.0e-3f;
    }
    if (same) return true;
  }
  return false;
}
bool lattice_vector(const group_symmetry_type& g, const vec3f& d) { return lattice_vector(g.Latt_trans, g.NumLat, d); }

// A rotation as one number, equal for equal rotations (four bits of each
// entry, so equal keys are confirmed by the matrices).
long long rotation_key(const mat3i& r) {
  unsigned long long k = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) k = k << 4 | (static_cast<unsigned>(r(i, j)) & 15u);
  return static_cast<long long>(k);
}

bool group_is_closed(const group_symmetry_type& g, int reps) {
  // Each operator's rotation entries row by row and its key; the operators
  // of a key chained from a slot of a small hash table, so that the
  // operators of a product's rotation are found without a search of the list.
  struct op_rows {
    std::array<int, 9> r;
    long long key;
  };
  std::array<op_rows, Max_SymOps> ops;
  std::array<long long, Max_SymOps> keys{};
  constexpr int slot_bits = 9;
  std::array<short, 1 << slot_bits> head;
  head.fill(-1);
  std::array<short, Max_SymOps> next{};
  const auto slot = [](long long key) {
    return static_cast<int>((static_cast<unsigned long long>(key) * 0x9E3779B97F4A7C15ull) >> (64 - slot_bits));
  };
  for (int k = 1; k <= reps; ++k) {
    const mat3i& R = g.SymOp(k).Rot;
    op_rows& o = ops[static_cast<std::size_t>(k - 1)];
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) o.r[static_cast<std::size_t>(3 * (i - 1) + j - 1)] = R(i, j);
    o.key = keys[static_cast<std::size_t>(k - 1)] = rotation_key(R);
    const int s = slot(o.key);
    next[static_cast<std::size_t>(k - 1)] = head[static_cast<std::size_t>(s)];
    head[static_cast<std::size_t>(s)] = static_cast<short>(k - 1);
  }
  for (int j = 2; j <= g.NumLat; ++j) {
    const vec3f l{g.Latt_trans(1, j), g.Latt_trans(2, j), g.Latt_trans(3, j)};
    for (int k = 1; k <= reps; ++k)
      if (!lattice_vector(g, matmul(fmat_cast<float>(g.SymOp(k).Rot), l))) return false;
    for (int m = 2; m <= g.NumLat; ++m) {
      const vec3f s{g.Latt_trans(1, m), g.Latt_trans(2, m), g.Latt_trans(3, m)};
      if (!lattice_vector(g, l + s)) return false;
    }
  }
  for (int a = 1; a <= reps; ++a) {
    const seitz_op_type& A = g.SymOp(a);
    const mat3f ra = fmat_cast<float>(A.Rot);
    const std::array<int, 9>& ar = ops[static_cast<std::size_t>(a - 1)].r;
    for (int b = 1; b <= reps; ++b) {
      const seitz_op_type& B = g.SymOp(b);
      const std::array<int, 9>& br = ops[static_cast<std::size_t>(b - 1)].r;
      // The product's rotation row by row, and its key as rotation_key forms it.
      std::array<int, 9> r;
      unsigned long long uk = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          const int e = ar[3 * i] * br[j] + ar[3 * i + 1] * br[3 + j] + ar[3 * i + 2] * br[6 + j];
          r[static_cast<std::size_t>(3 * i + j)] = e;
          uk = uk << 4 | (static_cast<unsigned>(e) & 15u);
        }
      const long long rk = static_cast<long long>(uk);
      const vec3f t = matmul(ra, B.Tr) + A.Tr;
      bool found = false;
      for (int c = head[static_cast<std::size_t>(slot(rk))]; c >= 0 && !found; c = next[static_cast<std::size_t>(c)]) {
        const op_rows& K = ops[static_cast<std::size_t>(c)];
        found = K.key == rk && K.r == r && lattice_vector(g, t - g.SymOp(c + 1).Tr);
      }
      if (!found) return false;
    }
    for (int b = a + 1; b <= reps; ++b)
      if (keys[a - 1] == keys[b - 1] && A.Rot == g.SymOp(b).Rot && !lattice_vector(g, A.Tr - g.SymOp(b).Tr))
        return false;
  }
  return true;
}

// ---- The tabulated setting of a Hall symbol written otherwise.
//
// References write six settings with a change of basis in the x,y,z form
// ("P 31 2 (x,y,z+1/3)") where the table has another Hall symbol of the same
// group ("P 31 2c (0 0 1)"). Such a symbol is given its row when a row whose
// Hall symbol has the same lattice and order digits builds the same
// operators modulo the lattice translations.

// Lattice part and order digits of the matrix symbols, before the change of
// basis: "P 3 2" for both symbols above.
std::string hall_signature(std::string_view hall) {
  std::string u = string_utilities::u_case(hall);
  if (const auto paren = u.find('('); paren != std::string::npos) u.resize(paren);
  std::string sig;
  for (const std::string& t : blank_words(u)) {
    if (sig.empty())
      sig = t;
    else
      sig += " " + t.substr(0, t[0] == '-' && t.size() > 1 ? 2 : 1);
  }
  return sig;
}

// The reduced set with its inversion copies.
std::vector<seitz_op_type> representatives(const builder_results& b) {
  std::vector<seitz_op_type> v;
  for (int k = 1; k <= b.num_ops; ++k) {
    seitz_op_type op;
    for (int j = 1; j <= 3; ++j) {
      op.Tr(j) = b.tr_list(j, k);
      for (int i = 1; i <= 3; ++i) op.Rot(i, j) = b.rot_list(i, j, k);
    }
    v.push_back(op);
  }
  if (b.centre_code != 1) {
    const vec3f twice_c = b.centre_code == 0 ? b.centre_pos * 2.0f : vec3f{};
    for (int k = 0; k < b.num_ops; ++k) {
      seitz_op_type inv;
      inv.Rot = -v[static_cast<std::size_t>(k)].Rot;
      inv.Tr = twice_c - v[static_cast<std::size_t>(k)].Tr;
      v.push_back(inv);
    }
  }
  return v;
}

int row_of_hall_group(const builder_results& b, const std::string& hall) {
  const std::string sig = hall_signature(hall);
  const std::vector<seitz_op_type> ours = representatives(b);
  int found = 0;
  for (int i = 1; i <= symmetry_tables::num_spgr_info && found == 0; ++i) {
    if (hall_signature(setting(i).Hall) != sig) continue;
    builder_results c;
    get_so_from_hall(c.sys_num, c.centre_code, c.lattice_num, c.num_ops, c.rot_list, c.tr_list, c.lattice_symbol,
                     c.centre_pos, c.gen_count, string_utilities::u_case(setting(i).Hall));
    if (Err_Symm || c.num_ops != b.num_ops || c.lattice_num != b.lattice_num) continue;
    const std::vector<seitz_op_type> theirs = representatives(c);
    if (theirs.size() != ours.size()) continue;
    const bool same = std::all_of(ours.begin(), ours.end(), [&](const seitz_op_type& x) {
      return std::any_of(theirs.begin(), theirs.end(), [&](const seitz_op_type& y) {
        return x.Rot == y.Rot && lattice_vector(Ltr, Nlat, x.Tr - y.Tr);
      });
    });
    if (same) found = i;
  }
  init_err_symm();
  return found;
}

void table_fields(int row, group_symmetry_type& g) {
  const auto& r = setting(row);
  g.NumSpg = r.N;
  g.SPG_Symb = cut(r.HM, Len_SPG_Symb);
  g.Hall = cut(r.Hall, Len_Hall);
  get_laue_str(r.Laue, g.Laue);
  get_pointgroup_str(r.Pg, g.PG);
  g.Info = cut(r.Inf_Extra, Len_Info);
  for (int i = 1; i <= 3; ++i) {
    g.R_Asym_Unit(i, 1) = static_cast<float>(r.Asu(i)) / 24.0f;
    g.R_Asym_Unit(i, 2) = static_cast<float>(r.Asu(i + 3)) / 24.0f;
  }
}

void common_fields(const builder_results& b, group_symmetry_type& g) {
  if (b.sys_num >= 1 && b.sys_num <= 7) g.CrystalSys = std::string(Crystal_System_Texts[b.sys_num - 1]);
  g.SPG_lat = cut(Lat_type, 1);
  g.SPG_latsy = cut(b.lattice_symbol, Len_SPG_latsy);
  g.NumLat = Nlat;
  g.Latt_trans = Ltr;
  if (b.lattice_num >= 1 && b.lattice_num <= 8) g.Bravais = std::string(Bravais_Texts[b.lattice_num - 1]);
  g.Centred = b.centre_code;
  if (b.centre_code >= 0 && b.centre_code <= 2) g.Centre = std::string(Centre_Texts[b.centre_code]);
  g.Centre_coord = b.centre_pos;
}

vec3f reduced(vec3f t) {
  for (int i = 1; i <= 3; ++i) t(i) = math_gen::modulo_lat(t(i));
  return t;
}

// The size of the reduced set of a full operator list laid out as the built
// groups are: the reduced set, then (a centric list) its images by the
// centre, then the copies of all those by each centring translation of the
// current lattice. A list laid out otherwise is its own reduced set.
int reduced_count_of_list(const builder_results& b, int n) {
  const bool centric = b.centre_code == 0 || b.centre_code == 2;
  const int lattice = std::max(Nlat, 1);
  const int per = (centric ? 2 : 1) * lattice;
  if (per == 1 || n % per != 0) return n;
  const int r = n / per;
  const auto rot = [&](int k) {
    mat3i m;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) m(i, j) = b.rot_list(i, j, k);
    return m;
  };
  const auto tr = [&](int k) { return vec3f{b.tr_list(1, k), b.tr_list(2, k), b.tr_list(3, k)}; };
  const auto is = [&](int k, const mat3i& R, const vec3f& t) {
    if (!(rot(k) == R)) return false;
    for (int i = 1; i <= 3; ++i) {
      float d = std::fabs(math_gen::modulo_lat(tr(k)(i) - t(i)));
      if (std::min(d, 1.0f - d) > 1.0e-4f) return false;
    }
    return true;
  };
  int base = r;
  if (centric) {
    const vec3f twice_c = b.centre_code == 0 ? b.centre_pos * 2.0f : vec3f{};
    for (int k = 1; k <= r; ++k)
      if (!is(r + k, -rot(k), twice_c - tr(k))) return n;
    base = 2 * r;
  }
  for (int j = 2; j <= lattice; ++j) {
    const vec3f lt{Ltr(1, j), Ltr(2, j), Ltr(3, j)};
    for (int k = 1; k <= base; ++k)
      if (!is((j - 1) * base + k, rot(k), tr(k) + lt)) return n;
  }
  return r;
}

// Expands the reduced set by the inversion and the centring translations and
// fills the operator texts. Returns false (with Err_Symm) when the full list
// would not fit in the record.
bool complete_operators(const builder_results& b, bool full_list, group_symmetry_type& g) {
  const int n = b.num_ops;
  if (n > Max_SymOps) {
    set_err_symm(" Too many operators for the space-group record (more than 192)");
    return false;
  }
  for (int k = 1; k <= n; ++k) {
    seitz_op_type& op = g.SymOp(k);
    for (int j = 1; j <= 3; ++j) {
      op.Tr(j) = b.tr_list(j, k);
      for (int i = 1; i <= 3; ++i) op.Rot(i, j) = b.rot_list(i, j, k);
    }
  }
  int m = n;
  if (full_list) {
    g.Multip = n;
  } else {
    const bool centric = g.Centred == 0 || g.Centred == 2;
    const long total = static_cast<long>(n) * (centric ? 2 : 1) * (g.NumLat > 1 ? g.NumLat : 1);
    if (total > Max_SymOps) {
      set_err_symm(" Too many operators for the space-group record (more than 192)");
      return false;
    }
    if (centric) {
      const vec3f twice_c = g.Centred == 0 ? g.Centre_coord * 2.0f : vec3f{};
      for (int k = 1; k <= n; ++k) {
        seitz_op_type& inv = g.SymOp(++m);
        inv.Rot = -g.SymOp(k).Rot;
        inv.Tr = reduced(twice_c - g.SymOp(k).Tr);
      }
    }
    // Every centring translation is applied: a lattice of more than four
    // translations (unconventional centring) is expanded whole.
    const int base = m;
    for (int j = 2; j <= g.NumLat; ++j) {
      vec3f lt{g.Latt_trans(1, j), g.Latt_trans(2, j), g.Latt_trans(3, j)};
      for (int k = 1; k <= base; ++k) {
        seitz_op_type& c = g.SymOp(++m);
        c.Rot = g.SymOp(k).Rot;
        c.Tr = reduced(g.SymOp(k).Tr + lt);
      }
    }
    g.Multip = m;
  }
  for (int i = 1; i <= g.Multip; ++i) {
    get_symsymbi(g.SymOp(i).Rot, g.SymOp(i).Tr, g.SymopSymb(i));
    g.SymopSymb(i) = cut(g.SymopSymb(i), Len_SymopSymb);
  }
  return true;
}

// Without fill the positions are not formed and g.Wyckoff stays empty; the
// error state is left as forming them would leave it (the reading of each
// orbit's text ends by clearing it).
void wyckoff_positions(int table_row, group_symmetry_type& g, bool fill) {
  if (trim(g.SPG_Symb).empty()) return;
  // A tabulated group finds its positions through its setting, whatever
  // spelling built it; any other group through its symbol.
  // The positions come from the table when it is filled (a caller may have
  // changed it), else from the data the table is filled with: a group needs
  // one row, and filling all of them costs far more than the build.
  const bool filled = Wyckoff_Info.allocated();
  const auto data_row = [](int i) -> const symmetry_tables::detail::wyckoff_data& {
    return symmetry_tables::detail::wyckoff_info_data[i - 1];
  };
  int w = 0;
  if (table_row > 0) {
    w = symmetry_tables::wyckoff_row_of_setting(table_row);
  } else {
    const std::string key = cut(g.SPG_Symb, 12);
    for (int i = 1; i <= symmetry_tables::num_wyckoff_info; ++i)
      if (filled ? Wyckoff_Info(i).HM == key : key == data_row(i).HM) {
        w = i;
        break;
      }
  }
  if (w == 0) return;
  const int norbit = filled ? Wyckoff_Info(w).Norbit : data_row(w).Norbit;
  if (!fill) {
    for (int k = 1; k <= norbit; ++k) {
      const std::string_view orbit =
          filled ? std::string_view(Wyckoff_Info(w).Corbit(k)) : std::string_view(data_row(w).Corbit[k - 1]);
      if (len_trim(orbit) != 0) {
        init_err_symm();
        break;
      }
    }
    return;
  }
  g.Wyckoff.num_orbit = norbit;
  std::vector<std::string> pos(Max_Orbit_Pos);
  for (int k = 1; k <= norbit; ++k) {
    int norb = 0;
    const std::string_view orbit =
        filled ? std::string_view(Wyckoff_Info(w).Corbit(k)) : std::string_view(data_row(w).Corbit[k - 1]);
    wyckoff_orbit(g, orbit, norb, pos);
    site_orbit_type& o = g.Wyckoff.orbit(k);
    o.norb = norb;
    o.multp = norb * g.NumLat;
    for (int i = 1; i <= norb && i <= Max_Orbit_Pos; ++i) o.str_orbit(i) = pos[i - 1];
  }
}

// set_spacegroup, with or without the Wyckoff positions.
void build_spacegroup(std::string_view symbol_text, group_symmetry_type& group,
                      std::optional<std::span<const std::string>> gen_texts, std::optional<int> n_gen,
                      std::optional<std::string_view> mode, std::optional<std::string_view> use_hall,
                      bool with_wyckoff, bool closure_checked = true) {
  init_err_symm();
  // The record emptied in place, as assigning a fresh one would leave it:
  // every field of the record has its default written with it (the arrays
  // of operators and positions are zeroed by theirs), so the record is
  // formed by its constructor alone, without a fresh one formed apart and
  // moved over and without zeroing all of its bytes first. (Its defaults
  // take no memory of their own: the forming cannot fail.)
  std::destroy_at(&group);
  ::new (static_cast<void*>(&group)) group_symmetry_type;
  // The settings and the Wyckoff positions are read where the group needs
  // them (see setting and wyckoff_positions).
  std::string work_mode;
  int row = 0;
  // Tabs separate the parts of a symbol as blanks do.
  std::string given(symbol_text);
  std::replace(given.begin(), given.end(), '\t', ' ');
  const std::string text = trim(given);
  const std::string shown = "\"" + escape_control(cut(text, 60)) + "\"";
  const std::string expected = " (expected a Hermann-Mauguin symbol, a number 1 to 230 or a Hall symbol)";
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126; })) {
    set_err_symm(" Space-group symbol " + shown + " holds characters that no symbol uses" + expected);
    return;
  }
  const std::string caller = cut(text, Len_SPG_Symb);
  std::string norm = string_utilities::u_case(text);
  const bool user_ops = gen_texts.has_value();
  // Set when the text was read as a Hall symbol only because nothing else
  // matched: a failure then says what was expected.
  bool hall_guess = false;

  if (gen_texts && n_gen && (*n_gen < 0 || *n_gen > Max_Gen_Texts || *n_gen > static_cast<int>(gen_texts->size()))) {
    set_err_symm(" Number of generator texts out of limits in Set_SpaceGroup (at most 192 and the texts given)");
    return;
  }
  // Full symbols with screws written 2(1), and Hall symbols with a change of
  // basis, may be longer than the 20 characters of a record's symbol.
  if (text.size() > 40) {
    set_err_symm(" Space-group symbol " + shown + " longer than 40 characters" + expected);
    return;
  }

  // Mode and table row.
  if (mode) work_mode = string_utilities::u_case(cut(trim(*mode), 3));
  const bool symbol_needed = !mode || work_mode == "HMS" || work_mode == "ITC" || work_mode == "HAL";
  if (symbol_needed && text.empty() && !(!mode && user_ops)) {
    set_err_symm(" No space-group symbol given" + expected);
    return;
  }
  if (norm.starts_with("HALL:") && (!mode || work_mode == "HAL")) {
    // An explicit Hall symbol.
    norm = trim(std::string_view(norm).substr(5));
    work_mode = "HAL";
    row = row_by_hall(norm);
  } else if (mode) {
    if (work_mode == "HMS") {
      row = row_by_hm(norm);
      if (row == 0) row = row_by_spelling(norm);
    } else if (work_mode == "ITC") {
      const int num = group_number_of(norm);
      if (num != No_number && (num < 1 || num > 230)) {
        set_err_symm(" Number of Space Group out of limits: " + shown + " (expected an integer 1 to 230)");
        return;
      }
      row = num != No_number ? row_by_number(num) : row_by_hm(norm);
      if (num == No_number && row == 0) row = row_by_spelling(norm);
    } else if (work_mode == "HAL") {
      row = row_by_hall(norm);
    }
  } else {
    const int num = group_number_of(norm);
    if (num != No_number) {
      if (num < 1 || num > 230) {
        set_err_symm(num < 0 ? " Number of Space Group out of limits: " + shown + " (expected an integer 1 to 230)"
                             : std::string(" Number of Space Group out of limits"));
        return;
      }
      row = row_by_number(num);
      if (row > 0) {
        norm = string_utilities::u_case(setting(row).Hall);
        work_mode = "HAL";
      }
    } else {
      row = row_by_hm(norm);
      if (row > 0) {
        work_mode = "HMS";
        if (use_hall || built_from_hall(setting(row).HM)) {
          norm = string_utilities::u_case(setting(row).Hall);
          work_mode = "HAL";
        }
      } else if ((row = row_by_hall(norm)) > 0) {
        work_mode = "HAL";
      } else if ((row = row_by_spelling(norm)) > 0) {
        // Another spelling of a tabulated symbol, built from its Hall symbol.
        norm = string_utilities::u_case(setting(row).Hall);
        work_mode = "HAL";
      } else if (user_ops) {
        work_mode = "GEN";
      } else if (monoclinic_full_symbol(norm)) {
        // An untabulated cell of a monoclinic group written in full
        // ("C 1 1 2"): its Hermann-Mauguin symbol says the unique axis.
        work_mode = "HMS";
      } else {
        work_mode = "HAL";
        hall_guess = true;
      }
    }
  }
  // Tells the failure of a builder; a text read as a Hall symbol because it
  // matched nothing else is named with what was expected.
  const auto failed = [&]() {
    if (!builder_failed(symbol_text)) return false;
    if (hall_guess)
      set_err_symm(rtrim(Err_Mess_Symm) + " => " + shown + " is no tabulated symbol, number or Hall symbol");
    return true;
  };

  // Set when the operators come from a row of the constant settings table
  // built from the row's own Hall or Hermann-Mauguin symbol (see the closure
  // check below).
  bool table_build = false;
  builder_results b;
  const bool full = work_mode == "FIX";
  int laue_ops = 0;
  if (work_mode == "FIX" || work_mode == "GEN") {
    if (!gen_texts || !n_gen) {
      set_err_symm(full ? " Generators should be provided if FIX option is Used"
                        : " Generators should be provided in GEN calling Set_SpaceGroup");
      return;
    }
    if (!read_operator_texts(*gen_texts, *n_gen, b)) return;
    std::string letter;
    if (full) {
      // The full list is kept as given, its translations reduced into [0,1).
      for (int k = 1; k <= *n_gen; ++k)
        for (int i = 1; i <= 3; ++i) b.tr_list(i, k) = math_gen::modulo_lat(b.tr_list(i, k));
      b.num_ops = *n_gen;
      get_so_from_fix(b.sys_num, b.centre_code, b.lattice_num, b.num_ops, b.rot_list, b.tr_list, b.lattice_symbol,
                      b.centre_pos, letter);
      if (builder_failed(symbol_text)) return;
      // The full list: every operator given is kept.
      group.Num_gen = std::max(*n_gen - 1, 0);
      group.NumOps = *n_gen;
      laue_ops = reduced_count_of_list(b, *n_gen);
      b.num_ops = *n_gen;
    } else {
      b.num_ops = *n_gen;
      get_so_from_gener(b.sys_num, b.centre_code, b.lattice_num, b.num_ops, b.rot_list, b.tr_list, b.lattice_symbol,
                        b.centre_pos, b.gen_count, letter);
      if (builder_failed(symbol_text)) return;
      group.NumOps = b.num_ops;
      group.Num_gen = std::max(b.gen_count, 0);
    }
    group.SG_setting = "Non-Conventional (user-given operators)";
  } else if (work_mode == "HAL") {
    table_build = row > 0 && norm == string_utilities::u_case(setting(row).Hall);
    get_so_from_hall(b.sys_num, b.centre_code, b.lattice_num, b.num_ops, b.rot_list, b.tr_list, b.lattice_symbol,
                     b.centre_pos, b.gen_count, norm);
    if (failed()) return;
    if (row == 0) row = row_of_hall_group(b, norm);
    if (row > 0)
      table_fields(row, group);
    else
      group.Hall = cut(norm, Len_Hall);
    group.SG_setting = "Generated from Hall symbol";
    group.NumOps = b.num_ops;
    group.Num_gen = std::max(b.gen_count, 0);
  } else if (work_mode == "HMS") {
    const auto colon = caller.find(':');
    const bool has_colon = colon != std::string::npos;
    b.centre_pos = vec3f{};
    // A tabulated setting named with its suffix or in another spelling, or
    // one whose symbol alone does not describe the tabulated operators, is
    // built from its Hall symbol.
    const bool via_hall =
        row > 0 && (has_colon || setting(row).HM != trim(norm) || hms_needs_hall(setting(row).HM));
    if (row == 0 && text.size() > Len_SPG_Symb) {
      set_err_symm(" Space-group symbol " + shown + " longer than 20 characters" + expected);
      return;
    }
    if (row == 0 && has_colon) {
      set_err_symm(" Space-group symbol " + shown + " names a setting that is not tabulated");
      return;
    }
    if (via_hall) {
      norm = string_utilities::u_case(setting(row).Hall);
      table_build = true;
      get_so_from_hall(b.sys_num, b.centre_code, b.lattice_num, b.num_ops, b.rot_list, b.tr_list, b.lattice_symbol,
                       b.centre_pos, b.gen_count, norm);
    } else {
      // The symbol is read whatever its case.
      table_build = row > 0 && setting(row).HM == trim(norm);
      get_so_from_hms(b.sys_num, b.centre_code, b.lattice_num, b.num_ops, b.rot_list, b.tr_list, b.lattice_symbol,
                      caller);
    }
    if (builder_failed(symbol_text)) return;
    if (row > 0) {
      table_fields(row, group);
    } else {
      group.SPG_Symb = rtrim(caller);
      group.Num_gen = 0;
    }
    if (via_hall) {
      group.SG_setting = "Generated from Hall symbol";
      group.Num_gen = std::max(b.gen_count, 0);
    } else {
      group.SG_setting = "IT (Generated from Hermann-Mauguin symbol)";
      if (row > 0) group.Num_gen = hms_generator_count(setting(row).N);
    }
    group.NumOps = b.num_ops;
  } else if (work_mode == "ITC") {
    std::string genstr;
    symmetry_tables::get_generators(norm, genstr, 130);
    if (symmetry_tables::err_symtab) {
      set_err_symm(" Problems in SpaceGroup: " + trim(norm) + " => the HM symbol or the number is incorrect");
      return;
    }
    // Operators separated by semicolons.
    std::vector<std::string> ops;
    const std::string text = rtrim(genstr);
    std::size_t start = 0;
    for (;;) {
      const auto semi = text.find(';', start);
      std::string piece = text.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
      ops.push_back(cut(trim(piece), 20));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    if (static_cast<int>(ops.size()) > Max_Gen_Texts) {
      set_err_symm(" Too many generators in the generator text of the International Tables");
      return;
    }
    if (!read_operator_texts(ops, static_cast<int>(ops.size()), b)) return;
    b.num_ops = static_cast<int>(ops.size());
    std::string letter;
    get_so_from_gener(b.sys_num, b.centre_code, b.lattice_num, b.num_ops, b.rot_list, b.tr_list, b.lattice_symbol,
                      b.centre_pos, b.gen_count, letter);
    if (builder_failed(symbol_text)) return;
    if (row > 0) {
      table_fields(row, group);
      group.SG_setting = "Generated from explicit IT generators";
    } else {
      group.SPG_Symb = rtrim(caller);
    }
    group.NumOps = b.num_ops;
    group.Num_gen = std::max(b.gen_count, 0);
  } else {
    set_err_symm(" Problems in SpaceGroup");
    return;
  }

  common_fields(b, group);

  // Completion.
  group.Hexa = is_hexa(b.num_ops, b.rot_list);
  // A trigonal group on rhombohedral axes has the rhombohedral lattice.
  if (group.SPG_latsy == "hP" && b.sys_num == 5 && !group.Hexa) group.SPG_latsy = "hR";
  if (!complete_operators(b, full, group)) return;
  // A group the settings table gives, built from its own symbol, is closed:
  // the tests build every row of the table by both symbols and compare the
  // operators with an independent list. Every other build (operator texts,
  // symbols found nowhere in the table, a table a caller has changed) is
  // checked.
  const bool closed_by_table = table_build && !mode && !user_ops && !Spgr_Info.allocated();
  if (!closed_by_table && closure_checked) {
    const int reps = full ? group.Multip : group.Multip / std::max(group.NumLat, 1);
    if (!group_is_closed(group, reps)) {
      set_err_symm(" The operators built from " + (user_ops && (full || work_mode == "GEN") ? std::string("the operator texts") : shown) +
                   " are not a group (a product falls outside the list, or a translation outside the lattice)");
      group.Multip = 0;
      return;
    }
  }
  if (row == 0) {
    // The Laue class and point group follow from the reduced set; a full
    // list laid out as the built groups are has it as its first part.
    if (laue_ops > 0 && laue_ops < group.NumOps) {
      group_symmetry_type reduced_set = group;
      reduced_set.NumOps = laue_ops;
      get_laue_pg(reduced_set, group.Laue, group.PG);
    } else {
      get_laue_pg(group, group.Laue, group.PG);
    }
    if (Err_Symm) return;
  }
  if (group.Centred == 0) {
    std::string inv;
    get_symsymbi(-group.SymOp(1).Rot, reduced(group.Centre_coord * 2.0f - group.SymOp(1).Tr), inv);
    group.Centre = cut(rtrim(group.Centre) + "  Gen(-1):" + inv, Len_Centre);
  }
  wyckoff_positions(row, group, with_wyckoff);
}

}  // namespace

void set_spacegroup(std::string_view symbol_text, group_symmetry_type& group,
                    std::optional<std::span<const std::string>> gen_texts, std::optional<int> n_gen,
                    std::optional<std::string_view> mode, std::optional<std::string_view> use_hall) {
  build_spacegroup(symbol_text, group, gen_texts, n_gen, mode, use_hall, true);
}

void set_spacegroup_operators(std::string_view symbol_text, group_symmetry_type& group) {
  build_spacegroup(symbol_text, group, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false);
}

void set_spacegroup_listed(std::string_view symbol_text, group_symmetry_type& group,
                           std::span<const std::string> texts, int n_texts) {
  build_spacegroup(symbol_text, group, texts, n_texts, "FIX", std::nullopt, true, false);
}

}  // namespace crystlib::crystallographic_symmetry
