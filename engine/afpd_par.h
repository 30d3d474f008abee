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
//
// The arrays and records are declared here and defined, with their
// dimensions, in afpd_par_model.cpp: one definition builds them once at the
// start of the program, before the other static objects, where a definition
// in this header had every source file that includes it test each of the
// several hundred for being built yet (3.6 MB of start-up code run at every
// start). The counts and flags, constant from the start, stay here.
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
extern std::string TITLE;  // text 80
// Set to 1 by the rigid-body set-up once anisotropic displacements given as Uij have been turned into betas.
inline int Uij_flag = 0;
// Switch of the cycle loop's divergence test: set by the control-file reader,
// cleared by the first listing for a fixed-scale profile-matching phase.
inline int divergence_check = 1;
extern iarray<1> seed_sa;
extern rarray<1> RELAX;
extern crystlib::farray<ylmp_set_type, 1> sa_ylmp;
extern crystlib::farray<den_nlm_type, 1> den_nlm;

// ------------------------------------------------------------ per pattern (NPATT)

extern iarray<1> CALC_MODE, IOT, IPL, ANM, IPC, LST1, LST2, LST3, JLKH, JFOU, IUVW, NSCAT, JOBTYP, NPROF, PL_PRF,
    NORI, IWGT, ILOR, ISBAC, IRESO, ISTEP, IABSCOR, IANALY, IGLMORE, IXUNIT, ICORR, ICONSTEP, NBCKGD, NEXCRG, INSTR,
    NUMOR, NSAVE, NBk_pr, NPCORR, ITYCORR, ITYFUNC, IORD1, IORD2, NUM, NUM1, AFFpat, NPTS;
extern larray<1> bref, brefint, brea;
// Range and instrument.
extern rarray<1> t1_lim, t2_lim, W_pat, TSAMP, FWINDOW, THMIN, STEP, THMAX, LOW_Range, HIGH_Range, TMV, CTHM, RKK,
    RLIM, BKPOS, WDT, ULOR, VLOR, RMUT, ALPSD, SENT0, CNORM, TOFTET, DTT1, DTT2, DTT1t, DTT2t;
// Values taken from the resolution file.
extern rarray<1> TOFTET_i, DTT1_i, DTT2_i, zero_i, DTT1t_i, DTT2t_i, alfa0_i, alfa1_i, beta0_i, beta1_i, alfa0t_i,
    alfa1t_i, beta0t_i, beta1t_i, xcross_i, wcross_i, sig0_i, sig1_i, sig2_i, gamma0_i, gamma1_i, gamma2_i;
// Agreement factors and their companions.
extern rarray<1> s1, s2, s3, d1, d2, cR_patt, R_patt, R_wpatt, devinc, yinv, dw, qq1, qq2, cR_wpatt, scor, es1, es2,
    es3, ed1, ed2, ecR_patt, eR_patt, eR_wpatt, edevinc, eyinv, edw, eqq1, eqq2, ecR_wpatt, rx1, rx11, qdw, dstar,
    qdw1, edstar, n_sb, n_st, R_expected, eR_expected, FREED, FREED1, CHI2, CCHI2;
// Two wavelengths, their ratio and half-width terms per pattern.
extern rarray<2> RATIO, U, VV, W, LAMDA;
extern rarray<2> ALOW, AHIGH;  // excluded regions
extern rarray<2> POS;  // background points
extern rarray<2> CORRP, CORRV;  // intensity-correction table
extern rarray<2> GLB, AGLB;  // global parameters, multipliers
extern iarray<2> LGLB;  // their codes
extern tarray<2> FILEBKG;  // file codes of the additional background profiles (text 9)

// ------------------------------------------------------------ numerical profiles

extern rarray<1> ANPR, X_8;
extern rarray<2> P_8, PP_8;

// ------------------------------------------------------------ per phase (NPHT)

extern iarray<1> NUM_SCALE, NATOM, NDIC, NANGC, NMAGC, JBT, MLTG, ICET, NUMSPG, NLATTI, NMAGR, N_BAS, NDEPR, ISYM,
    IANIS, ISTR, IFURT, ISMO, ISI, ISHIF, IMORE, JVIEW, JDIST, JHELIX, JSOL, JMOM, JTER, NPARI, MAG_GRP, NLINES_TEXT,
    IFORM_FAC, IPOW, ITYPDATA, NOBSERV, NOBS, NOBSERV_F, NOBS_F, NOBSERV_S, NOBS_S, NVK, NAPCM, NAPCD, NAPCA, NAPLI,
    N_CMD, LAYERT, LAY_subcell, N_domains, SYMB_TYP, NSHFT, NSIZT, IEXTINC, N_cations, N_anions;
