// set_spacegroup: look the group up in the settings table, hand the operator
// work to one builder (Hall symbol, Hermann-Mauguin symbol, generators or the
// complete list) and complete the record: inversion and centring copies,
// operator texts, lattice and centring texts, Laue class, point group,
// asymmetric unit and Wyckoff positions.
#include "crystlib/otl_symmetry_build.h"

#include <array>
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

// Reads texts(1..n) into the builder's lists. A malformed text is reported
// with the text itself and stops the build.
bool read_operator_texts(std::span<const std::string> texts, int n, builder_results& b) {
  for (int k = 1; k <= n; ++k) {
    mat3i rot{};
    vec3f tr{};
    read_xsym(texts[k - 1], 1, rot, &tr);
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

// First row of the settings table whose field equals key (exact compare of
// the stored, trimmed texts); 0 when none.
template <class Field>
int first_row(Field field, const std::string& key) {
  for (int i = 1; i <= symmetry_tables::num_spgr_info; ++i)
    if (field(Spgr_Info(i)) == key) return i;
  return 0;
}

int row_by_hm(const std::string& norm) {
  const std::string key = cut(norm, 12);
  const auto hm = [](const symmetry_tables::setting_row_type& r) -> const std::string& { return r.HM; };
  int row = first_row(hm, key);
  // The table writes origin choice 2 and hexagonal axes without a suffix:
  // "I 41/A:2" and "R -3 M:H" are the rows "I 41/A" and "R -3 M".
  const std::string t = rtrim(norm);
  if (row == 0 && t.size() > 2 && (t.ends_with(":2") || t.ends_with(":H")))
    row = first_row(hm, cut(t.substr(0, t.size() - 2), 12));
  return row;
}
int row_by_hall(const std::string& norm) {
  const std::string key = cut(norm, 16);
  for (int i = 1; i <= symmetry_tables::num_spgr_info; ++i)
    if (string_utilities::u_case(Spgr_Info(i).Hall) == key) return i;
  return 0;
}
int row_by_number(int n) {
  for (int i = 1; i <= symmetry_tables::num_spgr_info; ++i)
    if (Spgr_Info(i).N == n) return i;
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
bool built_from_hall(const std::string& hm) {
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

// First row whose Hermann-Mauguin symbol equals the text with the blanks (and
// underscores) of both left out: the compact spellings of structure files
// ("P21/c", "Pnma", "P2_1/c") name their tabulated settings.
int row_by_compact_hm(const std::string& norm) {
  auto squeeze = [](std::string_view t) {
    std::string r;
    for (char c : t)
      if (c != ' ' && c != '_') r.push_back(c);
    return r;
  };
  const std::string key = squeeze(norm);
  if (key.empty()) return 0;
  for (int i = 1; i <= symmetry_tables::num_spgr_info; ++i)
    if (squeeze(Spgr_Info(i).HM) == key) return i;
  return 0;
}

void table_fields(int row, group_symmetry_type& g) {
  const auto& r = Spgr_Info(row);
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

void wyckoff_positions(int table_row, group_symmetry_type& g) {
  if (trim(g.SPG_Symb).empty()) return;
  // A tabulated group finds its positions through its setting, whatever
  // spelling built it; any other group through its symbol.
  int w = 0;
  if (table_row > 0) {
    w = symmetry_tables::wyckoff_row_of_setting(table_row);
  } else {
    const std::string key = cut(g.SPG_Symb, 12);
    for (int i = 1; i <= symmetry_tables::num_wyckoff_info; ++i)
      if (Wyckoff_Info(i).HM == key) {
        w = i;
        break;
      }
  }
  if (w == 0) return;
  const auto& row = Wyckoff_Info(w);
  g.Wyckoff.num_orbit = row.Norbit;
  std::vector<std::string> pos(Max_Orbit_Pos);
  for (int k = 1; k <= row.Norbit; ++k) {
    int norb = 0;
    wyckoff_orbit(g, row.Corbit(k), norb, pos);
    site_orbit_type& o = g.Wyckoff.orbit(k);
    o.norb = norb;
    o.multp = norb * g.NumLat;
    for (int i = 1; i <= norb && i <= Max_Orbit_Pos; ++i) o.str_orbit(i) = pos[i - 1];
  }
}

}  // namespace

void set_spacegroup(std::string_view symbol_text, group_symmetry_type& group,
                    std::optional<std::span<const std::string>> gen_texts, std::optional<int> n_gen,
                    std::optional<std::string_view> mode, std::optional<std::string_view> use_hall) {
  init_err_symm();
  group = group_symmetry_type{};
  symmetry_tables::set_spgr_info();
  symmetry_tables::set_wyckoff_info();
  std::string work_mode;
  int row = 0;
  const std::string caller = std::string(symbol_text.substr(0, Len_SPG_Symb));
  std::string norm = string_utilities::u_case(cut(trim(symbol_text), Len_SPG_Symb));

  if (gen_texts && n_gen && (*n_gen < 0 || *n_gen > Max_Gen_Texts || *n_gen > static_cast<int>(gen_texts->size()))) {
    set_err_symm(" Number of generator texts out of limits in Set_SpaceGroup (at most 192 and the texts given)");
    return;
  }

  // Mode and table row.
  if (mode) {
    work_mode = string_utilities::u_case(cut(trim(*mode), 3));
    if (work_mode == "HMS") {
      row = row_by_hm(norm);
    } else if (work_mode == "ITC") {
      float v[1];
      int iv_[1];
      int nv = 0;
      string_utilities::getnum(cut(norm, 12), v, iv_, nv);
      const bool is_number = nv == 1 && !string_utilities::err_string;
      string_utilities::init_err_string();
      row = is_number ? row_by_number(iv_[0]) : row_by_hm(norm);
    } else if (work_mode == "HAL") {
      row = row_by_hall(norm);
    }
  } else {
    float v[2];
    int iv_[2];
    int nv = 0;
    string_utilities::getnum(norm, v, iv_, nv);
    const bool one_number = nv == 1 && !string_utilities::err_string;
    string_utilities::init_err_string();
    if (one_number) {
      const int num = iv_[0];
      if (num < 1 || num > 230) {
        set_err_symm(" Number of Space Group out of limits");
        return;
      }
      row = row_by_number(num);
      if (row > 0) {
        norm = string_utilities::u_case(Spgr_Info(row).Hall);
        work_mode = "HAL";
      }
    } else {
      row = row_by_hm(norm);
      if (row > 0) {
        work_mode = "HMS";
        if (use_hall || built_from_hall(Spgr_Info(row).HM)) {
          norm = string_utilities::u_case(Spgr_Info(row).Hall);
          work_mode = "HAL";
        }
      } else {
        row = row_by_hall(norm);
        if (row > 0) {
          work_mode = "HAL";
        } else if (!gen_texts && (row = row_by_compact_hm(norm)) > 0) {
          // A compact spelling of a tabulated symbol, built from its Hall symbol.
          norm = string_utilities::u_case(Spgr_Info(row).Hall);
          work_mode = "HAL";
        } else {
          work_mode = gen_texts ? "GEN" : "HAL";
        }
      }
    }
  }

  builder_results b;
  const bool full = work_mode == "FIX";
  if (work_mode == "FIX" || work_mode == "GEN") {
    if (!gen_texts || !n_gen) {
      set_err_symm(full ? " Generators should be provided if FIX option is Used"
                        : " Generators should be provided in GEN calling Set_SpaceGroup");
      return;
    }
    if (!read_operator_texts(*gen_texts, *n_gen, b)) return;
    std::string letter;
    if (full) {
      b.num_ops = *n_gen;
      get_so_from_fix(b.sys_num, b.centre_code, b.lattice_num, b.num_ops, b.rot_list, b.tr_list, b.lattice_symbol,
                      b.centre_pos, letter);
      if (builder_failed(symbol_text)) return;
      // The full list: every operator given is kept.
      group.Num_gen = std::max(*n_gen - 1, 0);
      group.NumOps = *n_gen;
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
    get_so_from_hall(b.sys_num, b.centre_code, b.lattice_num, b.num_ops, b.rot_list, b.tr_list, b.lattice_symbol,
                     b.centre_pos, b.gen_count, norm);
    if (builder_failed(symbol_text)) return;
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
    // A tabulated setting named with its suffix, or one whose symbol alone
    // does not describe the tabulated operators, is built from its Hall symbol.
    const bool via_hall = row > 0 && (has_colon || hms_needs_hall(Spgr_Info(row).HM));
    if (via_hall) {
      norm = string_utilities::u_case(Spgr_Info(row).Hall);
      get_so_from_hall(b.sys_num, b.centre_code, b.lattice_num, b.num_ops, b.rot_list, b.tr_list, b.lattice_symbol,
                       b.centre_pos, b.gen_count, norm);
    } else {
      get_so_from_hms(b.sys_num, b.centre_code, b.lattice_num, b.num_ops, b.rot_list, b.tr_list, b.lattice_symbol,
                      has_colon ? std::string_view(caller).substr(0, colon) : std::string_view(caller));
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
      if (row > 0) group.Num_gen = hms_generator_count(Spgr_Info(row).N);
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
  if (!complete_operators(b, full, group)) return;
  if (row == 0) {
    get_laue_pg(group, group.Laue, group.PG);
    if (Err_Symm) return;
  }
  if (group.Centred == 0) {
    std::string inv;
    get_symsymbi(-group.SymOp(1).Rot, reduced(group.Centre_coord * 2.0f - group.SymOp(1).Tr), inv);
    group.Centre = cut(rtrim(group.Centre) + "  Gen(-1):" + inv, Len_Centre);
  }
  wyckoff_positions(row, group);
}

}  // namespace crystlib::crystallographic_symmetry
