/*
 * Moves instrumental resolution data between three forms: the lines of an .irf file, an irf_record
 * and the fields of a template dialog. Loading runs type_irf_file, read_irf_record and
 * fill_irf_dialog; saving runs read_irf_dialog and irf_lines, then writes the file. The kind
 * number, named after "ireso" in the title line, picks the keywords and the tab page: -1 and 1 to
 * 3 use page A, 5 and 6 page B, 4 the point table of page C. An ich_ flag in the record says
 * whether its group is present, and mirrors a check box. The dialog calls act on the currently
 * selected dialog, so the helpers rely on their caller having selected the right page.
 */
#include "editor/scrivel_irf.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_file_checks.h"
#include "crystlib/otl_read_checks.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_string_util_numbers.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"
#include "editor/rc/scrivel_rc_patterns.h"
#include "editor/scrivel_dialog_aids.h"
#include "engine/zv_pcr.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_templates {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
using engine::read_pcr_mod::detail::pcr_record;
using namespace winteracter;
using namespace scrivel::rc;
using namespace scrivel::dialog_aids;

namespace {

// The position plus one is the code kept in irf_jobt: "XR" is 1 and "TOFC" is 6. The reader's
// comparisons and the checks on the JOBT menu items use the same numbers, so the order cannot
// change here alone.
const char* const job_words[] = {"XR", "XRC", "NEUT", "NEUC", "TOF", "TOFC"};
// Above any value of a resolution file (times of flight in microseconds
// included).
constexpr double max_irf_value = 1e9;
// The position plus one is the code in irf_geom, which also serves as the menu item number. Codes
// 3, 4 and 6 (SYNC, PSD, TRMF) carry a value after the word.
const char* const geom_words[] = {"BRAG", "DEBY", "SYNC", "PSD", "TRMB", "TRMF"};
// Profile codes of the items of the profile list.
const std::vector<int> profiles = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10};

// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// through untouched.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The numbers at the start of a text, up to its first word that is not a number.
int leading_numbers(const std::string& text, std::vector<float>& v) {
  std::array<float, 8> x{};
  std::array<int, 8> ix{};
  int n = 0;
  su::getnum(text, x, ix, n);
  // A line without numbers is an ordinary case for the callers, so the error state of the string
  // utilities is reset rather than left for later code to find.
  su::init_err_string();
  // A number that is not finite, or beyond any resolution value, makes the
  // line one of no numbers (the forms the line check does not know, "1.5+439").
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(x[static_cast<std::size_t>(i)]) <= max_irf_value)) n = 0;
  v.assign(x.begin(), x.begin() + n);
  return n;
}

// Columns count from 1: column 5 of "WAVE 1.54" starts at the blank after the keyword. A line
// shorter than the column gives an empty text.
std::string from_column(const std::string& line, size_t col) { return line.size() >= col ? line.substr(col - 1) : ""; }

// A free-format read of n reals from a text: false unless all are read.
template <size_t N>
bool reals(const std::string& text, std::array<float, N>& out, size_t n = N) {
  // Reading goes into a copy that starts from the present values. A failed read therefore leaves
  // out unchanged, and items beyond n are never touched.
  std::array<float, N> v = out;
  std::vector<ff::in_item> list;
  for (size_t i = 0; i < n; ++i) list.emplace_back(v[i]);
  if (ff::read(text, "*", std::span<const ff::in_item>(list)).iostat != 0) return false;
  // The negated comparison is deliberate: NaN fails every comparison, so it is refused here, while
  // a plain "greater than" test would let it through.
  for (size_t i = 0; i < n; ++i)
    if (!(std::fabs(v[i]) <= max_irf_value)) return false;  // as a value that does not read
  std::copy(v.begin(), v.begin() + static_cast<long>(n), out.begin());
  return true;
}
// The one-value form of reals, with the same guarantee that out keeps its value when the text does
// not read.
bool real1(const std::string& text, float& out) {
  std::array<float, 1> v{out};
  if (!reals(text, v)) return false;
  out = v[0];
  return true;
}

// The first word of a free-format text.
std::string first_word(const std::string& text) {
  // Leading blanks are dropped before the search, otherwise the word would end at once. A blank
  // text gives an empty word, which the JOBT and GEOM branches take as no value.
  std::string t = crystlib::adjustl(text);
  const auto end = t.find_first_of(" ,\t");
  return end == std::string::npos ? crystlib::rtrim(t) : t.substr(0, end);
}

}  // namespace

// Returns 0 when the title names no usable kind. Exactly one number must follow the word "ireso":
// "ireso 5 bank" gives 5, while "ireso 5 2" has two leading numbers and gives 0.
int kind_of_title(const std::string& line) {
  const auto at = line.find("ireso");
  if (at == std::string::npos) return 0;
  std::string rest = line.substr(at);
  su::cutst(rest);
  std::vector<float> v;
  if (leading_numbers(rest, v) != 1 || !(std::fabs(v[0]) < 1000.0f)) return 0;  // no kind is that large
  return static_cast<int>(v[0]);
}

// Looks only at the first line, cut to 150 characters. A file that does not open, an empty file
// and a title without a kind all give 0, so a caller that must tell them apart has to test the
// file itself.
int type_irf_file(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return 0;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return kind_of_title(crystlib::cut(line, 150));
}

