// Module rigid_body: the per-cycle set-up of the groups of a rigid-body phase
// (first with its listing, first_nd for the searches and the intensities
// without derivatives) and the principal axes of the TLS tensors (diag_tl).
//
// A group opens at an atom whose label number is 1; its P6 gives the kind
// (1 standard, 2 satellite, 3 frame from three positions, 4 Z-matrix
// molecule, 5 standard with TLS; negative: listed in detail) and in its
// decimals the centre-of-mass option or the satellite's reference group.
// Groups are numbered over the run, phase after phase.
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_math_3D_vec.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/zvrgb_internal.h"

namespace engine::rigid_body {

namespace ff = crystlib::fortran_format;
namespace io = engine::tessival_inout;
namespace m3 = crystlib::math_3d;
using ff::out_item;

namespace detail {

// The truncation keeps the sign on the kind, and taking the absolute remainder keeps the option
// positive. The remainder of a float is slightly off, so it is rounded to the nearest integer:
// -2.03 gives kind -2 and option 3, and 4 gives kind 4 and option 0.
void split_code(float code, int& kind, int& option) {
  const double c = code;
  kind = static_cast<int>(std::trunc(c));
  option = crystlib::nint(100.0 * std::fabs(c - kind));
}

// Walks the atom lists of phases 1 to iphase - 1 and counts atoms with label number 1, the same
// test that opens a group in setup_run. Phase 1 therefore always gets zero groups and zero
// molecules before it.
void groups_before(int iphase, int& groups, int& molecules) {
  groups = molecules = 0;
  int off = 0;
  for (int p = 1; p < iphase && p <= tp::NPHT; ++p) {
    if (std::abs(tp::JBT(p)) == 4) {
      for (int a = off + 1; a <= off + tp::NATOM(p) && a <= max_atoms; ++a) {
        std::string pre;
        int num = 0, kind = 0, opt = 0;
        get_info(tp::ATEXT(a), pre, num);
        if (num != 1) continue;
        ++groups;
        split_code(tp::XL(a, 6), kind, opt);
        if (std::abs(kind) == 4) ++molecules;
      }
    }
    // The atom offset advances for phases of other kinds too, because atoms are stored phase after
    // phase in one run-wide list.
    off += tp::NATOM(p);
  }
}

}  // namespace detail

namespace {

using detail::split_code;

void screen(std::string_view fmt, ff::out_list items) { io::mess_cons(ff::write(fmt, items)); }
void listing(std::string_view fmt, ff::out_list items) { ff::write_unit(lun_listing, fmt, items); }
void both(std::string_view fmt, ff::out_list items) {
  screen(fmt, items);
  listing(fmt, items);
}
// Marked noreturn so that callers may go on as if the tested condition held; the throw keeps that
// promise for the compiler.
[[noreturn]] void stop(const std::string& text) {
  io::stop_cond(text, 1);
  throw crystlib::program_stop(text);  // not reached: stop_cond stops the run
}

vec3f column3(const tp::rarray<2>& x, int a, int k0) { return {x(a, k0), x(a, k0 + 1), x(a, k0 + 2)}; }
void set3(tp::rarray<2>& x, int a, int k0, const vec3f& v) {
  for (int c = 1; c <= 3; ++c) x(a, k0 + c - 1) = v(c);
}
vec3f row3(const crystlib::farray<float, 2>& x, int a) { return {x(a, 1), x(a, 2), x(a, 3)}; }
void set_row3(crystlib::farray<float, 2>& x, int a, const vec3f& v) {
  for (int c = 1; c <= 3; ++c) x(a, c) = v(c);
}
// Group arrays hold a vector as a column (component, group), whereas the atom arrays read by row3
// hold it as a row (atom, component).
vec3f gcol(const crystlib::farray<float, 2>& x, int g) { return {x(1, g), x(2, g), x(3, g)}; }
void set_gcol(crystlib::farray<float, 2>& x, int g, const vec3f& v) {
  for (int c = 1; c <= 3; ++c) x(c, g) = v(c);
}

// Rz(a) and its derivative, Ry(a) and its derivative.
crystlib::mat3d rz(double a, bool deriv = false) {
  const double c = std::cos(a), s = std::sin(a);
  crystlib::mat3d m{};
  // The (3,3) element stays zero here because the derivative of its constant 1 vanishes; ry leaves
  // (2,2) at zero for the same reason.
  if (deriv) {
    m(1, 1) = -s, m(1, 2) = -c, m(2, 1) = c, m(2, 2) = -s;
  } else {
    m(1, 1) = c, m(1, 2) = -s, m(2, 1) = s, m(2, 2) = c, m(3, 3) = 1;
  }
  return m;
}
crystlib::mat3d ry(double a, bool deriv = false) {
  const double c = std::cos(a), s = std::sin(a);
  crystlib::mat3d m{};
  if (deriv) {
    m(1, 1) = -s, m(1, 3) = c, m(3, 1) = -c, m(3, 3) = -s;
  } else {
    m(1, 1) = c, m(1, 3) = s, m(2, 2) = 1, m(3, 1) = -s, m(3, 3) = c;
  }
  return m;
}

// Orientation matrices of group g from its angles THETA, PHI, CHI (radians):
// rmat1 = Rz(phi) Ry(theta), rmat2 = Rz(chi) and, for the full set-up,
// rmat = rmat1 rmat2 with its three derivatives.
void orientation(int g, bool full) {
  using crystlib::fmat_cast;
  using crystlib::matmul;
  const double th = gtheta(g), ph = gphi(g), ch = gchi(g);
  // The products are formed in double precision and narrowed to float only when stored.
  rmat1(g) = fmat_cast<float>(matmul(rz(ph), ry(th)));
  rmat2(g) = fmat_cast<float>(rz(ch));
  // The reduced set-up stops here, so rmat and its derivatives keep whatever an earlier full
  // set-up left. The placement of atoms needs rmat1 and gchi only.
  if (!full) return;
  rmat(g) = fmat_cast<float>(matmul(matmul(rz(ph), ry(th)), rz(ch)));
  drm_th(g) = fmat_cast<float>(matmul(matmul(rz(ph), ry(th, true)), rz(ch)));
  drm_ph(g) = fmat_cast<float>(matmul(matmul(rz(ph, true), ry(th)), rz(ch)));
  drm_ch(g) = fmat_cast<float>(matmul(matmul(rz(ph), ry(th)), rz(ch, true)));
}

// Internal spherical coordinates of atom a from its columns 9-11 by its kind
// of coordinates (0 spherical, 1 Cartesian, 2 cylindrical). Another kind
// keeps the last values (full set-up) or reads them as spherical.
void internal_spherical(int a, bool full) {
  // Columns 9 to 11 keep the atom's own kind of coordinates; only xsph receives the spherical
  // form, so the refined parameters are not altered here.
  const vec3f q = column3(tp::XL, a, 9);
  vec3f c{};
  float r = 0, t = 0, p = 0;
  switch (tp::IMAGR(a)) {
    case 1:
      m3::get_spheric_coord_sp(q, r, t, p);
      set_row3(xsph, a, {r, t, p});
      break;
    case 2:
      m3::get_cart_from_cylin_sp(q(1), q(2), q(3), c);
      m3::get_spheric_coord_sp(c, r, t, p);
      set_row3(xsph, a, {r, t, p});
      break;
    case 0:
      set_row3(xsph, a, q);
      break;
    default:
      if (!full) set_row3(xsph, a, q);
      break;
  }
}

// The offset of a group atom from its origin, rotated into the crystal's
// Cartesian frame: rmat1 (r sin t cos(p + chi), r sin t sin(p + chi), r cos t).
vec3f rotated_offset(int a, int g) {
  // Adding chi to the azimuth has the effect of applying Rz(chi) first, which is why rmat1 is
  // enough below. With r = 2, t = pi/2, p = 0, chi = pi/2 and theta = phi = 0, the offset is (0,
  // 2, 0) up to rounding.
  const float r = xsph(a, 1), t = xsph(a, 2), p = xsph(a, 3) + gchi(g);
  const vec3f v{r * std::sin(t) * std::cos(p), r * std::sin(t) * std::sin(p), r * std::cos(t)};
  return crystlib::matmul(rmat1(g), v);
}

// One set-up of the groups of a phase.
class setup_run {
 public:
  setup_run(bool full, int ipatt, int iphase, int natoms, int nprev)
      : full_(full), ipatt_(ipatt), ph_(iphase), nat_(natoms), nprev_(nprev),
        crorth_(tp::phase_cr_orth(iphase)), hcart_(tp::phase_orth_cr(iphase)), frame_(group_slots) {}

