// The vendor scan reader shared by the engine and both plotters: the XRDML
// scan from lines, the line of each intensity, and where and why a file is
// refused. (The three programs on whole files: tests/plotter, against xylib.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crystlib/otl_diffpatt_vendor_scan.h"

namespace {

namespace vs = crystlib::vendor_scans;
using fault = vs::xrdml_fault;

// The lines of a file, one at a time.
vs::next_line_fn from(const std::vector<std::string>& lines) {
  // The position is held through a shared pointer, so copies of the returned function go on from
  // the same line instead of starting again. The vector is captured by reference and must outlive
  // the function; the helpers below finish reading before they return.
  auto next = std::make_shared<std::size_t>(0);
  return [&lines, next](std::string& l) {
    if (*next == lines.size()) return false;
    l = lines[(*next)++];
    return true;
  };
}

vs::xrdml_scan scan_of(const std::vector<std::string>& lines) { return vs::read_xrdml(from(lines)); }

const std::vector<std::string> head = {"<xrdMeasurement>", "<positions axis=\"2Theta\" unit=\"deg\">",
                                       "<startPosition>20</startPosition>", "<endPosition>21.0</endPosition>",
                                       "</positions>"};
// Puts the tail after the opening lines, which default to the valid head. Both are taken by value,
// so the shared head is never changed. An empty tail with other opening lines tests those lines
// alone.
std::vector<std::string> with(std::vector<std::string> tail, std::vector<std::string> lines = head) {
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

TEST(VendorScans, XrdmlLayoutsAndRefusals) {
  // counts and line_of run in parallel: line_of[i] is the line, counted from 1, that held
  // counts[i]. fault_line is set on success too, where it is the last line the reader needed.
  struct row {
    const char* what;
    std::vector<std::string> lines;
    std::vector<float> counts;
    std::vector<int> line_of;
    fault f;
    int fault_line;
    bool unterminated;
  };
  const std::vector<row> rows = {
      {"one line", with({"<intensities unit=\"counts\">  12   15 20 </intensities>"}), {12, 15, 20}, {6, 6, 6},
       fault::none, 6, false},
      {"over lines, tabs, CR, commas",
       with({"<intensities unit=\"counts\">1\t2\r", "3,4", "", "5 </intensities> 6"}), {1, 2, 3, 4, 5},
       {6, 6, 7, 7, 9}, fault::none, 9, false},
      {"tags on their own lines", with({"<intensities unit=\"counts\">", "7 8", "</intensities>"}), {7, 8}, {7, 7},
       fault::none, 8, false},
      {"values whose closing tag is on a later line",
       {"<positions axis=\"2Theta\" unit=\"deg\">", "<startPosition>", "20", "</startPosition>",
        "<endPosition>21.0", "</endPosition>", "<intensities unit=\"counts\">1 2</intensities>"},
       {1, 2}, {7, 7}, fault::none, 7, false},
      {"the file ends inside the list", with({"<intensities unit=\"counts\">1 2", "3"}), {1, 2, 3}, {6, 6, 7},
       fault::none, 7, true},
      {"no positions", {"<a>", "<b>"}, {}, {}, fault::no_positions, 2, false},
      {"no start", {"<positions axis=\"2Theta\" unit=\"deg\">", "</positions>"}, {}, {}, fault::no_start, 2, false},
      {"no end", {"<positions axis=\"2Theta\" unit=\"deg\">", "<startPosition>1</startPosition>"}, {}, {},
       fault::no_end, 2, false},
      {"start not a number", with({}, {"<positions axis=\"2Theta\" unit=\"deg\">", "<startPosition>x</startPosition>"}),
       {}, {}, fault::start_value, 2, false},
      {"no intensities", with({"<commonCountingTime unit=\"seconds\">1.00</commonCountingTime>"}), {}, {},
       fault::no_intensities, 6, false},
      {"a counts element", with({"<counts unit=\"counts\">1 2</counts>"}), {}, {}, fault::other_layout, 6, false},
      {"counts per second first, counts later",
       with({"<intensities unit=\"cps\">5 6</intensities>", "<intensities unit=\"counts\">5 6</intensities>"}), {},
       {}, fault::other_layout, 6, false},
      {"an intensity that is not a number", with({"<intensities unit=\"counts\">1 2", "x 3</intensities>"}), {1, 2},
       {6, 6}, fault::intensity_value, 7, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const vs::xrdml_scan s = scan_of(r.lines);
    EXPECT_EQ(s.fault, r.f);
    EXPECT_EQ(s.fault_line, r.fault_line);
    EXPECT_EQ(s.unterminated, r.unterminated);
    EXPECT_EQ(s.counts, r.counts);
    EXPECT_EQ(s.line_of, r.line_of);
    // Start and end are compared only for scans that were read; all of those rows use 20 and 21,
    // whether from the head or from their own lines.
    if (r.f == fault::none) {
      EXPECT_FLOAT_EQ(s.start, 20.0f);
      EXPECT_FLOAT_EQ(s.end, 21.0f);
    }
  }
  // What the refusals name: the element's tag, the item that is not a number.
  EXPECT_EQ(scan_of(with({"  <counts unit=\"counts\">1 2</counts>"})).fault_text, "<counts unit=\"counts\">");
  // An item must be a number to its last character: "2q" is refused whole, not read as 2.
  EXPECT_EQ(scan_of(with({"<intensities unit=\"counts\">1 2q</intensities>"})).fault_text, "2q");
  // The step spreads the scan over its n intensities.
  EXPECT_FLOAT_EQ(vs::xrdml_step(scan_of(rows[1].lines)), 0.25f);
}

}  // namespace

namespace {

// n is the number of values the file announces; the reader stops there or at the end of the lines.
vs::udf_values udf_of(const std::vector<std::string>& lines, int n) { return vs::read_udf(from(lines), n); }

TEST(VendorScans, UdfValuesWhateverTheirColumns) {
  struct row {
    const char* what;
    std::vector<std::string> lines;
    int n;
    std::vector<float> counts;
    std::vector<int> line_of;
    bool bad;
    int fault_line;
  };
  // Commas separate the values, not column positions, so "123456789,7" splits correctly. A slash
  // does not end the data: the third row goes on past two of them until it has five values. Values
  // beyond the announced number are dropped. A file that ends early is not marked bad, so a caller
  // learns of it by comparing the size of counts with n. A bad item stops the reading, and the
  // values before it stay.
  const std::vector<row> rows = {
      {"columns of nine", {"     100,     101,", "     102/"}, 3, {100, 101, 102}, {1, 1, 2}, false, 2},
      {"packed and wider than eight", {"123456789,7,8,9/"}, 4, {123456789.0f, 7, 8, 9}, {1, 1, 1, 1}, false, 1},
      {"a slash after every line", {" 1, 2/", " 3, 4/", " 5/"}, 5, {1, 2, 3, 4, 5}, {1, 1, 2, 2, 3}, false, 3},
      {"CR line ends and a blank line", {" 1, 2,\r", "", " 3/\r"}, 3, {1, 2, 3}, {1, 1, 3}, false, 3},
      {"more values than announced", {" 1, 2, 3/"}, 2, {1, 2}, {1, 1}, false, 1},
      {"the file ends short", {" 1, 2,"}, 4, {1, 2}, {1, 1}, false, 1},
      {"an item that is not a number", {" 1, 2,", " x, 4/"}, 4, {1, 2}, {1, 1}, true, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const vs::udf_values u = udf_of(r.lines, r.n);
    // Exact comparison works for 123456789 as well: float cannot hold it, but the expected literal
    // and the parsed text round to the same neighbour.
    EXPECT_EQ(u.counts, r.counts);
    EXPECT_EQ(u.line_of, r.line_of);
    EXPECT_EQ(u.bad, r.bad);
    EXPECT_EQ(u.fault_line, r.fault_line);
  }
}

}  // namespace

namespace {

TEST(VendorScans, CsvPointsCommaOrBlanksBlankLinesPassedOver) {
  struct row {
    const char* what;
    std::vector<std::string> lines;
    int n;
    std::vector<float> x, y;
    std::vector<int> line_of;
    bool unreadable;
  };
  const std::vector<row> rows = {
      {"comma", {"10.02,153", "10.04, 160"}, 2, {10.02f, 10.04f}, {153, 160}, {1, 2}, false},
      {"blanks and CR", {"10.02  153\r", "10.04\t160\r"}, 2, {10.02f, 10.04f}, {153, 160}, {1, 2}, false},
      {"a blank line amid the points", {"1,5", "", "  ", "2,6"}, 2, {1, 2}, {5, 6}, {1, 4}, false},
      {"the count reached", {"1,5", "2,6", "3,7"}, 2, {1, 2}, {5, 6}, {1, 2}, false},
      {"a line that is not a point ends them", {"1,5", "end of scan", "3,7"}, 3, {1}, {5}, {1}, true},
      {"the file ends short", {"1,5"}, 3, {1}, {5}, {1}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const vs::csv_points c = vs::read_csv(from(r.lines), r.n);
    EXPECT_EQ(c.x, r.x);
    EXPECT_EQ(c.y, r.y);
    EXPECT_EQ(c.line_of, r.line_of);
    EXPECT_EQ(c.unreadable, r.unreadable);
  }
}

}  // namespace

namespace {

TEST(VendorScans, JcpColumnsAndWhereTheBlockEnds) {
  // x F9.3, one column, five intensities F11.3.
  const std::string l1 = "   10.000      100.0      200.0      300.0      400.0      500.0";
  const std::string l2 = "   10.500      600.0     700000";  // 700000 without a point: 700.000
  // The three flags tell apart why a block stopped short of npts. All of them are false when the
  // count was reached, and also when a blank field ended the points early.
  struct row {
    const char* what;
    std::vector<std::string> lines;
    int npts;
    std::vector<float> y;
    std::vector<int> line_of;
    bool bad, keyword, end_of_file;
  };
  // When the count is met within a line, the rest of that line is ignored: 3 of the 5 values in
  // the second row. With 9 announced and 7 present, the blank field after the seventh ends the
  // block with no flag set. A line that does not read adds nothing, and the five values from the
  // line before it are kept.
  const std::vector<row> rows = {
      {"the count on the last line", {l1, l2}, 7, {100, 200, 300, 400, 500, 600, 700}, {1, 1, 1, 1, 1, 2, 2}, false,
       false, false},
      {"values past the count", {l1}, 3, {100, 200, 300}, {1, 1, 1}, false, false, false},
      {"a blank field where a point is due", {l1, l2}, 9, {100, 200, 300, 400, 500, 600, 700}, {1, 1, 1, 1, 1, 2, 2},
       false, false, false},
      {"a keyword line before the count", {l1, "## END="}, 9, {100, 200, 300, 400, 500}, {1, 1, 1, 1, 1}, false,
       true, false},
      {"the file ends", {l1}, 9, {100, 200, 300, 400, 500}, {1, 1, 1, 1, 1}, false, false, true},
      {"a line that does not read", {l1, "   10.500      abc"}, 9, {100, 200, 300, 400, 500}, {1, 1, 1, 1, 1}, true,
       false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The last argument is the x step. A line gives x for its first value only, and the others
    // follow by the step, so the fifth value of the first line lies at 10.0 + 4 * 0.1 = 10.4.
    const vs::jcp_points j = vs::read_jcp(from(r.lines), r.npts, 0.1f);
    EXPECT_EQ(j.y, r.y);
    EXPECT_EQ(j.line_of, r.line_of);
    EXPECT_EQ(j.bad, r.bad);
    EXPECT_EQ(j.keyword, r.keyword);
    EXPECT_EQ(j.end_of_file, r.end_of_file);
    // Several rows hold five points or fewer, so the size has to be checked before x[6] is read.
    if (j.x.size() >= 7) {
      EXPECT_FLOAT_EQ(j.x[4], 10.4f);  // x + 4 step
      EXPECT_FLOAT_EQ(j.x[6], 10.6f);  // the second line's own x + step
    }
  }
}

}  // namespace

namespace {

TEST(VendorScans, UxdSeparatorsAngleColumnAndWhereTheScanEnds) {
  // A separator of 0 stands for blanks. next_scan says that the values ended at the start of
  // something new; header_line is set as well if that was a keyword line and not a comment.
  // line_start_count is how many values had been read before the line that failed.
  struct row {
    const char* what;
    std::vector<std::string> lines;
    bool with_angle, comments_first;
    std::vector<float> counts;
    char separator;
    bool next_scan, header_line, unreadable, bad_angle;
    int line_start_count;
  };
  // In "3 x 5" the 3 is kept although its line fails, so counts has three values while
  // line_start_count is 2, which lets a caller drop the partial line. With an angle column the
  // first number of a line is not an intensity, so "5.5" alone has no value to give and sets
  // bad_angle too. With comments_first a leading comment is passed over, but one after the first
  // values ends the scan. A separator at the end of a line adds no extra value.
  const std::vector<row> rows = {
      {"blanks, a blank line, a comment after", {"1 2 3", "", "4 5", "; end", "6"}, false, false, {1, 2, 3, 4, 5}, 0,
       true, false, false, false, 0},
      {"a tab, then the next scan's header", {"1\t2", "3\t4\t", "_START=1"}, false, false, {1, 2, 3, 4}, '\t', true,
       true, false, false, 0},
      // ';' is chosen over ','; a field's value is its first number.
      {"';' over ','", {"10,5;20;30", "40;50;"}, false, false, {10, 20, 30, 40, 50}, ';', false, false, false, false,
       0},
      {"the angle column", {"5.0 7", "5.5 9"}, true, false, {7, 9}, 0, false, false, false, false, 0},
      {"an angle alone", {"5.0 7", "5.5"}, true, false, {7}, 0, false, false, true, true, 1},
      {"an intensity that does not read", {"1 2", "3 x 5"}, false, false, {1, 2, 3}, 0, false, false, true, false, 2},
      {"comments before the first value", {"; scan 2", "1 2", "; scan 3"}, false, true, {1, 2}, 0, true, false, false,
       false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const vs::uxd_values u = vs::read_uxd(from(r.lines), r.with_angle, r.comments_first);
    EXPECT_EQ(u.counts, r.counts);
    EXPECT_EQ(u.separator, r.separator);
    EXPECT_EQ(u.next_scan, r.next_scan);
    EXPECT_EQ(u.header_line, r.header_line);
    EXPECT_EQ(u.unreadable, r.unreadable);
    EXPECT_EQ(u.bad_angle, r.bad_angle);
    // The count at the start of the line is compared only where a line failed; the 0 in the other
    // rows is a filler and not an expected result.
    if (r.unreadable) {
      EXPECT_EQ(u.line_start_count, r.line_start_count);
    }
  }
}

}  // namespace
