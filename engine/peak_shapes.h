// The peak shapes (profile numbers Npr) the engine computes: one row a
// number, with the name the listing gives it and the traits the reader, the
// listings and the calculation ask of a shape. Every site that treats shapes
// apart asks the row (`traits(npr)`) rather than testing numbers, so a new
// shape is a new row here plus its calculation.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace engine::peak_shapes {

// The derivative families the refinement gives the profile parameters of a
// shape (`build_families` in fcal1_cw.cpp).
enum class derivative_family : unsigned char {
  general,        // one width H, the shape's own mixing items
  tch_axial,      // Gaussian and Lorentzian widths apart, axial divergence
  voigt_axial,    // one width and mixing, axial divergence
  time_of_flight  // summed by the time-of-flight cycle
};

// The lines the listing gives under a shape's name: its formula.
namespace formula {
inline constexpr const char* tripled[] = {"      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) ",
                                          "          D = Shp1*tan(theta)      ",
                                          "      pV(x) = ETA*L(x)+(1-ETA)*G(x)"};
inline constexpr const char* linear_eta[] = {"                 X-parameter correspond to: ETA=ETA0+X*2theta",
                                             "                       pV(x)= ETA*L(x)+(1-ETA)*G(x)"};
inline constexpr const char* pearson[] = {"                 X and Y parameters correspond to:",
                                          "                m=m0+100*X/2theta+10000*Y/2theta**2 "};
inline constexpr const char* back_to_back[] = {"    Decay double Exponential convoluted with pseudo-Voigt:",
                                               "    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  ",
                                               "                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  "};
inline constexpr const char* split[] = {"    For x<=0 eta and FWHM (H) are different than for x>0",
                                        "     x<=0    pV(x)= {ETAl*L(x,Hl)+(1-ETAl)*G(x,Hl)}/(N/4)",
                                        "     x>0     pV(x)= {ETAr*L(x,Hr)+(1-ETAr)*G(x,Hr)}/(N/4)",
                                        "   L(x,H)=1/{1+4*(x/H)^2};  G(x,H)= exp{-4Ln2*(x/H)^2}",
                                        "   N ={Hl*((pi-a)*ETAl+a)+Hr*((pi-a)*ETAr+a)}; a=sqrt(pi/Ln2)"};
inline constexpr const char* ikeda_carpenter[] = {"    Ikeda-Carpenter function convoluted with pseudo-Voigt:",
                                                  "    Omega(DT) =  (1+delta(t)*R) <*> TCH-Pseudo-Voigt  "};
}  // namespace formula

struct peak_shape {
  int npr;
  const char* listing_name;  // nullptr: the listing names the number only
  bool time_of_flight;       // a shape of time-of-flight patterns (others become 9 there)
  bool axial_divergence;     // convolved with the axial divergence (S_L, D_L in items 41, 42)
  bool tch_widths;           // Gaussian and Lorentzian widths apart (X, Y Lorentzian)
  bool lorentzian_x;         // item 15 (X) is a Lorentzian width kept positive
  bool linear_eta;           // mixing eta = Eta0 + X * 2theta (items 17, 15)
  bool mixing_items;         // the scale line's shape items 17 (and 15, 16) are refined
  bool pearson_m;            // a Pearson VII exponent m (items 17, 15, 16)
  bool split;                // two halves: right widths 46 to 48, right mixing 49, 50
  bool tripled;              // three peaks, further shape items 41, 42
  bool numerical;            // the shape is read from the user's file
  bool single_pseudo_voigt;  // one pseudo-Voigt peak (the reduced summation paths)
  bool items_41_42_read;     // the control file carries items 41, 42 after the widths
  bool items_41_42_listed;   // the listings give items 41, 42
  bool size_strain_models;   // the Lorentzian strain coefficient and size models apply
  bool separate_widths;      // Gaussian and Lorentzian widths listed per reflection
  bool tof_two_stage;        // two-stage (epithermal/thermal) time-of-flight form
  bool tof_kappa;            // time-of-flight form with kappa in item 37
  bool no_shape_items;       // no shape items on the scale line (their codes cleared)
  bool reflection_widths;    // the reflection rows carry the widths and mixing (sorted with them)
  bool energy_dispersive;    // computed for energy-dispersive patterns
  derivative_family family;
  std::span<const char* const> listing_formula;  // the listing's lines under the name (then the
                                                 // axial-divergence text where the shape has it)
};

