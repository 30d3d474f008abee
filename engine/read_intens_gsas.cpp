// One bank of a GSAS-format data file (instrument code 12): the BANK line
// with its binning and data layout, then the bank's points in the STD, ESD
// or ALT layout. Consecutive patterns naming the same file read its banks in
// order; the items of a BANK line that a later bank leaves out keep the
// earlier bank's values.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/read_intens.h"
#include "engine/read_intens_codes.h"
#include "engine/read_intens_io.h"

namespace engine::read_intens {

namespace ff = crystlib::fortran_format;
using namespace tessival_params;
using namespace detail;

namespace {

// The items of the last BANK line.
int IBANK = 0, NCHAN = 0, NREC = 0;
std::string BINTYP, DATTYP;
std::array<float, 4> COEFFS{};

void gsas_stop(std::string_view text) { stop_here(text); }

// Splits columns 5 to 80 of the BANK line into its items (separated by
// blanks or tabs) and reads them.
void read_bank_line(const std::string& line) {
  std::string_view cols = line.size() > 4 ? std::string_view(line).substr(4, 76) : std::string_view();
  std::vector<std::string_view> items;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < cols.size() && items.size() < 9) {
    while (i < cols.size() && blank(cols[i])) ++i;
    std::size_t j = i;
    while (j < cols.size() && !blank(cols[j])) ++j;
    if (j > i) items.push_back(cols.substr(i, j - i));
    i = j;
  }
  DATTYP = "STD";
  auto bad_item = [&](int k) {
    tessival_inout::mess_cons(ff::write("(a,i0,a)", {" => Item ", k, " of the BANK line cannot be read"}));
    error_exit();
  };
  int* ints[3] = {&IBANK, &NCHAN, &NREC};
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k < 3) {
      if (!parse_int(items[k], *ints[k])) bad_item(static_cast<int>(k) + 1);
    } else if (k == 3) {
      BINTYP = crystlib::cut(items[k], 8);
    } else if (k < 8) {
      if (!parse_real(items[k], COEFFS[k - 4])) bad_item(static_cast<int>(k) + 1);
    } else {
      DATTYP = crystlib::cut(items[k], 8);
    }
  }
  lstf("(a,i2)", {" => Number of items read in BANK line: ", static_cast<int>(items.size())});
  lstf("(a,3i5)", {" -> IBANK,NCHAN,NREC: ", IBANK, NCHAN, NREC});
  lst(" -> BINTYP          : " + BINTYP);
  lstf("(a,4f14.3)", {" -> COEFFS          : ", COEFFS[0], COEFFS[1], COEFFS[2], COEFFS[3]});
  lst(" -> DATTYP          : " + DATTYP);
}

// Reads up to count points of per_line points a line in the layout fmt, each
// point `width` columns (integers first when cells is given). The next
// bank's BANK line or the end of the file ends the data; the unit is then
// stepped back so that the next bank starts at that line (the caller refuses
// a bank that ends before its count). Any other line that cannot be read in
// the layout is a data line gone wrong: the stop names it and its layout
// (it is not taken for the end of a short bank). Returns the number of points
// read; first_line gets the file line of the first data line.
int read_points(std::string_view fmt, int per_line, int width, int count, std::vector<int>* cells,
                std::vector<std::vector<float>*> cols, int& first_line) {
  first_line = line_no + 1;
  if (cells) cells->assign(static_cast<std::size_t>(count), 0);
  for (auto* c : cols) c->assign(static_cast<std::size_t>(count), 0.0f);
  int got = 0;
  std::string line;
  while (got < count) {
    int ios = get_line(line);
    if (ios != 0) break;
    // A line holds the points whose columns it reaches: a line cut short
    // ends the bank there (its missing points are not read as zeros).
    const int present = (crystlib::len_trim(line) + width - 1) / width;
    const int k = std::min({per_line, count - got, present});
    std::vector<ff::in_item> items;
    for (int j = got; j < got + k; ++j) {
      if (cells) items.emplace_back((*cells)[static_cast<std::size_t>(j)]);
      for (auto* c : cols) items.emplace_back((*c)[static_cast<std::size_t>(j)]);
    }
    if (ff::read(line, fmt, items).iostat != 0) {
      if (line.compare(0, 4, "BANK") != 0)
        stop_here(" Error on Intensity file, check your instr parameter!",
                  {" => A data line of the bank cannot be read in its layout " + std::string(fmt)});
      back_line();
      break;
    }
    got += k;
    if (k < std::min(per_line, count - (got - k))) break;
  }
  return got;
}