  // Places the whole phase in one pass over its atoms: a label number 1 opens a group, then that
  // atom and the following numbered ones are placed in it. Free atoms may stand anywhere and do
  // not close a group. The full set-up adds a second pass for the listing and the conversion of
  // the free atoms' displacement factors.
  void run() {
    // Marks the phase as set up, so that setup_phase can return at once for the other reflections
    // of the cycle.
    first_ph(ph_) = 1;
    if (full_ && rgb_banner == 0) banner();
    // This has to come before the label loop, which writes chem_at and num_at at run-wide atom
    // indices up to nprev_ + nat_.
    if (nat_ > max_atoms || nprev_ + nat_ > max_atoms)
      stop(ff::write("(A,I3)", {" Number of atoms greater than the maximum:", max_atoms}));
    detail::groups_before(ph_, ngr0, nmol0);
    ngr = ngr0;
    nmol = nmol0;
    if (full_) {
      tls_patt(ph_) = ipatt_;
      if (ort_done == 0) open_orientation_file();
    }
    // All labels are split before any group opens, because open_satellite and in_group scan the
    // label numbers of the whole phase, including atoms not yet placed.
    for (int a = nprev_ + 1; a <= nprev_ + nat_; ++a) get_info(tp::ATEXT(a), chem_at(a), num_at(a));
    // f is the first atom of the open group and s the parameter offset of the next TLS group;
    // read_tls moves s on by 21 for each such group.
    int f = 0, s = itls0;
    for (int a = nprev_ + 1; a <= nprev_ + nat_; ++a) {
      if (num_at(a) == 0) {
        // For a free atom xcar is its full Cartesian position, while for a group atom place_atom
        // stores the offset from the group's origin.
        if (full_) set_row3(xcar, a, crystlib::matmul(crorth_, column3(tp::XL, a, 1)));
        continue;
      }
      if (num_at(a) == 1) {
        f = a;
        open_group(a, s);
      } else if (ngr == ngr0) {
        stop(" Rigid-body atom " + crystlib::rtrim(tp::ATEXT(a)) + " comes before the first atom of its group");
      }
      place_atom(a, f);
    }
    // These are the last numbers used in the run, not counts for the phase: with ngr0 = 3 and two
    // groups here, ngr_ph becomes 5 and the groups are 4 and 5.
    ngr_ph(ph_) = ngr;
    nmol_ph(ph_) = nmol;
    if (!full_) return;
    if (verbose_rgb != 0) {
      io::mess_cons(" ");
      screen("(A,I2)", {"==========> Phase ", ph_});
      listing("(/,A,I2)", {" ==========> Phase ", ph_});
    }
    // ip6 still says 3 in this cycle although column 6 of the first atom has already been
    // rewritten to a standard group.
    for (int g = ngr0 + 1; g <= ngr; ++g) {
      if (std::abs(ip6(g)) != 3 || ipg(g) != 1) continue;
      listing("(/,A,I2,A,F8.1,A)", {" => Mass of RBG no.: ", g, " is ", gmass(g), " atomic units"});
      const vec3f c = centre_of_mass(g);
      listing("(A,3F9.4,/)", {" => Fractional coordinates of the Center of Mass:", c(1), c(2), c(3)});
    }
    pass2();
  }