// Fills rec from the file, one keyword line at a time. False means the file did not open, has no
// title line or holds an unacceptable number; rec may then be partly filled. A keyword line whose
// values do not read is not an error, and table overflows only add to warnings. The kind is not
// stored in rec.irf_ireso; it matters only for D2TOF.
bool read_irf_record(const std::string& file, int kind, irf_record& rec, std::string& message,
                     std::vector<std::string>& warnings) {
  rec = irf_record{};
  warnings.clear();
  std::ifstream in(file);
  if (!in) {
    message = "The IRF file " + file + " cannot be opened";
    return false;
  }
  std::string line;
  if (!std::getline(in, line)) {
    message = "Error reading IRF File!";
    return false;
  }
  crystlib::units::drop_utf8_bom(line);  // an editor's byte-order mark
  if (!line.empty() && line.back() == '\r') line.pop_back();
  rec.irf_title = crystlib::cut_letters(crystlib::adjustl(line), 150);
  int number = 1, points = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string a = crystlib::rtrim(crystlib::adjustl(line));
    if (a.empty() || a[0] == '!' || a[0] == '#') continue;
    // A value that is not a finite number (or one beyond any resolution
    // quantity) is refused with its line: written back it would give the
    // engine "Infinity" or "NaN" to read.
    if (std::string m = crystlib::read_checks::check_line_numbers({file, number, line}, "the values of a resolution line",
                                                                  max_irf_value);
        !m.empty()) {
      message = std::move(m);
      return false;
    }
    // Keywords have three to five letters, so five characters are taken and cut at the first
    // blank: "rkk 0.5" gives "RKK 0" and then "RKK".
    std::string key = upper(a.substr(0, 5));
    if (auto b = key.find(' '); b != std::string::npos) key.resize(b);
    // Values of four-letter keywords are read from column 5 and those of five-letter keywords from
    // column 6, just past the keyword.
    const std::string r5 = from_column(a, 5), r6 = from_column(a, 6);
    if (key == "JOBT") {
      const std::string w = upper(first_word(r5));
      if (!w.empty()) {
        rec.ich_jobt = 1;
        // Padding to four characters makes short words comparable: "XR" becomes "XR  " and matches
        // "XR ", while "XRAY" starts with "XRA" and gives 0. Letters after the fourth are ignored,
        // and an unknown word still sets ich_jobt, with code 0.
        const std::string w3 = crystlib::pad(w, 4).substr(0, 3), w4 = crystlib::pad(w, 4).substr(0, 4);
        rec.irf_jobt = w3 == "XR " ? 1 : w3 == "XRC" ? 2 : w4 == "NEUT" ? 3 : w4 == "NEUC" ? 4 : w4 == "TOF " ? 5
                     : w4 == "TOFC" ? 6 : 0;
      }
    } else if (key == "PROF") {
      // The code and shapes go through local variables, so a line that fails to read leaves the
      // values and flag of an earlier PROF line as they were.
      int code = 0;
      std::array<float, 3> s{};
      if (ff::read(r5, "*", {code, s[0], s[1], s[2]}).iostat == 0 &&
          std::all_of(s.begin(), s.end(), [](float x) { return std::fabs(x) <= max_irf_value; })) {
        rec.irf_prof = code;
        rec.irf_shape = s;
        rec.ich_prof = 1;
      }
    } else if (key == "THRG") {
      // The flag follows the latest line of its keyword: a second THRG line that does not read
      // sets it back to 0 although the earlier values remain in the record.
      rec.ich_thrg = reals(r5, rec.irf_range) ? 1 : 0;
    } else if (key == "WAVE") {
      rec.ich_wave = reals(r5, rec.irf_wave) ? 1 : 0;
    } else if (key == "GEOM") {
      const std::string w = upper(first_word(r5));
      if (!w.empty()) {
        rec.ich_geom = 1;
        const std::string w4 = crystlib::pad(w, 4).substr(0, 4);
        rec.irf_geom = w4 == "BRAG" ? 1 : w4 == "DEBY" ? 2 : w4 == "SYNC" ? 3 : w4.substr(0, 3) == "PSD" ? 4
                     : w4 == "TRMB" ? 5 : w4 == "TRMF" ? 6 : 0;
        // The value has a fixed starting column that depends on the length of the word: "GEOM SYNC
        // " fills 10 columns, so it starts at 11, and "GEOM PSD " fills 9, so it starts at 10.
        // irf_lines writes the same layout. A value that does not read leaves irf_geomval
        // unchanged, with ich_geom still set.
        if (rec.irf_geom == 3 || rec.irf_geom == 6) real1(from_column(a, 11), rec.irf_geomval);
        if (rec.irf_geom == 4) real1(from_column(a, 10), rec.irf_geomval);
      }
    } else if (key == "CTHM") {
      rec.ich_cthm = real1(r5, rec.irf_cthm) ? 1 : 0;
    } else if (key == "RKK") {
      rec.ich_rkk = real1(from_column(a, 4), rec.irf_rkk) ? 1 : 0;
    } else if (key == "ASYM") {
      rec.ich_asym = reals(r5, rec.irf_asym) ? 1 : 0;
    } else if (key == "D2TOF") {
      // Kind 5 needs two coefficients on the line; for other kinds one is enough and the second
      // keeps its zero. Passing the wrong kind can thus make a one-value line count as absent.
      rec.ich_d2tof = reals(r6, rec.irf_d2tof, kind == 5 ? 2 : 1) ? 1 : 0;
    } else if (key == "TWOTH") {
      rec.ich_twoth = real1(r6, rec.irf_twoth) ? 1 : 0;
    } else if (key == "TOFRG") {
      // Shares irf_range with THRG, so if a file held both lines the later one would supply the
      // range.
      rec.ich_tofrg = reals(r6, rec.irf_range) ? 1 : 0;
    } else if (key == "D2TOT") {
      rec.ich_d2tot = reals(r6, rec.irf_d2tot) ? 1 : 0;
    } else if (key == "SIGMA") {
      rec.ich_sigma = reals(r6, rec.irf_sigma) ? 1 : 0;
    } else if (key == "GAMMA") {
      rec.ich_gamma = reals(r6, rec.irf_gamma) ? 1 : 0;
    } else if (key == "ALFBE") {
      rec.ich_alfbe = reals(r6, rec.irf_alfbe) ? 1 : 0;
    } else if (key == "ALFBT") {
      rec.ich_alfbt = reals(r6, rec.irf_alfbt) ? 1 : 0;
    } else {
      std::vector<float> v;
      // Lines without a keyword are told apart by how many numbers they start with: one is the
      // point count, three a table point, six a width row. Other counts are passed over without a
      // warning.
      const int n = leading_numbers(a, v);
      if (n == 1) {
        // The conversion cannot overflow, because leading_numbers refuses anything above 1e9 and
        // an int holds about 2.1e9. A negative count is kept here and clamped to zero by the code
        // that uses it.
        rec.irf_npoints = static_cast<int>(v[0]);
        if (rec.irf_npoints > irf_max_points) {
          warnings.push_back("Line " + std::to_string(number) + ": " + std::to_string(rec.irf_npoints) +
                             " points; the table holds at most " + std::to_string(irf_max_points));
          rec.irf_npoints = irf_max_points;
        }
      } else if (n == 3) {
        if (points >= irf_max_points) {
          warnings.push_back("Line " + std::to_string(number) + ": the table holds at most " +
                             std::to_string(irf_max_points) + " points; this one is ignored");
        } else {
          // Points are stored in file order and counted separately from irf_npoints, which comes
          // only from the one-number line.
          std::copy(v.begin(), v.end(), rec.irf_hghl[static_cast<size_t>(points)].begin());
          ++points;
        }
      } else if (n == 6) {
        if (rec.n_uvw >= irf_max_rows) {
          warnings.push_back("Line " + std::to_string(number) + ": a third width row is ignored");
        } else {
          std::copy(v.begin(), v.end(), rec.irf_uvw[static_cast<size_t>(rec.n_uvw)].begin());
          ++rec.n_uvw;
          rec.ich_uvw = 1;
        }
      }
    }
  }
  return true;
}

