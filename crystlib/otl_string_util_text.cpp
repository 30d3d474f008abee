// Module string_utilities, first half: case, words, sets of texts and the
// lines of text files read through the unit table.
#include "crystlib/otl_string_util_text.h"

#include <algorithm>

#include "crystlib/ftext.h"
#include "crystlib/units.h"

namespace crystlib::string_utilities {

namespace {

// Only records the failure and leaves control with the caller, so each use is followed by a return
// or a break. getword and reading_lines clear the state through init_err_string before they can
// get here.
void set_error(const char* mess) {
  err_string = true;
  err_mess_string = mess;
}

// Cut a value to a caller's fixed length (0: no limit) and drop trailing blanks.
std::string stored(std::string_view s, int cap) {
  // The test for a positive cap comes before the cast: a negative cap would otherwise turn into a
  // huge unsigned length. Here it means no limit, as 0 does.
  return cap > 0 ? cut(s, static_cast<std::size_t>(cap)) : rtrim(s);
}

// Opens the file for reading on a free unit, or rewinds the unit it is already
// connected to. Returns the unit (0 on failure) and whether it was open before.
int open_or_rewind(std::string_view filename, bool& was_open) {
  was_open = false;
  const int connected = units::unit_of_file(filename);
  if (connected > 0) {
    was_open = true;
    units::rewind_unit(connected);
    return connected;
  }
  int unit = 0;
  get_logunit(unit);
  // get_logunit reports -1 when no unit is free; this turns it into the 0 that callers test for.
  if (unit <= 0) return 0;
  if (units::open_unit(unit, filename, "old", "rewind", "read") != units::iostat_ok) return 0;
  return unit;
}

// Counterpart of open_or_rewind, which supplies was_open. A unit that was connected beforehand
// stays connected but goes back to its first record, so its earlier read position is lost. A unit
// opened here is closed, which lets get_logunit hand it out again.
void release(int unit, bool was_open) {
  if (was_open)
    units::rewind_unit(unit);
  else
    units::close_unit(unit);
}

}  // namespace

std::string u_case(std::string_view text) {
  std::string r(text);
  ucase(r);
  return r;
}

std::string l_case(std::string_view text) {
  std::string r(text);
  lcase(r);
  return r;
}

void ucase(std::string& text) {
  for (char& c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 97 && b <= 122) c = static_cast<char>(b - 32);
  }
}

void lcase(std::string& text) {
  for (char& c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 65 && b <= 90) c = static_cast<char>(b + 32);
  }
}

void nombre_de_colonnes(std::string_view line, int& count, int length) {
  // A negative length is caught before it meets the unsigned size, where it would become a huge
  // number and select the whole line.
  std::string_view s = line.substr(0, length < 0 ? 0 : std::min<std::size_t>(line.size(), length));
  std::size_t first = s.find_first_not_of(' ');
  count = 1;
  if (first == std::string_view::npos) return;
  s = s.substr(first);
  std::size_t last = s.find_last_not_of(' ');
  // Starting at 1 keeps s[k - 1] in range, and the first field is already in count. For "  ab c "
  // the text is now "ab c ", last is 3, and only the c at k = 3 follows a blank, giving 2.
  for (std::size_t k = 1; k <= last; ++k)
    if (s[k] != ' ' && s[k - 1] == ' ') ++count;
}

void nombre_de_colonnes(std::string& line, int& count) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) {
    line.clear();
    count = 1;
    return;
  }
  line.erase(0, first);
  line.erase(line.find_last_not_of(' ') + 1);
  nombre_de_colonnes(std::string_view(line), count, static_cast<int>(line.size()));
}

std::string pack_string(std::string_view text) {
  std::string r;
  r.reserve(text.size());
  for (char c : text)
    if (c != ' ') r += c;
  return r;
}