 private:
  bool full_;
  int ipatt_, ph_, nat_, nprev_;
  mat3f crorth_, hcart_;
  std::vector<mat3f> frame_;  // frames of the groups given by three positions

  mat3f& frame(int g) { return frame_[static_cast<std::size_t>(g - 1)]; }

  // gcm is a Cartesian offset from the group's origin, so it is turned to fractional and the
  // origin added. Without the centre-of-mass option gcm stays zero and the result is the origin
  // itself.
  vec3f centre_of_mass(int g) const { return crystlib::matmul(hcart_, gcol(gcm, g)) + gcol(gorig, g); }

  void banner() {
    rgb_banner = 1;
    static const std::string title = "Rigid-body-constraints / TLS option  Version 2.0 (January 2005)";
    std::string credits = "Rigid-body and TLS constraints of the structure-factor calculation";
    credits.resize(72, ' ');
    static const std::string rule(72, '=');
    io::mess_cons(" ");
    io::mess_cons("        " + title);
    io::mess_cons(" ");
    io::mess_cons("    " + credits);
    io::mess_cons("    " + rule);
    listing("(/,8X,A,/,/,4X,A,/,4X,A,/)", {title, credits, rule});
  }

  void open_orientation_file() {
    const std::string name = crystlib::rtrim(io::FILENAM) + std::to_string(ph_) + ".ort";
    // A unit that is still connected from an earlier set-up is kept, since opening it again could
    // disturb the records already written.
    if (crystlib::units::is_connected(139 + ph_)) return;
    std::string msg;
    if (crystlib::units::open_unit(139 + ph_, name, "unknown", "asis", "readwrite", &msg) != 0)
      stop(" => Error opening file: " + name);
  }

