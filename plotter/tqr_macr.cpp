// The plotter's text helpers that use its state.
#include "plotter/tqr_macr.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/realwin/realwin.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::macros {

namespace tp = tarquil::tarquil_params;

namespace {
std::string trimmed(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// One pair of the display range against the data extremes lo..hi.
void valid_pair(float& a, float& b, float lo, float hi) {
  if ((a < lo && b < lo) || (a > hi && b > hi)) {
    a = lo;
    b = hi;
  }
  if (std::fabs(b - a) < 1.0e-4f) {
    if (a > -1.0e-4f && a < 1.0e-4f && b > -1.0e-4f && b < 1.0e-4f) {
      a -= 1.0f;
      b += 1.0f;
    } else {
      a *= 0.95f;
      b *= 1.05f;
    }
  }
}
}  // namespace

void nombre_de_colonnes(std::string_view line, int& count) {
  text_helpers::nombre_de_colonnes(line, count, tp::Lecture_ok, !(tp::file_.UXD || tp::PAN_file.XRDML));
}

void recherche(int unit, std::string& key, bool& found, std::string& line) {
  text_helpers::recherche(unit, key, found, line, "!#");
}

void test_min_max(float& xmin, float& xmax, float& ymin, float& ymax) {
  valid_pair(xmin, xmax, tp::Xmini, tp::Xmaxi);
  valid_pair(ymin, ymax, tp::Ymini, tp::Ymaxi);
}

void determine_indice(float value, int& index) {
  const int pat = tp::num_file_on_screen;
  if (pat < 1 || pat > tp::nombre_de_points.size()) return;
  const int n = std::min(tp::nombre_de_points(pat), tp::X.size(1));
  for (int j = 1; j <= n; ++j)
    if (tp::X(j, pat) > value) {
      index = j;
      return;
    }
}

void gestion_des_erreurs(std::string_view file, std::optional<std::string_view> message) {
  if (tp::ier <= 0) {
    tp::Lecture_ok = true;
    return;
  }
  tp::Lecture_ok = false;
  const std::string name = trimmed(file);
  if (message) {
    realwin::message_box(trimmed(*message), "ERROR in file " + name);
  } else {
    realwin::message_box("! Problem !", name);
  }
  if (tp::log_file) {
    tp::log_texte = message ? " => ERROR in file " + name + " : " + trimmed(*message) : " => ! Problem !";
    main_window::write_log_file(tp::log_texte);
    main_window::write_log_file("");
  }
}

bool may_replace(const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return true;
  return realwin::message_box("The file " + file + " already exists.\rDo you want to replace it?", "Replace a file:",
                              realwin::MB_YESNO | realwin::MB_ICONQUESTION) == realwin::IDYES;
}

}  // namespace tarquil::macros
