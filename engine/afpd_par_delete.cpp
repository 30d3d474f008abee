// Removing a pattern or a phase from the model: every quantity of a later
// pattern (or phase) moves one place down, lowest index first, so that nothing
// is overwritten before it has moved. The counts are lowered by the caller.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/afpd_par.h"
#include "engine/afpd_par_reorder.h"
#include "engine/dfinou.h"

namespace engine::tessival_params {

namespace {

// Copies every element whose index in dimension d is `from` over the element
// with index `to` there, all other indices unchanged.
// The same copy from an array of the same shape (a snapshot of it).
template <class T, int N>
void copy_index(const crystlib::farray<T, N>& src, crystlib::farray<T, N>& a, int d, int from, int to) {
  if (!a.allocated() || a.size() == 0 || src.size() != a.size()) return;
  const int lo = a.lbound(d), hi = a.ubound(d);
  if (from < lo || from > hi || to < lo || to > hi) return;
  std::size_t inner = 1;
  for (int k = 1; k < d; ++k) inner *= static_cast<std::size_t>(a.size(k));
  const std::size_t ext = static_cast<std::size_t>(a.size(d));
  const std::size_t outer = static_cast<std::size_t>(a.size()) / (inner * ext);
  const std::size_t f = static_cast<std::size_t>(from - lo) * inner, t = static_cast<std::size_t>(to - lo) * inner;
  const T* q = src.data();
  T* p = a.data();
  for (std::size_t o = 0; o < outer; ++o) std::copy(q + o * inner * ext + f, q + o * inner * ext + f + inner, p + o * inner * ext + t);
}
template <class T, int N>
void move_index(crystlib::farray<T, N>& a, int d, int from, int to) {
  copy_index(a, a, d, from, to);
}

// The same move along the last index (the pattern of per-pattern arrays).
template <class T, int N>
void move_last(crystlib::farray<T, N>& a, int from, int to) {
  move_index(a, N, from, to);
}

template <class... A>
void move_pattern(int from, int to, A&... a) {
  (move_last(a, from, to), ...);
}

template <class... A>
void move_first(int from, int to, A&... a) {
  (move_index(a, 1, from, to), ...);
}

template <class... A>
void move_second(int from, int to, A&... a) {
  (move_index(a, 2, from, to), ...);
}

// Moves `count` atoms starting at atom `from` to start at atom `to` (to < from)
// in every per-atom array.
void move_atoms(int from, int to, int count) {
  for (int i = 0; i < count; ++i)
    move_first(from + i, to + i, XL, A, LP, IMAGR, IKV, N_T, multipl, nk, sp_pointers, sp_species, IDEPR, IDKV, ISAP, CoVR,
               ATEXT, NTYP, ATM_INFO, PTR);
}

// The atoms' fields, one by one (ff(array) for each per-atom array).
template <class F>
void each_atom_array(F ff) {
  ff(XL), ff(A), ff(LP), ff(IMAGR), ff(IKV), ff(N_T), ff(multipl), ff(nk), ff(sp_pointers), ff(sp_species), ff(IDEPR),
      ff(IDKV), ff(ISAP), ff(CoVR), ff(ATEXT), ff(NTYP), ff(ATM_INFO), ff(PTR);
}

// Sets every element of atom `atom` to its type's empty value.
template <class T, int N>
void clear_first(crystlib::farray<T, N>& a, int atom) {
  if (!a.allocated() || a.size() == 0 || atom < a.lbound(1) || atom > a.ubound(1)) return;
  const std::size_t ext = static_cast<std::size_t>(a.size(1));
  const std::size_t outer = static_cast<std::size_t>(a.size()) / ext;
  T* p = a.data() + (atom - a.lbound(1));
  for (std::size_t o = 0; o < outer; ++o) p[o * ext] = T{};
}

// The distance and angle restraints of a phase name their atoms by run-wide
// atom numbers (the reader resolves the labels so). When the atoms of phases
// from_phase and later move by `delta` places, those numbers move with them;
// a number in [gone_first, gone_last] names an atom that left the list and
// becomes 0 (the restraint is then not applied).
void renumber_restraint_atoms(int from_phase, int delta, int gone_first = 1, int gone_last = 0) {
  auto follow = [&](int& at, bool moved) {
    if (at == 0) return;
    if (at >= gone_first && at <= gone_last) at = 0;
    else if (moved) at += delta;
  };
  for (int k = 1; k <= NPHASE && k <= NPHT; ++k) {
    const bool moved = k >= from_phase;
    for (int j = 1; j <= std::min(NDIC(k), NCONST); ++j)
      for (int e = 1; e <= 2; ++e) follow(P_dis(e, k, j), moved);
    for (int j = 1; j <= std::min(NANGC(k), NCONST); ++j)
      for (int e = 1; e <= 3; ++e) follow(P_ang(e, k, j), moved);
  }
}

}  // namespace

bool set_atom_count(int iph, int n) {
  if (iph < 1 || iph > NPHASE || iph > NPHT || n < 0) return false;
  int before = 0, after = 0;
  for (int k = 1; k < iph; ++k) before += NATOM(k);
  for (int k = iph + 1; k <= NPHASE; ++k) after += NATOM(k);
  if (before + n + after > NATS) return false;
  const int old = NATOM(iph), first = before + 1;
  // Restraints follow their atoms: those of the later phases move with them,
  // those naming an atom this phase no longer has are left unapplied.
  renumber_restraint_atoms(iph + 1, n - old, before + n + 1, before + old);
  if (n < old) {
    move_atoms(first + old, first + n, after);
  } else if (n > old) {
    // Upwards: the last atom first, so that nothing is overwritten before it moved.
    for (int i = after - 1; i >= 0; --i)
      each_atom_array([&](auto& a) { move_index(a, 1, first + old + i, first + n + i); });
    for (int at = first + old; at < first + n; ++at) each_atom_array([&](auto& a) { clear_first(a, at); });
  }
  for (int at = before + n + after + 1; at <= before + old + after && n < old; ++at)
    each_atom_array([&](auto& a) { clear_first(a, at); });
  NATOM(iph) = n;
  return true;
}

bool reorder_atoms(int iph, const std::vector<int>& from) {
  if (iph < 1 || iph > NPHASE || iph > NPHT) return false;
  const int old = NATOM(iph), n = static_cast<int>(from.size());
  for (int k : from)
    if (k < 0 || k > old) return false;
  int first = 1;
  for (int k = 1; k < iph; ++k) first += NATOM(k);
  // The restraints of the phase follow their atoms to the new places.
  auto new_place = [&](int at) {
    for (int i = 0; i < n; ++i)
      if (from[static_cast<std::size_t>(i)] != 0 && first + from[static_cast<std::size_t>(i)] - 1 == at) return first + i;
    return 0;
  };
  std::vector<int> dis, ang;
  for (int j = 1; j <= std::min(NDIC(iph), NCONST); ++j)
    for (int e = 1; e <= 2; ++e) dis.push_back(P_dis(e, iph, j) >= first && P_dis(e, iph, j) < first + old ? new_place(P_dis(e, iph, j)) : P_dis(e, iph, j));
  for (int j = 1; j <= std::min(NANGC(iph), NCONST); ++j)
    for (int e = 1; e <= 3; ++e) ang.push_back(P_ang(e, iph, j) >= first && P_ang(e, iph, j) < first + old ? new_place(P_ang(e, iph, j)) : P_ang(e, iph, j));
  if (n > old && !set_atom_count(iph, n)) return false;
  each_atom_array([&](auto& a) {
    const auto snapshot = a;
    for (int i = 0; i < n; ++i) {
      const int k = from[static_cast<std::size_t>(i)];
      if (k == 0) clear_first(a, first + i);
      else copy_index(snapshot, a, 1, first + k - 1, first + i);
    }
  });
  if (n < old) set_atom_count(iph, n);
  std::size_t d = 0, g = 0;
  for (int j = 1; j <= std::min(NDIC(iph), NCONST); ++j)
    for (int e = 1; e <= 2; ++e) P_dis(e, iph, j) = dis[d++];
  for (int j = 1; j <= std::min(NANGC(iph), NCONST); ++j)
    for (int e = 1; e <= 3; ++e) P_ang(e, iph, j) = ang[g++];
  return true;
}

void delete_pattern(int ip) {
  namespace io = tessival_inout;
  for (int j = ip + 1; j <= N_PATT; ++j) {
    const int i = j - 1;
    move_pattern(j, i, io::FILERES, io::FILEDAT, io::EXTDAT, FILEBKG);
    move_pattern(j, i, CALC_MODE, bref, brefint, brea, IOT, IPL, IPC, LST1, LST2, LST3, JLKH, JFOU, IUVW, NSCAT,
                 JOBTYP, NPROF, PL_PRF, NORI, IWGT, ILOR, ISBAC, IRESO, ISTEP, IABSCOR, IANALY, IGLMORE, IXUNIT,
                 ICORR, ICONSTEP, NBCKGD, NEXCRG, INSTR, NUMOR, NPCORR, ITYCORR, ITYFUNC, IORD1, IORD2, NUM, NUM1,
                 AFFpat, NPTS, NBk_pr);
    move_pattern(j, i, t1_lim, t2_lim, W_pat, TSAMP, FWINDOW, THMIN, STEP, THMAX, TMV, CTHM, RKK, RLIM, BKPOS, WDT,
                 ULOR, VLOR, RMUT, ALPSD, SENT0, CNORM, TOFTET, DTT1, DTT2, DTT1t, DTT2t);
    move_pattern(j, i, s1, s2, s3, d1, d2, cR_patt, R_patt, R_wpatt, devinc, yinv, dw, qq1, qq2, cR_wpatt, scor, es1,
                 es2, es3, ed1, ed2, ecR_patt, eR_patt, eR_wpatt, edevinc, eyinv, edw, eqq1, eqq2, ecR_wpatt, rx1,
                 rx11, qdw, dstar, qdw1, edstar, n_sb, n_st, FREED, FREED1, CHI2, CCHI2);
    move_pattern(j, i, RATIO, U, VV, W, LAMDA, ALOW, AHIGH, POS, CORRP, CORRV, GLB, AGLB, LGLB, POSI, SCAT);
    move_pattern(j, i, TF1, TF2, TF4, TF6, TF8, TF9, CC4, Nref_sp, JTYP, JCONTR, RMUA, RMUB, RMUC, PREF, NPRO,
                 Num_refl, IRF, R_braggs, BRINL, ETM1, ETM2, SAVEC, VOLUM, NAM, PAR, APAR, LPAR);
    move_pattern(j, i, ITY, NPSC, AC, STAR, DFP, DFPP, PTR);
    move_pattern(j, i, IREFS, MLT, ICOD, IHKL, FF, PHASEN, HALFL, HALFG, GAM, GGI, CCI, SL_I, DL_I, ASFA, BSFA, FOBS,
                 SIGM, CORR, REFS, TXV, Y, VAR, YC, BK, KR, IWW);
  }
}

void delete_phase(int iph) {
  if (iph < 1 || iph > NPHASE || iph > NPHT) return;
  // The atoms of all phases stand phase after phase: the removed phase's
  // atoms leave the list and those of the later phases close the gap.
  int first = 1;
  for (int k = 1; k < iph; ++k) first += NATOM(k);
  int after = first + NATOM(iph), total = after;
  for (int k = iph + 1; k <= NPHASE; ++k) total += NATOM(k);
  total = std::min(total, NATS + 1);
  if (NATOM(iph) > 0) {
    move_atoms(after, first, total - after);
    renumber_restraint_atoms(iph + 1, -NATOM(iph), first, after - 1);
  }

  for (int k = iph + 1; k <= NPHASE; ++k) {
    const int i = k - 1;
    move_first(k, i, NATOM, NDIC, NANGC, NMAGC, JBT, MLTG, ICET, NUMSPG, NLATTI, N_GIVEN_OPS, NMAGR, N_BAS, NDEPR, ISYM, IANIS,
               ISTR, IFURT, ISMO, ISI, ISHIF, IMORE, JVIEW, JDIST, JHELIX, JSOL, JMOM, JTER, NPARI, MAG_GRP,
               NLINES_TEXT, IFORM_FAC, IPOW, ITYPDATA, NOBSERV, NOBS, NOBSERV_F, NOBS_F, NOBSERV_S, NOBS_S, NVK,
               NAPCM, NAPCD, NAPCA, NAPLI, SUPPRESS, Ub_given);
    move_first(k, i, Rot_cell, T_cell, Spgr, cellp);
    move_first(k, i, IFIRST, IBZ, IVEC, INV_TEMP, MVEC, DVEC, TR, PMAG, PDEP, PVK, MAG_MOD, AVK, LVK);
    move_second(k, i, ICOMPL);
    move_first(k, i, TF1, TF2, TF4, TF6, TF8, TF9, CC4, Nref_sp, JTYP, JCONTR, RMUA, RMUB, RMUC, PREF, NPRO,
               Num_refl, IRF, R_braggs, BRINL, ETM1, ETM2, SAVEC, PAR, APAR, LPAR);
    move_second(k, i, VOLUM);
    move_first(k, i, ATZ, OCF, PHI_H, THETA_H, CONE, DCON1, DCON2, SUMIF2, SUMIF, SUMIF2_F, SUMIF_F, SUMIF2_S,
               SUMIF_S, SUMIF2W, SUMIF2W_F, SUMIF2W_S, R_LAMBDA, Q_I2, PST, PSZ, PSH, NSHFT, NSIZT, IEXTINC);
    move_pattern(k, i, CMAT, CTMAT, FMAT, UB_MAT, SHFT, SIZT, cod_hkl);
    move_first(k, i, N_cations, N_anions, dis_max, ang_max, tolerance, bvs, cations, anions, ISYMC, DIO, SDIO, DIOC,
               SUMACD, RMSD, ANGL, SCANG, CANGL, SUMANGW, RMSANG, CMATOM, SMO, SSMO, SUMACM, RMSM);
    move_second(k, i, CATOD, TRANSL, CATOA, ISYMCA, TRANSLA);
    move_first(k, i, PHSNM, SYMB, GENK, NAMEF, PAGE_TEXT);
    // Tables of the phase that must follow it as well, so that the model (and
    // the control file written from it) stays consistent: the scale number,
    // the flags, commands and layers, the d-spacing limit and the per-pattern
    // shift and orientation tables, the restraint atom numbers.
    move_first(k, i, NUM_SCALE, FLAT, CHIRAL, N_CMD, LAYERT, LAY_subcell, EFF_MOM, N_domains, SYMB_TYP, MEANVAR,
               CEL_INFO, ph_shift, DLIM, Naxes, NOrstp, NAM);
    move_second(k, i, CMD_TEXT, P_dis, P_ang);
  }
}

}  // namespace engine::tessival_params