namespace {

// Builds a line from the head and n fields of width w with d decimals, without trailing blanks. v
// must point to at least n values.
std::string line_of(const std::string& head, const float* v, int n, int w, int d) {
  pcr_record r;
  r.a(head);
  for (int i = 0; i < n; ++i) r.f_exact(v[i], w, d);
  return crystlib::rtrim(r.str());
}

// The title line: the title with " ireso " and the kind; a title that
// already names the kind gets the current kind in place of the number.
std::string title_line(const std::string& title, int kind) {
  const std::string t = crystlib::rtrim(title);
  const std::string i4 = ff::write("(i4)", {kind});
  const auto at = t.find("ireso");
  if (at == std::string::npos) return crystlib::trim(t) + " ireso " + i4;
  // Only the number after "ireso" is replaced and the rest of the title survives: "LaB6 ireso 1
  // lab" with kind 5 becomes "LaB6 ireso    5 lab".
  std::string rest = t.substr(at + 5);
  const auto a = rest.find_first_not_of(' ');
  if (a == std::string::npos) return t;
  const auto b = rest.find(' ', a);
  const std::string word = rest.substr(a, b == std::string::npos ? std::string::npos : b - a);
  std::vector<float> v;
  // The word after "ireso" is not a number, so it is part of the title's text and must not be
  // overwritten.
  if (leading_numbers(word, v) != 1) return t;
  return t.substr(0, at + 5) + " " + i4 + (b == std::string::npos ? std::string() : rest.substr(b));
}

}  // namespace

