// Module tessival_names_mod: names of the refinable parameters and the way
// back from a name to its slot. The profile slots have fixed meanings by
// their number (scale, widths, cell, orientation, asymmetry, strain, size,
// shifts, further terms); their names depend on the phase's reflection-list
// mode and peak shape and on the pattern's scattering variable.
#include "engine/zv_names.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"
#include "engine/afpd_par.h"
#include "engine/zv_codes.h"

namespace engine::tessival_names_mod {

using namespace engine::tessival_params;
namespace ff = crystlib::fortran_format;
namespace sutil = crystlib::string_utilities;

namespace {

// Turns slot numbers into symbolic names and finds the slot again by rebuilding names and
// comparing them. The get_namepar_* builders and get_name_magdom choose a stem from the phase and
// pattern settings, then append number suffixes, in most cases through compose, which holds the
// result to name_len. get_nampar and get_namelist walk the model's slots with those builders to
// fill NAMPAR and name_list. get_indices_from_name reads phase and pattern from the suffixes and
// tries the candidates of that group. Since the lookup has no tables of its own, a changed stem
// changes both directions together, and names depend on the model loaded at the time of the call.
constexpr std::size_t name_len = 20;

// A non-negative number in the digits it needs.
std::string num(int n) { return crystlib::trim(ff::write("(i0)", {n})); }

// The name made of the given pieces: when they do not fit in 20 characters,
// the pieces that fit whole are kept and the marker " ..?" follows them.
std::string compose(std::initializer_list<std::string_view> pieces) {
  // Pieces are dropped whole so that a number is never cut to a different, valid-looking one.
  // "HThet_" + "Label12345" + "_ph12" makes 21 characters, so the suffix goes and the result is
  // "HThet_Label12345 ..?".
  std::string all;
  for (auto p : pieces) all += p;
  if (all.size() <= name_len) return crystlib::rtrim(all);
  std::string kept;
  for (auto p : pieces) {
    // Stops at the first piece that does not fit; a shorter piece after it is not tried, so the
    // kept text is always a prefix of the full name.
    if (kept.size() + p.size() > name_len) break;
    kept += p;
  }
  kept = crystlib::rtrim(kept);
  // The final cut can shorten the marker itself: 18 kept characters leave room only for " .", and
  // 20 kept characters show no marker.
  if (kept.size() < name_len) kept += " ..?";
  return crystlib::cut(kept, name_len);
}

std::string phase_suffix(int iph) { return "_ph" + num(iph); }
std::string pattern_suffix(int ipat) { return "_pat" + num(ipat); }

// ---------------------------------------------------------------- global slots

constexpr std::array<std::string_view, 12> glb_cw = {"Zero",   "SyCos",  "SySin",  "Ztherm",  "Dtt1t",   "Dtt2t",
                                                     "Xcross", "Wcross", "Lambda", "P0_mabs", "Cp_mabs", "Tau_mabs"};
// Used for any nonzero IXUNIT. Both tables must keep 12 entries in slot order, because
// get_namepar_glb indexes them with k - 1; slot 2, for example, is SyCos in the first and Dtt1
// here.
constexpr std::array<std::string_view, 12> glb_other = {"Zero",   "Dtt1",   "Dtt2",       "Ztherm",  "Dtt1t",
                                                        "Dtt2t",  "Xcross", "Wcross",     "TOF_2Theta",
                                                        "P0_mabs", "Cp_mabs", "Tau_mabs"};

// ---------------------------------------------------------------- atom slots

// Stems of atom slots 6 to 11 by column: Isy -2, Hel 2, Jbt 1 or 10, Jbt -1
// or -10, Jbt 5, any other phase.
constexpr std::array<std::array<std::string_view, 6>, 6> atom_stems = {{
    {"C1_", "C2_", "C3_", "C4_", "C5_", "C6_"},
    {"Mr_", "Mi_", "HChi_", "HPhi_", "HThet_", ""},
    {"Rx_", "Ry_", "Rz_", "Ix_", "Iy_", "Iz_"},
    {"Rmom_", "RPhi_", "RThet_", "Imon_", "IPhi_", "IThet_"},
    {"Rmom_", "RPhi_", "Mphas_", "PhCon_", "ThCon_", "PhiIn_"},
    {"Rmom_", "ThRGB_", "PhRGB_", "Dm_In_", "TheIn_", "PhiIn_"},
}};

// The first matching test wins, so ISYM -2 overrides every JBT value. Slot 11 is left out of the
// JHELIX test because that row has no sixth stem; it takes its name from the JBT tests below, for
// example "Iz_" with JBT 1.
int atom_column(int iph, int j) {
  if (ISYM(iph) == -2) return 0;
  if (JHELIX(iph) == 2 && j != 11) return 1;
  if (JBT(iph) == 1 || JBT(iph) == 10) return 2;
  if (JBT(iph) == -1 || JBT(iph) == -10) return 3;
  if (JBT(iph) == 5) return 4;
  return 5;
}

// Expects j from 1 to 18; get_namepar_xl handles the slots on either side. Slots 1 to 5 are the
// same for every phase, while 6 to 11 come from the table and 12 to 15 depend on the phase.
std::string atom_stem(int iph, int j) {
  static constexpr std::string_view first[5] = {"X_", "Y_", "Z_", "Biso_", "Occ_"};
  if (j >= 1 && j <= 5) return std::string(first[j - 1]);
  if (j >= 6 && j <= 11) return std::string(atom_stems[atom_column(iph, j)][j - 6]);
  // The sign of JBT does not matter for slots 12 to 15, unlike in atom_column, where 1 and -1
  // select different rows.
  const int jb = std::abs(JBT(iph));
  const bool isy = ISYM(iph) == -2;
  switch (j) {
    case 12: return (jb == 1 || jb == 10) ? "Mphas_" : "X_RGB_";
    case 13: return isy ? "C7_" : jb == 4 ? "Y_RGB_" : "bet11_";
    case 14: return isy ? "C8_" : jb == 4 ? "Z_RGB_" : "bet22_";
    case 15: return isy ? "C9_" : jb == 4 ? "ChRGB_" : "bet33_";
    case 16: return "bet12_";
    case 17: return "bet13_";
    case 18: return "bet23_";
    default: return "";
  }
}

// ---------------------------------------------------------------- profile slots

std::string profile_stem(int iph, int j, int ipat) {
  // Range tests come before the final switch, and their order matters: with IRF 4, slots 1 to 5
  // and 13 to 19 return early, so the switch cases for those numbers serve only the other modes.
  // An empty result means that the slot has no name in this configuration.
  const bool irf4 = IRF(iph, ipat) == 4;
  const bool dom = N_domains(iph) != 0;
  const int ix = IXUNIT(ipat);
  const int npro = NPRO(iph, ipat);
  const bool tof = ix == 1;
  // With IRF 4 the scale factors are scattered over slots 1 to 5, 12, 20 to 34 and 36 to 38,
  // numbered on without a gap. The domain number runs one behind the scale number because slot 1
  // stays "Scale" when domains exist: slot 5 is Dom_x4 or Scale5, slot 12 Dom_x5 or Scale6, slot
  // 20 Dom_x6 or Scale7.
  auto scale_or_dom = [&](int kdom, int kscale) { return dom ? "Dom_x" + num(kdom) : "Scale" + num(kscale); };
  if (j >= 1 && j <= 5 && irf4) return j == 1 ? (dom ? "Scale" : "Scale1") : scale_or_dom(j - 1, j);
  if (j >= 3 && j <= 5) {
    static constexpr std::string_view t[3] = {"Sig-2", "Sig-1", "Sig-0"}, l[3] = {"Uleft", "Vleft", "Wleft"},
                                      c[3] = {"U", "V", "W"};
    if (tof) return std::string(t[j - 3]);
    // Every other x unit (energy included) has the Caglioti-like U, V, W.
    return std::string(npro == 11 ? l[j - 3] : c[j - 3]);
  }
  if (j >= 6 && j <= 11) return "Cell_" + std::string(1, static_cast<char>('A' + j - 6));
  if (j >= 13 && j <= 19 && irf4) return "Ext" + num(j - 12);
  // Strain numbering continues from slots 18 and 19 (Strain1, Strain2): slot 20 gives Strain3 and
  // slot 32 gives Strain15.
  if (j >= 20 && j <= 32) return irf4 ? scale_or_dom(j - 14, j - 13) : "Strain" + num(j - 17);
  if (j >= 43 && j <= 45) return std::string(std::array<std::string_view, 3>{"ULam2", "VLam2", "WLam2"}[j - 43]);
  if (j >= 46 && j <= 51) {
    static constexpr std::string_view t[6] = {"Gam-2", "Gam-1", "Gam-0", "LStr", "LSiz", "Z0"},
                                      c[6] = {"URght", "VRght", "WRght", "EtaRght0", "XRght", "LSize"};
    return std::string(tof ? t[j - 46] : c[j - 46]);
  }
  if (j >= 52 && j <= 59) return "Size" + num(j - 50);
  if (j >= 60 && j <= 63) return std::string(std::array<std::string_view, 4>{"Alph0t", "Beta0t", "Alph1t", "Beta1t"}[j - 60]);
  if (j >= 64 && j <= 84) {
    const int n = j - 63;
    // The 21 slots split into 6 and 15 here: slot 69 is D2_Shf6 and slot 70 is D4_Shf1.
    if (std::abs(ISHIF(iph)) >= 100) return n <= 6 ? "D2_Shf" + num(n) : "D4_Shf" + num(n - 6);
    return "Shf" + num(n);
  }
  if (j >= 85 && j <= 94) {
    const int n = j - 84;
    // Slots alternate in pairs: 85 and 86 give PO_MDol_1 and PO_Frac_1, 93 and 94 give PO_MDol_5
    // and PO_Frac_5.
    return n % 2 == 1 ? "PO_MDol_" + num((n + 1) / 2) : "PO_Frac_" + num(n / 2);
  }
  switch (j) {
    case 1: return "Scale";
    case 2: return "Bover";
    case 12: return irf4 ? scale_or_dom(5, 6) : "Or1";
    case 13: return "Or2";
    case 14: return tof ? "Alpha0" : "Asym1";
    case 15: return tof ? "Xt" : npro == 11 ? "Xleft" : "Xpar";
    case 16: return tof ? "Yt" : npro == 11 ? "Yleft" : "Ypar";
    case 17: return tof ? "ExtTOF" : npro == 5 || npro == 12 ? "EtaPV" : npro == 6 ? "MPears" : "";
    case 18: return "Strain1";
    case 19: return "Strain2";
    case 33: return irf4 ? scale_or_dom(19, 20) : "LorStr";
    case 34: return irf4 ? scale_or_dom(20, 21) : tof ? "Z1" : "GSize";
    // Time of flight is tested before IRF 4 here, the reverse of the neighbouring slots. This slot
    // is also the gap in the scale numbering, which goes from 21 in slot 34 to 22 in slot 36.
    case 35: return tof ? "Beta0" : irf4 ? "x-Lamb1_2" : "Asym2";
    case 36: return irf4 ? scale_or_dom(21, 22) : tof ? "Alpha1" : "Asym3";
    case 37: return irf4 ? scale_or_dom(22, 23) : tof ? "Beta1" : "Asym4";
    case 38: return irf4 ? scale_or_dom(23, 24) : "Shift1";
    case 39: return irf4 ? "Chir_frac" : "Shift2";
    case 40: return irf4 ? "" : "Shift3";
    case 41: return tof ? "TOF_Abs1" : (npro == 7 || npro == 12) ? "SL_asym" : "Shp1";
    case 42: return tof ? "TOF_Abs2" : (npro == 7 || npro == 12) ? "DL_asym" : "Shp2";
    case 95: return "phZer";
    case 96: return "phSyCos";
    case 97: return "phSySin";
    default: return "";
  }
}

// The number a slot carries: from its number table once the codes are split,
// else from its codeword.
int slot_number(int inum, float code) {
  return code_splitted ? inum : tessival_codes::code_number(code);
}

bool read_int(std::string_view text, int& n) {
  // The digits-only test refuses signs, blanks and separators that a list-directed read could
  // accept, so trailing text after a number is not silently ignored.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  return ff::read(std::string(text), "*", {n}).iostat == 0;
}

bool same_name(const std::string& built, const std::string& upper) {
  // The second argument must already be in upper case. Slots without a name build an empty string
  // and can never match.
  return !built.empty() && sutil::u_case(built) == upper;
}

}  // namespace

// ---------------------------------------------------------------- builders

void get_namepar_glb(int k, int ipat, std::string& name) {
  name.clear();
  if (k < 1) {
    name = compose({"GLB_unknown_pat", num(ipat)});
    return;
  }
  if (k >= 13) {
    // Background coefficients count from zero: slot 13 is Bck_0.
    name = compose({"Bck_", num(k - 13), pattern_suffix(ipat)});
    return;
  }
  const std::string_view stem = IXUNIT(ipat) == 0 ? glb_cw[k - 1] : glb_other[k - 1];
  name = compose({stem, pattern_suffix(ipat)});
}

void get_namepar_xl(int iat, int j, int iph, std::string& name) {
  name.clear();
  if (j < 1) return;
  // iat counts through the atoms of all phases, so the caller must pass the phase that owns the
  // atom; iph is used for the stem and suffix without a check.
  const std::string label = crystlib::rtrim(ATEXT(iat));
  if (j >= 19) {
    name = compose({"FF", num(j - 18), "_", label, phase_suffix(iph)});
    return;
  }
  name = compose({atom_stem(iph, j), label, phase_suffix(iph)});
}

void get_namepar_par(int iph, int j, int ipat, std::string& name) {
  name.clear();
  const std::string suffix = phase_suffix(iph) + pattern_suffix(ipat);
  if (j < 1) {
    name = compose({"PAR_unknown", suffix});
    return;
  }
  if (j >= 98) {
    if (IFURT(iph) > 0 && j - 97 <= MPAR) {
      // Names from NAMEF are cut at 20 characters without the marker, so a long one can lose part
      // of its suffix.
      name = crystlib::cut(crystlib::rtrim(NAMEF(iph, j - 97)) + suffix, name_len);
      return;
    }
    // Slots from 98 on come in threes per t: 98, 99 and 100 give DHG2_ref1, DHLo_ref1 and
    // Shft_ref1, and 101 starts again with DHG2_ref2.
    const int n = j - 98, t = n / 3 + 1;
    static constexpr std::string_view stems[3] = {"DHG2_ref", "DHLo_ref", "Shft_ref"};
    // Position 4 is the underscore in all three stems, which the erase below relies on.
    // "DHG2_ref10" with "_ph12_pat12" would need 21 characters; "DHG2ref10" brings it to exactly
    // 20.
    std::string stem = std::string(stems[n % 3]) + num(t);
    // Two-digit phase and pattern numbers leave no room for the underscore.
    if (stem.size() + suffix.size() > name_len) stem.erase(4, 1);
    name = compose({stem, suffix});
    return;
  }
  const std::string stem = profile_stem(iph, j, ipat);
  if (!stem.empty()) name = compose({stem, suffix});
}

void get_namepar_propg(int iph, int ivk, int j, std::string& name) {
  name.clear();
  static constexpr std::string_view stems[3] = {"Kx_", "Ky_", "Kz_"};
  if (j >= 1 && j <= 3) name = compose({stems[j - 1], num(ivk), phase_suffix(iph)});
  else name = compose({"PVK_unknown", num(ivk), phase_suffix(iph)});
}

void get_name_magdom(int iph, int j, int idom, std::string& name) {
  name.clear();
  if (j == 1) {
    name = compose({"Pop_MagD_", num(idom), phase_suffix(iph)});
  } else if (j == 2) {
    // Two-digit domain and phase numbers leave no room for the underscore.
    std::string stem = "Pop_Chir_MagD_";
    // With domain 12 of phase 12 the long stem gives 14 + 2 + 5 = 21 characters, the short one 20.
    // If only one of the two numbers has two digits, the long stem still fits.
    if (stem.size() + num(idom).size() + phase_suffix(iph).size() > name_len) stem = "Pop_ChirMagD_";
    name = compose({stem, num(idom), phase_suffix(iph)});
  } else {
    name = compose({"PMagD_unknown", num(idom), phase_suffix(iph)});
  }
}

// ---------------------------------------------------------------- NAMPAR

void get_nampar(int n) {
  // NAMPAR holds MaxPARAM names: numbers beyond it have no entry to fill.
  n = std::min(n, NAMPAR.ubound(1));
  if (n <= 0) return;
  std::vector<char> named(static_cast<std::size_t>(n) + 1, 0);
  auto take = [&](int m, auto&& build) {
    // Number 0 marks a slot that is not refined. When several slots share a parameter, the first
    // one visited names it, so the order of the loops below decides the result.
    if (m < 1 || m > n || named[m]) return;
    std::string s;
    build(s);
    NAMPAR(m) = s;
    named[m] = 1;
  };
  int offset = 0;
  for (int iph = 1; iph <= NPHASE; ++iph) {
    const bool raw = tessival_codes::detail::rigid_body_phase(iph);
    for (int i = offset + 1; i <= offset + NATOM(iph); ++i)
      for (int j = 1; j <= NAT_P; ++j) {
        // Rigid-body phases take the number from the codeword even after the codes are split; the
        // other phases go through slot_number.
        const int m = raw ? tessival_codes::code_number(A(i, j)) : slot_number(LP(i, j), A(i, j));
        take(m, [&](std::string& s) { get_namepar_xl(i, j, iph, s); });
      }
    // Atoms of all phases lie in one list, so the offset must advance after each phase, or the
    // next phase would name this phase's atoms.
    offset += NATOM(iph);
    for (int k = 1; k <= NVK(iph); ++k)
      for (int j = 1; j <= 3; ++j)
        take(slot_number(LVK(iph, k, j), AVK(iph, k, j)), [&](std::string& s) { get_namepar_propg(iph, k, j, s); });
    if (MagDom_set(iph) != 0) {
      const magdom_set_type& d = MagDom(MagDom_set(iph));
      for (int idom = 1; idom <= d.nd; ++idom)
        for (int j = 1; j <= 2; ++j) {
          const int m = code_splitted ? static_cast<int>(d.lpop(j, idom)) : tessival_codes::code_number(d.cpop(j, idom));
          take(m, [&](std::string& s) { get_name_magdom(iph, j, idom, s); });
        }
    }
  }
  for (int ipat = 1; ipat <= N_PATT; ++ipat) {
    for (int iph = 1; iph <= NPHASE; ++iph)
      for (int j = 1; j <= MPAR; ++j)
        take(slot_number(LPAR(iph, j, ipat), APAR(iph, j, ipat)),
             [&](std::string& s) { get_namepar_par(iph, j, ipat, s); });
    for (int k = 1; k <= NGL; ++k)
      take(slot_number(LGLB(k, ipat), AGLB(k, ipat)), [&](std::string& s) { get_namepar_glb(k, ipat, s); });
  }
}

// ---------------------------------------------------------------- name list

namespace {

int background_slots(int nbckgd) {
  // A count of 2 or more is used directly. Values not listed below, such as 1, add no background
  // slots and leave the 12 fixed global ones.
  if (nbckgd >= 2) return nbckgd;
  switch (nbckgd) {
    case 0: return 6;
    case -1: return 18;
    case -3: case -4: return 12;
    default: return 0;
  }
}

int atom_slots(int nt, int jbt, int previous) {
  switch (nt) {
    // The limits follow the slot layout in atom_stem: 15 reaches the RGB stems, 18 the last bet
    // stem, and 32 adds FF1 to FF14. An unlisted type repeats the count of the atom before it,
    // which is 0 at the very start and carries over from one phase to the next.
    case 0: return std::abs(jbt) == 4 ? 15 : 5;
    case 1: return 12;
    case 2: case 3: return 18;
    case 4: case 5: return 32;
    default: return previous;
  }
}

}  // namespace

void get_namelist(int& count) {
  count = 0;
  // The size is worked out from per-atom and per-phase allowances, not by counting names. Entries
  // past count are therefore not filled, and readers must stop at count instead of the list's
  // size.
  long long size = 0;
  if (ICRYG < 1)
    for (int ip = 1; ip <= N_PATT; ++ip) size += background_slots(NBCKGD(ip)) + 12;
  int natoms = 0;
  for (int iph = 1; iph <= NPHASE; ++iph) natoms += NATOM(iph);
  size += 32LL * natoms;
  for (int iph = 1; iph <= NPHASE; ++iph) size += 3LL * (GENK(iph) == "Y" ? NVK(iph) / 2 : NVK(iph));
  size += ICRYG < 1 ? 350LL * NPHASE * N_PATT : 20LL * NPHASE;
  name_list.deallocate();
  if (size <= 0) return;
  name_list.allocate(static_cast<int>(size));
  auto add = [&](const std::string& s) {
    // A full list ends the whole build early, with count equal to the size.
    if (count >= size) return false;
    name_list(++count) = s;
    return true;
  };
  std::string s;
  if (ICRYG < 1)
    for (int ip = 1; ip <= N_PATT; ++ip)
      for (int k = 1; k <= background_slots(NBCKGD(ip)) + 12; ++k) {
        // Slots without a name are added as empty strings too, so a position in the list reflects
        // the loop order.
        get_namepar_glb(k, ip, s);
        if (!add(s)) return;
      }
  int offset = 0, previous = 0;
  for (int iph = 1; iph <= NPHASE; ++iph) {
    for (int i = offset + 1; i <= offset + NATOM(iph); ++i) {
      previous = atom_slots(N_T(i), JBT(iph), previous);
      for (int j = 1; j <= previous; ++j) {
        get_namepar_xl(i, j, iph, s);
        if (!add(s)) return;
      }
    }
    offset += NATOM(iph);
    if (ICRYG < 1)
      for (int k = 1; k <= NVK(iph); ++k)
        for (int j = 1; j <= 3; ++j) {
          get_namepar_propg(iph, k, j, s);
          if (!add(s)) return;
        }
  }
  if (ICRYG < 1) {
    for (int ip = 1; ip <= N_PATT; ++ip)
      for (int iph = 1; iph <= NPHASE; ++iph)
        for (int j = 1; j <= MPAR; ++j) {
          get_namepar_par(iph, j, ip, s);
          if (!add(s)) return;
        }
  } else {
    for (int iph = 1; iph <= NPHASE; ++iph)
      for (int j = 1; j <= 19; ++j) {
        get_namepar_par(iph, j, 1, s);
        if (!add(s)) return;
      }
  }
}

// ---------------------------------------------------------------- from a name to its slot

void get_indices_from_name(std::string_view name, crystlib::farray<int, 1>& idx, int& ier) {
  if (idx.size() < 6) idx.allocate(6);
  for (int k = 1; k <= 6; ++k) idx(k) = 0;
  // Failure is set first, so every early return below reports an unrecognised name with six zeros.
  ier = 1;
  const std::string upper = sutil::u_case(crystlib::trim(name));
  // The final comparison ignores case, but the markers and the Kx, Ky, Kz prefixes are searched in
  // the text as typed: "ZERO_pat1" is found, "zero_PAT1" is not.
  const std::string text = crystlib::trim(name);
  const auto ppat = text.rfind("_pat");
  // The last marker is taken because an atom label may itself contain "_ph". When a pattern is
  // present, the search starts at "_pat" and goes backwards.
  const auto pph = ppat == std::string::npos ? text.rfind("_ph") : text.rfind("_ph", ppat);
  std::string built;
  int kind = 0, iph = 0, ipat = 0;
  if (ppat == std::string::npos) {
    // Without a pattern suffix the name belongs to a propagation vector or an atom. Magnetic
    // domain names have no kind of their own here.
    kind = (text.rfind("Kx", 0) == 0 || text.rfind("Ky", 0) == 0 || text.rfind("Kz", 0) == 0) ? 4 : 2;
    if (pph == std::string::npos || !read_int(std::string_view(text).substr(pph + 3), iph)) return;
  } else {
    if (!read_int(std::string_view(text).substr(ppat + 4), ipat) || ipat < 1 || ipat > NPATT) return;
    kind = pph == std::string::npos ? 1 : 3;
    if (kind == 3 && !read_int(std::string_view(text).substr(pph + 3, ppat - pph - 3), iph)) return;
  }
  // Must come before the lookups, which use iph as an array index.
  if (kind != 1 && (iph < 1 || iph > NPHT)) return;
  int slot = 0, atom = 0, vector = 0;
  switch (kind) {
    case 1:
      for (int k = 1; k <= NGL && slot == 0; ++k) {
        get_namepar_glb(k, ipat, built);
        if (same_name(built, upper)) slot = k;
      }
      break;
    case 2: {
      int offset = 0;
      for (int p = 1; p < iph; ++p) offset += NATOM(p);
      for (int i = offset + 1; i <= offset + NATOM(iph) && slot == 0; ++i) {
        const std::string label = crystlib::rtrim(ATEXT(i));
        // Skips atoms whose label does not occur in the name, sparing NAT_P name builds for each.
        // The label must be typed in its own case.
        if (label.empty() || text.find(label) == std::string::npos) continue;
        for (int j = 1; j <= NAT_P && slot == 0; ++j) {
          get_namepar_xl(i, j, iph, built);
          // If two atoms of the phase have the same label, the first one is returned.
          if (same_name(built, upper)) slot = j, atom = i;
        }
      }
      break;
    }
    case 3:
      for (int j = 1; j <= MPAR && slot == 0; ++j) {
        get_namepar_par(iph, j, ipat, built);
        if (same_name(built, upper)) slot = j;
      }
      break;
    case 4: {
      const auto us = text.find('_');
      // For "Kx_2_ph1" the underscore is at 2 and the phase marker at 4, leaving "2". Requiring us
      // < pph rejects "Kx_ph1", where both are the same underscore.
      if (us == std::string::npos || us >= pph || !read_int(std::string_view(text).substr(us + 1, pph - us - 1), vector) ||
          vector < 1 || vector > N_EQ)
        return;
      get_namepar_propg(iph, vector, text[1] == 'x' ? 1 : text[1] == 'y' ? 2 : 3, built);
      // Comparing with the rebuilt name rejects spellings that parse but are not canonical, such
      // as "Kx_01_ph1".
      if (same_name(built, upper)) slot = text[1] == 'x' ? 1 : text[1] == 'y' ? 2 : 3;
      break;
    }
    default:
      break;
  }
  if (slot == 0) return;
  idx(1) = kind;
  idx(2) = slot;
  idx(3) = atom;
  idx(4) = vector;
  idx(5) = kind == 1 ? 0 : iph;
  idx(6) = (kind == 1 || kind == 3) ? ipat : 0;
  ier = 0;
}

}  // namespace engine::tessival_names_mod
