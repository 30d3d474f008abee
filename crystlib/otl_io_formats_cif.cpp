// CIF readers: the items of one data block (cell, symbols, operators,
// formula, title, Z, wavelength), the atom-site loops, and the whole-file
// reader that builds cell, space group and atoms of one block.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/otl_io_formats.h"
#include "crystlib/otl_string_util.h"
#include "crystlib/otl_sym_table.h"
#include "crystlib/otl_symmetry_build.h"

namespace crystlib::io_formats {

using string_utilities::getnum;
using string_utilities::getnum_std;
using string_utilities::l_case;
using string_utilities::read_key_str;
using string_utilities::read_key_strval;
using string_utilities::u_case;

namespace {

// Line i of the file, empty outside it.
std::string_view line_at(std::span<const std::string> lines, int i) {
  if (i < 1 || i > static_cast<int>(lines.size())) return {};
  return lines[static_cast<std::size_t>(i - 1)];
}

std::string_view strip(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  std::size_t e = s.size();
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

bool starts_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool ends_list(std::string_view stripped) {
  return (!stripped.empty() && stripped[0] == '_') || starts_ci(stripped, "loop_") ||
         starts_ci(stripped, "data_") || starts_ci(stripped, "save_") || starts_ci(stripped, "global_") ||
         starts_ci(stripped, "stop_");
}

bool is_missing(std::string_view v) { return v == "?" || v == "." || v == "#"; }

// The lines with every data name written in the dotted form of the newer
// dictionaries (_cell.length_a, _atom_site.fract_x) turned into its
// underscore form (_cell_length_a): the readers then find both spellings.
// Held only when some line needs it; view is the lines to read.
struct plain_names {
  std::vector<std::string> store;
  std::span<const std::string> view;
  explicit plain_names(std::span<const std::string> lines) : view(lines) {
    auto dotted = [](std::string_view l, std::size_t& dot) {
      std::size_t b = 0;
      while (b < l.size() && (l[b] == ' ' || l[b] == '\t')) ++b;
      if (b >= l.size() || l[b] != '_') return false;
      std::size_t e = b;
      while (e < l.size() && l[e] != ' ' && l[e] != '\t') ++e;
      dot = l.find('.', b);
      return dot != std::string_view::npos && dot < e;
    };
    std::size_t dot = 0;
    if (std::none_of(lines.begin(), lines.end(), [&](const std::string& l) { return dotted(l, dot); })) return;
    store.assign(lines.begin(), lines.end());
    for (auto& l : store)
      if (dotted(l, dot)) l[dot] = '_';
    view = store;
  }
};

bool blank_char(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Text fields: a line beginning with ";" opens one, the next line beginning
// with ";" closes it. Nothing inside a text field is a data name, a loop or
// a block, whatever it holds.
bool text_field_delimiter(std::string_view line) { return !line.empty() && line[0] == ';'; }

// Whether a text field is open before line i.
bool text_field_open_before(std::span<const std::string> lines, int i) {
  bool open = false;
  const int last = std::min(i - 1, static_cast<int>(lines.size()));
  for (int k = 1; k <= last; ++k)
    if (text_field_delimiter(line_at(lines, k))) open = !open;
  return open;
}

// Line i belongs to a text field (its delimiters included).
bool in_text_field(std::span<const std::string> lines, int i) {
  return text_field_delimiter(line_at(lines, i)) || text_field_open_before(lines, i);
}

std::vector<std::string> tokens(std::string_view line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    while (i < n && blank_char(line[i])) ++i;
    if (i >= n || line[i] == '#') break;
    if (line[i] == '\'' || line[i] == '"') {
      // A quote closes only when a blank or the line end follows it.
      const char q = line[i];
      std::size_t j = i + 1;
      while (j < n && !(line[j] == q && (j + 1 == n || blank_char(line[j + 1])))) ++j;
      out.emplace_back(line.substr(i + 1, std::min(j, n) - i - 1));
      i = j + 1;
    } else {
      std::size_t j = i;
      while (j < n && !blank_char(line[j])) ++j;
      out.emplace_back(line.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

std::string quoted(std::string_view text, bool accept_unquoted) {
  const std::string_view s = strip(text);
  if (s.empty()) return {};
  if (s[0] == '\'' || s[0] == '"') {
    const char q = s[0];
    // The closing quote is the first one followed by a blank or the end; a
    // text without such a quote ends at its last quote.
    for (std::size_t j = 1; j < s.size(); ++j)
      if (s[j] == q && (j + 1 == s.size() || blank_char(s[j + 1]))) return std::string(s.substr(1, j - 1));
    return {};
  }
  if (!accept_unquoted || s[0] == '#') return {};
  // An unquoted value runs to a comment: a symbol such as P 21/c written
  // without its quotes is taken whole, not cut at its first blank.
  std::size_t e = s.size();
  for (std::size_t j = 1; j < s.size(); ++j)
    if (s[j] == '#' && blank_char(s[j - 1])) {
      e = j;
      break;
    }
  return std::string(strip(s.substr(0, e)));
}

std::string next_line_value(std::span<const std::string> lines, int i, int n_end) {
  const int last = std::min(n_end, static_cast<int>(lines.size()));
  if (i + 1 > last) return {};
  const std::string_view raw = line_at(lines, i + 1);
  const std::string_view s = strip(raw);
  if (!raw.empty() && raw[0] == ';') {
    // A text field: its first line after the ";", else the line after it
    // unless that closes the field.
    const std::string_view rest = strip(raw.substr(1));
    if (!rest.empty()) return std::string(rest);
    if (i + 2 > last) return {};
    const std::string_view nxt = line_at(lines, i + 2);
    if (!nxt.empty() && nxt[0] == ';') return {};
    return std::string(strip(nxt));
  }
  if (ends_list(s)) return {};
  return std::string(s);
}

bool number(std::string_view tok, float& value, float& dev) {
  value = 0.0f;
  dev = 0.0f;
  std::string_view t = strip(tok);
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty() || is_missing(t) || !number_syntax(t, true)) return false;
  const char c = t[0];
  if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  float v[2] = {0.0f, 0.0f}, d[2] = {0.0f, 0.0f};
  int ic = 0;
  getnum_std(t, v, d, ic);
  const bool ok = ic == 1 && !string_utilities::err_string;
  if (ok) {
    value = v[0];
    dev = d[0];
  }
  return ok;
}

int read_rows(std::span<const std::string> lines, int first, int n_end, int ncols, int absorb_col,
              std::string_view first_text, const std::function<void(const std::vector<std::string>&, int)>& row,
              int* leftover = nullptr) {
  const int last = std::min(n_end, static_cast<int>(lines.size()));
  if (leftover) *leftover = 0;
  if (ncols < 1) return first;
  std::vector<std::string> pending;
  int row_line = first;
  // Emits every complete row held in pending.
  auto flush = [&](int cur) {
    for (;;) {
      if (static_cast<int>(pending.size()) < ncols) return;
      std::size_t take = static_cast<std::size_t>(ncols);
      if (absorb_col > 0 && absorb_col <= ncols) {
        // An operator written without quotes and with blanks ("x, y, z")
        // arrives in several words: they are joined back into its column.
        const std::size_t c = static_cast<std::size_t>(absorb_col - 1);
        std::string joined = pending[c];
        std::size_t used = 1;
        auto commas = [](const std::string& s) { return std::count(s.begin(), s.end(), ','); };
        while ((commas(joined) < 2 || (!joined.empty() && joined.back() == ',')) &&
               c + used + (static_cast<std::size_t>(ncols) - c - 1) < pending.size()) {
          joined += ' ';
          joined += pending[c + used];
          ++used;
        }
        if (used > 1) {
          pending[c] = joined;
          pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(c + 1),
                        pending.begin() + static_cast<std::ptrdiff_t>(c + used));
        }
      }
      std::vector<std::string> r(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(take));
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(take));
      row(r, row_line);
      row_line = cur;
    }
  };
  if (!first_text.empty()) {
    for (auto& t : tokens(first_text)) pending.push_back(std::move(t));
    flush(first);
  }
  int i = first + (first_text.empty() ? 0 : 1);
  for (; i <= last; ++i) {
    const std::string_view raw = line_at(lines, i);
    const std::string_view s = strip(raw);
    if (s.empty() || s[0] == '#') continue;
    if (!raw.empty() && raw[0] == ';') {
      // A text field is one value: its first non-blank line.
      std::string value;
      const std::string_view rest = strip(raw.substr(1));
      if (!rest.empty()) value = std::string(rest);
      int j = i + 1;
      for (; j <= last; ++j) {
        const std::string_view l = line_at(lines, j);
        if (!l.empty() && l[0] == ';') break;
        if (value.empty()) value = std::string(strip(l));
      }
      if (pending.empty()) row_line = i;
      pending.push_back(value.empty() ? std::string("?") : value);
      flush(i);
      i = j;  // the closing line (or past the range)
      continue;
    }
    if (ends_list(s)) break;
    // A row that starts with "?" is a placeholder row: passed over.
    if (pending.empty() && s[0] == '?') continue;
    if (pending.empty()) row_line = i;
    for (auto& t : tokens(s)) pending.push_back(std::move(t));
    flush(i);
  }
  // Values left over are a row cut short: never padded into a row.
  if (leftover) *leftover = static_cast<int>(pending.size());
  return std::min(i, last + 1);
}


// Value text of the first line from n_ini holding one of the names (the
// rest of that line after the word holding the name); n_ini moves to that
// line. keep_comments: lines beginning with "!" are searched too.
bool find_item(std::span<const std::string> lines, int& n_ini, int n_end, std::string_view name, bool skip_bang,
               std::string& value) {
  int from = n_ini;
  int n = from;
  // A hit inside a text field is text, not the item: the search goes on.
  for (;;) {
    n = from;
    value.clear();
    if (skip_bang)
      read_key_str(lines, n, n_end, name, value);
    else
      read_key_strval(lines, n, n_end, name, value);
    // Not found, read_key_* leave the line number as it was: the first line
    // searched is a hit only when it lies in the range, holds the name (any
    // case) and is not a passed-over comment.
    if (n == from) {
      const std::string_view hit = strip(line_at(lines, n));
      const bool in_range = n >= 1 && n <= n_end;
      if (!in_range || hit.empty() || (skip_bang && hit[0] == '!') ||
          l_case(hit).find(l_case(name)) == std::string::npos)
        return false;
    }
    if (!in_text_field(lines, n)) break;
    from = n + 1;
  }
  n_ini = n;
  // The value follows the word that holds the name; a tab separates words as
  // a blank does (the keyword search splits at blanks only).
  const std::string_view hit = line_at(lines, n);
  const std::size_t at = l_case(hit).find(l_case(name));
  if (at != std::string::npos) {
    std::size_t e = at;
    while (e < hit.size() && !blank_char(hit[e])) ++e;
    value = std::string(strip(hit.substr(e)));
  }
  return true;
}

// A symbol or text item: the value of its data-name line, or of the line
// after it when that line holds nothing; quotes removed (unquoted values are
// taken too when accept_unquoted).
bool symbol_item(std::span<const std::string> lines, int& n_ini, int n_end, std::string_view name, bool skip_bang,
                 bool accept_unquoted, std::string& value) {
  std::string text;
  if (!find_item(lines, n_ini, n_end, name, skip_bang, text)) return false;
  if (strip(text).empty()) text = next_line_value(lines, n_ini, n_end);
  value = quoted(text, accept_unquoted);
  if (is_missing(strip(value))) value.clear();
  value = rtrim(strip(value));
  return true;
}

// Tries each alias in turn from the same first line; the first one that gives
// a value wins.
template <std::size_t N>
void symbol_aliases(std::span<const std::string> lines, int& n_ini, int n_end, const std::string_view (&names)[N],
                    bool skip_bang, std::string& value) {
  value.clear();
  for (std::string_view name : names) {
    int n = n_ini;
    if (symbol_item(lines, n, n_end, name, skip_bang, true, value) && !value.empty()) {
      n_ini = n;
      return;
    }
  }
  value.clear();
}

// One number with its optional bracketed deviation after a data name.
bool number_item(std::span<const std::string> lines, int& n_ini, int n_end, std::string_view name, float& value,
                 float& dev) {
  int n = n_ini;
  std::string text;
  if (!find_item(lines, n, n_end, name, true, text)) return false;
  const auto words = tokens(text);
  if (words.empty() || !number(words[0], value, dev)) return false;
  n_ini = n;
  return true;
}

// Setting suffix of a Hermann-Mauguin symbol in the spelling of the settings
// table: ":1" origin choice 1, ":R" rhombohedral axes, nothing for origin 2 or
// hexagonal axes; other suffixes are kept, written after the colon.
void setting_suffix(std::string& spgr) {
  std::string s = rtrim(spgr);
  const auto colon = s.find(':');
  if (colon != std::string::npos) {
    std::string base = rtrim(s.substr(0, colon));
    std::string suffix = u_case(trim(s.substr(colon + 1)));
    if (suffix == "H" || suffix == "2" || suffix.empty())
      spgr = base;
    else
      spgr = base + ":" + (suffix == "1" || suffix == "R" ? suffix : trim(s.substr(colon + 1)));
    return;
  }
  const int n = static_cast<int>(s.size());
  if (n == 0) return;
  const char c1 = static_cast<char>(u_case(std::string(1, s[static_cast<std::size_t>(n - 1)]))[0]);
  const char c2 = n >= 2 ? static_cast<char>(u_case(std::string(1, s[static_cast<std::size_t>(n - 2)]))[0]) : ' ';
  auto head = [&](int k) { return rtrim(s.substr(0, static_cast<std::size_t>(n - k))); };
  if (c1 == '1' && (c2 == 'Z' || c2 == 'S')) {
    spgr = head(2) + ":1";
  } else if (c1 == 'S' || c1 == 'Z') {
    if (c2 == 'H')
      spgr = head(2);
    else if (c2 == 'R')
      spgr = head(2) + ":R";
    else
      spgr = head(1);
  } else if (c1 == 'R') {
    spgr = c2 == 'H' ? head(2) : head(1) + ":R";
  } else if (c1 == 'H' && c2 == ' ' && n >= 3) {
    // "R -3 c H": hexagonal axes, the table's default for R groups.
    spgr = head(1);
  }
}

}  // namespace

bool number_syntax(std::string_view t, bool deviation) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  auto digits = [&]() {
    const std::size_t b = i;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
    return i - b;
  };
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t mant = digits();
  if (i < n && t[i] == '.') {
    ++i;
    mant += digits();
  }
  if (mant == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (deviation && i < n && t[i] == '(') {
    ++i;
    if (digits() == 0 || i >= n || t[i] != ')') return false;
    ++i;
  }
  return i == n;
}

// ---------------------------------------------------------------- item readers

void read_cif_cell(std::span<const std::string> lines, int& n_ini, int n_end, crystal_types::vec6f& cell_par,
                   crystal_types::vec6f* cell_par_std) {
  const plain_names plain(lines);
  lines = plain.view;
  static const std::string_view names[6] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                            "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  cell_par = crystal_types::vec6f{1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f};
  crystal_types::vec6f std_par{};
  const int entry = n_ini;
  for (int k = 0; k < 6; ++k) {
    n_ini = entry;
    float v = 0.0f, d = 0.0f;
    if (number_item(lines, n_ini, n_end, names[k], v, d)) {
      cell_par(k + 1) = v;
      std_par(k + 1) = d;
    }
  }
  if (cell_par_std) *cell_par_std = std_par;
}

void read_cif_title(std::span<const std::string> lines, int& n_ini, int n_end, std::string& title) {
  const plain_names plain(lines);
  lines = plain.view;
  title.clear();
  std::string text;
  if (!find_item(lines, n_ini, n_end, "_publ_section_title", false, text)) return;
  text = std::string(strip(text));
  if (text.empty()) text = next_line_value(lines, n_ini, n_end);
  if (text == "; ?" || is_missing(text)) return;
  // A quoted title loses its quotes; an apostrophe inside an unquoted title
  // (2,2'-bipyridine) is part of it.
  const char q = !text.empty() && (text[0] == '\'' || text[0] == '"') ? text[0] : 0;
  if (q) {
    const auto p = text.find(q), e = text.rfind(q);
    text = e > p ? text.substr(p + 1, e - p - 1) : std::string();
  }
  title = rtrim(strip(text));
  if (is_missing(title)) title.clear();
}

void read_cif_z(std::span<const std::string> lines, int& n_ini, int n_end, int& z) {
  const plain_names plain(lines);
  lines = plain.view;
  z = 0;
  float v = 0.0f, d = 0.0f;
  // A Z that no integer holds (1e20, Inf) is not known, as "?" is.
  if (number_item(lines, n_ini, n_end, "_cell_formula_units_Z", v, d)) z = int_part_or(v, 0);
}

void read_cif_lambda(std::span<const std::string> lines, int& n_ini, int n_end, float& lambda) {
  const plain_names plain(lines);
  lines = plain.view;
  float v = 0.0f, d = 0.0f;
  lambda = number_item(lines, n_ini, n_end, "_diffrn_radiation_wavelength", v, d) ? v : 0.71073f;
}

void read_cif_it_number(std::span<const std::string> lines, int& n_ini, int n_end, int& number) {
  const plain_names plain(lines);
  lines = plain.view;
  number = 0;
  for (std::string_view name : {"_space_group_IT_number", "_symmetry_Int_Tables_number"}) {
    float v = 0.0f, d = 0.0f;
    int n = n_ini;
    if (number_item(lines, n, n_end, name, v, d)) {
      // A number that no integer holds names no group: -1, which the
      // whole-file reader refuses as it refuses 231.
      number = int_part_or(v, -1);
      n_ini = n;
      return;
    }
  }
}

void read_cif_cont(std::span<const std::string> lines, int& n_ini, int n_end, int& n_elem_type,
                   std::span<std::string> elem_type, std::span<float>* n_elem) {
  const plain_names plain(lines);
  lines = plain.view;
  n_elem_type = 0;
  for (auto& e : elem_type) e.clear();
  if (n_elem)
    for (auto& c : *n_elem) c = 0.0f;
  std::string text;
  if (!find_item(lines, n_ini, n_end, "_chemical_formula_sum", false, text)) return;
  if (strip(text).empty()) text = next_line_value(lines, n_ini, n_end);
  const std::string_view s = strip(text);
  if (s.empty() || s[0] == '?') return;
  const std::string formula = quoted(s, false);
  std::size_t room = elem_type.size();
  if (n_elem) room = std::min(room, n_elem->size());
  // One number read from a text that starts like a number (so that the "e"
  // of Fe, Se, Te is not taken for an exponent).
  auto one_number = [](std::string_view t, float& value) {
    if (t.empty() || !((t[0] >= '0' && t[0] <= '9') || t[0] == '.')) return false;
    float v[2] = {0.0f, 0.0f};
    int iv[2] = {0, 0};
    int n = 0;
    getnum(t, v, iv, n);
    const bool ok = n == 1 && !string_utilities::err_string;
    value = v[0];
    return ok;
  };
  for (const auto& w : tokens(formula)) {
    if (static_cast<std::size_t>(n_elem_type) >= room) break;
    const std::string word = cut(w, 10);
    const std::size_t n = word.size();
    if (n == 0) continue;
    std::string symbol;
    float count = 1.0f;
    if (n == 1) {
      symbol = word;
    } else if (one_number(std::string_view(word).substr(1), count)) {
      symbol = word.substr(0, 1);
    } else if (n >= 3 && one_number(std::string_view(word).substr(2), count)) {
      symbol = word.substr(0, 2);
    } else {
      symbol = word.substr(0, 2);
      count = 1.0f;
    }
    const std::size_t k = static_cast<std::size_t>(n_elem_type);
    elem_type[k] = symbol;
    if (n_elem) (*n_elem)[k] = count;
    ++n_elem_type;
  }
}

void read_cif_hm(std::span<const std::string> lines, int& n_ini, int n_end, std::string& spgr, std::size_t spgr_len) {
  const plain_names plain(lines);
  lines = plain.view;
  static const std::string_view names[] = {"_symmetry_space_group_name_H-M", "_space_group_name_H-M_alt"};
  symbol_aliases(lines, n_ini, n_end, names, true, spgr);
  if (spgr_len > 0) spgr = cut(spgr, spgr_len);
  setting_suffix(spgr);
}

void read_cif_hall(std::span<const std::string> lines, int& n_ini, int n_end, std::string& spgr,
                   std::size_t spgr_len) {
  const plain_names plain(lines);
  lines = plain.view;
  static const std::string_view names[] = {"_symmetry_space_group_name_Hall", "_space_group_name_Hall"};
  symbol_aliases(lines, n_ini, n_end, names, false, spgr);
  if (spgr_len > 0) spgr = cut(spgr, spgr_len);
}

void read_cif_symm(std::span<const std::string> lines, int& n_ini, int n_end, int& n_oper,
                   std::span<std::string> oper_symm, std::size_t oper_len, int* n_listed, int* n_left) {
  const plain_names plain(lines);
  lines = plain.view;
  n_oper = 0;
  for (auto& o : oper_symm) o.clear();
  if (n_listed) *n_listed = 0;
  if (n_left) *n_left = 0;
  int found = 0;
  std::string value;
  for (std::string_view name : {"_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz"}) {
    int n = n_ini;
    if (find_item(lines, n, n_end, name, false, value)) {
      found = n;
      break;
    }
  }
  if (found == 0) return;
  n_ini = found;
  // The loop header around the data name: the names before it back to
  // "loop_" and those after it; the operators are the column of the name.
  int col = 1, ncols = 1;
  bool looped = false;
  for (int i = found - 1; i >= 1; --i) {
    const std::string_view s = strip(line_at(lines, i));
    if (s.empty() || s[0] == '#') continue;
    if (starts_ci(s, "loop_")) {
      looped = true;
      break;
    }
    if (s[0] != '_' || tokens(s).size() != 1) break;
    ++col;
  }
  if (!looped) col = 1;
  int first = found + 1;
  if (looped) {
    ncols = col;
    for (; first <= std::min(n_end, static_cast<int>(lines.size())); ++first) {
      const std::string_view s = strip(line_at(lines, first));
      if (s.empty() || s[0] == '#') continue;
      if (s[0] != '_') break;
      ++ncols;
    }
  }
  int listed = 0;
  auto take = [&](const std::vector<std::string>& row, int) {
    std::string op = rtrim(strip(row[static_cast<std::size_t>(col - 1)]));
    if (op.empty() || is_missing(op)) return;
    ++listed;
    if (static_cast<std::size_t>(n_oper) >= oper_symm.size()) return;
    oper_symm[static_cast<std::size_t>(n_oper)] = oper_len > 0 ? cut(op, oper_len) : op;
    ++n_oper;
  };
  int end;
  if (looped) {
    end = read_rows(lines, first, n_end, ncols, col, {}, take, n_left);
  } else {
    // Without a loop: the value on the data-name line, then one operator a
    // row up to the next data name.
    const std::string_view v = strip(value);
    end = v.empty() ? read_rows(lines, found + 1, n_end, 1, 1, {}, take) : read_rows(lines, found, n_end, 1, 1, v, take);
  }
  if (n_listed) *n_listed = listed;
  if (end <= std::min(n_end, static_cast<int>(lines.size()))) n_ini = end;
}

// ---------------------------------------------------------------- atom sites

namespace {

// Columns of the two atom loops, by lower-case data name.
struct site_columns {
  int label = 0, type = 0, x = 0, y = 0, z = 0, occ = 0, uiso = 0, biso = 0, adp = 0;
};
struct aniso_columns {
  int label = 0;
  int u[6] = {0, 0, 0, 0, 0, 0};
  int b[6] = {0, 0, 0, 0, 0, 0};
};

// Header of a loop whose names begin with prefix, from line h: its names in
// order, the first line after it, and for items written without loop_ their
// values.
struct loop_header {
  std::vector<std::string> names;
  std::vector<std::string> values;
  bool looped = false;
  int next = 0;
};

loop_header read_header(std::span<const std::string> lines, int h, int n_end, std::string_view prefix) {
  loop_header hd;
  for (int i = h - 1; i >= 1; --i) {
    const std::string_view s = strip(line_at(lines, i));
    if (s.empty() || s[0] == '#') continue;
    hd.looped = starts_ci(s, "loop_");
    break;
  }
  const int last = std::min(n_end, static_cast<int>(lines.size()));
  int i = h;
  for (; i <= last; ++i) {
    const std::string_view s = strip(line_at(lines, i));
    if (s.empty() || s[0] == '#') continue;
    if (!starts_ci(s, prefix)) break;
    auto words = tokens(s);
    if (words.empty()) break;
    hd.names.push_back(l_case(words[0]));
    if (!hd.looped) {
      // An item written without loop_ carries its value on its line.
      const std::size_t p = s.find_first_of(" \t");
      std::string v = p == std::string_view::npos ? std::string() : std::string(strip(s.substr(p)));
      auto vw = tokens(v);
      hd.values.push_back(vw.empty() ? std::string("?") : vw[0]);
    }
  }
  hd.next = i;
  return hd;
}

// First line from n_ini beginning with prefix (any case) and not with
// exclude; 0 when none.
int find_header(std::span<const std::string> lines, int n_ini, int n_end, std::string_view prefix,
                std::string_view exclude) {
  const int last = std::min(n_end, static_cast<int>(lines.size()));
  const int first = std::max(n_ini, 1);
  bool open = text_field_open_before(lines, first);
  for (int i = first; i <= last; ++i) {
    if (text_field_delimiter(line_at(lines, i))) {
      open = !open;
      continue;
    }
    if (open) continue;
    const std::string_view s = strip(line_at(lines, i));
    if (starts_ci(s, prefix) && (exclude.empty() || !starts_ci(s, exclude))) return i;
  }
  return 0;
}

site_columns site_columns_of(const loop_header& hd) {
  site_columns c;
  for (std::size_t k = 0; k < hd.names.size(); ++k) {
    const std::string& n = hd.names[k];
    const int j = static_cast<int>(k) + 1;
    if (n == "_atom_site_label")
      c.label = j;
    else if (n == "_atom_site_type_symbol")
      c.type = j;
    else if (n == "_atom_site_fract_x")
      c.x = j;
    else if (n == "_atom_site_fract_y")
      c.y = j;
    else if (n == "_atom_site_fract_z")
      c.z = j;
    else if (n == "_atom_site_occupancy")
      c.occ = j;
    else if (n == "_atom_site_u_iso_or_equiv")
      c.uiso = j;
    else if (n == "_atom_site_b_iso_or_equiv")
      c.biso = j;
    else if (n == "_atom_site_adp_type" || n == "_atom_site_thermal_displace_type")
      c.adp = j;
  }
  return c;
}

aniso_columns aniso_columns_of(const loop_header& hd) {
  static const char* tags[6] = {"11", "22", "33", "12", "13", "23"};
  aniso_columns c;
  for (std::size_t k = 0; k < hd.names.size(); ++k) {
    const std::string& n = hd.names[k];
    const int j = static_cast<int>(k) + 1;
    if (n == "_atom_site_aniso_label") c.label = j;
    for (int t = 0; t < 6; ++t) {
      if (n == std::string("_atom_site_aniso_u_") + tags[t]) c.u[t] = j;
      if (n == std::string("_atom_site_aniso_b_") + tags[t]) c.b[t] = j;
    }
  }
  return c;
}

std::string word_at(const std::vector<std::string>& row, int pos) {
  return pos >= 1 && pos <= static_cast<int>(row.size()) ? row[static_cast<std::size_t>(pos - 1)] : std::string();
}

// Chemical symbol of a type symbol or label: its first two characters, or the
// first alone when the second is not a letter (Fe3+ Fe, O2- O, Cu1 Cu, C10A C).
std::string chem_symbol(std::string_view w) {
  if (w.empty()) return {};
  const char c2 = w.size() >= 2 ? w[1] : ' ';
  const bool letter = (c2 >= 'A' && c2 <= 'Z') || (c2 >= 'a' && c2 <= 'z');
  return std::string(w.substr(0, letter ? 2 : 1));
}

// The charge a type symbol carries after its element: Ti4+ 4, O2- -2, Na+ 1,
// Cl1- -1; none without a closing sign (Cu1, C10A).
std::optional<float> type_charge(std::string_view w) {
  if (w.size() < 2 || (w.back() != '+' && w.back() != '-')) return std::nullopt;
  std::size_t i = 0;
  while (i < w.size() && ((w[i] >= 'A' && w[i] <= 'Z') || (w[i] >= 'a' && w[i] <= 'z'))) ++i;
  if (i == 0) return std::nullopt;
  const std::size_t digits = w.size() - 1 - i;
  int q = digits == 0 ? 1 : 0;
  for (std::size_t k = i; k + 1 < w.size(); ++k) {
    if (w[k] < '0' || w[k] > '9' || digits > 2) return std::nullopt;
    q = q * 10 + (w[k] - '0');
  }
  return static_cast<float>(w.back() == '-' ? -q : q);
}

}  // namespace

void read_cif_atom(std::span<const std::string> lines, int& n_ini, int n_end, int& n_atom,
                   atom_module::atom_set_type& A) {
  const plain_names plain(lines);
  lines = plain.view;
  using atom_module::atom_type;
  atom_module::deallocate_atom_list(A);
  A.natoms = 0;
  n_atom = 0;
  std::vector<atom_type> work;
  std::vector<std::string> type_words;
  std::vector<std::string> adp_types;  // "Uani" or "Bani" for an atom its anisotropic row must describe
  const int entry = std::max(n_ini, 1);
  // The first fault of the rows read; the reading stops at it.
  std::string fault;
  auto fail = [&](const std::string& what) {
    if (fault.empty()) fault = std::string(Mess_Cif_Atoms) + ": " + what;
  };

  // The atom-site loop: the first header of _atom_site_ names that has the
  // three coordinates, wherever it stands in the range.
  loop_header hd;
  site_columns c;
  int h = entry;
  for (;;) {
    h = find_header(lines, h, n_end, "_atom_site_", "_atom_site_aniso");
    if (h == 0) break;
    hd = read_header(lines, h, n_end, "_atom_site_");
    c = site_columns_of(hd);
    if (c.x && c.y && c.z) break;
    h = hd.next;
  }
  if (h == 0) {
    set_err_form(Mess_Cif_Atoms);
    return;
  }
  n_ini = h;

  const int ncols = static_cast<int>(hd.names.size());
  auto site = [&](const std::vector<std::string>& row, int) {
    if (!fault.empty()) return;
    atom_type a;
    atom_module::init_atom_type(a);
    const std::string lab = word_at(row, c.label);
    a.Lab = cut(lab, 10);
    const std::string type = c.type ? word_at(row, c.type) : lab;
    a.ChemSymb = cut(chem_symbol(type), 2);
    const int xc[3] = {c.x, c.y, c.z};
    for (int k = 0; k < 3; ++k)
      if (!number(word_at(row, xc[k]), a.X(k + 1), a.X_Std(k + 1)))
        return fail(hd.names[static_cast<std::size_t>(xc[k] - 1)] + " of atom " + lab + " is not a number: " +
                    word_at(row, xc[k]));
    a.Occ = 1.0f;
    a.Occ_Std = 0.0f;
    if (c.occ) {
      const std::string w = std::string(strip(word_at(row, c.occ)));
      // An unknown occupancy is the dictionary default, a full site.
      if (!is_missing(w) && !number(w, a.Occ, a.Occ_Std))
        return fail("_atom_site_occupancy of atom " + lab + " is not a number: " + w);
    }
    float v = 0.0f, d = 0.0f;
    if (c.uiso && number(word_at(row, c.uiso), v, d)) {
      a.Ueq = v;
      a.Biso = Cif_Eight_Pi2 * v;
      a.Biso_std = Cif_Eight_Pi2 * d;
    } else if (c.biso && number(word_at(row, c.biso), v, d)) {
      a.Biso = v;
      a.Biso_std = d;
      a.Ueq = v / Cif_Eight_Pi2;
    }
    a.Utype = "u_ij";
    if (const auto q = type_charge(type)) a.Charge = *q;
    const std::string adp = c.adp ? word_at(row, c.adp) : std::string();
    adp_types.push_back(l_case(adp) == "uani" || l_case(adp) == "bani" ? adp : std::string());
    type_words.push_back(type);
    work.push_back(std::move(a));
  };
  int end;
  int left = 0;
  if (hd.looped) {
    end = read_rows(lines, hd.next, n_end, ncols, 0, {}, site, &left);
  } else {
    site(hd.values, h);
    end = hd.next;
  }
  if (fault.empty() && left > 0)
    fail("the loop of " + hd.names.front() + " ends in a row of " + std::to_string(left) + " values, not " +
         std::to_string(ncols));
  if (fault.empty() && work.empty()) fail("the loop of " + hd.names.front() + " has no rows");
  if (!fault.empty()) {
    set_err_form(fault);
    return;
  }
  n_atom = static_cast<int>(work.size());
  n_ini = end;

  // The anisotropic loop, when it has the label and all six terms; it may
  // stand before the atom-site loop as well as after it.
  int ha = find_header(lines, n_ini, n_end, "_atom_site_aniso_", {});
  if (ha == 0) ha = find_header(lines, entry, n_end, "_atom_site_aniso_", {});
  if (ha > 0) {
    const loop_header ah = read_header(lines, ha, n_end, "_atom_site_aniso");
    const aniso_columns ac = aniso_columns_of(ah);
    const bool has_u = std::all_of(ac.u, ac.u + 6, [](int p) { return p > 0; });
    const bool has_b = std::all_of(ac.b, ac.b + 6, [](int p) { return p > 0; });
    n_ini = ah.next;
    if (ac.label && (has_u || has_b)) {
      const int* cols = has_u ? ac.u : ac.b;
      const float scale = has_u ? 1.0f : 1.0f / Cif_Eight_Pi2;
      auto aniso = [&](const std::vector<std::string>& row, int line_no) {
        if (!fault.empty()) return;
        const std::string lab = cut(word_at(row, ac.label), 10);
        for (auto& a : work) {
          if (a.Lab != lab) continue;
          for (int t = 0; t < 6; ++t) {
            if (!number(word_at(row, cols[t]), a.U(t + 1), a.U_std(t + 1)))
              return fail(ah.names[static_cast<std::size_t>(cols[t] - 1)] + " of atom " + lab +
                          " is not a number: " + word_at(row, cols[t]));
            a.U(t + 1) *= scale;
            a.U_std(t + 1) *= scale;
          }
          a.ThType = "aniso";
          a.Biso = 0.0f;
          a.Biso_std = 0.0f;
          n_ini = line_no;
          return;
        }
      };
      if (ah.looped) {
        int rows = 0;
        read_rows(lines, ah.next, n_end, static_cast<int>(ah.names.size()), 0, {},
                  [&](const std::vector<std::string>& row, int line_no) {
                    ++rows;
                    aniso(row, line_no);
                  },
                  &left);
        if (fault.empty() && left > 0)
          fail("the loop of " + ah.names.front() + " ends in a row of " + std::to_string(left) + " values, not " +
               std::to_string(ah.names.size()));
        if (fault.empty() && rows == 0 && left == 0) fail("the loop of " + ah.names.front() + " has no rows");
      } else {
        aniso(ah.values, ha);
      }
    }
  }
  // An atom the site loop calls anisotropic has its anisotropic row.
  for (std::size_t i = 0; i < work.size() && fault.empty(); ++i)
    if (!adp_types[i].empty() && work[i].ThType != "aniso")
      fail("atom " + work[i].Lab + " is marked " + adp_types[i] + " but has no row of six anisotropic terms");
  if (!fault.empty()) {
    set_err_form(fault);
    n_atom = 0;
    return;
  }

  // Charges of the atom types (_atom_type_oxidation_number) for the atoms
  // whose type symbol carries none.
  const int ht = find_header(lines, entry, n_end, "_atom_type_", {});
  if (ht > 0) {
    const loop_header th = read_header(lines, ht, n_end, "_atom_type_");
    int csym = 0, cox = 0;
    for (std::size_t k = 0; k < th.names.size(); ++k) {
      if (th.names[k] == "_atom_type_symbol") csym = static_cast<int>(k) + 1;
      if (th.names[k] == "_atom_type_oxidation_number") cox = static_cast<int>(k) + 1;
    }
    if (csym && cox) {
      auto oxidation = [&](const std::vector<std::string>& row, int) {
        float q = 0.0f, d = 0.0f;
        if (!number(word_at(row, cox), q, d)) return;
        const std::string sym = word_at(row, csym);
        for (std::size_t i = 0; i < work.size(); ++i)
          if (type_words[i] == sym && !type_charge(sym)) work[i].Charge = q;
      };
      if (th.looped)
        read_rows(lines, th.next, n_end, static_cast<int>(th.names.size()), 0, {}, oxidation);
      else
        oxidation(th.values, ht);
    }
  }

  if (n_atom > 0) {
    atom_module::allocate_atom_list(n_atom, A);
    for (int i = 1; i <= n_atom; ++i) A.atom(i) = std::move(work[static_cast<std::size_t>(i - 1)]);
  }
}

// ---------------------------------------------------------------- whole file

namespace {

// The first data name of the first loop from n_ini to n_end that has names
// and no values; empty when every loop has values.
std::string empty_loop(std::span<const std::string> lines, int n_ini, int n_end) {
  const int last = std::min(n_end, static_cast<int>(lines.size()));
  bool open = text_field_open_before(lines, n_ini);
  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    if (text_field_delimiter(line_at(lines, i))) {
      open = !open;
      continue;
    }
    const std::string_view s = strip(line_at(lines, i));
    if (open || !starts_ci(s, "loop_") || tokens(s).size() > 1) continue;
    std::string first;
    int j = i + 1;
    for (; j <= last; ++j) {
      const std::string_view raw = line_at(lines, j);
      const std::string_view t = strip(raw);
      if (t.empty() || t[0] == '#') continue;
      if (t[0] != '_' || text_field_delimiter(raw)) break;
      const auto words = tokens(t);
      if (first.empty()) first = words.front();
      if (words.size() > 1) break;  // values on the line of a name
    }
    const std::string_view next = strip(line_at(lines, j));
    const bool values = j <= last && (text_field_delimiter(line_at(lines, j)) || !ends_list(next) ||
                                      (next[0] == '_' && tokens(next).size() > 1));
    if (!first.empty() && !values) return first;
    i = j - 1;
  }
  return {};
}

// The tabulated Hermann-Mauguin symbol of a symbol given with or without the
// table's blanks ("P21/c", "Pnma", "P 42/m n m", "P4_2/mnm"); empty when no
// setting of the table has it.
std::string tabulated_hm(std::string_view symbol) {
  if (!symmetry_tables::Spgr_Info.allocated()) symmetry_tables::set_spgr_info();
  auto compact = [](std::string_view s) {
    std::string r;
    for (char ch : s)
      if (ch != ' ' && ch != '_' && ch != '\t') r.push_back(ch);
    return u_case(r);
  };
  const std::string want = u_case(trim(symbol));
  const std::string want_c = compact(symbol);
  if (want.empty()) return {};
  for (int i = 1; i <= symmetry_tables::num_spgr_info; ++i)
    if (symmetry_tables::Spgr_Info(i).HM == want) return want;
  for (int i = 1; i <= symmetry_tables::num_spgr_info; ++i)
    if (compact(symmetry_tables::Spgr_Info(i).HM) == want_c) return symmetry_tables::Spgr_Info(i).HM;
  return {};
}

// Builds the group, true when set_spacegroup reports no failure and the group
// has operators.
bool build_group(std::string_view symbol, crystallographic_symmetry::group_symmetry_type& SpG,
                 std::span<const std::string> ops = {}, int n_ops = 0, std::string_view mode = {}) {
  using namespace crystallographic_symmetry;
  init_err_symm();
  if (!mode.empty())
    set_spacegroup(symbol, SpG, ops.empty() ? std::nullopt : std::optional<std::span<const std::string>>(ops),
                   ops.empty() ? std::nullopt : std::optional<int>(n_ops), mode);
  else
    set_spacegroup(symbol, SpG);
  return !Err_Symm && SpG.Multip > 0;
}

// True when both groups hold the same operators (translations compared
// modulo lattice vectors).
bool same_operators(const crystallographic_symmetry::group_symmetry_type& g1,
                    const crystallographic_symmetry::group_symmetry_type& g2) {
  if (g1.Multip != g2.Multip) return false;
  for (int i = 1; i <= g1.Multip; ++i) {
    bool found = false;
    for (int j = 1; j <= g2.Multip && !found; ++j) {
      const auto &o1 = g1.SymOp(i), &o2 = g2.SymOp(j);
      if (!(o1.Rot == o2.Rot)) continue;
      found = true;
      for (int c = 1; c <= 3; ++c) {
        const float d = o1.Tr(c) - o2.Tr(c);
        found = found && std::fabs(d - std::round(d)) < 1.0e-3f;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

void readn_set_xtal_cif(std::span<const std::string> lines, int nlines, crystal_types::Cell_Type& Cell,
                        crystallographic_symmetry::group_symmetry_type& SpG, atom_module::atom_set_type& A,
                        std::optional<int> iphase) {
  const plain_names plain(lines);
  lines = plain.view;
  init_warn_form();
  atom_module::deallocate_atom_list(A);
  A.natoms = 0;
  nlines = std::clamp(nlines, 0, static_cast<int>(lines.size()));

  // Blocks: the first line of each, a first "data_global" passed over; a
  // file without data_ lines is one block.
  std::vector<int> starts;
  auto block_start = [&](int i) { return starts_ci(strip(line_at(lines, i)), "data_"); };
  int field_line = 0;  // the line opening the text field in which line i lies
  for (int i = 1; i <= nlines; ++i) {
    if (text_field_delimiter(line_at(lines, i))) {
      field_line = field_line == 0 ? i : 0;
      continue;
    }
    if (field_line == 0 && block_start(i) && (!starts.empty() || !starts_ci(strip(line_at(lines, i)), "data_global")))
      starts.push_back(i);
  }
  if (field_line != 0) {
    set_err_form(" => The text field opened by \";\" at line " + std::to_string(field_line) +
                 " has no line beginning with \";\" to close it");
    return;
  }
  if (starts.empty()) starts.push_back(1);
  const int k = iphase.value_or(1);
  if (k < 1 || k > static_cast<int>(starts.size())) {
    set_err_form(" => No data block " + std::to_string(k) + " in this file: it holds " +
                 std::to_string(starts.size()));
    return;
  }
  const int n_ini = starts[static_cast<std::size_t>(k - 1)];
  const int n_end = k < static_cast<int>(starts.size()) ? starts[static_cast<std::size_t>(k)] : nlines;
  if (const std::string empty = empty_loop(lines, n_ini, n_end); !empty.empty()) {
    set_err_form(" => The loop of " + empty + " has data names and no values");
    return;
  }

  // Cell: all six items, each a number, making a cell.
  static const std::string_view cell_names[6] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                                 "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  crystal_types::vec6f cp{}, cs{};
  for (int j = 0; j < 6; ++j) {
    int n = n_ini;
    float v = 0.0f, d = 0.0f;
    const auto bad = [&](const char* why) {
      set_err_form(" => The cell item " + std::string(cell_names[j]) + " " + why);
    };
    if (!number_item(lines, n, n_end, cell_names[j], v, d)) return bad("is missing or not a number");
    if (!std::isfinite(v) || !std::isfinite(d)) return bad("is not a finite number");
    if (j < 3 && !(v > 0.0f && v <= Max_Cif_Cell_Length)) return bad("is not a length of a cell");
    if (j >= 3 && !(v > 0.0f && v < 180.0f)) return bad("is not an angle of a cell");
    cp(j + 1) = v;
    cs(j + 1) = d;
  }
  // Three angles close a cell only when each is below the sum of the others
  // and all three below 360 degrees.
  const float al = cp(4), be = cp(5), ga = cp(6);
  if (!(al + be + ga < 360.0f && al < be + ga && be < al + ga && ga < al + be)) {
    set_err_form(" => The cell angles _cell_angle_alpha, _cell_angle_beta, _cell_angle_gamma make no cell");
    return;
  }
  if (err_form) return;
  crystal_types::set_crystal_cell(vec3f{cp(1), cp(2), cp(3)}, vec3f{cp(4), cp(5), cp(6)}, Cell, "A",
                                  vec3f{cs(1), cs(2), cs(3)}, vec3f{cs(4), cs(5), cs(6)});
  if (crystal_types::Err_Crys) {
    set_err_form(" => The cell of this file cannot be used:" + crystal_types::Err_Mess_Crys);
    return;
  }

  // Atoms.
  int n_atom = 0;
  int n = n_ini;
  read_cif_atom(lines, n, n_end, n_atom, A);
  if (err_form) return;

  // Space group: the listed operators are the group, the symbols name it.
  std::string hm, hall;
  n = n_ini;
  read_cif_hm(lines, n, n_end, hm, Len_Cif_Spgr);
  n = n_ini;
  read_cif_hall(lines, n, n_end, hall, Len_Cif_Spgr);
  std::vector<std::string> ops(static_cast<std::size_t>(Max_Cif_Oper));
  int n_oper = 0, n_listed = 0, n_left = 0;
  n = n_ini;
  read_cif_symm(lines, n, n_end, n_oper, ops, Len_Cif_Oper, &n_listed, &n_left);
  int number = 0;
  n = n_ini;
  read_cif_it_number(lines, n, n_end, number);

  auto fail_atoms = [&](const std::string& mess) {
    set_err_form(mess);
    atom_module::deallocate_atom_list(A);
    A.natoms = 0;
  };
  if (n_left > 0) {
    return fail_atoms(" => The loop of the symmetry operators ends in a row cut short (" + std::to_string(n_left) +
                      " values)");
  }
  if (hm.empty() && hall.empty() && n_oper == 0 && number == 0) {
    set_err_form(Mess_Cif_No_Symmetry);
    return;
  }
  if (n_listed > Max_Cif_Oper) {
    set_err_form(Mess_Cif_Too_Many_Ops);
    return;
  }
  // The group of the symbols: a tabulated Hermann-Mauguin symbol, else the
  // Hall symbol.
  crystallographic_symmetry::group_symmetry_type named;
  const std::string table_hm = tabulated_hm(hm);
  bool named_ok = !table_hm.empty() && build_group(table_hm, named);
  if (!named_ok && !hall.empty()) named_ok = build_group(hall, named);
  const std::string symbol = !hm.empty() ? hm : hall;
  bool built = false;
  if (n_oper > 0) {
    crystallographic_symmetry::group_symmetry_type listed;
    if (build_group("", listed, ops, n_oper, "GEN")) {
      if (named_ok && same_operators(named, listed)) {
        SpG = named;
      } else {
        SpG = listed;
        if (!symbol.empty() && named_ok)
          warn_form(" => The symmetry operators of this file are not those of its space-group symbol " + symbol +
                    ": the group is built from the operators");
        else if (!symbol.empty())
          warn_form(" => The space-group symbol " + symbol +
                    " of this file builds no group: the group is built from the operators");
      }
      built = true;
    } else {
      const std::string why = trim(crystallographic_symmetry::Err_Mess_Symm);
      if (named_ok) {
        SpG = named;
        built = true;
        warn_form(" => The symmetry operators of this file cannot be built (" + why +
                  "): the group is built from its symbol " + symbol);
      }
    }
  } else if (named_ok) {
    SpG = named;
    built = true;
  }
  if (!built && !hm.empty()) built = build_group(hm, SpG, {}, 0, "HMS");
  if (!built && number >= 1 && number <= 230) built = build_group(std::to_string(number), SpG);
  if (!built) {
    set_err_form(std::string(Mess_Cif_Bad_Group) + " " + trim(crystallographic_symmetry::Err_Mess_Symm));
    return;
  }

  // Atoms in the library's conventions.
  const float f = 1.0f / static_cast<float>(SpG.Multip);
  for (int i = 1; i <= A.natoms; ++i) {
    auto& a = A.atom(i);
    a.Mult = crystallographic_symmetry::get_multip_pos(a.X, SpG);
    a.Occ = a.Occ * static_cast<float>(a.Mult) * f;
    if (a.ThType == "aniso") {
      a.U = crystal_types::convert_u_betas(a.U, Cell);
      a.Utype = "beta";
      a.Biso = 0.0f;
    } else {
      a.Biso = Cif_Eight_Pi2 * a.Ueq;
    }
  }
}

}  // namespace crystlib::io_formats
