// The part of the parameter model that the control-file reader fills, taken
// as a snapshot (every variable by name, every element), and the comparison
// of two snapshots: the tests of the control-file writer read a file, write
// it, read it again and compare the models field by field.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/farray.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/zv_pcr.h"

namespace pcr_model_compare {

// One variable: its elements as numbers or as texts, with the array's
// bounds for the messages.
struct variable {
  std::vector<double> num;
  std::vector<std::string> txt;
  std::vector<int> lo, ext;
};

using snapshot = std::map<std::string, variable>;

namespace detail {

template <typename T>
void put(snapshot& s, const std::string& name, const T& v) {
  variable& x = s[name];
  if constexpr (std::is_same_v<T, std::string>)
    x.txt.push_back(v);
  else
    x.num.push_back(static_cast<double>(v));
}

template <typename T, int N>
void put(snapshot& s, const std::string& name, const crystlib::farray<T, N>& a) {
  variable& x = s[name];
  for (int d = 1; d <= N; ++d) {
    x.lo.push_back(a.lbound(d));
    x.ext.push_back(a.ubound(d) - a.lbound(d) + 1);
  }
  for (const auto& e : a) {
    if constexpr (std::is_same_v<T, std::string>)
      x.txt.push_back(e);
    else
      x.num.push_back(static_cast<double>(e));
  }
}

// The Fortran indices of element k of a variable, for messages.
inline std::string indices(const variable& v, std::size_t k) {
  if (v.ext.empty()) return "";
  std::ostringstream o;
  o << "(";
  for (std::size_t d = 0; d < v.ext.size(); ++d) {
    const int e = std::max(v.ext[d], 1);
    o << (d ? "," : "") << v.lo[d] + static_cast<int>(k % static_cast<std::size_t>(e));
    k /= static_cast<std::size_t>(e);
  }
  return o.str() + ")";
}

}  // namespace detail

#define PCR_SNAP(v) detail::put(s, #v, v)

// Every variable of the model the control-file reader fills: job, pattern,
// phase, atom, profile, constraint and closing-block values and the names
// of the data and resolution files.
inline snapshot take() {
  using namespace engine::tessival_params;
  using namespace engine::tessival_inout;
  using engine::read_pcr_mod::i_ray;
  snapshot s;
  // Job.
  PCR_SNAP(TITLE);
  PCR_SNAP(T_CHI2_ini);
  PCR_SNAP(N_PATT);
  PCR_SNAP(S_format);
  PCR_SNAP(NPHASE);
  PCR_SNAP(IDUM);
  PCR_SNAP(IASG);
  PCR_SNAP(NRELL);
  PCR_SNAP(ICRYG);
  PCR_SNAP(ICRY);
  PCR_SNAP(Optimize);
  PCR_SNAP(Automatic);
  PCR_SNAP(MAT);
  PCR_SNAP(NXT);
  PCR_SNAP(NLINC);
  PCR_SNAP(JCIL);
  PCR_SNAP(JSY);
  PCR_SNAP(ISHOR);
  PCR_SNAP(MCYCLE);
  PCR_SNAP(EPS);
  PCR_SNAP(RELAX);
  PCR_SNAP(MAXS);
  PCR_SNAP(IRIT);
  PCR_SNAP(SLCONS);
  PCR_SNAP(DOMAINS);
  PCR_SNAP(N_IREPS);
  PCR_SNAP(n_spher);
  PCR_SNAP(N_mul);
  // Closing block.
  PCR_SNAP(NCONFG);
  PCR_SNAP(NSOLU);
  PCR_SNAP(NSELR);
  PCR_SNAP(NSCALEF);
  PCR_SNAP(T_ini);
  PCR_SNAP(ANNEAL);
  PCR_SNAP(ACCEPT);
  PCR_SNAP(NUM_TEMPS);
  PCR_SNAP(NUM_therm);
  PCR_SNAP(initconfig);
  PCR_SNAP(seed_sa);
  PCR_SNAP(nalgor);
  PCR_SNAP(ISWAP);
  PCR_SNAP(MCOMPL);
  PCR_SNAP(VAR_COMPL);
  PCR_SNAP(polarp);
  PCR_SNAP(polarm);
  PCR_SNAP(name_linc);
  PCR_SNAP(num_coef);
  PCR_SNAP(lin_coef);
  PCR_SNAP(lin_para);
  PCR_SNAP(val_lin);
  PCR_SNAP(sval_lin);
  PCR_SNAP(ILI);
  PCR_SNAP(NUMPAR);
  PCR_SNAP(VLIM1);
  PCR_SNAP(VLIM2);
  PCR_SNAP(steppar);
  PCR_SNAP(bound_cond);
  PCR_SNAP(NAMPAR);
  // Files.
  PCR_SNAP(FILEDAT);
  PCR_SNAP(EXTDAT);
  PCR_SNAP(FILERES);
  // Per pattern.
  PCR_SNAP(AFFpat);
  PCR_SNAP(W_pat);
  PCR_SNAP(i_ray);
  PCR_SNAP(JOBTYP);
  PCR_SNAP(NPROF);
  PCR_SNAP(NBCKGD);
  PCR_SNAP(ISBAC);
  PCR_SNAP(NEXCRG);
  PCR_SNAP(NSCAT);
  PCR_SNAP(NORI);
  PCR_SNAP(IWGT);
  PCR_SNAP(ILOR);
  PCR_SNAP(IRESO);
  PCR_SNAP(ISTEP);
  PCR_SNAP(IXUNIT);
  PCR_SNAP(ICORR);
  PCR_SNAP(ANM);
  PCR_SNAP(IOT);
  PCR_SNAP(IPL);
  PCR_SNAP(IPC);
  PCR_SNAP(LST1);
  PCR_SNAP(LST2);
  PCR_SNAP(LST3);
  PCR_SNAP(PL_PRF);
  PCR_SNAP(INSTR);
  PCR_SNAP(JLKH);
  PCR_SNAP(JFOU);
  PCR_SNAP(IANALY);
  PCR_SNAP(IUVW);
  PCR_SNAP(IABSCOR);
  PCR_SNAP(IGLMORE);
  PCR_SNAP(NBk_pr);
  PCR_SNAP(bref);
  PCR_SNAP(brefint);
  PCR_SNAP(t1_lim);
  PCR_SNAP(t2_lim);
  PCR_SNAP(FWINDOW);
  PCR_SNAP(THMIN);
  PCR_SNAP(STEP);
  PCR_SNAP(THMAX);
  PCR_SNAP(ALPSD);
  PCR_SNAP(SENT0);
  PCR_SNAP(TMV);
  PCR_SNAP(CTHM);
  PCR_SNAP(RKK);
  PCR_SNAP(RLIM);
  PCR_SNAP(BKPOS);
  PCR_SNAP(WDT);
  PCR_SNAP(RMUT);
  PCR_SNAP(TOFTET);
  PCR_SNAP(DTT1);
  PCR_SNAP(DTT2);
  PCR_SNAP(DTT1t);
  PCR_SNAP(DTT2t);
  PCR_SNAP(RATIO);
  PCR_SNAP(LAMDA);
  PCR_SNAP(ALOW);
  PCR_SNAP(AHIGH);
  PCR_SNAP(POS);
  PCR_SNAP(GLB);
  PCR_SNAP(AGLB);
  PCR_SNAP(LGLB);
  PCR_SNAP(FILEBKG);
  PCR_SNAP(ITY);
  PCR_SNAP(NPSC);
  PCR_SNAP(AC);
  PCR_SNAP(STAR);
  PCR_SNAP(DFP);
  PCR_SNAP(DFPP);
  PCR_SNAP(POSI);
  PCR_SNAP(SCAT);
  // Single crystal.
  PCR_SNAP(R_LAMBDA);
  PCR_SNAP(ITYPDATA);
  PCR_SNAP(IPOW);
  PCR_SNAP(UB_MAT);
  PCR_SNAP(Ub_given);
  // Per phase.
  PCR_SNAP(NUM_SCALE);
  PCR_SNAP(NATOM);
  PCR_SNAP(NDIC);
  PCR_SNAP(NANGC);
  PCR_SNAP(NMAGC);
  PCR_SNAP(JBT);
  PCR_SNAP(MLTG);
  PCR_SNAP(ICET);
  PCR_SNAP(NUMSPG);
  PCR_SNAP(NLATTI);
  PCR_SNAP(NMAGR);
  PCR_SNAP(N_BAS);
  PCR_SNAP(NDEPR);
  PCR_SNAP(ISYM);
  PCR_SNAP(ISTR);
  PCR_SNAP(IFURT);
  PCR_SNAP(ISMO);
  PCR_SNAP(ISI);
  PCR_SNAP(ISHIF);
  PCR_SNAP(IMORE);
  PCR_SNAP(JVIEW);
  PCR_SNAP(JDIST);
  PCR_SNAP(JHELIX);
  PCR_SNAP(JSOL);
  PCR_SNAP(JMOM);
  PCR_SNAP(JTER);
  PCR_SNAP(NPARI);
  PCR_SNAP(MAG_GRP);
  PCR_SNAP(NLINES_TEXT);
  PCR_SNAP(IFORM_FAC);
  PCR_SNAP(NVK);
  PCR_SNAP(NAPCM);
  PCR_SNAP(NAPCD);
  PCR_SNAP(NAPCA);
  PCR_SNAP(NAPLI);
  PCR_SNAP(N_CMD);
  PCR_SNAP(LAYERT);
  PCR_SNAP(LAY_subcell);
  PCR_SNAP(N_domains);
  PCR_SNAP(SYMB_TYP);
  PCR_SNAP(NSHFT);
  PCR_SNAP(NSIZT);
  PCR_SNAP(IEXTINC);
  PCR_SNAP(N_cations);
  PCR_SNAP(N_anions);
  PCR_SNAP(FLAT);
  PCR_SNAP(ATZ);
  PCR_SNAP(OCF);
  PCR_SNAP(PHI_H);
  PCR_SNAP(THETA_H);
  PCR_SNAP(dis_max);
  PCR_SNAP(ang_max);
  PCR_SNAP(tolerance);
  PCR_SNAP(CHIRAL);
  PCR_SNAP(SUPPRESS);
  PCR_SNAP(Rot_cell);
  PCR_SNAP(T_cell);
  PCR_SNAP(CONE);
  PCR_SNAP(DCON1);
  PCR_SNAP(DCON2);
  PCR_SNAP(PST);
  PCR_SNAP(PSZ);
  PCR_SNAP(PSH);
  PCR_SNAP(SHFT);
  PCR_SNAP(SIZT);
  PCR_SNAP(cod_hkl);
  PCR_SNAP(PHSNM);
  PCR_SNAP(SYMB);
  PCR_SNAP(GENK);
  PCR_SNAP(CEL_INFO);
  PCR_SNAP(bvs);
  PCR_SNAP(NAMEF);
  PCR_SNAP(CMD_TEXT);
  PCR_SNAP(EFF_MOM);
  PCR_SNAP(MagDom_set);
  for (int k = 1; k <= N_MAGDOM_SETS; ++k) {
    const std::string set = "MagDom(" + std::to_string(k) + ").";
    detail::put(s, set + "nd", MagDom(k).nd);
    detail::put(s, set + "chir", MagDom(k).chir);
    detail::put(s, set + "dmat", MagDom(k).dmat);
    detail::put(s, set + "pop", MagDom(k).pop);
    detail::put(s, set + "cpop", MagDom(k).cpop);
  }
  if (hkl_sp.allocated()) PCR_SNAP(hkl_sp);
  // Per phase and pattern.
  PCR_SNAP(ph_shift);
  PCR_SNAP(Nref_sp);
  PCR_SNAP(JTYP);
  PCR_SNAP(JCONTR);
  PCR_SNAP(NPRO);
  PCR_SNAP(IRF);
  PCR_SNAP(DLIM);
  PCR_SNAP(RMUA);
  PCR_SNAP(RMUB);
  PCR_SNAP(RMUC);
  PCR_SNAP(BRINL);
  PCR_SNAP(NAM);
  PCR_SNAP(PREF);
  PCR_SNAP(PAR);
  PCR_SNAP(APAR);
  PCR_SNAP(LPAR);
  // Per atom.
  PCR_SNAP(XL);
  PCR_SNAP(A);
  PCR_SNAP(LP);
  PCR_SNAP(IMAGR);
  PCR_SNAP(IKV);
  PCR_SNAP(N_T);
  PCR_SNAP(multipl);
  PCR_SNAP(nk);
  PCR_SNAP(sp_pointers);
  PCR_SNAP(sp_species);
  PCR_SNAP(IDEPR);
  PCR_SNAP(IDKV);
  PCR_SNAP(ISAP);
  PCR_SNAP(ATEXT);
  PCR_SNAP(NTYP);
  PCR_SNAP(ATM_INFO);
  // Magnetic structure and propagation vectors.
  PCR_SNAP(IBZ);
  PCR_SNAP(IVEC);
  PCR_SNAP(INV_TEMP);
  PCR_SNAP(MVEC);
  PCR_SNAP(DVEC);
  PCR_SNAP(MAG_MOD);
  PCR_SNAP(LVK);
  PCR_SNAP(ICOMPL);
  PCR_SNAP(TR);
  PCR_SNAP(PVK);
  PCR_SNAP(AVK);
  PCR_SNAP(PMAG);
  PCR_SNAP(PDEP);
  PCR_SNAP(BASR);
  PCR_SNAP(BASI);
  // Soft constraints.
  PCR_SNAP(cations);
  PCR_SNAP(anions);
  PCR_SNAP(CATOD);
  PCR_SNAP(CATOA);
  PCR_SNAP(CMATOM);
  PCR_SNAP(ISYMC);
  PCR_SNAP(ISYMCA);
  PCR_SNAP(P_dis);
  PCR_SNAP(P_ang);
  PCR_SNAP(TRANSL);
  PCR_SNAP(TRANSLA);
  PCR_SNAP(DIO);
  PCR_SNAP(SDIO);
  PCR_SNAP(ANGL);
  PCR_SNAP(SCANG);
  PCR_SNAP(SMO);
  PCR_SNAP(SSMO);
  return s;
}

#undef PCR_SNAP

// Reals agree when equal to a few units of their last place (weights that do
// not sum to one are normalised at the reading), and values below a
// millionth, which no field of the file resolves, agree with zero.
inline bool same_real(double a, double b) {
  if (a == b || std::fabs(a - b) <= 1.0e-6 * std::max(std::fabs(a), std::fabs(b))) return true;
  return std::fabs(a) < 1.0e-6 && std::fabs(b) < 1.0e-6;
}

// The differences of two snapshots, one line each ("NAME(i,j): a != b"),
// at most `limit` lines; the variables named in `ignore` are skipped.
inline std::vector<std::string> differences(const snapshot& a, const snapshot& b,
                                            const std::set<std::string>& ignore = {}, std::size_t limit = 40) {
  std::vector<std::string> out;
  for (const auto& [name, va] : a) {
    if (ignore.count(name)) continue;
    const auto it = b.find(name);
    if (it == b.end()) {
      out.push_back(name + ": missing");
      continue;
    }
    const variable& vb = it->second;
    if (va.num.size() != vb.num.size() || va.txt.size() != vb.txt.size()) {
      out.push_back(name + ": sizes differ");
      continue;
    }
    for (std::size_t k = 0; k < va.num.size() && out.size() < limit; ++k) {
      if (!same_real(va.num[k], vb.num[k])) {
        std::ostringstream o;
        o.precision(9);
        o << name << detail::indices(va, k) << ": " << va.num[k] << " != " << vb.num[k];
        out.push_back(o.str());
      }
    }
    for (std::size_t k = 0; k < va.txt.size() && out.size() < limit; ++k) {
      if (va.txt[k] != vb.txt[k])
        out.push_back(name + detail::indices(va, k) + ": '" + va.txt[k] + "' != '" + vb.txt[k] + "'");
    }
  }
  return out;
}

}  // namespace pcr_model_compare
