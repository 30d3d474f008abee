// Module rigid_body: the molecule record and its listing, the label and
// atomic-mass helpers, and the placement of the Z-matrix molecules of a phase
// (init_rgb).
#include "engine/zvrgb.h"

#include <cmath>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_math_3D_vec.h"
#include "engine/dfinou.h"
#include "engine/fwrite_out.h"
#include "engine/zvrgb_internal.h"

namespace engine::rigid_body {

namespace ff = crystlib::fortran_format;
namespace io = engine::tessival_inout;
using ff::out_item;

// ---------------------------------------------------------------- the molecule record

void init_molecule(molecule& mol, int n) {
  // natoms has to be cleared here, because allocate_molecule leaves it alone when n is zero or
  // negative, and write_molecule would then loop over arrays that no longer exist.
  mol.name.clear();
  mol.natoms = 0;
  mol.has_euler = 0;
  mol.has_conn = 0;
  mol.desc = "    ";
  mol.xcentre = {};
  mol.orient = {};
  mol.t_tls = {};
  mol.l_tls = {};
  mol.s_tls = {};
  mol.euler = {};
  allocate_molecule(mol, n);
}

void allocate_molecule(molecule& mol, int n) {
  // The old arrays are dropped before n is tested, so no value of an earlier molecule survives a
  // change of size or a call with n = 0.
  mol.AtName = crystlib::farray<std::string, 1>();
  mol.AtSymb = crystlib::farray<std::string, 1>();
  mol.I_coor = crystlib::farray<float, 2>();
  mol.biso = crystlib::farray<float, 1>();
  mol.occ = crystlib::farray<float, 1>();
  mol.Conn = crystlib::farray<int, 2>();
  if (n <= 0) return;
  mol.natoms = n;
  mol.AtName = crystlib::farray<std::string, 1>(n);
  mol.AtSymb = crystlib::farray<std::string, 1>(n);
  mol.I_coor = crystlib::farray<float, 2>(3, n);
  mol.biso = crystlib::farray<float, 1>(n);
  mol.occ = crystlib::farray<float, 1>(n);
  mol.Conn = crystlib::farray<int, 2>(3, n);
}

namespace {

// Only the kind of coordinates is read without regard to case. An empty desc gives a blank, which
// write_molecule lists as an unknown type with neutral column headings.
char kind_letter(const molecule& mol) {
  const char c = mol.desc.empty() ? ' ' : mol.desc[0];
  return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}
// A desc shorter than four characters counts as blank in the absent places, so the tensors those
// places stand for are not listed.
char desc_at(const molecule& mol, std::size_t i) { return mol.desc.size() > i ? mol.desc[i] : ' '; }

}  // namespace

void write_molecule(const molecule& mol, std::optional<int> unit) {
  const int lun = unit.value_or(6);
  auto put = [lun](std::string_view fmt, ff::out_list items) { ff::write_unit(lun, fmt, items); };
  const std::string name = crystlib::rtrim(mol.name);
  const char k = kind_letter(mol);
  put("(/,/,A,A)", {" =>  MOLECULE of name :  ", name});
  const char* type = k == 'C'   ? "CARTESIAN COORDINATES"
                     : k == 'F' ? "FRACTIONAL COORDINATES"
                     : k == 'S' ? "SPHERICAL COORDINATES"
                     : k == 'Z' ? "Z-MATRIX"
                                : "UNKNOWN ";
  put("(A)", {std::string("            Type of Molecular description: ") + type});
  put("(A,I3)", {"                          Number of atoms: ", mol.natoms});
  put("(A,3F11.5)", {"         Fractional coordinates of centre: ", mol.xcentre(1), mol.xcentre(2), mol.xcentre(3)});
  // The record keeps its angles in degrees; the radians exist only in this printed line.
  const double d2r = std::acos(-1.0) / 180.0;
  put("(A,3F11.5,A,3F9.5,A)", {"   Orientation POLAR angles (PHI,THE,CHI): ", mol.orient(1), mol.orient(2),
                               mol.orient(3), " (radians:", mol.orient(1) * d2r, mol.orient(2) * d2r,
                               mol.orient(3) * d2r, ")"});
  if (desc_at(mol, 1) == 'T')
    put("(A,6F11.5)", {"       T-tensor (T11,T22,T33,T12,T13,T23): ", std::span<const float>(mol.t_tls.a)});
  if (desc_at(mol, 2) == 'L')
    put("(A,6F11.5)", {"       L-tensor (L11,L22,L33,L12,L13,L23): ", std::span<const float>(mol.l_tls.a)});
  if (desc_at(mol, 3) == 'S') {
    const char* title[3] = {"       S-tensor             (S11,S12,S13): ",
                            "     + Refinement codes     (S21,S22,S23): ",
                            "                            (S31,S32,S33): "};
    for (int i = 1; i <= 3; ++i) put("(A,3F11.5)", {title[i - 1], mol.s_tls(i, 1), mol.s_tls(i, 2), mol.s_tls(i, 3)});
  }
  const char* head = k == 'C'   ? "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ "
                     : k == 'F' ? "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ "
                     : k == 'S' ? "Atom    Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ "
                     : k == 'Z' ? "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ "
                                : "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  put("(T29,A)", {head});
  vec3f sum{};
  int counted = 0;
  for (int i = 1; i <= mol.natoms; ++i) {
    put("(T29,A,2X,A,3F12.5,3I4,2F12.5)",
        {out_item::text(mol.AtName(i), len_AtName), out_item::text(mol.AtSymb(i), len_AtSymb), mol.I_coor(1, i),
         mol.I_coor(2, i), mol.I_coor(3, i), mol.Conn(1, i), mol.Conn(2, i), mol.Conn(3, i), mol.biso(i),
         mol.occ(i)});
    // An atom with symbol ZE is listed but does not enter the geometrical centre, so the divisor
    // is counted and not natoms. Three atoms of which one is ZE are averaged over two. The mean is
    // not weighted by mass.
    if (crystlib::rtrim(mol.AtSymb(i)) == "ZE") continue;
    for (int c = 1; c <= 3; ++c) sum(c) += mol.I_coor(c, i);
    ++counted;
  }
  // The geometric centre of a molecule with no atom counted has no value:
  // its line is left out.
  if ((k == 'C' || k == 'F') && counted > 0) {
    const vec3f g = sum / static_cast<float>(counted);
    put("(/,/,A,3F10.5)", {"  => Geometrical centre of molecule ( " + name + " ):", g(1), g(2), g(3)});
  }
  put("(/,A)", {"  => Euler Matrix of molecule ( " + name + " ):"});
  for (int i = 1; i <= 3; ++i) put("(T29,3F10.5)", {mol.euler(i, 1), mol.euler(i, 2), mol.euler(i, 3)});
}

// ---------------------------------------------------------------- module state

void reset_rigid_body() {
  ngr0 = nmol0 = ngr = nmol = 0;
  rgb_banner = irun_rgb = ort_done = verbose_rgb = 0;
  ngr_ph.fill(0);
  nmol_ph.fill(0);
  first_ph.fill(0);
  tls_patt.fill(0);
  num_at.fill(0);
  for (auto& s : chem_at) s.clear();
  xcar.fill(0);
  xsph.fill(0);
  ip6.fill(0);
  ipg.fill(0);
  iref.fill(0);
  isat.fill(0);
  isat2.fill(0);
  itls.fill(0);
  for (auto& s : chem_gr) s.clear();
  gtheta.fill(0);
  gphi.fill(0);
  gchi.fill(0);
  gmass.fill(0);
  gorig.fill(0);
  gcm.fill(0);
  xsat1.fill(0);
  xsat2.fill(0);
  for (auto* m : {&rmat1, &rmat2, &rmat, &drm_th, &drm_ph, &drm_ch})
    for (auto& x : *m) x = mat3f{};
  tls_t.fill(0);
  tls_l.fill(0);
  tls_s.fill(0);
  tls0.fill(0);
  natmol.fill(0);
  iatmol.fill(0);
  // Emptying the records leaves I_coor with size 0, which makes init_rgb allocate them again in
  // the next run even if the number of atoms is the same.
  for (auto& m : mol_rgb) init_molecule(m, 0);
  Err_Rgb = false;
  Err_Mess_Rgb.clear();
}

// ---------------------------------------------------------------- helpers

void get_info(std::string_view label, std::string& prefix, int& num) {
  const std::string lab = crystlib::rtrim(label);
  const std::size_t p = lab.find_first_of("0123456789");
  // Cuts the prefix to two characters and then removes trailing blanks, so C7 gives "C" and not "C
  // ", while ABC7 gives "AB".
  auto two = [](std::string s) {
    s.resize(2, ' ');
    return crystlib::rtrim(s);
  };
  if (p == std::string::npos) {
    prefix = two(lab.substr(0, 2));
    num = 0;
    return;
  }
  prefix = two(lab.substr(0, p));
  // The digits and whatever follows them must read as one integer; a label
  // such as C1A has no number and marks a free atom.
  num = 0;
  const std::string rest = lab.substr(p);
  int v = 0;
  // The number is accepted only if writing it back reproduces the text exactly. This rejects
  // labels where the free-format read would succeed on just a part, and also leading zeros: C12
  // gives 12, but C01 gives 0 because 1 is written back as "1".
  if (ff::read(rest, "*", {v}) && ff::write("(I0)", {v}) == rest) num = v;
}

namespace {

// The symbols are upper case and padded to two characters; the lookup compares them exactly, so a
// new row must keep that form.
struct mass_row {
  const char* symbol;
  float mass;
};
// Atomic masses of the centre-of-mass option, searched in this order.
const mass_row mass_table[] = {
    {"H ", 1.00f},   {"D ", 2.00f},   {"LI", 6.94f},   {"BE", 9.01f},   {"B ", 10.81f},  {"C ", 12.01f},
    {"N ", 14.01f},  {"O ", 16.00f},  {"F ", 19.00f},  {"NA", 22.99f},  {"MG", 24.31f},  {"AL", 26.98f},
    {"SI", 28.09f},  {"P ", 30.97f},  {"S ", 32.06f},  {"CL", 35.45f},  {"K ", 39.10f},  {"CA", 40.08f},
    {"SC", 44.96f},  {"TI", 47.90f},  {"V ", 50.94f},  {"CR", 52.00f},  {"MN", 54.94f},  {"FE", 55.85f},
    {"CO", 58.93f},  {"NI", 58.71f},  {"CU", 63.55f},  {"ZN", 65.38f},  {"GA", 69.74f},  {"GE", 72.59f},
    {"AS", 74.92f},  {"SE", 78.96f},  {"BR", 79.90f},  {"RB", 85.47f},  {"SR", 87.62f},  {"Y ", 88.91f},
    {"ZR", 91.22f},  {"NB", 92.91f},  {"MO", 95.94f},  {"TC", 98.91f},  {"RU", 101.07f}, {"RH", 102.91f},
    {"PD", 106.40f}, {"AG", 107.87f}, {"CD", 112.41f}, {"IN", 114.82f}, {"SN", 118.69f}, {"SB", 121.75f},
    {"TE", 127.60f}, {"I ", 126.90f}, {"CS", 132.91f}, {"BA", 137.33f}, {"LA", 138.91f}, {"HF", 178.49f},
    {"TA", 180.95f}, {"W ", 183.85f}, {"RE", 186.21f}, {"OS", 190.20f}, {"IR", 192.22f}, {"PT", 195.09f},
    {"AU", 196.97f}, {"HG", 200.59f}, {"TL", 204.37f}, {"PB", 207.20f}, {"BI", 208.98f}, {"PO", 209.00f},
    {"AT", 210.00f}, {"FR", 223.00f}, {"RA", 226.03f}, {"AC", 227.00f}, {"CE", 140.12f}, {"PR", 140.91f},
    {"ND", 144.24f}, {"PM", 145.00f}, {"SM", 150.40f}, {"EU", 151.96f}, {"GD", 157.25f}, {"TB", 158.93f},
    {"DY", 162.50f}, {"HO", 164.93f}, {"ER", 167.26f}, {"TM", 168.93f}, {"YB", 173.04f}, {"LU", 174.97f},
    {"TH", 232.04f}, {"PA", 231.04f}, {"U ", 238.03f}, {"NP", 237.05f}, {"PU", 244.00f}, {"AM", 243.00f},
    {"CM", 247.00f}, {"BK", 247.00f}, {"CF", 251.00f}, {"ES", 254.00f}, {"FM", 257.00f}, {"MD", 258.00f},
    {"NO", 259.00f}, {"LR", 260.00f},
};

}  // namespace

// The caller's symbol is cut to two characters and upper-cased even when the lookup fails; the
// padding goes only into the search copy. Cl1 becomes CL and finds 35.45, but H1 stays H1, matches
// no row and sets ierr to 1.
void get_atomic_mass(std::string& symbol, float& mass, int& ierr) {
  ierr = 0;
  std::string s = symbol.substr(0, 2);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  symbol = s;
  s.resize(2, ' ');
  for (const auto& row : mass_table)
    if (s == row.symbol) {
      mass = row.mass;
      return;
    }
  ierr = 1;
}

// ---------------------------------------------------------------- Z-matrix molecules of a phase

void init_rgb(int iphase) {
  int g_before = 0, m_before = 0;
  detail::groups_before(iphase, g_before, m_before);
  const double r2d = 180.0 / std::acos(-1.0);
  molecule w;
  // Molecules are numbered through the whole run and nmol_ph is cumulative: with three molecules
  // in the earlier phases and nmol_ph equal to 5, this phase owns molecules 4 and 5.
  for (int m = m_before + 1; m <= nmol_ph(iphase); ++m) {
    const int i0 = iatmol(m), n = natmol(m);
    molecule& mol = mol_rgb(m);
    // The arrays are reused from one call to the next while the atom count holds; every per-atom
    // entry is filled again below.
    if (mol.natoms != n || mol.I_coor.size() == 0) allocate_molecule(mol, n);
    get_info(tp::ATEXT(i0), chem_at(i0), num_at(i0));
    mol.name = "RGB_" + chem_at(i0);
    // Z marks the kind of coordinates. None of the remaining letters stands where write_molecule
    // looks for T, L or S, so no tensor is listed; the S is in the place tested for L.
    mol.desc = "ZISO";
    mol.has_conn = 1;
    // The first atom of the molecule carries the placement of the whole group: the centre in
    // columns 12 to 14 and the angles in columns 8, 7 and 15, taken in the order PHI, THE, CHI.
    mol.xcentre = {tp::XL(i0, 12), tp::XL(i0, 13), tp::XL(i0, 14)};
    mol.orient = {static_cast<float>(tp::XL(i0, 8) * r2d), static_cast<float>(tp::XL(i0, 7) * r2d),
                  static_cast<float>(tp::XL(i0, 15) * r2d)};
    // The matrix is built from the radians held in XL, not from the degrees just stored in orient.
    mol.euler = crystlib::geom_calculations::matrix_phithechi(tp::XL(i0, 8), tp::XL(i0, 7), tp::XL(i0, 15));
    mol.has_euler = 1;
    for (int k = 1; k <= n; ++k) {
      const int a = i0 + k - 1;
      mol.AtName(k) = crystlib::rtrim(tp::ATEXT(a));
      mol.AtSymb(k) = crystlib::rtrim(tp::NTYP(a));
      mol.I_coor(1, k) = tp::XL(a, 9);
      // Column 9 is a distance and is copied as it stands; columns 10 and 11 are angles in radians
      // and become degrees, as the record requires.
      mol.I_coor(2, k) = static_cast<float>(tp::XL(a, 10) * r2d);
      mol.I_coor(3, k) = static_cast<float>(tp::XL(a, 11) * r2d);
      mol.biso(k) = tp::XL(a, 4);
      mol.occ(k) = tp::XL(a, 5);
      // The atom references are stored as reals, so they are rounded to the nearest integer;
      // truncation would turn 2.9999 into atom 2.
      for (int c = 1; c <= 3; ++c) mol.Conn(c, k) = crystlib::nint(tp::XL(a, 5 + c));
    }
    // Atom 1 refers to no other atom, and its columns 7 and 8 hold the orientation angles. Without
    // this line a THE of 1.57 would be taken as a reference to atom 2.
    for (int c = 1; c <= 3; ++c) mol.Conn(c, 1) = 0;
    // The conversions below overwrite the coordinates, so they work on a copy and mol_rgb keeps
    // the Z-matrix description.
    w = mol;
    // When listing is on, the molecule is written three times: as a Z-matrix, in its own Cartesian
    // frame and in fractional coordinates.
    const bool listing = irun_rgb == 1;
    if (listing) write_molecule(w, lun_listing);
    zmatrix_to_cartesian(w);
    // zmatrix_to_cartesian clears the error state on entry, so a flag seen here belongs to this
    // molecule. The run stops before any of its positions reach xcar, xsph or XL.
    if (Err_Rgb) {
      io::mess_cons(crystlib::rtrim(Err_Mess_Rgb));
      io::stop_cond(" Z-matrix of the rigid-body molecule " + crystlib::rtrim(mol.name) + " cannot be built", 1);
    }
    if (listing) write_molecule(w, lun_listing);
    for (int k = 1; k <= n; ++k) {
      const int a = i0 + k - 1;
      // This must come before the fractional conversion, which replaces I_coor. xcar receives the
      // offset from the centre after rotation by the Euler matrix, while xsph describes the same
      // atom in the unrotated frame of the molecule.
      const vec3f v{w.I_coor(1, k), w.I_coor(2, k), w.I_coor(3, k)};
      const vec3f c = crystlib::matmul(w.euler, v);
      for (int j = 1; j <= 3; ++j) xcar(a, j) = c(j);
      crystlib::math_3d::get_spheric_coord_sp(v, xsph(a, 1), xsph(a, 2), xsph(a, 3));
    }
    // The conversion applies the Euler matrix and the centre itself, so w still has to hold the
    // unrotated coordinates here; passing the rotated ones would turn the molecule twice.
    cartesian_to_fractional(w, tp::cellp(iphase));
    // Only columns 1 to 3 are written. The Z-matrix, centre and angle columns stay as they were,
    // so a later call rebuilds the positions from the current parameters and not from these
    // results.
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= 3; ++j) tp::XL(i0 + k - 1, j) = w.I_coor(j, k);
    if (listing) write_molecule(w, lun_listing);
  }
}

}  // namespace engine::rigid_body
