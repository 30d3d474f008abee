// Module rigid_body: the atoms of a rigid-body phase (Jbt 4) refined as rigid
// groups placed by an origin and three orientation angles, optionally with
// TLS displacement tensors, attached to another group (satellites), or built
// as Z-matrix molecules. Holds the module's own molecule record, the group
// tables of all phases, the per-cycle set-up of the groups with its listing,
// and the Z-matrix, Cartesian and fractional conversions of a molecule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_cryst_types.h"
#include "engine/afpd_par.h"

namespace engine::rigid_body {

using crystlib::mat3f;
using crystlib::vec3f;
namespace tp = engine::tessival_params;

// ---------------------------------------------------------------- the molecule record

inline constexpr int len_name = 80, len_desc = 4, len_AtName = 6, len_AtSymb = 4, len_err = 132;

// One Z-matrix rigid group. desc: character 1 the kind of coordinates
// ("C" Cartesian, "F" fractional, "S" spherical, "Z" Z-matrix, either case),
// characters 2, 3, 4 "T", "L", "S" when that TLS tensor is present. I_coor
// holds three coordinates of each atom of that kind (angles in degrees), Conn
// the atoms N1, N2, N3 its distance, bond angle and torsion refer to. A plain
// value: copying a record copies its arrays.
struct molecule {
  std::string name;  // text 80
  int natoms = 0;
  int has_euler = 0;
  int has_conn = 0;
  std::string desc = "    ";  // text 4
  vec3f xcentre{};            // fractional centre
  vec3f orient{};             // PHI, THE, CHI in degrees
  crystlib::fvec<float, 6> t_tls{};
  crystlib::fvec<float, 6> l_tls{};
  mat3f s_tls{};
  mat3f euler{};
  crystlib::farray<std::string, 1> AtName;  // (natoms), text 6
  crystlib::farray<std::string, 1> AtSymb;  // (natoms), text 4
  crystlib::farray<float, 2> I_coor;        // (3, natoms)
  crystlib::farray<float, 1> biso, occ;     // (natoms)
  crystlib::farray<int, 2> Conn;            // (3, natoms)
};

// Resets every scalar field and sizes the record for n atoms
// (allocate_molecule).
void init_molecule(molecule& mol, int n);
// Releases the per-atom arrays; for n > 0 sets natoms = n and allocates them
// blank and zero. For n <= 0 the record keeps no arrays and its natoms.
void allocate_molecule(molecule& mol, int n);
// Lists the molecule on the unit (standard output when absent).
void write_molecule(const molecule& mol, std::optional<int> unit = std::nullopt);

// ---------------------------------------------------------------- limits and module state

inline constexpr int max_groups = 89;    // groups in a run (tables of 90)
inline constexpr int group_slots = 90;
inline constexpr int max_molecules = 90; // molecules 1..90 (slot 0 unused)
inline constexpr int max_atoms = tp::NATS;
inline constexpr int itls0 = 97;         // slot after which a phase's first TLS block starts

inline int ngr0 = 0, nmol0 = 0, ngr = 0, nmol = 0;
inline int rgb_banner = 0;
inline int irun_rgb = 0;
inline int ort_done = 0;
// 1 once any group of the run had a negative P6: the phase heading is then
// written at every later set-up.
inline int verbose_rgb = 0;
// Cumulative groups and molecules through phase p (element 0 is 0), the
// set-up flag of each phase in the current cycle, and the pattern whose
// column of the profile-parameter table holds the phase's TLS values (the
// pattern of its set-up).
inline crystlib::farray<int, 1> ngr_ph(crystlib::fb{0, tp::NPHT}), nmol_ph(crystlib::fb{0, tp::NPHT});
inline crystlib::farray<int, 1> first_ph(tp::NPHT), tls_patt(tp::NPHT);

// Per atom of the run.
inline crystlib::farray<int, 1> num_at(max_atoms);
inline crystlib::farray<std::string, 1> chem_at(max_atoms);  // text 2
inline crystlib::farray<float, 2> xcar(max_atoms, 3), xsph(max_atoms, 3);

// Per group of the run.
inline crystlib::farray<int, 1> ip6(group_slots), ipg(group_slots), iref(group_slots), isat(group_slots),
    isat2(group_slots), itls(group_slots);
inline crystlib::farray<std::string, 1> chem_gr(group_slots);  // text 2
inline crystlib::farray<float, 1> gtheta(group_slots), gphi(group_slots), gchi(group_slots), gmass(group_slots);
inline crystlib::farray<float, 2> gorig(3, group_slots), gcm(3, group_slots);
inline crystlib::farray<float, 2> xsat1(group_slots, 3), xsat2(group_slots, 3);
inline crystlib::farray<mat3f, 1> rmat1(group_slots), rmat2(group_slots), rmat(group_slots), drm_th(group_slots),
    drm_ph(group_slots), drm_ch(group_slots);
inline crystlib::farray<float, 2> tls_t(6, group_slots), tls_l(6, group_slots), tls_s(9, group_slots);
// Slot of the profile-parameter table after which the TLS block of a TLS
// group starts.
inline crystlib::farray<int, 1> tls0(group_slots);

// Per molecule.
inline crystlib::farray<int, 1> natmol(crystlib::fb{0, max_molecules}), iatmol(crystlib::fb{0, max_molecules});
inline crystlib::farray<molecule, 1> mol_rgb(crystlib::fb{0, max_molecules});

// Error state of the coordinate routines.
inline bool Err_Rgb = false;
inline std::string Err_Mess_Rgb;  // text 132

// Clears the whole module state (a new run).
void reset_rigid_body();

// ---------------------------------------------------------------- helpers

// Splits a label into its prefix (characters before the first digit, cut or
// padded to 2) and its number (the digits from the first one; 0 without a
// digit or when they do not read as an integer).
void get_info(std::string_view label, std::string& prefix, int& num);
// Atomic mass of a chemical symbol (upper-cased in place); ierr 1 when the
// symbol is not in the table (mass unchanged).
void get_atomic_mass(std::string& symbol, float& mass, int& ierr);

// The Z-matrix molecules of phase iphase: placed in the crystal from their
// Z-matrix, origin and orientation, fractional positions written into XL.
void init_rgb(int iphase);

// ---------------------------------------------------------------- set-up

// The groups of phase iphase rebuilt from the current parameters: checks,
// orientation matrices and their derivatives, TLS tensors (from the column of
// pattern ipatt), centres of mass, internal and Cartesian coordinates and
// the new fractional positions of every group atom; free atoms given with Uij
// get betas. Writes the set-up listing. Stops the run on a faulty group.
void first(int ipatt, int iphase, int natoms, int nprev);
// The reduced set-up of the searches and of the intensities without
// derivatives: no listing, TLS values, centres of mass or Uij conversion.
void first_nd(int iphase, int natoms, int nprev);
// Principal axes of the T and L tensors of group g, on the listing and, in
// the first cycle, on the summary.
void diag_tl(std::string_view prefix, const crystlib::fvec<float, 6>& t, const crystlib::fvec<float, 6>& l, int g,
             int listing, int summary, int icycle, int icycle0);

// ---------------------------------------------------------------- structure factors

// Squared structure factor F2 of reflection K of pattern n for the rigid-body
// phase ph (nsym operators, natom atoms after nprev, icent 1 acentric, h the
// indices, s2 = (sin theta/lambda)^2). Runs the set-up at the first call of
// the phase in a cycle, stores ASFA, BSFA (or adds the stored parts for Irf
// 3 and -4), PHASEN when asked, and adds the derivatives of F2 with respect
// to every refined parameter of the phase to DERIV.
void strmod(int n, int K, int ph, int nsym, int natom, int nprev, int icent, const vec3f& h, float s2, float& F2);
// The same without derivatives, TLS, phase angle or orientation file, for the
// searches and the intensities without derivatives (set-up first_nd).
void strmod_nd(int n, int K, int ph, int nsym, int natom, int nprev, int icent, const vec3f& h, float s2,
               float& F2);

// Derivatives of the logarithm of the TLS temperature factor of an atom at r
// (Cartesian, from the TLS origin) for the rotated indices h, with q = M^T h
// (M = HCART): slots T11..T23, L11..L23, S11, S22, S33, S12, S13, S23, S21,
// S31, S32. S22 is held at -S11 - S33: its slot gets 0 and those of S11 and
// S33 the derivatives through it.
void get_tls_derivatives(const vec3f& h, const mat3f& M, float x, float y, float z, float dE[21]);
// Derivatives D(k, c) of the Cartesian offset of group atom iat from its
// origin (rmat X) with respect to THETA, PHI, CHI of group g (k = 1..3) and
// the atom's three internal coordinates by its kind (k = 4..6).
void get_der_rbg(int g, int iat, float D[6][3]);
// The same six rows for the offset rho Rz(phi) Ry(theta) Rz(chi) (sin ta cos pa,
// sin ta sin pa, cos ta) of any angles.
void get_der_rbg_old(float theta, float phi, float chi, float rho, float theta_a, float phi_a, float D[6][3]);

// ---------------------------------------------------------------- conversions

// One atom X from its distance, bond angle and torsion Z(1..3) (degrees) to
// A, B, C; false (X untouched) when A, B, C define no frame.
bool get_cartesian_from_z(const vec3f& Z, vec3f& X, const vec3f& A, const vec3f& B, const vec3f& C);
// Distance, bond angle and torsion of X to A, B, C.
void get_z_from_cartesian(vec3f& Z, const vec3f& X, const vec3f& A, const vec3f& B, const vec3f& C);
// Z-matrix to Cartesian coordinates of the molecule's own frame (atom 1 at the
// origin, atom 2 on +x, atom 3 in the xy plane, y >= 0). Clears the error
// state on entry; a zero reference, a reference outside 1..i-1 or a frame
// that is not defined sets it and leaves the molecule unchanged.
void zmatrix_to_cartesian(molecule& mol);
// Cartesian to Z-matrix, building the connectivity first when has_conn is 0.
// The centre and the orientation follow the new frame so that every
// fractional position stays where it was. Clears the error state on entry;
// failures set it and leave the coordinates unchanged.
void cartesian_to_zmatrix(molecule& mol, const crystlib::crystal_types::Cell_Type& cell,
                          std::optional<float> dmin = std::nullopt, std::optional<float> dmax = std::nullopt);
// Internal Cartesian to fractional: centre + Orth_Cr_cel (euler X).
void cartesian_to_fractional(molecule& mol, const crystlib::crystal_types::Cell_Type& cell);
// References N1, N2, N3 of every atom from the bonds dmin <= d <= dmax
// (defaults 0.6 and 3.0 A; two atoms labelled "H" are never bonded). Sets the
// error state when some atom has no bonded atom of lower number.
void create_connectivity_cartesian(molecule& mol, std::optional<float> dmin = std::nullopt,
                                   std::optional<float> dmax = std::nullopt);

}  // namespace engine::rigid_body
