// read_pcr: the title, the header lines and the global block of the control
// file, up to the additional scattering factors; then read_phases for the
// rest, the symmetry constraints of the phases and the plotting ranges that
// close the file.
#include "engine/zv_pcr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_findfmt.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"
#include "engine/dfinou.h"
#include "engine/instrument_codes.h"
#include "engine/peak_shapes.h"
#include "engine/zv_init.h"
#include "engine/zv_codes.h"
#include "engine/zv_finite.h"
#include "engine/zv_irf.h"

namespace engine::read_pcr_mod {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;
using namespace engine::tessival_params;
using namespace engine::tessival_inout;
using crystlib::farray;

namespace detail {

// The widest peak window a pattern may have.
constexpr float max_peak_window = 200.0f;

// The peak window of pattern i, in full widths at half maximum, bounds the
// work of every profile loop: one wider than max_peak_window is refused on
// the line just read, and so is one of no width (a time-of-flight or energy
// line that lost an item), which would calculate no peak at all.
bool window_ok(int i) {
  if (!(WDT(i) > 0.0f)) {
    set_pcr_error({" The range of a peak (Wdt) must be above 0 full widths at half maximum: " +
                   ff::write("(g0)", {WDT(i)})},
                  aLine, su::scan_line_count);
    return false;
  }
  if (WDT(i) <= max_peak_window) return true;
  set_pcr_error({" The range of a peak (Wdt) is at most " + ff::write("(f0.1)", {max_peak_window}) +
                 " full widths at half maximum: " + ff::write("(g0)", {WDT(i)})},
                aLine, su::scan_line_count);
  return false;
}

std::string control_file_name() {
  std::string name = crystlib::units::name_of_unit(pcr_unit);
  if (name.empty()) name = crystlib::rtrim(FILENAM) + ".pcr";
  // The name without its directory, so that the message line holds it.
  const auto slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

namespace {

// The last message line: the line number and the file's name.
std::string line_number_text(int nline) {
  // Four columns, or as many as a longer file's line number needs.
  const std::string number = nline <= 9999 ? ff::write("(i4)", {nline}) : ff::write("(i0)", {nline});
  return " => Please check your input file at line: " + number + " ! File: " + control_file_name();
}

}  // namespace

void set_pcr_error(std::initializer_list<std::string_view> lines, std::string_view line, int nline) {
  su::iErr_fmt = 100;
  su::Mess_FindFMT.nlines = 0;
  for (int i = 1; i <= 5; ++i) su::Mess_FindFMT.txt(i).clear();
  auto add = [](std::string_view t) {
    if (su::Mess_FindFMT.nlines >= 5) return;
    ++su::Mess_FindFMT.nlines;
    su::Mess_FindFMT.txt(su::Mess_FindFMT.nlines) = crystlib::cut(t, su::message_line_length);
  };
  for (std::string_view t : lines) {
    if (su::Mess_FindFMT.nlines < 3) add(t);
  }
  const std::string shown = crystlib::rtrim(line);
  add(" '" + shown.substr(0, std::min<std::size_t>(shown.size(), su::message_line_length - 3)) + "'");
  add(line_number_text(nline));
}

namespace {

// Adds the file's name to the line reader's own message lines.
void name_file_in_message() {
  // The line reader's own lines name the line and its number; the file is
  // added to the line that gives the number.
  for (int i = 1; i <= su::Mess_FindFMT.nlines; ++i) {
    std::string& t = su::Mess_FindFMT.txt(i);
    if (t.rfind(" => Please check your input file at line:", 0) == 0) {
      t = crystlib::cut(t + " File: " + control_file_name(), su::message_line_length);
      return;
    }
  }
  if (su::Mess_FindFMT.nlines < 5) {
    ++su::Mess_FindFMT.nlines;
    su::Mess_FindFMT.txt(su::Mess_FindFMT.nlines) =
        crystlib::cut(line_number_text(su::scan_line_count), su::message_line_length);
  }
}

}  // namespace

int read_whole(std::string& line, int maxlen) {
  const int ios = crystlib::units::read_record(pcr_unit, line);
  if (ios != 0) {
    line.clear();
    return ios;
  }
  ++su::scan_line_count;
  // Tabs separate like blanks: each one is expanded to the next tab stop of
  // 8 columns, so that the lines whose values are taken by columns (the
  // NPATT and W_PAT lines) keep them where an editor shows them. The line
  // is kept left-adjusted and without trailing blanks, cut where its store
  // ends, between the letters of a UTF-8 text (a phase name, a file name).
  if (line.find('\t') != std::string::npos) {
    std::string expanded;
    for (char c : line) {
      if (c == '\t') {
        expanded.append(8 - expanded.size() % 8, ' ');
      } else {
        expanded.push_back(c);
      }
    }
    line = std::move(expanded);
  }
  line = crystlib::cut_letters(crystlib::trim(line), static_cast<std::size_t>(maxlen));
  return 0;
}

void step_back() {
  crystlib::units::backspace_unit(pcr_unit);
  --su::scan_line_count;
}

int read_noncomment(std::string& line, int maxlen) {
  for (;;) {
    const int ios = read_whole(line, maxlen);
    if (ios != 0) return ios;
    if (line.empty() || line[0] != '!') return 0;
  }
}

namespace {
// The scan of the line data_line took last: its serial and whether its reals
// are those each field's read gives (then take_items takes them instead of
// reading the fields again).
unsigned long line_scan_serial = 0;
bool line_reals_by_field = false;
}  // namespace

bool data_line(std::string_view tmpl) {
  FMTfields = std::string(tmpl);
  su::findfmt(pcr_unit, aLine, tmpl, FMTformat, line_buffer, format_buffer);
  if (su::iErr_fmt != 0) {
    line_reals_by_field = false;
    name_file_in_message();
    return false;
  }
  line_scan_serial = su::detail::scan_serial;
  line_reals_by_field = su::findfmt_reals_by_field();
  return true;
}

bool data_items(std::string_view tmpl, ff::in_list items) {
  if (!data_line(tmpl)) return false;
  return take_items(items);
}

bool take_items(std::span<const ff::in_item> items) {
  // The scanner's own format is read by its own reader; anything it does not
  // take goes through the format, which gives the same values or the error.
  // (While no other line has been scanned since data_line, aLine and its
  // format are that line's and so are the scanner's reals.)
  const bool scanned = line_reals_by_field && line_scan_serial == su::detail::scan_serial;
  if (!(scanned ? su::read_built_format(aLine, FMTformat, items, su::findfmt_reals())
                : su::read_built_format(aLine, FMTformat, items))) {
    const ff::io_status st = ff::read(aLine, FMTformat, items);
    if (st.iostat != 0) {
      set_pcr_error({" Error reading the items of the line: " + st.message}, aLine, su::scan_line_count);
      return false;
    }
  }
  if (const int bad = finite_input::first_nonfinite(items); bad != 0) {
    set_pcr_error({" Error reading the items of the line: item " + std::to_string(bad) +
                   " is not a finite number or is out of the range of its field"},
                  aLine, su::scan_line_count);
    return false;
  }
  // A codeword whose parameter number no job can have (above MaxPARAM, or
  // beyond any integer) is refused here, where its line is known.
  namespace tc = engine::tessival_codes;
  auto code_ok = [](const float& c) {
    if (!tc::is_code_cell(&c) || tc::code_number(c) <= MaxPARAM) return true;
    set_pcr_error({tc::code_error_text(c), ff::write("(a,i4)", {"    The maximum number of parameters is: ", MaxPARAM})},
                  aLine, su::scan_line_count);
    return false;
  };
  for (const ff::in_item& it : items) {
    if (const auto* f = std::get_if<float*>(&it.get()); f && !code_ok(**f)) return false;
    if (const auto* a = std::get_if<std::span<float>>(&it.get()))
      for (const float& c : *a)
        if (!code_ok(c)) return false;
  }
  return true;
}

bool take_items(ff::in_list items) { return take_items(std::span<const ff::in_item>(items.begin(), items.size())); }

bool line_holds(int needed) {
  const int got = count_items(aLine);
  if (got >= needed) return true;
  set_pcr_error({" The line holds " + std::to_string(got) + (got == 1 ? " item" : " items") + " where " +
                 std::to_string(needed) + " are expected"},
                aLine, su::scan_line_count);
  return false;
}

bool full_items(std::string_view tmpl, ff::in_list items) {
  return data_line(tmpl) && line_holds(static_cast<int>(tmpl.size())) && take_items(items);
}

bool free_read(std::string_view text, ff::in_list items) {
  std::string t(text);
  std::replace(t.begin(), t.end(), '\t', ' ');
  if (crystlib::len_trim(t) == 0) return false;
  const std::span<const ff::in_item> all(items.begin(), items.size());
  return ff::read(t, "*", all).iostat == 0 && finite_input::first_nonfinite(all) == 0;
}

int count_items(std::string_view line) {
  int n = 0;
  bool in_item = false;
  for (char c : line) {
    const bool sep = c == ' ' || c == '\t';
    if (!sep && !in_item) ++n;
    in_item = !sep;
  }
  return n;
}

std::string item_text(std::string_view line, int k) {
  int n = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (++n == k) return std::string(line.substr(i, j - i));
    i = j;
  }
  return {};
}

bool in_range(std::span<const float> values, const finite_input::value_range& r) {
  for (float v : values) {
    const std::vector<std::string> why =
        finite_input::range_refusal(v, r, control_file_name(), su::scan_line_count, aLine);
    if (why.empty()) continue;
    su::iErr_fmt = 100;
    su::Mess_FindFMT.nlines = 0;
    for (int i = 1; i <= 5; ++i) su::Mess_FindFMT.txt(i).clear();
    for (const std::string& t : why) {
      ++su::Mess_FindFMT.nlines;
      su::Mess_FindFMT.txt(su::Mess_FindFMT.nlines) = crystlib::cut(t, su::message_line_length);
    }
    ++su::Mess_FindFMT.nlines;
    su::Mess_FindFMT.txt(su::Mess_FindFMT.nlines) = line_number_text(su::scan_line_count);
    return false;
  }
  return true;
}

bool in_range(float value, const finite_input::value_range& r) { return in_range(std::span<const float>(&value, 1), r); }

bool capacity_error(std::string_view what, long long value, int limit, std::string_view line, int nline) {
  // The count as given, in eight columns or, when it is longer, in as many
  // as it needs.
  const std::string count = value >= -9999999 && value <= 99999999 ? ff::write("(i8)", {value})
                                                                    : " " + ff::write("(i0)", {value});
  set_pcr_error({"  Number of " + std::string(what) + ": " + count,
                 "  Maximum number of " + std::string(what) + ": " + ff::write("(i8)", {limit}),
                 " Too many " + std::string(what)},
                line, nline);
  return false;
}

namespace {

// Splits a data-file name into name and extension (split_data_file: the
// extension keeps the "."; a folder's dot stays part of the name).
struct data_name {
  std::string name, extension;
};
data_name split_data_name(std::string_view text) {
  data_file_name d = split_data_file(text);
  return {crystlib::cut(d.name, 512), std::move(d.extension)};
}

bool extension_fits(const data_name& d) { return d.extension.size() <= static_cast<std::size_t>(len_EXTDAT); }

void split_data_name(std::string_view text, int ipat) {
  data_name d = split_data_name(text);
  FILEDAT(ipat) = std::move(d.name);
  EXTDAT(ipat) = std::move(d.extension);
}

}  // namespace

}  // namespace detail

namespace {

using namespace detail;

// Job line and output-option line of each pattern, kept for the messages of
// the checks that follow them.
struct source_line {
  std::string text;
  int number = 0;
};

bool read_header(bool& multi) {
  std::string line;
  for (;;) {
    if (read_whole(line, header_line) != 0) {
      set_pcr_error({" End of the control file within its header lines"}, "", su::scan_line_count);
      return false;
    }
    if (line.find("! Current global Chi2 (Bragg contrib.) = ") != std::string::npos) {
      float chi2 = 0.0f;
      if (free_read(crystlib::substr1(line, 42, header_line), {chi2})) T_CHI2_ini = chi2;
    }
    if (line.empty() || line[0] != '!') break;
  }
  multi = line.rfind("NPATT", 0) == 0 || line.rfind("npatt", 0) == 0;
  if (!multi) {
    step_back();
    return true;
  }
  int npatt = 0;
  if (!free_read(crystlib::substr1(line, 6, 15), {npatt})) {
    set_pcr_error({" The number of patterns cannot be read from the NPATT line"}, line, su::scan_line_count);
    return false;
  }
  if (npatt < 1 || npatt > NPATT) {
    if (npatt < 1) {
      set_pcr_error({" The number of patterns must be at least 1"}, line, su::scan_line_count);
      return false;
    }
    return capacity_error("patterns", npatt, NPATT, line, su::scan_line_count);
  }
  N_PATT = npatt;
  {
    std::vector<int> flags(static_cast<std::size_t>(N_PATT), 1);
    if (free_read(crystlib::substr1(line, 15, header_line), {std::span<int>(flags)})) {
      // A flag says refined (1) or excluded (0): another value would count
      // as several patterns where the refined ones are counted.
      for (int f : flags)
        if (f != 0 && f != 1) {
          set_pcr_error({" The flags of the NPATT line must be 1 (pattern refined) or 0 (excluded): " +
                         std::to_string(f)},
                        line, su::scan_line_count);
          return false;
        }
      for (int i = 1; i <= N_PATT; ++i) AFFpat(i) = flags[static_cast<std::size_t>(i - 1)];
    } else {
      for (int i = 1; i <= N_PATT; ++i) AFFpat(i) = 1;
    }
  }
  // The weight line follows at once: it is taken whole, comment or not.
  if (read_whole(line, header_line) != 0) {
    set_pcr_error({" End of the control file where the W_PAT line of the pattern weights is expected"}, "",
                  su::scan_line_count);
    return false;
  }
  std::vector<float> weights(static_cast<std::size_t>(N_PATT), 1.0f);
  if (!free_read(crystlib::substr1(line, 6, header_line), {std::span<float>(weights)}))
    std::fill(weights.begin(), weights.end(), 1.0f);
  for (int i = 1; i <= N_PATT; ++i) W_pat(i) = weights[static_cast<std::size_t>(i - 1)];
  S_format = false;
  return true;
}

void ask_data_file() {
  if (!crystlib::rtrim(FILEDAT(1)).empty()) return;
  mess_cons("==> Give the name of data file (yy for yy.dat)  ");
  mess_cons("                           (yy.uxd, or yy.acq)  ");
  mess_cons("                 (<cr> =" + crystlib::rtrim(FILENAM) + "): ");
  std::string answer;
  if (!read_cons(answer)) answer.clear();
  answer = crystlib::trim(answer);
  if (answer.empty()) {
    FILEDAT(1) = crystlib::rtrim(FILENAM);
    EXTDAT(1).clear();
  } else {
    if (!extension_fits(split_data_name(answer))) stop_cond(data_extension_too_long(answer), 1);
    split_data_name(answer, 1);
  }
}

void normalise_weights() {
  float s = 0.0f;
  for (int i = 1; i <= N_PATT; ++i)
    if (AFFpat(i) != 0) s += W_pat(i);
  // With every pattern excluded the weights stay as the file gives them.
  if (s == 0.0f) return;
  // Weights that already sum to one within the rounding of their sum (as
  // the refined control file and the editor write them) stay as they are:
  // scaled again by a factor one ulp from 1 they would change in their last
  // digit at every reading, and a file saved again would differ.
  if (std::fabs(s - 1.0f) <= 2.0f * static_cast<float>(N_PATT) * std::numeric_limits<float>::epsilon()) return;
  const float f = 1.0f / s;
  for (int i = 1; i <= N_PATT; ++i) W_pat(i) *= f;
}

bool check_job_counts(int ipat, const source_line& src) {
  if (std::abs(NSCAT(ipat)) > N_SPE)
    return capacity_error("additional scattering factors", std::abs(NSCAT(ipat)), N_SPE, src.text, src.number);
  // The unit of the pattern's x: 0 degrees 2-theta, 1 time of flight, 2
  // energy; any other value would leave the pattern without a scale.
  if (IXUNIT(ipat) < 0 || IXUNIT(ipat) > 2) {
    set_pcr_error({" The unit of the pattern (Uni) must be 0 (2-theta), 1 (time of flight) or 2 (energy): " +
                   std::to_string(IXUNIT(ipat))},
                  src.text, src.number);
    return false;
  }
  // An unknown profile number would make the phase blocks read with the
  // layout of another shape: it is refused on its own line.
  if (ICRYG == 0 && peak_shapes::find(NPROF(ipat)) == nullptr) {
    set_pcr_error({" Unknown peak shape (Npr) of pattern " + ff::write("(i3)", {ipat}) + ":" +
                       ff::write("(i6)", {NPROF(ipat)}),
                   " Known shapes: " + peak_shapes::allowed_text()},
                  src.text, src.number);
    return false;
  }
  return true;
}

bool read_job_lines(farray<source_line, 1>& job_src) {
  int opt = 0, aut = 0;
  if (S_format && N_PATT == 1) {
    if (!data_items("iiiiiiiiiiiiiiiiiii",
                    {JOBTYP(1), NPROF(1), NPHASE, NBCKGD(1), NEXCRG(1), NSCAT(1), NORI(1), IDUM, IWGT(1), ILOR(1),
                     IASG, IRESO(1), ISTEP(1), NRELL, ICRYG, IXUNIT(1), ICORR(1), opt, aut}))
      return false;
    job_src(1) = {aLine, su::scan_line_count};
    if (!check_job_counts(1, job_src(1))) return false;
  } else {
    if (!data_items("iiiiiii", {NPHASE, IDUM, IASG, NRELL, ICRYG, opt, aut})) return false;
    job_src(1) = {aLine, su::scan_line_count};
  }
  const source_line global{aLine, su::scan_line_count};
  if (NPHASE > NPHT) return capacity_error("phases", NPHASE, NPHT, global.text, global.number);
  if (NPHASE < 0) {
    set_pcr_error({" The number of phases (Nph) cannot be negative"}, global.text, global.number);
    return false;
  }
  if (NRELL > MaxPARAM) return capacity_error("limits of refined parameters", NRELL, MaxPARAM, global.text, global.number);
  if (!(S_format && N_PATT == 1)) {
    for (int i = 1; i <= N_PATT; ++i) {
      if (!data_items("iiiiiiiiiiiii", {JOBTYP(i), NPROF(i), NBCKGD(i), NEXCRG(i), NSCAT(i), NORI(i), IWGT(i),
                                         ILOR(i), IRESO(i), ISTEP(i), IXUNIT(i), ICORR(i), ANM(i)}))
        return false;
      job_src(i) = {aLine, su::scan_line_count};
      if (!check_job_counts(i, job_src(i))) return false;
    }
  }
  Optimize = opt == 1;
  Automatic = aut == 1;
  detail::nph_file = std::max(NPHASE, 0);
  if (ICRYG == 3) reallocate_y();
  return true;
}

bool read_data_file_names() {
  std::string line;
  for (int i = 1; i <= N_PATT; ++i) {
    if (read_noncomment(line, 512) != 0) {
      set_pcr_error({" End of the control file where the data file of pattern " + ff::write("(i3)", {i}) +
                     " is expected"},
                    "", su::scan_line_count);
      return false;
    }
    if (L_CYCLIC == 1) {
      FILEDAT(i) = FILEDAT(1);
      EXTDAT(i) = EXTDAT(1);
    } else {
      if (!extension_fits(split_data_name(line))) {
        set_pcr_error({data_extension_too_long(line)}, line, su::scan_line_count);
        return false;
      }
      split_data_name(line, i);
    }
  }
  return true;
}

void job_adjustments(farray<int, 1>& nscat_abs) {
  for (int i = 1; i <= NPATT; ++i) nscat_abs(i) = std::abs(NSCAT(i));
  // (The table of the 612 settings is not filled here: the symmetry builds
  // read the rows they look up from its data, the look-ups that walk it fill
  // it when they first need it.)
  if (ICRYG != 0) {
    // One pattern is kept, with the weight a file of that one pattern gives
    // it (the weights were shared among the patterns the file named).
    N_PATT = 1;
    normalise_weights();
    for (int i = 1; i <= NPATT; ++i) {
      NPROF(i) = 0;
      NBCKGD(i) = 0;
      NEXCRG(i) = 0;
      IRESO(i) = 0;
      ISTEP(i) = 0;
    }
    IDUM = 0;
  }
  if (IDUM == 3)
    for (int i = 1; i <= NPATT; ++i) RMUT(i) = 1.0f;
  if (NPHASE == 0) NPHASE = 1;
}

bool read_resolution_names() {
  std::string line;
  for (int i = 1; i <= N_PATT; ++i) {
    if (IRESO(i) == 0) continue;
    if (read_noncomment(line, 512) != 0) {
      set_pcr_error({" Error reading the name of resolution file of pattern " + ff::write("(i3)", {i})}, "",
                    su::scan_line_count);
      return false;
    }
    FILERES(i) = line;
  }
  return true;
}

bool background_checks_and_resolution(const farray<source_line, 1>& job_src) {
  for (int i = 1; i <= N_PATT; ++i) {
    if (NBCKGD(i) < 0) {
      NBCKGD(i) = -NBCKGD(i);
      ISBAC(i) = -1;
    } else {
      ISBAC(i) = 1;
    }
    if (NBCKGD(i) > IBACP) {
      set_pcr_error({"         Number of backg. points/pattern:" + ff::write("(i4)", {NBCKGD(i)}),
                     " Maximum Number of backg. points/pattern:" + ff::write("(i4)", {IBACP}),
                     " Too many background points "},
                    job_src(i).text, job_src(i).number);
      return false;
    }
    if (NEXCRG(i) > IEXCL) {
      set_pcr_error({"          Number of excl. regions/pattern: " + ff::write("(i4)", {NEXCRG(i)}),
                     "  Maximum number of excl. regions/pattern: " + ff::write("(i4)", {IEXCL}),
                     " Too many excluded regions "},
                    job_src(i).text, job_src(i).number);
      return false;
    }
    if (IRESO(i) != 0) {
      instrumental_resolution::read_irf(i);
      if (file_error) return false;
    }
  }
  return true;
}

// A powder-profile pattern is read in the format its instrument code names:
// an unknown code is refused on the line that gives it.
bool check_instrument(int ipat) {
  if (ICRYG != 0 || instrument_codes::find(INSTR(ipat)) != nullptr) return true;
  set_pcr_error({" Unknown instrument code (Ins) of pattern " + ff::write("(i3)", {ipat}) + ":" +
                     ff::write("(i6)", {INSTR(ipat)}),
                 " Known codes: " + instrument_codes::allowed_text()},
                aLine, su::scan_line_count);
  return false;
}

bool read_output_flags() {
  if (S_format && N_PATT == 1) {
    if (!data_items("iiiiiiiiiiiiiiiii", {IOT(1), IPL(1), IPC(1), MAT, NXT, LST1(1), LST2(1), LST3(1), NLINC,
                                          PL_PRF(1), INSTR(1), JCIL, JSY, JLKH(1), JFOU(1), ISHOR, IANALY(1)}))
      return false;
    if (NLINC > N_LINC) return capacity_error("linear restraints", NLINC, N_LINC, aLine, su::scan_line_count);
    if (!check_instrument(1)) return false;
  } else {
    if (!data_items("iiiiii", {MAT, NXT, NLINC, JCIL, JSY, ISHOR})) return false;
    if (NLINC > N_LINC) return capacity_error("linear restraints", NLINC, N_LINC, aLine, su::scan_line_count);
    for (int i = 1; i <= N_PATT; ++i) {
      if (!data_items("iiiiiiiiiii", {IOT(i), IPL(i), IPC(i), LST1(i), LST2(i), LST3(i), PL_PRF(i), INSTR(i),
                                       JLKH(i), JFOU(i), IANALY(i)}))
        return false;
      if (!check_instrument(i)) return false;
    }
  }
  if (std::abs(ICRYG) >= 2) {
    for (int i = 1; i <= NPATT; ++i) {
      IPL(i) = 0;
      IPC(i) = 1;
      LST1(i) = 0;
      LST3(i) = 0;
      IANALY(i) = 0;
      JLKH(i) = 0;
      if (LST2(i) != 5 && LST2(i) != 6) LST2(i) = 0;
    }
    MAT = 0;
    ISHOR = 0;
    if (ICRYG == 4) {
      NPHASE = 1;
      if (JOBTYP(1) == 0)
        JOBTYP(1) = 2;
      else if (JOBTYP(1) == 1)
        JOBTYP(1) = 3;
      else if (JOBTYP(1) == 4)
        JOBTYP(1) = -4;
    }
  }
  if (L_CYCLIC == 1) {
    if (JCIL == 0 || JCIL == -1) JCIL = -2;
    JSY = 0;
    for (int i = 1; i <= NPATT; ++i) {
      IOT(i) = 0;
      IPL(i) = 0;
      LST1(i) = 0;
      LST2(i) = 0;
      LST3(i) = 0;
      JLKH(i) = 0;
      JFOU(i) = 0;
      IANALY(i) = 0;
    }
    MAT = 0;
    NXT = 1;
    ISHOR = 1;
  }
  return true;
}

bool read_instrument_lines() {
  if (ICRYG != 0) {
    for (int i = 1; i <= NPATT; ++i) {
      RATIO(1, i) = 1.0f;
      RATIO(2, i) = 0.0f;
    }
    return true;
  }
  for (int i = 1; i <= N_PATT; ++i) {
    if (IXUNIT(i) > 0) {
      if (!full_items("ffi", {BKPOS(i), WDT(i), IABSCOR(i)})) return false;
      RATIO(1, i) = 1.0f;
      RATIO(2, i) = 1.0f;
      LAMDA(1, i) = 1.0f;
      LAMDA(2, i) = 1.0f;
      if (!window_ok(i)) return false;
      if (IXUNIT(i) == 1) {
        if (std::abs(JOBTYP(i)) == 3 || PL_PRF(i) == 1) PL_PRF(i) = 3;
        if (!peak_shapes::traits(NPROF(i)).time_of_flight) NPROF(i) = 9;
      }
      continue;
    }
    float lambda1 = 0, lambda2 = 0, ratio = 0, cthm = 0, mur = 0, rpolarz = 0;
    if (!full_items("fffffffff", {lambda1, lambda2, ratio, BKPOS(i), WDT(i), cthm, mur, RLIM(i), rpolarz}))
      return false;
    TMV(i) = mur;
    const bool no_irf = IRESO(i) == 0;
    if (no_irf || !instrumental_resolution::wavel_g(i)) {
      LAMDA(1, i) = lambda1;
      LAMDA(2, i) = lambda2;
      RATIO(2, i) = ratio;
    }
    if (no_irf || !instrumental_resolution::cthm_g(i)) CTHM(i) = cthm;
    if (no_irf || !instrumental_resolution::rkk_g(i)) RKK(i) = rpolarz;
    if (mur < 0.0f) {
      IABSCOR(i) = 4;
      TMV(i) = std::fabs(mur);
    } else if (mur > 0.0001f) {
      IABSCOR(i) = ILOR(i) == 2 ? 1 : 2;
    }
    if (RATIO(2, i) < 0.0f) {
      IUVW(i) = 1;
      RATIO(2, i) = std::fabs(RATIO(2, i));
    } else {
      IUVW(i) = 0;
    }
    RATIO(1, i) = 1.0f;
    if (WDT(i) < 3.0f) WDT(i) = 3.0f;
    if (!window_ok(i)) return false;
  }
  return true;
}

void take_range(int i, float thmin, float step, float thmax, float psd, float sent0) {
  if (IRESO(i) != 0) {
    THMIN(i) = std::max(THMIN(i), thmin);
    STEP(i) = std::max(STEP(i), step);
    THMAX(i) = std::max(THMAX(i), thmax);
    ALPSD(i) = std::max(ALPSD(i), psd);
    SENT0(i) = std::max(SENT0(i), sent0);
  } else {
    THMIN(i) = thmin;
    STEP(i) = step;
    THMAX(i) = thmax;
    ALPSD(i) = psd;
    SENT0(i) = sent0;
  }
}

bool read_refinement_control() {
  float r[5] = {0, 0, 0, 0, 0};
  if (S_format && N_PATT == 1) {
    if (!data_items("iffffffffff",
                    {MCYCLE, EPS, RELAX(1), RELAX(2), RELAX(3), RELAX(4), r[0], r[1], r[2], r[3], r[4]}))
      return false;
    take_range(1, r[0], r[1], r[2], r[3], r[4]);
  } else {
    if (!data_items("ifffff", {MCYCLE, EPS, RELAX(1), RELAX(2), RELAX(3), RELAX(4)})) return false;
    for (int i = 1; i <= N_PATT; ++i) {
      if (!data_items("fffff", {r[0], r[1], r[2], r[3], r[4]})) return false;
      take_range(i, r[0], r[1], r[2], r[3], r[4]);
    }
  }
  if (MCYCLE < 1) MCYCLE = 1;
  return true;
}

bool read_background_points() {
  if (ICRYG != 0) return true;
  for (int i = 1; i <= N_PATT; ++i) {
    const bool points = (ISBAC(i) == 1 && NBCKGD(i) >= 2) || (ISBAC(i) == -1 && NBCKGD(i) >= 5);
    if (points) {
      for (int j = 1; j <= NBCKGD(i); ++j) {
        // A point's codeword may be left out (the control files the
        // indexers write give the position and the level alone); a spline
        // point (Nba -5 or below) has none.
        if (!data_items("fff", {POS(j, i), GLB(12 + j, i), AGLB(12 + j, i)}) || !line_holds(2) ||
            !in_range(POS(j, i), finite_input::profile_range) ||
            !in_range(GLB(12 + j, i), finite_input::background_range))
          return false;
        if (std::fabs(AGLB(12 + j, i)) > 0.5f) brefint(i) = true;
      }
    }
    for (int j = 1; j <= NEXCRG(i); ++j)
      if (!data_items("ff", {ALOW(j, i), AHIGH(j, i)})) return false;
  }
  return true;
}

bool read_scattering_factors(const farray<int, 1>& nscat_abs) {
  // At most this many table pairs per entry, and this many points before the
  // coefficient lines of all entries of a pattern together; the stores hold
  // one more.
  const int max_points = N_FORM - 1;
  for (int i = 1; i <= N_PATT; ++i) {
    if (NSCAT(i) == 0) continue;
    // The points of the coefficient entries follow one another in the
    // pattern's POSI/SCAT lists, entry k's count in NPSC(k, i).
    int npoint = 0;
    for (int k = 1; k <= nscat_abs(i); ++k) {
      if (!data_line("4ffi")) return false;
      if (!take_items({ff::in_item::text(NAM(k, i), 4), DFP(k, i), DFPP(k, i), ITY(k, i)})) return false;
      if (ITY(k, i) == 0) {
        if (std::abs(JOBTYP(i)) == 1 || std::abs(JOBTYP(i)) == 3) continue;
        su::lcase(NAM(k, i));
      }
      if (ITY(k, i) == 2) continue;
      if (NSCAT(i) > 0) {
        // Lines whose third value is (near) zero are points of the entry; the
        // first line with a coefficient there holds the nine coefficients.
        for (;;) {
          float c[9];
          if (!data_items("fffffffff", {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]})) return false;
          if (std::fabs(c[2]) > 1.0e-6f) {
            for (int m = 1; m <= 9; ++m) AC(m, k, i) = c[m - 1];
            break;
          }
          if (++npoint > max_points) {
            set_pcr_error({" Too many scattering factor entries",
                           "  Maximum number of points of the entries of a pattern: " + ff::write("(i4)", {max_points})},
                          aLine, su::scan_line_count);
            return false;
          }
          POSI(npoint, i) = c[0];
          SCAT(npoint, i) = c[1];
          ++NPSC(k, i);
        }
      } else {
        int m = 0;
        for (;;) {
          float s = 0, v = 0;
          if (!data_items("ff", {s, v})) return false;
          if (std::fabs(s + 100.0f) <= 0.0001f) break;
          if (++m > max_points) {
            set_pcr_error({" Too many scattering factor entries",
                           "  Maximum number of values of one table: " + ff::write("(i4)", {max_points})},
                          aLine, su::scan_line_count);
            return false;
          }
          STAR(m, k, i) = s;
          AC(m, k, i) = v;
        }
        NPSC(k, i) = m;
      }
    }
  }
  return true;
}

void read_plot_ranges() {
  std::string line;
  for (int i = 1; i <= N_PATT; ++i) {
    if (JCIL == 2 || std::abs(LST2(i)) == 4) {
      if (read_noncomment(line, header_line) == 0) {
        float a = t1_lim(i), b = t2_lim(i);
        if (free_read(line, {a, b})) {
          t1_lim(i) = a;
          t2_lim(i) = b;
        }
      }
    }
    if (t1_lim(i) <= 0.0f || t1_lim(i) < THMIN(i)) t1_lim(i) = THMIN(i);
    if (t2_lim(i) <= 0.0f || t2_lim(i) > THMAX(i)) t2_lim(i) = THMAX(i);
  }
}

}  // namespace

