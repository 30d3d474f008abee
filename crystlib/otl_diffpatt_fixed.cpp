// The fixed-column layouts of particular constant-wavelength diffractometers
// (instrument codes 1, 3, 4, 5, 6 and 8) and one bank of a GSAS data file
// (code 12).
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_diffpatt.h"
#include "crystlib/otl_diffpatt_io.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/units.h"

namespace crystlib::diffraction_patterns_mod {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using namespace detail;

namespace {

const char* const instr_error = " Error in Intensity file, check your instr parameter!";
const char* const instr_error2 = " Error in  Intensity file, check your instr parameter!";
const char* const poits_error = " Error in Intensity file, Number of poits negative or zero!";

// x(i) = xmin + (i-1)*step for the npts points.
void constant_x(diffraction_pattern& pat) {
  // Each x is computed from xmin by multiplication, not by adding step repeatedly, so rounding
  // errors do not build up over a long scan. xmin, step and npts must be final and the arrays
  // allocated before the call.
  for (int i = 1; i <= pat.npts; ++i) pat.x(i) = pat.xmin + static_cast<float>(i - 1) * pat.step;
}

// Reads the range xmin, step, xmax list-directed; false on failure.
bool range_free(int lun, diffraction_pattern& pat) {
  // The three numbers go to a local array first, so a failed read leaves the range in pat as it
  // was. The step stands between the two limits in the file.
  float r[3];
  if (read_free(lun, r) != 0) return false;
  pat.xmin = r[0];
  pat.step = r[1];
  pat.xmax = r[2];
  return true;
}

std::span<float> first(farray<float, 1>& a, int n) { return a.span().first(static_cast<std::size_t>(n)); }

// Pairs (counter number, count) of npts points under fmt, per_line a line;
// false (after the error message) on a failure.
bool counter_pairs(int lun, diffraction_pattern& pat, std::vector<int>& cnt, std::string_view fmt) {
  // cnt has one entry per point and counts from 0, while pat.y counts from 1, so point i belongs
  // to cnt[i - 1]. The call passes ten pairs a line, so fmt must describe ten. The arrays must be
  // allocated before this, and any nonzero status counts as failure.
  cnt.assign(static_cast<std::size_t>(pat.npts), 0);
  int got = 0;
  return read_pairs(lun, fmt, 10, cnt, first(pat.y, pat.npts), got) == 0;
}

}  // namespace

// This layout has no title line, so a fixed title is set and the first thing read is the range.
// The point count follows from that range, and the counts come as pairs of counter number and
// count.
void read_pattern_code1(int lun, diffraction_pattern& pat) {
  init_err_diffpatt();
  zero_counting(pat);
  pat.title = std::string(" No title: data format -> old ") + code1_instrument;
  if (!range_free(lun, pat)) {
    set_error(instr_error);
    return;
  }
  // The quotient counts steps, so one is added for the starting point, and the extra half absorbs
  // rounding in the division. A scan from 10 to 20 in steps of 0.5 gives 20 + 1.5 = 21.5 for its
  // 21 points.
  pat.npts = count_of((pat.xmax - pat.xmin) / pat.step + 1.5f);
  if (pat.npts < 1) {
    set_error(poits_error);
    return;
  }
  // The count comes from the file, so it is compared with what the file can hold, at ten points a
  // line, before arrays of that size are allocated.
  if (!fits_lines(lun, pat.npts, 10)) return count_error("number of points", pat.npts);
  if (!allocate(pat, pat.npts)) return;
  std::vector<int> cnt;
  if (!counter_pairs(lun, pat, cnt, "(10(I2,F6.0))")) {
    set_error(instr_error);
    return;
  }
  for (int i = 1; i <= pat.npts; ++i) {
    // The floor on y must come before sigma is derived from it, or an empty point would get a
    // variance of zero.
    if (pat.y(i) <= 1.0e-5f) pat.y(i) = 1.0f;
    int n = cnt[static_cast<std::size_t>(i - 1)];
    if (n == 0) n = 1;
    // This is the variance of a count averaged over n counters: y = 400 seen by 4 counters gives
    // 100. A counter number of 0, as from a blank field, was turned into 1 above to avoid dividing
    // by zero.
    pat.sigma(i) = pat.y(i) / static_cast<float>(n);
  }
  constant_x(pat);
  set_extremes(pat);
}

void read_pattern_code3(int lun, diffraction_pattern& pat) {
  init_err_diffpatt();
  std::string line;
  for (int k = 1; k <= 3; ++k) {
    if (get_line(lun, line) != 0) {
      set_error(instr_error2);
      return;
    }
    if (k == 1) pat.title = rtrim(line.substr(0, 80));
  }
  // Takes the fifth number of the format, between the two temperatures, so that the sixth lands in
  // sample_temperature.
  float notkept = 0.0f;
  if (read_fixed_line(lun, "(F13.0,10X,F8.3,45X,4F9.3)",
                      {pat.monitor, pat.xmin, pat.step, pat.setpoint_temperature, notkept,
                       pat.sample_temperature}) != 0 ||
      read_fixed_line(lun, "(I4)", {pat.npts}) != 0) {
    set_error(instr_error);
    return;
  }
  if (pat.npts < 1) {
    set_error(poits_error);
    return;
  }
  if (!fits_lines(lun, pat.npts, 10)) return count_error("number of points", pat.npts);
  if (!allocate(pat, pat.npts)) return;
  // Here the file gives the point count and xmax is derived, the reverse of code 1: 3 points from
  // 10 in steps of 0.5 end at 11.
  pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
  std::vector<int> cnt;
  if (!counter_pairs(lun, pat, cnt, "(10(I2,F8.0))")) {
    set_error(instr_error2);
    return;
  }
  // One more value must follow the data.
  float last[1];
  // Blank lines are passed over. If the file ends here, or the next line with text does not yield
  // a number, the read fails even though all points were read; the value itself is dropped.
  for (;;) {
    if (get_line(lun, line) != 0) {
      set_error(instr_error);
      return;
    }
    if (len_trim(line) == 0) continue;
    if (!free_reals(line, last)) {
      set_error(instr_error);
      return;
    }
    break;
  }
  for (int i = 1; i <= pat.npts; ++i) {
    if (pat.y(i) <= 1.0e-5f) pat.y(i) = 1.0f;
    int n = cnt[static_cast<std::size_t>(i - 1)];
    // The test is for less than 1, not just 0, because a two-column field can also hold a negative
    // number such as -1, which would make the variance negative.
    if (n < 1) n = 1;
    pat.sigma(i) = pat.y(i) / static_cast<float>(n);
  }
  constant_x(pat);
  set_extremes(pat);
}

void read_pattern_code4(int lun, diffraction_pattern& pat) {
  init_err_diffpatt();
  zero_counting(pat);
  std::string line;
  bool first_line = true;
  for (;;) {
    if (get_line(lun, line) != 0) {
      set_error(instr_error2);
      return;
    }
    const std::string t = adjustl(line);
    // The first line always supplies the title but is not consumed by that: unless it starts with
    // "!", it is also parsed as the range. A file that opens with "10 0.5 20" therefore gets that
    // text as its title and those numbers as its range.
    if (first_line) {
      pat.title = rtrim(t.substr(0, std::min<std::size_t>(80, t.size())));
      first_line = false;
    }
    if (!t.empty() && t[0] == '!') continue;
    float r[3];
    if (!free_reals(t, r)) {
      set_error(instr_error2);
      return;
    }
    pat.xmin = r[0];
    pat.step = r[1];
    pat.xmax = r[2];
    break;
  }
  pat.npts = count_of((pat.xmax - pat.xmin) / pat.step + 1.5f);
  if (pat.npts < 1) {
    set_error(poits_error);
    return;
  }
  // Ten points take two lines, one of counts and one of sigmas, hence five points a line.
  if (!fits_lines(lun, pat.npts, 5)) return count_error("number of points", pat.npts);
  if (!allocate(pat, pat.npts)) return;
  std::vector<ff::in_item> items;
  for (int i = 0; i < pat.npts; i += 10) {
    const int k = std::min(10, pat.npts - i);
    float c[10] = {}, s[10] = {};
    items.clear();
    // All ten fields are read into local buffers even for the last block, and k limits what is
    // copied. With 23 points the third block has i = 20 and k = 3, so seven fields are dropped
    // instead of being written past the end of the arrays.
    for (int j = 0; j < 10; ++j) items.emplace_back(c[j]);
    if (read_fixed_line(lun, "(10F8.0)", items) != 0) {
      set_error(std::string(" Error in (") + code4_keyword + ") Intensity file, check your instr parameter!1");
      return;
    }
    items.clear();
    for (int j = 0; j < 10; ++j) items.emplace_back(s[j]);
    if (read_fixed_line(lun, "(10F8.0)", items) != 0) {
      set_error(std::string(" Error in (") + code4_keyword + ") Intensity file, check your instr parameter!2");
      return;
    }
    for (int j = 0; j < k; ++j) {
      pat.y(i + j + 1) = c[j];
      pat.sigma(i + j + 1) = s[j];
    }
  }
  // Point 1 is squared outside the loop because the repair of y below looks back to point i - 1.
  pat.sigma(1) = pat.sigma(1) * pat.sigma(1);
  pat.x(1) = pat.xmin;
  for (int i = 2; i <= pat.npts; ++i) {
    // A missing count takes the value of the point before, which has already been repaired, so 50,
    // 0, 0 becomes 50, 50, 50. A vanishing sigma becomes 1 before the squaring, which gives a
    // variance of 1.
    if (pat.y(i) < 1.0e-5f) pat.y(i) = pat.y(i - 1);
    if (pat.sigma(i) < 1.0e-5f) pat.sigma(i) = 1.0f;
    pat.sigma(i) = pat.sigma(i) * pat.sigma(i);
  }
  constant_x(pat);
  set_extremes(pat);
}

void read_pattern_code5(int lun, diffraction_pattern& pat) {
  init_err_diffpatt();
  pat.monitor = 0.0f;
  std::string line;
  for (int k = 1; k <= 3; ++k) {
    const int ios = get_line(lun, line);
    if (k == 1) pat.title = ios == 0 ? rtrim(line.substr(0, std::min<std::size_t>(80, line.size()))) : "";
    if (ios != 0) {
      set_error(instr_error);
      return;
    }
  }
  int flag = 0;
  float m1 = 0.0f, m2 = 0.0f;
  if (read_fixed_line(lun, "(I6,1X,2F10.3,I5,2F10.1)",
                      {pat.npts, pat.sample_temperature, pat.setpoint_temperature, flag, m1, m2}) != 0 ||
      read_fixed_line(lun, "(3F10.0)", {pat.xmin, pat.step, pat.xmax}) != 0) {
    set_error(instr_error);
    return;
  }
  pat.monitor = m1;
  if (pat.npts < 1) {
    set_error(poits_error);
    return;
  }
  // With a nonzero flag a block of sigmas follows the counts, so twice as many numbers must fit.
  // The 2LL makes the product 64 bits wide, so a huge npts from the file cannot overflow it.
  if (!fits_items(lun, flag != 0 ? 2LL * pat.npts : pat.npts, 2)) return count_error("number of points", pat.npts);
  if (!allocate(pat, pat.npts)) return;
  if (read_free(lun, first(pat.y, pat.npts)) != 0) {
    set_error(instr_error);
    return;
  }
  if (flag == 0) {
    // The variance is scaled by the ratio of the two monitors: m1 = 1000 and m2 = 500 give f = 2,
    // so a count of 100 gets a variance of 200. Unless both exceed 1 the factor is 1, which also
    // rules out a zero divisor.
    const float f = (m1 > 1.0f && m2 > 1.0f) ? m1 / m2 : 1.0f;
    for (int i = 1; i <= pat.npts; ++i) pat.sigma(i) = f * pat.y(i);
  } else {
    if (read_free(lun, first(pat.sigma, pat.npts)) != 0) {
      set_error(instr_error);
      return;
    }
    for (int i = 1; i <= pat.npts; ++i) {
      if (pat.y(i) < 1.0e-4f) pat.y(i) = 1.0e-4f;
      // The squaring comes first, so the limit in the next line applies to the variance: a sigma
      // of 0.0005 becomes 2.5e-7, is below 1e-6 and is replaced by 1.
      pat.sigma(i) = pat.sigma(i) * pat.sigma(i);
      if (pat.sigma(i) < 1.0e-6f) pat.sigma(i) = 1.0f;
    }
  }
  constant_x(pat);
  set_extremes(pat);
}

void read_pattern_code6(int lun, diffraction_pattern& pat) {
  init_err_diffpatt();
  zero_counting(pat);
  std::string line;
  if (get_line(lun, line) != 0) {
    set_error(instr_error);
    return;
  }
  pat.title = rtrim(line.substr(0, std::min<std::size_t>(80, line.size())));
  float m1 = 0.0f, m2 = 0.0f;
  if (read_fixed_line(lun, "(16X,F8.3)", {pat.step}) != 0 || read_fixed_line(lun, "(F8.3)", {pat.xmin}) != 0 ||
      read_fixed_line(lun, "(2F8.0)", {m1, m2}) != 0) {
    set_error(instr_error);
    return;
  }
  pat.monitor = m1;
  const float f = m2 >= 1.0f ? m1 / m2 : 1.0f;
  // At ten points a line, 180 degrees take 18/step lines; a step of 0.05 gives 360.
  const int lmax = nearest_count(18.0 / static_cast<double>(pat.step));
  // 214748364 is the largest int divided by ten, so 10 * before further down stays within int.
  if (lmax <= 0 || lmax > 214748364) {
    set_error(poits_error);
    return;
  }
  // The data lines are gathered as they come, up to the marker line or the
  // largest number of lines of a 180-degree scan.
  std::vector<int> cnt;
  std::vector<float> c;
  int lines = 0;
  bool marker = false;
  while (lines < lmax) {
    int ni[10] = {};
    float ci[10] = {};
    std::vector<ff::in_item> items;
    for (int j = 0; j < 10; ++j) {
      items.emplace_back(ni[j]);
      items.emplace_back(ci[j]);
    }
    if (read_fixed_line(lun, "(10(I2,F6.0))", items) != 0) {
      set_error(instr_error);
      return;
    }
    ++lines;
    // A first count of -1000 marks the end of the data. The marker line is included in lines but
    // its fields are not stored.
    if (std::abs(ci[0] + 1000.0f) < 0.001f) {
      marker = true;
      break;
    }
    cnt.insert(cnt.end(), ni, ni + 10);
    c.insert(c.end(), ci, ci + 10);
  }
  // The ten points of the last line before the marker are not kept.
  const int before = marker ? lines - 1 : lines;
  pat.npts = 10 * before - 10;
  if (pat.npts < 1) {
    set_error(poits_error);
    return;
  }
  if (!allocate(pat, 10 * before)) return;
  // The arrays were allocated for ten points more than are kept, so npts is set back to the kept
  // number; the loops below must run to npts and not to the array size.
  pat.npts = 10 * before - 10;
  pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
  for (int i = 1; i <= pat.npts; ++i) {
    float y = c[static_cast<std::size_t>(i - 1)];
    if (y <= 1.0e-5f) y = 1.0f;
    int n = cnt[static_cast<std::size_t>(i - 1)];
    if (n == 0) n = 1;
    pat.y(i) = y;
    pat.sigma(i) = f * y / static_cast<float>(n);
  }
  constant_x(pat);
  set_extremes(pat);
}

void read_pattern_code8(int lun, diffraction_pattern& pat) {
  init_err_diffpatt();
  zero_counting(pat);
  std::string line;
  if (get_line(lun, line) != 0) {
    set_error(" Error in Intensity file (first line), check your instr parameter!");
    return;
  }
  pat.title = rtrim(line.substr(0, std::min<std::size_t>(80, line.size())));
  if (get_line(lun, line) != 0) {
    set_error(" Error in Intensity file (second line), check your instr parameter!");
    return;
  }
  if (!range_free(lun, pat)) {
    set_error(" Error reading 2theta_min,step,2theta_max (third line), check your instr parameter!");
    return;
  }
  // The margin over the whole number is just 0.005, against 0.5 in codes 1 and 4. It covers a
  // small rounding shortfall without counting an incomplete last step: 20.8 steps give 21.805
  // here, but would give 22.3 there.
  pat.npts = count_of((pat.xmax - pat.xmin) / pat.step + 1.005f);
  if (pat.npts < 20) {
    set_error(" Number of points too low! check your instr parameter!");
    return;
  }
  if (!fits_lines(lun, pat.npts, 10)) return count_error("number of points", pat.npts);
  if (!allocate(pat, pat.npts)) return;
  int got = 0;
  int ios = read_block(lun, "(10F8.0)", 10, first(pat.y, pat.npts), got);
  // The sign of the status decides: a positive one is fatal, while a negative one means the file
  // ended early and the points read so far are kept.
  if (ios > 0) {
    set_error(" Error in Intensity file (intensities), check your instr parameter!");
    return;
  }
  if (ios < 0) {
    // A file that ends inside the counts keeps the points read.
    pat.npts = got;
    if (pat.npts < 1) {
      set_error(poits_error);
      return;
    }
    // The range is shortened to match the points kept, since constant_x fills x from xmin and step
    // for the new npts.
    pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
  }
  bool sigmas = false;
  // Sigmas are looked for only after a complete block of counts. The next line is read as a probe;
  // if it is missing, blank or not numeric, the sigmas are derived from the counts instead.
  if (ios == 0) {
    float s[10];
    std::vector<ff::in_item> items;
    for (int j = 0; j < 10; ++j) items.emplace_back(s[j]);
    std::string probe;
    if (get_line(lun, probe) == 0) {
      // The probe line may be the first line of sigmas, so the unit is stepped back and read_block
      // reads that line again.
      un::backspace_unit(lun);
      // A line of numbers only (blanks or digits) starts the block.
      sigmas = len_trim(probe) > 0 && ff::read(probe, "(10F8.0)", items).iostat == 0;
    }
  }
  if (sigmas) {
    if (read_block(lun, "(10F8.0)", 10, first(pat.sigma, pat.npts), got) != 0) {
      set_error(" Error in Intensity file (sigmas), check your instr parameter!");
      return;
    }
  } else {
    // The square root is stored here because the loop below squares both kinds of sigma: a count
    // of 100 becomes 10 and then the variance 100. Negative counts are taken as 0 to keep the root
    // defined.
    for (int i = 1; i <= pat.npts; ++i) pat.sigma(i) = std::sqrt(std::max(pat.y(i), 0.0f));
  }
  for (int i = 1; i <= pat.npts; ++i) pat.sigma(i) = pat.sigma(i) * pat.sigma(i);
  constant_x(pat);
  set_extremes(pat);
}

// ------------------------------------------------------------ GSAS

void read_pattern_gsas(int lun, diffraction_pattern& pat) {
  init_err_diffpatt();
  zero_counting(pat);
  std::string line;
  bool found = false;
  // BANK must stand at the start of one of the first seven lines. The first line is taken as the
  // title before the test, so a file that opens with BANK has that line as its title.
  for (int k = 1; k <= 7; ++k) {
    if (get_line(lun, line) != 0) break;
    if (line.size() > 80) line.resize(80);
    if (k == 1) pat.title = rtrim(line);
    if (line.compare(0, 4, "BANK") == 0) {
      found = true;
      break;
    }
  }
  if (!found) {
    set_error(" => Error in the input GSAS-file: BANK not found!");
    return;
  }
  const std::string fields = substr1(line, 5, 80);
  auto words = items_of(fields);
  int ibank = 0, nchan = 0, nrec = 0;
  float coef[4] = {};
  // The words after BANK are the bank, channel and record numbers, the BINTYP text, four
  // coefficients and an optional data type. Hence at least eight words are needed, and the
  // coefficients start at index 4, past the text at index 3. The bank and record numbers are
  // checked to be integers but not used further.
  bool ok = words.size() >= 8 && parse_int(words[0], ibank) && parse_int(words[1], nchan) &&
            parse_int(words[2], nrec);
  for (int j = 0; ok && j < 4; ++j) ok = parse_real(words[static_cast<std::size_t>(4 + j)], coef[j]);
  if (!ok) {
    set_error(" => Error in the input GSAS-file: the BANK line lacks its numbers!");
    return;
  }
  const std::string bintyp = rtrim(words[3].substr(0, 8));
  // A BANK line without the ninth word is read as STD.
  const std::string dattyp = words.size() >= 9 ? rtrim(words[8].substr(0, 8)) : std::string("STD");
  pat.npts = nchan;
  if (nchan < 1) {
    set_error(instr_error);
    return;
  }
  // A line holds four x, y, sigma triplets for ALT, five y, sigma pairs for ESD, and ten counter,
  // count pairs for STD.
  const int per_line = dattyp == "ALT" ? 4 : (dattyp == "ESD" ? 5 : 10);
  if (!fits_lines(lun, nchan, per_line)) return count_error("NCHAN", nchan);
  if (!allocate(pat, nchan)) return;
  const int n = pat.npts;
  int got = 0;
  const char* const short_block = " => Error in the input GSAS-file: fewer data than NCHAN!";
  if (dattyp == "STD") {
    pat.constant_step = true;
    if (bintyp != "CONST") {
      set_error(" => Only BINTYP=CONST is allowed for ESD data");
      return;
    }
    // The coefficients are in hundredths of the x unit: 1000 and 5 give xmin = 10 and step = 0.05.
    pat.xmin = 0.01f * coef[0];
    pat.step = 0.01f * coef[1];
    pat.xmax = pat.xmin + static_cast<float>(n - 1) * pat.step;
    std::vector<int> cnt(static_cast<std::size_t>(n), 0);
    if (read_pairs(lun, "(10(I2,F6.0))", 10, cnt, first(pat.y, n), got) != 0) {
      set_error(short_block);
      return;
    }
    for (int i = 1; i <= n; ++i) {
      if (pat.y(i) <= 1.0e-5f) pat.y(i) = 1.0f;
      int c = cnt[static_cast<std::size_t>(i - 1)];
      if (c == 0) c = 1;
      pat.sigma(i) = pat.y(i) / static_cast<float>(c);
    }
    constant_x(pat);
  } else if (dattyp == "ESD") {
    if (bintyp != "CONST") {
      set_error(" => Only BINTYP=CONST is allowed for ESD data");
      return;
    }
    pat.constant_step = true;
    pat.xmin = 0.01f * coef[0];
    pat.step = 0.01f * coef[1];
    pat.xmax = pat.xmin + static_cast<float>(n - 1) * pat.step;
    std::vector<ff::in_item> items;
    for (int i = 0; i < n; i += 5) {
      // The items refer straight to the elements of pat, so the last line must ask for no more
      // than the points left: 12 points are read as 5, 5 and 2.
      const int k = std::min(5, n - i);
      items.clear();
      for (int j = 1; j <= k; ++j) {
        items.emplace_back(pat.y(i + j));
        items.emplace_back(pat.sigma(i + j));
      }
      if (read_fixed_line(lun, "(10F8.0)", items) != 0) {
        set_error(short_block);
        return;
      }
    }
    for (int i = 1; i <= n; ++i) pat.sigma(i) = pat.sigma(i) * pat.sigma(i);
    constant_x(pat);
  } else if (dattyp == "ALT") {
    if (bintyp != "RALF" && bintyp != "CONST") {
      set_error(" =>  Only BINTYP=RALF or CONST is allowed for ALT data");
      pat.ymin = pat.ymax = 0.0f;
      return;
    }
    std::vector<ff::in_item> items;
    for (int i = 0; i < n; i += 4) {
      const int k = std::min(4, n - i);
      items.clear();
      for (int j = 1; j <= k; ++j) {
        items.emplace_back(pat.x(i + j));
        items.emplace_back(pat.y(i + j));
        items.emplace_back(pat.sigma(i + j));
      }
      if (read_fixed_line(lun, "(4(F8.0,F7.4,F5.4))", items) != 0) {
        set_error(short_block);
        return;
      }
    }
    // The file gives x in units of 1/32. The conversion must precede the RALF branch, which
    // divides by differences of x.
    for (int i = 1; i <= n; ++i) pat.x(i) = pat.x(i) / 32.0f;
    if (bintyp == "RALF") {
      pat.constant_step = false;
      for (int i = 1; i <= n - 1; ++i) {
        // Each count is divided by the width up to the next point and multiplied by 1000, and
        // sigma is scaled the same way before it is squared. For x = 1000 and 1004, y = 2 and
        // sigma = 0.1 this gives y = 500, sigma = 25 and a variance of 625.
        const float d = pat.x(i + 1) - pat.x(i);
        pat.y(i) = 1000.0f * pat.y(i) / d;
        const float s = 1000.0f * pat.sigma(i) / d;
        pat.sigma(i) = s * s;
      }
      // The last point has no next point to give it a width, so it is dropped. A bank of one
      // channel is left with no points, and xmax then falls back to xmin.
      pat.npts = n - 1;
      pat.xmin = coef[0] / 32.0f;
      pat.step = coef[1] / 32.0f;
      pat.xmax = pat.npts >= 1 ? pat.x(pat.npts) : pat.xmin;
    } else {
      pat.constant_step = true;
      for (int i = 1; i <= n; ++i) pat.sigma(i) = pat.sigma(i) * pat.sigma(i);
      pat.xmin = coef[0];
      pat.step = coef[1];
      pat.xmax = pat.x(n);
    }
  }
  set_extremes(pat);
}

}  // namespace crystlib::diffraction_patterns_mod