  void open_group(int a, int& s) {
    ++ngr;
    // Tested before the number is used as an index into the group arrays.
    if (ngr > max_groups) stop(ff::write("(A,I3)", {"  Number of groups greater than maximum: ", group_slots}));
    const int g = ngr;
    chem_gr(g) = chem_at(a);
    // Dropping the sign here turns off the detailed listing, since both the kind and the later
    // tests on ip6 take the sign from this column.
    if (std::abs(tp::ICRYG) >= 2) tp::XL(a, 6) = std::fabs(tp::XL(a, 6));
    int kind = 0, option = 0;
    split_code(tp::XL(a, 6), kind, option);
    ip6(g) = kind;
    ipg(g) = option;
    if (full_ && kind < 0) verbose_rgb = 1;
    // The mass and the centre are running sums over the atoms of the group, so they must restart
    // from zero at each set-up.
    gchi(g) = gmass(g) = 0.0f;
    set_gcol(gcm, g, {});
    iref(g) = isat(g) = isat2(g) = itls(g) = 0;
    if (kind == 0) {
      ip6(g) = kind = 1;
      tp::XL(a, 6) = 1.0f;
    }
    const int k = std::abs(kind);
    if (k > 5) {
      if (full_) {
        screen("(A,I2,A)", {" => Group No", g, " unknown option"});
        stop(" abs(P6) must be equal to: 1, 2, 3, 4 OR 5");
      }
    } else if (k == 1 || k == 5) {
      // Only the full set-up loads the tensors; the reduced one places a TLS group exactly like a
      // standard group.
      if (k == 5 && full_) read_tls(g, s);
    } else if (k == 2) {
      open_satellite(a, g, option);
    } else if (k == 3) {
      if (full_) frame_from_positions(a, g);
    } else if (k == 4) {
      if (++nmol > max_molecules)
        stop(ff::write("(A,I3)", {" Number of rigid-body molecules greater than maximum: ", max_molecules}));
      iatmol(nmol) = a;
      natmol(nmol) = 0;
    }
    // The angles are read only now because open_satellite and frame_from_positions have just
    // written columns 7 and 8 of this atom, and the latter column 15 as well.
    gtheta(g) = tp::XL(a, 7);
    gphi(g) = tp::XL(a, 8);
    // Kinds 3 and 4 keep chi at zero in the reduced set-up; place_atom returns for them before the
    // rotated offset is formed.
    if (full_ || k == 1 || k == 2 || k == 5) gchi(g) = tp::XL(a, 15);
    orientation(g, full_);
    // A satellite's origin is its reference atom. For a group given by three positions, columns 12
    // to 14 are both one of those positions and the origin.
    set_gcol(gorig, g, k == 2 ? row3(xsat1, g) : column3(tp::XL, a, 12));
  }

  void read_tls(int g, int& s) {
    itls(g) = 1;
    tls0(g) = s;
    // The 21 parameters occupy slots s + 1 to s + 21, so the last one is tested before any is
    // read.
    if (s + 21 > tp::MPAR) {
      screen("(A,I3,A,I3)", {"==> Dimension of MPAR = ", tp::MPAR, " too low ! Dimension required : ", s + 21});
      stop("Dimension out of range with TLS option");
    }
    // Returns a reference, so the assignment to S22 below changes the stored parameter and not
    // just the group's copy. With S11 = 0.2 and S33 = 0.1, slot s + 14 becomes -0.3.
    auto P = [&](int k) -> float& { return tp::PAR(ph_, k, ipatt_); };
    for (int k = 1; k <= 6; ++k) tls_t(k, g) = P(s + k);
    for (int k = 1; k <= 6; ++k) tls_l(k, g) = P(s + 6 + k);
    // The trace of S is held at zero through S22.
    P(s + 14) = -P(s + 13) - P(s + 15);
    for (int k = 1; k <= 9; ++k) tls_s(k, g) = P(s + 12 + k);
    // Slots follow the order of the TLS groups in the phase: the first starts after itls0, the
    // second after itls0 + 21. Placing a TLS group before another one therefore shifts the
    // parameters of the later group.
    s += 21;
  }

  bool in_group(int atom, int group) const {
    int c = ngr0;
    for (int b = nprev_ + 1; b <= nprev_ + nat_; ++b) {
      if (num_at(b) == 1) ++c;
      // The count alone is not enough: a free atom standing after a group has the same count c,
      // and its label number 0 excludes it.
      if (b == atom) return num_at(b) >= 1 && c == group;
    }
    return false;
  }

  [[noreturn]] void satellite_not_found(int g) {
    screen("(A,I2,A)", {" => The satellite group No", g, " has not a reference group"});
    io::mess_cons("   or the reference group is not correct");
    stop(" Satellite group without ref. group");
  }