void read_pcr() {
  // Values this reader alone resets, before the first line is read.
  Optimize = false;
  Automatic = false;
  S_format = true;
  N_PATT = 1;
  W_pat(1) = 1.0f;
  for (int i = 1; i <= NPATT; ++i) AFFpat(i) = 1;
  T_CHI2_ini = 0.0f;
  T_CHI2 = 0.0f;  // no cycle of this job has run yet
  rigid_angles_in_radians = false;  // the file gives the angles in degrees
  // The cell record of every phase is stored anew from this file.
  for (int p = 1; p <= tessival_codes::cell_done.size(); ++p) tessival_codes::cell_done(p) = false;
  detail::cell_lines_phase = 0;
  detail::nph_file = 0;
  su::iErr_fmt = 0;
  su::init_findfmt(0);

  // Title.
  {
    std::string title;
    if (crystlib::units::read_record(pcr_unit, title) != 0) {
      su::Mess_FindFMT.nlines = 2;
      su::Mess_FindFMT.txt(1) = "  Error reading the *.PCR at the first line";
      su::Mess_FindFMT.txt(2) = crystlib::cut(line_number_text(1), su::message_line_length);
      su::iErr_fmt = -2;
      return;
    }
    su::scan_line_count = 1;
    // (Cut between the letters of a UTF-8 title.)
    TITLE = crystlib::cut_letters(title, 80);
  }

  bool multi = false;
  if (!read_header(multi)) return;
  if (!multi) ask_data_file();

  // Model preparation.
  // The work arrays are sized at the first reading and grown when a later
  // job of the process needs more patterns, so that no later stage runs
  // past their end.
  if (!arrays_allocated) read_dimensions();
  allocate_arrays();
  tessival_init::init_val();
  // The limit lines keep their steps per line, up to MaxPARAM lines.
  if (steppar.size() < MaxPARAM) steppar.allocate(MaxPARAM);
  if (bound_cond.size() < MaxPARAM) bound_cond.allocate(MaxPARAM);
  for (int i = 1; i <= NPATT; ++i) {
    RMUT(i) = 0.0f;
    i_ray(i) = 0;
  }
  IRIT = 1;
  normalise_weights();
  su::init_findfmt(su::scan_line_count);

  farray<source_line, 1> job_src(NPATT);
  farray<int, 1> nscat_abs(NPATT);
  if (!read_job_lines(job_src)) return;
  if (!S_format && !read_data_file_names()) return;
  job_adjustments(nscat_abs);
  if (!read_resolution_names()) return;
  if (!background_checks_and_resolution(job_src)) return;
  if (!read_output_flags()) return;
  if (!read_instrument_lines()) return;
  if (!read_refinement_control()) return;
  if (!read_background_points()) return;
  if (!read_scattering_factors(nscat_abs)) return;

  read_phases();

  // The symmetry constraints of the phases just read; a model left half
  // read by a failed phase reading is not constrained. The plotting ranges
  // are read after a failed phase reading too, leaving its error as it is.
  if (su::iErr_fmt == 0) {
    bool trace = false;
    tessival_codes::set_symmetryconstraints(trace);
    if (su::iErr_fmt != 0) return;
  }
  read_plot_ranges();
}

