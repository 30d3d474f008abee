// Module scattering_chemical_tables: filling and release of the tables, the
// lookups by chemical symbol and the radiation column of the dispersion table.
// The constant rows live in the generated sources otl_chem_scatt_*.cpp.
#include "crystlib/ftable.h"
#include "crystlib/otl_chem_scatt.h"

#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"

namespace crystlib::scattering_chemical_tables {

namespace {

template <class T, int N>
fvec<T, N> vec_of(const T (&v)[N]) {
  fvec<T, N> r;
  for (int i = 0; i < N; ++i) r.a[i] = v[i];
  return r;
}

element_row_type row_of(const detail::element_data& d) {
  return {d.Symb, d.Name, d.Z, d.AtWe, d.RCov, d.RWaals, d.VAtm, vec_of(d.Oxid), vec_of(d.Rion),
          d.SctF, d.SedInc, d.Sea};
}
dispersion_row_type row_of(const detail::dispersion_data& d) { return {d.Symb, vec_of(d.Fp), vec_of(d.Fpp)}; }
magnetic_ff_row_type row_of(const detail::magnetic_ff_data& d) { return {d.Symb, vec_of(d.SctM)}; }
xray_ff_row_type row_of(const detail::xray_ff_data& d) { return {d.Symb, d.Z, vec_of(d.a), vec_of(d.b), d.c}; }

template <class Row, class Data, int N>
void fill(farray<Row, 1>& table, const Data (&rows)[N]) {
  fill_table(table, rows, [](const Data& d) { return row_of(d); });
}

using string_utilities::l_case;
using string_utilities::u_case;

// Key of a symbol as the rows store it: the first two characters upper-cased,
// without the trailing blank of a one-letter symbol. With blank_other, a
// second character that is not a letter becomes a blank ("O2-" -> "O").
std::string symbol_key(std::string_view symbol, bool blank_other) {
  std::string key = u_case(substr1(symbol, 1, 2));
  if (blank_other && !(key[1] >= 'A' && key[1] <= 'Z')) key[1] = ' ';
  return rtrim(key);
}

// Row of Chem_Info whose symbol equals the key, 0 when none; fills the table
// when it is absent.
int chem_row(const std::string& key) {
  if (!Chem_Info.allocated()) set_chem_info();
  for (int i = 1; i <= num_chem_info; ++i) {
    if (Chem_Info(i).Symb == key) return i;
  }
  return 0;
}

}  // namespace

void set_chem_info() { fill(Chem_Info, detail::chem_info_data); }
void set_delta_fp_fpp() { fill(Anomalous_ScFac, detail::delta_fp_fpp_data); }
void set_xray_form() { fill(Xray_Form, detail::xray_form_data); }
void set_magnetic_form() {
  fill(Magnetic_Form, detail::magnetic_form_data);
  fill(Magnetic_j2, detail::magnetic_j2_data);
  fill(Magnetic_j4, detail::magnetic_j4_data);
  fill(Magnetic_j6, detail::magnetic_j6_data);
}

void remove_chem_info() { release_table(Chem_Info); }
void remove_delta_fp_fpp() { release_table(Anomalous_ScFac); }
void remove_xray_form() { release_table(Xray_Form); }
void remove_magnetic_form() {
  release_table(Magnetic_Form);
  release_table(Magnetic_j2);
  release_table(Magnetic_j4);
  release_table(Magnetic_j6);
}

void get_atomic_mass(std::string_view symbol, float& atm) {
  atm = 0.0f;
  if (int i = chem_row(symbol_key(symbol, false))) atm = Chem_Info(i).AtWe;
}

void get_covalent_radius(std::string_view symbol, float& rad) {
  rad = 1.4f;
  if (int i = chem_row(symbol_key(symbol, true))) rad = Chem_Info(i).RCov;
}

void get_fermi_length(std::string_view symbol, float& b) {
  b = 0.0f;
  if (int i = chem_row(symbol_key(symbol, true))) b = Chem_Info(i).SctF;
}

void get_ionic_radius(std::string_view symbol, int valence, float& rad) {
  rad = 0.0f;
  const int i = chem_row(symbol_key(symbol, true));
  if (i == 0) return;
  const element_row_type& row = Chem_Info(i);
  for (int j = 1; j <= 5; ++j) {
    if (row.Oxid(j) == valence) {
      rad = row.Rion(j);
      return;
    }
  }
}

void get_chemsymb(std::string_view label, std::string& symbol, int* z, int symbol_len) {
  std::size_t start = 0;
  while (start < label.size() && label[start] == ' ') ++start;
  const std::string_view rest = label.substr(start);
  std::string candidate = substr1(rest, 1, 2);
  if (std::string_view("1234567890+-.").find(candidate[1]) != std::string_view::npos) candidate[1] = ' ';
  candidate = u_case(candidate);
  candidate[1] = l_case(candidate.substr(1, 1))[0];
  symbol = cut(candidate, static_cast<std::size_t>(symbol_len > 0 ? symbol_len : 0));
  if (z == nullptr) return;
  if (int i = chem_row(symbol_key(symbol, false))) *z = Chem_Info(i).Z;
}

int get_radiation_column(float lambda) {
  const float s = lambda + 0.1f;
  if (s > 2.28962f) return 1;  // Cr K-alpha1
  if (s > 1.93597f) return 2;  // Fe K-alpha1
  if (s > 1.54051f) return 3;  // Cu K-alpha1
  if (s > 0.70926f) return 4;  // Mo K-alpha1
  return 5;
}

}  // namespace crystlib::scattering_chemical_tables