  void open_satellite(int a, int g, int option) {
    // The reference is a run-wide group number, and the atoms below are run-wide atom indices. P6
    // = 2.03 with column 16 = 12.15 means group 3 with reference atoms 12 and 15.
    iref(g) = option;
    split_code(tp::XL(a, 16), isat(g), isat2(g));
    int c = ngr0;
    bool found = false;
    for (int b = nprev_ + 1; b <= nprev_ + nat_ && !found; ++b) {
      if (num_at(b) == 1) ++c;
      found = c == iref(g) && b == isat(g) && num_at(b) >= 1;
    }
    if (!found) satellite_not_found(g);
    // The reference group must already be placed, because its angles and the new coordinates of
    // its atoms are read below.
    if (c >= g) stop("Put Main Group before its satellites");
    if (isat2(g) != 0 && !in_group(isat2(g), iref(g))) satellite_not_found(g);
    const vec3f p = column3(tp::XL, isat(g), 1);
    set3(tp::XL, a, 12, p);
    set_row3(xsat1, g, p);
    // With a single reference atom there is no direction to define an axis, so the satellite takes
    // theta and phi from its reference group and keeps only its own chi.
    if (isat2(g) == 0) {
      tp::XL(a, 7) = gtheta(iref(g));
      tp::XL(a, 8) = gphi(iref(g));
      return;
    }
    const vec3f q = column3(tp::XL, isat2(g), 1);
    set_row3(xsat2, g, q);
    // The Cartesian vector from the second reference atom to the first. Its polar angles become
    // theta and phi, so the satellite's local z axis lies along this direction and chi turns the
    // satellite about it.
    const vec3f v = crystlib::matmul(crorth_, p - q);
    // The negated comparison also stops on a NaN length, which a plain "less than" test would let
    // through.
    if (!(std::sqrt(crystlib::dot_product(v, v)) >= 1.0E-6f))
      stop(ff::write("(A,I2,A)", {" The two reference atoms of the satellite group No", g, " coincide"}));
    float r = 0;
    m3::get_spheric_coord_sp(v, r, tp::XL(a, 7), tp::XL(a, 8));
  }

  void frame_from_positions(int a, int g) {
    namespace gc = crystlib::geom_calculations;
    // The error flag is shared module state: it is cleared first so that an older error is not
    // taken for one of this call.
    gc::err_geom = false;
    float phi = 0, theta = 0, chi = 0;
    gc::get_euler_from_fract(column3(tp::XL, a, 1), column3(tp::XL, a, 9), column3(tp::XL, a, 12), crorth_, phi,
                             theta, chi, &frame(g));
    if (gc::err_geom) {
      gc::err_geom = false;
      stop(ff::write("(A,I2,A)", {" The three positions of the rigid-body group No", g, " define no frame"}));
    }
    tp::XL(a, 8) = phi;
    tp::XL(a, 7) = theta;
    tp::XL(a, 15) = chi;
    // The angles found now stand in columns 7, 8 and 15, so the next set-up can treat the group as
    // standard. Keeping the sign keeps the detailed listing.
    tp::XL(a, 6) = tp::XL(a, 6) < 0 ? -1.0f : 1.0f;
  }

  void place_atom(int a, int f) {
    const int g = ngr;
    if (chem_at(a) != chem_gr(g)) {
      std::string pre = chem_gr(g);
      pre.resize(2, ' ');
      io::mess_cons(" =>PB : Atoms in a group must have the same label  \"" + pre + "\"");
      stop("  Atoms in a group must have the same label");
    }
    const int k = std::abs(ip6(g));
    if (k == 4) {
      // Z-matrix atoms are only counted here; setup_phase calls init_rgb for the molecules once
      // the set-up is done.
      ++natmol(nmol);
      return;
    }
    if (k == 3) {
      if (!full_) return;
      const vec3f d = column3(tp::XL, a, 1) - column3(tp::XL, f, 12);
      // The transpose serves as the inverse of the rotation frame and brings the crystal's
      // Cartesian offset into the group's own axes.
      const vec3f c = crystlib::matmul(crystlib::transpose(frame(g)), crystlib::matmul(crorth_, d));
      float r = 0, t = 0, p = 0;
      m3::get_spheric_coord_sp(c, r, t, p);
      set_row3(xsph, a, {r, t, p});
      // On the first atom these columns held one of the three defining positions; open_group has
      // already used it, so it may be overwritten now.
      set3(tp::XL, a, 9, {r, t, p});
      // The internal coordinates are spherical from now on: the group is a
      // standard group in the next cycle.
      tp::IMAGR(a) = 0;
    } else if (k == 1 || k == 2 || k == 5) {
      internal_spherical(a, full_);
    } else {
      return;
    }
    const vec3f off = rotated_offset(a, g);
    if (full_) set_row3(xcar, a, off);
    if (k == 3) {
      vec3f x;
      m3::get_cart_from_spher_sp(xsph(a, 1), xsph(a, 2), xsph(a, 3), x);
      set3(tp::XL, a, 1, crystlib::matmul(hcart_, crystlib::matmul(frame(g), x)) + gcol(gorig, g));
    } else {
      set3(tp::XL, a, 1, crystlib::matmul(hcart_, off) + gcol(gorig, g));
    }
    if (!full_) return;
    // Centre of mass: the atoms of a satellite count for their reference
    // group, in that group's frame (origin at the reference group's origin).
    const int h = k == 2 ? iref(g) : g;
    // The option must be looked up in h: for a satellite, ipg(g) holds the number of its reference
    // group, not a centre-of-mass request.
    if (ipg(h) != 1) return;
    std::string sym = tp::NTYP(a).substr(0, 2);
    float m = 0;
    int ierr = 0;
    get_atomic_mass(sym, m, ierr);
    if (ierr != 0) {
      std::string typ = tp::NTYP(a);
      typ.resize(4, ' ');
      io::mess_cons(" => Undefined atom : " + typ + " in centre of mass calculations");
      stop(" Problem with IPG=1 option");
    }
    vec3f x = off;
    // A satellite offset starts at its reference atom, so that atom's own offset is added to
    // measure it from the reference group's origin.
    if (k == 2) x += row3(xcar, isat(g));
    // Running weighted mean, which needs the old mass and so precedes the mass update. A mass 12
    // at 0 followed by a mass 16 at 1.4 gives (16 x 1.4 + 12 x 0) / 28 = 0.8.
    set_gcol(gcm, h, (m * x + gmass(h) * gcol(gcm, h)) / (m + gmass(h)));
    gmass(h) += m;
  }

