/*
 * Turns an instrumental resolution file into the fields of an irf_record. Each trimmed line is
 * split after its fourth character into a key and its values; keyword lines update the record in
 * place, and the first line that matches no keyword is read as the resolution line and ends the
 * reading. The helpers read into temporaries, so a value that does not read leaves its field
 * alone. Fields filled before a failure stay filled, so a false result does not mean an unchanged
 * record.
 */
#include "indexing/common/irf_file.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <span>
#include <vector>

#include "crystlib/fortran_format.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"

namespace indexing::irf_module {

namespace ff = crystlib::fortran_format;

namespace {

std::string left_adjusted(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  // The carriage return is in the trailing set, so a line of text ended by CR LF loses it too.
  const std::size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A prefix test on two spellings: "neutrons" and "NEUTRONS" match "neu"/"NEU", while "Neu" matches
// neither.
bool starts(const std::string& s, const char* lower, const char* upper) {
  return s.rfind(lower, 0) == 0 || s.rfind(upper, 0) == 0;
}

// The number that follows the first occurrence of word (in either case given).
bool number_after(const std::string& line, const char* lower, const char* upper, float& value) {
  std::size_t p = line.find(lower);
  const std::size_t q = line.find(upper);
  // Takes the earlier of the two spellings, or the only one present. The length of the lower-case
  // word is skipped for both, so the two must be equally long.
  if (p == std::string::npos || (q != std::string::npos && q < p)) p = q;
  if (p == std::string::npos) return false;
  float v = 0;
  // Written as a negated "<=" so that NaN, for which any comparison is false, is refused along
  // with values too large.
  if (ff::read(line.substr(p + std::char_traits<char>::length(lower)), "*", {v}).iostat != 0 || !(std::fabs(v) <= 1e9f))
    return false;
  value = v;
  return true;
}

// True when the free-format read of the values succeeded and each is a
// finite number within any instrument value: a value that is not (it would
// put NaN or Infinity into the control file written from it) reads as one
// that does not read.
bool read_values(const std::string& text, std::initializer_list<float*> out) {
  std::vector<float> v(out.size());
  std::vector<ff::in_item> items(v.begin(), v.end());
  if (ff::read(text, "*", std::span<const ff::in_item>(items)).iostat != 0) return false;
  for (float x : v)
    if (!(std::fabs(x) <= 1e9f)) return false;
  // The targets are written only after every value has passed, so one bad number leaves all of
  // them as they were.
  std::size_t k = 0;
  for (float* o : out) *o = v[k++];
  return true;
}

}  // namespace

bool read_irf_file(irf_record& irf, const std::string& program) {
  std::ifstream in(platform::os::native_path(irf.file_name));
  if (!in) return false;
  std::string raw;
  if (!std::getline(in, raw)) return false;  // the title
  while (std::getline(in, raw)) {
    const std::string line = left_adjusted(raw);
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    const std::string values = line.size() > 4 ? line.substr(4) : std::string();
    // Keys are compared in capitals only. A lower-case keyword falls through to the resolution
    // branch, where its text fails to read as numbers and the function returns false.
    const std::string key = line.substr(0, 4);

    if (key == "JOBT") {
      std::string word;
      if (ff::read(values, "*", {word}).iostat != 0 || word.empty()) {
        realwin::message_box(" !! JOBT item not defined !!", program);
      } else if (starts(word, "neu", "NEU")) {
        irf.job = 1;
      } else if (starts(word, "xr", "XR")) {
        irf.job = 0;
      }
    } else if (key == "THRG") {
      read_values(values, {&irf.thmin, &irf.step, &irf.thmax});
    } else if (key == "CTHM") {
      read_values(values, {&irf.cthm});
    } else if (line.rfind("RKK", 0) == 0) {
      // read and not used
    } else if (key == "GEOM") {
      std::string word;
      if (ff::read(values, "*", {word}).iostat != 0) continue;
      if (starts(word, "brag", "BRAG") || starts(word, "deby", "DEBY")) {
        irf.Ilo = 0;
      } else if (starts(word, "sync", "SYNC")) {
        irf.Ilo = 3;
      } else if (starts(word, "psd", "PSD")) {
        irf.Ilo = 1;
        number_after(values, "psd", "PSD", irf.psd);
      } else if (starts(word, "trmb", "TRMB")) {
        irf.Ilo = 2;
      } else if (starts(word, "trmf", "TRMF")) {
        irf.Ilo = 4;
        number_after(values, "trmf", "TRMF", irf.psd);
      }
    } else if (key == "PROF") {
      int n = 0;
      float code = 0, a = 0, b = 0, c = 0;
      // The profile number is read alone first because 7 needs no parameters after it. For another
      // number all four values must read, or Npr keeps its old value too: "PROF 5 0.1 0.2 0.3"
      // gives Npr 5 and p1 to p3, with code taking the 5 again.
      if (ff::read(values, "*", {n}).iostat != 0) continue;
      if (n == 7) {
        irf.Npr = n;
      } else if (read_values(values, {&code, &a, &b, &c})) {
        irf.Npr = n;
        irf.p1 = a, irf.p2 = b, irf.p3 = c;
      }
    } else if (key == "ASYM") {
      read_values(values, {&irf.a1, &irf.a2, &irf.a3});
    } else if (key == "WAVE") {
      read_values(values, {&irf.lambda1, &irf.lambda2, &irf.ratio});
    } else {
      // The resolution line: six numbers, the sixth not used.
      float u = 0, v = 0, w = 0, x = 0, y = 0, z = 0;
      if (!read_values(line, {&u, &v, &w, &x, &y, &z})) return false;
      irf.U = u, irf.V = v, irf.W = w, irf.X = x, irf.Y = y;
      // For these profiles the parameters of the PROF line replace the X (and for 6 also the Y)
      // just read. PROF must therefore come before the resolution line; after it, it is never
      // reached.
      if (irf.Npr == 5 || irf.Npr == 12) irf.X = irf.p2;
      if (irf.Npr == 6) irf.X = irf.p2, irf.Y = irf.p3;
      return true;
    }
  }
  return false;
}

}  // namespace indexing::irf_module
