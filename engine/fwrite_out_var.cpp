// Module variances: the user corrections of the variances of a pattern
// (Iwg = 3). A table of values against a scattering variable is read from the
// pattern's ".wgt" file (else "corr_var.wgt"); the squares of the values are
// interpolated at every point and, times the file's factor, subtracted from
// the statistical variance. Two diagnostic files show the correction.
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/fwrite_out.h"

namespace engine::variances {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
namespace io = tessival_inout;
using namespace tessival_params;

namespace {

void warn(const std::string& first) {
  un::write_record(7, "");
  un::write_record(7, first);
  un::write_record(7, " => WARNING: corrected variances are not used!");
  un::write_record(7, "");
}

// The diagnostic files carry the code of the run (and the pattern number when
// there are several patterns) so that they never replace another run's.
std::string diagnostic_name(int p, const char* what) {
  std::string name = crystlib::rtrim(io::FILENAM);
  if (N_PATT > 1) name += "_" + std::to_string(p);
  return name + "_" + what + ".xy";
}

}  // namespace

void corr_variances(int p, int n) {
  const int unit = 43;
  std::string file = crystlib::rtrim(io::FILEDAT(p)) + ".wgt";
  if (!un::file_exists(file)) file = "corr_var.wgt";
  if (!un::file_exists(file) || un::open_unit(unit, file, "old", "rewind", "read") != 0) {
    warn(" => WARNING: File corr_var.wgt, for correcting variances, not found!");
    return;
  }
  std::string header;
  int kind = 0;
  float fact = 0.0f;
  if (un::read_record(unit, header) != 0 || !ff::read_unit(unit, "*", {kind, fact})) {
    un::close_unit(unit);
    warn(" => WARNING: error reading file => " + file);
    return;
  }
  if (!std::isfinite(fact)) {
    un::close_unit(unit);
    warn(" => WARNING: the multiplier factor is not a finite number: line 2 of file => " + file);
    return;
  }
  header = crystlib::rtrim(header.substr(0, 120));
  un::write_record(7, "");
  un::write_record(7, " => File for modifying variances => " + file);
  un::write_record(7, " => Variances are modified according to Var= Var(statistics) - fact * corr ");
  un::write_record(7, "    Where corr is interpolated between the SQUARES of the given values ");
  un::write_record(7, " => Header: " + header);
  ff::write_unit(7, "(A,F10.4)", {"    Multiplier factor: ", fact});
  float a = 0.0f, b = 0.0f;
  switch (kind) {
    case 0:
      un::write_record(7, "    Scattering variable: 2Theta ");
      break;
    case 1:
      un::write_record(7, "    Scattering variable: T.O.F. ");
      break;
    case 2:
      un::write_record(7, "    Scattering variable: s=1/d ");
      a = 1.0f;
      b = 1.0f;
      break;
    case 3:
      un::write_record(7, "    Scattering variable: Q= 2pi/d ");
      a = 1.0f;
      b = 6.2831855f;
      break;
    default:
      break;
  }
  // A pair that is not finite (or whose value squared is not) or an abscissa
  // below the one before it would make the interpolation meaningless: the
  // table is not used, and the line is named.
  std::vector<float> X, Yt;
  std::string rec, refused;
  int line_no = 2;
  while (static_cast<int>(X.size()) < n && un::read_record(unit, rec) == 0) {
    ++line_no;
    float x = 0.0f, y = 0.0f;
    if (!ff::read(rec.substr(0, 120), "*", {x, y})) break;
    if (!std::isfinite(x) || !std::isfinite(y * y)) {
      refused = " => WARNING: a value is not a finite number (or its square is not): line ";
    } else if (!X.empty() && x < X.back()) {
      refused = " => WARNING: the abscissae must be increasing: line ";
    }
    if (!refused.empty()) {
      refused += std::to_string(line_no) + " of file => " + file;
      break;
    }
    X.push_back(x);
    Yt.push_back(y * y);
  }
  un::close_unit(unit);
  if (!refused.empty()) {
    warn(refused);
    return;
  }
  if (X.size() < 5) {
    warn(" => WARNING: too small number of points in file => " + file);
    return;
  }
  const int m = static_cast<int>(X.size());
  std::vector<float> C(static_cast<std::size_t>(std::max(n, 0)) + 1, 0.0f), D(C.size(), 0.0f);
  if (IXUNIT(p) == 0 || IXUNIT(p) == 1) {
    int k = 0;  // interval X[k]..X[k+1], zero-based
    for (int i = 1; i <= n; ++i) {
      const float x = TXV(i, p);
      float v = 0.0f;
      if (IXUNIT(p) == 0) {
        const float theta = (x - GLB(1, p)) * 3.14159265f / 360.0f;
        v = (1.0f - a) * x + (b != 0.0f ? b * (2.0f * std::sin(theta) / LAMDA(1, p)) : 0.0f);
      } else {
        v = (1.0f - a) * x + (b != 0.0f ? b * DTT1(p) / x : 0.0f);
      }
      if (!(X[0] <= v && v <= X[m - 1])) continue;
      while (k < m - 2 && !(v <= X[k + 1])) ++k;
      const float w = X[k + 1] - X[k];
      C[i] = w != 0.0f ? Yt[k] + (v - X[k]) * (Yt[k + 1] - Yt[k]) / w : Yt[k];
    }
  }
  int overflow = 0, not_positive = 0;
  for (int i = 1; i <= n; ++i) {
    D[i] = VAR(i, p) - fact * C[i];
    if (!std::isfinite(C[i]) || !std::isfinite(D[i])) overflow = overflow == 0 ? i : overflow;
    if (D[i] <= 0.0f) ++not_positive;
  }
  if (overflow != 0) {
    warn(" => WARNING: the correction is not a finite number at point " + std::to_string(overflow) +
         " with the values of file => " + file);
    return;
  }
  if (not_positive > 0)
    un::write_record(7, " => WARNING: " + std::to_string(not_positive) +
                            " point(s) get a corrected variance at or below zero (ratios in " +
                            diagnostic_name(p, "test_var2") + ")");
  std::vector<std::string> lines2, lines1;
  for (int i = 1; i <= n; ++i) {
    if (C[i] > 0.0f) {
      const float r = fact != 0.0f ? VAR(i, p) / (fact * C[i]) : 0.0f;
      lines2.push_back(ff::write("(3F20.5)", {D[i], TXV(i, p), r}));
    }
  }
  for (int i = 1; i <= n; ++i) {
    lines1.push_back(ff::write("(4F20.5)", {TXV(i, p), VAR(i, p), C[i], D[i]}));
    VAR(i, p) = D[i];
  }
  un::write_file_replacing(diagnostic_name(p, "test_var2"), lines2);
  un::write_file_replacing(diagnostic_name(p, "test_var"), lines1);
}

}  // namespace engine::variances