  // ------------------------------------------------------------ pass 2: Uij of free atoms, listing

  void pass2() {
    // Runs after all atoms are placed, because a group's heading may print its centre of mass, to
    // which later satellites still contribute. The group count is rebuilt from the labels.
    int g = ngr0;
    for (int a = nprev_ + 1; a <= nprev_ + nat_; ++a) {
      if (num_at(a) == 0) {
        free_atom(a);
        continue;
      }
      if (num_at(a) == 1) {
        ++g;
        if (ip6(g) < 0) group_heading(g);
      }
      if (ip6(g) < 0) group_atom_line(a, g);
    }
  }

  void free_atom(int a) {
    float sum = 0;
    for (int k = 9; k <= 14; ++k) sum += std::fabs(tp::XL(a, k));
    const bool aniso = sum >= 1.0E-7f;
    bool converted = false;
    if (aniso) {
      const int n = crystlib::nint(tp::XL(a, 15));
      if (n == 1) {
        crystlib::fvec<float, 6> u;
        for (int k = 1; k <= 6; ++k) u(k) = tp::XL(a, 8 + k);
        const auto b = crystlib::crystal_types::convert_u_betas(u, tp::cellp(ph_));
        for (int k = 1; k <= 6; ++k) tp::XL(a, 8 + k) = b(k);
        tp::Uij_flag = 1;
        converted = true;
      } else if (n != 0) {
        io::mess_cons("Error in converting atomic temperature factors");
        stop("Parameter xl(iat,15) is 1 (Uij)");
      }
      // Clearing the flag marks the values as betas; otherwise the next full set-up would convert
      // them a second time.
      tp::XL(a, 15) = 0.0f;
    }
    if (!(tp::XL(a, 6) < 0)) return;
    both("(1X,A4,3F6.3,A,F6.3)", {out_item::text(tp::ATEXT(a), 4), tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3),
                                  "  Biso:", tp::XL(a, 4)});
    if (!aniso) return;
    if (converted) both("(3A)", {"==> Converting ", "Uij", " factors into Betaij factors"});
    both("(A,6F10.5)", {" Betaij: ", tp::XL(a, 9), tp::XL(a, 10), tp::XL(a, 11), tp::XL(a, 12), tp::XL(a, 13),
                        tp::XL(a, 14)});
  }

  void group_heading(int g) {
    const int k = ip6(g);
    const out_item pre = out_item::text(chem_gr(g), 2);
    if (k == -1 || k == -3 || k == -5) {
      screen("(1X,A,A2,A,I2)", {"==> Standard option : rigid-body group ", pre, " Nr ", g});
      listing("(/,A,A2,A,I2)", {" ==> Standard option : rigid-body group ", pre, " Nr ", g});
      if (k == -3) both("(A)", {" ==> Generating spherical coordinates"});
    } else if (k == -2) {
      // With one reference atom, the heading prints that atom twice.
      const int second = isat2(g) == 0 ? isat(g) : isat2(g);
      both("(A,A2,A,I2,A,A4,A,A4,A,I2)",
           {" ==> Satellite group ", pre, " Nr ", g, "  -> reference atoms : (", out_item::text(tp::ATEXT(isat(g)), 4),
            ",", out_item::text(tp::ATEXT(second), 4), ") of group Nr ", iref(g)});
    }
    if (k != -4)
      both("(A,A2,A,3F6.3,3(A,F6.3))", {" ", pre, " :", gorig(1, g), gorig(2, g), gorig(3, g), "    Theta :", gtheta(g),
                                         "  Phi :", gphi(g), "  Chi :", gchi(g)});
    if (k == -5) tls_listing(g);
    if (k == -1 || k == -3 || k == -5) both("(A)", {" Nr   X     Y     Z     Biso      D     Alpha     Rz"});
  }