// The points inside the TOFRG window of the resolution file, moved to the
// front (only when both limits are above 1.0).
void tof_window(int n) {
  if (!(LOW_Range(n) > 1.0f && HIGH_Range(n) > 1.0f)) return;
  int kept = 0;
  for (int i = 1; i <= NPTS(n); ++i) {
    const float x = TXV(i, n);
    if (x > HIGH_Range(n)) break;
    if (x < LOW_Range(n)) continue;
    ++kept;
    TXV(kept, n) = x;
    note_line(kept, static_cast<std::size_t>(i) <= point_lines.size() ? point_lines[static_cast<std::size_t>(i - 1)] : 0);
    Y(kept, n) = Y(i, n);
    VAR(kept, n) = VAR(i, n);
    // (The step a RALF point was divided by moves with it.)
    if (static_cast<std::size_t>(i) <= read_steps.size()) read_steps[static_cast<std::size_t>(kept - 1)] = read_steps[static_cast<std::size_t>(i - 1)];
  }
  if (read_steps.size() > static_cast<std::size_t>(kept)) read_steps.resize(static_cast<std::size_t>(kept));
  NPTS(n) = kept;
  check_points(NPTS(n));
  THMIN(n) = TXV(1, n);
  THMAX(n) = TXV(NPTS(n), n);
}

}  // namespace

void reset_reader_state() {
  IBANK = NCHAN = NREC = 0;
  BINTYP.clear();
  DATTYP.clear();
  COEFFS = {};
  reset_reader_state_xy();
}