// Writes the groups whose flag is set, and only those that belong to the kind in rec.irf_ireso,
// which must be filled in beforehand. Kind 0 gives the title line alone. The headings start with
// "!", so read_irf_record skips them when the file is loaded again.
std::vector<std::string> irf_lines(const irf_record& rec) {
  std::vector<std::string> out;
  const int kind = rec.irf_ireso;
  out.push_back(title_line(rec.irf_title, kind));
  if (kind != 4 && kind != 0 && rec.ich_jobt) {
    out.emplace_back("!       JOBT");
    if (rec.irf_jobt >= 1 && rec.irf_jobt <= 6) out.push_back(std::string("JOBT ") + job_words[rec.irf_jobt - 1]);
  }
  if (kind == -1 || (kind >= 1 && kind <= 3)) {
    if (rec.ich_prof) {
      out.emplace_back("!      Profile      Shape_1     Shape_2     Shape_3");
      pcr_record r;
      r.a("PROF ").i(rec.irf_prof, 6).a("   ");
      for (float v : rec.irf_shape) r.f_exact(v, 12, 4);
      out.push_back(crystlib::rtrim(r.str()));
    }
    if (rec.ich_wave) {
      out.emplace_back("!         Lambda_1    Lambda_2    Ratio");
      out.push_back(line_of("WAVE ", rec.irf_wave.data(), 3, 12, 4));
    }
    if (rec.ich_geom) {
      out.emplace_back("!   Geometry Type");
      // The blank after the geometry word puts the value field at column 11 for SYNC and TRMF and
      // at column 10 for PSD, where the reader looks for it. The other geometries are written as
      // the word alone.
      const int g = rec.irf_geom;
      if (g == 3 || g == 4 || g == 6)
        out.push_back(line_of(std::string("GEOM ") + geom_words[g - 1] + " ", &rec.irf_geomval, 1, 12, 4));
      else if (g >= 1 && g <= 6)
        out.push_back(std::string("GEOM ") + geom_words[g - 1]);
    }
    if (rec.ich_thrg) {
      out.emplace_back("!         Th_min       Step        Th_max");
      out.push_back(line_of("THRG ", rec.irf_range.data(), 3, 12, 4));
    }
    if (rec.ich_cthm) {
      out.emplace_back("!       Cos(TwoThetaMonochromator)^2");
      out.push_back(line_of("CTHM ", &rec.irf_cthm, 1, 12, 4));
    }
    if (rec.ich_rkk) {
      out.emplace_back("!     Polarization factor");
      out.push_back(line_of("RKK ", &rec.irf_rkk, 1, 12, 4));
    }
    if (rec.ich_asym) {
      out.emplace_back("!         S_L         S_D");
      out.push_back(line_of("ASYM ", rec.irf_asym.data(), 2, 12, 4));
    }
    if (rec.ich_uvw) {
      out.emplace_back(kind == -1 ? "!    U-inst      V-inst      W-inst      Eta-inst   X-inst"
                                  : "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst");
      // Width rows carry no keyword; the reader recognises them by their six numbers, so all six
      // are written even when some are zero.
      for (int r = 0; r < std::min(rec.n_uvw, irf_max_rows); ++r)
        out.push_back(line_of("", rec.irf_uvw[static_cast<size_t>(r)].data(), 6, 12, 5));
    }
  } else if (kind == 4) {
    out.emplace_back("!   Points");
    // The clamped count is used both for the printed number and for the loop, so the file
    // announces exactly as many points as it lists and the loop stays inside the table.
    const int n = std::clamp(rec.irf_npoints, 0, irf_max_points);
    out.push_back(ff::write("(i4)", {n}));
    out.emplace_back("!     2-Theta     Gaussian-HW   Lorentzian-HW");
    for (int i = 0; i < n; ++i) {
      const auto& p = rec.irf_hghl[static_cast<size_t>(i)];
      pcr_record r;
      r.f_exact(p[0], 15, 4).f_exact(p[1], 15, 6).f_exact(p[2], 15, 6);
      out.push_back(crystlib::rtrim(r.str()));
    }
  } else if (kind == 5 || kind == 6) {
    if (rec.ich_twoth) {
      out.emplace_back("!     TwoThetaBank");
      out.push_back(line_of("TWOTH ", &rec.irf_twoth, 1, 14, 5));
    }
    if (rec.ich_tofrg) {
      out.emplace_back("!         Tof_min       Step        Tof_max");
      out.push_back(line_of("TOFRG ", rec.irf_range.data(), 3, 12, 4));
    }
    if (rec.ich_d2tof) {
      // Kind 6 has one coefficient and kind 5 has two, the same rule by which the reader and the
      // dialog treat this line.
      out.emplace_back(kind == 5 ? "!      Dtt1_i         Dtt2_i" : "!      Dtt1_i");
      out.push_back(line_of("D2TOF ", rec.irf_d2tof.data(), kind == 5 ? 2 : 1, 14, 5));
    }
    if (rec.ich_sigma) {
      out.emplace_back("!      Sig2_i        Sig1_i        Sig0_i");
      out.push_back(line_of("SIGMA ", rec.irf_sigma.data(), 3, 14, 5));
    }
    if (rec.ich_gamma) {
      out.emplace_back("!      Gamma2_i      Gamma1_i      Gamma0_i");
      out.push_back(line_of("GAMMA ", rec.irf_gamma.data(), 3, 14, 5));
    }
    if (rec.ich_d2tot) {
      out.emplace_back("!      Dtt1t_i       Dtt2t_i       Xcross_i      Wcross_i");
      out.push_back(line_of("D2TOT ", rec.irf_d2tot.data(), 4, 14, 5));
    }
    if (rec.ich_alfbe) {
      out.emplace_back("!      Alpha0_i      Beta0_i       Alfa1_i       Beta1_i");
      out.push_back(line_of("ALFBE ", rec.irf_alfbe.data(), 4, 14, 5));
    }
    if (rec.ich_alfbt) {
      out.emplace_back("!      Alpha0t_i     Beta0t_i      Alfa1t_i      Beta1t_i");
      out.push_back(line_of("ALFBT ", rec.irf_alfbt.data(), 4, 14, 5));
    }
  }
  return out;
}

// ---------------------------------------------------------------- the dialog

