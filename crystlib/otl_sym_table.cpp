// Module symmetry_tables: filling and release of the space-group reference
// tables, the generator texts by number or symbol, and the look-ups of a
// tabulated setting and of its Wyckoff row. The constant rows live in the
// generated sources otl_sym_table_*.cpp.
#include "crystlib/ftable.h"
#include "crystlib/otl_sym_table.h"

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"

namespace crystlib::symmetry_tables {

namespace {

const char* const generator_error = " Error in the symbol or number of the space group";

setting_row_type row_of(const detail::setting_data& d) {
  setting_row_type r;
  r.N = d.N;
  r.HM = d.HM;
  r.Hall = d.Hall;
  r.Laue = d.Laue;
  r.Pg = d.Pg;
  for (int i = 0; i < 6; ++i) r.Asu.a[i] = d.Asu[i];
  r.Inf_Extra = d.Inf_Extra;
  return r;
}
equiv_row_type row_of(const detail::equiv_data& d) { return {d.SC, d.ML, d.KO, d.BC, d.ZA}; }

template <class Row, class Data, int N>
void fill(farray<Row, 1>& table, const Data (&rows)[N]) {
  fill_table(table, rows, [](const Data& d) { return row_of(d); });
}

using string_utilities::u_case;

// The text as a look-up key: upper case, without the blanks around it.
std::string key_of(std::string_view text) { return u_case(trim(text)); }

// A space-group number written alone ("14", " 230 "), else 0.
int number_of(const std::string& key) {
  if (key.empty() || key.size() > 3) return 0;
  int n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return 0;
    n = 10 * n + (c - '0');
  }
  return n >= 1 && n <= 230 ? n : 0;
}

}  // namespace

void set_spgr_info() { fill(Spgr_Info, detail::spgr_info_data); }
void set_system_equiv() { fill(System_Equiv, detail::system_equiv_data); }
// Each row rewritten in place from its constant row: most of the 26 slots
// are empty, and an empty slot is cleared rather than assigned.
void set_wyckoff_info() {
  if (!Wyckoff_Info.allocated()) Wyckoff_Info.allocate(num_wyckoff_info);
  for (int i = 1; i <= num_wyckoff_info; ++i) {
    const detail::wyckoff_data& d = detail::wyckoff_info_data[i - 1];
    wyckoff_row_type& r = Wyckoff_Info(i);
    r.HM = d.HM;
    r.Norbit = d.Norbit;
    for (int k = 0; k < wyckoff_orbit_slots; ++k) {
      if (d.Corbit[k][0] != '\0') r.Corbit.a[k] = d.Corbit[k];
      else r.Corbit.a[k].clear();
    }
  }
}

void set_it_gen() {
  if (!detail::it_gen_table.allocated()) detail::it_gen_table.allocate(num_it_gen);
  for (int i = 1; i <= num_it_gen; ++i) detail::it_gen_table(i) = detail::it_gen_data[i - 1];
  detail::it_gen_filled = true;
}

void remove_spgr_info() { release_table(Spgr_Info); }
void remove_system_equiv() { release_table(System_Equiv); }
void remove_wyckoff_info() { release_table(Wyckoff_Info); }

void get_generators(std::string_view spg, std::string& genstr, int genstr_len) {
  err_symtab = false;
  if (!detail::it_gen_filled) set_it_gen();
  const std::size_t out_len = genstr_len > 0 ? static_cast<std::size_t>(genstr_len) : 0;
  // Columns 12 to 120 of a group's text, cut to the receiving length.
  auto generators_of = [&](int n) { return cut(substr1(detail::it_gen_table(n), 12, it_gen_length), out_len); };

  bool found = false;
  int num = 0;
  if (fortran_format::read(spg, "*", {num})) {
    if (num >= 1 && num <= num_it_gen) {
      genstr = generators_of(num);
      found = true;
    } else {
      genstr = generators_of(1);
    }
  } else if (len_trim(spg) > 0) {
    // The whole symbol must match columns 1 to 10 of a stored text (case and
    // the blanks around it aside): "I A" is no symbol of "I A -3".
    const std::string given = key_of(spg);
    for (int n = 1; n <= num_it_gen && !found; ++n) {
      if (key_of(substr1(detail::it_gen_table(n), 1, 10)) == given) {
        genstr = generators_of(n);
        found = true;
      }
    }
  }
  if (!found) {
    err_symtab = true;
    err_mess_symtab = generator_error;
  }
}

int get_spgr_info_row(std::string_view text) {
  if (!Spgr_Info.allocated()) set_spgr_info();
  const std::string key = key_of(text);
  if (key.empty()) return 0;
  for (int i = 1; i <= num_spgr_info; ++i) {
    if (Spgr_Info(i).HM == key) return i;
  }
  for (int i = 1; i <= num_spgr_info; ++i) {
    if (u_case(Spgr_Info(i).Hall) == key) return i;
  }
  if (const int n = number_of(key)) {
    for (int i = 1; i <= num_spgr_info; ++i) {
      if (Spgr_Info(i).N == n) return i;
    }
  }
  return 0;
}

int wyckoff_row_of_setting(int row) {
  if (row < 1 || row > num_spgr_info) return 0;
  return detail::spgr_wyckoff_row[row - 1];
}

int get_wyckoff_row(std::string_view text) {
  if (!Wyckoff_Info.allocated()) set_wyckoff_info();
  const std::string key = key_of(text);
  if (key.empty()) return 0;
  for (int i = 1; i <= num_wyckoff_info; ++i) {
    if (Wyckoff_Info(i).HM == key) return i;
  }
  return wyckoff_row_of_setting(get_spgr_info_row(key));
}

}  // namespace crystlib::symmetry_tables