  void tls_listing(int g) {
    const vec3f c = centre_of_mass(g);
    listing("(2A,3F6.3)", {" ==> TLS option: coord. ", "of centre of mass:", c(1), c(2), c(3)});
    // Factors from square radians to square degrees for L and from radians to degrees for S: an L
    // element of 0.001 prints as 3.28.
    const float L = 3282.80591f, S = 57.2957764f;
    auto t = [&](int i) { return tls_t(i, g); };
    auto l = [&](int i) { return tls_l(i, g) * L; };
    auto s = [&](int i) { return tls_s(i, g) * S; };
    // Rows of T, L, S: (11 12 13), (22 23), (33) for T and L; all of S.
    const ff::out_list v = {t(1), t(4), t(5), l(1), l(4), l(5), s(1), s(4), s(5), t(2), t(6),
                            l(2), l(6), s(7), s(2), s(6), t(3), l(3), s(8), s(9), s(3)};
    listing("('    |',3(f6.4,' '),'|    |', 3(f6.2,' '),'|    |',3(f6.4,' '),'|',/, ' T= |       ',2(f6.4,' '),"
            "'| L= |       ',2(f6.2,' '),'| S= |', 3(f6.4,' '),'|'/ '    |              ',(f6.4,' '),'|    |     "
            "         ',(f6.2,' '),'|    |', 3(f6.4,' '),'|')",
            v);
    screen("(2A,3F7.3)", {" ==> TLS option: coord.", " of centre of mass:", c(1), c(2), c(3)});
    screen("(1X,2X,'|',3(f6.4,1X),'|',1X,2X,'|', 3(f6.2,1X),'|',1X,2X,'|',3(f6.4,1X),'|')",
           {t(1), t(4), t(5), l(1), l(4), l(5), s(1), s(4), s(5)});
    screen("(1X,'T=|',7X,2(f6.4,1X),'|',1X,'L=|',7X,2(f6.2,1X),'|',1X,'S=|',3(f6.4,1X),'|')",
           {t(2), t(6), l(2), l(6), s(7), s(2), s(6)});
    screen("(1X,2X,'|',14X,(f6.4,1X),'|',1X,2X,'|',14X,(f6.2,1X),'|',1X,2X,'|', 3(f6.4,1X),'|')",
           {t(3), l(3), s(8), s(9), s(3)});
    crystlib::fvec<float, 6> tt, ll;
    for (int i = 1; i <= 6; ++i) tt(i) = tls_t(i, g), ll(i) = tls_l(i, g);
    // The cycle is compared with 1, so the summary receives the principal axes in the first cycle
    // only, while the listing gets them each time this runs.
    diag_tl(chem_gr(g), tt, ll, g, lun_listing, lun_summary, fcal1::ICYCLE, 1);
  }

  float distance(const vec3f& p, const vec3f& q) const {
    const vec3f v = crystlib::matmul(crorth_, p - q);
    return std::sqrt(crystlib::dot_product(v, v));
  }

  void zero_distance(int a, int b) {
    both("(5A)", {" **** The distance (", out_item::text(tp::ATEXT(a), 4), ")-(", out_item::text(tp::ATEXT(b), 4),
                  ") is zero ****"});
  }

