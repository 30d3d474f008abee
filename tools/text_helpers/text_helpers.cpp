// Text, format and colour helpers of the plotter and the indexers' front ends.
#include "tools/text_helpers/text_helpers.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/units.h"
#include "platform/os/os.h"
#include "platform/realwin/realwin.h"

namespace text_helpers {

namespace ff = crystlib::fortran_format;
namespace su = crystlib::string_utilities;

namespace {

std::string_view rtrim(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view{} : s.substr(0, e + 1);
}

std::string_view ltrim(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view{} : s.substr(b);
}

// One integer read in free format from a piece of text; false when it does
// not read (a blank piece included).
bool read_integer(std::string_view piece, int& value) {
  int v = 0;
  if (ltrim(piece).empty()) return false;
  if (ff::read(piece, "*", {v}).iostat != 0) return false;
  value = v;
  return true;
}

}  // namespace

void nombre_de_colonnes(std::string_view line, int& count, bool& ok, bool test_nan) {
  const std::string_view s = rtrim(ltrim(line));
  count = 1;
  if (s.empty()) {
    ok = false;
    return;
  }
  const std::size_t quote = s.rfind('"');
  if (quote == std::string_view::npos) {
    su::nombre_de_colonnes(s, count, static_cast<int>(s.size()));
  } else {
    // After the last quote: its columns, plus the one that starts after the
    // blank that follows the quote (the library counter left-adjusts).
    const std::string_view rest = s.substr(quote + 1);
    su::nombre_de_colonnes(rest, count, static_cast<int>(rest.size()));
    if (!ltrim(rest).empty() && rest.front() == ' ') ++count;
  }
  if (!test_nan) return;
  // The items as free-format texts; those the read could not reach stay empty.
  std::vector<std::string> items(static_cast<std::size_t>(count));
  std::vector<ff::in_item> list;
  list.reserve(items.size());
  for (std::string& t : items) list.emplace_back(t);
  (void)ff::read(s, "*", std::span<const ff::in_item>(list));
  for (int k = 1; k <= count; ++k) {
    if (items[static_cast<std::size_t>(k - 1)] == "-NaN") {
      realwin::message_box(" ==> Error reading: string " + ff::write("(I2)", {k}) + " is -NaN !!", "WARNING:");
      ok = false;
      return;
    }
  }
  ok = true;
}

void remove_character_left(char c, std::string& text) {
  while (!text.empty() && text.front() == c) {
    text.erase(0, 1);
    text = std::string(ltrim(text));
  }
}

int get_texte(int unit, std::string& line) {
  for (;;) {
    std::string l;
    const int ios = crystlib::units::read_record(unit, l);
    if (ios != 0) return ios;
    line = std::string(rtrim(ltrim(l)));
    if (line.empty() || line.front() != '!') return 0;
  }
}

void determ_format(float value, int& decimals, int max_decimals) {
  decimals = 0;
  const int m = max_decimals;
  const float a = std::fabs(value);
  const float f = a - crystlib::aint(a);
  const float scaled = f * static_cast<float>(std::pow(10.0, m));  // rounded to single precision
  const long long k = std::llround(scaled);
  if (k == 0) return;
  const std::string digits = std::to_string(k);
  if (static_cast<int>(digits.size()) > m) {  // the field of m characters overflows
    decimals = m;
    return;
  }
  const std::size_t last = digits.find_last_not_of('0');
  decimals = m - static_cast<int>(digits.size() - 1 - last);
}

void format_ecriture(float value, int decimals, std::string& format) {
  if (decimals <= 0) {
    const long long n = static_cast<long long>(crystlib::aint(value));
    const int len = static_cast<int>(ltrim(ff::write("(I16)", {n})).size());
    format = "(I" + std::to_string(len) + ")";
    return;
  }
  const std::string fixed = ff::write("(F16." + std::to_string(decimals) + ")", {value});
  const int w = static_cast<int>(ltrim(fixed).size());
  format = "(F" + std::to_string(w) + "." + std::to_string(decimals) + ")";
}

void transf_variable_text_formate(float value, std::string& text, int max_decimals) {
  int decimals = 0;
  determ_format(value, decimals, max_decimals);
  std::string format;
  format_ecriture(value, decimals, format);
  // The fraction of a single-precision value scaled by 10^8 keeps the
  // binary rounding of its last digits (1.5406 holds 1.54059994...): the
  // fewest decimals whose text reads back as the same value are shown.
  for (int d = 1; d < decimals; ++d) {
    std::string shorter;
    format_ecriture(value, d, shorter);
    float back = 0.0f;
    if (ff::read(ff::write(shorter, {value}), "*", {back}).iostat == 0 && back == value) {
      format = shorter;
      break;
    }
  }
  if (format[1] == 'I')
    text = ff::write(format, {static_cast<long long>(crystlib::aint(value))});
  else
    text = ff::write(format, {value});
}

void get_name_directory(std::string_view path, std::string& name, std::string& directory) {
  const std::size_t i = path.find_last_of("/\\");
  if (i == std::string_view::npos) {
    directory.clear();
    name = std::string(rtrim(path));
    return;
  }
  directory = std::string(path.substr(0, i + 1));
  name = std::string(rtrim(path.substr(i + 1)));
}

void recherche(int unit, std::string& key, bool& found, std::string& line, std::string_view comment_marks,
               bool skip_comments) {
  su::lcase(key);
  found = false;
  const std::string_view k = rtrim(key);
  for (;;) {
    std::string l;
    if (crystlib::units::read_record(unit, l) != 0) return;
    line = std::string(rtrim(ltrim(l)));
    su::lcase(line);
    const bool comment = !line.empty() && comment_marks.find(line.front()) != std::string_view::npos;
    if (skip_comments && comment) continue;
    if (line.find(k) == std::string::npos) continue;
    found = line.empty() || comment_marks.find(line.front()) == std::string_view::npos;
    return;
  }
}

void lower_case(std::string& text) { su::lcase(text); }
void upper_case(std::string& text) { su::ucase(text); }

void without_car(std::string& text, char c) {
  std::erase(text, c);
  text.erase(rtrim(text).size());
}

void wait(float seconds) {
  const std::int64_t t0 = platform::os::timer_hundredths();
  while (static_cast<double>(platform::os::timer_hundredths() - t0) * 0.01 <= seconds) {
    realwin::process_messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void test_extension(std::string& name, std::string_view extension) {
  if (std::string_view(name).substr(0, 256).find('.') != std::string_view::npos) return;
  name = std::string(rtrim(name)) + std::string(rtrim(extension));
}

void decode_rgb_color(std::string_view text, int& colour, bool& ok) {
  // Positions as a search by index gives them: 0 when absent, so an absent
  // mark makes its piece run from the start or be empty.
  auto pos = [](std::size_t p) { return p == std::string_view::npos ? 0 : static_cast<long>(p) + 1; };
  const long i1 = pos(text.find('(')), i2 = pos(text.find(',')), i3 = pos(text.rfind(',')), i4 = pos(text.find(')'));
  auto piece = [&](long from, long to) {  // characters from + 1 to to - 1 (1-based)
    if (to - 1 < from + 1) return std::string_view{};
    return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - 1 - from));
  };
  int r = 0, g = 0, b = 0;
  ok = read_integer(piece(i1, i2), r) && read_integer(piece(i2, i3), g) && read_integer(piece(i3, i4), b);
  // A value that no integer holds (a component in the millions) is none.
  const long long value = r + 256LL * g + 65536LL * b;
  ok = ok && value >= INT_MIN && value <= INT_MAX;
  if (ok) colour = static_cast<int>(value);
}

void get_rgb_color(int colour, std::string& text) {
  const int blue = colour / 65536;
  const int green = (colour - 65536 * blue) / 256;
  const int red = colour - 65536 * blue - 256 * green;
  text = ff::write("(A,I3,A,I3,A,I3,A)", {"RGB(", red, ",", green, ",", blue, ")"});
}

void verif_logical_item(bool flag, std::string& c) { c = flag ? "T" : "F"; }

void chaine_caractere(int n, std::string& text) { text = std::string(ltrim(ff::write("(I16)", {n}))); }

}  // namespace text_helpers