namespace {

// A check box and the controls that are usable only while it is ticked.
struct governed {
  int box;
  std::vector<int> controls;
};
// The order is part of the contract: fill_irf_dialog passes its flags as a plain list in this same
// order, and fill_groups pairs them by position. A new group needs its flag at the same place
// there.
const std::vector<governed> cw_groups = {
    {IDC_JOBT, {ID_TP_JOBT}},  {IDC_PROF, {ID_TP_PROF, ID_TP_SHAPE}}, {IDC_WAVE, {ID_TP_WAVE}},
    {IDC_GEOM, {ID_TP_GEOM, ID_TP_GEOMVAL}}, {IDC_THRG, {ID_TP_THRG}}, {IDC_CTHM, {ID_TP_CTHM}},
    {IDC_RKK, {ID_TP_RKK}},    {IDC_ASYM, {ID_TP_ASYM}},              {IDC_UVW, {ID_TP_UVW}}};
// ID_TP_JOBT and IDC_JOBT occur on both pages; which one is meant depends on the page selected at
// the time. The order again has to match the flag list in fill_irf_dialog.
const std::vector<governed> tof_groups = {
    {IDC_JOBT, {ID_TP_JOBT}},   {IDC_TWOTH, {ID_TP_TWOTH}}, {IDC_TOFRG, {ID_TP_TOFRG}}, {IDC_D2TOF, {ID_TP_D2TOF}},
    {IDC_D2TOT, {ID_TP_D2TOT}}, {IDC_SIGMA, {ID_TP_SIGMA}}, {IDC_GAMMA, {ID_TP_GAMMA}}, {IDC_ALFBE, {ID_TP_ALFBE}},
    {IDC_ALFBT, {ID_TP_ALFBT}}};

// Any kind other than 4, 5 and 6 leads to page A, zero included, so callers test for zero
// themselves.
int page_of(int kind) {
  return kind == 4 ? IDD_DialogIRFTemplateC : (kind == 5 || kind == 6) ? IDD_DialogIRFTemplateB : IDD_DialogIRFTemplateA;
}

void set_state(const std::vector<int>& ids, bool on) {
  for (int id : ids) wdialogfieldstate(id, on ? Enabled : Disabled);
}

// The constant-wavelength page's refinements: the geometry value only for
// geometries that take one, the shapes not for profile code 7.
void geometry_value_state() {
  int on = 0, g = 0;
  wdialoggetcheckbox(IDC_GEOM, on);
  wdialoggetmenu1(ID_TP_GEOM, g);
  wdialogfieldstate(ID_TP_GEOMVAL, on && (g == 3 || g == 4 || g == 6) ? Enabled : Disabled);
}
void shape_state() {
  int on = 0, k = 0;
  wdialoggetcheckbox(IDC_PROF, on);
  wdialoggetmenu1(ID_TP_PROF, k);
  // k is the item number in the list, not the profile code: item 10 is the tenth entry of
  // profiles, which is code 7. Reordering that list means changing this number too.
  wdialogfieldstate(ID_TP_SHAPE, on && k != 10 ? Enabled : Disabled);
}

// Shows the page of a kind and makes the other two unreachable.
void show_page(int kind) {
  wdialogselect(IDD_DialogIRFTemplate);
  const int page = page_of(kind);
  for (int p : {IDD_DialogIRFTemplateA, IDD_DialogIRFTemplateB, IDD_DialogIRFTemplateC})
    wdialogtabstate(IDT_IRF, p, p == page ? 1 : 0);
  wdialogsettab(IDT_IRF, page);
}

// Opens the cells for n points and closes the rest. Closed cells are cleared, so lowering the
// count discards the values beyond it, but a count of zero only disables the grid and leaves its
// contents. Page C stays selected on return.
void table_rows(int n) {
  wdialogselect(IDD_DialogIRFTemplateC);
  if (n <= 0) {
    wdialogfieldstate(ID_TP_HGHL, Disabled);
    return;
  }
  wdialogfieldstate(ID_TP_HGHL, Enabled);
  // Each row holds two points, in columns 1 to 4 and 5 to 8. With n = 5, m is 3: rows 1 and 2 are
  // open in full, row 3 only in columns 1 to 4 because 5 is odd, and the later rows are closed.
  const int m = (n + 1) / 2;
  for (int r = 1; r <= 30; ++r)
    for (int c = 1; c <= 8; ++c) {
      const bool live = r < m || (r == m && (c <= 4 || n % 2 == 0));
      if (!live) wgridclearcell(ID_TP_HGHL, c, r);
      wgridstatecell(ID_TP_HGHL, c, r, live ? Enabled : ReadOnly);
    }
}

template <size_t N>
void put_row(int grid, int row, const std::array<float, N>& v, size_t n = N) {
  for (size_t c = 0; c < n; ++c) put_cell(grid, static_cast<int>(c) + 1, row, v[c], 12, 5);
}
template <size_t N>
void get_row(int grid, int row, std::array<float, N>& v, size_t n = N) {
  // An empty or unreadable cell counts as zero, so the row never keeps values from before the
  // call.
  for (size_t c = 0; c < n; ++c)
    if (!get_cell(grid, static_cast<int>(c) + 1, row, v[c])) v[c] = 0.0f;
}
float get_value(int field) { return get_real(field, 0.0f); }

// flags needs at least as many entries as groups, since they are indexed together without a check.
void fill_groups(const std::vector<governed>& groups, const std::vector<int>& flags) {
  for (size_t i = 0; i < groups.size(); ++i) {
    wdialogputcheckbox(groups[i].box, flags[i]);
    set_state(groups[i].controls, flags[i] != 0);
  }
}

}  // namespace