std::vector<named_input> named_inputs() {
  std::vector<named_input> files;
  // The head of the file is read with the reader's own line rules into
  // values of its own: the parameter model is left as it is, and a head
  // that cannot be read gives no names (read_pcr refuses it after).
  auto read_head = [&files] {
    std::string line;
    if (crystlib::units::read_record(pcr_unit, line) != 0) return;
    su::scan_line_count = 1;
    do {
      if (read_whole(line, header_line) != 0) return;
    } while (!line.empty() && line[0] == '!');
    const bool multi = line.rfind("NPATT", 0) == 0 || line.rfind("npatt", 0) == 0;
    int npatt = 1;
    if (multi) {
      if (!free_read(crystlib::substr1(line, 6, 15), {npatt}) || npatt < 1 || npatt > NPATT) return;
      if (read_whole(line, header_line) != 0) return;  // the W_PAT line
    } else {
      step_back();
    }
    su::init_findfmt(su::scan_line_count);
    // The job lines: the resolution switch of each pattern and the kind of
    // job (any but a powder refinement has one pattern and no resolution file).
    std::vector<int> reso(static_cast<std::size_t>(npatt), 0);
    int cry = 0;
    if (!multi) {
      std::vector<int> items(19, 0);
      if (!data_items("iiiiiiiiiiiiiiiiiii", {std::span<int>(items)})) return;
      reso[0] = items[11];
      cry = items[14];
    } else {
      std::vector<int> items(13, 0);
      if (!data_items("iiiiiii", {std::span<int>(items.data(), 7)})) return;
      cry = items[4];
      for (int i = 0; i < npatt; ++i) {
        if (!data_items("iiiiiiiiiiiii", {std::span<int>(items)})) return;
        reso[static_cast<std::size_t>(i)] = items[8];
      }
      for (int i = 1; i <= npatt; ++i) {
        if (read_noncomment(line, 512) != 0) return;
        // In a sequential series every pattern is the member of the series.
        if (L_CYCLIC == 1 || (cry != 0 && i > 1)) continue;
        data_name d = split_data_name(line);
        files.push_back({false, std::move(d.name), std::move(d.extension)});
      }
    }
    if (cry != 0) return;
    for (int i = 1; i <= npatt; ++i) {
      if (reso[static_cast<std::size_t>(i - 1)] == 0) continue;
      if (read_noncomment(line, 512) != 0) return;
      files.push_back({true, line, {}});
    }
  };
  read_head();
  crystlib::units::rewind_unit(pcr_unit);
  su::iErr_fmt = 0;
  su::init_findfmt(0);
  return files;
}

}  // namespace engine::read_pcr_mod
