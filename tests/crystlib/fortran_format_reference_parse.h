// The format parser as it stood before its parse was made leaner, kept as
// the reference the parser's tests hold the library's parse to: the same
// nodes, steps and errors for every text. describe() words a parse as
// fortran_format::detail::describe_parsed does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/fortran_format.h"

namespace reference_format_parse {

using crystlib::fortran_format::max_record_length;

enum class op : std::uint8_t {
  I, B, O, Z, F, E, EN, ES, D, G, A, L,  // data descriptors
  X, T, TL, TR, slash, colon, P, S, SP, SS, BN, BZ, lit, dollar,
  open, close
};

inline bool is_data(op c) { return c <= op::L; }

struct node {
  node(op c) : code(c) {}
  op code;
  int repeat = 1;  // repeat count (group repeat for open)
  int w = -1;      // width (-1 absent)
  int d = -1;      // digits after the point / minimum digits (Iw.m)
  int e = -1;      // exponent digits (-1 absent)
  int link = -1;   // open: index of its close; close: index of its open
  std::string text;  // literal
};

// One step of a format whose output only ever goes at the record's end.
struct flat_step {
  op code;
  int w, d, e;
  int node;  // the node it comes from (the text of a literal)
};

struct parsed_format {
  bool list_directed = false;
  std::vector<node> nodes;
  int revert = 0;  // node index where format reversion resumes
  bool has_data = false;
  // The format as a plain sequence of steps, groups unrolled, when it holds
  // nothing but I, F, E, A, X, TR and literals, in few enough steps (most
  // formats of the suite): a statement whose items it takes in one pass
  // writes its record straight from them (see flat_write).
  bool flat = false;
  int flat_data = 0;  // data steps among them
  std::vector<flat_step> steps;
  // Of a flat format: whether its steps are all I and F of a width, X and TR,
  // with no BN or BZ among its nodes (a single record read with it takes
  // its fields in one pass, see flat_read).
  bool flat_input = false;
};

// The steps of nodes[from, to) appended to out; false when a node is of
// another kind or the steps (or the repeats walked) pass the bound.
inline bool flatten(const std::vector<node>& nodes, int from, int to, std::vector<flat_step>& out, int& budget) {
  constexpr std::size_t max_steps = 256;
  for (int k = from; k < to; ++k) {
    const node& n = nodes[static_cast<std::size_t>(k)];
    if (--budget < 0) return false;
    switch (n.code) {
      case op::open:
        for (int r = 0; r < n.repeat; ++r)
          if (!flatten(nodes, k + 1, n.link, out, budget)) return false;
        k = n.link;
        break;
      case op::BN:
      case op::BZ:
        break;  // input modes: nothing on output
      case op::E:
        if (n.d <= 0) return false;  // Ew.0 is an error the walk reports
        [[fallthrough]];
      case op::I:
      case op::F:
      case op::A:
      case op::X:
      case op::TR:
      case op::lit:
        for (int r = 0; r < n.repeat; ++r) {
          if (out.size() >= max_steps || --budget < 0) return false;
          out.push_back(flat_step{n.code, n.w, n.d, n.e, k});
        }
        break;
      default:
        return false;
    }
  }
  return true;
}

class format_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class parser {
 public:
  explicit parser(std::string_view s) : s_(s) {}

