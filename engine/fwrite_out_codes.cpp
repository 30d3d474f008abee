// The codewords of the profile parameters of a phase in the first listing:
// per pattern the phase contributes to, the codes of its profile slots in the
// layout of constant-wavelength or time-of-flight data, or of its scale
// factors, domain fractions and extinction parameters for integrated data;
// then the codes of the phase's strain, size and further parameters.
#include <cstdlib>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "crystlib/units.h"
#include "engine/fwrite_out.h"
#include "engine/peak_shapes.h"

namespace engine::write_out_mod {

namespace ff = crystlib::fortran_format;
using namespace tessival_params;
using namespace detail;

namespace {

// n consecutive slots of a phase in a pattern (the phase is the first index
// of the model's arrays, so the slots are not contiguous).
std::vector<float> slots(const rarray<3>& a, int ph, int first, int n, int p) {
  // The slots first to first + n - 1 are copied in order, so a group can go to the writer as one
  // contiguous span. The caller keeps that range inside the array.
  std::vector<float> v;
  for (int j = first; j < first + n; ++j) v.push_back(a(ph, j, p));
  return v;
}

// Slot of scale factor i (1..24) of integrated data; domain fraction i sits
// in the slot of scale factor i + 1.
int scale_slot(int i) {
  // The scale factors share their row of slots with the cell parameters (6 to 11) and the
  // extinction parameters (13 to 19), so the numbering jumps over both. Factor 6 goes to slot 12,
  // factor 7 to 20, factor 21 to 34, and factors 22 to 24 go to 36 to 38, passing over 35.
  if (i <= 5) return i;
  if (i == 6) return 12;
  if (i <= 21) return i + 13;
  return i + 14;
}

// The Laue class of a strain model of the S_HKL kind.
std::string laue_text(int m) {
  static const char* const t[14] = {" -1  ", " 2/m ", " mmm ", " 4/m ", "4/mmm", " -3 R", "-3m R",
                                    " -3  ", " -3m1", " -31m", " 6/m ", "6/mmm", " m3  ", " m3m "};
  // The sign is dropped for the text: 2 and -2 have different strain terms in shkl_rows but both
  // read 2/m. A number outside 1 to 14 gives five blanks, the width of the table entries.
  m = std::abs(m);
  return m >= 1 && m <= 14 ? t[m - 1] : "     ";
}

void write_integrated_codes(int ph, int p) {
  auto c = [&](int slot) { return APAR(ph, slot, p); };
  const int nd = N_domains(ph);
  if (nd == 0) {
    lst("(/,A)", {" ==> CODEWORDS FOR Scale and Extinction PARAMETERS:"});
    static const char* const heads[4] = {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
                                         " => Scale factors (13:18): ", " => Scale factors (19:24): "};
    for (int g = 0; g < 4; ++g) {
      // The first row is printed whatever NUM_SCALE holds; a later row needs at least one factor
      // in it. With 8 factors the rows 1-6 and 7-12 appear, the second with all six codes, and the
      // loop ends at g = 2 because 8 <= 12.
      if (g > 0 && NUM_SCALE(ph) <= 6 * g) break;
      std::vector<ff::out_item> items{heads[g]};
      for (int i = 6 * g + 1; i <= 6 * g + 6; ++i) items.emplace_back(c(scale_slot(i)));
      ff::write_unit(7, "(/,A,6F8.3)", items);
    }
  } else {
    lst("(/,A)", {" ==> CODEWORDS FOR Scale, Domain Fractons and Extinction PARAMETERS:"});
    lst("(/,A,F8.3)", {" => Scale factor : ", c(1)});
    // Fraction i uses the slot of scale factor i + 1, and scale_slot is laid out for 24 factors.
    // With 24 domains the last listed fraction is number 23, in slot 38; beyond that the fraction
    // rows are left out.
    if (nd <= 24) {
      auto fractions = [&](const char* fmt, const char* head, int from, int to) {
        std::vector<ff::out_item> items{head};
        for (int i = from; i <= to; ++i) items.emplace_back(c(scale_slot(i + 1)));
        ff::write_unit(7, fmt, items);
      };
      if (nd <= 6) {
        fractions("(/,A,5F8.3)", " => Domain Fractions ( 1: 5): ", 1, nd - 1);
      } else {
        fractions("(/,A,6F8.3)", " => Domain Fractions ( 1: 6): ", 1, 6);
        static const char* const heads[3] = {
            "                     ( 7:12): ", "                     (13:18): ", "                     (19:24): "};
        // The last row is cut at nd - 1, since one fraction fewer than the domains is listed. With
        // nd = 9, the row above holds fractions 1 to 6 and this loop adds 7 and 8.
        for (int g = 1; g <= 3 && nd > 6 * g; ++g)
          fractions("(A,6F8.3)", heads[g - 1], 6 * g + 1, std::min(6 * g + 6, nd - 1));
      }
    }
  }
  // Slots 13 to 19 hold extinction codes only in this layout; write_profile_codes reads the same
  // slots as preferred orientation, asymmetry, widths and strain.
  const std::vector<float> ext = slots(APAR, ph, 13, 7, p);
  lst("(/,A,7F8.3,/)", {" => Extinction parameters: ", std::span<const float>(ext)});
}

void write_profile_codes(int ph, int p) {
  auto c = [&](int slot) { return APAR(ph, slot, p); };
  lst("(/,A,I3)", {" ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#", p});
  // The traits of the profile function decide which extra rows follow the common block, whichever
  // of the two layouts is used.
  const peak_shapes::peak_shape& shape = peak_shapes::traits(NPRO(ph, p));
  if (IXUNIT(p) == 1) {
    const std::vector<float> cell = slots(APAR, ph, 6, 6, p);
    // The values are matched to the format by position alone, so the list must keep the order of
    // the headings. The slot numbers are not in sequence: the Lorentzian widths come from 46 to
    // 48, and the last peak shape codes from 35 to 37.
    lst("(/,' => Codeword - Overall scale factor: ',G12.6,/,' => Codeword  - T.O.F. Extinction parameter: ',F8.4,/,"
        "' => Codeword  - Overall temperature factor: ',F12.5,/,"
        "' => Codewords - T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ',3F12.5,/,"
        "' => Codewords - T.O.F. <Unused> Xt,Yt parameters: ',2F12.4,/,"
        "' => Codewords - T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ',2F12.5,/,"
        "' => Codewords - T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ',3F12.5,/,"
        "' => Codewords - T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ',2F12.5,/,"
        "' => Codewords - Direct cell parameters: ',6F9.4,/,' => Codewords - Preferred orientation parameters: "
        "',2F8.4,/,"
        "' => Codewords - T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: ',4F12.5,/,"
        "' => Codewords - Strain parameters s2,s1,s0: ',3F12.5,/)",
        {c(1),  c(17), c(2),  c(3),  c(4),  c(5),  c(15), c(16),
         c(34), c(51), c(46), c(47), c(48), c(49), c(50), std::span<const float>(cell),
         c(12), c(13), c(14), c(35), c(36), c(37), c(18), c(19),
         c(20)});
    if (shape.tof_two_stage)
      lst("(A,4F10.4)", {" => Codewords - Thermal alpha0t,beta0t,alpha1t,beta1t (two-stage formulation): ", c(60),
                         c(61), c(62), c(63)});
  } else {
    const std::vector<float> cell = slots(APAR, ph, 6, 6, p);
    // With a non-zero ISTR the three strain codes print as 0 here. For an ISTR other than 2,
    // write_model_codes lists the slots from 18 on as generalized strain parameters.
    const bool gen = ISTR(ph) != 0;
    lst("(/,' => Overall scale factor: ',F8.3,/,' => ETA (p-Voigt) OR M (Pearson VII): ',F8.3,/,"
        "' => Overall temperature factor: ',F8.3,/,' => Halfwidth U,V,W: ',3F8.3,/,' => X and Y parameters: ',2F8.3,/,"
        "' => Direct cell parameters: ',6F8.3,/,' => Preferred orientation parameters: ',2F8.3,/,"
        "' => Asymmetry parameters     : ',4F8.3,/,' => Strain parameters        : ',3F8.3,/,"
        "' => Size   parameters        : ',2F8.3)",
        {c(1),
         c(17),
         c(2),
         c(3),
         c(4),
         c(5),
         c(15),
         c(16),
         std::span<const float>(cell),
         c(12),
         c(13),
         c(14),
         c(35),
         c(36),
         c(37),
         gen ? 0.0f : c(18),
         gen ? 0.0f : c(19),
         gen ? 0.0f : c(20),
         c(34),
         c(51)});
  }
  if (IUVW(p) == 1) lst("(A,3F8.3)", {" => CU2,CV2,CW2 for lambda(2) :", c(43), c(44), c(45)});
  // Slots 46 to 50 are the right-hand widths and shape here, while the time-of-flight block names
  // the same slots as Lorentzian widths, strain and size.
  if (shape.split) {
    lst("(A,3F8.3)", {" => Split pV right halfwidth parameters CUr,CVr,CWr: ", c(46), c(47), c(48)});
    lst("(A,2F8.3)", {" => Split pV right CEtaR0 and CXr parameters: ", c(49), c(50)});
    lst("(A,2F8.3)", {" => Left and right CPar (FWHM~Par/TanT):", c(41), c(42)});
  }
  if (shape.tripled) lst("(A,2F8.3)", {" => Further shape parameters :", c(41), c(42)});
}

// The strain model rows of the S_HKL codes: heading, first value slot
// offset, count and layout.
struct shkl_row {
  const char* heading;
  // first counts from 1 and is added to 17 to give the slot. The triclinic rows end at 11 + 5 - 1
  // = 15, hence slot 32, just below slot 33 of the Lorentzian strain coefficient.
  int first, count;
  const char* fmt;
};

// Picks the strain terms by signed Laue number. The repeat count in each layout equals count, so
// the values fill one record and their codes the next; changing one without the other would mix
// them.
std::vector<shkl_row> shkl_rows(int m) {
  switch (m) {
    case 1:
      return {{"    S_400         S_040         S_004         S_220         S_202", 1, 5, "(5F14.5,/,5F14.5)"},
              {"    S_022         S_211         S_121         S_112         S_301", 6, 5, "(5F14.5,/,5F14.5)"},
              {"    S_301         S_130         S_103         S_013         S_031", 11, 5, "(5F14.5,/,5F14.5)"}};
    case 2:
      // Terms with even K, for the b axis as the unique axis.
      return {{"    S_400         S_040         S_004         S_220         S_202", 1, 5, "(5F14.5,/,5F14.5)"},
              {"        S_022         S_121         S_301         S_103", 6, 4, "(4F14.5,/,4F14.5)"}};
    case -2:
      // Terms with even L, for the c axis as the unique axis.
      return {{"        S_400         S_040         S_004         S_220         S_202", 1, 5, "(5F14.5,/,5F14.5)"},
              {"        S_022         S_112         S_310         S_130", 6, 4, "(4F14.5,/,4F14.5)"}};
    case 3:
      return {
          {"       S_400        S_040        S_004        S_220        S_202        S_022", 1, 6, "(6F13.4,/,6F13.4)"}};
    case 4:
    case 5:
      return {{"        S_400         S_004         S_220         S_202", 1, 4, "(4F14.4,/,4F14.4)"}};
    case 6:
    case 7:
      return {{"        S_400         S_004         S_112         S_211", 1, 4, "(4F14.4,/,4F14.4)"}};
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
      return {{"        S_400         S_004         S_112", 1, 3, "(3F14.4,/,3F14.4)"}};
    case 13:
    case 14:
      return {{"        S_400         S_220", 1, 2, "(2F14.4,/,2F14.4)"}};
    // Other numbers give no rows, so the caller prints its heading alone.
    default:
      return {};
  }
}

void write_model_codes(int ph, int p) {
  // Values and codes of n slots, kept alive for the write they go to.
  std::deque<std::vector<float>> keep;
  // Each span points into a vector held by keep. A deque that grows at its end leaves earlier
  // elements in place, so the value and code spans built for one write both stay valid.
  auto v = [&](int slot, int n) { return std::span<const float>(keep.emplace_back(slots(PAR, ph, slot, n, p))); };
  auto c = [&](int slot, int n) { return std::span<const float>(keep.emplace_back(slots(APAR, ph, slot, n, p))); };
  const int sm = ISMO(ph), str = ISTR(ph);
  if (sm > 8) lst("(A,/,5G14.5,/,5G14.5)", {" => Additional strain parameters and codes: ", v(21, 5), c(21, 5)});
  if (IFURT(ph) != 0) {
    lst("(/,/,A,/,/)", {" => TLS parameters : "});
    // The bound keeps 97 + k within the MPAR slots of a phase. With IFURT = 3 the rows come from
    // slots 98 to 100.
    for (int k = 1; k <= std::min(IFURT(ph), MPAR - 97); ++k)
      lst("(1(2X,A,F12.4,F12.4))",
          {ff::out_item::text(NAMEF(ph, k), len_NAMEF), PAR(ph, 97 + k, p), APAR(ph, 97 + k, p)});
    lst("(A,/)", {"  "});
  }
  // ISTR selects the blocks: 1 gives strain only, 2 gives size only, and 3 passes both this test
  // and the one for size below.
  if (str != 0 && str != 2) {
    if (sm == 0) {
      lst("(/,/,A,/,/)", {" => Generalized Strain parameters and codes"});
      lst("(5G14.5,/,5F14.5)", {v(18, 5), c(18, 5)});
      lst("(5G14.5,/,5F14.5)", {v(23, 5), c(23, 5)});
    } else {
      lst("(/,/,A,A)", {" => Generalized S_HKL Strain parameters and codes for Laue Class ", laue_text(sm)});
      for (const shkl_row& r : shkl_rows(sm)) {
        line(r.heading);
        // For Laue number 3, the single row reads slots 18 to 23, first from PAR for the values
        // and then from APAR for the codes.
        lst(r.fmt, {v(17 + r.first, r.count), c(17 + r.first, r.count)});
      }
    }
  }
  if (str >= 2) {
    lst("(/,/,A,/,/)", {" => Generalized Size parameters and codes"});
    lst("(6G12.4,/,6F12.4)", {v(51, 6), c(51, 6)});
  }
  if (sm != 0 && peak_shapes::traits(NPRO(ph, p)).size_strain_models) {
    line(" =>  Lorentzian strain coeff.+ code ");
    lst("(2F14.5)", {PAR(ph, 33, p), APAR(ph, 33, p)});
  }
}

}  // namespace

void print_codesprof(int ph) {
  for (int p = 1; p <= N_PATT; ++p) {
    if (JCONTR(ph, p) != 1) continue;
    // Integrated data have no profile to describe, so either the phase's own setting or the run
    // mode switches the layout. The model codes below follow in both cases.
    if (std::abs(IRF(ph, p)) == 4 || ICRYG == 4)
      write_integrated_codes(ph, p);
    else
      write_profile_codes(ph, p);
    write_model_codes(ph, p);
  }
}

}  // namespace engine::write_out_mod
