// Simulated annealing of integrated-data phases: the selected parameters move
// at random within their limits, each move is accepted or rejected by the
// Metropolis rule at the current temperature, the temperature falls
// geometrically and the steps adapt to the acceptance of each parameter.
#include "engine/fsim_anl.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/uniform_source.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fcal1.h"
#include "engine/fstrfac.h"
#include "engine/fxtal.h"
#include "engine/fxtal_search.h"
#include "engine/zv_mag.h"

namespace engine::sim_anneal {

namespace ff = crystlib::fortran_format;
namespace io = engine::tessival_inout;
namespace un = crystlib::units;
namespace im = engine::integrated_mod;
using crystlib::vec3f;

// ---------------------------------------------------------------- configuration

void getconfg(int ipat, int iph, int atom_offset, int nat) {
  im::walk_slots(ipat, iph, atom_offset, nat, false, [](float& v, int n, float, bool leading, int) {
    if (leading && n <= tp::DERIV.size()) tp::DERIV(n) = v;
  });
}

void setconfg_sa(int ipat, int iph, int atom_offset, int nat, int n, float value) {
  float shift = 0.0f;
  im::walk_slots(ipat, iph, atom_offset, nat, false, [&](float& v, int m, float mult, bool leading, int) {
    if (m != n) return;
    if (leading) {
      shift = value - v;
      if (n <= tp::SHF.size()) tp::SHF(n) = shift;
      v = value;
    } else {
      v += mult * shift;
    }
  });
}

index_lists get_indexes(int ipat, int iph, int nat, int atom_offset, int nfree) {
  index_lists L;
  L.first.assign(static_cast<size_t>(nfree) + 2, 0);
  L.nslots.assign(static_cast<size_t>(nfree) + 1, 0);
  for (int j = 1; j <= nfree; ++j) {
    const int n = tp::ILI(j);
    L.first[size_t(j)] = static_cast<int>(L.slots.size());
    bool atom_lead = false;
    int count = 0;
    // Atom slots first, then phase slots: the order of setconfg_sa, so that
    // both setters move the same slots.
    im::walk_slots(ipat, iph, atom_offset, nat, false, [&](float& v, int m, float mult, bool leading, int id) {
      if (m != n) return;
      if (leading) atom_lead = id > 0;
      L.slots.push_back({&v, leading ? 1.0f : mult});
      ++count;
    });
    L.nslots[size_t(j)] = atom_lead ? count : -count;
  }
  L.first[size_t(nfree) + 1] = static_cast<int>(L.slots.size());
  return L;
}

void setconfg_sa_indx(const index_lists& L, int j, float shift) {
  for (int s = L.first[size_t(j)]; s < L.first[size_t(j) + 1]; ++s) *L.slots[size_t(s)].value += L.slots[size_t(s)].mult * shift;
}

// ---------------------------------------------------------------- cost

float observed_sum(int ipat, int iph, int last, int first) {
  double sum = 0.0;
  for (int i = last; i >= std::max(first, 1); --i)
    if (tp::ICOD(i, ipat) != 0 && im::observation_kind(ipat, iph, i) == im::obs_kind::used) sum += tp::FOBS(i, ipat);
  return static_cast<float>(sum);
}

namespace {

// Observed value and unscaled calculated sum of each observation of a call.
struct group {
  double obs, calc;
};
std::vector<group> groups;

// The nuclear structure factor of a single-crystal phase is the sum of its
// atoms' contributions A + iB, so the search keeps each atom's contribution
// to every row and recomputes only the atoms whose slots changed since the
// last call; an atom put back to its previous values takes its previous
// contributions back (a rejected move costs no structure factor).
struct atom_state {
  std::array<float, tp::NAT_P> slots{};
  std::vector<float> a, b;  // by row last - i
};
struct atom_cache {
  int ipat = 0, iph = 0, off = 0, last = 0, first = 0, nat = 0;
  std::array<float, 6> metric{};
  std::vector<atom_state> cur, prev;
  std::vector<char> has_prev;
  std::vector<double> A, B;
} cache;

// The cache serves a nuclear phase of single-crystal data computed by the
// engine's own kernel, where F^2 = M / m^2 (A^2 + B^2) with A, B the stored
// parts ASFA, BSFA of the reflection.
bool cacheable(int ipat, int iph) {
  return tp::JBT(iph) == 0 && tp::IRF(iph, ipat) == 4 && std::abs(tp::IPOW(iph)) < 2 && tp::FLAT(iph) != 0.0f &&
         fcal1::links::stfac == fcal1::links::stfac_of_model;
}

bool same_slots(const atom_state& s, int a) {
  for (int k = 1; k <= tp::NAT_P; ++k)
    if (s.slots[size_t(k - 1)] != tp::XL(a, k)) return false;
  return true;
}

// Contributions of atom j (of the phase's atoms) to the rows of the range.
void atom_contributions(int ipat, int iph, int off, int j, atom_state& s) {
  const int a = off + j;
  for (int k = 1; k <= tp::NAT_P; ++k) s.slots[size_t(k - 1)] = tp::XL(a, k);
  const size_t n = size_t(cache.last - cache.first + 1);
  s.a.assign(n, 0.0f), s.b.assign(n, 0.0f);
  int hkl[3];
  vec3f h;
  float s2 = 0.0f, f2 = 0.0f;
  for (int i = cache.last; i >= cache.first; --i) {
    im::indices_of(ipat, iph, i, hkl, h, s2);
    structure_factors_mod::stfac(ipat, i, iph, tp::MLTG(iph), 1, a - 1, tp::ICET(iph), h.data(), s2, f2);
    s.a[size_t(cache.last - i)] = tp::ASFA(i, ipat);
    s.b[size_t(cache.last - i)] = tp::BSFA(i, ipat);
  }
}

// FF, ASFA and BSFA of the rows from the atoms' contributions: of the rows
// with a batch code, or of every row when all_rows is set.
void cached_structure_factors(int ipat, int iph, int off, int last, int first, bool all_rows) {
  const int nat = tp::NATOM(iph);
  std::array<float, 6> metric;
  for (int k = 0; k < 6; ++k) metric[size_t(k)] = tp::PAR(iph, 6 + k, ipat);
  if (cache.ipat != ipat || cache.iph != iph || cache.off != off || cache.last != last || cache.first != first ||
      cache.nat != nat || cache.metric != metric) {
    cache.ipat = ipat, cache.iph = iph, cache.off = off, cache.last = last, cache.first = first, cache.nat = nat;
    cache.metric = metric;
    cache.cur.assign(size_t(nat), {});
    cache.prev.assign(size_t(nat), {});
    cache.has_prev.assign(size_t(nat), 0);
    for (int j = 1; j <= nat; ++j) atom_contributions(ipat, iph, off, j, cache.cur[size_t(j - 1)]);
  } else {
    for (int j = 1; j <= nat; ++j) {
      atom_state& c = cache.cur[size_t(j - 1)];
      if (same_slots(c, off + j)) continue;
      std::swap(c, cache.prev[size_t(j - 1)]);
      if (cache.has_prev[size_t(j - 1)] && same_slots(c, off + j)) continue;
      cache.has_prev[size_t(j - 1)] = 1;
      atom_contributions(ipat, iph, off, j, c);
    }
  }
  const size_t n = size_t(last - first + 1);
  cache.A.assign(n, 0.0), cache.B.assign(n, 0.0);
  for (const atom_state& c : cache.cur)
    for (size_t r = 0; r < n; ++r) cache.A[r] += c.a[r], cache.B[r] += c.b[r];
  float mf = 0.0f, Mf = 0.0f;
  structure_factors_mod::symmetry_factors(iph, tp::ICET(iph), mf, Mf);
  const double m = mf, M = Mf;
  for (int i = last; i >= first; --i) {
    if (!all_rows && tp::ICOD(i, ipat) == 0) continue;
    const size_t r = size_t(last - i);
    tp::ASFA(i, ipat) = static_cast<float>(cache.A[r]);
    tp::BSFA(i, ipat) = static_cast<float>(cache.B[r]);
    tp::FF(i, ipat) = static_cast<float>(M * (cache.A[r] * cache.A[r] + cache.B[r] * cache.B[r]) / (m * m));
  }
}

// The squared structure factor of every row from last down to first.
void all_structure_factors(int ipat, int iph, int atom_offset, int last, int first) {
  if (first > last) return;
  if (cacheable(ipat, iph)) {
    cached_structure_factors(ipat, iph, atom_offset, last, first, true);
    return;
  }
  const int nsym = tp::MLTG(iph), nat = tp::NATOM(iph), cen = tp::ICET(iph);
  int hkl[3];
  vec3f h;
  float s2 = 0.0f;
  for (int i = last; i >= first; --i) {
    im::indices_of(ipat, iph, i, hkl, h, s2);
    float f2 = 0.0f;
    im::integ_seljbt_light(ipat, i, iph, nsym, nat, atom_offset, cen, hkl, h, s2, f2);
    tp::FF(i, ipat) = f2;
  }
}

// The row of the store that holds the k-th contributing reflection of a
// point (k = 1 the first in the file) when the phase's first reflection
// stands at row last. The reader places the rows for a phase whose first
// reflection is at the top of the store.
int profile_row(const tp::prf_type& q, int k, int last) { return q.ir_first - (k - 1) - (tp::MaxREFLT - last); }

// Cost against the profile points: each point's calculated value is the
// scale times the weighted sum of the squared structure factors of its
// reflections; the cost is 100 sum |observed - calculated| / sum observed.
// Every reflection a point names is computed, also those beyond the rows the
// search uses for single reflections.
void profile_cost(int ipat, int iph, int atom_offset, int last, int first, float& cost) {
  auto& P = tp::sprof;
  int lo = first;
  for (int p = 1; p <= P.nprof; ++p)
    if (P.prf(p).nval > 0) lo = std::min(lo, profile_row(P.prf(p), P.prf(p).nval, last));
  all_structure_factors(ipat, iph, atom_offset, last, std::max(lo, 1));
  auto point_sum = [&](const tp::prf_type& q) {
    double c = 0.0;
    for (int k = 1; k <= q.nval; ++k) c += double(q.omegap(k)) * tp::FF(profile_row(q, k, last), ipat);
    return c;
  };
  float& S = tp::PAR(iph, 1, ipat);
  if (tp::NSCALEF != 0) {
    double T = 0.0;
    for (int p = 1; p <= P.nprof; ++p) T += S * point_sum(P.prf(p));
    // A configuration that scatters nothing keeps the scale it had.
    if (T > 0.0) S = static_cast<float>(S * P.sum_a / T);
  }
  double sum = 0.0;
  for (int p = 1; p <= P.nprof; ++p) {
    tp::prf_type& q = P.prf(p);
    q.b = static_cast<float>(S * point_sum(q));
    sum += std::fabs(double(q.a) - q.b);
  }
  cost = P.sum_a > 0.0f ? static_cast<float>(100.0 * sum / P.sum_a) : 0.0f;
}

}  // namespace

void check_profile_points(int iph, int last) {
  const auto& P = tp::sprof;
  const std::string file = crystlib::rtrim(io::FILENAM) + ".spr";
  if (P.nprof < 1) io::stop_cond(" => The profile-point file " + file + " holds no point", 1);
  if (!(P.sum_a > 0.0f))
    io::stop_cond(" => The observed values of the profile-point file " + file + " do not add up to a positive sum", 1);
  const int lowest = last - tp::NOBS(iph) + 1;
  for (int p = 1; p <= P.nprof; ++p) {
    const tp::prf_type& q = P.prf(p);
    if (q.nval == 0) continue;
    if (profile_row(q, 1, last) > last || profile_row(q, q.nval, last) < lowest)
      io::stop_cond(" => Point " + std::to_string(p) + " of the profile-point file " + file +
                        " names reflections beyond the " + std::to_string(tp::NOBS(iph)) + " of phase " +
                        std::to_string(iph),
                    1);
  }
}

void reset_cost_cache() { cache = atom_cache{}; }

void calc_cost(int ipat, int iph, int atom_offset, int last, int first, float denominator, float& cost) {
  // The magnetic structure factors keep the phase's working moments until
  // told to rebuild them, and a move may have changed the moments.
  tp::mag_prep(iph) = 0;
  if (tp::IOT(ipat) == -1) {
    profile_cost(ipat, iph, atom_offset, last, std::max(first, 1), cost);
    return;
  }
  const int nsym = tp::MLTG(iph), nat = tp::NATOM(iph), cen = tp::ICET(iph);
  im::phase_setup S;
  im::load_scales(ipat, iph, S);
  groups.clear();
  double G = 0.0;
  int hkl[3];
  vec3f h;
  float s2 = 0.0f;
  first = std::max(first, 1);
  const bool cached = first <= last && cacheable(ipat, iph);
  if (cached) cached_structure_factors(ipat, iph, atom_offset, last, first, false);
  for (int i = last; i >= first; --i) {
    const int c = std::abs(tp::ICOD(i, ipat));
    if (c == 0) continue;
    if (!cached) {
      im::indices_of(ipat, iph, i, hkl, h, s2);
      float f2 = 0.0f;
      im::integ_seljbt_light(ipat, i, iph, nsym, nat, atom_offset, cen, hkl, h, s2, f2);
      tp::FF(i, ipat) = f2;
    }
    G += double(tp::CORR(i, ipat)) * im::row_scale(S, c) * tp::FF(i, ipat);
    const im::obs_kind k = im::observation_kind(ipat, iph, i);
    if (k == im::obs_kind::member) continue;
    if (k == im::obs_kind::used) groups.push_back({tp::FOBS(i, ipat), G});
    G = 0.0;
  }
  double T = 0.0;
  for (const group& g : groups) T += g.calc;
  double ratio = 1.0;
  if (tp::NSCALEF != 0 && T > 0.0 && denominator > 0.0f) {
    ratio = denominator / T;
    if (S.nd > 0) {
      tp::PAR(iph, 1, ipat) = static_cast<float>(tp::PAR(iph, 1, ipat) * ratio);
    } else {
      for (int n = 1; n <= 24; ++n) {
        float& s = tp::PAR(iph, im::scale_slot(n), ipat);
        s = static_cast<float>(s * ratio);
      }
    }
  }
  double sum = 0.0;
  for (const group& g : groups) sum += std::fabs(g.obs - ratio * g.calc);
  cost = denominator > 0.0f ? static_cast<float>(100.0 * sum / denominator) : 0.0f;
}

float adapted_step(float v, float c, double rho, float range) {
  if (rho > 0.6) v = static_cast<float>(v * (1.0 + c * (rho - 0.6) * 2.5));
  else if (rho < 0.4) v = static_cast<float>(v / (1.0 + c * (0.4 - rho) * 2.5));
  return std::min(v, range);
}

// ---------------------------------------------------------------- checks

void validate_settings() {
  auto fail = [](const std::string& why) { io::stop_cond(" => Search settings: " + why, 1); };
  const int nre = tp::NRELL;
  if (nre < 1) fail("no parameter has a limits line (Nre = 0)");
  for (int j = 1; j <= nre; ++j) {
    const int n = tp::ILI(j);
    if (n < 1 || n > tp::MaxPARAM) fail("parameter number " + std::to_string(n) + " out of range");
    if (!(tp::VLIM1(n) < tp::VLIM2(n)))
      fail(ff::write("(a,i4,a,2f12.5)", {"the limits of parameter", n, " are not in increasing order:",
                                          tp::VLIM1(n), tp::VLIM2(n)}));
  }
  if (std::abs(tp::ICRYG) != 3) return;
  if (!(tp::ANNEAL > 0.0f)) fail(ff::write("(a,f10.4)", {"the annealing factor must be above 0, it is", tp::ANNEAL}));
  if (!(tp::T_ini > 0.0f)) fail(ff::write("(a,f10.4)", {"the initial temperature must be above 0, it is", tp::T_ini}));
  if (tp::NUM_TEMPS < 0) fail("the number of temperatures is negative");
  if (tp::NUM_therm < 0 || tp::NCONFG <= tp::NUM_therm)
    fail(ff::write("(a,i8,a,i8,a)", {"the cycles per temperature (", tp::NCONFG,
                                      ") must be more than the thermalisation cycles (", tp::NUM_therm, ")"}));
  for (int j = 1; j <= nre; ++j)
    if (tp::nalgor != 0 && !(tp::steppar(j) > 0.0f))
      fail("the step of parameter " + std::to_string(tp::ILI(j)) + " must be above 0 with fixed steps");
  for (int k = 1; k <= tp::MCOMPL; ++k)
    if (tp::VAR_COMPL(k) < 1 || tp::VAR_COMPL(k) > tp::NBASIS)
      fail(ff::write("(a,i3,a,i6,a,i3)", {"coefficient", k, " of the real/imaginary switch list is", tp::VAR_COMPL(k),
                                          ", not one of 1 to", tp::NBASIS}));
}

// ---------------------------------------------------------------- the search

namespace {

// A line to the console, the listing and the summary.
void all3(const std::string& line) {
  io::mess_cons(line);
  for (int u : {7, 8})
    if (un::is_connected(u)) un::write_record(u, line);
}

int open_search_file(const std::string& name) {
  const int u = un::free_unit(40, 99);
  std::string msg;
  if (u == 0 || un::open_unit(u, name, "replace", "asis", "write", &msg) != 0)
    io::stop_cond(" => The search file " + name + " cannot be opened: " + msg, 1);
  return u;
}

std::string names_header() {
  std::string s;
  for (int j = 1; j <= tp::NRELL; ++j) s += "  " + crystlib::pad(tp::NAMPAR(tp::ILI(j)), 8).substr(0, 8);
  return s;
}

void values_line(int unit, int nt, const std::vector<double>& lead, const std::vector<float>& v) {
  std::vector<ff::out_item> items{nt};
  for (double d : lead) items.emplace_back(static_cast<float>(d));
  for (float x : v) items.emplace_back(x);
  ff::write_unit(unit, "(i4," + std::to_string(lead.size() + v.size()) + "f10.4)", items);
}

bool labels_written = false;

// The trajectory of the run: header and frames of each phase, written whole
// at the end so that the frame count is that of the frames written.
struct trajectory {
  std::vector<std::string> lines;
  size_t count_line = 0;  // the "NFRAMES" line of the phase
  int frames = 0;
};

}  // namespace

namespace {

// The lines of one nuclear frame: the frame line, then every atom's orbit
// with its label (type and name in the run's first frame, blanks later).
void xdatcar_lines(int iph, int atom_offset, std::vector<std::string>& out) {
  out.push_back("   ");
  for (int j = 1; j <= tp::NATOM(iph); ++j) {
    const int ja = atom_offset + j;
    std::string label(10, ' ');
    if (!labels_written) {
      std::string t = tp::NTYP(ja), a = tp::ATEXT(ja);
      t.resize(4, ' '), a.resize(4, ' ');
      label = t + "  " + a;
    }
    const vec3f x{tp::XL(ja, 1), tp::XL(ja, 2), tp::XL(ja, 3)};
    int mult = 0;
    crystlib::farray<float, 2> orb(3, crystlib::crystallographic_symmetry::Max_SymOps);
    crystlib::crystallographic_symmetry::get_orbit(x, tp::Spgr(iph), mult, orb);
    for (int m = 1; m <= mult; ++m) out.push_back(ff::write("(3f14.8,10x,a)", {orb(1, m), orb(2, m), orb(3, m), label}));
  }
  labels_written = true;
}

// The cycle counter of the search in 64 bits; the engine's cycle number
// follows it up to the largest int.
std::int64_t cycles = 0;
void next_cycle() {
  ++cycles;
  fcal1::ICYCLE = static_cast<int>(std::min<std::int64_t>(cycles, INT_MAX));
}

// The real/imaginary indicators of the phase's basis functions.
std::vector<int> indicators(int iph) {
  std::vector<int> r(static_cast<size_t>(tp::NBASIS));
  for (int k = 1; k <= tp::NBASIS; ++k) r[size_t(k - 1)] = tp::ICOMPL(k, iph);
  return r;
}

}  // namespace

void write_xdatcar(int iph, int atom_offset, int unit) {
  std::vector<std::string> lines;
  xdatcar_lines(iph, atom_offset, lines);
  for (const auto& l : lines) un::write_record(unit, l);
}

void simulated_annealing(int ipat, int nfree) {
  // The steps of the limit lines (a model read without them has none).
  if (tp::steppar.size() < tp::NRELL) tp::steppar.allocate(std::max(tp::MaxPARAM, tp::NRELL));
  validate_settings();
  const int nre = std::min(nfree, tp::NRELL);
  const int kept = im::kept_solutions();
  im::start_solutions(kept);
  switch_off = 0;
  move_count = 0;
  labels_written = false;
  detail::reset_magnetic_frames();
  im::seed_search();
  auto draw = [] { return crystlib::uniform_source::draw(); };

  const std::string code = crystlib::rtrim(io::FILENAM);
  const int anl = open_search_file(code + ".anl"), cfg = open_search_file(code + ".cfg");
  un::write_record(anl, "! Simulated Anneling Run from Tessival 2000");
  un::write_record(cfg, "! Simulated Anneling Run from Tessival 2000");
  const int ls2 = tp::LST2(ipat);
  trajectory traj;
  const bool profile_points = tp::IOT(ipat) == -1;
  const std::string label = profile_points ? "<Rp-factor>" : "<R-factor> ";

  const size_t np = static_cast<size_t>(nre);
  std::vector<float> cur(np), trial(np), v(np), c(np, 2.0f);
  std::vector<double> sum(np), sumsq(np);
  std::vector<long long> acc(np);
  std::vector<float> saved;

  for (int iph = 1; iph <= tp::NPHASE; ++iph) {
    if (std::abs(tp::IRF(iph, ipat)) != 4) continue;
    const im::phase_rows rr = im::rows_of(iph);
    if (rr.hi < rr.lo) continue;
    const int off = im::atom_offset_of(iph), nat = tp::NATOM(iph);
    const int last = rr.hi, first = rr.lo;
    // Headers of the phase.
    ff::write_unit(anl, "(a,a30)", {"! ", crystlib::pad(crystlib::cut_letters(tp::PHSNM(iph), 30), 30)});
    un::write_record(anl, "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   " + names_header());
    un::write_record(cfg, "! NT    Temp   R-optimum" + names_header());
    if (ls2 == 6) {
      std::string t = tp::TITLE;
      traj.lines.push_back("   Tessival Simulated Annealing for: " + crystlib::rtrim(t.size() > 4 ? t.substr(4) : ""));
      traj.count_line = traj.lines.size();
      traj.lines.push_back("NFRAMES ");
      traj.frames = 0;
      const auto& cp = tp::cellp(iph);
      traj.lines.push_back(ff::write("(a,6f12.7)", {"CELL ", cp.cell(1), cp.cell(2), cp.cell(3), cp.ang(1), cp.ang(2),
                                                    cp.ang(3)}));
      traj.lines.push_back("LATT " + tp::Spgr(iph).SPG_lat.substr(0, 1));
      detail::structure_header_lines(iph, traj.lines);
    }
    im::set_formfactors(ipat, iph, off, last, first, im::metric_matrix(ipat, iph));
    reset_cost_cache();
    const int nref = last - first + 1;
    const int used = tp::NSELR <= 0 || tp::NSELR > nref ? nref : tp::NSELR;
    const int first_t = last - used + 1;
    const float den = observed_sum(ipat, iph, last, first_t);
    if (profile_points) check_profile_points(iph, last);
    else if (!(den > 0.0f))
      io::stop_cond(" => No observed reflection among those the search uses in phase " + std::to_string(iph), 1);
    cycles = 0, fcal1::ICYCLE = 0;
    std::fill(acc.begin(), acc.end(), 0);
    for (int j = 1; j <= nre; ++j) {
      const int n = tp::ILI(j);
      v[size_t(j - 1)] = tp::nalgor == 0 ? tp::VLIM2(n) - tp::VLIM1(n) : tp::steppar(j);
      c[size_t(j - 1)] = 2.0f;
    }
    // Starting configuration: the model's or a random one.
    const index_lists L = get_indexes(ipat, iph, nat, off, nre);
    for (int j = 1; j <= nre; ++j) {
      const int n = tp::ILI(j);
      if (tp::initconfig == 1) {
        trial[size_t(j - 1)] = L.nslots[size_t(j)] != 0 ? *L.slots[size_t(L.first[size_t(j)])].value : tp::VLIM1(n);
      } else {
        const float r = draw();
        trial[size_t(j - 1)] = tp::VLIM1(n) + r * (tp::VLIM2(n) - tp::VLIM1(n));
        setconfg_sa(ipat, iph, off, nat, n, trial[size_t(j - 1)]);
      }
    }
    cur = trial;
    next_cycle();
    float c_cur = 0.0f;
    search_cost(ipat, iph, off, last, first_t, den, c_cur);
    double c_best = c_cur;
    im::saveconfg(ipat, 1, 1, iph, off, nat, c_cur, 0);
    // The indicators switched by the search belong to the configuration: the
    // best one keeps its own.
    std::vector<int> best_ri = indicators(iph);
    io::mess_cons(" ");
    io::mess_cons(" **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****");
    im::listing_and_summary("(/,a,/)", {" **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****"});
    io::mess_cons(" ");
    all3(ff::write("(a,f8.2)", {" => Initial configuration cost: ", c_cur}));
    all3(" => Initial configuration state vector: ");
    im::parameter_table({cur}, true);

    double T = tp::T_ini / tp::ANNEAL;
    const int prod_cycles = tp::NCONFG - tp::NUM_therm;
    for (int nt = 1; nt <= tp::NUM_TEMPS; ++nt) {
      double S_R = 0, S_abs = 0, S_dE = 0, S_dE2 = 0;
      long long nacc = 0, moves = 0;
      std::fill(sum.begin(), sum.end(), 0.0);
      std::fill(sumsq.begin(), sumsq.end(), 0.0);
      T *= tp::ANNEAL;
      float dE = 0.0f;
      long long nsw = 0, switches = 0;
      // One cost evaluation of a move, and the Metropolis test of its cost.
      auto evaluate = [&] {
        next_cycle();
        float c_new = 0.0f;
        search_cost(ipat, iph, off, last, first_t, den, c_new);
        ++move_count;
        dE = c_new - c_cur;
        return c_new;
      };
      auto metropolis = [&](float c_new) {
        if (c_new <= c_cur) return true;
        const double t = dE / T;
        const float p = t <= 88.7228 ? static_cast<float>(std::exp(-t)) : 0.0f;
        return p > draw();
      };
      // An accepted move: the current cost, the best configuration and the
      // sums of the production cycles.
      auto take = [&](float c_new, bool prod) {
        c_cur = c_new;
        if (c_new < c_best) {
          c_best = c_new;
          im::saveconfg(ipat, 1, move_count, iph, off, nat, c_cur, 0);
          best_ri = indicators(iph);
        }
        if (prod) {
          ++nacc;
          S_abs += std::fabs(dE), S_R += c_new, S_dE += dE, S_dE2 += double(dE) * dE;
        }
      };
      for (int icyc = 1; icyc <= tp::NCONFG; ++icyc) {
        const bool prod = icyc > tp::NUM_therm;
        for (int j = 1; j <= nre; ++j) {
          // A parameter the phase does not carry is not moved.
          if (L.nslots[size_t(j)] == 0) continue;
          const size_t q = size_t(j - 1);
          const int n = tp::ILI(j);
          const float low = tp::VLIM1(n), high = tp::VLIM2(n), range = high - low;
          float tr = cur[q] + (2.0f * draw() - 1.0f) * v[q];
          // The boundary condition of the limits line: 0 bounded, else periodic.
          if ((j <= tp::bound_cond.size() ? tp::bound_cond(j) : 0) == 0) {
            if (tr < low || tr > high) tr = low + draw() * range;
          } else if (tr < low || tr > high) {
            tr = low + std::fmod(tr - low, range);
            if (tr < low) tr += range;
          }
          trial[q] = tr;
          // The slots' values before the move, put back exactly on rejection.
          saved.clear();
          for (int s = L.first[size_t(j)]; s < L.first[size_t(j) + 1]; ++s) saved.push_back(*L.slots[size_t(s)].value);
          setconfg_sa_indx(L, j, tr - cur[q]);
          const float c_new = evaluate();
          if (prod) ++moves;
          if (metropolis(c_new)) {
            cur[q] = tr;
            take(c_new, prod);
            if (prod) ++acc[q];
          } else {
            for (int s = L.first[size_t(j)], k = 0; s < L.first[size_t(j) + 1]; ++s, ++k)
              *L.slots[size_t(s)].value = saved[size_t(k)];
          }
        }
        // The cycle's line, scene and frame.
        values_line(cfg, nt, {T, c_cur}, cur);
        if (ls2 == 5) {
          if (fcal1::links::tessival_studio) {
            const int u = open_search_file(code + ".tvs");
            const int jbt = std::abs(tp::JBT(iph));
            const int mode = jbt == 0 || jbt == 4 ? 0 : jbt == 10 ? -10 : -1;
            fcal1::links::tessival_studio(iph, off, u, mode);
            un::close_unit(u);
          } else if (nt == 1 && icyc == 1) {
            io::stop_cond(" => Not written (not available in this engine yet): the scene file of the search", 0);
          }
        }
        if (ls2 == 6 && detail::has_frames(iph)) {
          if (tp::JBT(iph) == 0 || tp::JBT(iph) == 4) xdatcar_lines(iph, off, traj.lines);
          else detail::xdatcarmag_lines(iph, off, traj.lines);
          ++traj.frames;
        }
        if (prod)
          for (size_t q = 0; q < size_t(nre); ++q) sum[q] += cur[q], sumsq[q] += double(cur[q]) * cur[q];
        // Switch moves: a listed basis-function coefficient becomes real (0)
        // or imaginary (1) at random.
        if (switch_off == 0)
          for (int k = 1; k <= tp::MCOMPL; ++k) {
            int& ri = tp::ICOMPL(tp::VAR_COMPL(k), iph);
            const int old = ri;
            ri = draw() < 0.5f ? 0 : 1;
            const float c_new = evaluate();
            if (prod) ++switches;
            if (metropolis(c_new)) {
              take(c_new, prod);
              if (prod) ++nsw;
            } else {
              ri = old;
            }
          }
      }
      // Statistics of the temperature.
      // Accepted moves of every kind over the moves made (switches included,
      // so that the rate stays within 100 %).
      const long long made = moves + switches;
      const double pacc = made > 0 ? 100.0 * double(nacc) / double(made) : 0.0;
      // Too few accepted switches: no more switch moves in this search.
      if (!(moves > 0 && 100.0 * double(nsw) / double(moves) >= 5.0)) switch_off = 1;
      if (nacc == 0) S_R = c_cur, S_abs = std::fabs(dE), S_dE = dE, S_dE2 = double(dE) * dE, nacc = 1;
      const double mean_abs = S_abs / nacc, mean_R = S_R / nacc;
      const double cp = (S_dE2 / nacc - (S_dE / nacc) * (S_dE / nacc)) / (T * T);
      std::vector<float> mean(np), sig(np);
      double step = 0.0;
      for (size_t q = 0; q < size_t(nre); ++q) {
        mean[q] = static_cast<float>(sum[q] / prod_cycles);
        sig[q] = static_cast<float>(std::sqrt(std::fabs(sumsq[q] / prod_cycles - double(mean[q]) * mean[q])));
        step += v[q];
        tp::VALX(tp::ILI(int(q) + 1)) = mean[q];
        tp::SVALX(tp::ILI(int(q) + 1)) = sig[q];
      }
      step /= nre;
      const std::string tline =
          ff::write("(a,i3,a,f6.2,a,f6.2,a,f8.4,a,f8.4)", {" => NT:", nt, " Temp:", static_cast<float>(T), " (%Acc):",
                                                           static_cast<float>(pacc), "  <Step>:",
                                                           static_cast<float>(step), "  " + label + ":",
                                                           static_cast<float>(mean_R)});
      io::mess_cons(tline);
      im::listing_and_summary("(/,a)", {tline});
      all3(ff::write("(a,f10.4,a,g14.5,a,i10)", {"   Abs|R-F|:", static_cast<float>(mean_abs), "     Cp:",
                                                 static_cast<float>(cp), "     Num-RF-Evaluations: ",
                                                 static_cast<long long>(move_count)}));
      im::listing_and_summary("(a)", {" => Average value of parameters, sigmas and steps:"});
      im::parameter_table({mean, sig, v}, true);
      values_line(anl, nt, {T, mean_R, pacc, step, cp}, mean);
      // Stop tests and steps of the next temperature.
      if (pacc <= tp::ACCEPT) break;
      if (tp::nalgor == 0 || tp::nalgor == 1) {
        if (step < tp::ACCEPT) break;
        for (size_t q = 0; q < size_t(nre); ++q) {
          const int n = tp::ILI(int(q) + 1);
          v[q] = adapted_step(v[q], c[q], double(acc[q]) / prod_cycles, tp::VLIM2(n) - tp::VLIM1(n));
        }
      }
      std::fill(acc.begin(), acc.end(), 0);
    }

    // The best configuration back, scored on every reflection of the phase.
    im::bestconfg(ipat, iph, off, nat);
    for (int k = 1; k <= tp::NBASIS; ++k) tp::ICOMPL(k, iph) = best_ri[size_t(k - 1)];
    next_cycle();
    float final_cost = 0.0f;
    search_cost(ipat, iph, off, last, first, observed_sum(ipat, iph, last, first), final_cost);
    tp::R_braggs(iph, ipat) = final_cost;
    im::report_best(iph, "BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:", used, true);
    if (tp::JBT(iph) < 0) zv_mag::print_magmon_cryst(ipat, iph, off);
    if (ls2 == 6) traj.lines[traj.count_line] = ff::write("(a,i0)", {"NFRAMES ", traj.frames});
  }
  for (int j = 1; j <= nre; ++j) tp::steppar(j) = v[size_t(j - 1)];
  un::close_unit(anl);
  un::close_unit(cfg);
  if (ls2 == 6) {
    std::string msg;
    if (un::write_file_replacing(code + ".snl", traj.lines, &msg) != 0)
      io::stop_cond(" => The trajectory file " + code + ".snl cannot be written (" + msg + ")", 1);
  }
  im::write_configs(ipat);
  if (profile_points && un::is_connected(7)) {
    const std::string rule(92, '-');
    for (const char* l : {"", ""}) un::write_record(7, l);
    un::write_record(7, rule);
    un::write_record(7, "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED ANNEALING ---");
    un::write_record(7, rule);
    for (const char* l : {"", ""}) un::write_record(7, l);
    for (int p = 1; p <= tp::sprof.nprof; ++p) {
      const tp::prf_type& q = tp::sprof.prf(p);
      ff::write_unit(7, "(4f14.5)", {q.e, q.a + q.c, q.b + q.c, q.c});
    }
  }
}

void simulated_annealing_stage(int, int nrell) { simulated_annealing(1, nrell); }

}  // namespace engine::sim_anneal