  parsed_format parse() {
    parsed_format pf;
    std::size_t a = 0, b = s_.size();
    while (a < b && (s_[a] == ' ' || s_[a] == '\t')) ++a;
    while (b > a && (s_[b - 1] == ' ' || s_[b - 1] == '\t')) --b;
    std::string_view t = s_.substr(a, b - a);
    if (t == "*") {
      pf.list_directed = true;
      return pf;
    }
    // The outer parentheses are optional: "8(F7.3,1X)" is the list of the
    // format "(8(F7.3,1X))".
    bool outer = false;
    if (!t.empty() && t.front() == '(' && t.back() == ')') {
      std::size_t m = matching(t, 0);
      outer = m == t.size() - 1;
    }
    if (outer) t = t.substr(1, t.size() - 2);
    s_ = t;
    p_ = 0;
    // Room for the nodes at once: one per item between separators, plus a
    // close for each group (growing the list node by node cost more than
    // parsing the items). Separators inside a quoted text are no items, so
    // that a long literal does not reserve a node for each of its commas.
    std::size_t estimate = 1;
    char quote = 0;
    // Blanks count only outside quoted texts, where the parse skips them;
    // an H anywhere outside them counts as one, since a Hollerith text may
    // hold a quote that would hide the blanks after it.
    bool blank = false;
    for (char c : t) {
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else {
        estimate += c == ',' || c == '/' || c == '(' || c == ')' || c == ':';
        blank |= c == ' ' || c == '\t' || c == 'H' || c == 'h';
      }
    }
    pf.nodes.reserve(estimate);
    // Most formats hold no blank outside their texts: the parse then looks
    // for none.
    blanks_ = blank;
    list(pf.nodes, 0);
    if (p_ < s_.size()) fail("Unexpected element ')' in format");
    // Reversion: to the rightmost top-level group (with its repeat count),
    // or to the start of the format.
    int depth = 0;
    for (std::size_t k = 0; k < pf.nodes.size(); ++k) {
      const node& n = pf.nodes[k];
      if (n.code == op::open) {
        if (depth == 0) pf.revert = static_cast<int>(k);
        ++depth;
      } else if (n.code == op::close) {
        --depth;
      }
      if (is_data(n.code)) pf.has_data = true;
    }
    // The steps are gathered in a list kept from format to format and then
    // copied at their size: growing each format's own list step by step cost
    // more than the rest of its parse.
    thread_local std::vector<flat_step> scratch;
    scratch.clear();
    int budget = 4096;
    pf.flat = flatten(pf.nodes, 0, static_cast<int>(pf.nodes.size()), scratch, budget);
    if (!pf.flat) return pf;
    pf.steps.assign(scratch.begin(), scratch.end());
    pf.flat_input = true;
    for (const flat_step& st : pf.steps) {
      pf.flat_data += is_data(st.code) ? 1 : 0;
      if (!((st.code == op::I || st.code == op::F) && st.w > 0) && st.code != op::X && st.code != op::TR)
        pf.flat_input = false;
    }
    for (const node& n : pf.nodes)
      if (n.code == op::BN || n.code == op::BZ) pf.flat_input = false;
    return pf;
  }

 private:
  std::string_view s_;
  std::size_t p_ = 0;
  bool blanks_ = true;  // whether the text holds blanks or tabs to skip

  [[noreturn]] void fail(const std::string& m) const { throw format_error(m); }
  static constexpr int max_group_depth = 100;

  // The ')' closing the '(' at open, passing over quoted texts and Hollerith
  // constants ("4Hab)c" at the start of an item), whose parentheses are text.
  static std::size_t matching(std::string_view t, std::size_t open) {
    int depth = 0;
    char q = 0;
    char prev = '(';  // the last character outside blanks
    for (std::size_t k = open; k < t.size(); ++k) {
      char c = t[k];
      if (q) {
        if (c == q) q = 0;  // a doubled quote reopens at once
        continue;
      }
      if (c >= '0' && c <= '9' && (prev == '(' || prev == ',' || prev == '/' || prev == ':')) {
        std::size_t e = k;
        long n = 0;
        while (e < t.size() && ((t[e] >= '0' && t[e] <= '9') || t[e] == ' ')) {
          if (t[e] != ' ') n = std::min(n * 10 + (t[e] - '0'), static_cast<long>(max_record_length) + 1);
          ++e;
        }
        if (e < t.size() && (t[e] == 'H' || t[e] == 'h')) {
          k = std::min(e + static_cast<std::size_t>(n), t.size() - 1);  // the last character of the text
          prev = 'H';
          continue;
        }
        k = e - 1;
        prev = '0';
        continue;
      }
      if (c != ' ' && c != '\t') prev = c;
      if (c == '\'' || c == '"') {
        q = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth == 0) return k;
      }
    }
    return std::string_view::npos;
  }