// Shows a record on the page of the given kind, which is passed separately because read_irf_record
// leaves irf_ireso unset. It does not switch tabs; show_page does that. Kind 0 sets just the title
// and the number.
void fill_irf_dialog(const irf_record& rec, int kind) {
  wdialogselect(IDD_DialogIRFTemplate);
  wdialogputstring(ID_TP_Title, rec.irf_title);
  wdialogputinteger(ID_TP_IRESO, kind);
  if (kind == -1 || (kind >= 1 && kind <= 3)) {
    wdialogselect(IDD_DialogIRFTemplateA);
    fill_groups(cw_groups, {rec.ich_jobt, rec.ich_prof, rec.ich_wave, rec.ich_geom, rec.ich_thrg, rec.ich_cthm,
                            rec.ich_rkk, rec.ich_asym, rec.ich_uvw});
    // Item 0 stands for no choice, used when the group is absent or its code is outside the menu's
    // range.
    wdialogputoption(ID_TP_JOBT, rec.ich_jobt && rec.irf_jobt >= 1 && rec.irf_jobt <= 6 ? rec.irf_jobt : 0);
    wdialogputoption(ID_TP_PROF, rec.ich_prof ? item_of(profiles, rec.irf_prof) : 0);
    for (int c = 1; c <= 3; ++c) wgridclearcell(ID_TP_SHAPE, c, 1);
    if (rec.ich_prof && rec.irf_prof != 7) put_row(ID_TP_SHAPE, 1, rec.irf_shape);
    // This has to follow fill_groups, which enables the shape cells whenever the profile group is
    // present; code 7 takes no shapes, so they are closed again.
    if (rec.ich_prof && rec.irf_prof == 7) wdialogfieldstate(ID_TP_SHAPE, Disabled);
    if (rec.ich_wave) put_row(ID_TP_WAVE, 1, rec.irf_wave);
    wdialogputoption(ID_TP_GEOM, rec.ich_geom && rec.irf_geom >= 1 && rec.irf_geom <= 6 ? rec.irf_geom : 0);
    if (rec.ich_geom) put_real(ID_TP_GEOMVAL, rec.irf_geomval, 10, 4);
    if (rec.ich_thrg) put_row(ID_TP_THRG, 1, rec.irf_range);
    if (rec.ich_cthm) put_real(ID_TP_CTHM, rec.irf_cthm, 10, 4);
    if (rec.ich_rkk) put_real(ID_TP_RKK, rec.irf_rkk, 10, 4);
    if (rec.ich_asym) put_row(ID_TP_ASYM, 1, rec.irf_asym);
    // Both rows are cleared first, otherwise a record with one width row would leave the second
    // row of the previous file on view, and saving would pick it up.
    for (int r = 1; r <= 2; ++r)
      for (int c = 1; c <= 6; ++c) wgridclearcell(ID_TP_UVW, c, r);
    for (int r = 1; r <= std::min(rec.n_uvw, irf_max_rows); ++r) put_row(ID_TP_UVW, r, rec.irf_uvw[static_cast<size_t>(r - 1)]);
  } else if (kind == 4) {
    wdialogselect(IDD_DialogIRFTemplateC);
    const int n = std::clamp(rec.irf_npoints, 0, irf_max_points);
    wdialogputinteger(ID_TP_NPOINTS, n);
    for (int i = 1; i <= n; ++i) {
      // Odd points go to the left half and even ones to the right: point 1 is in row 1 from column
      // 1, point 2 in row 1 from column 5, point 3 in row 2 from column 1. The first column of
      // each half holds the point number and the next three its values.
      const int row = (i + 1) / 2, col = i % 2 == 1 ? 1 : 5;
      wgridputcellinteger(ID_TP_HGHL, col, row, i);
      for (int k = 0; k < 3; ++k)
        put_cell(ID_TP_HGHL, col + 1 + k, row, rec.irf_hghl[static_cast<size_t>(i - 1)][static_cast<size_t>(k)], 10, 4);
    }
  } else if (kind == 5 || kind == 6) {
    wdialogselect(IDD_DialogIRFTemplateB);
    fill_groups(tof_groups, {rec.ich_jobt, rec.ich_twoth, rec.ich_tofrg, rec.ich_d2tof, rec.ich_d2tot, rec.ich_sigma,
                             rec.ich_gamma, rec.ich_alfbe, rec.ich_alfbt});
    wdialogputoption(ID_TP_JOBT, rec.ich_jobt && rec.irf_jobt >= 1 && rec.irf_jobt <= 6 ? rec.irf_jobt : 0);
    if (rec.ich_twoth) put_real(ID_TP_TWOTH, rec.irf_twoth, 10, 4);
    if (rec.ich_tofrg) put_row(ID_TP_TOFRG, 1, rec.irf_range);
    if (rec.ich_d2tof) put_row(ID_TP_D2TOF, 1, rec.irf_d2tof, kind == 5 ? 2 : 1);
    if (rec.ich_d2tot) put_row(ID_TP_D2TOT, 1, rec.irf_d2tot);
    if (rec.ich_sigma) put_row(ID_TP_SIGMA, 1, rec.irf_sigma);
    if (rec.ich_gamma) put_row(ID_TP_GAMMA, 1, rec.irf_gamma);
    if (rec.ich_alfbe) put_row(ID_TP_ALFBE, 1, rec.irf_alfbe);
    if (rec.ich_alfbt) put_row(ID_TP_ALFBT, 1, rec.irf_alfbt);
  }
  wdialogselect(IDD_DialogIRFTemplate);
}