void read_gsas(int n) {
  std::string line;
  if (!data_file_open) {
    lst("");
    lst(" => Heading of GSAS file:");
    bool found = false;
    for (int k = 0; k < 7; ++k) {
      if (get_line(line) != 0) error_exit();
      line = crystlib::cut(line, 80);
      lst("    " + line);
      if (line.compare(0, 4, "BANK") == 0) {
        found = true;
        break;
      }
    }
    if (!found) gsas_stop(" => Error in the input GSAS-file: BANK not found!");
  } else {
    // Blank lines between the banks (a record of blanks after a bank's
    // data) stand before the next BANK line: they are passed over, not read
    // as a BANK line of no items.
    do {
      if (get_line(line) != 0) error_exit();
    } while (line.find_first_not_of(" \t") == std::string::npos);
    line = crystlib::cut(line, 80);
  }
  read_bank_line(line);
  NPTS(n) = NCHAN;
  const bool ralf = DATTYP == "ALT" && BINTYP == "RALF";
  check_capacity(ralf ? NCHAN - 1 : NCHAN);
  check_points(ralf ? NCHAN - 1 : NCHAN);

  int first = 0;
  std::vector<int> cells;
  std::vector<float> x, y, s;
  if (DATTYP == "STD" || DATTYP == "ESD") {
    const bool std_data = DATTYP == "STD";
    if (BINTYP != "CONST")
      gsas_stop(std_data ? " => Only BINTYP=CONST is allowed for standard data"
                         : " => Only BINTYP=CONST is allowed for ESD data");
    ICONSTEP(n) = 1;
    THMIN(n) = 0.01f * COEFFS[0];
    STEP(n) = 0.01f * COEFFS[1];
    check_step(STEP(n));
    NPTS(n) = std_data ? read_points("(10(i2,f6.0))", 10, 8, NCHAN, &cells, {&y}, first)
                       : read_points("(10f8.0)", 5, 16, NCHAN, nullptr, {&y, &s}, first);
    check_bank_count(NCHAN, NPTS(n));
    check_points(NPTS(n));
    for (int i = 1; i <= NPTS(n); ++i) note_line(i, first + (i - 1) / (std_data ? 10 : 5));
    THMAX(n) = THMIN(n) + static_cast<float>(NPTS(n) - 1) * STEP(n);
    float cn = 0.0f;
    for (int i = 1; i <= NPTS(n); ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      TXV(i, n) = THMIN(n) + static_cast<float>(i - 1) * STEP(n);
      if (std_data) {
        Y(i, n) = y[k] <= 1.0E-5f ? 1.0f : y[k];
        IWW(i, n) = std::max(cells[k], 1);
        VAR(i, n) = Y(i, n) / static_cast<float>(IWW(i, n));
      } else {
        Y(i, n) = y[k];
        VAR(i, n) = s[k] * s[k];
        cn += VAR(i, n) / std::max(Y(i, n), 0.001f);
      }
    }
    CNORM(n) = std_data ? 1.0f : cn / static_cast<float>(NPTS(n));
    if (!std_data) tof_window(n);
    return;
  }
  if (DATTYP != "ALT") {
    tessival_inout::mess_cons(" => DATTYP of a GSAS bank must be STD, ESD or ALT, not \"" + DATTYP + "\"");
    gsas_stop(" => Error in the input GSAS-file: unknown DATTYP");
  }
  if (BINTYP != "RALF" && BINTYP != "CONST") gsas_stop(" => Only BINTYP=RALF or CONST is allowed for ALT data");
  if (ralf) {
    lst(" => Input Data for format RALF are internally modified");
    lst(" => The format of the triplets TOF,Y,Sigma is read as");
    lst("                FMT = 4(F8.0,F7.4,F5.4)");
    lst("    The input TOF is divided by 32 and then ");
    lst("    Intensities and Standard deviations are trasformed as:");
    lst("          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))");
    lst("          Scorr(i)=1000*Sread(i)/(TOF(i+1)-TOF(i))");
  }
  const int got = read_points("(4(f8.0,f7.4,f5.4))", 4, 20, NCHAN, nullptr, {&x, &y, &s}, first);
  check_bank_count(NCHAN, got);
  check_points(ralf ? got - 1 : got);
  for (int i = 1; i <= got; ++i) note_line(i, first + (i - 1) / 4);
  for (int i = 1; i <= got; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    x[k] *= 0.03125f;
    check_increasing(i, i > 1 ? x[k - 1] : 0.0f, x[k], first + (i - 1) / 4);
    TXV(i, n) = x[k];
  }
  float cn = 0.0f;
  if (ralf) {
    ICONSTEP(n) = 0;
    NPTS(n) = got - 1;
    // A refusal shows a value as the file holds it: multiplied by 1000,
    // divided by the point's step.
    read_scale = 1000.0f;
    read_steps.resize(static_cast<std::size_t>(NPTS(n)));
    read_steps_name = "the step of their point, the file's TOF step over 32";
    for (int i = 1; i <= NPTS(n); ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      const float dt = x[k + 1] - x[k];
      read_steps[k] = dt;
      Y(i, n) = 1000.0f * y[k] / dt;
      const float sg = 1000.0f * s[k] / dt;
      VAR(i, n) = sg * sg;
      // (A tiny step takes a value of the file beyond single precision.)
      if (!std::isfinite(Y(i, n))) refuse_point(n, i, false, 1000.0 * y[k] / dt);
      if (!std::isfinite(VAR(i, n))) refuse_point(n, i, true, std::fabs(1000.0 * s[k] / dt));
      cn += VAR(i, n) / std::max(Y(i, n), 0.001f);
    }
    CNORM(n) = cn / static_cast<float>(got);
  } else {
    ICONSTEP(n) = 1;
    NPTS(n) = got;
    for (int i = 1; i <= NPTS(n); ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      Y(i, n) = y[k];
      VAR(i, n) = s[k] * s[k];
      cn += VAR(i, n) / std::max(Y(i, n), 0.001f);
    }
    CNORM(n) = cn / static_cast<float>(NPTS(n));
  }
  // The start and the step are in the same unit as the x values.
  THMIN(n) = COEFFS[0] * 0.03125f;
  STEP(n) = COEFFS[1] * 0.03125f;
  THMAX(n) = TXV(NPTS(n), n);
  tof_window(n);
}

}  // namespace engine::read_intens