  void skip_blanks() {
    if (!blanks_) return;
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }
  char peek() {
    skip_blanks();
    return p_ < s_.size() ? s_[p_] : '\0';
  }
  char upeek() {
    char c = peek();
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  bool digit_next() {
    char c = peek();
    return c >= '0' && c <= '9';
  }
  int number() {
    long v = 0;
    bool any = false;
    while (digit_next()) {
      v = v * 10 + (s_[p_++] - '0');
      if (v > max_record_length) fail("Value too large in format");
      any = true;
    }
    if (!any) fail("Number expected in format");
    return static_cast<int>(v);
  }
  int opt_number() { return digit_next() ? number() : -1; }

  void literal(std::vector<node>& out, char q) {
    ++p_;  // opening quote
    std::string t;
    // The text up to each quote in one piece; a doubled quote stands for one.
    for (;;) {
      const std::size_t e = s_.find(q, p_);
      if (e == std::string_view::npos) fail("Unterminated character constant in format");
      t.append(s_.data() + p_, e - p_);
      p_ = e + 1;
      if (p_ < s_.size() && s_[p_] == q) {
        t.push_back(q);
        ++p_;
        continue;
      }
      break;
    }
    node n{op::lit};
    n.text = std::move(t);
    out.push_back(std::move(n));
  }

  // Parses format items up to the ')' closing the current level (not
  // consumed) or the end of the text.
  void list(std::vector<node>& out, int depth) {
    for (;;) {
      char c = upeek();
      if (c == '\0') {
        if (depth > 0) fail("Missing ')' in format");
        return;
      }
      if (c == ')') {
        if (depth == 0) fail("Unexpected element ')' in format");
        return;
      }
      if (c == ',') {
        ++p_;
        continue;
      }
      item(out, depth);
    }
  }

  void item(std::vector<node>& out, int depth) {
    char c = upeek();
    if (c == '\'' || c == '"') {
      literal(out, s_[p_]);
      return;
    }
    if (c == '/') {
      ++p_;
      out.push_back(node{op::slash});
      return;
    }
    if (c == ':') {
      ++p_;
      out.push_back(node{op::colon});
      return;
    }
    if (c == '$' || c == '\\') {
      ++p_;
      out.push_back(node{op::dollar});
      return;
    }
    int sign = 1;
    bool has_sign = false;
    if (c == '-' || c == '+') {
      sign = c == '-' ? -1 : 1;
      has_sign = true;
      ++p_;
    }
    int rep = -1;
    if (digit_next()) rep = number();
    else if (has_sign) fail("Number expected after sign in format");
    c = upeek();
    if (c == 'P') {
      ++p_;
      if (rep < 0) fail("Scale factor without a value in format");
      node n{op::P};
      n.w = sign * rep;
      out.push_back(n);
      return;
    }
    if (has_sign) fail("Sign only allowed before P in format");
    if (c == '(') {
      // Each group is a level of the parser's own recursion (and of the
      // walk's): a format read from a file could nest deep enough to overflow
      // the stack.
      if (depth >= max_group_depth) fail("Too many nested parentheses in format (more than " +
                                         std::to_string(max_group_depth) + ")");
      ++p_;
      std::size_t at = out.size();
      node n{op::open};
      n.repeat = rep < 0 ? 1 : rep;
      if (n.repeat == 0) fail("Zero repeat count in format");
      out.push_back(n);
      list(out, depth + 1);
      ++p_;  // ')'
      node cl{op::close};
      cl.link = static_cast<int>(at);
      out[at].link = static_cast<int>(out.size());
      out.push_back(cl);
      return;
    }
    if (c == '/') {
      ++p_;
      node n{op::slash};
      n.repeat = rep < 0 ? 1 : rep;
      out.push_back(n);
      return;
    }
    if (c == '\'' || c == '"') fail("Repeat count before a character constant in format");
    if (c == 'H') {
      ++p_;
      if (rep <= 0) fail("Hollerith constant without a length in format");
      if (p_ + static_cast<std::size_t>(rep) > s_.size()) fail("Hollerith constant past the end of format");
      node n{op::lit};
      n.text = std::string(s_.substr(p_, static_cast<std::size_t>(rep)));
      p_ += static_cast<std::size_t>(rep);
      out.push_back(std::move(n));
      return;
    }
    if (c == 'X') {
      ++p_;
      node n{op::X};
      n.w = rep < 0 ? 1 : rep;
      out.push_back(n);
      return;
    }
    if (c < 'A' || c > 'Z') fail(std::string("Unexpected character '") + s_[p_] + "' in format");
    ++p_;
    char c2 = upeek();
    node n{op::I};
    auto no_repeat = [&] {
      if (rep >= 0) fail("Repeat count not allowed here in format");
    };
    switch (c) {
      case 'I': n.code = op::I; break;
      case 'O': n.code = op::O; break;
      case 'Z': n.code = op::Z; break;
      case 'F': n.code = op::F; break;
      case 'G': n.code = op::G; break;
      case 'A': n.code = op::A; break;
      case 'L': n.code = op::L; break;
      case 'E':
        if (c2 == 'N') { ++p_; n.code = op::EN; }
        else if (c2 == 'S') { ++p_; n.code = op::ES; }
        else n.code = op::E;
        break;
      case 'D':
        if (c2 == 'C' || c2 == 'P') {  // decimal mode: only the point is used
          ++p_;
          no_repeat();
          return;
        }
        n.code = op::D;
        break;
      case 'B':
        if (c2 == 'N' || c2 == 'Z') {
          ++p_;
          no_repeat();
          out.push_back(node{c2 == 'N' ? op::BN : op::BZ});
          return;
        }
        n.code = op::B;
        break;
      case 'S':
        no_repeat();
        if (c2 == 'P') { ++p_; out.push_back(node{op::SP}); }
        else if (c2 == 'S') { ++p_; out.push_back(node{op::SS}); }
        else out.push_back(node{op::S});
        return;
      case 'R':  // rounding modes: ties-to-even nearest is the only one kept
        if (c2 == 'N' || c2 == 'Z' || c2 == 'U' || c2 == 'D' || c2 == 'C' || c2 == 'P') {
          ++p_;
          no_repeat();
          return;
        }
        fail("Unknown edit descriptor 'R' in format");
      case 'T': {
        no_repeat();
        node t{op::T};
        if (c2 == 'L') { ++p_; t.code = op::TL; }
        else if (c2 == 'R') { ++p_; t.code = op::TR; }
        if (!digit_next()) fail("Positive width required with T, TL or TR in format");
        t.w = number();
        if (t.code == op::T && t.w == 0) fail("Positive width required with T in format");
        out.push_back(t);
        return;
      }
      default:
        fail(std::string("Unknown edit descriptor '") + c + "' in format");
    }
    if (rep == 0) fail("Zero repeat count in format");
    n.repeat = rep < 0 ? 1 : rep;
    n.w = opt_number();
    const bool real = n.code == op::F || n.code == op::E || n.code == op::EN || n.code == op::ES ||
                      n.code == op::D || n.code == op::G;
    if (n.code != op::A && n.code != op::L && n.w < 0) fail("Nonnegative width required in format");
    if (n.code == op::L && n.w < 0) n.w = 1;  // gfortran's default width for L
    if (peek() == '.') {
      if (n.code == op::A || n.code == op::L) fail("Unexpected '.' in format");
      ++p_;
      n.d = number();
    } else if (real && !(n.code == op::G && n.w == 0)) {
      fail("Period required in format");
    }
    if ((n.code == op::E || n.code == op::EN || n.code == op::ES || n.code == op::D || n.code == op::G) &&
        upeek() == 'E') {
      ++p_;
      n.e = number();
      if (n.e == 0) fail("Positive exponent width required in format");
    }
    if ((n.code == op::I || n.code == op::B || n.code == op::O || n.code == op::Z) && n.w > 0 && n.d > n.w)
      fail("Minimum digits exceed the field width in format");
    if (n.code == op::A && n.w == 0) fail("Positive width required in format");
    if (real && n.code != op::F && n.code != op::G && n.w == 0) fail("Positive width required in format");
    out.push_back(std::move(n));
  }
};


inline std::string describe(std::string_view fmt) {
  static const char* const names[] = {"I", "B", "O", "Z",  "F",  "E",  "EN", "ES", "D",  "G",     "A",     "L",
                                      "X", "T", "TL", "TR", "/",  ":",  "P",  "S",  "SP", "SS",    "BN",    "BZ",
                                      "'", "$", "(",  ")"};
  parsed_format pf;
  try {
    pf = parser(fmt).parse();
  } catch (const format_error& e) {
    return std::string("error: ") + e.what();
  }
  if (pf.list_directed) return "list";
  std::string s = "revert " + std::to_string(pf.revert) + (pf.has_data ? " data" : " no data");
  for (const node& n : pf.nodes) {
    s += " | ";
    s += names[static_cast<int>(n.code)];
    for (int v : {n.repeat, n.w, n.d, n.e, n.link}) s += " " + std::to_string(v);
    if (n.code == op::lit) s += " [" + n.text + "]";
  }
  if (!pf.flat) return s + " || not flat";
  s += " || " + std::to_string(pf.flat_data) + (pf.flat_input ? " data, read in one pass" : " data");
  for (const flat_step& st : pf.steps) {
    s += " | ";
    s += names[static_cast<int>(st.code)];
    for (int v : {st.w, st.d, st.e, st.node}) s += " " + std::to_string(v);
  }
  return s;
}

}  // namespace reference_format_parse
