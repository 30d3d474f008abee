// Reading aids of the observed-pattern readers (see read_intens_io.h).
#include "engine/read_intens_io.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <cmath>
#include <limits>

#include "crystlib/fortran_format_fit.h"
#include "crystlib/ftext.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"

namespace engine::read_intens::detail {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using crystlib::rtrim;

// (The unit's first record drops a byte-order mark: a range line is not read
// as a comment behind it, nor an XYDATA heading missed.)
int get_line(std::string& line) {
  int ios = un::read_record(data_unit, line);
  // Only a record actually read is counted: at the end of the file or on a read error line_no
  // stays at the last good line, which is the one a stop then names.
  if (ios == 0) ++line_no;
  return ios;
}

void back_line() {
  // The count goes down only when the unit really stepped back, so line_no keeps matching the
  // record last passed.
  if (un::backspace_unit(data_unit) == 0 && line_no > 0) --line_no;
}

std::string data_name() { return un::name_of_unit(data_unit); }

void note_line_at(int i, int line) {
  if (i < 1) return;
  const auto at = static_cast<std::size_t>(i - 1);
  if (point_lines.size() == at) {  // the next point, as a reader stores them
    point_lines.push_back(line);
    return;
  }
  // Points skipped over get 0, the mark of an unknown line: with two entries stored, noting point
  // 5 grows the list to five and leaves points 3 and 4 at 0.
  if (point_lines.size() < at + 1) point_lines.resize(at + 1, 0);
  point_lines[at] = line;
}

void note_sigma_line(int i, int line) {
  if (i < 1 || line <= 0) return;
  const auto at = static_cast<std::size_t>(i - 1);
  if (sigma_lines.size() < at + 1) sigma_lines.resize(at + 1, 0);
  sigma_lines[at] = line;
}

int line_of_value(const void* place) {
  // Looked up with find, so that asking about an unrecorded place adds no entry.
  const auto it = value_lines.find(place);
  return it == value_lines.end() ? 0 : it->second;
}

std::string line_text(int line) {
  // The file is opened a second time by name, which leaves the data unit's position and line_no
  // untouched. Binary mode keeps a carriage return at the line end, hence its removal below.
  std::ifstream in(un::native_path(data_name()), std::ios::binary);
  std::string l;
  for (int k = 1; k <= line && std::getline(in, l); ++k)
    if (k == line) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (k == 1) un::drop_utf8_bom(l);
      return l;
    }
  return {};
}

void check_bank_count(int declared, int found) {
  // A count of zero or less declares nothing to test, and a bank with more points than declared
  // passes.
  if (declared <= 0 || found >= declared) return;
  stop_here(" The data file ends before the points its BANK line declares",
            {ff::write("(a,i0,a,i0,a)", {" => The BANK line declares ", declared, " points, the data file holds ", found,
                                          " of them"})});
}

void stop_here(std::string_view text, std::vector<std::string> why) {
  if (line_no > 0)
    why.push_back(ff::write("(a,a,a,i0)", {" => Data file ", data_name(), ", line ", line_no}));
  else
    why.push_back(" => Data file " + data_name());
  for (const std::string& line : why) tessival_inout::mess_cons(line);
  tessival_inout::stop_in_listing(why);
  tessival_inout::stop_cond(text, 1);
  throw crystlib::program_stop(std::string(text), 1);  // stop_cond with the flag set does not return
}

void stop_at(int line, std::string_view text, std::vector<std::string> why) {
  // stop_here takes the line it names from line_no, so the count is overwritten first; reading
  // does not go on afterwards.
  line_no = line;
  stop_here(text, std::move(why));
}

void check_increasing(int i, float previous, float x, int line) {
  // Equal x values stop the run too, and so does a NaN on either side, since the comparison is
  // then false. For the first point previous is not looked at.
  if (i <= 1 || x > previous) return;
  stop_at(line, " The x values of the intensity file do not increase",
          {ff::write("(a,i0,a,g14.6,a,g14.6)", {" => x of point ", i, " is", x, ", not above the previous", previous})});
}

void error_exit() { stop_here(" Error on Intensity file, check your instr parameter!"); }

int capacity() { return tessival_params::MaxPOINT - 1; }

void too_many(int count) {
  const int cap = capacity();
  if (count >= 0) {
    // A count too wide for its five columns is written whole.
    const std::string n = ff::fitting_int(count, 5);
    lstf("(a,i5,a,/,22x," + n + ",a)", {" => Program can handle", cap, " points, ", count, " points were input"});
    tessival_inout::mess_cons(
        ff::write("(a,i5,a," + n + ",a)", {" => Program can handle", cap, " points, ", count, " points were input"}));
  } else {
    lstf("(a,i5,a)", {" => Program can handle", cap, " points, the file holds more"});
    tessival_inout::mess_cons(ff::write("(a,i5,a)", {" => Program can handle", cap, " points, the file holds more"}));
  }
  stop_here(" Too many points");
}

void check_capacity(int count) {
  if (count > capacity()) too_many(count);
}

