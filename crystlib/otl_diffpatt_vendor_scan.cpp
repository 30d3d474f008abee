// Module vendor_scans: the vendor scans read once for every program.
#include "crystlib/otl_diffpatt_vendor_scan.h"

#include <string_view>

#include "crystlib/fortran_format.h"
#include "crystlib/otl_diffpatt_io.h"

namespace crystlib::vendor_scans {

namespace dp = crystlib::diffraction_patterns_mod::detail;

namespace {

// A tag that opens an element: the text followed by a blank or '>'.
bool opens(std::string_view line, std::string_view tag, std::size_t& at) {
  // A hit only counts when a blank, tab or '>' follows it, so "<counts" is found in "<counts>" but
  // not in "<countsX>"; the search then goes on one character further. A tag that ends the line is
  // not taken as open.
  for (std::size_t p = line.find(tag); p != std::string_view::npos; p = line.find(tag, p + 1)) {
    const std::size_t e = p + tag.size();
    if (e < line.size() && (line[e] == ' ' || line[e] == '>' || line[e] == '\t')) {
      at = p;
      return true;
    }
  }
  return false;
}

}  // namespace

xrdml_scan read_xrdml(const next_line_fn& next) {
  xrdml_scan s;
  std::string line;
  int lines = 0;
  auto take = [&] {
    if (!next(line)) return false;
    ++lines;
    return true;
  };
  // Every early return goes through here, so the result keeps whatever was read before the fault
  // together with the number of the line last taken.
  auto stop = [&](xrdml_fault f) {
    s.fault = f;
    s.fault_line = lines;
    return s;
  };
  // Lines until one holds text; the place after the text.
  auto find = [&](std::string_view text, std::size_t& after) {
    // The matching line stays in line, so value can start reading right behind the tag; the next
    // find begins with a fresh line.
    for (;;) {
      if (!take()) return false;
      const auto p = line.find(text);
      if (p != std::string::npos) {
        after = p + text.size();
        return true;
      }
    }
  };
  // A position value: the text up to its closing tag, on this line or later ones.
  auto value = [&](std::size_t from, std::string_view close, float& v) {
    // A copy, because line is replaced while the closing tag is still being looked for.
    std::string text = line.substr(from);
    for (auto q = text.find(close); q == std::string::npos; q = text.find(close)) {
      std::string more;
      if (!next(more)) break;
      ++lines;
      line = more;
      // The line break becomes a blank, so digits on two lines do not run together into one
      // number.
      text += ' ';
      text += more;
    }
    text = text.substr(0, text.find(close));
    float r[1];
    if (!dp::free_reals(text, r)) return false;
    v = r[0];
    return true;
  };

  std::size_t at = 0;
  if (!find("<positions axis=\"2Theta\" unit=\"deg\">", at)) return stop(xrdml_fault::no_positions);
  if (!find("<startPosition>", at)) return stop(xrdml_fault::no_start);
  if (!value(at, "</startPosition>", s.start)) return stop(xrdml_fault::start_value);
  if (!find("<endPosition>", at)) return stop(xrdml_fault::no_end);
  if (!value(at, "</endPosition>", s.end)) return stop(xrdml_fault::end_value);

  // The scan's data: the first intensities or counts element from here on.
  const std::string_view open = "<intensities unit=\"counts\">", close = "</intensities>";
  for (;;) {
    if (!take()) return stop(xrdml_fault::no_intensities);
    const auto p = line.find(open);
    // other becomes the position of the leftmost data element of either name, or npos when the
    // line has none.
    std::size_t other = std::string::npos, q = 0;
    if (opens(line, "<intensities", q)) other = q;
    if (opens(line, "<counts", q) && q < other) other = q;
    // The wanted tag also matches "<intensities", so p == other is the normal case. With
    // "<counts>" at 0 and the wanted tag at 30, other is 0 and the scan is reported as
    // other_layout, because the first element decides.
    if (p != std::string::npos && p <= other) {
      at = p + open.size();
      break;
    }
    if (other != std::string::npos) {
      const auto e = line.find('>', other);
      // The length includes the '>': with other = 4 and e = 30, 27 characters are kept. Without a
      // '>' the rest of the line is taken.
      s.fault_text = line.substr(other, e == std::string::npos ? std::string::npos : e + 1 - other);
      return stop(xrdml_fault::other_layout);
    }
  }
  // The list up to </intensities>, over as many lines as it takes.
  for (;;) {
    // rest is a view into line, so its items must be used up before take replaces the text. at is
    // nonzero only on the line of the opening tag.
    std::string_view rest = std::string_view(line).substr(at);
    const auto c = rest.find(close);
    if (c != std::string_view::npos) rest = rest.substr(0, c);
    for (std::string_view item : dp::items_of(rest)) {
      float v = 0.0f;
      if (!dp::parse_real(item, v)) {
        s.fault_text = std::string(item);
        return stop(xrdml_fault::intensity_value);
      }
      s.counts.push_back(v);
      s.line_of.push_back(lines);
    }
    // Tested after the items, so values standing before the closing tag on its line are kept.
    if (c != std::string_view::npos) break;
    if (!take()) {
      // Not a fault: fault stays none, and only this flag tells the caller that the list was cut
      // short.
      s.unterminated = true;
      break;
    }
    at = 0;
  }
  s.fault_line = lines;
  return s;
}

udf_values read_udf(const next_line_fn& next, int n) {
  udf_values u;
  std::string line;
  int lines = 0;
  // The count is tested before next is called, so no line beyond the one holding value n is
  // consumed, and n <= 0 takes none.
  while (static_cast<int>(u.counts.size()) < n && next(line)) {
    ++lines;
    const auto slash = line.find('/');
    for (std::string_view item : dp::items_of(std::string_view(line).substr(0, slash))) {
      // Surplus items on the last line are dropped: with n = 10 and eight a line, the second line
      // gives two.
      if (static_cast<int>(u.counts.size()) == n) break;
      float v = 0.0f;
      if (!dp::parse_real(item, v)) {
        u.bad = true;
        u.fault_text = std::string(item);
        u.fault_line = lines;
        return u;
      }
      u.counts.push_back(v);
      u.line_of.push_back(lines);
    }
  }
  u.fault_line = lines;
  return u;
}

csv_points read_csv(const next_line_fn& next, int n) {
  csv_points c;
  std::string line;
  int lines = 0;
  while (static_cast<int>(c.x.size()) < n && next(line)) {
    ++lines;
    if (dp::items_of(line).empty()) continue;
    float xy[2];
    const auto comma = line.find(',');
    bool ok;
    if (comma != std::string::npos) {
      float a[1], b[1];
      ok = dp::free_reals(std::string_view(line).substr(0, comma), a) &&
           dp::free_reals(std::string_view(line).substr(comma + 1), b);
      xy[0] = a[0];
      xy[1] = b[0];
    } else {
      ok = dp::free_reals(line, xy);
    }
    if (!ok) {
      c.unreadable = true;
      break;
    }
    c.x.push_back(xy[0]);
    c.y.push_back(xy[1]);
    c.line_of.push_back(lines);
  }
  c.stop_line = lines;
  return c;
}

jcp_points read_jcp(const next_line_fn& next, int npts, float step) {
  jcp_points j;
  std::string line;
  int lines = 0;
  // i is the number of the first point on the line: npts = 12 takes three lines (i = 1, 6, 11),
  // and the last one gives two points.
  for (int i = 1; i <= npts; i += 5) {
    if (!next(line)) {
      j.end_of_file = true;
      break;
    }
    ++lines;
    if (line.compare(0, 2, "##") == 0) {
      j.keyword = true;
      break;
    }
    // Columns past the end of a short line read as blanks.
    std::string padded = line;
    // 65 = 9 + 1 + 5 * 11, the full width of the format.
    if (padded.size() < 65) padded.resize(65, ' ');
    float x = 0.0f, v[5] = {};
    if (fortran_format::read(padded, "(F9.3,1X,5F11.3)", {x, v[0], v[1], v[2], v[3], v[4]}).iostat != 0) {
      j.bad = true;
      break;
    }
    // Stored before the fields are examined, so a line whose first intensity is blank still adds
    // its abscissa here but no point.
    j.line_x.push_back(x);
    bool blank = false;
    for (int k = 0; k < 5 && i + k <= npts; ++k) {
      // Field k covers the offsets 10 + 11k to 20 + 11k, for k = 1 21 to 31. A first nonblank at
      // 32 or later, or none at all, means the field is blank.
      if (padded.find_first_not_of(' ', 10 + 11 * static_cast<std::size_t>(k)) >= 21 + 11 * static_cast<std::size_t>(k)) {
        blank = true;
        break;
      }
      j.x.push_back(x + static_cast<float>(k) * step);
      j.y.push_back(v[k]);
      j.line_of.push_back(lines);
    }
    // No flag is set for this ending; the caller sees it as fewer than npts points with bad,
    // keyword and end_of_file all false.
    if (blank) break;
  }
  j.stop_line = lines;
  return j;
}

uxd_values read_uxd(const next_line_fn& next, bool with_angle, bool comments_first) {
  uxd_values u;
  std::string line;
  int lines = 0;
  bool chosen = false;
  auto number = [](std::string_view field, float& v) {
    float r[1];
    if (!dp::free_reals(field, r)) return false;
    v = r[0];
    return true;
  };
  while (next(line)) {
    ++lines;
    // A line of separators alone is not blank and goes on to be split. An empty line ends here,
    // which is why line[0] can be read below.
    if (dp::items_of(line).empty() && line.find_first_of(";,") == std::string::npos) continue;
    if (line[0] == ';' || line[0] == '_') {
      if (line[0] == ';' && comments_first && u.counts.empty()) continue;
      u.next_scan = true;
      u.header_line = line[0] == '_';
      u.stop_text = line;
      break;
    }
    // Chosen once and kept for the whole scan, even if later lines contain other separators.
    if (!chosen) {
      if (line.find('\t') != std::string::npos) u.separator = '\t';
      else if (line.find(';') != std::string::npos) u.separator = ';';
      else if (line.find(',') != std::string::npos) u.separator = ',';
      chosen = true;
    }
    // The fields of the line.
    std::vector<std::string_view> fields;
    if (u.separator == 0) {
      fields = dp::items_of(line);
    } else {
      std::string_view rest(line);
      for (;;) {
        const auto p = rest.find(u.separator);
        fields.push_back(rest.substr(0, p));
        if (p == std::string_view::npos) break;
        rest = rest.substr(p + 1);
      }
      // A closing separator leaves one empty field: "5;6;" splits into three and the last is
      // dropped. Empty fields further in stay and are read like the others.
      if (fields.size() > 1 && dp::items_of(fields.back()).empty()) fields.pop_back();
    }
    // Values before the bad field of a line are already in counts; this index lets the caller tell
    // them from those of earlier lines.
    u.line_start_count = static_cast<int>(u.counts.size());
    std::size_t k = 0;
    float v = 0.0f;
    // Blank-separated, a line of the angle alone holds no intensity.
    if (with_angle && (fields.empty() || !number(fields[0], v) || (u.separator == 0 && fields.size() < 2))) {
      u.unreadable = u.bad_angle = true;
    } else {
      // The angle in field 0 is only checked for being a number; it is not stored.
      for (k = with_angle ? 1 : 0; k < fields.size(); ++k) {
        if (!number(fields[k], v)) {
          u.unreadable = true;
          break;
        }
        u.counts.push_back(v);
        u.line_of.push_back(lines);
      }
    }
    if (u.unreadable) {
      u.stop_text = line;
      break;
    }
  }
  u.stop_line = lines;
  return u;
}

float xrdml_step(const xrdml_scan& s) {
  // n intensities span n - 1 steps: 501 counts from 10 to 20 give 10 / 500 = 0.02. A single count
  // would make the divisor zero.
  return (s.end - s.start) / static_cast<float>(static_cast<int>(s.counts.size()) - 1);
}

}  // namespace crystlib::vendor_scans