  void group_atom_line(int a, int g) {
    const int k = ip6(g);
    if (k == -1 || k == -3 || k == -5) {
      both("(1X,I2,3F6.3,4F8.3)", {num_at(a), tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3), tp::XL(a, 4), xsph(a, 1),
                                   xsph(a, 2), xsph(a, 3)});
      return;
    }
    if (k != -2) return;
    const int sat = isat(g), sat2 = isat2(g);
    // Q has a meaning only when the satellite has a second reference atom; the test of sat2 below
    // returns before it is used otherwise.
    const vec3f P = row3(xsat1, g), Q = row3(xsat2, g), X = column3(tp::XL, a, 1);
    const float d1 = distance(P, X);
    if (d1 < 1.0E-6f) zero_distance(a, sat);
    auto plain = [&]() {
      both("(1X,I2,3F6.3,F8.3,2(A,I2),2(A,F6.3))",
           {num_at(a), tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3), tp::XL(a, 4), " D(", num_at(a), "-", num_at(sat),
            ") :", d1, "                      RZ:", xsph(a, 3)});
    };
    if (sat2 == 0) return plain();
    const float d2 = distance(Q, P);
    if (d2 < 1.0E-6f) {
      io::mess_cons(" *** PB of distance in the main chain ***");
      zero_distance(sat2, sat);
    }
    const float d3 = distance(Q, X);
    if (d3 < 1.0E-6f) zero_distance(a, sat2);
    float alpha = 0;
    if (!(d2 < 1.0E-6f || d1 < 1.0E-6f)) {
      // Law of cosines for the angle at the first reference atom, between the satellite atom and
      // the second one. Distances d1 = 3, d2 = 4 and d3 = 5 give (9 + 16 - 25) / 24 = 0, hence 90
      // degrees.
      float ca = (d1 * d1 + d2 * d2 - d3 * d3) / (2 * d2 * d1);
      // For atoms in a line, rounding can push the cosine just beyond 1 in size, where acos
      // returns NaN.
      ca = std::fmax(-1.0f, std::fmin(1.0f, ca));
      alpha = static_cast<float>(std::acos(ca) * 57.295779513082320877);
    }
    // An angle left at zero because of a vanishing distance, or one that is truly zero, is printed
    // in the short form without the angle.
    if (!(std::fabs(alpha) > 1.0E-7f)) return plain();
    both("(' ',i2,3f6.3,f8.3,' D(',i2,'-',i2,') :',f6.3,' (',i2,'-',i2,'-',i2,') :',f8.3,' RZ:',f6.3)",
         {num_at(a), tp::XL(a, 1), tp::XL(a, 2), tp::XL(a, 3), tp::XL(a, 4), num_at(a), num_at(sat), d1, num_at(a),
          num_at(sat), num_at(sat2), alpha, xsph(a, 3)});
  }
};

}  // namespace

void first(int ipatt, int iphase, int natoms, int nprev) { setup_run(true, ipatt, iphase, natoms, nprev).run(); }

// The pattern number 1 is only a filler: the reduced set-up neither stores the pattern nor reads
// TLS parameters, the two places that use it.
void first_nd(int iphase, int natoms, int nprev) { setup_run(false, 1, iphase, natoms, nprev).run(); }

// ---------------------------------------------------------------- principal axes of T and L

void diag_tl(std::string_view prefix, const crystlib::fvec<float, 6>& t, const crystlib::fvec<float, 6>& l, int g,
             int lun, int sum, int icycle, int icycle0) {
  const bool to_sum = icycle == icycle0;
  // Expands the order 11, 22, 33, 12, 13, 23 into a full symmetric matrix. The factor f scales the
  // eigenvalues and leaves the eigenvectors as they are.
  auto sym = [](const crystlib::fvec<float, 6>& v, float f) {
    mat3f m;
    m(1, 1) = f * v(1), m(2, 2) = f * v(2), m(3, 3) = f * v(3);
    m(1, 2) = m(2, 1) = f * v(4);
    m(1, 3) = m(3, 1) = f * v(5);
    m(2, 3) = m(3, 2) = f * v(6);
    return m;
  };
  auto block = [&](const mat3f& m, const std::string& title, bool sum_title) {
    vec3f e;
    mat3f vec;
    m3::matrix_diageigen(m, e, vec);
    const std::string head = ff::write("(A,I2,3A)", {crystlib::rtrim(title), g, "(", out_item::text(prefix, 2), ")"});
    const std::string sub = "    Eigen Value ---->    Eigen vector(Orth. syst.)";
    ff::write_unit(lun, "(A)", {head});
    ff::write_unit(lun, "(A)", {sub});
    if (to_sum && sum_title) {
      ff::write_unit(sum, "(A)", {head});
      ff::write_unit(sum, "(A)", {sub});
    }
    for (int i = 1; i <= 3; ++i) {
      // Eigenvector i is column i of vec, printed on the same line as its eigenvalue.
      const ff::out_list row = {e(i), vec(1, i), vec(2, i), vec(3, i)};
      ff::write_unit(lun, "(1(3X,F10.4,'   ----',3(1X,F10.5)))", row);
      if (to_sum) ff::write_unit(sum, "(1(3X,F10.4,'   ----',3(1X,F10.5)))", row);
    }
  };
  if (to_sum) ff::write_unit(sum, "(/,A,/)", {" => TL-tensors of RBG defined for the refined phase(s) below:"});
  // A diagonal T with an element of 0.025 is thus listed with the eigenvalue 2.5.
  block(sym(t, 100.0f), " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no.", true);
  block(sym(l, 3282.81f), " => Diagonalization of L-tensor(degrees**2) of RBG no.", true);
  if (to_sum) ff::write_unit(sum, "(A)", {" "});
}

}  // namespace engine::rigid_body