void cutst(std::string& text, int* restlen, std::string* word, int* wordlen, int word_cap) {
  if (restlen) *restlen = 0;
  if (wordlen) *wordlen = 0;
  if (word) word->clear();
  // Works on a trimmed copy because text is overwritten below while w still points into t. "  AB
  // C D " becomes "AB  C D": p is 2, the word is "AB", the rest "C D" and restlen 3.
  const std::string t = trim(text);
  if (t.empty()) {
    text.clear();
    return;
  }
  const std::size_t p = t.find(' ');
  const std::string_view w = std::string_view(t).substr(0, p);  // the whole text when no blank
  if (word) *word = stored(w, word_cap);
  if (wordlen) *wordlen = static_cast<int>(w.size());
  text = p == std::string::npos ? std::string() : trim(std::string_view(t).substr(p));
  if (restlen) *restlen = static_cast<int>(text.size());
}

void getword(std::string_view line, std::span<std::string> words, int& count, int word_cap) {
  init_err_string();
  count = 0;
  std::string work(line);
  std::string w;
  int wl = 0;
  for (;;) {
    cutst(work, nullptr, &w, &wl, word_cap);
    // A zero length is the end signal. It is the uncut length, so word_cap has no influence on
    // when the loop stops.
    if (wl == 0) return;
    // Tested only once a further word has been found, so a line that fills words exactly is no
    // error.
    if (count >= static_cast<int>(words.size())) {
      // The count never exceeds the capacity, so a caller looping to it stays inside.
      set_error("Dimension of DIRE exceeded");
      return;
    }
    words[static_cast<std::size_t>(count)] = w;
    ++count;
  }
}

bool equal_sets_text(std::span<const std::string> list1, int count1, std::span<const std::string> list2,
                     int count2) {
  if (count1 != count2) return false;
  // Keeps the indexing below inside both lists.
  if (count1 > static_cast<int>(list1.size()) || count2 > static_cast<int>(list2.size())) return false;
  for (int i = 0; i < count1; ++i) {
    bool found = false;
    for (int j = 0; j < count2 && !found; ++j) found = eq_blank(list1[i], list2[j]);
    if (!found) return false;
  }
  return true;
}

void get_logunit(int& unit) {
  unit = -1;
  for (int k = 1; k <= units::max_unit; ++k) {
    if (!units::is_connected(k)) {
      // The unit is not reserved: until it is opened, another call returns the same number.
      unit = k;
      return;
    }
  }
}

void number_lines(std::string_view filename, int& n) {
  n = 0;
  if (!units::file_exists(filename)) return;
  bool was_open = false;
  const int unit = open_or_rewind(filename, was_open);
  // A file that exists but cannot be opened also leaves n at 0, and the error state is not
  // touched.
  if (unit <= 0) return;
  std::string line;
  while (units::read_record(unit, line) == units::iostat_ok) ++n;
  release(unit, was_open);
}

void reading_lines(std::string_view filename, int n, std::span<std::string> lines, int line_cap) {
  init_err_string();
  if (!units::file_exists(filename)) {
    set_error("Not exist the file");
    return;
  }
  bool was_open = false;
  const int unit = open_or_rewind(filename, was_open);
  if (unit <= 0) {
    set_error("Not exist the file");
    return;
  }
  // With n = 5 and room for 3, fit is 3: three lines are read and the excess is reported after the
  // loop. A negative n reads nothing and raises no error.
  const int fit = std::min(n, static_cast<int>(lines.size()));
  std::string line;
  for (int i = 0; i < fit; ++i) {
    if (units::read_record(unit, line) != units::iostat_ok) {
      set_error("End of file reached before the last line asked for");
      // Leaves the loop rather than the function, so that release still runs.
      break;
    }
    lines[static_cast<std::size_t>(i)] = stored(line, line_cap);
  }
  // An end-of-file error met in the loop takes precedence and keeps its message.
  if (!err_string && n > fit) set_error("Dimension of LINES exceeded");
  release(unit, was_open);
}

}  // namespace crystlib::string_utilities