// The reverse of fill_irf_dialog, with the kind taken from the dialog itself. Returns false, after
// telling the user, only when the chosen job type contradicts the kind; rec is then incomplete and
// must not be written.
bool read_irf_dialog(irf_record& rec) {
  rec = irf_record{};
  wdialogselect(IDD_DialogIRFTemplate);
  wdialoggetstring(ID_TP_Title, rec.irf_title);
  rec.irf_title = crystlib::cut_letters(rec.irf_title, 150);
  infoerror();
  wdialoggetinteger(ID_TP_IRESO, rec.irf_ireso);
  infoerror();
  const int kind = rec.irf_ireso;
  auto box = [](int id) {
    int on = 0;
    wdialoggetcheckbox(id, on);
    return on ? 1 : 0;
  };
  if (kind == -1 || (kind >= 1 && kind <= 3)) {
    wdialogselect(IDD_DialogIRFTemplateA);
    // The assignment inside the condition is intended: it stores the flag and reads the field only
    // if the box is ticked. The groups below work the same way.
    if ((rec.ich_jobt = box(IDC_JOBT))) {
      int k = 0;
      wdialoggetmenu1(ID_TP_JOBT, k);
      // Items 5 and 6 are TOF and TOFC, which do not go with the constant-wavelength kinds. The
      // check applies only while the JOBT box is ticked.
      if (k == 5 || k == 6) {
        error_message("JOBT and IRESO are incompatibles!");
        return false;
      }
      rec.irf_jobt = k >= 1 && k <= 4 ? k : 0;
    }
    if ((rec.ich_prof = box(IDC_PROF))) {
      int k = 0;
      wdialoggetmenu1(ID_TP_PROF, k);
      // Turns the item number back into a profile code, the inverse of item_of: item 1 gives code
      // 1, item 2 code 0, item 10 code 7. No choice gives 0.
      rec.irf_prof = k >= 1 && k <= static_cast<int>(profiles.size()) ? profiles[static_cast<size_t>(k - 1)] : 0;
      if (rec.irf_prof != 7) get_row(ID_TP_SHAPE, 1, rec.irf_shape);
    }
    if ((rec.ich_thrg = box(IDC_THRG))) get_row(ID_TP_THRG, 1, rec.irf_range);
    if ((rec.ich_wave = box(IDC_WAVE))) get_row(ID_TP_WAVE, 1, rec.irf_wave);
    if ((rec.ich_asym = box(IDC_ASYM))) get_row(ID_TP_ASYM, 1, rec.irf_asym);
    if ((rec.ich_geom = box(IDC_GEOM))) {
      int g = 0;
      wdialoggetmenu1(ID_TP_GEOM, g);
      rec.irf_geom = g >= 1 && g <= 6 ? g : 0;
      if (g == 3 || g == 4 || g == 6) rec.irf_geomval = get_value(ID_TP_GEOMVAL);
    }
    if ((rec.ich_cthm = box(IDC_CTHM))) rec.irf_cthm = get_value(ID_TP_CTHM);
    if ((rec.ich_rkk = box(IDC_RKK))) rec.irf_rkk = get_value(ID_TP_RKK);
    if ((rec.ich_uvw = box(IDC_UVW))) {
      get_row(ID_TP_UVW, 1, rec.irf_uvw[0]);
      rec.n_uvw = 1;
      // The second width row is optional and exists only if its first cell has a value. Reading
      // stops at the first empty cell, so the cells after a gap stay zero, whereas in the first
      // row each empty cell is simply zero.
      for (int c = 1; c <= 6; ++c) {
        float v = 0;
        if (!get_cell(ID_TP_UVW, c, 2, v)) break;
        if (c == 1) rec.n_uvw = 2;
        rec.irf_uvw[1][static_cast<size_t>(c - 1)] = v;
      }
    }
  } else if (kind == 4) {
    wdialogselect(IDD_DialogIRFTemplateC);
    infoerror();
    wdialoggetinteger(ID_TP_NPOINTS, rec.irf_npoints);
    infoerror();
    rec.irf_npoints = std::clamp(rec.irf_npoints, 0, irf_max_points);
    for (int i = 1; i <= rec.irf_npoints; ++i) {
      // Starts at column 2 or 6 instead of 1 or 5, because the first column of each half is the
      // point number, which is not part of the data.
      const int row = (i + 1) / 2, col = i % 2 == 1 ? 2 : 6;
      for (int k = 0; k < 3; ++k) {
        float v = 0;
        if (!get_cell(ID_TP_HGHL, col + k, row, v)) v = 0.0f;
        rec.irf_hghl[static_cast<size_t>(i - 1)][static_cast<size_t>(k)] = v;
      }
    }
  } else if (kind == 5 || kind == 6) {
    wdialogselect(IDD_DialogIRFTemplateB);
    if ((rec.ich_jobt = box(IDC_JOBT))) {
      int k = 0;
      wdialoggetmenu1(ID_TP_JOBT, k);
      // The mirror of the check on page A: items 1 to 4 are the X-ray and neutron jobs without
      // time of flight.
      if (k >= 1 && k <= 4) {
        error_message("JOBT and IRESO are incompatibles!");
        return false;
      }
      rec.irf_jobt = k == 5 || k == 6 ? k : 0;
    }
    if ((rec.ich_twoth = box(IDC_TWOTH))) rec.irf_twoth = get_value(ID_TP_TWOTH);
    if ((rec.ich_tofrg = box(IDC_TOFRG))) get_row(ID_TP_TOFRG, 1, rec.irf_range);
    if ((rec.ich_d2tof = box(IDC_D2TOF))) get_row(ID_TP_D2TOF, 1, rec.irf_d2tof, kind == 5 ? 2 : 1);
    if ((rec.ich_sigma = box(IDC_SIGMA))) get_row(ID_TP_SIGMA, 1, rec.irf_sigma);
    if ((rec.ich_gamma = box(IDC_GAMMA))) get_row(ID_TP_GAMMA, 1, rec.irf_gamma);
    if ((rec.ich_d2tot = box(IDC_D2TOT))) get_row(ID_TP_D2TOT, 1, rec.irf_d2tot);
    if ((rec.ich_alfbe = box(IDC_ALFBE))) get_row(ID_TP_ALFBE, 1, rec.irf_alfbe);
    if ((rec.ich_alfbt = box(IDC_ALFBT))) get_row(ID_TP_ALFBT, 1, rec.irf_alfbt);
  }
  wdialogselect(IDD_DialogIRFTemplate);
  return true;
}

// Takes the name without its extension. If the record cannot be read the dialog keeps what it
// showed. Warnings come after the fields are filled, since the rest of the file has been accepted;
// "\r" separates the lines of the message.
void load_irf_file(const std::string& name, int kind) {
  irf_record rec;
  std::string message;
  std::vector<std::string> warnings;
  if (!read_irf_record(crystlib::trim(name) + ".irf", kind, rec, message, warnings)) {
    error_message(message);
    return;
  }
  fill_irf_dialog(rec, kind);
  if (!warnings.empty()) {
    std::string text = "Lines of the file that the editor does not keep:";
    for (const std::string& w : warnings) text += "\r" + w;
    error_message(text);
  }
}