// clang-format off
inline constexpr peak_shape shapes[] = {
    //  npr name                                                       tof    axial  tch    lorX   linEta mixIt  pearM  split  trip   num    pv1    41rd   41ls   sizeS  sepW   tof2   kappa  noItm  rWid   edisp  family  formula
    {0,  nullptr,                                                      false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, true,  false, true,  derivative_family::general, {}},
    {1,  nullptr,                                                      false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, true,  false, true,  derivative_family::general, {}},
    {2,  nullptr,                                                      false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, true,  false, true,  derivative_family::general, {}},
    {3,  nullptr,                                                      false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, false, true,  false, true,  derivative_family::general, {}},
    {4,  "Tripled pseudo-Voigt function (ETA unique)",                 false, false, false, true,  false, true,  false, false, true,  false, false, true,  true,  false, false, false, false, false, false, false, derivative_family::general, formula::tripled},
    {5,  "Pseudo-Voigt function (ETA variable)",                       false, false, false, false, true,  true,  false, false, false, false, true,  false, false, false, false, false, false, false, false, true,  derivative_family::general, formula::linear_eta},
    {6,  "Normalized Pearson VII (m exponent variable)",               false, false, false, false, false, true,  true,  false, false, false, false, false, false, false, false, false, false, false, false, false, derivative_family::general, formula::pearson},
    {7,  "T-C-H Pseudo-Voigt function ",                               false, true,  true,  true,  false, false, false, false, false, false, true,  false, true,  true,  true,  false, false, false, true,  true,  derivative_family::tch_axial, {}},
    {8,  "Numerical profile provided by user in file GLOBAL.SHP",      false, false, false, false, false, false, false, false, false, true,  false, true,  true,  true,  false, false, false, false, true,  false, derivative_family::general, {}},
    {9,  "T.O.F Profile Function #1 ",                                 true,  false, false, false, false, false, false, false, false, false, false, true,  true,  true,  true,  false, false, false, true,  false, derivative_family::time_of_flight, formula::back_to_back},
    {10, "T.O.F Profile Function #1 ",                                 true,  false, false, false, false, false, false, false, false, false, false, true,  true,  true,  true,  true,  false, false, true,  false, derivative_family::time_of_flight, formula::back_to_back},
    {11, "Split pseudo-Voigt function ",                               false, false, false, false, true,  true,  false, true,  false, false, false, true,  true,  true,  false, false, false, false, true,  false, derivative_family::general, formula::split},
    {12, "Pseudo-Voigt function (ETA variable)",                       false, true,  false, false, true,  true,  false, false, false, false, true,  true,  true,  true,  false, false, false, false, true,  false, derivative_family::voigt_axial, formula::linear_eta},
    {13, "T.O.F Profile Function #3 ",                                 true,  false, false, false, false, false, false, false, false, false, false, true,  true,  true,  true,  false, true,  false, true,  false, derivative_family::time_of_flight, formula::ikeda_carpenter},
};
// clang-format on

inline constexpr std::size_t n_shapes = std::span(shapes).size();

constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < n_shapes; ++i)
    if (shapes[i].npr != static_cast<int>(i)) return false;
  return true;
}
static_assert(rows_in_order(), "the row of profile number k is shapes[k]");

// The row a number outside the table answers: no trait.
inline constexpr peak_shape unknown_shape{-1,    nullptr, false, false, false, false, false, false, false, false, false,
                                          false, false,   false, false, false, false, false, false, false,
                                          false, false,   derivative_family::general, {}};

// The row of a profile number, nullptr for a number the engine does not compute.
constexpr const peak_shape* find(int npr) {
  return npr >= 0 && static_cast<std::size_t>(npr) < n_shapes ? &shapes[npr] : nullptr;
}

// The traits of a profile number (those of no shape for a number outside the table).
constexpr const peak_shape& traits(int npr) {
  const peak_shape* s = find(npr);
  return s != nullptr ? *s : unknown_shape;
}

// The profile numbers as a refusal names them.
inline std::string allowed_text() {
  return std::to_string(shapes[0].npr) + " to " + std::to_string(std::span(shapes).back().npr);
}

}  // namespace engine::peak_shapes