extern rarray<1> FLAT, ATZ, OCF, PHI_H, THETA_H, SUMIF2, SUMIF, SUMIF2_F, SUMIF_F, SUMIF2_S, SUMIF_S, SUMIF2W,
    SUMIF2W_F, SUMIF2W_S, MEANVAR, R_LAMBDA, Q_I2, dis_max, ang_max, tolerance, SUMACD, RMSD, SUMANGW, RMSANG, SUMACM,
    RMSM;
extern larray<1> CHIRAL, Ub_given, SUPPRESS;
// Occupancy normalisation of the first site of each phase, and the number of
// refined parameters carried only by the phase's atoms (first listing).
extern rarray<1> first_site_occ;
extern iarray<1> n_atom_refined;
// Reduced chi-square of each phase's integrated data, set by its latest
// report (0 before the first one).
extern rarray<1> chi2_intens;
// Number of the phase's shift conditions whose coefficients of H, K and L are
// all 0 (first listing).
extern iarray<1> n_shift_general;
// Copies of each phase's crystal-to-Cartesian matrix, its inverse and the
// transpose of the inverse (first listing; renewed with the cell of every
// cycle).
extern crystlib::farray<crystlib::mat3f, 1> phase_cr_orth, phase_orth_cr, phase_orth_cr_t;
extern rarray<3> Rot_cell;
extern rarray<2> T_cell, CONE, DCON1, DCON2;
extern rarray<3> CMAT, CTMAT, FMAT, UB_MAT;
extern rarray<2> PST, PSZ, PSH;
extern iarray<3> SHFT, SIZT;
extern iarray<3> cod_hkl;
extern iarray<2> IFIRST;
extern tarray<1> PHSNM;  // text 164
extern tarray<1> SYMB;  // text 20
extern tarray<1> GENK;  // text 1
extern tarray<1> CEL_INFO;  // text 80
extern tarray<1> bvs;  // text 3
extern tarray<2> NAMEF;  // text 9
extern tarray<2> CMD_TEXT;  // text 132
extern tarray<2> PAGE_TEXT;  // text 256
extern iarray<1> EFF_MOM;  // 1 when the phase asks for effective moments
// 1 when the phase is the magnetic part of a nuclear and magnetic phase: its
// integrated data keep the reflections that its group forbids.
extern iarray<1> magnetic_part;
// The cluster profiles read for a global search over powder clusters.
extern sprof_type sprof;
extern crystlib::farray<crystlib::crystallographic_symmetry::group_symmetry_type, 1> Spgr;
extern crystlib::farray<crystlib::crystal_types::Cell_Type, 1> cellp;

// Text lengths of the texts above, where stored values are cut.
inline constexpr int len_TITLE = 80, len_PHSNM = 164, len_SYMB = 20, len_GENK = 1, len_CEL_INFO = 80, len_bvs = 3,
                     len_NAMEF = 9, len_CMD_TEXT = 132, len_PAGE_TEXT = 256, len_NAM = 4, len_ATEXT = 4,
                     len_NTYP = 4, len_ATM_INFO = 80, len_NAMPAR = 20, len_extraSXinfo = 60, len_name_linc = 8;

// ------------------------------------------------------------ per phase and pattern (NPHT, NPATT)

extern rarray<2> TF1, TF2, TF4, TF6, TF8, TF9, CC4, DLIM, RMUA, RMUB, RMUC, R_braggs, BRINL, ETM1, ETM2;
extern iarray<2> ph_shift, Nref_sp, JTYP, JCONTR, Naxes, NOrstp, NPRO, Num_refl, IRF;
extern tarray<2> NAM;  // text 4
extern rarray<4> PREF;
extern rarray<3> SAVEC;
extern rarray<3> VOLUM;
// Non-atomic phase parameters: values, multipliers, codes.
extern rarray<3> PAR, APAR;
extern iarray<3> LPAR;

// ------------------------------------------------------------ scattering tables (N_SPE species)

extern iarray<2> ITY, NPSC;
extern iarray<1> MFormF;
extern rarray<3> AC, STAR;
extern rarray<2> DFP, DFPP;
extern rarray<2> POSI, SCAT;
extern rarray<1> SINLAM, F;
extern iarray<3> PTR;
// Species defined so far in each pattern (at most N_SPE) and the atoms of
// each phase whose type is an object or aspherical form-factor kind.
extern iarray<1> species_count, phase_nobjects;

// ------------------------------------------------------------ per atom (NATS, all phases in turn)

extern rarray<2> XL, A;  // values, multipliers
extern iarray<2> LP;  // codes
extern iarray<1> IMAGR, IKV, N_T, multipl, nk, sp_pointers;
// The species number (Spc) of an atom line as read: sp_pointers holds it too,
// except for an atom with a spherical-harmonics or multipole set, where it
// holds the number of the set.
extern iarray<1> sp_species;
extern iarray<2> IDEPR, IDKV;
extern iarray<2> ISAP;
extern rarray<1> CoVR;
extern tarray<1> ATEXT, NTYP;  // text 4
extern tarray<1> ATM_INFO;  // text 80

