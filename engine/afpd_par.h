// The engine's parameter model: the job's counts and flags, every per-pattern,
// per-phase, per-atom and per-restraint quantity of the control file, the
// refinement bookkeeping, and the work arrays of points, reflections and
// refined parameters. One model per process; every engine module and the
// editor use these variables in place.
//
// Fixed arrays have the build's fixed dimensions from the start. The work
// arrays are sized by allocate_arrays from the run dimensions (read_dimensions)
// and the job's number of patterns; a later job that needs more is given
// larger arrays, never run past the end of the old ones.
#pragma once

#include <string>

#include "crystlib/farray.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry.h"

namespace engine::tessival_params {

template <int N>
using iarray = crystlib::farray<int, N>;
template <int N>
using rarray = crystlib::farray<float, N>;
template <int N>
using larray = crystlib::farray<bool, N>;
template <int N>
using tarray = crystlib::farray<std::string, N>;
using crystlib::fb;

// ------------------------------------------------------------ fixed dimensions

inline constexpr int NPATT = 50;    // powder diffraction patterns
inline constexpr int NATS = 830;    // atoms (all kinds) in the asymmetric unit, all phases
inline constexpr int MPAR = 350;    // non-atomic parameters per phase
inline constexpr int IEXCL = 30;    // excluded regions
inline constexpr int IBACP = 200;   // background points for interpolation
inline constexpr int NPHT = 16;     // phases
inline constexpr int NMAGM = 8;     // rotation-matrix sets of a magnetic structure
inline constexpr int NBASIS = 12;   // basis functions of one atom
inline constexpr int NIREPS = 9;    // irreducible representations combined
inline constexpr int N_EQ = 48;     // user-given symmetry operators / propagation vectors
inline constexpr int NGL = 222;     // global parameters per pattern
inline constexpr int N_LINC = 30;   // global linear restraints
inline constexpr int NAT_P = 64;    // atomic parameters per atom
inline constexpr int NCONST = 500;  // slack constraints per phase
inline constexpr int N_SPE = 16;    // chemical species
inline constexpr int N_FORM = 60;   // scattering-factor values in a table
inline constexpr int NPR = 150;     // points of a numerical profile
inline constexpr int INPR = 25;     // numerical peak shapes
inline constexpr int NPRC = 150;    // terms of the intensity-correction table
inline constexpr int NSOL = 10;     // Monte Carlo solutions kept

// Number of records of the spherical-harmonics and multipole sets.
inline constexpr int N_SETS = 50;

// Standard run dimensions, used without a dimension file.
inline constexpr int MaxPOINT_std = 70000;
inline constexpr int MaxREFLT_std = 20000;
inline constexpr int MaxPARAM_std = 500;
inline constexpr int MaxOVERL_std = 2024;

// Approximate size in bytes of the fixed arrays: memo's value before any
// allocation.
inline constexpr long long memo_fixed = 14538040;

// ------------------------------------------------------------ records

// One set of spherical-harmonics terms of an atom.
struct ylmp_set_type {
  std::string typ;                  // text 4
  int ncoef = 0;
  iarray<2> lmp = iarray<2>(3, 12);
  rarray<2> mat = rarray<2>(3, 3);
};

// One set of multipole terms of a magnetic atom.
struct den_nlm_type {
  iarray<1> nl = iarray<1>(6);
  float phi = 0.0f;
  rarray<1> u = rarray<1>(3);
  rarray<2> mat = rarray<2>(3, 3);
};

// One point of the profile-point table of a search against a powder
// pattern (the contribution file ".spr"): a the observed value (net of the
// background), d its variance, b the calculated value (rewritten by the
// search's cost), c the background, e the position; the storage positions of
// the last and first contributing reflections (for the first integrated
// phase) and one weight per contributing reflection.
struct prf_type {
  float a = 0, d = 0, b = 0, c = 0, e = 0;
  int nval = 0, ir_last = 0, ir_first = 0;
  rarray<1> omegap;  // value k of the cluster's k-th reflection
};
// The cluster profiles of a global search over powder clusters: the number
// of profiles, the count M of the file, the sum of a over the first M.
struct sprof_type {
  int nprof = 0, m = 0;
  float sum_a = 0;
  crystlib::farray<prf_type, 1> prf;  // profile 1 .. nprof
};

// ------------------------------------------------------------ run dimensions and scalars

inline int MaxPOINT = MaxPOINT_std, MaxREFLT = MaxREFLT_std, MaxPARAM = MaxPARAM_std, MaxOVERL = MaxOVERL_std;
inline int n_spher = 0, N_mul = 0, read_strf = 0, processed = 0, N_PATT = 0, NPHASE = 0, MAT = 0, NXT = 0, NLINC = 0,
           MCYCLE = 0, MAXS = 0, JCIL = 0, JSY = 0, IDUM = 0, IASG = 0, ISHOR = 0, ICRYG = 0, ICRY = 0, NCONFG = 0,
           NSOLU = 0, NSELR = 0, NSCALEF = 0, ICYCLE_C = 0, IRIT = 0, NP8 = 0, NUPR = 0, NKFO = 0, NRELL = 0,
           NUM_TEMPS = 0, NUM_therm = 0, initconfig = 0, nalgor = 0, ISWAP = 0, MCOMPL = 0, N_IREPS = 0;
// Approximate memory of the model in bytes (fixed arrays plus every work
// array allocated so far). Kept in 64 bits so that large dimensions cannot
// wrap it.
inline long long memo = memo_fixed;

inline float polarp = 0, polarm = 0, EPS = 0, ANNEAL = 0, T_ini = 0, ACCEPT = 0, COND = 0, t_s2 = 0, T_CHI2 = 0,
             T_CHI2_ini = 0, sum_lin_res = 0;
// 1 when the flipping-ratio file gives the nuclear structure factors (REFS items 5, 6).
inline int flip_nuclear = 0;
inline bool Optimize = false, Automatic = false, S_format = false, DOMAINS = false, SLCONS = false,
            arrays_allocated = false, code_splitted = false;
inline std::string TITLE;  // text 80
// Set to 1 by the rigid-body set-up once anisotropic displacements given as Uij have been turned into betas.
inline int Uij_flag = 0;
// Switch of the cycle loop's divergence test: set by the control-file reader,
// cleared by the first listing for a fixed-scale profile-matching phase.
inline int divergence_check = 1;
inline iarray<1> seed_sa(4);
inline rarray<1> RELAX(4);
inline crystlib::farray<ylmp_set_type, 1> sa_ylmp(N_SETS);
inline crystlib::farray<den_nlm_type, 1> den_nlm(N_SETS);

// ------------------------------------------------------------ per pattern (NPATT)

inline iarray<1> CALC_MODE(NPATT), IOT(NPATT), IPL(NPATT), ANM(NPATT), IPC(NPATT), LST1(NPATT), LST2(NPATT),
    LST3(NPATT), JLKH(NPATT), JFOU(NPATT), IUVW(NPATT), NSCAT(NPATT), JOBTYP(NPATT), NPROF(NPATT), PL_PRF(NPATT),
    NORI(NPATT), IWGT(NPATT), ILOR(NPATT), ISBAC(NPATT), IRESO(NPATT), ISTEP(NPATT), IABSCOR(NPATT), IANALY(NPATT),
    IGLMORE(NPATT), IXUNIT(NPATT), ICORR(NPATT), ICONSTEP(NPATT), NBCKGD(NPATT), NEXCRG(NPATT), INSTR(NPATT),
    NUMOR(NPATT), NSAVE(NPATT), NBk_pr(NPATT), NPCORR(NPATT), ITYCORR(NPATT), ITYFUNC(NPATT), IORD1(NPATT),
    IORD2(NPATT), NUM(NPATT), NUM1(NPATT), AFFpat(NPATT), NPTS(NPATT);
inline larray<1> bref(NPATT), brefint(NPATT), brea(NPATT);
// Range and instrument.
inline rarray<1> t1_lim(NPATT), t2_lim(NPATT), W_pat(NPATT), TSAMP(NPATT), FWINDOW(NPATT), THMIN(NPATT),
    STEP(NPATT), THMAX(NPATT), LOW_Range(NPATT), HIGH_Range(NPATT), TMV(NPATT), CTHM(NPATT), RKK(NPATT),
    RLIM(NPATT), BKPOS(NPATT), WDT(NPATT), ULOR(NPATT), VLOR(NPATT), RMUT(NPATT), ALPSD(NPATT), SENT0(NPATT),
    CNORM(NPATT), TOFTET(NPATT), DTT1(NPATT), DTT2(NPATT), DTT1t(NPATT), DTT2t(NPATT);
// Values taken from the resolution file.
inline rarray<1> TOFTET_i(NPATT), DTT1_i(NPATT), DTT2_i(NPATT), zero_i(NPATT), DTT1t_i(NPATT), DTT2t_i(NPATT),
    alfa0_i(NPATT), alfa1_i(NPATT), beta0_i(NPATT), beta1_i(NPATT), alfa0t_i(NPATT), alfa1t_i(NPATT),
    beta0t_i(NPATT), beta1t_i(NPATT), xcross_i(NPATT), wcross_i(NPATT), sig0_i(NPATT), sig1_i(NPATT),
    sig2_i(NPATT), gamma0_i(NPATT), gamma1_i(NPATT), gamma2_i(NPATT);
// Agreement factors and their companions.
inline rarray<1> s1(NPATT), s2(NPATT), s3(NPATT), d1(NPATT), d2(NPATT), cR_patt(NPATT), R_patt(NPATT),
    R_wpatt(NPATT), devinc(NPATT), yinv(NPATT), dw(NPATT), qq1(NPATT), qq2(NPATT), cR_wpatt(NPATT), scor(NPATT),
    es1(NPATT), es2(NPATT), es3(NPATT), ed1(NPATT), ed2(NPATT), ecR_patt(NPATT), eR_patt(NPATT), eR_wpatt(NPATT),
    edevinc(NPATT), eyinv(NPATT), edw(NPATT), eqq1(NPATT), eqq2(NPATT), ecR_wpatt(NPATT), rx1(NPATT), rx11(NPATT),
    qdw(NPATT), dstar(NPATT), qdw1(NPATT), edstar(NPATT), n_sb(NPATT), n_st(NPATT), R_expected(NPATT),
    eR_expected(NPATT), FREED(NPATT), FREED1(NPATT), CHI2(NPATT), CCHI2(NPATT);
// Two wavelengths, their ratio and half-width terms per pattern.
inline rarray<2> RATIO(2, NPATT), U(2, NPATT), VV(2, NPATT), W(2, NPATT), LAMDA(2, NPATT);
inline rarray<2> ALOW(IEXCL, NPATT), AHIGH(IEXCL, NPATT);  // excluded regions
inline rarray<2> POS(IBACP + 1, NPATT);                     // background points
inline rarray<2> CORRP(NPRC, NPATT), CORRV(NPRC, NPATT);    // intensity-correction table
inline rarray<2> GLB(NGL, NPATT), AGLB(NGL, NPATT);         // global parameters, multipliers
inline iarray<2> LGLB(NGL, NPATT);                          // their codes
inline tarray<2> FILEBKG(10, NPATT);  // file codes of the additional background profiles (text 9)

// ------------------------------------------------------------ numerical profiles

inline rarray<1> ANPR(INPR), X_8(NPR);
inline rarray<2> P_8(NPR, INPR), PP_8(NPR, INPR);

// ------------------------------------------------------------ per phase (NPHT)

inline iarray<1> NUM_SCALE(NPHT), NATOM(NPHT), NDIC(NPHT), NANGC(NPHT), NMAGC(NPHT), JBT(NPHT), MLTG(NPHT),
    ICET(NPHT), NUMSPG(NPHT), NLATTI(NPHT), NMAGR(NPHT), N_BAS(NPHT), NDEPR(NPHT), ISYM(NPHT), IANIS(NPHT),
    ISTR(NPHT), IFURT(NPHT), ISMO(NPHT), ISI(NPHT), ISHIF(NPHT), IMORE(NPHT), JVIEW(NPHT), JDIST(NPHT),
    JHELIX(NPHT), JSOL(NPHT), JMOM(NPHT), JTER(NPHT), NPARI(NPHT), MAG_GRP(NPHT), NLINES_TEXT(NPHT),
    IFORM_FAC(NPHT), IPOW(NPHT), ITYPDATA(NPHT), NOBSERV(NPHT), NOBS(NPHT), NOBSERV_F(NPHT), NOBS_F(NPHT),
    NOBSERV_S(NPHT), NOBS_S(NPHT), NVK(NPHT), NAPCM(NPHT), NAPCD(NPHT), NAPCA(NPHT), NAPLI(NPHT), N_CMD(NPHT),
    LAYERT(NPHT), LAY_subcell(NPHT), N_domains(NPHT), SYMB_TYP(NPHT), NSHFT(NPHT), NSIZT(NPHT), IEXTINC(NPHT),
    N_cations(NPHT), N_anions(NPHT);
inline rarray<1> FLAT(NPHT), ATZ(NPHT), OCF(NPHT), PHI_H(NPHT), THETA_H(NPHT), SUMIF2(NPHT), SUMIF(NPHT),
    SUMIF2_F(NPHT), SUMIF_F(NPHT), SUMIF2_S(NPHT), SUMIF_S(NPHT), SUMIF2W(NPHT), SUMIF2W_F(NPHT), SUMIF2W_S(NPHT),
    MEANVAR(NPHT), R_LAMBDA(NPHT), Q_I2(NPHT), dis_max(NPHT), ang_max(NPHT), tolerance(NPHT), SUMACD(NPHT),
    RMSD(NPHT), SUMANGW(NPHT), RMSANG(NPHT), SUMACM(NPHT), RMSM(NPHT);
inline larray<1> CHIRAL(NPHT), Ub_given(NPHT), SUPPRESS(NPHT);
// Occupancy normalisation of the first site of each phase, and the number of
// refined parameters carried only by the phase's atoms (first listing).
inline rarray<1> first_site_occ(NPHT);
inline iarray<1> n_atom_refined(NPHT);
// Reduced chi-square of each phase's integrated data, set by its latest
// report (0 before the first one).
inline rarray<1> chi2_intens(NPHT);
// Number of the phase's shift conditions whose coefficients of H, K and L are
// all 0 (first listing).
inline iarray<1> n_shift_general(NPHT);
// Copies of each phase's crystal-to-Cartesian matrix, its inverse and the
// transpose of the inverse (first listing; renewed with the cell of every
// cycle).
inline crystlib::farray<crystlib::mat3f, 1> phase_cr_orth(NPHT), phase_orth_cr(NPHT), phase_orth_cr_t(NPHT);
inline rarray<3> Rot_cell(NPHT, 3, 3);
inline rarray<2> T_cell(NPHT, 3), CONE(NPHT, 3), DCON1(NPHT, 3), DCON2(NPHT, 3);
inline rarray<3> CMAT(3, 3, NPHT), CTMAT(3, 3, NPHT), FMAT(3, 3, NPHT), UB_MAT(3, 3, NPHT);
inline rarray<2> PST(NPHT, 4), PSZ(NPHT, 4), PSH(NPHT, 4);
inline iarray<3> SHFT(5, 10, NPHT), SIZT(5, 10, NPHT);
inline iarray<3> cod_hkl(3, 10, NPHT);
inline iarray<2> IFIRST(NPHT, 2);
inline tarray<1> PHSNM(NPHT);             // text 164
inline tarray<1> SYMB(NPHT);              // text 20
inline tarray<1> GENK(NPHT);              // text 1
inline tarray<1> CEL_INFO(NPHT);          // text 80
inline tarray<1> bvs(NPHT);               // text 3
inline tarray<2> NAMEF(NPHT, MPAR);       // text 9
inline tarray<2> CMD_TEXT(20, NPHT);      // text 132
inline tarray<2> PAGE_TEXT(NPHT, 960);    // text 256
inline iarray<1> EFF_MOM(NPHT);           // 1 when the phase asks for effective moments
// 1 when the phase is the magnetic part of a nuclear and magnetic phase: its
// integrated data keep the reflections that its group forbids.
inline iarray<1> magnetic_part(NPHT);
// The cluster profiles read for a global search over powder clusters.
inline sprof_type sprof;
inline crystlib::farray<crystlib::crystallographic_symmetry::group_symmetry_type, 1> Spgr(NPHT);
inline crystlib::farray<crystlib::crystal_types::Cell_Type, 1> cellp(NPHT);

// Text lengths of the texts above, where stored values are cut.
inline constexpr int len_TITLE = 80, len_PHSNM = 164, len_SYMB = 20, len_GENK = 1, len_CEL_INFO = 80, len_bvs = 3,
                     len_NAMEF = 9, len_CMD_TEXT = 132, len_PAGE_TEXT = 256, len_NAM = 4, len_ATEXT = 4,
                     len_NTYP = 4, len_ATM_INFO = 80, len_NAMPAR = 20, len_extraSXinfo = 60, len_name_linc = 8;

// ------------------------------------------------------------ per phase and pattern (NPHT, NPATT)

inline rarray<2> TF1(NPHT, NPATT), TF2(NPHT, NPATT), TF4(NPHT, NPATT), TF6(NPHT, NPATT), TF8(NPHT, NPATT),
    TF9(NPHT, NPATT), CC4(NPHT, NPATT), DLIM(NPHT, NPATT), RMUA(NPHT, NPATT), RMUB(NPHT, NPATT), RMUC(NPHT, NPATT),
    R_braggs(NPHT, NPATT), BRINL(NPHT, NPATT), ETM1(NPHT, NPATT), ETM2(NPHT, NPATT);
inline iarray<2> ph_shift(NPHT, NPATT), Nref_sp(NPHT, NPATT), JTYP(NPHT, NPATT), JCONTR(NPHT, NPATT),
    Naxes(NPHT, NPATT), NOrstp(NPHT, NPATT), NPRO(NPHT, NPATT), Num_refl(NPHT, NPATT), IRF(NPHT, NPATT);
inline tarray<2> NAM(NPHT, NPATT);  // text 4
inline rarray<4> PREF(NPHT, 4, 5, NPATT);
inline rarray<3> SAVEC(NPHT, 6, NPATT);
inline rarray<3> VOLUM(3, NPHT, NPATT);
// Non-atomic phase parameters: values, multipliers, codes.
inline rarray<3> PAR(NPHT, MPAR, NPATT), APAR(NPHT, MPAR, NPATT);
inline iarray<3> LPAR(NPHT, MPAR, NPATT);

// ------------------------------------------------------------ scattering tables (N_SPE species)

inline iarray<2> ITY(N_SPE, NPATT), NPSC(N_SPE, NPATT);
inline iarray<1> MFormF(N_SPE);
inline rarray<3> AC(N_FORM, N_SPE, NPATT), STAR(N_FORM, N_SPE, NPATT);
inline rarray<2> DFP(N_SPE, NPATT), DFPP(N_SPE, NPATT);
inline rarray<2> POSI(N_FORM, NPATT), SCAT(N_FORM, NPATT);
inline rarray<1> SINLAM(N_FORM), F(N_FORM);
inline iarray<3> PTR(NATS, 2, NPATT);
// Species defined so far in each pattern (at most N_SPE) and the atoms of
// each phase whose type is an object or aspherical form-factor kind.
inline iarray<1> species_count(NPATT), phase_nobjects(NPHT);

// ------------------------------------------------------------ per atom (NATS, all phases in turn)

inline rarray<2> XL(NATS, NAT_P), A(NATS, NAT_P);  // values, multipliers
inline iarray<2> LP(NATS, NAT_P);                  // codes
inline iarray<1> IMAGR(NATS), IKV(NATS), N_T(NATS), multipl(NATS), nk(NATS), sp_pointers(NATS);
// The species number (Spc) of an atom line as read: sp_pointers holds it too,
// except for an atom with a spherical-harmonics or multipole set, where it
// holds the number of the set.
inline iarray<1> sp_species(NATS);
inline iarray<2> IDEPR(NATS, N_EQ), IDKV(NATS, N_EQ);
inline iarray<2> ISAP(NATS, 2);
inline rarray<1> CoVR(NATS);
inline tarray<1> ATEXT(NATS), NTYP(NATS);  // text 4
inline tarray<1> ATM_INFO(NATS);           // text 80

// ------------------------------------------------------------ magnetic structure and propagation vectors

inline iarray<2> IBZ(NPHT, N_EQ), IVEC(NPHT, N_EQ);
// Operators a phase given by operators lists in the control file (0 for a
// phase given by its symbol); its space group adds their images by the centre
// and the centring translations.
inline iarray<1> N_GIVEN_OPS(NPHT);
inline iarray<2> INV_TEMP(NPHT, N_EQ + 1);
inline iarray<3> MVEC(NPHT, NMAGM, N_EQ), DVEC(NPHT, NMAGM, N_EQ);
inline iarray<3> MAG_MOD(fb{1, NPHT}, fb{0, N_EQ}, fb{1, 2});
inline iarray<3> LVK(NPHT, N_EQ, 3);
inline iarray<2> ICOMPL(NBASIS, NPHT);
inline iarray<1> VAR_COMPL(NBASIS);
inline rarray<3> TR(NPHT, N_EQ, 3), PVK(NPHT, N_EQ, 3), AVK(NPHT, N_EQ, 3);
inline rarray<3> PMAG(NPHT, NMAGM, N_EQ), PDEP(NPHT, NMAGM, N_EQ);
inline rarray<4> BASR(3, NBASIS, NIREPS, N_EQ), BASI(3, NBASIS, NIREPS, N_EQ);

// Magnetic-domain sets: at most 3 per job, one per phase that declares domains
// (MagDom_set of the phase, 0 for none), each of at most 24 domains with a
// population and, for a chiral set, a chirality population per domain.
inline constexpr int N_MAGDOM_SETS = 3;
inline constexpr int N_MAGDOM = 24;
struct magdom_set_type {
  int nd = 0;         // number of domains
  bool chir = false;  // two populations per domain
  iarray<3> dmat = iarray<3>(3, 3, N_MAGDOM);
  rarray<2> pop = rarray<2>(2, N_MAGDOM);   // populations
  rarray<2> lpop = rarray<2>(2, N_MAGDOM);  // their parameter numbers, held as reals
  rarray<2> cpop = rarray<2>(2, N_MAGDOM);  // their codewords
};
inline crystlib::farray<magdom_set_type, 1> MagDom(N_MAGDOM_SETS);
inline iarray<1> MagDom_set(NPHT);
// Per propagation vector and phase: 1 when the vector is equivalent to its
// opposite in a list that was not augmented with -k (set by the first listing).
inline iarray<2> k_equiv_minus_k(N_EQ, NPHT);

// ------------------------------------------------------------ distance and angle restraints (NCONST per phase)

inline tarray<2> cations(NPHT, N_SPE), anions(NPHT, N_SPE);  // text 4
inline tarray<3> CATOD(2, NPHT, NCONST);                      // text 4
inline tarray<3> CATOA(3, NPHT, NCONST);                      // text 4
inline tarray<2> CMATOM(NPHT, NCONST);                        // text 2
inline iarray<2> ISYMC(NPHT, NCONST);
inline iarray<3> ISYMCA(2, NPHT, NCONST), P_dis(2, NPHT, NCONST);
inline iarray<3> P_ang(3, NPHT, NCONST);
inline rarray<3> TRANSL(3, NPHT, NCONST);
inline rarray<3> TRANSLA(6, NPHT, NCONST);
inline rarray<2> DIO(NPHT, NCONST), SDIO(NPHT, NCONST), DIOC(NPHT, NCONST), ANGL(NPHT, NCONST),
    SCANG(NPHT, NCONST), CANGL(NPHT, NCONST), SMO(NPHT, NCONST), SSMO(NPHT, NCONST);
// Number of distance, angle and moment restraint evaluations of each phase
// in the last cycle (the soft-restraint statistics are means over them).
inline iarray<1> sd_used(NPHT), sa_used(NPHT), sm_used(NPHT);
// Per phase: 1 once the first structure-factor call of a modulated or
// magnetic phase has reduced the refined slot 12 of its atoms to its
// fractional part.
inline iarray<1> magph_done(NPHT);
// Per phase: the preparation flag of the magnetic structure factors (0: the
// working moments are rebuilt at the next call; cleared by every cycle).
inline iarray<1> mag_prep(NPHT);

// ------------------------------------------------------------ global linear restraints (N_LINC)

inline tarray<1> name_linc(N_LINC);  // text 8
inline iarray<1> num_coef(N_LINC);
inline rarray<2> lin_coef(10, N_LINC);
inline iarray<2> lin_para(10, N_LINC);
inline rarray<1> val_lin(N_LINC), sval_lin(N_LINC), val_linc(N_LINC);

// ------------------------------------------------------------ Monte Carlo solutions

inline rarray<1> R_F2(NSOL);

// ------------------------------------------------------------ work arrays

// Per refined parameter (MaxPARAM).
inline tarray<1> NAMPAR;  // text 20
inline iarray<1> ILI, NUMPAR, JPOUT, IANA;
inline rarray<1> SHF, VLIM1, VLIM2;
inline larray<1> VL_Ch;
inline rarray<1> DERIV, VX, DVX;
inline rarray<1> VALX, SVALX;  // (0:MaxPARAM)
inline rarray<2> RJAC;         // (MaxPARAM, MaxPARAM) normal matrix
// Per limit line of the control file (up to MaxPARAM lines): the step of
// the search; sized by the control-file reader.
inline rarray<1> steppar;
inline iarray<1> bound_cond;  // per limit line: the search's boundary condition (JPOUT is the cycle's clamped list)
// Per overlapping reflection (MaxOVERL).
inline rarray<1> TANN, TANN2, HSS;
inline rarray<2> DERSTO;  // (MaxOVERL, MaxPARAM)
inline rarray<2> SOLUC;   // (MaxPARAM, 10)
// Per reflection and pattern (MaxREFLT, N_PATT).
inline larray<2> SPEC_REF;
inline iarray<2> IREFS;
inline tarray<2> extraSXinfo;  // text 60
inline iarray<2> MLT, ICOD, IHKL;
inline rarray<2> FF, PHASEN, HALFL, HALFG, GAM, GGI, CCI, SL_I, DL_I, ASFA, BSFA, FOBS, SIGM, CORR;
inline rarray<3> REFS;  // (MaxREFLT, 6, N_PATT)
// Per point and pattern (MaxPOINT, N_PATT); Y has max(N_PATT, 2) columns.
inline rarray<2> TXV, Y, VAR, YC, BK;
inline iarray<2> KR, IWW;
// Allocated elsewhere: special reflections (by their reader, which adds its
// size to memo) and the background of each point and pattern (by the first
// listing).
inline iarray<4> hkl_sp;
inline rarray<3> BK_pr;

// Number of patterns the per-reflection and per-point work arrays were sized
// for (0 before the first allocation).
inline int N_PATT_allocated = 0;

// Sizes the 48 work arrays for the run dimensions and N_PATT and sets
// arrays_allocated, adding each array's amount to memo. When the arrays are
// already allocated, the arrays that are too small for the current dimensions
// and N_PATT are reallocated larger (their contents are not kept) and the rest
// stay as they are. An array that the memory cannot hold ends the run through
// write_err.
void allocate_arrays();
// Reports a failed allocation of the array `name` with the memory count
// `memory`, releases the work arrays and stops the run. Never returns.
[[noreturn]] void write_err(const std::string& name, long long memory);
// Releases the work arrays and clears arrays_allocated; memo keeps its value.
void deallocate_all();
// Replaces Y by an array of two columns, as the simulated-annealing search uses.
void reallocate_y();

// Sets the four run dimensions from the dimension file (tessival.dim in the
// current directory, else in the directory named by TESSIVAL), or to the
// standard values when there is none. A line that gives no positive integer,
// or names an unknown dimension, stops the run with a message naming the line.
void read_dimensions();
// The dimension file read_dimensions takes: "" when there is none.
std::string dimension_file();
// Lists the run and fixed dimensions and memo on the open text unit lun.
void print_dimensions(int lun);

// Moves the data of patterns ip+1..N_PATT down by one place (the caller lowers
// N_PATT; the slot N_PATT keeps its old content).
void delete_pattern(int ip);
// Moves the data of phases iph+1..NPHASE down by one place, together with the
// atoms of those phases (their restraints keep naming them), their limits and
// per-phase tables, so that the model stays consistent (the caller lowers
// NPHASE).
void delete_phase(int iph);
// Changes the atom count of phase iph to n: the atoms of the later phases
// move with every per-atom field, so that no phase overwrites the next; new
// atoms are empty. The distance and angle restraints of the later phases
// keep naming their atoms; a restraint of phase iph that names an atom it no
// longer has names none. False (nothing changed) when the atoms of all
// phases would be more than NATS.
bool set_atom_count(int iph, int n);

// The number of symmetry operators stored for phase ph, which the structure
// factors sum over: MLTG as the reader leaves it (a list of operators given
// with their centring copies builds a group of more operators than were
// stored), the group's own count where no reader set it.
inline int phase_operator_count(int ph) { return MLTG(ph) > 0 ? MLTG(ph) : Spgr(ph).NumOps; }

}  // namespace engine::tessival_params
