// Finite-value and range checks of the engine's input readers. A number that
// reads as Inf or NaN (written so, or beyond the range of its field's type,
// such as 1e39 or 1d300 in a single-precision field) is refused by every
// reader of the control file, the patterns and the resolution file, so that
// nothing non-finite reaches the model, the listing or a rewritten control
// file. A finite number beyond what its quantity can physically be (an
// intensity of 1e38, a detector angle below zero) is refused the same way,
// where it is read, before it overflows a calculation or an output field.
#pragma once

#include <cmath>
#include <complex>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "crystlib/fortran_format.h"

namespace engine::finite_input {

// Number (1-based, counting array elements one by one) of the first item that
// holds a non-finite real or the integer -2147483648 (the one value of its
// field whose negation or magnitude no integer holds), or 0 when there is
// none.
inline int first_nonfinite(std::span<const crystlib::fortran_format::in_item> items) {
  int k = 0, bad = 0;
  auto one = [&](auto v) {
    ++k;
    if (bad != 0) return;
    using V = std::decay_t<decltype(v)>;
    if constexpr (std::is_floating_point_v<V>) {
      if (!std::isfinite(v)) bad = k;
    } else if constexpr (std::is_same_v<V, int>) {
      if (v == std::numeric_limits<int>::min()) bad = k;
    } else if constexpr (std::is_same_v<V, std::complex<float>> || std::is_same_v<V, std::complex<double>>) {
      if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) bad = k;
    }
  };
  for (const auto& it : items) {
    std::visit(
        [&](const auto& t) {
          using T = std::decay_t<decltype(t)>;
          if constexpr (std::is_pointer_v<T>) {
            one(*t);
          } else {
            for (const auto& v : t) one(v);
          }
        },
        it.get());
  }
  return bad;
}

// The range one kind of input value can have: from low to high, low itself
// left out when above_low is set. The bounds lie far beyond any measured or
// refined value of their quantity and well inside what the calculations and
// the output fields of the run hold.
struct value_range {
  std::string_view quantity;  // as the refusal names it
  double low = 0.0, high = 0.0;
  bool above_low = false;
};

// Whether value lies within r (a NaN lies outside every range).
inline bool within(double value, const value_range& r) {
  return (r.above_low ? value > r.low : value >= r.low) && value <= r.high;
}

// Counts, background levels and their standard deviations (a detector's
// counts, or counts normalised by a monitor): negative values occur after a
// subtraction, a background level may be negative.
inline constexpr value_range intensity_range{"intensity", -1.0e9, 1.0e9};
inline constexpr value_range background_range{"background intensity", -1.0e9, 1.0e9};
inline constexpr value_range sigma_range{"standard deviation of an intensity", 0.0, 1.0e9};
// Structure-factor moduli of integrated data and their standard deviations,
// squared into intensities: the root of an intensity's range.
inline constexpr value_range modulus_range{"structure-factor modulus", -31622.7, 31622.7};
inline constexpr value_range modulus_sigma_range{"standard deviation of a structure-factor modulus", 0.0, 31622.7};
// The scale factor of a phase (or of a twin domain or data set): a negative
// one would give negative Bragg intensities, which no refinement recovers.
inline constexpr value_range scale_range{"scale factor", 0.0, 1.0e9};
// An atom's coordinate: fractional, or Cartesian and spherical (distances in
// angstroms, angles in degrees) for the atoms of rigid bodies.
inline constexpr value_range coordinate_range{"atom coordinate", -1.0e3, 1.0e3};
// A magnetic atom's moment components in Bohr magnetons (no ion carries more
// than some ten), or the angles in degrees of its spherical and cone forms.
inline constexpr value_range moment_range{"magnetic moment component", -1.0e3, 1.0e3};
// The sixth to eighth values of a rigid-body atom's first line: the group
// indicator and the angles THETA and PHI of a group's first atom, the atom
// numbers of a member's connection.
inline constexpr value_range rigid_group_range{"group value of a rigid-body atom", -1.0e3, 1.0e3};
// Every other value of the profile lines of the control file and of a
// resolution file: zero shifts, widths, shape, asymmetry and strain terms, in
// 2theta degrees, microseconds of flight or keV (time-of-flight constants
// reach some 1e4).
inline constexpr value_range profile_range{"profile parameter", -1.0e6, 1.0e6};
// The Lorentzian width terms X (times tan theta) and Y (over cos theta) of a
// constant-wavelength resolution file, in degrees 2theta.
inline constexpr value_range lorentzian_width_range{"Lorentzian width term", -100.0, 100.0};
// The exponential rise and decay constants of a time-of-flight peak.
inline constexpr value_range tof_exponential_range{"rise or decay constant", -1.0e3, 1.0e3};
// The 2theta angle of a time-of-flight detector bank, in degrees (no bank
// sits below a hundredth of a degree; a tiny angle such as 1e-45 makes the
// bank term 2 sin theta vanish from every intensity).
inline constexpr value_range bank_angle_range{"detector angle 2theta", 0.01, 180.0, true};
// Wavelengths in angstroms; a second wavelength of 0 means none.
inline constexpr value_range wavelength_range{"wavelength", 0.0, 100.0, true};
inline constexpr value_range second_wavelength_range{"second wavelength", 0.0, 100.0};
inline constexpr value_range wavelength_ratio_range{"ratio of the two wavelengths' intensities", 0.0, 100.0};

// The refusal of value when it lies outside r (a NaN lies outside every
// range): the quantity, the value and its range with the file's name and the
// line number (left out when line is 0), then the line quoted (when text is
// not blank). No lines when value lies within r.
std::vector<std::string> range_refusal(double value, const value_range& r, std::string_view file, int line,
                                       std::string_view text);

// The record (1-based) of records that holds value k (1-based) of a list-
// directed read of reals from them: the first records that give k values.
// 0 when they do not give k values.
int record_of_value(std::span<const std::string> records, int k);

// The refusal of the first real of items that is not finite, items having
// been read list-directed from records[from...] (records[0] being line
// first_line of the file): what the file is, its name and the line, then the
// line quoted. No lines when every real is finite.
std::vector<std::string> nonfinite_refusal(std::span<const crystlib::fortran_format::in_item> items,
                                           std::span<const std::string> records, std::size_t from,
                                           std::string_view what, std::string_view file, int first_line);

// The records of a unit from the one after its first to its end (the unit
// rewound), for naming the line of a value already read from it.
std::vector<std::string> records_after_first(int unit);

}  // namespace engine::finite_input
