// Initial values of the parameter model, stage by stage.
#include "engine/zv_init.h"

#include <string>
#include <type_traits>

#include "crystlib/farray_pages.h"
#include "engine/afpd_par.h"
#include "engine/cellx.h"
#include "engine/dfinou.h"
#include "engine/form_fac_var.h"
#include "engine/prfx.h"

namespace engine::tessival_init {

using namespace tessival_params;

namespace {

// Sets every element of a to v. A zero or an empty text goes through
// zero_fill, which leaves the pages of a large array that the job never
// writes out of memory and drops the texts (empty again when next reached):
// most of the arrays sized to the run's maxima are never used whole.
template <class V, class A>
void set_one(V v, A& a) {
  using T = typename A::value_type;
  const T t = static_cast<T>(v);
  if constexpr (crystlib::detail::plain_storage<T> && requires { a.zero_fill(); }) {
    if (crystlib::detail::zero_bits(t)) {
      a.zero_fill();
      return;
    }
  } else if constexpr (std::is_same_v<T, std::string> && requires { a.zero_fill(); }) {
    if (t.empty()) {
      a.zero_fill();
      return;
    }
  }
  a.fill(t);
  if constexpr (crystlib::detail::plain_storage<T> && requires { a.data(); })
    crystlib::detail::zeroing_batch::written(a.data(), a.size() * sizeof(T));
}

template <class V, class... A>
void set(V v, A&... a) {
  (set_one(v, a), ...);
}

template <class V, class... A>
void set_scalars(V v, A&... a) {
  ((a = v), ...);
}

// Work arrays are cleared only when allocated.
template <class V, class... A>
void clear_allocated(V v, A&... a) {
  ((a.allocated() ? set_one(v, a) : void()), ...);
}

}  // namespace

void init_val1() {
  tessival_inout::file_error = false;
  tessival_inout::file_error_mess.clear();
  set_scalars(1, NPHASE, NXT, MCYCLE);
  set_scalars(0, MAT, NLINC, MAXS, JCIL, JSY, IDUM, IASG, ISHOR, ICRYG, ICRY, NCONFG, NSOLU, NSELR, NSCALEF, ISWAP,
              ICYCLE_C, IRIT, NP8, NUPR, NKFO, NRELL, n_spher);
  // The codewords about to be read are whole codewords, not split ones.
  code_splitted = false;
  set_scalars(0, NUM_TEMPS, NUM_therm, initconfig, nalgor);
  set_scalars(0.0f, T_ini, ANNEAL, ACCEPT);
  set(0, seed_sa);
  set(1, IPC);
  set(0, IOT, IPL, ANM, LST1, LST2, LST3, JLKH, JFOU, IUVW, NSAVE, NSCAT);
  for (auto& s : sa_ylmp) {
    s.typ.clear();
    s.ncoef = 0;
    s.lmp.fill(0);
    s.mat.fill(0.0f);
  }
  N_mul = 0;
  for (auto& d : den_nlm) {  // phi and u are left as they are
    d.nl.fill(0);
    d.mat.fill(0.0f);
  }
}

void init_val2() {
  EPS = 0.1f;
  set(2, JOBTYP);
  set(7, NPROF);
  set(1, PL_PRF);
  set(2, IABSCOR);
  set(0, NORI, IWGT, ILOR, ISBAC, IRESO, ISTEP, IANALY, IGLMORE, IXUNIT, ICORR, ICONSTEP, NBCKGD, NBk_pr, NEXCRG,
      INSTR, NUMOR);
  set(293.0f, TSAMP);
  set(1.0f, THMIN);
  set(0.02f, STEP);
  set(150.0f, THMAX);
  set(0.91f, CTHM);
  set(40.0f, BKPOS);
  set(8.0f, WDT);
  set(1.0f, CNORM);
  set(0.0f, FWINDOW, LOW_Range, HIGH_Range, t1_lim, t2_lim, TMV, RKK, RLIM, ULOR, VLOR, RMUT, ALPSD, SENT0, TOFTET,
      DTT1, DTT2, DTT1t, DTT2t);
  set(0.0f, TOFTET_i, zero_i, DTT1_i, DTT2_i, DTT1t_i, DTT2t_i, alfa0_i, alfa1_i, beta0_i, beta1_i, alfa0t_i,
      alfa1t_i, beta0t_i, beta1t_i, xcross_i, wcross_i, sig0_i, sig1_i, sig2_i, gamma0_i, gamma1_i, gamma2_i);
  set(1.0f, RELAX);
  set(0.0f, RATIO, U, VV, W, LAMDA);
  RATIO(1, 1) = 1.0f;
  RATIO(2, 1) = 0.5f;
  LAMDA(1, 1) = 1.54053f;
  LAMDA(2, 1) = 1.54431f;
  set(0.0f, ALOW, AHIGH, POS);
  set(0.0f, ANPR, X_8, P_8, PP_8);
  set(false, bref, brefint, brea);
}

void init_val3() {
  set(0, NUM_SCALE, NATOM, NDIC, NANGC, NMAGC, MLTG, ICET, NUMSPG, NLATTI, N_GIVEN_OPS, NMAGR, NDEPR, JBT, ISYM, IANIS, ISTR, IFURT, ISMO,
      ISI, ISHIF, IMORE, JVIEW, JDIST, JHELIX, JSOL, JMOM, JTER, NPARI, MAG_GRP, NLINES_TEXT, N_CMD, IFORM_FAC, IPOW,
      NOBSERV, NOBS, NVK, NAPCM, NAPCD, N_BAS, LAYERT, LAY_subcell, EFF_MOM, mag_prep);
  N_IREPS = 0;
  MCOMPL = 0;
  set(0, NPRO, Num_refl, IRF, ITY, NPSC);
  set(0, IFIRST, IBZ, IVEC, INV_TEMP, MVEC, DVEC, ICOMPL, VAR_COMPL, MAG_MOD, LVK);
  set(0.0f, TR, PMAG, BASR, BASI, PDEP, PVK, AVK);
  set(0, PTR, IMAGR, IDEPR, IKV, IDKV, ISAP, N_T);
}

void init_val4() {
  set(0, NPCORR);
  set(1, ITYCORR, ITYFUNC);
  set(1.0f, CORRP, CORRV);
  set(0.0f, TF1, TF2, TF4, TF6, TF8, TF9, CC4);
  set(0, ph_shift, Nref_sp);
  set(0, N_domains);
  DOMAINS = false;
  clear_allocated(false, SPEC_REF);
  set(false, Ub_given, CHIRAL);
  set(0, JTYP);
  JTYP(1, 1) = 2;
  set(0, JCONTR);
  set(0.0f, DLIM, RMUA, RMUB, RMUC, PREF);
  set(0.0f, FREED, FREED1, CHI2, CCHI2, R_braggs, BRINL, ETM1, ETM2);
  set(0.0f, ATZ, PHI_H, THETA_H, CONE, DCON1, DCON2, SUMIF2, SUMIF, SUMIF2W, R_LAMBDA, Q_I2, PST, PSZ, PSH, tolerance,
      ang_max, SUMACM, SUMACD, RMSM, RMSD);
  set(0, N_cations, N_anions);
  set(0.0f, SAVEC, VOLUM, CMAT, CTMAT, FMAT);
  set(2.5f, dis_max);
  set(0, sp_pointers, sp_species);
  set(std::string(), cations, anions, bvs, CMATOM, CATOD, CATOA);
  set(0, P_dis, P_ang, ISYMC, ISYMCA);
  set(0.0f, TRANSL, TRANSLA, DIO, SDIO, DIOC, ANGL, SCANG, CANGL, SMO, SSMO);
  // The user conditions of size broadening and of shifts.
  set(0, NSHFT, NSIZT, n_shift_general, SHFT, SIZT, cod_hkl);
  set(0.0f, AC, STAR, DFP, DFPP, POSI, SCAT, SINLAM, F);
}

void init_val5() {
  set(0.0f, GLB, AGLB, XL, A, PAR, APAR);
  set(0, LGLB, LP, LPAR);
  // The decoding of the codes reads all 64 parameters of every atom, one
  // page of each table apart: the pages mapped in one call each.
  crystlib::detail::map_for_reading(XL.data(), XL.size() * sizeof(float));
  crystlib::detail::map_for_reading(A.data(), A.size() * sizeof(float));
  crystlib::detail::map_for_reading(LP.data(), LP.size() * sizeof(int));
  PAR(1, 1, 1) = 0.001f;
  PAR(1, 3, 1) = 0.004133f;
  PAR(1, 4, 1) = -0.007618f;
  PAR(1, 5, 1) = 0.006255f;
  PAR(1, 15, 1) = 0.018961f;
  set(0.0f, R_F2);
  clear_allocated(std::string(), NAMPAR);
  clear_allocated(0, ILI, NUMPAR, JPOUT, IANA);
  clear_allocated(0.0f, SHF, VLIM1, VLIM2);
  clear_allocated(false, VL_Ch);
  clear_allocated(0.0f, DERIV, VX, DVX, VALX, SVALX, RJAC, TANN, TANN2, HSS, DERSTO, SOLUC);
  clear_allocated(0, IREFS, MLT, ICOD, IHKL);
  clear_allocated(0.0f, FF, PHASEN, HALFL, HALFG, GAM, GGI, CCI, SL_I, DL_I, ASFA, BSFA, FOBS, SIGM, CORR, REFS, TXV,
                  Y, VAR, YC, BK, BK_pr);
  clear_allocated(0, KR, IWW);
  clear_allocated(std::string(), extraSXinfo);
  set(std::string(), PAGE_TEXT, CMD_TEXT, PHSNM, SYMB, GENK, NAMEF, NAM, ATEXT, NTYP, ATM_INFO, CEL_INFO);
  SLCONS = false;
}

void init_val6() {
  COND = 0.0f;
  set(0.0f, s1, s2, s3, d1, d2, cR_patt, R_patt, R_wpatt, cR_wpatt, ecR_patt, eR_patt, eR_wpatt, ecR_wpatt, devinc,
      yinv, dw, qq1, qq2, scor, es1, es2, es3, ed1, ed2, edevinc, eyinv, edw, eqq1, eqq2);
  set(0, IORD1, IORD2, NUM, NUM1);
  prfx::iph = 0;
  prfx::use_asym = false;
  set_scalars(0.0f, prfx::delta, prfx::tl1, prfx::tl2, prfx::prfder, prfx::ci, prfx::cd, prfx::dd, prfx::s_l,
              prfx::d_l, prfx::twotheta, prfx::twoth0, prfx::dprdt, prfx::dprdg, prfx::dprde, prfx::dprds,
              prfx::dprdd);
  set(0.0f, alfa0_i, alfa1_i, beta0_i, beta1_i, alfa0t_i, alfa1t_i, beta0t_i, beta1t_i, xcross_i, wcross_i, sig0_i,
      sig1_i, sig2_i, gamma0_i, gamma1_i, gamma2_i);
  set(0.0f, n_sb, n_st, rx1, rx11, qdw, dstar, qdw1, edstar);
  namespace fv = form_fac_var;
  fv::mycycleff = 0;
  fv::ifflabel = 0;
  set(0, fv::iform);
  set(0.0f, fv::xthm, fv::xphm, fv::chim, fv::r_1, fv::r_2, fv::r_3, fv::r_4, fv::r_5, fv::r_6, fv::exc, fv::d12,
      fv::d23, fv::d30, fv::uvw);
  cellx::aa = cellx::b = cellx::c = cellx::alpha = cellx::beta = cellx::gamma = 0.0f;
  cellx::al = {};
}

void init_val() {
  // The model's arrays are cleared one after the other: the state of their
  // pages is read from the page table a window at a time, not once an array.
  // (Each stage writes single elements only of arrays it has cleared.)
  crystlib::detail::zeroing_batch batch;
  init_val1();
  init_val2();
  init_val3();
  init_val4();
  init_val5();
  init_val6();
}

}  // namespace engine::tessival_init