void check_step(float step) {
  // Written as a negated test so that a NaN step is refused along with zero and negative ones.
  if (!(step > 0.0f)) {
    stop_here(" Error on Intensity file, check your instr parameter!",
              {ff::write("(a,g14.6)", {" => The step of the pattern is not positive:", step})});
  }
}

void lst(std::string_view text) { un::write_record(lst_unit, text); }

void lstf(std::string_view fmt, ff::out_list items) { ff::write_unit(lst_unit, fmt, items); }

void write_datt(int n, int bank) {
  using namespace tessival_params;
  if (JCIL > 0) ff::write_unit(rpa_unit, "(a,i8,i4,f12.2)", {"DATT ", NUMOR(n), bank, TSAMP(n)});
}

bool free_ints(std::string_view text, std::span<int> out) {
  auto items = items_of(text);
  if (items.size() < out.size()) return false;
  // Items are stored as they are parsed, so a failure on the second leaves the first already
  // overwritten; out is meaningful only after true.
  for (std::size_t i = 0; i < out.size(); ++i)
    if (!parse_int(items[i], out[i])) return false;
  return true;
}

namespace {
template <class T, class P>
int read_free_values(std::span<T> out, P parse) {
  std::size_t k = 0;
  std::string line;
  // An empty span takes no line. For three values, a line "10 0.05" followed by "120 7" gives 10,
  // 0.05 and 120; the 7 is dropped, as the next read starts on a new line.
  while (k < out.size()) {
    int ios = get_line(line);
    if (ios != 0) return ios < 0 ? -1 : 1;
    for (auto item : items_of(line)) {
      if (k == out.size()) break;
      if (!parse(item, out[k])) return 1;
      // Keyed by the address of the element, so line_of_value must be asked with that same place
      // in the store, not with a copy of the value.
      value_lines[&out[k]] = line_no;
      ++k;
    }
  }
  return 0;
}
}  // namespace

int read_free(std::span<float> out) { return read_free_values(out, parse_real); }
int read_free_ints(std::span<int> out) { return read_free_values(out, parse_int); }

void range_line(int n, float extra) {
  using namespace tessival_params;
  float r[3];
  if (read_free(r) != 0) error_exit();
  THMIN(n) = r[0];
  STEP(n) = r[1];
  THMAX(n) = r[2];
  // Tested before the division below, which needs a positive step.
  check_step(STEP(n));
  // From 10 to 120 in steps of 0.05 the quotient is about 2200; with extra 1.2 the sum 2201.2
  // truncates to 2201 points, both ends included. The part of extra above 1 absorbs a quotient
  // rounded just under a whole number.
  NPTS(n) = count_of((THMAX(n) - THMIN(n)) / STEP(n) + extra);
}

int read_fixed(std::string_view fmt, int nrec, std::span<const ff::in_item> items) {
  std::vector<std::string> records;
  // A negative nrec would turn into a huge size in the conversion, so it reserves nothing.
  records.reserve(static_cast<std::size_t>(nrec > 0 ? nrec : 0));
  std::string line;
  for (int r = 0; r < nrec; ++r) {
    int ios = get_line(line);
    if (ios != 0) return ios < 0 ? -1 : 1;
    records.push_back(line);
  }
  ff::io_status st = ff::read_records(records, fmt, items);
  // With a single record each real item surely came from line_no; with several, the result does
  // not tell which record held which item, so none is noted.
  if (st.iostat == 0 && nrec == 1)
    for (const ff::in_item& it : items) {
      if (const auto* f = std::get_if<float*>(&it.get())) value_lines[*f] = line_no;
      if (const auto* a = std::get_if<std::span<float>>(&it.get()))
        for (float& v : *a) value_lines[&v] = line_no;
    }
  return st.iostat;
}

int read_block(std::string_view fmt_line, int per_line, std::span<float> out, int& got) {
  got = 0;
  std::string line;
  const int n = static_cast<int>(out.size());
  while (got < n) {
    int ios = get_line(line);
    if (ios != 0) return ios < 0 ? -1 : 1;
    // The last line may be shorter: 23 values at 10 a line are read as 10, 10 and 3. per_line must
    // be at least 1, since with 0 got would never grow.
    const int k = std::min(per_line, n - got);
    std::vector<ff::in_item> items;
    items.reserve(static_cast<std::size_t>(k));
    for (int j = 0; j < k; ++j) items.emplace_back(out[static_cast<std::size_t>(got + j)]);
    ff::io_status st = ff::read(line, fmt_line, items);
    // got advances by whole lines only: a bad field on the third of those lines returns with got
    // at 20.
    if (st.iostat != 0) return st.iostat;
    for (int j = 0; j < k; ++j) value_lines[&out[static_cast<std::size_t>(got + j)]] = line_no;
    got += k;
  }
  return 0;
}

std::string after_equals(std::string_view line) {
  auto p = line.find('=');
  if (p == std::string_view::npos) return {};
  // Blanks after the sign are kept: "_STEPSIZE= 0.02" gives " 0.02".
  return rtrim(line.substr(p + 1));
}

}  // namespace engine::read_intens::detail
