// Propagation vectors of a phase in the first listing, the vectors that are
// equivalent to their opposite, and the distance, angle and magnetic-moment
// constraints with the operation applied to the constrained atoms.
#include <cmath>
#include <string>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_math_gen_basic.h"
#include "engine/afpd_par.h"
#include "engine/fwrite_out.h"
#include "engine/fwrite_out_ph.h"

namespace engine::write_out_mod {

using namespace engine::tessival_params;
namespace ff = crystlib::fortran_format;
using detail::both;
using detail::put;

namespace {

// Rotation text of a constraint's operator code: cubic for |s| <= 24,
// hexagonal above, the product with the inversion for negative codes.
std::string operator_text(int s) {
  // Codes run from 1 to 24 for the cubic table and from 25 up for the hexagonal one. A negative
  // cubic code is moved on by 24 entries and a negative hexagonal one by 12, so -5 looks up cubic
  // entry 29, 25 looks up hexagonal entry 1 and -25 hexagonal entry 13.
  const int a = std::abs(s);
  if (a <= 24) return rotation_part_text(s > 0 ? a : a + 24, false);
  return rotation_part_text(s > 0 ? a - 24 : a - 24 + 12, true);
}

void operator_line(int code, float t1, float t2, float t3) {
  put(lun_out, "(a,i2,a,a14,a,3f8.4,a)", {"     (", code, ") ", operator_text(code), " + {", t1, t2, t3, "}"});
}

}  // namespace

void write_phase_kvectors(int n) {
  // The loops below list and flag at most N_EQ vectors, while the count printed in the listing is
  // the full NVK(n).
  const int nvk = std::min(NVK(n), N_EQ);
  const bool augmented = GENK(n) == "Y";
  if (!augmented) {
    put(lun_out, "(/,a,i3)", {" => Number of propagation vectors [K] = ", NVK(n)});
  } else {
    put(lun_out, "(/,a,/)", {" => The list of [K] vectors has been augmented with [-K]"});
    put(lun_out, "(/,a,i3)", {" => Number of propagation vectors [K]+[-K] = ", NVK(n)});
  }
  for (int v = 1; v <= nvk; ++v) {
    put(lun_out, "(a,i3,3f8.4)", {" => Vector [K]: ", v, PVK(n, v, 1), PVK(n, v, 2), PVK(n, v, 3)});
    put(lun_out, "(a,i3,3f8.2)", {"          Code: ", v, AVK(n, v, 1), AVK(n, v, 2), AVK(n, v, 3)});
  }
  for (int v = 1; v <= nvk; ++v) {
    // The flag starts at its answer and the component loop can just clear it. K and -K differ by
    // 2K, so each doubled component is tested: (0.5, 0, 0) gives (1, 0, 0) and keeps 1, while 0.25
    // gives 0.5 and clears it. In an augmented list the flag starts at 0 and stays there, as -K is
    // already an entry of its own.
    int eq = augmented ? 0 : 1;
    for (int c = 1; c <= 3; ++c)
      if (!crystlib::math_gen::zbelongn(2.0f * PVK(n, v, c))) eq = 0;
    // The vector index comes first here and the phase second, the reverse of PVK and AVK.
    k_equiv_minus_k(v, n) = eq;
  }
  const int nd = std::min(NDIC(n), NCONST);
  if (nd > 0) {
    put(lun_out, "(/,a,i3,/)", {" => Constraints on distances for phase", n});
    put(lun_sum, "(a,i3)", {" => Constraints on distances for phase", n});
    for (int d = 1; d <= nd; ++d) {
      // The text is built once so that the listing and the summary carry the same line. The
      // operation goes to the listing alone, which is why the summary ends with a pointer to the
      // output file.
      const std::string line = ff::write("(a,a4,a,a4,a,f9.5,a,f9.5)",
                                         {"    Distance between ", CATOD(1, n, d), " and ", CATOD(2, n, d), " is ",
                                          DIO(n, d), " with standard error: ", SDIO(n, d)});
      put(lun_out, "(a)", {line});
      put(lun_out, "(a)", {" -> The following operation will be applied to the second atom:"});
      put(lun_out, "(a)", {"    ITnum  Rotation part       Associated Translation"});
      operator_line(ISYMC(n, d), TRANSL(1, n, d), TRANSL(2, n, d), TRANSL(3, n, d));
      put(lun_sum, "(a)", {line});
    }
    put(lun_sum, "(a)", {"    (See output file *.OUT for symmetry details)"});
  }
  const int na = std::min(NANGC(n), NCONST);
  if (na > 0) {
    put(lun_out, "(/,a,i3,/)", {" => Constraints on angles for phase", n});
    put(lun_sum, "(a,i3)", {" => Constraints on angles for phase", n});
    for (int a = 1; a <= na; ++a) {
      // As for distances, one string serves both units, here with three atom labels.
      const std::string line =
          ff::write("(a,a4,a,a4,a,a4,a,f9.5,a,f9.5)", {"    Angle between atoms ", CATOA(1, n, a), ", ", CATOA(2, n, a),
                                                       " and ", CATOA(3, n, a), " is ", ANGL(n, a),
                                                       " with standard error: ", SCANG(n, a)});
      put(lun_out, "(a)", {line});
      put(lun_out, "(a)", {" -> The following operation will be applied to the second and third atoms:"});
      put(lun_out, "(a)", {"    ITnum  Rotation part       Associated Translation"});
      // The first atom stays where it is, so an angle carries two operations. TRANSLA holds both
      // translations in one column: entries 1 to 3 belong to the second atom, 4 to 6 to the third.
      operator_line(ISYMCA(1, n, a), TRANSLA(1, n, a), TRANSLA(2, n, a), TRANSLA(3, n, a));
      operator_line(ISYMCA(2, n, a), TRANSLA(4, n, a), TRANSLA(5, n, a), TRANSLA(6, n, a));
      put(lun_sum, "(a)", {line});
    }
    put(lun_sum, "(a)", {"    (See output file *.OUT for symmetry details)"});
  }
  // A moment constraint names a single atom, so no operation is listed with it.
  const int nm = std::min(NMAGC(n), NCONST);
  if (nm > 0) {
    put(lun_out, "(/,a,i3,/)", {" => Constraints on magnetic moments for phase", n});
    put(lun_sum, "(a,i3)", {" => Constraints on magnetic moments for phase", n});
    for (int m = 1; m <= nm; ++m)
      both("(a,a2,a,f8.3,a,f8.5,/)",
           {"    Moment of ", CMATOM(n, m), " is ", SMO(n, m), " with standard error: ", SSMO(n, m)});
  }
}

}  // namespace engine::write_out_mod
