// The parameter model's arrays and records, with their fixed dimensions
// (declared in afpd_par.h). Built before the other static objects of the
// program, so that a static object of any module may use them, and released
// after them.
#include "engine/afpd_par.h"

namespace engine::tessival_params {

// Defines the storage of the whole parameter model as namespace-scope arrays that the engine
// shares. Arrays with extents get their full fixed size at start-up, while those declared without
// extents near the end begin without a shape. The place of the pattern, phase or atom index in
// each array matters: delete_pattern, delete_phase and the atom moves shift elements along a
// dimension given by number. Changing the order of extents here therefore means changing the
// matching move call there. The macro gives every declarator of a statement the same early
// priority, lower numbers being constructed first.
#define MODEL __attribute__((init_priority(200)))

MODEL std::string TITLE;
MODEL iarray<1> seed_sa(4);
MODEL rarray<1> RELAX(4);
MODEL crystlib::farray<ylmp_set_type, 1> sa_ylmp(N_SETS);
MODEL crystlib::farray<den_nlm_type, 1> den_nlm(N_SETS);
// One element per pattern. delete_pattern shifts per-pattern arrays along their last dimension,
// which for these is the only one.
MODEL iarray<1> CALC_MODE(NPATT), IOT(NPATT), IPL(NPATT), ANM(NPATT), IPC(NPATT), LST1(NPATT), LST2(NPATT), LST3(NPATT),
    JLKH(NPATT), JFOU(NPATT), IUVW(NPATT), NSCAT(NPATT), JOBTYP(NPATT), NPROF(NPATT), PL_PRF(NPATT), NORI(NPATT),
    IWGT(NPATT), ILOR(NPATT), ISBAC(NPATT), IRESO(NPATT), ISTEP(NPATT), IABSCOR(NPATT), IANALY(NPATT),
    IGLMORE(NPATT), IXUNIT(NPATT), ICORR(NPATT), ICONSTEP(NPATT), NBCKGD(NPATT), NEXCRG(NPATT), INSTR(NPATT),
    NUMOR(NPATT), NSAVE(NPATT), NBk_pr(NPATT), NPCORR(NPATT), ITYCORR(NPATT), ITYFUNC(NPATT), IORD1(NPATT),
    IORD2(NPATT), NUM(NPATT), NUM1(NPATT), AFFpat(NPATT), NPTS(NPATT);
MODEL larray<1> bref(NPATT), brefint(NPATT), brea(NPATT);
MODEL rarray<1> t1_lim(NPATT), t2_lim(NPATT), W_pat(NPATT), TSAMP(NPATT), FWINDOW(NPATT), THMIN(NPATT), STEP(NPATT),
    THMAX(NPATT), LOW_Range(NPATT), HIGH_Range(NPATT), TMV(NPATT), CTHM(NPATT), RKK(NPATT), RLIM(NPATT),
    BKPOS(NPATT), WDT(NPATT), ULOR(NPATT), VLOR(NPATT), RMUT(NPATT), ALPSD(NPATT), SENT0(NPATT), CNORM(NPATT),
    TOFTET(NPATT), DTT1(NPATT), DTT2(NPATT), DTT1t(NPATT), DTT2t(NPATT);
MODEL rarray<1> TOFTET_i(NPATT), DTT1_i(NPATT), DTT2_i(NPATT), zero_i(NPATT), DTT1t_i(NPATT), DTT2t_i(NPATT),
    alfa0_i(NPATT), alfa1_i(NPATT), beta0_i(NPATT), beta1_i(NPATT), alfa0t_i(NPATT), alfa1t_i(NPATT),
    beta0t_i(NPATT), beta1t_i(NPATT), xcross_i(NPATT), wcross_i(NPATT), sig0_i(NPATT), sig1_i(NPATT),
    sig2_i(NPATT), gamma0_i(NPATT), gamma1_i(NPATT), gamma2_i(NPATT);
MODEL rarray<1> s1(NPATT), s2(NPATT), s3(NPATT), d1(NPATT), d2(NPATT), cR_patt(NPATT), R_patt(NPATT), R_wpatt(NPATT),
    devinc(NPATT), yinv(NPATT), dw(NPATT), qq1(NPATT), qq2(NPATT), cR_wpatt(NPATT), scor(NPATT), es1(NPATT),
    es2(NPATT), es3(NPATT), ed1(NPATT), ed2(NPATT), ecR_patt(NPATT), eR_patt(NPATT), eR_wpatt(NPATT),
    edevinc(NPATT), eyinv(NPATT), edw(NPATT), eqq1(NPATT), eqq2(NPATT), ecR_wpatt(NPATT), rx1(NPATT), rx11(NPATT),
    qdw(NPATT), dstar(NPATT), qdw1(NPATT), edstar(NPATT), n_sb(NPATT), n_st(NPATT), R_expected(NPATT),
    eR_expected(NPATT), FREED(NPATT), FREED1(NPATT), CHI2(NPATT), CCHI2(NPATT);
// The pattern is the second index here and in the tables that follow, because move_last takes the
// array's rank as the dimension to shift.
MODEL rarray<2> RATIO(2, NPATT), U(2, NPATT), VV(2, NPATT), W(2, NPATT), LAMDA(2, NPATT);
MODEL rarray<2> ALOW(IEXCL, NPATT), AHIGH(IEXCL, NPATT);
MODEL rarray<2> POS(IBACP + 1, NPATT);
MODEL rarray<2> CORRP(NPRC, NPATT), CORRV(NPRC, NPATT);
// GLB, AGLB and LGLB share one shape, so the same pair of indices reaches the matching entry in
// each.
MODEL rarray<2> GLB(NGL, NPATT), AGLB(NGL, NPATT);
MODEL iarray<2> LGLB(NGL, NPATT);
MODEL tarray<2> FILEBKG(10, NPATT);
MODEL rarray<1> ANPR(INPR), X_8(NPR);
MODEL rarray<2> P_8(NPR, INPR), PP_8(NPR, INPR);
// NATOM also fixes where a phase's atoms stand in the per-atom arrays: the first is 1 plus the
// counts of the phases before it. With counts 5, 3 and 4, phase 3 owns atoms 9 to 12. NDIC and
// NANGC bound the loops over P_dis and P_ang, capped there at NCONST.
MODEL iarray<1> NUM_SCALE(NPHT), NATOM(NPHT), NDIC(NPHT), NANGC(NPHT), NMAGC(NPHT), JBT(NPHT), MLTG(NPHT), ICET(NPHT),
    NUMSPG(NPHT), NLATTI(NPHT), NMAGR(NPHT), N_BAS(NPHT), NDEPR(NPHT), ISYM(NPHT), IANIS(NPHT), ISTR(NPHT),
    IFURT(NPHT), ISMO(NPHT), ISI(NPHT), ISHIF(NPHT), IMORE(NPHT), JVIEW(NPHT), JDIST(NPHT), JHELIX(NPHT),
    JSOL(NPHT), JMOM(NPHT), JTER(NPHT), NPARI(NPHT), MAG_GRP(NPHT), NLINES_TEXT(NPHT), IFORM_FAC(NPHT),
    IPOW(NPHT), ITYPDATA(NPHT), NOBSERV(NPHT), NOBS(NPHT), NOBSERV_F(NPHT), NOBS_F(NPHT), NOBSERV_S(NPHT),
    NOBS_S(NPHT), NVK(NPHT), NAPCM(NPHT), NAPCD(NPHT), NAPCA(NPHT), NAPLI(NPHT), N_CMD(NPHT), LAYERT(NPHT),
    LAY_subcell(NPHT), N_domains(NPHT), SYMB_TYP(NPHT), NSHFT(NPHT), NSIZT(NPHT), IEXTINC(NPHT), N_cations(NPHT),
    N_anions(NPHT);
MODEL rarray<1> FLAT(NPHT), ATZ(NPHT), OCF(NPHT), PHI_H(NPHT), THETA_H(NPHT), SUMIF2(NPHT), SUMIF(NPHT), SUMIF2_F(NPHT),
    SUMIF_F(NPHT), SUMIF2_S(NPHT), SUMIF_S(NPHT), SUMIF2W(NPHT), SUMIF2W_F(NPHT), SUMIF2W_S(NPHT), MEANVAR(NPHT),
    R_LAMBDA(NPHT), Q_I2(NPHT), dis_max(NPHT), ang_max(NPHT), tolerance(NPHT), SUMACD(NPHT), RMSD(NPHT),
    SUMANGW(NPHT), RMSANG(NPHT), SUMACM(NPHT), RMSM(NPHT);
MODEL larray<1> CHIRAL(NPHT), Ub_given(NPHT), SUPPRESS(NPHT);
MODEL rarray<1> first_site_occ(NPHT);
MODEL iarray<1> n_atom_refined(NPHT);
MODEL rarray<1> chi2_intens(NPHT);
MODEL iarray<1> n_shift_general(NPHT);
MODEL crystlib::farray<crystlib::mat3f, 1> phase_cr_orth(NPHT), phase_orth_cr(NPHT), phase_orth_cr_t(NPHT);
// The phase is the first index here but the last in CMAT and its neighbours, so delete_phase needs
// a different move for each group.
MODEL rarray<3> Rot_cell(NPHT, 3, 3);
MODEL rarray<2> T_cell(NPHT, 3), CONE(NPHT, 3), DCON1(NPHT, 3), DCON2(NPHT, 3);
// The first index varies fastest in storage, so with the phase last the nine elements of one
// phase's matrix lie together.
MODEL rarray<3> CMAT(3, 3, NPHT), CTMAT(3, 3, NPHT), FMAT(3, 3, NPHT), UB_MAT(3, 3, NPHT);
MODEL rarray<2> PST(NPHT, 4), PSZ(NPHT, 4), PSH(NPHT, 4);
MODEL iarray<3> SHFT(5, 10, NPHT), SIZT(5, 10, NPHT);
MODEL iarray<3> cod_hkl(3, 10, NPHT);
MODEL iarray<2> IFIRST(NPHT, 2);
MODEL tarray<1> PHSNM(NPHT);
MODEL tarray<1> SYMB(NPHT);
MODEL tarray<1> GENK(NPHT);
MODEL tarray<1> CEL_INFO(NPHT);
MODEL tarray<1> bvs(NPHT);
MODEL tarray<2> NAMEF(NPHT, MPAR);
// The phase is the second index, unlike in NAMEF and PAGE_TEXT, so this array goes through
// move_second.
MODEL tarray<2> CMD_TEXT(20, NPHT);
MODEL tarray<2> PAGE_TEXT(NPHT, 960);
MODEL iarray<1> EFF_MOM(NPHT);
MODEL iarray<1> magnetic_part(NPHT);
MODEL sprof_type sprof;
// Elements are whole records; moving a phase down assigns the complete record to the place below.
MODEL crystlib::farray<crystlib::crystallographic_symmetry::group_symmetry_type, 1> Spgr(NPHT);
MODEL crystlib::farray<crystlib::crystal_types::Cell_Type, 1> cellp(NPHT);
// Indexed by phase, then pattern, so both deletions touch these tables: delete_phase shifts the
// first index and delete_pattern the last.
MODEL rarray<2> TF1(NPHT, NPATT), TF2(NPHT, NPATT), TF4(NPHT, NPATT), TF6(NPHT, NPATT), TF8(NPHT, NPATT),
    TF9(NPHT, NPATT), CC4(NPHT, NPATT), DLIM(NPHT, NPATT), RMUA(NPHT, NPATT), RMUB(NPHT, NPATT),
    RMUC(NPHT, NPATT), R_braggs(NPHT, NPATT), BRINL(NPHT, NPATT), ETM1(NPHT, NPATT), ETM2(NPHT, NPATT);
MODEL iarray<2> ph_shift(NPHT, NPATT), Nref_sp(NPHT, NPATT), JTYP(NPHT, NPATT), JCONTR(NPHT, NPATT), Naxes(NPHT, NPATT),
    NOrstp(NPHT, NPATT), NPRO(NPHT, NPATT), Num_refl(NPHT, NPATT), IRF(NPHT, NPATT);
MODEL tarray<2> NAM(NPHT, NPATT);
MODEL rarray<4> PREF(NPHT, 4, 5, NPATT);
MODEL rarray<3> SAVEC(NPHT, 6, NPATT);
// The phase stands second here, between the three components and the pattern; moving it along the
// first index would mix the components.
MODEL rarray<3> VOLUM(3, NPHT, NPATT);
MODEL rarray<3> PAR(NPHT, MPAR, NPATT), APAR(NPHT, MPAR, NPATT);
MODEL iarray<3> LPAR(NPHT, MPAR, NPATT);
MODEL iarray<2> ITY(N_SPE, NPATT), NPSC(N_SPE, NPATT);
MODEL iarray<1> MFormF(N_SPE);
MODEL rarray<3> AC(N_FORM, N_SPE, NPATT), STAR(N_FORM, N_SPE, NPATT);
MODEL rarray<2> DFP(N_SPE, NPATT), DFPP(N_SPE, NPATT);
MODEL rarray<2> POSI(N_FORM, NPATT), SCAT(N_FORM, NPATT);
MODEL rarray<1> SINLAM(N_FORM), F(N_FORM);
// Both a per-atom and a per-pattern array: it moves with the atoms along the first index and with
// the patterns along the last.
MODEL iarray<3> PTR(NATS, 2, NPATT);
MODEL iarray<1> species_count(NPATT), phase_nobjects(NPHT);
// The atoms of all phases share one list, so NATS limits their total, not the number in one phase.
// set_atom_count refuses a count that would pass it. An array added with an atom index must also
// join move_atoms and each_atom_array, or its entries stay behind when atoms move.
MODEL rarray<2> XL(NATS, NAT_P), A(NATS, NAT_P);
MODEL iarray<2> LP(NATS, NAT_P);
MODEL iarray<1> IMAGR(NATS), IKV(NATS), N_T(NATS), multipl(NATS), nk(NATS), sp_pointers(NATS);
MODEL iarray<1> sp_species(NATS);
MODEL iarray<2> IDEPR(NATS, N_EQ), IDKV(NATS, N_EQ);
MODEL iarray<2> ISAP(NATS, 2);
MODEL rarray<1> CoVR(NATS);
MODEL tarray<1> ATEXT(NATS), NTYP(NATS);
MODEL tarray<1> ATM_INFO(NATS);
MODEL iarray<2> IBZ(NPHT, N_EQ), IVEC(NPHT, N_EQ);
MODEL iarray<1> N_GIVEN_OPS(NPHT);
MODEL iarray<2> INV_TEMP(NPHT, N_EQ + 1);
MODEL iarray<3> MVEC(NPHT, NMAGM, N_EQ), DVEC(NPHT, NMAGM, N_EQ);
// The bounds are explicit because the second index starts at 0, giving N_EQ + 1 places. The move
// routines subtract the lower bound of the dimension they shift, so such arrays need no special
// case.
MODEL iarray<3> MAG_MOD(fb{1, NPHT}, fb{0, N_EQ}, fb{1, 2});
MODEL iarray<3> LVK(NPHT, N_EQ, 3);
// The phase is the second index, hence move_second in delete_phase.
MODEL iarray<2> ICOMPL(NBASIS, NPHT);
MODEL iarray<1> VAR_COMPL(NBASIS);
MODEL rarray<3> TR(NPHT, N_EQ, 3), PVK(NPHT, N_EQ, 3), AVK(NPHT, N_EQ, 3);
MODEL rarray<3> PMAG(NPHT, NMAGM, N_EQ), PDEP(NPHT, NMAGM, N_EQ);
MODEL rarray<4> BASR(3, NBASIS, NIREPS, N_EQ), BASI(3, NBASIS, NIREPS, N_EQ);
MODEL crystlib::farray<magdom_set_type, 1> MagDom(N_MAGDOM_SETS);
MODEL iarray<1> MagDom_set(NPHT);
MODEL iarray<2> k_equiv_minus_k(N_EQ, NPHT);
MODEL tarray<2> cations(NPHT, N_SPE), anions(NPHT, N_SPE);
MODEL tarray<3> CATOD(2, NPHT, NCONST);
MODEL tarray<3> CATOA(3, NPHT, NCONST);
MODEL tarray<2> CMATOM(NPHT, NCONST);
MODEL iarray<2> ISYMC(NPHT, NCONST);
// P_dis and P_ang hold run-wide atom numbers, not numbers within the phase, and 0 for no atom.
// They must be renumbered whenever atoms move: after removing a first phase of 5 atoms, an entry 8
// in the next phase becomes 3.
MODEL iarray<3> ISYMCA(2, NPHT, NCONST), P_dis(2, NPHT, NCONST);
MODEL iarray<3> P_ang(3, NPHT, NCONST);
MODEL rarray<3> TRANSL(3, NPHT, NCONST);
MODEL rarray<3> TRANSLA(6, NPHT, NCONST);
MODEL rarray<2> DIO(NPHT, NCONST), SDIO(NPHT, NCONST), DIOC(NPHT, NCONST), ANGL(NPHT, NCONST), SCANG(NPHT, NCONST),
    CANGL(NPHT, NCONST), SMO(NPHT, NCONST), SSMO(NPHT, NCONST);
MODEL iarray<1> sd_used(NPHT), sa_used(NPHT), sm_used(NPHT);
MODEL iarray<1> magph_done(NPHT);
MODEL iarray<1> mag_prep(NPHT);
MODEL tarray<1> name_linc(N_LINC);
MODEL iarray<1> num_coef(N_LINC);
// Column k of lin_coef and of lin_para belongs together, with room for 10 terms in each.
MODEL rarray<2> lin_coef(10, N_LINC);
MODEL iarray<2> lin_para(10, N_LINC);
MODEL rarray<1> val_lin(N_LINC), sval_lin(N_LINC), val_linc(N_LINC);
MODEL rarray<1> R_F2(NSOL);
// From here on no extents are given, so code must not index these arrays before they have been
// allocated. copy_index and clear_first test allocated() for this reason.
MODEL tarray<1> NAMPAR;
MODEL iarray<1> ILI, NUMPAR, JPOUT, IANA;
MODEL rarray<1> SHF, VLIM1, VLIM2;
MODEL larray<1> VL_Ch;
MODEL rarray<1> DERIV, VX, DVX;
MODEL rarray<1> VALX, SVALX;
MODEL rarray<2> RJAC;
MODEL rarray<1> steppar;
MODEL iarray<1> bound_cond;
MODEL rarray<1> TANN, TANN2, HSS;
MODEL rarray<2> DERSTO;
MODEL rarray<2> SOLUC;
MODEL larray<2> SPEC_REF;
// delete_pattern shifts this array and the reflection and profile tables below that it names along
// their last index, so they must be allocated with the pattern last. While they are unallocated
// the move does nothing.
MODEL iarray<2> IREFS;
MODEL tarray<2> extraSXinfo;
MODEL iarray<2> MLT, ICOD, IHKL;
MODEL rarray<2> FF, PHASEN, HALFL, HALFG, GAM, GGI, CCI, SL_I, DL_I, ASFA, BSFA, FOBS, SIGM, CORR;
MODEL rarray<3> REFS;
MODEL rarray<2> TXV, Y, VAR, YC, BK;
MODEL iarray<2> KR, IWW;
MODEL iarray<4> hkl_sp;
MODEL rarray<3> BK_pr;

#undef MODEL

}  // namespace engine::tessival_params