void save_irf_file(const std::string& name) {
  irf_record rec;
  // read_irf_dialog has already shown its message, so nothing is added here and an existing file
  // is left alone.
  if (!read_irf_dialog(rec)) return;
  const std::string file = crystlib::trim(name) + ".irf";
  std::string why;
  if (crystlib::units::write_file_replacing(file, irf_lines(rec), &why) != 0)
    error_message("Error writing file: " + file + "\r The file keeps its former content" +
                  crystlib::file_checks::output_advice(file));
}

// Runs the template dialog from loading to unloading. The first handler passed to run_loop answers
// buttons, and its true result ends the dialog; the second follows field changes.
void irf_template() {
  wdialogload(IDD_DialogIRFTemplate);
  wdialograngeinteger(ID_TP_IRESO, -1, 6);
  // Page A is the one open at the start, so the other two are closed until show_page opens them.
  // Its controls start disabled to agree with the unticked boxes.
  wdialogtabstate(IDT_IRF, IDD_DialogIRFTemplateB, 0);
  wdialogtabstate(IDT_IRF, IDD_DialogIRFTemplateC, 0);
  wdialogselect(IDD_DialogIRFTemplateA);
  for (const governed& g : cw_groups) set_state(g.controls, false);
  wdialogselect(IDD_DialogIRFTemplateC);
  wdialograngeinteger(ID_TP_NPOINTS, 0, irf_max_points);
  wdialogselect(IDD_DialogIRFTemplate);
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  // Fetches the name and selects the main dialog first, since the name field lives there and not
  // on a tab page. A blank name is reported and gives false.
  auto file_name = [](std::string& name) {
    wdialogselect(IDD_DialogIRFTemplate);
    wdialoggetstring(ID_TP_FileIRF, name);
    if (!crystlib::trim(name).empty()) return true;
    error_message("You need introduce the name of the IRF file");
    return false;
  };
  run_loop(
      IDD_DialogIRFTemplate,
      [&](int button) {
        std::string name;
        switch (button) {
          case IDB_Browse: {
            if (wselectfile("Name of Instrumental Resolution File|*.irf|", name, "Template Files for Tessival")) {
              // Load and save add ".irf" themselves, so the extension is removed here. The dot
              // must come after the last slash: "/data/lab6.irf" becomes "/data/lab6", but in
              // "/data.v2/lab6" the dot belongs to a folder and the name stays whole.
              const auto dot = name.rfind('.');
              const auto sep = name.rfind('/');
              if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) name.resize(dot);
            } else {
              name.clear();
            }
            wdialogselect(IDD_DialogIRFTemplate);
            wdialogputstring(ID_TP_FileIRF, name);
            return false;
          }
          case IDB_Load: {
            if (!file_name(name)) return false;
            const std::string file = crystlib::trim(name) + ".irf";
            // Tested before the kind is read, because type_irf_file answers 0 both for a missing
            // file and for a title without a kind.
            if (!std::ifstream(file)) {
              error_message("The IRF file " + file + " cannot be opened");
              return false;
            }
            const int kind = type_irf_file(file);
            // The page is switched before the fields are filled. With kind 0 the present page
            // stays in view.
            if (kind != 0) show_page(kind);
            load_irf_file(name, kind);
            return false;
          }
          case IDB_Save:
            if (file_name(name)) save_irf_file(name);
            return false;
          case IDB_Exit: return true;
          default: return false;  // help, cancel and the close box do not close it
        }
      },
      [](int form, const win_message& m) {
        // The change may come from a tab page, and the field calls below work on the selected
        // dialog, so the sender is selected first.
        wdialogselect(form);
        if (form == IDD_DialogIRFTemplate && m.value2 == ID_TP_IRESO) {
          // The first call clears any older error, so that the second one reports only on reading
          // this field. An entry that does not read as a number changes nothing.
          infoerror();
          int kind = 0;
          wdialoggetinteger(ID_TP_IRESO, kind);
          if (infoerror() != 0) return;
          if (kind == 0) error_message("Zero value is not permitted");
          else show_page(kind);
        } else if (form == IDD_DialogIRFTemplateA || form == IDD_DialogIRFTemplateB) {
          const auto& groups = form == IDD_DialogIRFTemplateA ? cw_groups : tof_groups;
          for (const governed& g : groups)
            if (g.box == m.value2) {
              int on = 0;
              wdialoggetcheckbox(g.box, on);
              set_state(g.controls, on != 0);
            }
          // Runs after the general loop on purpose: ticking the geometry box enables the value
          // field along with the menu, and geometry_value_state then closes it again unless the
          // chosen geometry takes a value.
          if (form == IDD_DialogIRFTemplateA) {
            if (m.value2 == IDC_GEOM || m.value2 == ID_TP_GEOM) geometry_value_state();
            if (m.value2 == ID_TP_PROF) shape_state();
          }
        } else if (form == IDD_DialogIRFTemplateC && m.value2 == ID_TP_NPOINTS) {
          infoerror();
          int n = 0;
          wdialoggetinteger(ID_TP_NPOINTS, n);
          // An unreadable count leaves the table as it is, which avoids clearing cells while the
          // number is being typed.
          if (infoerror() == 0) table_rows(n);
        }
        // Puts the selection back on the main dialog, which the rest of the loop works with.
        wdialogselect(IDD_DialogIRFTemplate);
      });
  // Field-change messages were switched on for this dialog alone, so they are switched off before
  // it is unloaded.
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_DialogIRFTemplate);
}

}  // namespace scrivel::scrivel_templates