// ------------------------------------------------------------ magnetic structure and propagation vectors

extern iarray<2> IBZ, IVEC;
// Operators a phase given by operators lists in the control file (0 for a
// phase given by its symbol); its space group adds their images by the centre
// and the centring translations.
extern iarray<1> N_GIVEN_OPS;
extern iarray<2> INV_TEMP;
extern iarray<3> MVEC, DVEC;
extern iarray<3> MAG_MOD;
extern iarray<3> LVK;
extern iarray<2> ICOMPL;
extern iarray<1> VAR_COMPL;
extern rarray<3> TR, PVK, AVK;
extern rarray<3> PMAG, PDEP;
extern rarray<4> BASR, BASI;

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
extern crystlib::farray<magdom_set_type, 1> MagDom;
extern iarray<1> MagDom_set;
// Per propagation vector and phase: 1 when the vector is equivalent to its
// opposite in a list that was not augmented with -k (set by the first listing).
extern iarray<2> k_equiv_minus_k;

// ------------------------------------------------------------ distance and angle restraints (NCONST per phase)

extern tarray<2> cations, anions;  // text 4
extern tarray<3> CATOD;  // text 4
extern tarray<3> CATOA;  // text 4
extern tarray<2> CMATOM;  // text 2
extern iarray<2> ISYMC;
extern iarray<3> ISYMCA, P_dis;
extern iarray<3> P_ang;
extern rarray<3> TRANSL;
extern rarray<3> TRANSLA;
extern rarray<2> DIO, SDIO, DIOC, ANGL, SCANG, CANGL, SMO, SSMO;
// Number of distance, angle and moment restraint evaluations of each phase
// in the last cycle (the soft-restraint statistics are means over them).
extern iarray<1> sd_used, sa_used, sm_used;
// Per phase: 1 once the first structure-factor call of a modulated or
// magnetic phase has reduced the refined slot 12 of its atoms to its
// fractional part.
extern iarray<1> magph_done;
// Per phase: the preparation flag of the magnetic structure factors (0: the
// working moments are rebuilt at the next call; cleared by every cycle).
extern iarray<1> mag_prep;

// ------------------------------------------------------------ global linear restraints (N_LINC)

extern tarray<1> name_linc;  // text 8
extern iarray<1> num_coef;
extern rarray<2> lin_coef;
extern iarray<2> lin_para;
extern rarray<1> val_lin, sval_lin, val_linc;

// ------------------------------------------------------------ Monte Carlo solutions

extern rarray<1> R_F2;

// ------------------------------------------------------------ work arrays

// Per refined parameter (MaxPARAM).
extern tarray<1> NAMPAR;  // text 20
extern iarray<1> ILI, NUMPAR, JPOUT, IANA;
extern rarray<1> SHF, VLIM1, VLIM2;
extern larray<1> VL_Ch;
extern rarray<1> DERIV, VX, DVX;
extern rarray<1> VALX, SVALX;  // (0:MaxPARAM)
extern rarray<2> RJAC;  // (MaxPARAM, MaxPARAM) normal matrix
// Per limit line of the control file (up to MaxPARAM lines): the step of
// the search; sized by the control-file reader.
extern rarray<1> steppar;
extern iarray<1> bound_cond;  // per limit line: the search's boundary condition (JPOUT is the cycle's clamped list)
// Per overlapping reflection (MaxOVERL).
extern rarray<1> TANN, TANN2, HSS;
extern rarray<2> DERSTO;  // (MaxOVERL, MaxPARAM)
extern rarray<2> SOLUC;  // (MaxPARAM, 10)
// Per reflection and pattern (MaxREFLT, N_PATT).
extern larray<2> SPEC_REF;
extern iarray<2> IREFS;
extern tarray<2> extraSXinfo;  // text 60
extern iarray<2> MLT, ICOD, IHKL;
extern rarray<2> FF, PHASEN, HALFL, HALFG, GAM, GGI, CCI, SL_I, DL_I, ASFA, BSFA, FOBS, SIGM, CORR;
extern rarray<3> REFS;  // (MaxREFLT, 6, N_PATT)
// Per point and pattern (MaxPOINT, N_PATT); Y has max(N_PATT, 2) columns.
extern rarray<2> TXV, Y, VAR, YC, BK;
extern iarray<2> KR, IWW;
// Allocated elsewhere: special reflections (by their reader, which adds its
// size to memo) and the background of each point and pattern (by the first
// listing).
extern iarray<4> hkl_sp;
extern rarray<3> BK_pr;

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
