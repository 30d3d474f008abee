// Keyword input of the trial-and-error indexer: one data set read, converted
// to sin^2(theta), its base lines adjusted, and its parameters listed.
#include "indexing/morlin/morlin_input.h"

#include <array>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_read_checks.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "indexing/morlin/morlin_io.h"

namespace indexing::morlin {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;

namespace {

struct keyword_entry {
  const char* name;
  int* int_field;      // integer keywords
  float* real_field;   // real keywords
  float default_value;
};

// The keyword table in its order; USE and IQ take their defaults from the
// number of lines (set by pwinl).
const std::array<keyword_entry, n_keywords>& keywords() {
  static const std::array<keyword_entry, n_keywords> table = {{
      {"OH1", &OH1, nullptr, 2}, {"OK1", &OK1, nullptr, 2}, {"OL1", &OL1, nullptr, 2}, {"OS1", &OS1, nullptr, 3},
      {"OH2", &OH2, nullptr, 2}, {"OK2", &OK2, nullptr, 2}, {"OL2", &OL2, nullptr, 2}, {"OS2", &OS2, nullptr, 4},
      {"OH3", &OH3, nullptr, 2}, {"OK3", &OK3, nullptr, 2}, {"OL3", &OL3, nullptr, 2}, {"OS3", &OS3, nullptr, 4},
      {"KH", &KH, nullptr, 4},   {"KK", &KK, nullptr, 4},   {"KL", &KL, nullptr, 4},   {"KS", &KS, nullptr, 6},
      {"THH", &THH, nullptr, 4}, {"THK", &THK, nullptr, 4}, {"THL", &THL, nullptr, 4}, {"THS", &THS, nullptr, 4},
      {"MERIT", &MERIT, nullptr, 10}, {"NIX", &NIX, nullptr, 1}, {"LIST", &LIST, nullptr, 0},
      {"OMIT", &OMIT, nullptr, 0}, {"SELECT", &SELECT, nullptr, 0}, {"USE", &USE, nullptr, 0},
      {"IQ", &IQ, nullptr, 0}, {"MONO", &MONO, nullptr, 0},
      {"MH1", &MH1, nullptr, 2}, {"MK1", &MK1, nullptr, 2}, {"ML1", &ML1, nullptr, 2},
      {"MH2", &MH2, nullptr, 2}, {"MK2", &MK2, nullptr, 2}, {"ML2", &ML2, nullptr, 2},
      {"MH3", &MH3, nullptr, 2}, {"MK3", &MK3, nullptr, 2}, {"ML3", &ML3, nullptr, 2},
      {"MS1", &MS1, nullptr, 2}, {"MS2", &MS2, nullptr, 3}, {"MS3", &MS3, nullptr, 3},
      {"MH4", &MH4, nullptr, 2}, {"MK4", &MK4, nullptr, 2}, {"ML4", &ML4, nullptr, 2}, {"MS4", &MS4, nullptr, 4},
      {"CHOICE", &CHOICE, nullptr, 0}, {"CONTINUE", &CONTINUE, nullptr, 0}, {"MONOGAM", &MONOGAM, nullptr, 1},
      {"MONOSET", &MONOSET, nullptr, 0}, {"MRESONE", &MRESONE, nullptr, 0}, {"MRESTWO", &MRESTWO, nullptr, 0},
      {"VCRIT", &VCRIT, nullptr, 0}, {"IDIV", &IDIV, nullptr, 1}, {"SHORT", &SHORT, nullptr, 1},
      {"TRIC", &TRIC, nullptr, 0},
      {"D1", nullptr, &D1, 0.0002f}, {"SSQTL", nullptr, &SSQTL, 0.05f}, {"D2", nullptr, &D2, 0.0004f},
      {"CEM", nullptr, &CEM, 25.0f}, {"VOL", nullptr, &VOL, 2000.0f}, {"WAVE", nullptr, &WAVE, 1.540598f},
      {"DENS", nullptr, &DENS, 0.0f}, {"EDENS", nullptr, &EDENS, 0.2f}, {"MOLW", nullptr, &MOLW, 0.0f},
  }};
  return table;
}

// Reads the next record of the input, counting the file's lines; the end of
// the file or a read failure ends the run with the read-error report.
std::string read_input_line(int unit) {
  std::string line;
  ++line_number;
  if (un::read_record(unit, line) != 0) reading_error(input_file_name, line_number);
  input_line = line;
  return line;
}

// What a keyword's value can be; a name without an entry takes any value.
struct keyword_range {
  double lo, hi;
};
const keyword_range* range_of(std::string_view name) {
  static const keyword_range index_limit{0, 30}, index_sum{0, 90}, line{0, max_obs_lines}, angle{0, 180},
      tolerance{0, 1}, edge{1e-3, 200}, volume{-1e6, 1e6}, wave{1e-3, 100}, density{0, 100}, weight{0, 1e7};
  if (name.size() == 3 && (name[0] == 'O' || name[0] == 'M') && name[2] >= '1' && name[2] <= '4')
    return name[1] == 'S' ? &index_sum : &index_limit;
  if (name == "KH" || name == "KK" || name == "KL" || name == "THH" || name == "THK" || name == "THL")
    return &index_limit;
  if (name == "KS" || name == "THS") return &index_sum;
  if (name == "SELECT") return &line;
  if (name == "MONO") return &angle;
  if (name == "D1" || name == "D2" || name == "SSQTL") return &tolerance;
  if (name == "CEM") return &edge;
  if (name == "VOL") return &volume;
  if (name == "WAVE") return &wave;
  if (name == "DENS" || name == "EDENS") return &density;
  if (name == "MOLW") return &weight;
  return nullptr;
}

std::string range_text(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

}  // namespace

std::string keyword_table() {
  std::string t;
  for (const auto& k : keywords()) {
    t += '*';
    t += k.name;
  }
  return t + "*.";
}

namespace {

void atncs(char c, int& digit, int& error) {
  if (c >= '0' && c <= '9') {
    digit = c - '0';
    error = 0;
  } else {
    error = 1;
  }
}

}  // namespace

void atnc(int& int_value, float& real_value, int length, int& value_type, std::string_view text) {
  std::string s(text.substr(0, std::min<std::size_t>(text.size(), std::max(length, 0))));
  s.resize(std::max(length, 0), ' ');
  bool minus = false;
  if (const auto p = s.find('-'); p != std::string::npos) {
    s[p] = ' ';
    minus = true;
  }
  const auto dot = s.find('.');
  int digit = 0, err = 0;
  if (dot != std::string::npos) {
    // Digits before the point from the right, after it from the left; blanks
    // are skipped.
    double sum = 0.0;
    auto digits = [&](std::size_t from, std::size_t to, int dir, double w, double f) {
      for (std::size_t i = from; i != to; i += dir) {
        if (s[i] == ' ') continue;
        atncs(s[i], digit, err);
        if (err != 0) return false;
        sum += digit * w;
        w *= f;
      }
      return true;
    };
    if (!digits(dot == 0 ? 0 : dot - 1, dot == 0 ? 0 : std::size_t(-1), -1, 1.0, 10.0) ||
        !digits(dot + 1, s.size(), 1, 0.1, 0.1)) {
      value_type = 3;
      return;
    }
    real_value = static_cast<float>(minus ? -sum : sum);
    value_type = 2;
    return;
  }
  long long sum = 0, w = 1;
  for (std::size_t i = s.size(); i-- > 0;) {
    if (s[i] == ' ') continue;
    atncs(s[i], digit, err);
    if (err != 0 || w > 1000000000000LL) {
      value_type = 3;
      return;
    }
    sum += digit * w;
    w *= 10;
    if (sum > INT_MAX) {
      value_type = 3;
      return;
    }
  }
  int_value = static_cast<int>(minus ? -sum : sum);
  value_type = 1;
}

void ffccr(std::string& table, farray<int, 1>& int_values, farray<float, 1>& real_values, int first_real,
           int& error_code, int unit) {
  error_code = 0;
  auto restore_marks = [&table] {
    for (char& c : table)
      if (c == '/') c = '*';
  };
  std::string card = read_input_line(unit);
  card.resize(80, ' ');
  int col = 0;
  std::string token;
  for (;;) {
    ++col;
    if (col > 80) {
      card = read_input_line(unit);
      card.resize(80, ' ');
      col = 1;
    }
    const char c = card[col - 1];
    // A tab parts the items as a blank does (it was taken into the name,
    // and "CHOICE=3,<tab>END*" stopped on an invalid card).
    if (c == ' ' || c == '\t') continue;
    if (c != ',' && c != '*') {
      token += c;
      if (token.size() > 26) {
        error_code = 1;
        break;
      }
      continue;
    }
    const auto eq = token.find('=');
    const std::string name = token.substr(0, eq);
    if (c == '*' && name.compare(0, 3, "END") == 0) break;
    // No "=" (an empty token included) or no name before it: not an item
    // (an empty name would match the end mark "*." of the table).
    if (eq == std::string::npos || eq == 0) {
      error_code = 1;
      break;
    }
    const std::string value = token.substr(eq + 1);
    if (name.size() > 10 || value.size() > 15) {
      error_code = 1;
      break;
    }
    // Look the name up; a used keyword carries "/" and is counted unread.
    int index = 0, found = 0;
    std::size_t p = 0;
    while (p < table.size() && table[p] != '.') {
      if (table[p] == '*' || table[p] == '/') {
        const std::size_t e = table.find_first_of("*/.", p + 1);
        ++index;
        if (table[p] == '*' && table.compare(p + 1, e - p - 1, name) == 0 && e - p - 1 == name.size()) {
          table[p] = '/';
          found = index;
          break;
        }
        p = e;
      } else {
        ++p;
      }
    }
    if (found == 0) {
      error_code = 2;
      break;
    }
    int iv = 0, type = 0;
    float rv = 0.0f;
    atnc(iv, rv, 15, type, value);
    if (type == 3) {
      error_code = 3;
      break;
    }
    // A value beyond what its quantity can be ends the run here, naming the card.
    if (const keyword_range* r = range_of(name)) {
      const double v = type == 1 ? static_cast<double>(iv) : static_cast<double>(rv);
      if (!(v >= r->lo && v <= r->hi) || (name == "VOL" && v == 0.0))
        refuse_value(input_file_name, line_number, input_line,
                     name + "=" + value + " IS OUTSIDE " + range_text(r->lo) + " TO " + range_text(r->hi) +
                         (name == "VOL" ? " (AND NOT 0)" : ""));
    }
    if (found < first_real) {
      if (type == 1) {
        int_values(found) = iv;
      } else {
        if (!(std::fabs(rv) < 2147483648.0f)) {
          error_code = 3;
          break;
        }
        int_values(found) = static_cast<int>(rv);
        error_code = 4;
      }
    } else {
      if (type == 2) {
        real_values(found - first_real + 1) = rv;
      } else {
        real_values(found - first_real + 1) = static_cast<float>(iv);
        error_code = 5;
      }
    }
    token.clear();
  }
  restore_marks();
}

void pdiv(farray<float, 1>& sin2, label_list& line_labels, int& n, float d1, float ssqtl, float d2, int idiv,
          int /*console*/, int out, int& use_copy, int& iq_copy, int cond, int& deleted, label_list& saved_labels) {
  const int NF = std::min(n, 7);
  deleted = 0;
  static const int factors[3] = {4, 9, 16};
  auto tolerance = [&](float q) { return q < ssqtl ? d1 : d2; };
  if (idiv != 0) {
    for (int f : factors) {
      for (int i = 1; i <= NF; ++i) {
        const float q = static_cast<float>(f) * sin2(i);
        const float t = tolerance(q);
        for (int j = i + 1; j <= n; ++j) {
          if (std::fabs(sin2(j) - q) <= t) {
            sin2(i) = sin2(j) / static_cast<float>(f);
            break;
          }
        }
      }
    }
  }
  for (int i = 1; i <= n; ++i) {
    sin2_saved(i) = sin2(i);
    saved_labels(i) = line_labels(i);
  }
  nlines_saved = n;
  for (;;) {
    bool found = false;
    for (int f : factors) {
      for (int i = 1; i <= NF && !found; ++i) {
        const float q = static_cast<float>(f) * sin2(i);
        const float t = tolerance(q);
        for (int j = i + 1; j <= NF; ++j) {
          if (std::fabs(sin2(j) - q) > t) continue;
          const int L = j + deleted;
          const std::string block[4] = {
              ff::write("(A,I3,A)", {" LINE NUMBER=", L, " SHOULD NOT BE INCLUDED IN THE MORLIN"}),
              ff::write("(A,I3)", {" BASE LINE SETS. SINE SQUARE THETA FOR THIS LINE =", f}),
              ff::write("(A,I3)", {" TIMES SINE SQUARE THETA FOR LINE NUMBER =", i}),
              ff::write("(A,I3,A)", {" LINE NUMBER=", L, " WILL BE SKIPPED IN THE TRIAL PHASE."})};
          for (const auto& s : block) mess(1, s);
          for (const auto& s : block) mess(2, s);
          for (const auto& s : block) un::write_record(out, s);
          for (const auto& s : block) un::write_record(cond, s);
          ++deleted;
          for (int m = j; m < n; ++m) {
            sin2(m) = sin2(m + 1);
            line_labels(m) = line_labels(m + 1);
          }
          --n;
          use_copy = std::min(n, 19);
          iq_copy = use_copy - 3;
          if (n < NF) return;
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (!found) return;
  }
}

namespace {
void read_data_set(label_list& line_labels, label_list& saved_labels) {
  const unsigned LC2 = to_list | to_cond | to_w2;
  // 1. Reset.
  cells_left = 0;
  qform.fill(0.0f);
  solution_found = 0;
  ls_cycles = 3;
  stored_system_set = 0;
  base_set = 0;  // no base-line set of an earlier data set is resumed
  ++data_set_number;

  // 2. Banner.
  for (int w = 1; w <= 2; ++w) {
    mess(w, "");
    mess(w, " OPTIMIZED CODE - VERSION JANUARY 1990 ");
    mess(w, "");
  }
  const std::string version = ff::write("*", {" VERSION JANUARY 1990 "});
  put(to_cond, version);
  put(to_list, version);

  // 3. Instrument line. Without one, reading starts over at the data set's
  // first line (the file's first line for the first data set).
  std::string line1 = read_input_line(in_unit);
  std::string line2 = read_input_line(in_unit);
  if (line2.compare(0, 9, "! INSTRM:") == 0) {
    const std::string rest = crystlib::rtrim(line2.substr(line2.find(':') + 1));
    int code = 0;
    if (!ff::read(rest, "(I3)", {code})) reading_error(input_file_name, line_number);
    instrument_code = code;
  } else {
    instrument_code = -99;
    if (un::backspace_unit(in_unit) != 0 || un::backspace_unit(in_unit) != 0) reading_error(input_file_name, 0);
    line_number -= 2;
  }

  // 4. Title.
  const std::string title = crystlib::cut(read_input_line(in_unit), 80);
  put(to_list | to_cond, crystlib::pad(title, 80));
  mess(2, title);

  // 5. Observed lines.
  int N = 0;
  bool too_many = false;
  std::vector<std::pair<int, std::string>> line_where;  // file line and text of each observed line
  // A line of text that ended the list (a garbled position does too): named
  // when the keyword card after it cannot be read.
  std::pair<int, std::string> list_end{0, {}};
  for (;;) {
    std::string line = read_input_line(in_unit);
    int fields = 1;
    crystlib::string_utilities::nombre_de_colonnes(line, fields);
    float position = 0.0f;
    if (line.empty() || !ff::read(line, "*", {position})) {  // blank or not a number: end of list
      if (!crystlib::trim(line).empty()) list_end = {line_number, line};
      break;
    }
    if (position <= 0.0f) break;
    std::string label;
    float unused = 0.0f, point = 0.0f;
    ff::io_status st;
    if (fields == 2) st = ff::read(line, "*", {position, ff::in_item::text(label, 4)});
    else if (fields == 3) st = ff::read(line, "*", {position, unused, point});
    else if (fields >= 4) st = ff::read(line, "*", {position, ff::in_item::text(label, 4), unused, point});
    if (!st) reading_error(input_file_name, line_number);
    if (!std::isfinite(position))
      refuse_value(input_file_name, line_number, line, "THE LINE POSITION IS NOT A FINITE NUMBER");
    // No kind of position (an angle, a d, a sine square) comes near a
    // million; the listing's field holds it.
    if (position > 1.0e6f)
      refuse_value(input_file_name, line_number, line, "THE LINE POSITION IS ABOVE 1000000");
    ++N;
    if (N > max_obs_lines) {
      too_many = true;
      continue;
    }
    label = crystlib::cut(label, 4);
    line_where.push_back({line_number, line});
    sin2_obs(N) = position;
    line_labels(N) = label;
    // Every position is kept for the excluded regions of the control file;
    // the background level only where the line gives one.
    peak_positions(N) = position;
    if (fields >= 3) {
      has_background = 1;
      peak_background(N) = point;
    } else {
      has_background = 0;
    }
    putf(LC2, "(F16.6,3X,A4)", {position, crystlib::pad(label, 4)});
  }
  if (too_many) N = max_obs_lines + 1;
  nlines = std::min(N, max_obs_lines);
  n_peaks = nlines;

  // 6. Defaults.
  const auto& table = keywords();
  for (const auto& k : table) {
    if (k.int_field) *k.int_field = static_cast<int>(k.default_value);
    else *k.real_field = k.default_value;
  }
  const int use_default = std::min(nlines, 19);
  const int iq_default = use_default - 3;
  USE = use_default;
  IQ = iq_default;

  // 7. Keywords.
  farray<int, 1> ivals(first_real_keyword - 1);
  farray<float, 1> rvals(n_keywords - first_real_keyword + 1);
  for (int i = 1; i < first_real_keyword; ++i) ivals(i) = *table[i - 1].int_field;
  for (int i = first_real_keyword; i <= n_keywords; ++i) rvals(i - first_real_keyword + 1) = *table[i - 1].real_field;
  std::string ktable = keyword_table();
  int code = 0;
  const int cards_from = line_number + 1;
  ffccr(ktable, ivals, rvals, first_real_keyword, code, in_unit);
  if (code >= 1 && code <= 3) {
    put(LC2, " **ERROR** PROGRAM CONTROL CARD INVALID.");
    put(LC2, " PROBABLY MISSING COMMA OR DELIMITER KEYWORD");
    put(LC2, " OR UNIDENTIFIED KEYWORD.");
    // The screen, the listing and the box name where the cards start and the
    // line that ended the list.
    namespace rc = crystlib::read_checks;
    const std::string cards = rc::refusal(rc::place{crystlib::trim(input_file_name), cards_from, {}},
                                          "the keyword cards start here and end at line " + std::to_string(line_number));
    std::string where = cards;
    put(LC2, " " + cards);
    if (list_end.first > 0) {
      const std::string ended =
          rc::refusal(rc::place{crystlib::trim(input_file_name), list_end.first, list_end.second},
                      "the list of positions ended here");
      put(LC2, " " + ended);
      where += "\n " + ended;
    }
    throw crystlib::program_stop(" **ERROR** PROGRAM CONTROL CARD INVALID.\n " + where);
  }

  // 8. Keyword values into the run data.
  for (int i = 1; i < first_real_keyword; ++i) *table[i - 1].int_field = ivals(i);
  for (int i = first_real_keyword; i <= n_keywords; ++i) *table[i - 1].real_field = rvals(i - first_real_keyword + 1);
  wavelength = WAVE;
  tric_mode = TRIC + 1;
  count_mono020 = count_mono_general = count_mono_zone = count_triclinic = 0;
  nz_density = 0;
  mono_stage = tric_more = 0;
  tric_stage = 1;

  if (too_many) refuse_data_set("MORE THAN 100 OBSERVED LINES.");
  if (TRIC != 0 && TRIC != 1) refuse_data_set("TRIC MUST BE 0 OR 1.");

  // 9. Volume mode.
  if (VOL < 0.0f) {
    vol_negative = 1;
    MONO = 135;
    MONOSET = 7;
    vol_mode = 1;
  } else {
    vol_negative = 0;
    vol_mode = 0;
  }
  VOL = std::fabs(VOL);

  // 10.
  const float cb = std::cos(static_cast<float>(MONO) * 0.0174533f);
  mono_cos2 = 4.0f * cb * cb;

  // 11. Conversion to sin^2(theta).
  for (int i = 1; i <= nlines; ++i) {
    const float x = sin2_obs(i);
    float s;
    switch (CHOICE) {
      case 0: s = x; break;
      case 2: s = std::sin(x * 0.01745329f), s = s * s; break;
      case 3: s = std::sin(x * 0.008726646f), s = s * s; break;
      case 4: s = 0.25f * WAVE * WAVE / (x * x); break;
      default: s = 0.25f * WAVE * WAVE * x; break;
    }
    // An angle beyond its half turn (2theta above 180 degrees, theta above 90)
    // is no diffraction line, though its sine square may lie in (0, 1).
    const float half_turn = CHOICE == 3 ? 180.0f : CHOICE == 2 ? 90.0f : 0.0f;
    if (half_turn > 0.0f && x > half_turn)
      refuse_value(input_file_name, line_where[i - 1].first, line_where[i - 1].second,
                   "THE LINE POSITION " + range_text(x) + " IS AN ANGLE BEYOND " + range_text(half_turn) + " DEGREES");
    // A position that gives no sin^2(theta) in (0, 1) is no diffraction line
    // (a d not above half the wavelength, an angle of 180 degrees).
    if (!(s > 0.0f && s < 1.0f))
      refuse_value(input_file_name, line_where[i - 1].first, line_where[i - 1].second,
                   "THE LINE POSITION GIVES SIN**2(THETA) = " + range_text(s) + ", OUTSIDE (0, 1)");
    // A spacing beyond 1000 angstroms (2theta of a ten-thousandth of a
    // degree) belongs to no cell the search can try, and fills the d column
    // of the listings with asterisks.
    if (const double d = 0.5 * WAVE / std::sqrt(static_cast<double>(s)); WAVE > 0.0f && d > 1000.0)
      refuse_value(input_file_name, line_where[i - 1].first, line_where[i - 1].second,
                   "THE LINE POSITION GIVES D = " + range_text(d) + " ANGSTROMS, BEYOND 1000");
    sin2_obs(i) = s;
  }

  // The lines are taken in the order given, which the search needs by
  // increasing sin**2(theta): a list out of that order (a reversed one)
  // finds no cell. The first line out of order is said.
  for (int i = 2; i <= nlines; ++i)
    if (sin2_obs(i) < sin2_obs(i - 1)) {
      put(LC2, " WARNING: LINE " + std::to_string(i) + " (FILE LINE " + std::to_string(line_where[i - 1].first) +
                   ") LIES BELOW THE LINE BEFORE IT.");
      put(LC2, " THE LINES ARE NOT SORTED: GIVE THEM BY INCREASING ANGLE (DECREASING D).");
      break;
    }

  // 12. Base-line sets.
  int use_copy = USE, iq_copy = IQ;
  pdiv(sin2_obs, line_labels, nlines, D1, SSQTL, D2, IDIV, console_unit, out_unit, use_copy, iq_copy,
       condensed_unit, deleted_line_count, saved_labels);
  if (SELECT > nlines) refuse_data_set("SELECT EXCEEDS THE NUMBER OF OBSERVED LINES.");
  if (IQ == iq_default) IQ = iq_copy;
  if (USE == use_default) USE = use_copy;

  // 13. Parameter listing.
  const unsigned LC = to_list | to_cond;
  if (LIST != 0) putf(LC2, "(A,I5)", {" PRINT ALL TRIALS WITH IQ GE", IQ});
  put(LC2, " STOP LIMITS");
  putf(LC, "(A,I5)", {" FIGURE OF MERIT REQUIRED=", MERIT});
  putf(to_w2, "(A,I5)", {" FIGURE OF MERIT REQUIRED= ", MERIT});
  putf(LC2, "(A,I5)", {" MAX NUMBER OF UNINDEXED LINES IN FIGURE OF MERIT TEST=", NIX});
  if (IDIV != 0) put(LC2, " THE 7 FIRST LINES ADJUSTED BY THEIR HIGHER ORDERS");
  put(LC2, OMIT == 0 ? " CUBIC,TETRAGONAL,HEXAGONAL AND ORTHORHOMBIC SYMMETRY" : " ORTHORHOMBIC SYMMETRY");
  putf(LC2, "(A,F5.1,A,F10.1)", {" MAX CELL EDGE=", CEM, " MAX CELL VOLUME=", VOL});
  putf(LC2, "(A,F10.6,A,F10.6,A,F10.6,A,F10.6)", {" D1=", D1, " SSQTL=", SSQTL, " D2=", D2, " WAVE=", WAVE});
  if (DENS > 1e-5f) {
    putf(LC2, "(A,F10.3,A,F10.3)", {" MOLAR WEIGHT=", MOLW, " DENSITY=", DENS});
    putf(LC2, "(A,F10.3)", {" MAX. DENSITY DEVIATION=", EDENS});
  }

  // 14. Density window: the determinants of the cells that Z formula units of
  // density DENS -+ EDENS occupy, for Z up to the first one beyond VOL.
  if (DENS > 1e-5f) {
    if (MOLW <= 0.0f) refuse_data_set("DENS GIVEN WITH MOLW NOT ABOVE 0.");
    const float t = 1.0f / ((DENS + EDENS) * 0.6023f);
    int z = 1;
    while (static_cast<float>(z) * MOLW * t <= VOL) {
      ++z;
      if (z > max_z_counts) refuse_data_set("MORE THAN 100 FORMULA UNITS IN THE CELL VOLUME.");
    }
    nz_density = z;
    const float w6 = std::pow(WAVE, 6.0f);
    for (int k = 1; k <= nz_density; ++k) {
      const float zm = static_cast<float>(k) * MOLW;
      const float lo = 0.6023f * (DENS - EDENS), hi = 0.6023f * (DENS + EDENS);
      det_lo(k) = lo * lo * w6 / (64.0f * zm * zm);
      det_hi(k) = hi * hi * w6 / (64.0f * zm * zm);
    }
  }

  // 15. Derived quantities.
  id1 = static_cast<int>(D1 * 100000.0f + 0.5f);
  id2 = static_cast<int>(D2 * 100000.0f + 0.5f);
  a_min = WAVE * WAVE / (4.0f * CEM * CEM);
  a_min_43 = a_min * 4.0f * 0.3333333f;
  const float w2 = WAVE * WAVE;
  wave6_64 = w2 * w2 * w2 * 0.015625f;
  det_v500 = wave6_64 * 4e-6f;
  det_v1000 = wave6_64 * 1e-6f;
  det_v1500 = wave6_64 * 4.444445e-7f;
  det_v2000 = wave6_64 * 2.5e-7f;
  det_vol = wave6_64 / (VOL * VOL);
  vol_used = VOL;
  if (vol_negative == 1) {
    vol_pass = 1;
    vol_given = VOL;
    VOL = 0.5f * VOL;
    vol_used = VOL;
  } else {
    vol_pass = 0;
  }
  det_min_vol = wave6_64 / (VOL * VOL);
  a_min_saved = a_min;

  // 16. Test lines.
  if (USE > max_test_lines) refuse_data_set("USE MUST NOT EXCEED 20.");
  if (USE > nlines) refuse_data_set("USE EXCEEDS THE NUMBER OF OBSERVED LINES.");
  for (int i = 1; i <= USE; ++i) {
    if (sin2_obs(i) > 0.327f) {
      putf(LC2, "(A,I5)", {" NUMBER OF LINES WITH SQ LESS THAN 0.327 NOT EQUAL TO", USE});
      USE = i - 1;
      IQ = USE - 3;
      break;
    }
    isq_test(i) = static_cast<int>(sin2_obs(i) * 100000.0f + 0.5f);
  }
  if (USE < 1) refuse_data_set("NO TEST LINE (USE IS 0).");

  // 17, 18.
  putf(LC2, "(A,I5,A,I5)", {" NUMBER OF TEST LINES=", USE, " IQ REQUIRED=", IQ});
  isq_limit = isq_test(USE) + 60;
  system_stage = (OMIT == 0) ? 1 : 3;
}
}  // namespace

bool pwinl(label_list& line_labels, label_list& saved_labels) {
  try {
    read_data_set(line_labels, saved_labels);
  } catch (const data_set_refused&) {
    return false;
  }
  return true;
}

}  // namespace indexing::morlin
