// The magnetic side of the annealing trajectory: the structure lines of a
// phase's header (the propagation vectors of a magnetic phase) and the frame
// of a magnetic phase, listing for every magnetic atom its distinct images in
// the cell with the moment each carries (real and imaginary Fourier
// components after the operator's moment rotation) and its phase.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen_basic.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"
#include "engine/fsim_anl.h"
#include "engine/zv_pcr.h"
#include "engine/zvmath.h"

namespace engine::sim_anneal {

namespace ff = crystlib::fortran_format;
namespace cs = crystlib::crystallographic_symmetry;
using crystlib::mat3f;
using crystlib::mat3i;
using crystlib::vec3f;

namespace {

// One working operator of a magnetic frame: the rotation and translation
// applied to the positions, and the operator of the space group whose
// place in the operator table gives the moment rotation and phase.
struct frame_op {
  mat3i R{};
  vec3f t{};
  int place = 0;  // entry of the operator table, 0 for none
};

// What the first frame of a phase fixed for the later frames of the search.
struct phase_frames {
  bool written = false;
  std::vector<frame_op> ops;
  int multip = 0;
};
std::array<phase_frames, tp::NPHT + 1> frames_of{};

int abs_jbt(int iph) { return std::abs(tp::JBT(iph)); }

vec3f kvec(int iph, int kk) { return vec3f{tp::PVK(iph, kk, 1), tp::PVK(iph, kk, 2), tp::PVK(iph, kk, 3)}; }

float dot(const vec3f& a, const vec3f& b) { return a(1) * b(1) + a(2) * b(2) + a(3) * b(3); }

// The working operators of the phase: the space group's, with their
// products by the centre when the phase is centric (each taking the moment
// rotation of the operator it comes from); the identity alone for a
// phase of type 5 or a phase without operators.
void build_operators(int iph, phase_frames& st) {
  const auto& G = tp::Spgr(iph);
  st.multip = G.Multip;
  st.ops.clear();
  for (int s = 1; s <= G.Multip; ++s) {
    const auto& op = G.SymOp(s);
    st.ops.push_back({op.Rot, op.Tr, read_pcr_mod::detail::table_place(iph, op)});
  }
  if (tp::ICET(iph) == 2) {
    for (int s = 1; s <= G.Multip; ++s) {
      frame_op o = st.ops[size_t(s - 1)];
      for (int i = 1; i <= 3; ++i) {
        o.t(i) = -o.t(i);
        for (int k = 1; k <= 3; ++k) o.R(i, k) = -o.R(i, k);
      }
      st.ops.push_back(o);
    }
  }
  if (tp::JBT(iph) == 5 || st.ops.empty()) st.ops.assign(1, frame_op{mat3i::identity(), vec3f{}, 0});
}

// The moment rotation of working operator o for the atom's set m of
// magnetic matrices: the identity without a set, sign(d) R(|d|) of the
// operator's table entry d (zero when there is none), with its phase shift.
mat3f moment_matrix(int iph, int m, const frame_op& o, float& shift) {
  shift = 0.0f;
  mat3f M{};
  if (m <= 0 || m > tp::NMAGM) return mat3f::identity();
  if (o.place < 1 || o.place > tp::N_EQ) return M;
  const int d = tp::MVEC(iph, m, o.place);
  shift = tp::PMAG(iph, m, o.place);
  if (d == 0 || std::abs(d) > 36) return M;
  const mat3i& R = cs::Ref_Rotations(std::abs(d));
  for (int i = 1; i <= 3; ++i)
    for (int k = 1; k <= 3; ++k) M(i, k) = static_cast<float>(d < 0 ? -R(i, k) : R(i, k));
  return M;
}

vec3f times(const mat3f& M, const vec3f& v) {
  vec3f r;
  for (int i = 1; i <= 3; ++i) r(i) = M(i, 1) * v(1) + M(i, 2) * v(2) + M(i, 3) * v(3);
  return r;
}

std::string atom_line(int ja, const vec3f& p) {
  return ff::write("(a,a4,1x,3f12.5,5x,a)",
                   {"ATOM ", crystlib::pad(tp::ATEXT(ja), 4), p(1), p(2), p(3), crystlib::pad(tp::NTYP(ja), 4)});
}

// A moment line; a component that is zero is written without a sign.
std::string moment_line(const vec3f& r, const vec3f& i, float phase) {
  return ff::write("(a,5x,6f12.5,f9.5)",
                   {"Sk_j ", r(1) + 0.0f, r(2) + 0.0f, r(3) + 0.0f, i(1) + 0.0f, i(2) + 0.0f, i(3) + 0.0f, phase});
}

}  // namespace

namespace detail {

void reduce_to_cell(const vec3f& x, vec3f& y, vec3f& t) {
  for (int i = 1; i <= 3; ++i) {
    const double v = x(i);
    double n = std::floor(v);
    double f = v - n;
    // A value this close below a whole number is that number: the cell
    // holds it at 0, not at 1.
    if (f >= 0.99999) n += 1.0, f = 0.0;
    y(i) = static_cast<float>(f);
    t(i) = static_cast<float>(-n);
  }
}

bool has_frames(int iph) {
  const int j = tp::JBT(iph);
  return j == 0 || j == 4 || std::abs(j) == 1 || std::abs(j) == 5 || std::abs(j) == 10;
}

void structure_header_lines(int iph, std::vector<std::string>& out) {
  const int j = tp::JBT(iph);
  if (j == 0 || j == 4) {
    out.push_back("Crystal Structure ");
    return;
  }
  if (std::abs(j) != 1 && std::abs(j) != 5) return;
  out.push_back("Magnetic Structure ");
  int nvk = std::abs(tp::NVK(iph));
  if (tp::GENK(iph) == "Y") nvk /= 2;
  out.push_back(ff::write("(a,i3)", {"VECK ", nvk}));
  for (int k = 1; k <= std::min(nvk, tp::N_EQ); ++k) {
    const vec3f v = kvec(iph, k);
    out.push_back(ff::write("(a,i1,a,3f9.5)", {"Vk_", k, " ", v(1), v(2), v(3)}));
  }
}

void reset_magnetic_frames() { frames_of.fill(phase_frames{}); }

void xdatcarmag_lines(int iph, int atom_offset, std::vector<std::string>& out) {
  phase_frames& st = frames_of[size_t(iph)];
  if (!st.written) {
    build_operators(iph, st);
    out.push_back(ff::write("(a,2i3)", {"MULT ", static_cast<int>(st.ops.size()), st.multip}));
    for (int s = 1; s <= st.multip; ++s)
      out.push_back("SYMM " + crystlib::pad(tp::Spgr(iph).SymopSymb(s), cs::Len_SymopSymb));
    st.written = true;
  }
  const int mult = static_cast<int>(st.ops.size());
  out.push_back(ff::write("(a,i3)", {"   ", mult}));
  const int aj = abs_jbt(iph), jbt = tp::JBT(iph), nvk = tp::NVK(iph);
  const bool spherical = jbt == -1 || jbt == -10 || jbt == -15;
  const auto& cell = tp::cellp(iph);
  const bool augmented = tp::GENK(iph) == "Y";
  // The cone axis of a type-5 phase: that of the frame's first atom written.
  bool have_axis = false;
  float Phi = 0.0f, Theta = 0.0f;
  std::vector<vec3f> images;
  for (int j = 1; j <= tp::NATOM(iph); ++j) {
    const int ja = atom_offset + j;
    if (tp::N_T(ja) != 1) continue;
    const vec3f x{tp::XL(ja, 1), tp::XL(ja, 2), tp::XL(ja, 3)};
    vec3f xc = x, tc{};
    int kk = 1;
    float phase_a = tp::XL(ja, 12);
    vec3f Rm{}, Im{}, e1{}, e2{}, axial{};
    if (aj != 5) {
      reduce_to_cell(x, xc, tc);
      const int v = tp::IKV(ja);
      kk = v == 0 ? 1 : v > 0 ? v : std::abs(v) + (augmented ? nvk / 2 : 1);
      if (kk < 1 || kk > tp::N_EQ) kk = 1;
      phase_a += dot(kvec(iph, kk), tc);
      if (spherical) {
        zv_math::spherx_mat(tp::XL(ja, 6), tp::XL(ja, 7), tp::XL(ja, 8), cell.Orth_Cr_cel, cell.cell, Rm);
        zv_math::spherx_mat(tp::XL(ja, 9), tp::XL(ja, 10), tp::XL(ja, 11), cell.Orth_Cr_cel, cell.cell, Im);
      } else {
        Rm = vec3f{tp::XL(ja, 6), tp::XL(ja, 7), tp::XL(ja, 8)};
        Im = vec3f{tp::XL(ja, 9), tp::XL(ja, 10), tp::XL(ja, 11)};
      }
    } else {
      if (!have_axis) Phi = tp::XL(ja, 9), Theta = tp::XL(ja, 10), have_axis = true;
      const float mu = tp::XL(ja, 6), gamma = cell.ang(3);
      vec3f u;
      zv_math::spherx_gam(mu, Phi + 180.0f, 90.0f - Theta, gamma, e1);
      zv_math::spherx_gam(mu, Phi - 90.0f, 90.0f, gamma, e2);
      zv_math::spherx_gam(1.0f, Phi, Theta, gamma, u);
      const float c = mu * crystlib::math_gen::cosd_sp(tp::XL(ja, 7));
      axial = vec3f{c * u(1), c * u(2), c * u(3)};
    }
    const vec3f k = kvec(iph, kk);
    images.clear();
    for (int s = 1; s <= mult; ++s) {
      const frame_op& o = st.ops[size_t(s - 1)];
      vec3f p = xc;
      if (aj != 5)
        for (int i = 1; i <= 3; ++i) p(i) = o.R(i, 1) * xc(1) + o.R(i, 2) * xc(2) + o.R(i, 3) * xc(3) + o.t(i);
      vec3f pr, tpv;
      reduce_to_cell(p, pr, tpv);
      bool seen = false;
      for (const vec3f& q : images)
        if (std::fabs(q(1) - pr(1)) + std::fabs(q(2) - pr(2)) + std::fabs(q(3) - pr(3)) < 0.0003f) seen = true;
      if (s > 1 && seen) continue;
      images.push_back(pr);
      float phi = nvk != 0 ? dot(k, tpv) + phase_a : phase_a;
      if (aj == 5) {
        phi = phi - dot(k, pr) + tp::XL(ja, 8);
        out.push_back(atom_line(ja, pr));
        if (tp::IRF(iph, 1) == 0) out.push_back(moment_line(axial, vec3f{}, 0.0f));
        out.push_back(moment_line(e1, e2, phi));
        continue;
      }
      float shift = 0.0f;
      const mat3f M = moment_matrix(iph, tp::IMAGR(ja), o, shift);
      phi += shift;
      if (std::abs(tp::IKV(ja)) <= 1) out.push_back(atom_line(ja, pr));
      out.push_back(moment_line(times(M, Rm), times(M, Im), phi));
    }
  }
}

}  // namespace detail

void write_xdatcarmag(int iph, int atom_offset, int unit) {
  std::vector<std::string> lines;
  detail::xdatcarmag_lines(iph, atom_offset, lines);
  for (const auto& l : lines) crystlib::units::write_record(unit, l);
}

}  // namespace engine::sim_anneal
