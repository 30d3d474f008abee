// Species lookup of the first listing and the interpolation of scattering
// tables.
#include "engine/fscat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_chem_scatt.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"

namespace engine::look_scatt {

namespace ff = crystlib::fortran_format;
namespace cs = crystlib::scattering_chemical_tables;
namespace un = crystlib::units;
using namespace engine::tessival_params;
using engine::tessival_inout::mess_cons;
using engine::tessival_inout::stop_cond;

namespace {

// The position in this list is the contract: object_kind returns index + 1 and the branches test
// ranges of it. SPHS to ANOM give 1 to 8, the kinds xray_branch accepts; MPOL to MULT give 9 to
// 15, the magnetic ones. Inserting a name in the middle shifts those ranges.
constexpr std::array<std::string_view, 15> kinds = {"SPHS", "PARA", "ELLI", "CYLI", "SASH", "TORE", "SPHE", "ANOM",
                                                    "MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"};

// A 4-character name without trailing blanks: what the model keeps.
std::string name4(std::string_view s) {
  // The cut comes before the trimming, so a blank that lands in the fourth place is also dropped:
  // "ABC D" becomes "ABC". Names are compared with ==, so both sides need this form.
  std::string r(s.substr(0, std::min<size_t>(4, s.size())));
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}
// A name padded to its four characters, as the A4 fields of the listing
// write it.
std::string pad4(const std::string& s) { return s.size() >= 4 ? s.substr(0, 4) : s + std::string(4 - s.size(), ' '); }
std::string lower(std::string s) {
  // The cast to unsigned char is required: std::tolower is undefined for a negative char other
  // than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string left(std::string_view s) {
  // Trailing blanks stay; callers that need them gone pass the result through name4. An all-blank
  // text gives an empty string.
  const size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}
// First two characters of an atom label, a digit in second place blanked.
std::string two_chars(std::string_view label) {
  // "Fe2" gives "Fe" and "O1" gives "O".
  std::string r = left(label).substr(0, 2);
  if (r.size() == 2 && std::isdigit(static_cast<unsigned char>(r[1]))) r.pop_back();
  return name4(r);
}

void listing(const std::string& line) { un::write_record(listing_unit, line); }

// Species k of the pattern named `name`, 0 when none among 1..count.
int find_species(int ipat, int count, const std::string& name) {
  // The comparison is exact, so the caller must bring the name to the case the branch stored:
  // lower case for X-ray species, upper case for the species associated with neutron objects. With
  // count 0 the loop is skipped.
  for (int k = 1; k <= count; ++k)
    if (NAM(k, ipat) == name) return k;
  return 0;
}
int find_xray(const std::string& label) {
  // Rows are numbered from 1, which leaves 0 free to mean not found and lets callers test the
  // result directly. Symb is compared as it stands, without the trimming that find_element and
  // find_magnetic apply.
  for (int r = 1; r <= cs::Xray_Form.size(); ++r)
    if (cs::Xray_Form(r).Symb == label) return r;
  return 0;
}
int find_element(const std::string& symbol2) {
  for (int r = 1; r <= cs::Chem_Info.size(); ++r)
    if (name4(cs::Chem_Info(r).Symb.substr(0, 2)) == symbol2) return r;
  return 0;
}
int find_magnetic(const std::string& label) {
  for (int r = 1; r <= cs::Magnetic_Form.size(); ++r)
    if (name4(cs::Magnetic_Form(r).Symb) == label) return r;
  return 0;
}

// Raises the counter for a new species; stops beyond the capacity.
int new_species(int& count, int ipat) {
  // Tested before the increment, so a species that exactly fills place N_SPE is still accepted and
  // no array is indexed beyond it.
  if (count + 1 > N_SPE) {
    mess_cons(" => Maximum number of chemical species: " + ff::write("(i2)", {N_SPE}));
    stop_cond(" Too many chemical species", 1);
  }
  ++count;
  // Clearing every coefficient matters because the fill functions write only part of the column: a
  // magnetic species without some of the higher-order terms must read zeros there. NPSC = 0 marks
  // a species without a tabulated curve, for which sfint returns 0. The name is not set here; the
  // caller must do it.
  for (int m = 1; m <= N_FORM; ++m) AC(m, count, ipat) = 0.0f;
  NPSC(count, ipat) = 0;
  DFP(count, ipat) = 0.0f;
  DFPP(count, ipat) = 0.0f;
  return count;
}

// Lays out one column of AC as a1, b1 ... a4, b4 in 1 to 8, c in 9, f(0) in 10 and Z in 11. At s =
// 0 each exponential is 1, so f(0) is c plus the four a(i). For i = 3 the pair goes to places 5
// and 6.
void fill_xray(int k, int ipat, int row) {
  const auto& x = cs::Xray_Form(row);
  float f0 = x.c;
  for (int i = 1; i <= 4; ++i) {
    AC(2 * i - 1, k, ipat) = x.a(i);
    AC(2 * i, k, ipat) = x.b(i);
    f0 += x.a(i);
  }
  AC(9, k, ipat) = x.c;
  AC(10, k, ipat) = f0;
  AC(11, k, ipat) = static_cast<float>(x.Z);
}

// The X-ray row only supplies Z, which then indexes the anomalous table, so rows with the same Z
// share their corrections. Zeros are written first: they replace the 1.0 that xray_branch gives an
// object's species, and they remain for electrons, a Z outside the table or a column outside 1 to
// 5.
void fill_anomalous(int k, int ipat, int row, int lambda_col, bool electrons) {
  const int z = cs::Xray_Form(row).Z;
  DFP(k, ipat) = 0.0f;
  DFPP(k, ipat) = 0.0f;
  if (electrons || z < 1 || z > cs::Anomalous_ScFac.size() || lambda_col < 1 || lambda_col > 5) return;
  DFP(k, ipat) = cs::Anomalous_ScFac(z).Fp(lambda_col);
  DFPP(k, ipat) = cs::Anomalous_ScFac(z).Fpp(lambda_col);
}

std::string xray_line(int k, int ipat) {
  std::vector<ff::out_item> it{ff::out_item(pad4(NAM(k, ipat)))};
  // Eleven coefficients and the two anomalous terms make the 13 numbers of the format; changing
  // one side requires changing the other.
  for (int m = 1; m <= 11; ++m) it.emplace_back(AC(m, k, ipat));
  it.emplace_back(DFP(k, ipat));
  it.emplace_back(DFPP(k, ipat));
  return ff::write("(1x,a4,1x,13f9.4)", it);
}

[[noreturn]] void not_found(std::string_view lead, const std::string& what, int atom, std::string_view stop) {
  const std::string line = std::string(lead) + "*" + what + "* (atom " + name4(ATEXT(atom)) + ")";
  listing(line);
  mess_cons(line);
  stop_cond(stop, 1);
  std::abort();  // stop_cond with the flag set does not return
}

// Label of an atom for the lookup: its type, left-adjusted; a magnetic atom of
// a magnetic phase loses its magnetic prefix.
std::string atom_label(int j, int iph) {
  std::string lab = left(NTYP(j));
  const int jb = std::abs(JBT(iph));
  if ((N_T(j) == 1 || N_T(j) == 3) && (jb == 10 || jb == 15)) {
    // Takes the second and third characters: "MFE3" gives "FE", and "MO2" gives "O2", whose digit
    // is blanked and trimmed to leave "O". The size test keeps substr from throwing on an empty
    // type.
    std::string t = lab.size() > 1 ? lab.substr(1, 2) : std::string();
    if (t.size() == 2 && std::isdigit(static_cast<unsigned char>(t[1]))) t[1] = ' ';
    lab = t;
  }
  return name4(lab);
}

// Tries each atom in a fixed order: a species already listed, a row of the X-ray table, an object
// of kind 1 to 8, else the run stops. PTR(j, 1, ipat) receives k for an ordinary atom and -k for
// an object, the sign being the only mark of the difference. count is carried in and out, so
// species are shared between atoms and phases.
void xray_branch(int ipat, int iph, int j0, int natom, int nadd, int lambda_col, bool electrons, int& count) {
  listing("");
  listing(" => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)");
  listing("");
  if (electrons) {
    listing("    These coefficients are used together with the Mott-Bethe formula { fe(s) = 0.023934 * "
            "(Z-fx(s))/s^2 } ");
    listing("    for calculating Electron Diffraction Scattering Factors.");
    listing("    The coefficients {a(i), b(i)} below correspond to the calculation of fx(s)= "
            "Sum{a(i)exp(-b(i)*s^2)}+c  ");
    listing("");
  }
  for (int j = j0 + 1; j <= j0 + natom; ++j) {
    // Places 1 to nadd are kept out of reach of new_species but are searched by name. With count 0
    // and nadd 2, the first new species becomes number 3.
    count = std::max(count, nadd);
    const std::string lab = lower(atom_label(j, iph));
    if (int k = find_species(ipat, count, lab)) {
      PTR(j, 1, ipat) = k;
      continue;
    }
    if (int row = find_xray(lab)) {
      const int k = new_species(count, ipat);
      NAM(k, ipat) = lab;
      fill_xray(k, ipat, row);
      fill_anomalous(k, ipat, row, lambda_col, electrons);
      PTR(j, 1, ipat) = k;
      listing(xray_line(k, ipat));
      continue;
    }
    const int kind = object_kind(NTYP(j));
    if (kind >= 1 && kind <= 8) {
      phase_nobjects(iph) += 1;
      const std::string assoc = lower(two_chars(ATEXT(j)));
      int k = find_species(ipat, count, assoc);
      bool known = k != 0;
      if (!k) {
        k = new_species(count, ipat);
        NAM(k, ipat) = assoc;
        // Stays 1.0 only when the associated label has no X-ray row; otherwise fill_anomalous
        // overwrites it.
        DFP(k, ipat) = 1.0f;
        if (int row = find_xray(assoc)) {
          fill_xray(k, ipat, row);
          fill_anomalous(k, ipat, row, lambda_col, electrons);
          known = true;
        }
      }
      PTR(j, 1, ipat) = -k;
      listing(" " + ff::write("(a4)", {std::string(kinds[kind - 1])}) + "   Form-factor of an user-supplied object");
      if (known) {
        listing(" => X-ray chemical Species form-factor associated to the object:");
        listing(xray_line(k, ipat));
      }
      continue;
    }
    not_found(" => Scattering coefficients NOT FOUND for ", NTYP(j), j, " Some scattering coefficients NOT FOUND");
  }
}

void neutron_branch(int ipat, int iph, int j0, int natom, int nadd, int& count) {
  listing(" => Scattering lengths:");
  listing("");
  for (int j = j0 + 1; j <= j0 + natom; ++j) {
    count = std::max(count, nadd);
    const std::string lab = atom_label(j, iph);
    if (int k = find_species(ipat, count, lab)) {
      PTR(j, 1, ipat) = k;
      continue;
    }
    // Only the first two letters select the element, so "Fe3" looks up "FE", while the species
    // keeps the full label as its name.
    if (int row = find_element(name4(upper(lab).substr(0, std::min<size_t>(2, lab.size()))))) {
      const int k = new_species(count, ipat);
      NAM(k, ipat) = lab;
      DFP(k, ipat) = cs::Chem_Info(row).SctF;
      PTR(j, 1, ipat) = k;
      listing(ff::write("(1x,a4,1x,f8.4)", {pad4(lab), DFP(k, ipat)}));
      continue;
    }
    const int kind = object_kind(NTYP(j));
    if (kind >= 1 && kind <= 15) {
      phase_nobjects(iph) += 1;
      const std::string assoc = upper(two_chars(ATEXT(j)));
      int k = find_species(ipat, count, assoc);
      bool known = k != 0;
      if (!k) {
        k = new_species(count, ipat);
        NAM(k, ipat) = assoc;
        // Without a matching element DFP keeps the 0 from new_species, and known stays false so
        // that no length is listed.
        if (int row = find_element(assoc)) {
          DFP(k, ipat) = cs::Chem_Info(row).SctF;
          known = true;
        }
      }
      PTR(j, 1, ipat) = -k;
      listing(ff::write("(1x,a4,3x,a4,1x,a)", {pad4(name4(ATEXT(j))), std::string(kinds[kind - 1]),
                                               kind <= 8 ? std::string("  Form-factor of an user-supplied object")
                                                         : std::string("  User-supplied Refinable Magnetic Form-factor  ")}));
      if (known)
        listing(ff::write("(a,a4,1x,f9.4)", {kind <= 8 ? std::string(" => Fermi length of the Chemical Species of the object: ")
                                                       : std::string(" => Associated Fermi length: "),
                                             pad4(NAM(k, ipat)), DFP(k, ipat)}));
      continue;
    }
    not_found(" => scattering length NOT FOUND for ", lab, j, " Some scattering length NOT FOUND");
  }
}

std::string magnetic_line(int k, int ipat, int from, int n, std::string_view tag) {
  std::vector<ff::out_item> it{ff::out_item(pad4(NAM(k, ipat))), ff::out_item(std::string(tag))};
  for (int m = from; m < from + n; ++m) it.emplace_back(AC(m, k, ipat));
  return ff::write("(1x,a4,1x,a," + std::to_string(n) + "f9.4)", it);
}

void magnetic_branch(int ipat, int iph, int j0, int natom, int nadd, int& count) {
  listing("");
  listing(" => Magnetic form-factor coeff. (A,a,B,b,C,c,D)");
  listing("");
  // Places 1 to 7 hold j0, 8 to 14 j2, 15 to 21 j4 and 22 to 28 j6, the offsets the listing calls
  // below rely on. The j6 table starts at magnetic row 58, so r = 58 reads its row 1. Parts not
  // filled stay zero from new_species.
  auto fill_parts = [&](int k, int r) {
    MFormF(k) = r;
    for (int m = 1; m <= 7; ++m) AC(m, k, ipat) = cs::Magnetic_Form(r).SctM(m);
    if (r < 96 && r <= cs::Magnetic_j2.size() && r <= cs::Magnetic_j4.size())
      for (int m = 1; m <= 7; ++m) {
        AC(7 + m, k, ipat) = cs::Magnetic_j2(r).SctM(m);
        AC(14 + m, k, ipat) = cs::Magnetic_j4(r).SctM(m);
      }
    if (r > 57 && r - 57 <= cs::Magnetic_j6.size())
      for (int m = 1; m <= 7; ++m) AC(21 + m, k, ipat) = cs::Magnetic_j6(r - 57).SctM(m);
  };
  for (int j = j0 + 1; j <= j0 + natom; ++j) {
    count = std::max(count, nadd);
    const std::string typ = name4(left(NTYP(j)));
    // The type keeps its magnetic prefix here, unlike in atom_label. After neutron_branch, an
    // ordinary non-magnetic atom finds its own nuclear species in the shared list and so does not
    // reach the stop below.
    if (int k = find_species(ipat, count, typ)) {
      PTR(j, 2, ipat) = k;
      continue;
    }
    if (int r = find_magnetic(typ)) {
      const int k = new_species(count, ipat);
      NAM(k, ipat) = name4(cs::Magnetic_Form(r).Symb);
      fill_parts(k, r);
      PTR(j, 2, ipat) = k;
      listing(magnetic_line(k, ipat, 1, 7, ""));
      continue;
    }
    const std::string mlab = "M" + upper(two_chars(ATEXT(j)));
    const int kind = object_kind(NTYP(j));
    if (kind >= 9 && kind <= 15) phase_nobjects(iph) += 1;
    // Only MPOL reuses an existing species of this name; kinds 10 to 15 get a new entry for each
    // atom, even under the same name.
    if (kind == 9) {
      if (int k = find_species(ipat, count, mlab)) {
        PTR(j, 2, ipat) = -k;
        listing(" => Spin component of the magnetic moment <j0> :");
        listing(magnetic_line(k, ipat, 1, 11, ""));
        continue;
      }
    }
    if (int r = find_magnetic(mlab)) {
      const int k = new_species(count, ipat);
      NAM(k, ipat) = mlab;
      fill_parts(k, r);
      PTR(j, 2, ipat) = -k;
      listing(ff::write("(1x,a4,1x,a)", {pad4(std::string(kind ? kinds[kind - 1] : std::string_view(typ))),
                                         std::string("  Magnetic Form-factor of an user-supplied object")}));
      listing(magnetic_line(k, ipat, 1, 7, "<j0>: "));
      if (r < 96) {
        listing(magnetic_line(k, ipat, 8, 7, "<j2>: "));
        listing(magnetic_line(k, ipat, 15, 7, "<j4>: "));
      }
      if (r > 57) listing(magnetic_line(k, ipat, 22, 7, "<j6>: "));
      continue;
    }
    not_found(" => Scattering coefficients NOT FOUND for ", NTYP(j), j, " Some scattering coefficients NOT FOUND");
  }
}

}  // namespace

// Case and leading blanks do not matter, and only four characters count: " sphere" is cut to
// "SPHE" and gives 7.
int object_kind(std::string_view typ) {
  const std::string t = upper(name4(left(typ)));
  for (size_t i = 0; i < kinds.size(); ++i)
    if (t == kinds[i]) return static_cast<int>(i) + 1;
  return 0;
}

// Phases of a pattern must be taken in ascending order, because phase 1 restarts the species count
// and later ones continue from the stored value.
void lookup(int ipat, int iph, int natom, int nadd, int lambda_col, int jobt) {
  int count = iph > 1 ? species_count(ipat) : 0;
  int j0 = 0;
  // Atoms are numbered through all phases: with 3 and 5 atoms in the first two, phase 3 starts at
  // atom 9.
  for (int p = 1; p < iph; ++p) j0 += NATOM(p);
  listing(" => Scattering coefficients from internal table");
  listing("");
  const int jb = std::abs(JBT(iph));
  if (jobt != 1 && jobt != 3) {
    xray_branch(ipat, iph, j0, natom, nadd, lambda_col, jobt == 4, count);
    species_count(ipat) = count;
    return;
  }
  // Types 1 and 5 take only the magnetic branch, 10 and 15 both branches, and the others only the
  // neutron one. For 10 and 15 the magnetic branch continues with the count the neutron branch
  // left.
  if (jb != 1 && jb != 5) {
    neutron_branch(ipat, iph, j0, natom, nadd, count);
    species_count(ipat) = count;
    if (jb != 10 && jb != 15) return;
  }
  magnetic_branch(ipat, iph, j0, natom, nadd, count);
  species_count(ipat) = count;
}

void look_for(int k, int ipat) {
  // The name must be in place before the call; it is stored back in lower case. DFP and DFPP are
  // left untouched.
  NAM(k, ipat) = lower(name4(NAM(k, ipat)));
  const int row = find_xray(NAM(k, ipat));
  if (!row) {
    const std::string line = " => Scattering coefficients NOT FOUND for *" + pad4(NAM(k, ipat)) + "*";
    listing(line);
    mess_cons(line);
    stop_cond(" Some scattering coefficients NOT FOUND", 1);
    return;
  }
  fill_xray(k, ipat, row);
}

// Linear interpolation in the NPSC points of STAR, which must ascend, with the end values held
// outside the range. Between (0.2, 10) and (0.4, 8), rstar = 0.25 gives 10 - 2 / 0.2 * 0.05 = 9.5.
void sfint(int ipat, float rstar, int k, float& result) {
  const int n = NPSC(k, ipat);
  if (n < 1) {
    result = 0.0f;
    return;
  }
  if (rstar <= STAR(1, k, ipat)) {
    result = AC(1, k, ipat);
    return;
  }
  if (rstar >= STAR(n, k, ipat)) {
    result = AC(n, k, ipat);
    return;
  }
  for (int i = 1; i < n; ++i) {
    const float x0 = STAR(i, k, ipat), x1 = STAR(i + 1, k, ipat);
    // The half-open test implies x1 > x0, so repeated abscissae never lead to a division by zero.
    if (x0 <= rstar && rstar < x1) {
      const float y0 = AC(i, k, ipat), y1 = AC(i + 1, k, ipat);
      result = y0 + (y1 - y0) / (x1 - x0) * (rstar - x0);
      return;
    }
  }
  // Reached only when a NaN makes the comparisons fail; result is still set.
  result = AC(n, k, ipat);
}

float sfint(int ipat, float rstar, int k) {
  float r = 0.0f;
  sfint(ipat, rstar, k, r);
  return r;
}

}  // namespace engine::look_scatt
