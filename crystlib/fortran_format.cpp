// Formatted transfer under Fortran edit descriptors. A format text is parsed
// once into a flat list of nodes (groups as open/close pairs) and cached by its
// text; one walker drives both output and input through that list, with format
// reversion, ':' and repeat counts handled in one place. Numbers are turned
// into digits by exact decimal conversion of the binary value (std::to_chars),
// rounded to nearest with ties to even as gfortran's runtime does, and text is
// read back with correctly rounded conversion (std::from_chars) to the item's
// own precision.
#include "fortran_format.h"
#include "crystlib/fortran_format_fields.h"

#include <algorithm>
#include <bit>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include <type_traits>

#include "units.h"

namespace crystlib::fortran_format {
namespace {

template <class T>
struct is_span : std::false_type {};
template <class T, std::size_t E>
struct is_span<std::span<T, E>> : std::true_type {};

// Number of elements an input or output item transfers: an array its size,
// a scalar one.
template <class Variant>
std::size_t element_count(const Variant& v) {
  return std::visit(
      [](const auto& x) -> std::size_t {
        if constexpr (is_span<std::decay_t<decltype(x)>>::value)
          return x.size();
        else
          return 1;
      },
      v);
}

// ------------------------------------------------------------------ errors

// Error numbers as gfortran's runtime gives them (callers only test the sign).
constexpr int err_format = 5006;
constexpr int err_read_value = 5010;
constexpr int err_read_overflow = 5011;
constexpr int err_item_type = 5006;
constexpr int err_end = -1;

// ------------------------------------------------------------------ parsed form

enum class op : std::uint8_t {
  I, B, O, Z, F, E, EN, ES, D, G, A, L,  // data descriptors
  X, T, TL, TR, slash, colon, P, S, SP, SS, BN, BZ, lit, dollar,
  open, close
};

bool is_data(op c) { return c <= op::L; }

struct node {
  node(op c) : code(c) {}
  op code;
  int repeat = 1;  // repeat count (group repeat for open)
  int w = -1;      // width (-1 absent)
  int d = -1;      // digits after the point / minimum digits (Iw.m)
  int e = -1;      // exponent digits (-1 absent)
  int link = -1;   // open: index of its close; close: index of its open
  std::string_view text;  // literal, in the parsed form's own storage
};

// One step of a format whose output only ever goes at the record's end.
struct flat_step {
  op code;
  int w, d, e;
  int node;  // the node it comes from (the text of a literal)
};

// A parsed format lives in one block of memory with its nodes, its steps,
// its text (the cache's key) and the texts of its literals.
struct parsed_format {
  bool list_directed = false;
  std::span<const node> nodes;
  int revert = 0;  // node index where format reversion resumes
  bool has_data = false;
  // The format as a plain sequence of steps, groups unrolled, when it holds
  // nothing but I, F, E, A, X, TR and literals, in few enough steps (most
  // formats of the suite): a statement whose items it takes in one pass
  // writes its record straight from them (see flat_write).
  bool flat = false;
  int flat_data = 0;  // data steps among them
  std::span<const flat_step> steps;
  // Of a flat format: whether its steps are all I and F of a width, X and TR,
  // with no BN or BZ among its nodes (a single record read with it takes
  // its fields in one pass, see flat_read).
  bool flat_input = false;
  std::string_view text;  // the format as given
};

constexpr std::size_t max_flat_steps = 256;

// The steps of nodes[from, to) appended to out (count of them in n); false
// when a node is of another kind or the steps (or the repeats walked) pass
// the bound.
bool flatten(const node* nodes, int from, int to, flat_step* out, std::size_t& n, int& budget) {
  for (int k = from; k < to; ++k) {
    const node& nd = nodes[k];
    if (--budget < 0) return false;
    switch (nd.code) {
      case op::open:
        for (int r = 0; r < nd.repeat; ++r)
          if (!flatten(nodes, k + 1, nd.link, out, n, budget)) return false;
        k = nd.link;
        break;
      case op::BN:
      case op::BZ:
        break;  // input modes: nothing on output
      case op::E:
        if (nd.d <= 0) return false;  // Ew.0 is an error the walk reports
        [[fallthrough]];
      case op::I:
      case op::F:
      case op::A:
      case op::X:
      case op::TR:
      case op::lit:
        for (int r = 0; r < nd.repeat; ++r) {
          if (n >= max_flat_steps || --budget < 0) return false;
          out[n++] = flat_step{nd.code, nd.w, nd.d, nd.e, k};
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

// What a parse leaves before its parsed form is laid out in a block of its
// own: lists kept from format to format, so that a parse allocates nothing.
struct parse_scratch {
  std::vector<node> nodes;
  std::string texts;  // the literals' texts, one after another
  std::array<flat_step, max_flat_steps> steps;
  std::size_t step_count = 0;
};

class parser {
 public:
  // fmt is the whole text, whose character past a descriptor's place is
  // named in the message of an unexpected one.
  parser(std::string_view fmt, parse_scratch& out) : fmt_(fmt), out_(out) {}

  // The parsed form into the scratch lists; throws format_error.
  void parse(parsed_format& pf) {
    std::size_t a = 0, b = fmt_.size();
    while (a < b && (fmt_[a] == ' ' || fmt_[a] == '\t')) ++a;
    while (b > a && (fmt_[b - 1] == ' ' || fmt_[b - 1] == '\t')) --b;
    std::string_view t = fmt_.substr(a, b - a);
    out_.nodes.clear();
    out_.texts.clear();
    out_.step_count = 0;
    if (t.size() == 1 && t[0] == '*') {
      pf.list_directed = true;
      return;
    }
    // The outer parentheses are optional: "8(F7.3,1X)" is the list of the
    // format "(8(F7.3,1X))".
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')' && matching(t) == t.size() - 1)
      t = t.substr(1, t.size() - 2);
    s_ = t.data();
    n_ = t.size();
    p_ = 0;
    // No node takes less than a character of the text, nor a literal more
    // text than the format has: the lists are not grown while they fill.
    out_.nodes.reserve(n_);
    out_.texts.reserve(n_);
    list(0);
    if (p_ < n_) fail("Unexpected element ')' in format");
    pf.revert = revert_;
    pf.has_data = has_data_;
    if (!flat_kinds_) return;
    int budget = 4096;
    std::size_t n = 0;
    const node* nodes = out_.nodes.data();
    pf.flat = flatten(nodes, 0, static_cast<int>(out_.nodes.size()), out_.steps.data(), n, budget);
    if (!pf.flat) return;
    out_.step_count = n;
    pf.flat_input = !modes_;
    for (std::size_t k = 0; k < n; ++k) {
      const flat_step& st = out_.steps[k];
      pf.flat_data += is_data(st.code) ? 1 : 0;
      if (!((st.code == op::I || st.code == op::F) && st.w > 0) && st.code != op::X && st.code != op::TR)
        pf.flat_input = false;
    }
  }

 private:
  std::string_view fmt_;
  parse_scratch& out_;
  const char* s_ = nullptr;  // the list parsed (the text within the outer parentheses)
  std::size_t n_ = 0;
  std::size_t p_ = 0;
  int revert_ = 0;
  bool has_data_ = false;
  bool flat_kinds_ = true;  // no node of a kind the flat steps cannot hold
  bool modes_ = false;      // BN or BZ among the nodes

  [[noreturn]] static void fail(const std::string& m) { throw format_error(m); }
  static constexpr int max_group_depth = 100;

  void push(const node& n) {
    switch (n.code) {
      case op::I:
      case op::F:
      case op::A:
        has_data_ = true;
        break;
      case op::E:
        has_data_ = true;
        if (n.d <= 0) flat_kinds_ = false;
        break;
      case op::X:
      case op::TR:
      case op::lit:
      case op::open:
      case op::close:
        break;
      case op::BN:
      case op::BZ:
        modes_ = true;
        break;
      default:
        if (is_data(n.code)) has_data_ = true;
        flat_kinds_ = false;
        break;
    }
    out_.nodes.push_back(n);
  }

  // The ')' closing the '(' the text starts with, passing over quoted texts
  // and Hollerith constants ("4Hab)c" at the start of an item), whose
  // parentheses are text; npos when none does.
  static std::size_t matching(std::string_view t) {
    int depth = 0;
    char q = 0;
    char prev = '(';  // the last character outside blanks
    const std::size_t size = t.size();
    for (std::size_t k = 0; k < size; ++k) {
      const char c = t[k];
      if (q) {
        if (c == q) q = 0;  // a doubled quote reopens at once
        continue;
      }
      switch (c) {
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
          if (prev == '(' || prev == ',' || prev == '/' || prev == ':') {
            std::size_t e = k;
            long n = 0;
            while (e < size && ((t[e] >= '0' && t[e] <= '9') || t[e] == ' ')) {
              if (t[e] != ' ') n = std::min(n * 10 + (t[e] - '0'), static_cast<long>(max_record_length) + 1);
              ++e;
            }
            if (e < size && (t[e] == 'H' || t[e] == 'h')) {
              k = std::min(e + static_cast<std::size_t>(n), size - 1);  // the last character of the text
              prev = 'H';
              continue;
            }
            k = e - 1;
            prev = '0';
            continue;
          }
          prev = c;
          break;
        case ' ':
        case '\t':
          break;
        case '\'':
        case '"':
          prev = c;
          q = c;
          break;
        case '(':
          prev = c;
          ++depth;
          break;
        case ')':
          prev = c;
          if (--depth == 0) return k;
          break;
        default:
          prev = c;
          break;
      }
    }
    return std::string_view::npos;
  }

  // The next character outside blanks ('\0' at the end); the blanks are
  // passed.
  char peek() {
    while (p_ < n_) {
      const char c = s_[p_];
      if (c != ' ' && c != '\t') return c;
      ++p_;
    }
    return '\0';
  }
  char upeek() {
    const char c = peek();
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
  bool digit_next() {
    const char c = peek();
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

  // The character at p_ as an unexpected one is named: past the list, the
  // format's own character there (the outer ')' or a trailing blank), or
  // '\0' past the text's end.
  char char_at_p() const {
    if (p_ < n_) return s_[p_];
    const std::size_t at = static_cast<std::size_t>(s_ - fmt_.data()) + p_;
    return at < fmt_.size() ? fmt_[at] : '\0';
  }

  void literal(char q) {
    ++p_;  // opening quote
    const std::size_t from = out_.texts.size();
    // The text up to each quote in one piece; a doubled quote stands for one.
    for (;;) {
      const void* f = p_ < n_ ? std::memchr(s_ + p_, q, n_ - p_) : nullptr;
      if (!f) fail("Unterminated character constant in format");
      const std::size_t e = static_cast<std::size_t>(static_cast<const char*>(f) - s_);
      out_.texts.append(s_ + p_, e - p_);
      p_ = e + 1;
      if (p_ < n_ && s_[p_] == q) {
        out_.texts.push_back(q);
        ++p_;
        continue;
      }
      break;
    }
    node n{op::lit};
    n.text = std::string_view(out_.texts).substr(from);
    push(n);
  }

  // Parses format items up to the ')' closing the current level (not
  // consumed) or the end of the text.
  void list(int depth) {
    for (;;) {
      const char c = peek();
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
      item(depth);
    }
  }

  void item(int depth) {
    char c = upeek();
    if (c == '\'' || c == '"') {
      literal(c);
      return;
    }
    if (c == '/') {
      ++p_;
      push(node{op::slash});
      return;
    }
    if (c == ':') {
      ++p_;
      push(node{op::colon});
      return;
    }
    if (c == '$' || c == '\\') {
      ++p_;
      push(node{op::dollar});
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
      push(n);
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
      const std::size_t at = out_.nodes.size();
      node n{op::open};
      n.repeat = rep < 0 ? 1 : rep;
      if (n.repeat == 0) fail("Zero repeat count in format");
      if (depth == 0) revert_ = static_cast<int>(at);
      push(n);
      list(depth + 1);
      ++p_;  // ')'
      node cl{op::close};
      cl.link = static_cast<int>(at);
      out_.nodes[at].link = static_cast<int>(out_.nodes.size());
      push(cl);
      return;
    }
    if (c == '/') {
      ++p_;
      node n{op::slash};
      n.repeat = rep < 0 ? 1 : rep;
      push(n);
      return;
    }
    if (c == '\'' || c == '"') fail("Repeat count before a character constant in format");
    if (c == 'H') {
      ++p_;
      if (rep <= 0) fail("Hollerith constant without a length in format");
      if (p_ + static_cast<std::size_t>(rep) > n_) fail("Hollerith constant past the end of format");
      const std::size_t from = out_.texts.size();
      out_.texts.append(s_ + p_, static_cast<std::size_t>(rep));
      p_ += static_cast<std::size_t>(rep);
      node n{op::lit};
      n.text = std::string_view(out_.texts).substr(from);
      push(n);
      return;
    }
    if (c == 'X') {
      ++p_;
      node n{op::X};
      n.w = rep < 0 ? 1 : rep;
      push(n);
      return;
    }
    if (c < 'A' || c > 'Z') fail(std::string("Unexpected character '") + char_at_p() + "' in format");
    ++p_;
    const char c2 = upeek();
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
          push(node{c2 == 'N' ? op::BN : op::BZ});
          return;
        }
        n.code = op::B;
        break;
      case 'S':
        no_repeat();
        if (c2 == 'P') { ++p_; push(node{op::SP}); }
        else if (c2 == 'S') { ++p_; push(node{op::SS}); }
        else push(node{op::S});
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
        push(t);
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
    push(n);
  }
};

// The parsed form laid out in one block with its nodes, steps, text and
// literals (freed with ::operator delete; all its parts are trivially
// destructible).
parsed_format* lay_out(std::string_view fmt, const parsed_format& head, const parse_scratch& s) {
  static_assert(std::is_trivially_copyable_v<node> && std::is_trivially_destructible_v<parsed_format>);
  static_assert(sizeof(parsed_format) % alignof(node) == 0 && sizeof(node) % alignof(flat_step) == 0);
  const std::size_t nn = s.nodes.size(), ns = s.step_count;
  const std::size_t bytes =
      sizeof(parsed_format) + nn * sizeof(node) + ns * sizeof(flat_step) + fmt.size() + s.texts.size();
  char* b = static_cast<char*>(::operator new(bytes));
  parsed_format* pf = new (b) parsed_format(head);
  node* nodes = reinterpret_cast<node*>(b + sizeof(parsed_format));
  flat_step* steps = reinterpret_cast<flat_step*>(nodes + nn);
  char* text = reinterpret_cast<char*>(steps + ns);
  char* texts = text + fmt.size();
  if (nn) std::memcpy(static_cast<void*>(nodes), s.nodes.data(), nn * sizeof(node));
  if (ns) std::memcpy(static_cast<void*>(steps), s.steps.data(), ns * sizeof(flat_step));
  if (!fmt.empty()) std::memcpy(text, fmt.data(), fmt.size());
  if (!s.texts.empty()) std::memcpy(texts, s.texts.data(), s.texts.size());
  // The literals' texts move with their storage.
  for (std::size_t k = 0; k < nn; ++k)
    if (nodes[k].code == op::lit)
      nodes[k].text = std::string_view(texts + (nodes[k].text.data() - s.texts.data()), nodes[k].text.size());
  pf->nodes = std::span<const node>(nodes, nn);
  pf->steps = std::span<const flat_step>(steps, ns);
  pf->text = std::string_view(text, fmt.size());
  return pf;
}

// The parsed forms by their text: an open-addressed table of the blocks
// (the hash kept beside each), grown by doubling at half full.
class format_table {
 public:
  ~format_table() { clear(); }

  const parsed_format* find(std::string_view fmt, std::size_t h) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const slot& s = slots_[i];
      if (!s.pf) return nullptr;
      if (s.hash == h && s.pf->text == fmt) return s.pf;
    }
  }
  std::size_t size() const { return count_; }
  void insert(parsed_format* pf, std::size_t h) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    place(slots_, slot{h, pf});
    ++count_;
  }
  void clear() {
    for (slot& s : slots_)
      if (s.pf) ::operator delete(static_cast<void*>(s.pf));
    slots_.clear();
    count_ = 0;
  }

 private:
  struct slot {
    std::size_t hash = 0;
    parsed_format* pf = nullptr;
  };
  std::vector<slot> slots_;
  std::size_t count_ = 0;

  static void place(std::vector<slot>& t, slot s) {
    const std::size_t mask = t.size() - 1;
    std::size_t i = s.hash & mask;
    while (t[i].pf) i = (i + 1) & mask;
    t[i] = s;
  }
  void grow() {
    std::vector<slot> t(slots_.empty() ? 256 : 2 * slots_.size());
    for (const slot& s : slots_)
      if (s.pf) place(t, s);
    slots_.swap(t);
  }
};

// Formats are parsed once per text; the suite's formats are a few hundred
// constant texts plus some built at run time, so a bound keeps the cache small.
// Most formats are constant texts written again and again from the same
// place, so a small table keyed by the text's address comes first: an entry
// is taken only when its text is the same, character for character (a text
// built at run time may come again at the address of another).
const parsed_format& parsed(std::string_view fmt) {
  // The parsed forms stay where they are as the table grows.
  thread_local format_table cache;
  struct recent {
    const char* at = nullptr;
    const parsed_format* pf = nullptr;
  };
  thread_local std::array<recent, 64> by_address;
  const std::size_t slot = (reinterpret_cast<std::uintptr_t>(fmt.data()) >> 3) % by_address.size();
  recent& r = by_address[slot];
  if (r.pf && r.at == fmt.data() && r.pf->text == fmt) return *r.pf;
  const std::size_t h = std::hash<std::string_view>{}(fmt);
  const parsed_format* pf = cache.find(fmt, h);
  if (!pf) {
    thread_local parse_scratch scratch;
    parsed_format head;
    parser(fmt, scratch).parse(head);
    if (cache.size() >= 4096) {
      cache.clear();
      by_address.fill(recent{});
    }
    parsed_format* made = lay_out(fmt, head, scratch);
    cache.insert(made, h);
    pf = made;
  }
  r = recent{fmt.data(), pf};
  return *pf;
}

// The parsed form of fmt, or null for a malformed format, whose error then
// goes to msg (when given).
[[gnu::always_inline]] inline const parsed_format* parsed_or_null(std::string_view fmt, std::string* msg = nullptr) {
  try {
    return &parsed(fmt);
  } catch (const format_error& e) {
    if (msg) *msg = e.what();
    return nullptr;
  }
}

// ------------------------------------------------------------------ format walker

// Walks the nodes, calling h.data(node) for each data descriptor while items
// remain, h.control(node) for the others and h.next_record() for format
// reversion. Stops at a data descriptor or ':' when no item is left, or at
// the end of the format with no item left. Returns 0 or the handler's iostat.
template <class H>
int walk(const parsed_format& pf, H& h) {
  const auto& nodes = pf.nodes;
  struct frame {
    int open;
    int left;
  };
  std::array<frame, 64> stack;
  int top = 0;
  int pc = 0;
  const int n = static_cast<int>(nodes.size());
  long consumed_since_revert = 0;
  // Steps and records since the last data item: nested repeats of items
  // that transfer nothing ("(1000(1000(1000(SP))),I2)", "(999999('x',/))")
  // end as an error, not as an endless statement.
  constexpr long max_idle_steps = 4L * max_record_length;
  constexpr long max_idle_records = max_record_length / 16;
  long idle = 0, idle_records = 0;
  const auto too_idle = [&] { return h.fail(err_format, "Format repeats too many items without data"); };
  for (;;) {
    if (++idle > max_idle_steps) return too_idle();
    if (pc >= n) {
      if (!h.more()) return 0;
      if (!pf.has_data) return h.fail(err_format, "Insufficient data descriptors in format after reversion");
      if (consumed_since_revert == 0 && pc > 0)
        return h.fail(err_format, "Insufficient data descriptors in format after reversion");
      consumed_since_revert = 0;
      if (int r = h.next_record()) return r;
      pc = pf.revert;
      top = 0;
      continue;
    }
    const node& nd = nodes[pc];
    switch (nd.code) {
      case op::open:
        if (top == static_cast<int>(stack.size())) return h.fail(err_format, "Format nested too deeply");
        stack[top++] = frame{pc, nd.repeat};
        ++pc;
        break;
      case op::close: {
        frame& f = stack[top - 1];
        if (--f.left > 0) {
          pc = f.open + 1;
        } else {
          --top;
          ++pc;
        }
        break;
      }
      case op::colon:
        if (!h.more()) return 0;
        ++pc;
        break;
      default:
        if (is_data(nd.code)) {
          for (int r = 0; r < nd.repeat; ++r) {
            if (!h.more()) return 0;
            if (int s = h.data(nd)) return s;
            ++consumed_since_revert;
            idle = idle_records = 0;
          }
        } else {
          for (int r = 0; r < nd.repeat; ++r) {
            if (int s = h.control(nd)) return s;
            if (++idle > max_idle_steps) return too_idle();
            if (nd.code == op::slash && ++idle_records > max_idle_records) return too_idle();
          }
        }
        ++pc;
        break;
    }
  }
}

// ------------------------------------------------------------------ number text

enum class sign_mode { processor, plus, suppress };

// 10^0 to 10^15, each exact in a double, and sixteen blanks for one store of
// a field's padding: the fixed-field writers' tables.
constexpr double exact_powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr char blanks16[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

thread_local std::string digit_buf;

// Exact decimal digits of ax >= 0 with p digits after the point.
std::string_view fixed_digits(double ax, int p) {
  // Where ax * 10^p is exact in a double (always so for a single-precision
  // value and a few places) and below 2^53, rounding it to an integer (ties
  // to even, on that exact value) gives the digits the full conversion gives.
  if (p <= 15) {
    const double P = exact_powers[p];
    const double y = ax * P;
    if (y < 9007199254740992.0 && std::fma(ax, P, -y) == 0.0) {
      const auto n = static_cast<unsigned long long>(std::rint(y));
      char digs[24];
      char* e = std::to_chars(digs, digs + sizeof digs, n).ptr;
      std::size_t nd = static_cast<std::size_t>(e - digs);
      digit_buf.clear();
      if (p == 0) {
        digit_buf.append(digs, nd);
      } else {
        const std::size_t up = static_cast<std::size_t>(p);
        if (nd <= up) {
          digit_buf.append("0.");
          digit_buf.append(up - nd, '0');
          digit_buf.append(digs, nd);
        } else {
          digit_buf.append(digs, nd - up);
          digit_buf.push_back('.');
          digit_buf.append(digs + (nd - up), up);
        }
      }
      return digit_buf;
    }
  }
  digit_buf.resize(static_cast<std::size_t>(p) + 330);
  auto r = std::to_chars(digit_buf.data(), digit_buf.data() + digit_buf.size(), ax, std::chars_format::fixed, p);
  return std::string_view(digit_buf.data(), static_cast<std::size_t>(r.ptr - digit_buf.data()));
}

int sci_digits(double ax, int n, std::string& digs);

// 10^n, exact for 0 <= n <= 22.
double power10_exact(int n) {
  double r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

// The decimal digits of ax >= 0 rounded (ties to even, on the exact binary
// value) to a multiple of 10^q, q > 0: "370" for 366.11 and q = 1.
std::string_view rounded_integer_digits(double ax, int q) {
  digit_buf.clear();
  if (ax > 0) {
    std::string digs;
    // The decimal exponent of ax (17 digits never round up to a power of ten).
    const int e0 = sci_digits(ax, 17, digs);
    const int n = e0 + 1 - q;  // significant digits kept
    if (n >= 1) {
      const int ex = sci_digits(ax, n, digs);  // a carry may add a digit: 999.7 -> 1000
      digit_buf = digs;
      digit_buf.append(static_cast<std::size_t>(ex + 1) - digs.size(), '0');
    } else if (n == 0) {
      // ax lies in [10^(q-1), 10^q): it rounds to 10^q past the half, a tie
      // going to the even 0 (a tie can only be met where 10^(q-1) is exact).
      const double half = q <= 23 ? 5 * power10_exact(q - 1) : 5 * std::pow(10.0, q - 1);
      if (ax > half) {
        digit_buf.assign(1, '1');
        digit_buf.append(static_cast<std::size_t>(q), '0');
      }
    }
  }
  if (digit_buf.empty()) digit_buf.assign(1, '0');
  return digit_buf;
}

// n significant digits of ax > 0 (exactly rounded) into digs; returns the
// decimal exponent of the first digit (ax ~ d.ddd * 10^exp).
int sci_digits(double ax, int n, std::string& digs) {
  char buf[400];
  if (n > 360) n = 360;
  auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, n - 1);
  const char* p = buf;
  digs.clear();
  const char* end = r.ptr;
  const char* e = std::find(p, end, 'e');
  for (const char* q = p; q < e; ++q)
    if (*q != '.') digs.push_back(*q);
  int ex = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, ex);
  return ex;
}

void put_sign(std::string& f, bool neg, sign_mode sm) {
  if (neg) f.push_back('-');
  else if (sm == sign_mode::plus) f.push_back('+');
}

// Right-justifies body in a field of width w (w == 0: minimal width).
void justify(std::string& out, std::string_view body, int w) {
  if (w == 0) {
    out.assign(body);
  } else if (static_cast<int>(body.size()) > w) {
    out.assign(static_cast<std::size_t>(w), '*');
  } else {
    out.assign(static_cast<std::size_t>(w) - body.size(), ' ');
    out.append(body);
  }
}

// Infinity and NaN under a real descriptor of width w, as gfortran writes them.
void infnan(std::string& out, double x, int w, sign_mode sm) {
  const bool nan = std::isnan(x);
  const bool neg = std::signbit(x);
  const bool signed_out = neg || sm == sign_mode::plus;
  int nb = w;
  if (nb == 0) nb = nan ? 3 : (signed_out ? 4 : 3);
  if (nb < 3) {
    out.assign(static_cast<std::size_t>(nb), '*');
    return;
  }
  out.assign(static_cast<std::size_t>(nb), ' ');
  if (nan) {
    out.replace(static_cast<std::size_t>(nb - 3), 3, "NaN");
    return;
  }
  if (neg && nb == 3) {
    out.assign(3, '*');
    return;
  }
  const int mark = signed_out ? 8 : 7;
  if (nb > mark) out.replace(static_cast<std::size_t>(nb - 8), 8, "Infinity");
  else out.replace(static_cast<std::size_t>(nb - 3), 3, "Inf");
  if (signed_out) {
    const char fin = neg ? '-' : '+';
    if (nb < 9 && nb > 3) out[static_cast<std::size_t>(nb - 4)] = fin;
    else if (nb > 8) out[static_cast<std::size_t>(nb - 9)] = fin;
  }
}

// Iw.m of the magnitude u with its sign.
void format_int(std::string& out, bool neg, unsigned long long u, int w, int m, sign_mode sm) {
  if (m == 0 && u == 0) {  // Iw.0 of zero: blanks only (one under I0.0)
    out.assign(static_cast<std::size_t>(w == 0 ? 1 : w), ' ');
    return;
  }
  std::array<char, 48> buf;
  char* const mid = buf.data() + 24;
  char* e = std::to_chars(mid, buf.data() + buf.size(), u).ptr;
  char* b = mid;
  while (m > 0 && e - b < m && b > buf.data() + 1) *--b = '0';
  if (neg) *--b = '-';
  else if (sm == sign_mode::plus) *--b = '+';
  justify(out, std::string_view(b, static_cast<std::size_t>(e - b)), w);
}

void format_int(std::string& out, long long v, int w, int m, sign_mode sm) {
  format_int(out, v < 0, v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v), w, m,
             sm);
}

constexpr int short_int_max = 24;

// The two digits of 0 to 99: numbers written two digits a step (the
// profile and listing columns write thousands of fields).
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The d fraction digits of the scaled integer u and the point before them,
// written leftwards ending just before q; returns where they start. u is
// left the integer part.
template <class U>
char* put_fraction_left(char* q, U& u, std::size_t d) {
  for (; d >= 2; d -= 2) {
    q -= 2;
    std::memcpy(q, digit_pairs + 2 * (u % 100), 2);
    u /= 100;
  }
  if (d == 1) {
    *--q = static_cast<char>('0' + u % 10);
    u /= 10;
  }
  *--q = '.';
  return q;
}

// The digits of t > 0 written leftwards ending just before q, two a step;
// returns where they start.
template <class U>
[[gnu::always_inline]] inline char* put_integer_left(char* q, U t) {
  while (t >= 100) {
    q -= 2;
    std::memcpy(q, digit_pairs + 2 * (t % 100), 2);
    t /= 100;
  }
  if (t >= 10) {
    q -= 2;
    std::memcpy(q, digit_pairs + 2 * t, 2);
  } else {
    *--q = static_cast<char>('0' + t);
  }
  return q;
}

// n blanks at b (n at most short_int_max), in word stores: the pad of a
// field is a few columns, too few for a call to memset to pay.
inline void put_blanks(char* b, std::size_t n) {
  if (n >= 8) {
    constexpr std::uint64_t blanks8 = 0x2020202020202020ull;
    for (std::size_t i = 0; i + 8 <= n; i += 8) std::memcpy(b + i, &blanks8, 8);
    std::memcpy(b + n - 8, &blanks8, 8);
  } else if (n >= 4) {
    constexpr std::uint32_t blanks4 = 0x20202020u;
    std::memcpy(b, &blanks4, 4);
    std::memcpy(b + n - 4, &blanks4, 4);
  } else if (n >= 2) {
    constexpr std::uint16_t blanks2 = 0x2020u;
    std::memcpy(b, &blanks2, 2);
    std::memcpy(b + n - 2, &blanks2, 2);
  } else if (n == 1) {
    *b = ' ';
  }
}

// Iw (w from 1 to short_int_max, no minimum digits) of v: its digits
// right-justified into buf, the text format_int gives. Returns the length
// written (w), or -1 for another descriptor or a value that does not fit,
// which format_int writes. (The digits are counted first, so that the field
// is known to fit before they are written two a step.)
int short_int(char* buf, long long v, int w, int m, sign_mode sm) {
  if (w < 1 || w > short_int_max || m > 0 || (m == 0 && v == 0)) return -1;
  static constexpr unsigned long long powers[] = {1ull,
                                                  10ull,
                                                  100ull,
                                                  1000ull,
                                                  10000ull,
                                                  100000ull,
                                                  1000000ull,
                                                  10000000ull,
                                                  100000000ull,
                                                  1000000000ull,
                                                  10000000000ull,
                                                  100000000000ull,
                                                  1000000000000ull,
                                                  10000000000000ull,
                                                  100000000000000ull,
                                                  1000000000000000ull,
                                                  10000000000000000ull,
                                                  100000000000000000ull,
                                                  1000000000000000000ull,
                                                  10000000000000000000ull};
  const bool neg = v < 0;
  const unsigned long long u = neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  // Digits of u (1 for 0): log10 of its bit width's power of two, one less
  // when u lies below that power of ten.
  const int t = (static_cast<int>(std::bit_width(u | 1)) * 1233) >> 12;
  const int digits = u == 0 ? 1 : t + 1 - (u < powers[t] ? 1 : 0);
  const bool sign = neg || sm == sign_mode::plus;
  if (digits + (sign ? 1 : 0) > w) return -1;
  char* q = buf + w;
  if (u == 0)
    *--q = '0';
  else
    q = put_integer_left(q, u);
  if (sign) *--q = neg ? '-' : '+';
  put_blanks(buf, static_cast<std::size_t>(q - buf));
  return w;
}

// The eight decimal digits of u < 10^8, one a byte, the most significant
// in the lowest byte (the order of the text in memory): both halves of four
// digits split into pairs, then the pairs into digits, each step on all
// lanes at once with multiplications by reciprocals exact over the lanes'
// ranges (x / 100 as x * 10486 >> 20 for x < 10^4, x / 10 as x * 103 >> 10
// for x < 100).
[[gnu::always_inline]] inline std::uint64_t digit_bytes(std::uint32_t u) {
  const std::uint64_t halves = (u / 10000) | (static_cast<std::uint64_t>(u % 10000) << 32);
  const std::uint64_t high_pairs = ((halves * 10486) >> 20) & ((0x7Full << 32) | 0x7Full);
  const std::uint64_t pairs = ((halves - 100 * high_pairs) << 16) + high_pairs;
  std::uint64_t tens = ((pairs * 103) >> 10) & ((0xFull << 48) | (0xFull << 32) | (0xFull << 16) | 0xFull);
  tens += (pairs - 10 * tens) << 8;
  return tens;
}

// The Fw.d field (w >= 8, 0 <= d <= 6) at buf of the scaled, rounded value
// u < 10^7, its columns left of the last eight already blanks: those eight
// formed as one word (the integer part's 7 - d digits, the point, the d
// places; the integer part's leading zeros blanks, but for one zero before
// the point when the integer part is zero), then the sign (none when sign
// is 0) in the column before the first character. When the sign does not
// fit (w = 8 and all 7 columns of digits used) the zero before the point
// makes room for it, or else the field is asterisks: false, nothing
// written, for the caller to fill.
[[gnu::always_inline]] inline bool word_field(char* buf, std::size_t w, std::uint32_t u, int d, char sign) {
  const int ni = 7 - d;  // the integer part's columns in the word
  const std::uint64_t int_mask = (1ull << (8 * ni)) - 1;
  const std::uint64_t t = digit_bytes(u);  // its first byte a zero (u < 10^7)
  const std::uint64_t ip = (t >> 8) & int_mask;
  // The places stay where digit_bytes put them, after the point's byte.
  const std::uint64_t digits = ip | (t & ~((int_mask << 8) | 0xFF));
  // Their characters and the point (no byte carries into the next).
  std::uint64_t word = digits + (0x3030303030303030ull - (std::uint64_t{'0' - '.'} << (8 * ni)));
  // The blanks at the word's start; the sign, if any, takes the column
  // before the first character, w + lead - 9 from the field's start.
  int lead = ip == 0 ? ni - 1 : std::countr_zero(ip) / 8;
  if (sign != 0 && static_cast<int>(w) + lead < 9) {
    if (ip != 0) return false;
    ++lead;
  }
  const std::uint64_t blank_mask = (1ull << (8 * lead)) - 1;
  word = (word & ~blank_mask) | (0x2020202020202020ull & blank_mask);
  std::memcpy(buf + w - 8, &word, 8);
  if (sign != 0) buf[w + static_cast<std::size_t>(lead) - 9] = sign;
  return true;
}

// Fw.d (no scale factor) of ax = |x| >= 0, finite, with the sign neg, when
// ax * 10^d is exact below 2^53 (as fixed_digits takes it) and the field is
// at most short_fixed_max columns: the rounded integer's digits placed
// straight into buf, the same text as format_f's steps give. Returns the
// length written, or -1 when the value or field is not of that kind.
constexpr int short_fixed_max = 64;
[[gnu::noinline]] int short_fixed_general(char* buf, bool neg, double ax, int w, int d, sign_mode sm);
int short_fixed(char* buf, bool neg, double ax, int w, int d, sign_mode sm) {
  // A single-precision value of at most 7 digits in a field of 8 to 64
  // columns and at most 6 places, a listing's usual field: its last eight
  // columns in one word over the blanks (no registers kept for the general
  // steps, which take every other field).
  if (w >= 8 && w <= short_fixed_max && d >= 0 && d <= 6) {
    // (The product of a float and 10^d, d <= 6, is exact.)
    const double y = ax * exact_powers[d];
    if (y < 1.0e7 && static_cast<double>(static_cast<float>(ax)) == ax) {
      // y rounded as the general steps round it
      constexpr double two52 = 4503599627370496.0;
      const auto u = static_cast<std::uint32_t>((y + two52) - two52);
      if (u < 10000000u) {
        std::memcpy(buf, blanks16, sizeof blanks16);
        if (w > 16) std::memset(buf + 16, ' ', static_cast<std::size_t>(w) - 16);
        const char sign = neg ? '-' : sm == sign_mode::plus ? '+' : 0;
        if (!word_field(buf, static_cast<std::size_t>(w), u, d, sign)) std::memset(buf, '*', static_cast<std::size_t>(w));
        return w;
      }
    }
  }
  return short_fixed_general(buf, neg, ax, w, d, sm);
}
int short_fixed_general(char* buf, bool neg, double ax, int w, int d, sign_mode sm) {
  if (d < 0 || d > 15 || w < 0 || w > short_fixed_max) return -1;
  const double P = exact_powers[d];
  const double y = ax * P;
  if (!(y < 9007199254740992.0)) return -1;
  // The product of a single-precision value (24 bits) and 10^d for d <= 12
  // (5^d below 2^28, the rest a power of two) is exact; for others fma says.
  const bool exact = d <= 12 && static_cast<double>(static_cast<float>(ax)) == ax;
  if (!exact && std::fma(ax, P, -y) != 0.0) return -1;
  // y rounded to an integer in the current rounding mode, as rint rounds it:
  // below 2^52 adding and taking away 2^52 leaves the integer, above it y
  // is one already.
  constexpr double two52 = 4503599627370496.0;
  unsigned long long u = static_cast<unsigned long long>(y < two52 ? (y + two52) - two52 : y);
  static constexpr unsigned long long pow10[] = {1ULL,
                                                 10ULL,
                                                 100ULL,
                                                 1000ULL,
                                                 10000ULL,
                                                 100000ULL,
                                                 1000000ULL,
                                                 10000000ULL,
                                                 100000000ULL,
                                                 1000000000ULL,
                                                 10000000000ULL,
                                                 100000000000ULL,
                                                 1000000000000ULL,
                                                 10000000000000ULL,
                                                 100000000000000ULL,
                                                 1000000000000000ULL,
                                                 10000000000000000ULL};
  // Digits of the integer part (none when it is zero), counted on it alone:
  // a listing's values have few.
  const std::size_t ud = static_cast<std::size_t>(d);
  const unsigned long long int_part = u / pow10[ud];
  // (From the bits of int_part: its digits are t or t + 1, t = bits * log10(2).)
  std::size_t int_digits = 0;
  if (int_part != 0) {
    const std::size_t t = static_cast<std::size_t>(std::bit_width(int_part)) * 1233 >> 12;
    int_digits = t + (int_part >= pow10[t] ? 1 : 0);
  }
  const bool sign = neg || sm == sign_mode::plus;
  // sign, integer digits (one zero when none), point, d digits; the zero
  // goes when the field is too narrow for it (always under F0.d)
  std::size_t len = (sign ? 1 : 0) + (int_digits > 0 ? int_digits : 1) + 1 + ud;
  const bool drop_zero = int_digits == 0 && d > 0 && (w == 0 || static_cast<int>(len) > w);
  if (drop_zero) --len;
  if (w > 0 && static_cast<int>(len) > w) {
    std::memset(buf, '*', static_cast<std::size_t>(w));
    return w;
  }
  if (len > static_cast<std::size_t>(short_fixed_max)) return -1;
  const std::size_t pad = w > 0 ? static_cast<std::size_t>(w) - len : 0;
  // A short pad in one store (the digits written below cover what it puts
  // past the pad; buf holds short_fixed_max characters).
  if (pad <= sizeof blanks16)
    std::memcpy(buf, blanks16, sizeof blanks16);
  else
    std::memset(buf, ' ', pad);
  // The text from its right end.
  char* q = put_fraction_left(buf + pad + len, u, ud);
  if (int_digits == 0) {
    if (!drop_zero) *--q = '0';
  } else {
    q = put_integer_left(q, u);  // the integer part
  }
  if (sign) *--q = neg ? '-' : '+';
  return static_cast<int>(pad + len);
}

// Fw.d (w >= 1, no scale factor, processor sign) of single-precision values
// written one column after another: the field's checks, its power of ten and
// the bounds of what fits taken once for the column, each value's field then
// formed from its right end straight into place, by a writer made for the
// column's number of places (its divisions by powers of ten are constant
// ones). The text is short_fixed's (and so format_f's); put returns -1 for
// what it leaves to them (non-finite values, d > 12, values whose scaled
// integer is 2^53 or more).
class fixed_column {
 public:
  fixed_column(int w, int d)
      : w_(static_cast<std::size_t>(w)),
        d_(d),
        usable_(w >= 1 && w <= short_fixed_max && d >= 0 && d <= 12),
        narrow_(w < d + 1),
        p_(usable_ ? scale(d) : 1.0),
        // A value with an integer part fits when its scaled integer has at
        // most w - 1 digits (w - 2 with its minus sign): the point takes a column.
        below_{power_or_max(w - 1), power_or_max(w - 2)},
        zero_{zero_rule(w, d, 0), zero_rule(w, d, 1)} {
    if (usable_) pick_writers(d, std::make_index_sequence<13>());
  }

  // Writes the field of x, its w characters, into buf (room for
  // short_fixed_max characters); false when it leaves the field to
  // format_f (nothing of it to be kept).
  bool put(char* buf, float x) const {
    unsigned long long u;
    if (!scaled(x, u)) return false;
    // (Digits of a 32-bit integer, most fields' integer, cost fewer steps.)
    if (u <= 0xffffffffULL)
      place32_(*this, buf, static_cast<std::uint32_t>(u), std::signbit(x));
    else
      place64_(*this, buf, u, std::signbit(x));
    return true;
  }
  // The same for a column of D places (D < 0: any), the writer of its
  // 32-bit values formed in line.
  template <int D>
  bool put_as(char* buf, float x) const {
    if constexpr (D < 0) {
      return put(buf, x);
    } else {
      unsigned long long u;
      if (!scaled(x, u)) return false;
      if (u <= 0xffffffffULL)
        place<D, std::uint32_t>(*this, buf, static_cast<std::uint32_t>(u), std::signbit(x));
      else
        place64_(*this, buf, u, std::signbit(x));
      return true;
    }
  }
  int places() const { return d_; }

 private:
  // x * 10^d rounded to an integer (ties to even), false for what the
  // column leaves to format_f.
  bool scaled(float x, unsigned long long& u) const {
    if (!usable_) return false;
    const double ax = std::fabs(static_cast<double>(x));
    // A float times 10^d for d <= 12 is exact (5^d is below 2^28, the rest
    // a power of two); NaN and infinities fail the test too.
    const double y = ax * p_;
    if (!(y < 9007199254740992.0)) return false;
    constexpr double two52 = 4503599627370496.0;
    // (y is below 2^53: the signed conversion, one step, takes it exactly.)
    u = static_cast<unsigned long long>(static_cast<long long>(y < two52 ? (y + two52) - two52 : y));
    return true;
  }

  // What a field whose integer part is zero shows before the point.
  enum class zero_int : unsigned char { stars, zero, none };
  // The columns left of the point hold the sign (when negative) and the
  // zero; the zero goes when only the sign fits, unless no places follow
  // the point (then the field is stars, as when not even the sign fits).
  static zero_int zero_rule(int w, int d, int sign) {
    const int room = w - d - 1;
    if (room >= sign + 1) return zero_int::zero;
    if (room < sign || d == 0) return zero_int::stars;
    return zero_int::none;
  }
  static constexpr unsigned long long power_or_max(int n) {
    if (n < 0) return 0;
    if (n > 19) return ~0ULL;
    unsigned long long p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
  }

  // The field of the scaled, rounded value u with the sign neg, D places.
  template <int D, class U>
  static void place(const fixed_column& c, char* buf, U u, bool neg) {
    // Blanks first, sixteen a store (buf has room for short_fixed_max
    // characters), the text over them from the field's right end. (No call
    // on the way of a field that fits: the writer keeps no registers.)
    static_assert(short_fixed_max % sizeof blanks16 == 0);
    const std::size_t w = c.w_;
    std::memcpy(buf, blanks16, sizeof blanks16);
    for (std::size_t k = sizeof blanks16; k < w; k += sizeof blanks16) std::memcpy(buf + k, blanks16, sizeof blanks16);
    // The fraction's digits and the point need D + 1 columns at least.
    if (c.narrow_) return stars(c, buf);
    // The integer part and the fraction's digits (fewer than ten of them
    // in 32 bits).
    constexpr unsigned long long P = power_or_max(D);
    using F = std::conditional_t<(D <= 9), std::uint32_t, U>;
    U ip;
    [[maybe_unused]] F f;
    if constexpr (D <= 9) {
      ip = u / static_cast<U>(P);
      f = static_cast<F>(u - ip * static_cast<U>(P));
    } else {
      ip = static_cast<U>(u / P);
      f = static_cast<F>(u - ip * P);
    }
    char* q = buf + w;
    if constexpr (D > 0) {
      for (int k = D; k >= 2; k -= 2) {
        q -= 2;
        std::memcpy(q, digit_pairs + 2 * (f % 100), 2);
        f /= 100;
      }
      if constexpr (D % 2 == 1) *--q = static_cast<char>('0' + f);
    }
    *--q = '.';
    if (ip == 0) {
      const zero_int z = c.zero_[neg ? 1 : 0];
      if (z == zero_int::stars) return stars(c, buf);
      if (z == zero_int::zero) *--q = '0';
    } else {
      if (u >= c.below_[neg ? 1 : 0]) return stars(c, buf);
      q = put_integer_left(q, ip);
    }
    if (neg) *--q = '-';
  }
  using writer32 = void (*)(const fixed_column&, char*, std::uint32_t, bool);
  using writer64 = void (*)(const fixed_column&, char*, unsigned long long, bool);
  // The writers of d places.
  template <std::size_t... D>
  void pick_writers(int d, std::index_sequence<D...>) {
    static constexpr writer32 w32[] = {&place<static_cast<int>(D), std::uint32_t>...};
    static constexpr writer64 w64[] = {&place<static_cast<int>(D), unsigned long long>...};
    place32_ = w32[d];
    place64_ = w64[d];
  }

  static double scale(int d) {
    double p = 1.0;
    for (int i = 0; i < d; ++i) p *= 10.0;
    return p;
  }
  [[gnu::noinline]] static void stars(const fixed_column& c, char* buf) { std::memset(buf, '*', c.w_); }
  std::size_t w_;
  int d_;
  bool usable_, narrow_;
  double p_;
  unsigned long long below_[2];  // the scaled integers that fit are below these (sign 0, 1)
  zero_int zero_[2];
  writer32 place32_ = nullptr;
  writer64 place64_ = nullptr;
};

// Fw.d with scale factor k (the value shown is x * 10^k). The text is built
// in a stack buffer: this is the profile writer's inner loop.
void format_f(std::string& out, double x, int w, int d, int k, sign_mode sm) {
  if (!std::isfinite(x)) {
    infnan(out, x, w, sm);
    return;
  }
  const bool neg = std::signbit(x);
  const double ax = std::fabs(x);
  if (k == 0) {
    char buf[short_fixed_max];
    const int len = short_fixed(buf, neg, ax, w, d, sm);
    if (len >= 0) {
      out.assign(buf, static_cast<std::size_t>(len));
      return;
    }
  }
  // The digits of ax rounded to d + k places after the point: "int.frac",
  // or "int" when d + k <= 0 (rounded to a multiple of 10^-(d+k)).
  const std::string_view s = d + k >= 0 ? fixed_digits(ax, d + k) : rounded_integer_digits(ax, -(d + k));
  const std::size_t dot = s.find('.');
  const std::size_t ilen = dot == std::string_view::npos ? s.size() : dot;
  // The digits with the point moved right by k: ipart then exactly d
  // fraction digits.
  std::array<char, 512> local;
  std::string heap;
  const std::size_t need = s.size() + static_cast<std::size_t>(std::abs(k)) + static_cast<std::size_t>(d) + 8;
  char* buf = local.data();
  if (need > local.size()) {
    heap.resize(need);
    buf = heap.data();
  }
  char* q = buf;
  if (neg) *q++ = '-';
  else if (sm == sign_mode::plus) *q++ = '+';
  const std::size_t sign_len = static_cast<std::size_t>(q - buf);
  auto digit_at = [&](long i) -> char {  // digit i of "int" followed by "frac"
    if (i < 0) return '0';
    if (static_cast<std::size_t>(i) < ilen) return s[static_cast<std::size_t>(i)];
    std::size_t f = static_cast<std::size_t>(i) - ilen + 1 + dot;
    return (dot != std::string_view::npos && f < s.size()) ? s[f] : '0';
  };
  const long int_end = static_cast<long>(ilen) + k;  // digits before the point after the shift
  bool zero_int = true;
  if (int_end <= 0) {
    *q++ = '0';
  } else {
    // Leading zeros of the integer part go, one zero stays.
    long i = 0;
    while (i < int_end - 1 && digit_at(i) == '0') ++i;
    zero_int = i == int_end - 1 && digit_at(i) == '0';
    for (; i < int_end; ++i) *q++ = digit_at(i);
  }
  *q++ = '.';
  for (long j = 0; j < d; ++j) *q++ = digit_at(int_end + j);
  std::string_view body(buf, static_cast<std::size_t>(q - buf));
  // The zero before the point is dropped when the field would overflow with
  // it, and always under F0.d (as gfortran writes minimal fields); with no
  // digits after the point it stays.
  if (zero_int && d > 0 && (w == 0 || static_cast<int>(body.size()) > w)) {
    std::memmove(buf + sign_len, buf + sign_len + 1, body.size() - sign_len - 1);
    body = std::string_view(buf, body.size() - 1);
  }
  justify(out, body, w);
}

// The exponent part of E/D/ES/EN output; false when it does not fit.
bool exponent_text(std::string& body, int ex, int e, char letter) {
  char buf[16];
  unsigned ue = static_cast<unsigned>(ex < 0 ? -ex : ex);
  char* end = std::to_chars(buf, buf + sizeof buf, ue).ptr;
  int nd = static_cast<int>(end - buf);
  if (e == 0) {  // as few digits as the exponent needs (G0), none for 0
    if (ex == 0) return true;
    body.push_back(letter);
    body.push_back(ex < 0 ? '-' : '+');
    body.append(buf, end);
    return true;
  }
  if (e > 0) {
    if (nd > e) return false;
    body.push_back(letter);
    body.push_back(ex < 0 ? '-' : '+');
    body.append(static_cast<std::size_t>(e - nd), '0');
    body.append(buf, end);
    return true;
  }
  if (ue <= 99) {
    body.push_back(letter);
    body.push_back(ex < 0 ? '-' : '+');
    if (nd < 2) body.push_back('0');
    body.append(buf, end);
    return true;
  }
  if (ue <= 999) {
    body.push_back(ex < 0 ? '-' : '+');
    body.append(buf, end);
    return true;
  }
  return false;
}

enum class eform { E, ES, EN };

// E, D, ES or EN output; false when the scale factor k does not suit d under
// E or D (k <= -d or k > d + 1), which is an error of the format.
bool format_e(std::string& out, double x, int w, int d, int e, int k, sign_mode sm, eform form, char letter) {
  if (form == eform::E && (k <= -d || k > d + 1)) return false;
  if (!std::isfinite(x)) {
    infnan(out, x, w, sm);
    return true;
  }
  const bool neg = std::signbit(x);
  const double ax = std::fabs(x);
  std::string digs;
  int before = 0;  // digits before the point
  int lead_zeros = 0;  // zeros after the point before the digits (E with k < 0)
  int ex = 0;      // exponent written
  if (form == eform::E) {
    const int n = k <= 0 ? d + k : d + 1;
    if (ax == 0) {
      digs.assign(static_cast<std::size_t>(n), '0');
      ex = 0;
    } else {
      ex = sci_digits(ax, n, digs) + 1 - k;
    }
    if (k <= 0) {
      before = 0;
      lead_zeros = -k;
    } else {
      before = k;
    }
  } else if (form == eform::ES) {
    if (ax == 0) digs.assign(static_cast<std::size_t>(d + 1), '0');
    else ex = sci_digits(ax, d + 1, digs);
    before = 1;
  } else {
    if (ax == 0) {
      digs.assign(static_cast<std::size_t>(d + 1), '0');
      before = 1;
    } else {
      int e0 = sci_digits(ax, 17, digs);
      int m = ((e0 % 3) + 3) % 3;
      int e1 = sci_digits(ax, d + m + 1, digs);
      if (e1 != e0) {  // rounding carried into the next power of ten: 1000...
        m = ((e1 % 3) + 3) % 3;
        digs.assign(1, '1');
        digs.append(static_cast<std::size_t>(d + m), '0');
      }
      before = m + 1;
      ex = e1 - m;
    }
  }
  std::string body;
  body.reserve(static_cast<std::size_t>(d) + 12);
  put_sign(body, neg, sm);
  const std::size_t sign_len = body.size();
  if (before == 0) body.push_back('0');
  else body.append(digs, 0, static_cast<std::size_t>(before));
  body.push_back('.');
  body.append(static_cast<std::size_t>(lead_zeros), '0');
  body.append(digs, static_cast<std::size_t>(before), std::string::npos);
  if (!exponent_text(body, ex, e, letter)) {
    out.assign(static_cast<std::size_t>(w), '*');
    return true;
  }
  if (before == 0 && w > 0 && static_cast<int>(body.size()) > w) body.erase(sign_len, 1);
  justify(out, body, w);
  return true;
}

template <class T>
T power10(int d) {
  T r = 1;
  for (int i = 0; i < (d >= 0 ? d : -d); ++i) r *= 10;
  return d >= 0 ? r : T(1) / r;
}

// The choice G makes between its fixed and exponent forms, taken as gfortran
// takes it: the magnitude m is compared in the item's own precision with the
// bounds 0.1 - 0.5*10^(-d-1) and 10^i - 0.5*10^(i-d) computed in that
// precision (so a float exactly on a bound goes the way gfortran sends it).
// Returns the digits after the point of the fixed form, or -1 for the
// exponent form.
template <class T>
int g_decimals(T m, int d) {
  if (d == 0) return -1;
  const T r = 0.5;
  const T exp_d = power10<T>(d);
  const T r_sc = T(1) - r / exp_d;
  volatile T temp = static_cast<T>(0.1 * r_sc);
  if (m > 0 && (m < temp || r >= static_cast<T>(exp_d - m))) return -1;
  if (m == 0) return d - 1;
  int low = 0, high = d + 1, lbound = 0, ubound = d + 1, mid = 0;
  while (low <= high) {
    mid = (low + high) / 2;
    temp = static_cast<T>(power10<T>(mid - 1) * r_sc);
    if (m < temp) {
      ubound = mid;
      if (ubound == lbound + 1) break;
      high = mid - 1;
    } else if (m > temp) {
      lbound = mid;
      if (ubound == lbound + 1) {
        ++mid;
        break;
      }
      low = mid + 1;
    } else {
      ++mid;
      break;
    }
  }
  return d + 1 - mid;
}

int g_decimals(double x, bool single, int d) {
  return single ? g_decimals<float>(std::fabs(static_cast<float>(x)), d) : g_decimals<double>(std::fabs(x), d);
}

// Gw.d of a real; false when its exponent form has a scale factor that does
// not suit d.
bool format_g(std::string& out, double x, bool single, int w, int d, int e, int k, sign_mode sm) {
  if (!std::isfinite(x)) {
    infnan(out, x, w, sm);
    return true;
  }
  const int dec = g_decimals(x, single, d);
  if (dec < 0) return format_e(out, x, w, d, e, k, sm, eform::E, 'E');
  int npad = e > 0 ? e + 2 : 4;
  if (npad >= w) npad = w - 1;
  format_f(out, x, w - npad, dec, 0, sm);
  if (!out.empty() && out[0] == '*') out.assign(static_cast<std::size_t>(w), '*');
  else out.append(static_cast<std::size_t>(npad), ' ');
  return true;
}

// ------------------------------------------------------------------ list items

enum class kind : std::uint8_t { i4, i8, r4, r8, lg, ch, c4, c8 };

const char* kind_name(kind k) {
  switch (k) {
    case kind::i4:
    case kind::i8: return "INTEGER";
    case kind::r4:
    case kind::r8: return "REAL";
    case kind::lg: return "LOGICAL";
    case kind::ch: return "CHARACTER";
    default: return "COMPLEX";
  }
}

struct scalar {
  kind k = kind::i4;
  long long i = 0;
  unsigned long long u = 0;  // the value when big (above the range of long long)
  bool big = false;
  double re = 0, im = 0;
  bool b = false;
  std::string_view s;
};

void format_int(std::string& out, const scalar& s, int w, int m, sign_mode sm) {
  if (s.big) format_int(out, false, s.u, w, m, sm);
  else format_int(out, s.i, w, m, sm);
}

// The walk over a list of items shared by output and input: the item and
// the element within it, the half of a complex value under a format, and
// how many elements have been taken.
template <class Item>
class list_walk {
 public:
  list_walk(std::span<const Item> items, bool split_complex) : items_(items), split_(split_complex) {}

  bool more() {
    // (The element count of the current item is taken once per item.)
    while (i_ < items_.size()) {
      if (count_ == unknown) count_ = element_count(items_[i_].get());
      if (j_ < count_) return true;
      ++i_;
      j_ = 0;
      part_ = 0;
      count_ = unknown;
    }
    return false;
  }
  int number() const { return number_; }

 protected:
  static constexpr std::size_t unknown = static_cast<std::size_t>(-1);
  std::span<const Item> items_;
  bool split_;
  std::size_t count_ = unknown;  // elements of items_[i_], once known
  std::size_t i_ = 0, j_ = 0;
  int part_ = 0;
  int number_ = 0;
};

// Walks an output list element by element: arrays in storage order, complex
// values as two reals under a format or as one value in list-directed output.
class out_cursor : public list_walk<out_item> {
 public:
  using list_walk::list_walk;

  // The next element; more() must have returned true.
  scalar next() {
    scalar s = element(items_[i_].get(), j_);
    ++number_;
    if ((s.k == kind::c4 || s.k == kind::c8) && split_) {
      if (part_ == 0) {
        part_ = 1;
        s.k = s.k == kind::c4 ? kind::r4 : kind::r8;
        return s;
      }
      part_ = 0;
      s.re = s.im;
      s.k = s.k == kind::c4 ? kind::r4 : kind::r8;
    }
    ++j_;
    return s;
  }

 private:
  static scalar element(const out_item::value& v, std::size_t j) {
    scalar s;
    switch (v.index()) {
      case 0: s.k = kind::i4; s.i = std::get<0>(v); break;
      case 1: s.k = kind::i8; s.i = std::get<1>(v); break;
      case 2: s.k = kind::i8; s.u = std::get<2>(v).v; s.big = true; break;
      case 3: s.k = kind::r4; s.re = std::get<3>(v); break;
      case 4: s.k = kind::r8; s.re = std::get<4>(v); break;
      case 5: s.k = kind::c4; s.re = std::get<5>(v).real(); s.im = std::get<5>(v).imag(); break;
      case 6: s.k = kind::c8; s.re = std::get<6>(v).real(); s.im = std::get<6>(v).imag(); break;
      case 7: s.k = kind::lg; s.b = std::get<7>(v); break;
      case 8: s.k = kind::ch; s.s = std::get<8>(v); break;
      case 9: s.k = kind::i4; s.i = std::get<9>(v)[j]; break;
      case 10: s.k = kind::r4; s.re = std::get<10>(v)[j]; break;
      case 11: s.k = kind::r8; s.re = std::get<11>(v)[j]; break;
      case 12: s.k = kind::c4; s.re = std::get<12>(v)[j].real(); s.im = std::get<12>(v)[j].imag(); break;
      case 13: s.k = kind::c8; s.re = std::get<13>(v)[j].real(); s.im = std::get<13>(v)[j].imag(); break;
      case 14: s.k = kind::ch; s.s = std::get<14>(v)[j]; break;
    }
    return s;
  }
};

// ------------------------------------------------------------------ output

// Records are built in strings kept between calls, so that steady output
// (profile files, listings) does not allocate per record.
struct record_sink {
  std::vector<std::string>& pool;
  std::size_t n = 0;
  std::string& begin() {
    if (pool.size() <= n) pool.emplace_back();
    pool[n].clear();
    return pool[n];
  }
  void end() { ++n; }
};

std::string item_type_message(const char* want, int item, kind got) {
  return std::string("Expected ") + want + " for item " + std::to_string(item) + " in formatted transfer, got " +
         kind_name(got);
}

void format_binary(std::string& out, long long v, int w, int m, int bits_per_digit, bool eight_bytes) {
  unsigned long long u = static_cast<unsigned long long>(v);
  if (!eight_bytes) u &= 0xffffffffULL;
  char buf[80];
  char* e = buf + sizeof buf;
  char* b = e;
  const unsigned mask = (1u << bits_per_digit) - 1u;
  while (u) {
    *--b = "0123456789ABCDEF"[u & mask];
    u >>= bits_per_digit;
  }
  if (b == e && m != 0) *--b = '0';
  while (m > 0 && e - b < m && b > buf) *--b = '0';
  justify(out, std::string_view(b, static_cast<std::size_t>(e - b)), w);
}

enum class real_style { list, complex_part, g0 };
bool list_real(std::string& out, double x, bool single, real_style style, int digits = -1, int k = 0,
               sign_mode sm = sign_mode::processor);

class out_engine {
 public:
  out_engine(out_cursor& cur, record_sink& sink, bool advance_no)
      : cur_(cur), sink_(sink), advance_no_(advance_no) {
    rec_ = &sink_.begin();
  }

  bool more() { return cur_.more(); }

  int fail(int code, std::string msg) {
    iostat_ = code;
    message_ = std::move(msg);
    return code;
  }

  int next_record() {
    sink_.end();
    rec_ = &sink_.begin();
    cur_pos_ = max_pos_ = skips_ = pending_ = 0;
    return 0;
  }

  void finish() { sink_.end(); }

  int control(const node& n) {
    switch (n.code) {
      case op::X:
      case op::TR: {
        // A move to the right is only carried out when something is written
        // after it, so that trailing blanks are not written.
        skips_ += n.w;
        if (cur_pos_ + skips_ > max_record_length) return too_long();
        const long pos = cur_pos_ + skips_ - 1;
        pending_ = pos - max_pos_ + 1;
        if (advance_no_) discharge();
        break;
      }
      case op::TL:
      case op::T: {
        // Tabs are reckoned as gfortran's runtime reckons them, pending
        // moves included (a T after an X that was not yet carried out lands
        // where gfortran puts it, not always at column n).
        long pos;
        if (n.code == op::TL) {
          if (cur_pos_ == 0) {
            pending_ -= n.w;
            skips_ -= n.w;
            if (skips_ < 0) skips_ = 0;
          }
          pos = cur_pos_ - n.w;
        } else {
          pos = n.w - pending_ - 1;
        }
        if (pos < 0) pos = 0;
        skips_ += pos - cur_pos_;
        pending_ += pos - max_pos_;
        if (pending_ < 0) pending_ = 0;
        break;
      }
      case op::slash: return next_record();
      case op::P: scale_ = n.w; break;
      case op::S:
      case op::SS: sign_ = sign_mode::processor; break;
      case op::SP: sign_ = sign_mode::plus; break;
      case op::lit: return place(n.text);
      case op::dollar: no_advance_ = advance_no_ = true; break;
      default: break;
    }
    return 0;
  }

  int data(const node& n) {
    const scalar s = cur_.next();
    const bool integer = s.k == kind::i4 || s.k == kind::i8;
    const bool real = s.k == kind::r4 || s.k == kind::r8;
    switch (n.code) {
      case op::I: {
        if (!integer) return fail(err_item_type, item_type_message("INTEGER", cur_.number(), s.k));
        // The usual case, Iw of a value that fits: straight into the record.
        char buf[short_int_max];
        const int len = s.big ? -1 : short_int(buf, s.i, n.w, n.d, sign_);
        if (len >= 0) return place(std::string_view(buf, static_cast<std::size_t>(len)));
        format_int(fld_, s, n.w, n.d, sign_);
        break;
      }
      case op::B:
      case op::O:
      case op::Z:
        if (!integer) return fail(err_item_type, item_type_message("INTEGER", cur_.number(), s.k));
        format_binary(fld_, s.big ? static_cast<long long>(s.u) : s.i, n.w, n.d,
                      n.code == op::B ? 1 : n.code == op::O ? 3 : 4, s.k == kind::i8);
        break;
      case op::F:
        if (!real) return fail(err_item_type, item_type_message("REAL", cur_.number(), s.k));
        if (scale_ == 0 && std::isfinite(s.re)) {  // the usual case, without the field string
          char buf[short_fixed_max];
          const int len = short_fixed(buf, std::signbit(s.re), std::fabs(s.re), n.w, n.d, sign_);
          if (len >= 0) return place(std::string_view(buf, static_cast<std::size_t>(len)));
        }
        format_f(fld_, s.re, n.w, n.d, scale_, sign_);
        break;
      case op::E:
      case op::D:
        if (!real) return fail(err_item_type, item_type_message("REAL", cur_.number(), s.k));
        if (n.d == 0) return no_digits();
        if (!format_e(fld_, s.re, n.w, n.d, n.e, scale_, sign_, eform::E, n.code == op::D ? 'D' : 'E'))
          return bad_scale();
        break;
      case op::ES:
      case op::EN:
        if (!real) return fail(err_item_type, item_type_message("REAL", cur_.number(), s.k));
        format_e(fld_, s.re, n.w, n.d, n.e, scale_, sign_, n.code == op::ES ? eform::ES : eform::EN, 'E');
        break;
      case op::G:
        if (integer) format_int(fld_, s, n.w, -1, sign_);
        else if (s.k == kind::lg) put_logical(s.b, n.w);
        else if (s.k == kind::ch) put_text(s.s, n.w == 0 ? -1 : n.w);
        else if (n.w == 0) {
          if (!list_real(fld_, s.re, s.k == kind::r4, real_style::g0, n.d, scale_, sign_)) return bad_scale();
        } else {
          if (n.d == 0) return no_digits();
          if (!format_g(fld_, s.re, s.k == kind::r4, n.w, n.d, n.e, scale_, sign_)) return bad_scale();
        }
        break;
      case op::A:
        if (s.k != kind::ch) return fail(err_item_type, item_type_message("CHARACTER", cur_.number(), s.k));
        // A text that fills its field as it stands goes straight to the record.
        if (n.w < 0 || static_cast<std::size_t>(n.w) == s.s.size()) return place(s.s);
        put_text(s.s, n.w);
        break;
      case op::L:
        if (s.k != kind::lg) return fail(err_item_type, item_type_message("LOGICAL", cur_.number(), s.k));
        put_logical(s.b, n.w);
        break;
      default: break;
    }
    return place(fld_);
  }

  int iostat() const { return iostat_; }
  const std::string& message() const { return message_; }
  bool no_advance() const { return no_advance_; }

 private:
  out_cursor& cur_;
  record_sink& sink_;
  std::string* rec_;
  // Position in the record as gfortran keeps it: where the next character
  // goes, the moves not yet carried out, the blanks they would add past the
  // furthest point reached, and that furthest point.
  long cur_pos_ = 0, skips_ = 0, pending_ = 0, max_pos_ = 0;
  sign_mode sign_ = sign_mode::processor;
  int scale_ = 0;
  bool advance_no_ = false;
  bool no_advance_ = false;
  int iostat_ = 0;
  std::string message_;
  std::string fld_;

  // Ew.0, Dw.0 and Gw.0 of a real: no digits to write.
  int no_digits() {
    return fail(err_format, "Positive d required for E, D or G output of item " + std::to_string(cur_.number()));
  }
  int bad_scale() {
    return fail(err_format, "Scale factor " + std::to_string(scale_) + " out of range for the digits of item " +
                                std::to_string(cur_.number()));
  }

  void put_logical(bool b, int w) {
    fld_.assign(static_cast<std::size_t>(w > 1 ? w - 1 : 0), ' ');
    fld_.push_back(b ? 'T' : 'F');
  }
  void put_text(std::string_view t, int w) {
    if (w < 0) {
      fld_.assign(t);
    } else if (static_cast<std::size_t>(w) >= t.size()) {
      fld_.assign(static_cast<std::size_t>(w) - t.size(), ' ');
      fld_.append(t);
    } else {
      fld_.assign(t.substr(0, static_cast<std::size_t>(w)));
    }
  }
  // Writes f at the current position: blanks fill any gap left by X, T or
  // TR, and text already in the record under the field is overwritten.
  // Carries out the pending moves: to the right over the record (blanks
  // where it had no characters yet) or back to the left.
  void discharge() {
    std::string& r = *rec_;
    if (skips_ > 0) {
      const std::size_t end = static_cast<std::size_t>(cur_pos_ + skips_);
      if (r.size() < end) r.resize(end, ' ');
      if (pending_ > 0 && pending_ <= skips_)
        std::fill(r.begin() + static_cast<std::ptrdiff_t>(end - static_cast<std::size_t>(pending_)),
                  r.begin() + static_cast<std::ptrdiff_t>(end), ' ');
      cur_pos_ += skips_;
      max_pos_ = std::max(max_pos_, cur_pos_);
    } else if (skips_ < 0 && cur_pos_ + skips_ >= 0) {  // a move before the record start is dropped
      cur_pos_ += skips_;
    }
    skips_ = pending_ = 0;
  }

  // Writes f at the current position; text already in the record under the
  // field is overwritten.
  int too_long() {
    return fail(err_format, "Record longer than " + std::to_string(max_record_length) + " characters in output");
  }

  int place(std::string_view f) {
    if (skips_ > 0 && static_cast<std::size_t>(cur_pos_) == rec_->size() && pending_ == skips_ &&
        cur_pos_ + skips_ + static_cast<long>(f.size()) <= max_record_length) {
      // A move to the right from the record's end: blanks, then the field.
      rec_->append(static_cast<std::size_t>(skips_), ' ');
      cur_pos_ += skips_;
      max_pos_ = std::max(max_pos_, cur_pos_);
      skips_ = pending_ = 0;
    }
    if (skips_ != 0) discharge();
    if (cur_pos_ + static_cast<long>(f.size()) > max_record_length) return too_long();
    std::string& r = *rec_;
    const std::size_t pos = static_cast<std::size_t>(cur_pos_);
    if (pos == r.size()) {  // the usual case: the field goes at the end
      r.append(f);
      cur_pos_ += static_cast<long>(f.size());
      max_pos_ = std::max(max_pos_, cur_pos_);
      return 0;
    }
    if (pos > r.size()) r.append(pos - r.size(), ' ');
    const std::size_t over = std::min(f.size(), r.size() - pos);
    r.replace(pos, over, f.substr(0, over));
    r.append(f.substr(over));
    cur_pos_ += static_cast<long>(f.size());
    max_pos_ = std::max(max_pos_, cur_pos_);
    return 0;
  }
};

// A real written without an explicit form: 9 (float) or 17 (double)
// significant digits under gfortran's G rules. list: list-directed output,
// 1PG16.9E2 or 1PG25.17E3 with 9 or 17 digits in the exponent form too;
// complex_part: the same without padding and with one digit more in the
// exponent form (as in a list-directed complex); g0: G0 or G0.d (d digits,
// by default 9 or 17), minimal width, the sign mode of the statement, its
// scale factor k in the exponent form, 0.ddd exponent form with as few
// exponent digits as needed. False when k does not suit the digits.
bool list_real(std::string& out, double x, bool single, real_style style, int digits, int k, sign_mode sm) {
  const int d = digits >= 0 ? digits : single ? 9 : 17;
  const int w = style == real_style::list ? (single ? 16 : 25) : 0;
  const int e = single ? 2 : 3;
  if (style != real_style::g0) sm = sign_mode::processor;
  if (!std::isfinite(x)) {
    infnan(out, x, w, sm);
    return true;
  }
  const int dec = g_decimals(x, single, d);
  if (dec >= 0) {
    thread_local std::string f;
    // The fixed form keeps its zero before the point even at minimal width.
    format_f(f, x, w == 0 ? 2 * d + 8 : w - e - 2, dec, 0, sm);
    if (w == 0) {
      std::size_t a = f.find_first_not_of(' ');
      out.assign(f, a, std::string::npos);
    } else {
      out = f;
      out.append(static_cast<std::size_t>(e + 2), ' ');
    }
    return true;
  }
  // G0 without digits keeps its 9 or 17 significant digits under a positive
  // scale factor too; G0.d has the d + 1 of Ew.d there.
  if (style == real_style::g0) return format_e(out, x, 0, k > 0 && digits < 0 ? d - 1 : d, 0, k, sm, eform::E, 'E');
  return format_e(out, x, w, style == real_style::list ? d - 1 : d, e, 1, sm, eform::E, 'E');
}

void list_write(out_cursor& cur, record_sink& sink) {
  std::string& rec = sink.begin();
  std::string fld;
  bool first = true, prev_char = false;
  while (cur.more()) {
    const scalar s = cur.next();
    if (s.k == kind::ch) {
      if (first || !prev_char) rec.push_back(' ');
      rec.append(s.s);
      prev_char = true;
      first = false;
      continue;
    }
    rec.push_back(' ');
    switch (s.k) {
      case kind::i4: format_int(fld, s, 11, -1, sign_mode::processor); break;
      case kind::i8: format_int(fld, s, 20, -1, sign_mode::processor); break;
      case kind::r4:
      case kind::r8: list_real(fld, s.re, s.k == kind::r4, real_style::list); break;
      case kind::lg: fld.assign(1, s.b ? 'T' : 'F'); break;
      case kind::c4:
      case kind::c8: {
        const bool single = s.k == kind::c4;
        std::string a, b;
        list_real(a, s.re, single, real_style::complex_part);
        list_real(b, s.im, single, real_style::complex_part);
        const std::size_t width = 2 * (single ? 16 : 25) + 3;
        const std::size_t len = a.size() + b.size() + 3;
        fld.assign(width > len ? width - len : 0, ' ');
        fld += '(';
        fld += a;
        fld += ',';
        fld += b;
        fld += ')';
        break;
      }
      default: break;
    }
    rec.append(fld);
    prev_char = false;
    first = false;
  }
  sink.end();
}

// A record formed in place: a local buffer, a heap one once it outgrows
// that; fields are written straight into it.
class record_buffer {
 public:
  record_buffer() = default;
  record_buffer(const record_buffer&) = delete;
  record_buffer& operator=(const record_buffer&) = delete;
  // Room for n more characters after the len in use. (Asked for before
  // every field: the check stays in line, the growth, rare, does not.)
  char* room(std::size_t n) {
    if (len + n > cap_) [[unlikely]]
      grow(n);
    return b_ + len;
  }
  char* data() { return b_; }
  std::string_view text() const { return {b_, len}; }
  std::size_t len = 0;

 private:
  [[gnu::noinline]] void grow(std::size_t n) {
    heap_.resize(std::max(len + n, 2 * cap_));
    if (b_ == local_) std::memcpy(heap_.data(), local_, len);
    b_ = heap_.data();
    cap_ = heap_.size();
  }
  char local_[1024];
  std::string heap_;
  char* b_ = local_;
  std::size_t cap_ = sizeof local_;
};

// The statement of a flat format whose items are scalars, each of the kind
// its descriptor takes, and no more of them than its data steps: the record
// built field after field at its end, the blanks of X and TR put in when
// something follows them, the steps stopping at the first data step left
// without an item. The text is the one the format's walk gives, handed to
// emit; false (nothing emitted) for any other statement, which the walk
// then runs.
template <class Emit>
bool flat_write(const parsed_format& pf, std::span<const out_item> items, Emit&& emit) {
  if (items.size() > static_cast<std::size_t>(pf.flat_data)) return false;
  // The record is formed in place and handed on once.
  record_buffer rb;
  std::size_t& len = rb.len;
  std::size_t skip = 0;
  char* b = rb.data();
  constexpr std::size_t limit = static_cast<std::size_t>(max_record_length);
  // Room for the pending blanks and n characters after them.
  const auto room = [&](std::size_t n) {
    rb.room(skip + n);
    b = rb.data();
  };
  const auto blanks = [&] {
    if (skip == 0) return;
    std::memset(b + len, ' ', skip);
    len += skip;
    skip = 0;
  };
  const auto put = [&](std::string_view f) {
    if (len + skip + f.size() > limit) return false;
    room(f.size());
    blanks();
    std::memcpy(b + len, f.data(), f.size());
    len += f.size();
    return true;
  };
  thread_local std::string fld;
  std::size_t k = 0;
  for (const flat_step& st : pf.steps) {
    if (st.code == op::X || st.code == op::TR) {
      skip += static_cast<std::size_t>(st.w);
      if (len + skip > limit) return false;
      continue;
    }
    if (st.code == op::lit) {
      if (!put(pf.nodes[static_cast<std::size_t>(st.node)].text)) return false;
      continue;
    }
    if (k == items.size()) break;
    const out_item::value& v = items[k++].get();
    const std::size_t kind = v.index();
    switch (st.code) {
      case op::I: {
        if (kind > 2) return false;
        if (kind == 2) {
          format_int(fld, false, std::get<2>(v).v, st.w, st.d, sign_mode::processor);
          break;
        }
        const long long i = kind == 0 ? std::get<0>(v) : std::get<1>(v);
        if (len + skip + short_int_max <= limit) {
          room(short_int_max);
          const std::size_t at = len;
          len += skip;
          const int n = short_int(b + len, i, st.w, st.d, sign_mode::processor);
          if (n >= 0) {
            if (skip > 0) std::memset(b + at, ' ', skip);
            skip = 0;
            len += static_cast<std::size_t>(n);
            continue;
          }
          len = at;
        }
        format_int(fld, i, st.w, st.d, sign_mode::processor);
        break;
      }
      case op::F:
      case op::E: {
        if (kind != 3 && kind != 4) return false;
        const double x = kind == 3 ? static_cast<double>(std::get<3>(v)) : std::get<4>(v);
        if (st.code == op::E) {
          if (!format_e(fld, x, st.w, st.d, st.e, 0, sign_mode::processor, eform::E, 'E')) return false;
          break;
        }
        if (std::isfinite(x) && len + skip + short_fixed_max <= limit) {
          room(short_fixed_max);
          const int n = short_fixed(b + len + skip, std::signbit(x), std::fabs(x), st.w, st.d, sign_mode::processor);
          if (n >= 0) {
            blanks();
            len += static_cast<std::size_t>(n);
            continue;
          }
        }
        format_f(fld, x, st.w, st.d, 0, sign_mode::processor);
        break;
      }
      default: {  // A
        if (kind != 8) return false;
        const std::string& t = std::get<8>(v);
        if (st.w < 0 || static_cast<std::size_t>(st.w) == t.size()) {
          if (!put(t)) return false;
          continue;
        }
        if (static_cast<std::size_t>(st.w) >= t.size()) {
          fld.assign(static_cast<std::size_t>(st.w) - t.size(), ' ');
          fld.append(t);
        } else {
          fld.assign(t, 0, static_cast<std::size_t>(st.w));
        }
        break;
      }
    }
    if (!put(fld)) return false;
  }
  emit(rb.text());
  return true;
}

// Runs an output statement into the sink; returns the iostat.
int run_write(std::string_view fmt, std::span<const out_item> items, record_sink& sink, std::string* msg,
              bool* no_advance, bool partial = false) {
  const parsed_format* pf = parsed_or_null(fmt, msg);
  if (!pf) return err_format;
  if (pf->list_directed) {
    out_cursor cur(items, false);
    list_write(cur, sink);
    return 0;
  }
  if (pf->flat && !partial && flat_write(*pf, items, [&](std::string_view r) {
        sink.begin().assign(r);
        sink.end();
      })) {
    if (no_advance) *no_advance = false;
    return 0;
  }
  out_cursor cur(items, true);
  out_engine eng(cur, sink, partial);
  int st = walk(*pf, eng);
  eng.finish();
  if (no_advance) *no_advance = eng.no_advance();
  if (st && msg) *msg = eng.message();
  return st;
}

thread_local std::vector<std::string> out_pool;

}  // namespace

namespace {
// Runs the statement into out_pool; the number of records it wrote there.
std::ptrdiff_t pooled_records(std::string_view fmt, std::span<const out_item> items, io_status* status) {
  record_sink sink{out_pool};
  std::string msg;
  int st = run_write(fmt, items, sink, &msg, nullptr);
  if (status) {
    status->iostat = st;
    status->message = st ? msg : std::string();
  }
  return static_cast<std::ptrdiff_t>(sink.n);
}
}  // namespace

std::vector<std::string> write_records(std::string_view fmt, std::span<const out_item> items, io_status* status) {
  const std::ptrdiff_t n = pooled_records(fmt, items, status);
  return std::vector<std::string>(out_pool.begin(), out_pool.begin() + n);
}

std::vector<std::string> write_records(std::string_view fmt, out_list items, io_status* status) {
  return write_records(fmt, std::span<const out_item>(items.begin(), items.size()), status);
}

namespace {

// The records of a statement handed to add one by one: a plain statement's
// record straight from its buffer, any other through the record pool.
template <class Add>
void add_records(std::string_view fmt, std::span<const out_item> items, io_status* status, Add&& add) {
  const parsed_format* pf = parsed_or_null(fmt);  // an error is reported below
  if (pf && pf->flat && flat_write(*pf, items, add)) {
    if (status) {
      status->iostat = 0;
      status->message.clear();
    }
    return;
  }
  const std::ptrdiff_t n = pooled_records(fmt, items, status);
  for (std::ptrdiff_t k = 0; k < n; ++k) add(std::string_view(out_pool[static_cast<std::size_t>(k)]));
}

// The field of x under Fw.d (w >= 1) at q, its w characters formed by the
// column writer (of D places, D < 0: any) or, for what it leaves, by
// format_f (whose Fw.d field has w characters too); returns the field's
// end. q has room for short_fixed_max characters (the column writer stores
// its blanks in one piece).
// (The rare field by format_f out of line: the fields' loops keep no
// registers for it.)
[[gnu::noinline]] void put_formatted_field(char* q, float x, int w, int d) {
  thread_local std::string field;
  format_f(field, x, w, d, 0, sign_mode::processor);
  std::memcpy(q, field.data(), field.size());
}
template <int D>
[[gnu::always_inline]] inline char* put_fixed_field(char* q, float x, const fixed_column& col, int w, int d) {
  if (!col.template put_as<D>(q, x)) [[unlikely]]
    put_formatted_field(q, x, w, d);
  return q + w;
}

// f(std::integral_constant<int, D>()) for the column's number of places D
// (the profile files' 0 to 6; D = -1 for any other, whose fields take the
// writer the column holds): a loop over a column's fields made for its
// places once.
template <class F>
decltype(auto) with_places(const fixed_column& col, F&& f) {
  switch (col.places()) {
    case 0: return f(std::integral_constant<int, 0>());
    case 1: return f(std::integral_constant<int, 1>());
    case 2: return f(std::integral_constant<int, 2>());
    case 3: return f(std::integral_constant<int, 3>());
    case 4: return f(std::integral_constant<int, 4>());
    case 5: return f(std::integral_constant<int, 5>());
    case 6: return f(std::integral_constant<int, 6>());
    default: return f(std::integral_constant<int, -1>());
  }
}

// The k > 0 fields of v under Fw.d, one blank between them (side by side
// unless Blank), at q; returns their end. Room for k * (w + 1) +
// short_fixed_max characters at q.
template <int D, bool Blank = true>
char* put_fixed_fields(char* q, const float* v, std::size_t k, const fixed_column& col, int w, int d) {
  q = put_fixed_field<D>(q, v[0], col, w, d);
  for (std::size_t i = 1; i < k; ++i) {
    if constexpr (Blank) *q++ = ' ';
    q = put_fixed_field<D>(q, v[i], col, w, d);
  }
  return q;
}

// Characters stored past a record's end while it is formed: the text is
// grown by them for the records' forming and cut back after.
constexpr std::size_t field_slack = short_fixed_max;

// The records of append_fixed_records handed to add one by one, each formed
// in place.
template <class Add>
void add_fixed_records(std::span<const float> v, int per_record, int w, int d, Add&& add) {
  // No item: the statement writes one empty record.
  if (v.empty()) {
    add(std::string_view());
    return;
  }
  record_buffer rb;
  const fixed_column col(w, d);
  const std::size_t per = static_cast<std::size_t>(per_record);
  with_places(col, [&](auto places) {
    for (std::size_t first = 0; first < v.size(); first += per) {
      const std::size_t k = std::min(v.size() - first, per);
      char* const b = rb.room(k * static_cast<std::size_t>(w + 1) + field_slack);
      rb.len = static_cast<std::size_t>(put_fixed_fields<places()>(b, v.data() + first, k, col, w, d) - b);
      add(rb.text());
      rb.len = 0;
    }
  });
}

// A record "(Fw0.d0,n(a,Fw.d))" of first, then sep and a field for each of
// the n values of v, and its newline, formed at once (w0, w >= 1: every field
// has its width): the record's length and its writing at q (room for the
// length and field_slack more), the fields after the first by the writer of
// D places.
struct separated_record {
  separated_record(int w0, int d0, std::string_view sep, int w, int d)
      : w0(w0), d0(d0), w(w), d(d), sep(sep), col0(w0, d0), col(w, d) {}
  std::size_t length(std::size_t n) const {
    return static_cast<std::size_t>(w0) + n * (sep.size() + static_cast<std::size_t>(w)) + 1;
  }
  template <int D>
  char* put(char* q, float first, const float* v, std::size_t n) const {
    q = put_fixed_field<-1>(q, first, col0, w0, d0);
    // (A one-character separator, the tab of the profile columns, stored
    // as such: a copy call for each field cost more than the store.)
    if (sep.size() == 1) {
      const char c = sep[0];
      for (std::size_t i = 0; i < n; ++i) {
        *q++ = c;
        q = put_fixed_field<D>(q, v[i], col, w, d);
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(q, sep.data(), sep.size());
        q = put_fixed_field<D>(q + sep.size(), v[i], col, w, d);
      }
    }
    *q++ = '\n';
    return q;
  }
  int w0, d0, w, d;
  std::string_view sep;
  fixed_column col0, col;
};

// The record of append_separated_fixed_record_text by the statement itself
// (F0.d fields, whose width follows the value).
void separated_record_by_statement(std::string& text, float first, int w0, int d0, std::string_view sep,
                                   std::span<const float> v, int w, int d) {
  const std::string f0 = "f" + std::to_string(w0) + "." + std::to_string(d0);
  const std::string f = "f" + std::to_string(w) + "." + std::to_string(d);
  std::vector<out_item> items{first};
  for (float x : v) {
    items.emplace_back(std::string(sep));
    items.emplace_back(x);
  }
  append_records_text(text, "(" + f0 + "," + std::to_string(std::max<std::size_t>(v.size(), 1)) + "(a," + f + "))",
                      items);
}

}  // namespace

void append_records(std::vector<std::string>& out, std::string_view fmt, std::span<const out_item> items,
                    io_status* status) {
  add_records(fmt, items, status, [&](std::string_view r) { out.emplace_back(r); });
}

void append_records(std::vector<std::string>& out, std::string_view fmt, out_list items, io_status* status) {
  append_records(out, fmt, std::span<const out_item>(items.begin(), items.size()), status);
}

void append_records_text(std::string& text, std::string_view fmt, std::span<const out_item> items,
                         io_status* status) {
  add_records(fmt, items, status, [&](std::string_view r) {
    text.append(r);
    text.push_back('\n');
  });
}

void append_records_text(std::string& text, std::string_view fmt, out_list items, io_status* status) {
  append_records_text(text, fmt, std::span<const out_item>(items.begin(), items.size()), status);
}

void append_fixed_records(std::vector<std::string>& out, std::span<const float> v, int per_record, int w, int d) {
  add_fixed_records(v, per_record, w, d, [&](std::string_view r) { out.emplace_back(r); });
}

namespace {
// The records of append_fixed_records_text (a blank between the fields
// when Blank, else side by side) formed straight into the text, grown once
// for them: every field takes w columns, then a blank or the newline.
template <bool Blank>
void fixed_records_into(std::string& text, std::span<const float> v, int per_record, int w, int d) {
  if (v.empty()) {
    text.push_back('\n');
    return;
  }
  const fixed_column col(w, d);
  const std::size_t per = static_cast<std::size_t>(per_record), start = text.size();
  const std::size_t records = (v.size() + per - 1) / per;
  const std::size_t total = v.size() * static_cast<std::size_t>(w) + (Blank ? v.size() : records);
  text.resize(start + total + field_slack);
  char* q = text.data() + start;
  with_places(col, [&](auto places) {
    for (std::size_t first = 0; first < v.size(); first += per) {
      const std::size_t k = std::min(v.size() - first, per);
      q = put_fixed_fields<places(), Blank>(q, v.data() + first, k, col, w, d);
      *q++ = '\n';
    }
  });
  text.resize(start + total);
}
}  // namespace

void append_fixed_records_text(std::string& text, std::span<const float> v, int per_record, int w, int d) {
  fixed_records_into<true>(text, v, per_record, w, d);
}

void append_adjacent_fixed_records_text(std::string& text, std::span<const float> v, int per_record, int w, int d) {
  fixed_records_into<false>(text, v, per_record, w, d);
}

void append_int_records_text(std::string& text, std::span<const int> v, int per_record, int w) {
  if (v.empty()) {
    text.push_back('\n');
    return;
  }
  // Every Iw field (w >= 1) takes w columns: the records formed straight
  // into the text, grown once for them.
  const std::size_t per = static_cast<std::size_t>(per_record), start = text.size();
  const std::size_t records = (v.size() + per - 1) / per;
  const std::size_t total = v.size() * static_cast<std::size_t>(w) + records;
  text.resize(start + total);
  char* q = text.data() + start;
  thread_local std::string field;
  for (std::size_t first = 0; first < v.size(); first += per) {
    const std::size_t last = std::min(v.size(), first + per);
    for (std::size_t i = first; i < last; ++i) {
      if (short_int(q, v[i], w, -1, sign_mode::processor) < 0) {
        format_int(field, static_cast<long long>(v[i]), w, -1, sign_mode::processor);
        std::memcpy(q, field.data(), field.size());
      }
      q += w;
    }
    *q++ = '\n';
  }
}

void append_separated_fixed_record_text(std::string& text, float first, int w0, int d0, std::string_view sep,
                                        std::span<const float> v, int w, int d) {
  if (w0 <= 0 || w <= 0) {
    separated_record_by_statement(text, first, w0, d0, sep, v, w, d);
    return;
  }
  const separated_record rec(w0, d0, sep, w, d);
  const std::size_t start = text.size(), len = rec.length(v.size());
  text.resize(start + len + field_slack);
  rec.put<-1>(text.data() + start, first, v.data(), v.size());
  text.resize(start + len);
}

void append_separated_fixed_records_text(std::string& text, std::span<const float> rows, std::size_t per_row,
                                         int w0, int d0, std::string_view sep, int w, int d) {
  if (per_row == 0) return;
  const std::size_t n = rows.size() / per_row;
  if (w0 <= 0 || w <= 0) {
    for (std::size_t r = 0; r < n; ++r)
      separated_record_by_statement(text, rows[r * per_row], w0, d0, sep, rows.subspan(r * per_row + 1, per_row - 1),
                                    w, d);
    return;
  }
  // The records formed straight into the text, grown once for them.
  const separated_record rec(w0, d0, sep, w, d);
  const std::size_t start = text.size(), total = n * rec.length(per_row - 1);
  text.resize(start + total + field_slack);
  char* q = text.data() + start;
  with_places(rec.col, [&](auto places) {
    for (std::size_t r = 0; r < n; ++r)
      q = rec.put<places()>(q, rows[r * per_row], rows.data() + r * per_row + 1, per_row - 1);
  });
  text.resize(start + total);
}

struct plain_record::impl {
  struct field {
    op code;  // I, F or lit
    std::size_t at;  // its first column
    int w, d;
    int item;  // the field's place among those of its kind (lit: its node)
  };
  std::string fmt;
  std::vector<field> fields;
  std::vector<fixed_column> cols;  // one for each F field, in their order
  std::vector<std::string> texts;  // the literals
  std::size_t length = 0;
  int ints = 0, reals = 0;
};

plain_record::plain_record(std::string_view fmt) {
  auto p = std::make_shared<impl>();
  p->fmt = std::string(fmt);
  const auto refuse = [&] { throw std::invalid_argument("not a plain record: format " + std::string(fmt)); };
  const parsed_format* pf = nullptr;
  try {
    pf = &parsed(fmt);
  } catch (const format_error&) {
    refuse();
  }
  if (pf->list_directed || !pf->flat) refuse();
  // Blanks of X and TR are written only where something follows them.
  std::size_t pos = 0;
  for (const flat_step& st : pf->steps) {
    switch (st.code) {
      case op::X:
      case op::TR:
        pos += static_cast<std::size_t>(st.w);
        continue;
      case op::lit:
        p->fields.push_back({op::lit, pos, 0, 0, static_cast<int>(p->texts.size())});
        p->texts.emplace_back(pf->nodes[static_cast<std::size_t>(st.node)].text);
        pos += p->texts.back().size();
        break;
      case op::I:
        if (st.w < 1 || st.w > short_int_max) refuse();
        p->fields.push_back({op::I, pos, st.w, st.d, p->ints++});
        pos += static_cast<std::size_t>(st.w);
        break;
      case op::F:
        if (st.w < 1 || st.w > short_fixed_max || st.d < 0) refuse();
        p->fields.push_back({op::F, pos, st.w, st.d, p->reals++});
        p->cols.emplace_back(st.w, st.d);
        pos += static_cast<std::size_t>(st.w);
        break;
      default:
        refuse();
    }
    p->length = pos;
  }
  if (p->length > static_cast<std::size_t>(max_record_length)) refuse();
  p_ = std::move(p);
}

const std::string& plain_record::format() const { return p_->fmt; }

void plain_record::form(std::string& rec, std::span<const int> ints, std::span<const float> reals) const {
  const impl& p = *p_;
  if (ints.size() != static_cast<std::size_t>(p.ints) || reals.size() != static_cast<std::size_t>(p.reals))
    throw std::invalid_argument("values not those of the fields: format " + p.fmt);
  // Blanks first; the fields, left to right, over them (a field's writer
  // may store blanks past its end, into the columns the next one takes).
  rec.assign(p.length + field_slack, ' ');
  char* const b = rec.data();
  thread_local std::string fld;
  for (const impl::field& f : p.fields) {
    char* const q = b + f.at;
    if (f.code == op::F) {
      const float x = reals[static_cast<std::size_t>(f.item)];
      if (!p.cols[static_cast<std::size_t>(f.item)].put(q, x)) put_formatted_field(q, x, f.w, f.d);
    } else if (f.code == op::I) {
      const int v = ints[static_cast<std::size_t>(f.item)];
      if (short_int(q, v, f.w, f.d, sign_mode::processor) < 0) {
        format_int(fld, static_cast<long long>(v), f.w, f.d, sign_mode::processor);
        std::memcpy(q, fld.data(), fld.size());
      }
    } else {
      const std::string& s = p.texts[static_cast<std::size_t>(f.item)];
      std::memcpy(q, s.data(), s.size());
    }
  }
  rec.resize(p.length);
}

std::string write(std::string_view fmt, std::span<const out_item> items) {
  record_sink sink{out_pool};
  std::string msg;
  int st = run_write(fmt, items, sink, &msg, nullptr);
  if (st) throw std::invalid_argument(msg + " (format " + std::string(fmt) + ")");
  std::string r;
  for (std::size_t k = 0; k < sink.n; ++k) {
    if (k) r.push_back('\n');
    r += out_pool[k];
  }
  return r;
}

std::string write(std::string_view fmt, out_list items) {
  return write(fmt, std::span<const out_item>(items.begin(), items.size()));
}

namespace {
int unit_write(int unit, std::string_view fmt, std::span<const out_item> items, bool partial) {
  // A statement of a flat format writes its one record straight to the
  // unit, without a copy in the pool.
  if (!partial) {
    const parsed_format* pf = parsed_or_null(fmt);
    if (!pf) return err_format;
    int r = 0;
    if (pf->flat && flat_write(*pf, items, [&](std::string_view rec) { r = units::write_record(unit, rec); }))
      return r;
  }
  record_sink sink{out_pool};
  bool no_adv = false;
  int st = run_write(fmt, items, sink, nullptr, &no_adv, partial);
  if (st) return st;
  for (std::size_t k = 0; k < sink.n; ++k) {
    const bool last = k + 1 == sink.n;
    int r = (last && (partial || no_adv)) ? units::write_partial(unit, out_pool[k])
                                          : units::write_record(unit, out_pool[k]);
    if (r) return r;
  }
  return 0;
}
}  // namespace

int write_unit(int unit, std::string_view fmt, out_list items) {
  return unit_write(unit, fmt, std::span<const out_item>(items.begin(), items.size()), false);
}
int write_unit(int unit, std::string_view fmt, std::span<const out_item> items) {
  return unit_write(unit, fmt, items, false);
}
int write_unit_partial(int unit, std::string_view fmt, out_list items) {
  return unit_write(unit, fmt, std::span<const out_item>(items.begin(), items.size()), true);
}

// ------------------------------------------------------------------ input

namespace {

struct target {
  kind k = kind::i4;
  void* p = nullptr;
  int len = -1;  // declared length of a text, -1 none
};

// Walks an input list as out_cursor walks an output list.
class in_cursor : public list_walk<in_item> {
 public:
  using list_walk::list_walk;

  target next() {
    const in_item& it = items_[i_];
    target t = element(it.get(), j_);
    t.len = it.text_length();
    ++number_;
    if ((t.k == kind::c4 || t.k == kind::c8) && split_) {
      const bool single = t.k == kind::c4;
      t.k = single ? kind::r4 : kind::r8;
      if (part_ == 1) t.p = single ? static_cast<void*>(static_cast<float*>(t.p) + 1)
                                   : static_cast<void*>(static_cast<double*>(t.p) + 1);
      if (part_ == 0) {
        part_ = 1;
        return t;
      }
      part_ = 0;
    }
    ++j_;
    return t;
  }

 private:
  static target element(const in_item::target& v, std::size_t j) {
    target t;
    switch (v.index()) {
      case 0: t = {kind::i4, std::get<0>(v)}; break;
      case 1: t = {kind::i8, std::get<1>(v)}; break;
      case 2: t = {kind::r4, std::get<2>(v)}; break;
      case 3: t = {kind::r8, std::get<3>(v)}; break;
      case 4: t = {kind::c4, std::get<4>(v)}; break;
      case 5: t = {kind::c8, std::get<5>(v)}; break;
      case 6: t = {kind::lg, std::get<6>(v)}; break;
      case 7: t = {kind::ch, std::get<7>(v)}; break;
      case 8: t = {kind::i4, &std::get<8>(v)[j]}; break;
      case 9: t = {kind::r4, &std::get<9>(v)[j]}; break;
      case 10: t = {kind::r8, &std::get<10>(v)[j]}; break;
      case 11: t = {kind::c4, &std::get<11>(v)[j]}; break;
      case 12: t = {kind::c8, &std::get<12>(v)[j]}; break;
      case 13: t = {kind::ch, &std::get<13>(v)[j]}; break;
    }
    return t;
  }
};

// Where input records come from: one record, a sequence of records, or a
// unit of the unit table.
class in_source {
 public:
  explicit in_source(std::string_view one) : mode_(one_record), one_(one) {}
  explicit in_source(std::span<const std::string> recs) : mode_(sequence), recs_(recs) {}
  explicit in_source(int unit) : mode_(unit_file), unit_(unit) {}

  // The next record; 0, -1 at the end, or a positive error.
  int next(std::string_view& rec) {
    switch (mode_) {
      case one_record:
        if (used_ > 0) return err_end;
        rec = one_;
        break;
      case sequence:
        if (used_ >= recs_.size()) return err_end;
        rec = recs_[used_];
        break;
      case unit_file: {
        int st = units::read_record(unit_, buf_);
        if (st) return st;
        if (buf_.size() > static_cast<std::size_t>(max_record_length)) return err_read_value;
        rec = buf_;
        break;
      }
    }
    ++used_;
    return 0;
  }
  int used() const { return static_cast<int>(used_); }
  // A file (a unit or a sequence of its records) rather than one text.
  bool is_file() const { return mode_ != one_record; }

 private:
  enum mode_t { one_record, sequence, unit_file } mode_;
  std::string_view one_;
  std::span<const std::string> recs_;
  int unit_ = 0;
  std::string buf_;
  std::size_t used_ = 0;
};

std::string_view rtrim_view(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Integer field; 0, or an error number with the message.
int read_integer(std::string_view f, bool blank_zero, bool eight, long long& v, std::string& msg) {
  std::size_t p = 0;
  while (p < f.size() && is_blank(f[p])) ++p;
  v = 0;
  if (p == f.size()) return 0;
  bool neg = false;
  if (f[p] == '-' || f[p] == '+') {
    neg = f[p] == '-';
    if (++p == f.size()) {
      msg = "Bad value during integer read";
      return err_read_value;
    }
  }
  const unsigned long long maxv =
      (eight ? 9223372036854775807ULL : 2147483647ULL) + (neg ? 1ULL : 0ULL);
  unsigned long long u = 0;
  bool any = false;
  for (; p < f.size(); ++p) {
    char c = f[p];
    if (is_blank(c)) {
      if (!blank_zero) continue;
      c = '0';
    }
    any = true;
    if (c < '0' || c > '9') {
      msg = "Bad value during integer read";
      return err_read_value;
    }
    u = u * 10 + static_cast<unsigned>(c - '0');
    if (u > maxv) {
      msg = "Value overflowed during integer read";
      return err_read_overflow;
    }
  }
  if (!any) {  // a sign without digits
    msg = "Bad value during integer read";
    return err_read_value;
  }
  v = neg ? static_cast<long long>(0ULL - u) : static_cast<long long>(u);
  return 0;
}

// A decimal number given as a digit string and a power of ten, converted
// with correct rounding to the item's precision.
template <class T>
T decimal_value(bool neg, std::string_view digits, long long exp10) {
  std::size_t a = 0;
  while (a < digits.size() && digits[a] == '0') ++a;
  digits.remove_prefix(a);
  if (digits.empty()) return neg ? -T(0) : T(0);
  // Few digits and a small power of ten: the digits as an integer and the
  // power are both exact in T, so one multiplication or division, rounded
  // once, gives the correctly rounded value (the same as the full
  // conversion below), at a fraction of its cost.
  if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    constexpr std::size_t max_digits = std::is_same_v<T, float> ? 7 : 15;   // below 2^24, 2^53
    constexpr long long max_power = std::is_same_v<T, float> ? 10 : 22;     // 10^k exact in T
    if (digits.size() <= max_digits && exp10 >= -max_power && exp10 <= max_power) {
      static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      long long m = 0;
      for (char c : digits) m = m * 10 + (c - '0');
      const T mv = static_cast<T>(m), pw = static_cast<T>(powers[exp10 < 0 ? -exp10 : exp10]);
      const T v = exp10 < 0 ? mv / pw : mv * pw;
      return neg ? -v : v;
    }
  }
  if constexpr (std::is_same_v<T, float>) {
    // Up to 15 digits: formed in double as above, then rounded to float.
    float v;
    if (digits.size() <= 15 && exp10 >= -22 && exp10 <= 22) {
      unsigned long long m = 0;
      for (char c : digits) m = m * 10 + static_cast<unsigned>(c - '0');
      if (detail::decimal_to_float(m, static_cast<int>(exp10), v)) return neg ? -v : v;
    }
  }
  if (exp10 > 100000) exp10 = 100000;
  if (exp10 < -100000) exp10 = -100000;
  char buf[512];
  std::string big;
  char* b = buf;
  char* e;
  if (digits.size() + 16 > sizeof buf) {
    big.resize(digits.size() + 16);
    b = big.data();
  }
  e = b;
  std::memcpy(e, digits.data(), digits.size());
  e += digits.size();
  *e++ = 'e';
  e = std::to_chars(e, e + 12, exp10).ptr;
  T v{};
  auto r = std::from_chars(b, e, v);
  if (r.ec == std::errc::result_out_of_range) {
    v = (static_cast<long long>(digits.size()) + exp10 > 0) ? std::numeric_limits<T>::infinity() : T(0);
  }
  return neg ? -v : v;
}

// Real field under F, E, D or G input: implied decimals (d) when the field
// has no point, the scale factor when it has no exponent, blanks ignored or
// taken as zeros. Accepts "Inf", "Infinity" and "NaN".
template <class T>
int read_real(std::string_view f, int d, int scale, bool blank_zero, T& out, std::string& msg) {
  auto bad = [&] {
    msg = "Bad value during floating point read";
    return err_read_value;
  };
  std::size_t p = 0, n = f.size();
  while (p < n && is_blank(f[p])) ++p;
  if (p == n) {
    out = T(0);
    return 0;
  }
  bool neg = false;
  if (f[p] == '-' || f[p] == '+') {
    neg = f[p] == '-';
    ++p;
    while (p < n && is_blank(f[p])) ++p;
    if (p == n) {  // a sign alone reads as zero
      out = T(0);
      return 0;
    }
  }
  const char c0 = lower(f[p]);
  if (c0 == 'i' || c0 == 'n') {
    std::string_view rest = rtrim_view(f.substr(p));
    std::string low;
    for (char c : rest) low.push_back(lower(c));
    if (low == "inf" || low == "infinity") {
      out = neg ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
      return 0;
    }
    if (low == "nan" || (low.size() > 4 && low.compare(0, 4, "nan(") == 0 && low.back() == ')')) {
      out = std::numeric_limits<T>::quiet_NaN();
      return 0;
    }
    return bad();
  }
  char digs[400];
  std::string big;
  std::size_t nd = 0;
  auto push = [&](char c) {
    if (nd < sizeof digs) digs[nd++] = c;
    else big.push_back(c);
  };
  long long after_point = 0;
  bool seen_point = false, seen_exp = false;
  long long ex = 0;
  for (; p < n; ++p) {
    char c = f[p];
    if (c == '.') {
      if (seen_point) return bad();
      seen_point = true;
      continue;
    }
    if (is_blank(c)) {
      if (!blank_zero) continue;
      c = '0';
    }
    if (c >= '0' && c <= '9') {
      push(c);
      if (seen_point) ++after_point;
      continue;
    }
    const char lc = lower(c);
    if (lc == 'e' || lc == 'd' || lc == 'q' || c == '+' || c == '-') {
      seen_exp = true;
      if (lc == 'e' || lc == 'd' || lc == 'q') ++p;
      break;
    }
    return bad();
  }
  if (seen_exp) {
    while (p < n && is_blank(f[p])) ++p;
    bool eneg = false;
    if (p < n && (f[p] == '+' || f[p] == '-')) {
      eneg = f[p] == '-';
      ++p;
    }
    bool any = false;
    for (; p < n; ++p) {
      char c = f[p];
      if (is_blank(c)) {
        if (!blank_zero) continue;
        c = '0';
      }
      if (c < '0' || c > '9') return bad();
      if (ex < 1000000) ex = ex * 10 + (c - '0');
      any = true;
    }
    if (!any) return bad();
    if (eneg) ex = -ex;
  }
  long long exp10 = ex - after_point;
  if (!seen_point) exp10 -= d;
  if (!seen_exp) exp10 -= scale;
  std::string_view ds;
  if (big.empty()) {
    ds = std::string_view(digs, nd);
  } else {
    big.insert(0, digs, nd);
    ds = big;
  }
  out = decimal_value<T>(neg, ds, exp10);
  return 0;
}

int read_logical(std::string_view f, bool& v, std::string& msg) {
  std::size_t p = 0;
  while (p < f.size() && is_blank(f[p])) ++p;
  if (p < f.size() && f[p] == '.') ++p;
  if (p < f.size()) {
    const char c = lower(f[p]);
    if (c == 't' || c == 'f') {
      v = c == 't';
      return 0;
    }
  }
  msg = "Bad value on logical read";
  return err_read_value;
}

// Stores a text read into an item of declared length len (-1: none),
// without trailing blanks.
void store_text(std::string& dst, std::string_view src, int len) {
  if (len >= 0 && src.size() > static_cast<std::size_t>(len)) src = src.substr(0, static_cast<std::size_t>(len));
  dst.assign(rtrim_view(src));
}

class in_engine {
 public:
  in_engine(in_cursor& cur, in_source& src) : cur_(cur), src_(src) {}

  int start() {
    int st = src_.next(rec_);
    if (st) return fail(st, st < 0 ? "End of file" : "Error reading a record");
    return 0;
  }

  bool more() { return cur_.more(); }

  int fail(int code, std::string msg) {
    iostat_ = code;
    message_ = std::move(msg);
    return code;
  }

  // A '/' (or a format reversion) leaves the record; the next one is taken
  // when a field needs it, or at the end of the statement for a file, so that
  // a final '/' on the last record of a single-record text is no error.
  int next_record() {
    ++skip_;
    pos_ = 0;
    rec_ = std::string_view();
    return 0;
  }

  int take_records() {
    for (; skip_ > 0; --skip_) {
      int st = src_.next(rec_);
      if (st) {
        skip_ = 0;
        return fail(st, st < 0 ? "End of file" : "Error reading a record");
      }
    }
    return 0;
  }

  // Ends the statement: a file is positioned after the records '/' moved to.
  int finish() { return src_.is_file() ? take_records() : 0; }

  int control(const node& n) {
    switch (n.code) {
      case op::X:
      case op::TR: pos_ += static_cast<std::size_t>(n.w); break;
      case op::TL: pos_ = pos_ > static_cast<std::size_t>(n.w) ? pos_ - static_cast<std::size_t>(n.w) : 0; break;
      case op::T: pos_ = static_cast<std::size_t>(n.w - 1); break;
      case op::slash: return next_record();
      case op::P: scale_ = n.w; break;
      case op::BN: blank_zero_ = false; break;
      case op::BZ: blank_zero_ = true; break;
      case op::lit: return fail(err_format, "Constant string in input format");
      default: break;
    }
    return 0;
  }

  int data(const node& n) {
    if (skip_ > 0)
      if (int st = take_records()) return st;
    const target t = cur_.next();
    const bool integer = t.k == kind::i4 || t.k == kind::i8;
    const bool real = t.k == kind::r4 || t.k == kind::r8;
    op code = n.code;
    if (code == op::G) {
      code = integer ? op::I : real ? op::F : t.k == kind::lg ? op::L : op::A;
      if (n.w == 0) return fail(err_format, "Positive width required in format");
    }
    switch (code) {
      case op::I: {
        if (!integer) return fail(err_item_type, item_type_message("INTEGER", cur_.number(), t.k));
        long long v;
        int st = read_integer(field(n.w), blank_zero_, t.k == kind::i8, v, message_);
        if (st) return fail(st, message_);
        if (t.k == kind::i8) *static_cast<long long*>(t.p) = v;
        else *static_cast<int*>(t.p) = static_cast<int>(v);
        return 0;
      }
      case op::B:
      case op::O:
      case op::Z: {
        if (!integer) return fail(err_item_type, item_type_message("INTEGER", cur_.number(), t.k));
        const int base = code == op::B ? 2 : code == op::O ? 8 : 16;
        std::string_view f = field(n.w);
        unsigned long long u = 0;
        for (char c : f) {
          if (is_blank(c)) {
            if (!blank_zero_) continue;
            c = '0';
          }
          int dv = (c >= '0' && c <= '9') ? c - '0' : (lower(c) >= 'a' && lower(c) <= 'f') ? lower(c) - 'a' + 10 : 99;
          if (dv >= base) return fail(err_read_value, "Bad value during integer read");
          u = u * static_cast<unsigned>(base) + static_cast<unsigned>(dv);
        }
        if (t.k == kind::i8) *static_cast<long long*>(t.p) = static_cast<long long>(u);
        else *static_cast<int*>(t.p) = static_cast<int>(static_cast<unsigned>(u));
        return 0;
      }
      case op::F:
      case op::E:
      case op::EN:
      case op::ES:
      case op::D: {
        if (!real) return fail(err_item_type, item_type_message("REAL", cur_.number(), t.k));
        std::string_view f = field(n.w);
        const int d = n.d < 0 ? 0 : n.d;
        int st = t.k == kind::r4 ? read_real(f, d, scale_, blank_zero_, *static_cast<float*>(t.p), message_)
                                 : read_real(f, d, scale_, blank_zero_, *static_cast<double*>(t.p), message_);
        if (st) return fail(st, message_);
        return 0;
      }
      case op::L: {
        if (t.k != kind::lg) return fail(err_item_type, item_type_message("LOGICAL", cur_.number(), t.k));
        bool v = false;
        int st = read_logical(field(n.w), v, message_);
        if (st) return fail(st, message_);
        *static_cast<bool*>(t.p) = v;
        return 0;
      }
      case op::A: {
        if (t.k != kind::ch) return fail(err_item_type, item_type_message("CHARACTER", cur_.number(), t.k));
        int w = n.w;
        if (w < 0) w = t.len >= 0 ? t.len : (pos_ < rec_.size() ? static_cast<int>(rec_.size() - pos_) : 0);
        std::string_view f = field(w);
        // Aw wider than the declared length keeps the rightmost characters.
        if (t.len >= 0 && f.size() > static_cast<std::size_t>(t.len)) f = f.substr(f.size() - static_cast<std::size_t>(t.len));
        store_text(*static_cast<std::string*>(t.p), f, t.len);
        return 0;
      }
      default: return 0;
    }
  }

  int iostat() const { return iostat_; }
  const std::string& message() const { return message_; }

 private:
  in_cursor& cur_;
  in_source& src_;
  std::string_view rec_;
  std::size_t pos_ = 0;
  int skip_ = 0;  // records to move on before the next field
  bool blank_zero_ = false;
  int scale_ = 0;
  int iostat_ = 0;
  std::string message_;

  // The next w characters of the record; a field that runs past the end of
  // the record holds only the characters the record has (the padding is
  // neither read as zeros under BZ nor kept as text under A).
  std::string_view field(int w) {
    const std::size_t uw = static_cast<std::size_t>(w < 0 ? 0 : w);
    const std::size_t at = pos_;
    pos_ += uw;
    if (at >= rec_.size()) return {};
    return rec_.substr(at, std::min(uw, rec_.size() - at));
  }
};

// List-directed input: values separated by blanks, commas or record ends;
// "r*v" repeats, "r*" and empty values between commas leave items unchanged,
// '/' ends the list.
class list_reader {
 public:
  list_reader(in_cursor& cur, in_source& src) : cur_(cur), src_(src) {}

  int run() {
    int st = src_.next(rec_);
    if (st) return fail(st, st < 0 ? "End of file" : "Error reading a record");
    while (cur_.more()) {
      if (rep_left_ == 0) {
        st = scan();
        if (st == slash_seen) return 0;
        if (st) return st;
      }
      --rep_left_;
      const target t = cur_.next();
      if (rep_null_) continue;
      st = assign(t);
      if (st) return st;
    }
    return 0;
  }

  const std::string& message() const { return message_; }

 private:
  static constexpr int slash_seen = -1000;
  in_cursor& cur_;
  in_source& src_;
  std::string_view rec_;
  std::size_t pos_ = 0;
  enum { at_start, after_value, after_comma } prev_ = at_start;
  int rep_left_ = 0;
  bool rep_null_ = false;
  bool quoted_ = false;
  std::string tok_;
  std::string message_;

  int fail(int code, std::string msg) {
    message_ = std::move(msg);
    return code;
  }

  static bool separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

  // Scans the next value (or null, or '/') into tok_ / rep_left_ / rep_null_.
  int scan() {
    for (;;) {
      while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
      if (pos_ >= rec_.size()) {
        int st = src_.next(rec_);
        pos_ = 0;
        if (st) return fail(st, st < 0 ? "End of file" : "Error reading a record");
        continue;
      }
      const char c = rec_[pos_];
      if (c == ',') {
        ++pos_;
        if (prev_ == after_value) {
          prev_ = after_comma;
          continue;
        }
        prev_ = after_comma;
        rep_left_ = 1;
        rep_null_ = true;
        return 0;
      }
      if (c == '/') return slash_seen;
      break;
    }
    prev_ = after_value;
    rep_left_ = 1;
    rep_null_ = false;
    // A repeat count "r*".
    std::size_t q = pos_;
    while (q < rec_.size() && rec_[q] >= '0' && rec_[q] <= '9') ++q;
    if (q > pos_ && q < rec_.size() && rec_[q] == '*') {
      long r = 0;
      for (std::size_t k = pos_; k < q; ++k) r = std::min(r * 10 + (rec_[k] - '0'), 100000000L);
      if (r == 0) return fail(err_read_value, "Zero repeat count in item " + std::to_string(cur_.number() + 1) +
                                                  " of list input");
      rep_left_ = static_cast<int>(r);
      pos_ = q + 1;
      if (pos_ >= rec_.size() || separator(rec_[pos_])) {
        rep_null_ = true;
        return 0;
      }
    }
    return token();
  }

  int token() {
    tok_.clear();
    quoted_ = false;
    const char c = rec_[pos_];
    if (c == '\'' || c == '"') {
      quoted_ = true;
      ++pos_;
      for (;;) {
        if (pos_ >= rec_.size()) {  // a quoted text may go on in the next record
          int st = src_.next(rec_);
          pos_ = 0;
          if (st) return fail(st, st < 0 ? "End of file" : "Error reading a record");
          continue;
        }
        const char ch = rec_[pos_++];
        if (ch == c) {
          if (pos_ < rec_.size() && rec_[pos_] == c) {
            tok_.push_back(c);
            ++pos_;
            continue;
          }
          break;
        }
        tok_.push_back(ch);
      }
      // A quoted value ends at a separator or at the end of the record.
      if (pos_ < rec_.size() && !separator(rec_[pos_]))
        return fail(err_read_value, "Text after the closing quote in item " + std::to_string(cur_.number() + 1) +
                                        " of list input");
      return 0;
    }
    if (c == '(') {
      std::size_t e = rec_.find(')', pos_);
      if (e == std::string_view::npos) e = rec_.size() - 1;
      tok_.assign(rec_.substr(pos_, e - pos_ + 1));
      pos_ = e + 1;
      return 0;
    }
    std::size_t e = pos_;
    while (e < rec_.size() && !separator(rec_[e])) ++e;
    tok_.assign(rec_.substr(pos_, e - pos_));
    pos_ = e;
    return 0;
  }

  std::string item_msg(const char* what) const {
    return std::string(what) + " for item " + std::to_string(cur_.number()) + " in list input";
  }

  // A value of list input has digits before its exponent: a lone "." or
  // sign, "--1" or "e5" is no number (a formatted field may be blank or a
  // lone sign, a value may not). Inf and NaN are left to read_real.
  static bool has_mantissa_digit(std::string_view s) {
    std::size_t p = 0;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    if (p < s.size() && (lower(s[p]) == 'i' || lower(s[p]) == 'n')) return true;
    bool any = false;
    for (; p < s.size() && ((s[p] >= '0' && s[p] <= '9') || s[p] == '.'); ++p) any = any || s[p] != '.';
    return any;
  }

  template <class T>
  int real_token(std::string_view s, T& v) {
    std::string m;
    if (!has_mantissa_digit(s) || read_real(s, 0, 0, false, v, m) != 0 || s.find(' ') != std::string_view::npos)
      return fail(err_read_value, "Bad real number in item " + std::to_string(cur_.number()) + " of list input");
    return 0;
  }

  int assign(const target& t) {
    const std::string_view s = tok_;
    switch (t.k) {
      case kind::i4:
      case kind::i8: {
        long long v = 0;
        std::string m;
        bool ok = !quoted_ && !s.empty() && s.find_first_not_of("+-0123456789") == std::string_view::npos;
        int st = ok ? read_integer(s, false, t.k == kind::i8, v, m) : err_read_value;
        if (st == err_read_overflow)
          return fail(st, "Integer overflow while reading item " + std::to_string(cur_.number()));
        if (st) return fail(err_read_value, item_msg("Bad integer"));
        if (t.k == kind::i8) *static_cast<long long*>(t.p) = v;
        else *static_cast<int*>(t.p) = static_cast<int>(v);
        return 0;
      }
      case kind::r4:
        if (quoted_) return fail(err_read_value, item_msg("Bad real number"));
        return real_token(s, *static_cast<float*>(t.p));
      case kind::r8:
        if (quoted_) return fail(err_read_value, item_msg("Bad real number"));
        return real_token(s, *static_cast<double*>(t.p));
      case kind::c4:
      case kind::c8: {
        std::size_t comma = s.find(',');
        if (quoted_ || s.size() < 5 || s.front() != '(' || s.back() != ')' || comma == std::string_view::npos)
          return fail(err_read_value, item_msg("Bad complex value"));
        auto trim = [](std::string_view x) {
          while (!x.empty() && is_blank(x.front())) x.remove_prefix(1);
          return rtrim_view(x);
        };
        std::string_view a = trim(s.substr(1, comma - 1)), b = trim(s.substr(comma + 1, s.size() - comma - 2));
        if (t.k == kind::c4) {
          float re, im;
          if (int st = real_token(a, re)) return st;
          if (int st = real_token(b, im)) return st;
          *static_cast<std::complex<float>*>(t.p) = {re, im};
        } else {
          double re, im;
          if (int st = real_token(a, re)) return st;
          if (int st = real_token(b, im)) return st;
          *static_cast<std::complex<double>*>(t.p) = {re, im};
        }
        return 0;
      }
      case kind::lg: {
        std::size_t p = 0;
        if (!quoted_ && p < s.size() && s[p] == '.') ++p;
        const char c = p < s.size() ? lower(s[p]) : '\0';
        if (quoted_ || (c != 't' && c != 'f'))
          return fail(err_read_value, "Bad logical value for item " + std::to_string(cur_.number()) +
                                          " in list input");
        *static_cast<bool*>(t.p) = c == 't';
        return 0;
      }
      case kind::ch:
        store_text(*static_cast<std::string*>(t.p), s, t.len);
        return 0;
    }
    return 0;
  }
};

io_status run_read(std::string_view fmt, std::span<const in_item> items, in_source& src) {
  io_status st;
  const parsed_format* pf = parsed_or_null(fmt, &st.message);
  if (!pf) {
    st.iostat = err_format;
    return st;
  }
  if (pf->list_directed) {
    in_cursor cur(items, false);
    list_reader lr(cur, src);
    st.iostat = lr.run();
    if (st.iostat) st.message = lr.message();
    return st;
  }
  in_cursor cur(items, true);
  in_engine eng(cur, src);
  st.iostat = eng.start();
  if (st.iostat == 0) st.iostat = walk(*pf, eng);
  if (st.iostat == 0) st.iostat = eng.finish();
  if (st.iostat) st.message = eng.message();
  return st;
}

}  // namespace

namespace {

// A field of blanks, an optional sign and 1 to 9 digits that end it (no
// overflow): its value, as read_integer gives it, into v; false, v
// untouched, for any other field.
[[gnu::always_inline]] inline bool plain_int_field(std::string_view f, int& v) {
  std::size_t p = 0;
  const std::size_t n = f.size();
  while (p < n && f[p] == ' ') ++p;
  bool neg = false;
  if (p < n && (f[p] == '-' || f[p] == '+')) neg = f[p++] == '-';
  const std::size_t first = p;
  unsigned m = 0;
  for (unsigned c; p < n && (c = static_cast<unsigned char>(f[p]) - unsigned{'0'}) < 10; ++p) m = m * 10 + c;
  if (p == n && p > first && p - first <= 9) {
    v = neg ? -static_cast<int>(m) : static_cast<int>(m);
    return true;
  }
  return false;
}

}  // namespace

int read_int_field(std::string_view f, int& v) {
  // Any field but the plain one takes read_integer.
  if (plain_int_field(f, v)) return 0;
  long long w = 0;
  std::string msg;
  const int st = read_integer(f, false, false, w, msg);
  if (st == 0) v = static_cast<int>(w);
  return st;
}

namespace {

// The usual real field in one pass: blanks, an optional sign, digits with at
// most one point among them, then the field's end, with at most 7 digits
// from the first non-zero one and at most 10 after the point. Its value (the
// one read_real_field's loop below forms for the same characters) goes to v
// and whether it holds a point to point; false, with v untouched, for any
// other field (blanks after or inside the number, an exponent, more digits),
// which the general reading takes.
[[gnu::always_inline]] inline bool plain_real_field(std::string_view f, float& v, bool& point) {
  const char* q = f.data();
  const char* const e = q + f.size();
  // (The blanks that right-justify a wide field eight at a time, then one by
  // one.)
  while (e - q >= 8) {
    std::uint64_t b;
    std::memcpy(&b, q, 8);
    const std::uint64_t x = b ^ 0x2020202020202020ull;
    if (x != 0) {
      if constexpr (std::endian::native == std::endian::little) q += std::countr_zero(x) / 8;
      break;
    }
    q += 8;
  }
  while (q < e && is_blank(*q)) ++q;
  bool neg = false;
  if (q < e && (*q == '-' || *q == '+')) neg = *q++ == '-';
  const char* const first = q;
  while (q < e && *q == '0') ++q;  // leading zeros are not significant
  const char* lead = q;
  // (A run too long for m wraps it, unsigned, and is refused below.)
  std::uint32_t m = 0;
  for (unsigned c; q < e && (c = static_cast<unsigned char>(*q) - unsigned{'0'}) < 10; ++q) m = m * 10 + c;
  std::ptrdiff_t significant = q - lead;
  if (significant > 7) return false;
  bool digit = q > first;
  std::ptrdiff_t after = 0;
  const bool has_point = q < e && *q == '.';
  if (has_point) {
    const char* const at = ++q;
    if (significant == 0)
      while (q < e && *q == '0') ++q;
    lead = q;
    for (unsigned c; q < e && (c = static_cast<unsigned char>(*q) - unsigned{'0'}) < 10; ++q) m = m * 10 + c;
    significant += q - lead;
    after = q - at;
    digit = digit || after > 0;
  }
  if (q != e || !digit || significant > 7 || after > 10) return false;
  static constexpr float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  const float mv = static_cast<float>(m);
  const float r = after > 0 ? mv / powers[after] : mv;
  v = neg ? -r : r;
  point = has_point;
  return true;
}

// read_real_field for the fields plain_real_field leaves.
int real_field_beyond_plain(std::string_view f, float& v);

}  // namespace

int read_real_field(std::string_view f, float& v) {
  if (bool point; plain_real_field(f, v, point)) return 0;
  return real_field_beyond_plain(f, v);
}

namespace {

int real_field_beyond_plain(std::string_view f, float& v) {
  // A field of blanks, an optional sign, digits and at most one point, with
  // at most 7 digits from the first non-zero one and at most 10 after the
  // point: the value decimal_value's short conversion gives for these digits,
  // formed here in the same pass. Any other field takes the full reader.
  std::size_t p = 0;
  const std::size_t n = f.size();
  // (The blanks that right-justify a wide field eight at a time.)
  for (std::uint64_t b; n - p >= 8; p += 8) {
    std::memcpy(&b, f.data() + p, 8);
    if (b != 0x2020202020202020ull) break;
  }
  while (p < n && is_blank(f[p])) ++p;
  bool neg = false;
  if (p < n && (f[p] == '-' || f[p] == '+')) neg = f[p++] == '-';
  long long m = 0;
  int significant = 0, after_point = 0;
  bool point = false, digit = false;
  for (; p < n; ++p) {
    const char c = f[p];
    if (c >= '0' && c <= '9') {
      digit = true;
      if (point) ++after_point;
      if (m == 0 && c == '0') continue;  // a leading zero
      m = m * 10 + (c - '0');
      if (++significant > 7) break;
    } else if (c == '.' && !point) {
      point = true;
    } else if (!is_blank(c)) {
      break;
    }
  }
  if (p == n && digit && after_point <= 10) {
    const float mv = static_cast<float>(m);
    static constexpr float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const float r = after_point > 0 ? mv / powers[after_point] : mv;
    v = neg ? -r : r;
    return 0;
  }
  std::string msg;
  return read_real(f, 0, 0, false, v, msg);
}

}  // namespace

io_status read(std::string_view record, std::string_view fmt, in_list items) {
  return read(record, fmt, std::span<const in_item>(items.begin(), items.size()));
}

namespace {

// A single record read with a format of I and F fields, X and TR steps into
// int and float items (alone or as arrays): each field read as the format's
// walk reads it (blanks ignored, no scale factor), without the walk. False
// when the format or an item is of another kind, the items outlast the
// format or a field does not read: the walk then reads the record, which
// gives the same values and the error.
bool flat_read(std::string_view rec, const parsed_format& pf, std::span<const in_item> items) {
  if (!pf.flat_input) return false;
  const flat_step* s = pf.steps.data();
  const flat_step* const end = s + pf.steps.size();
  std::size_t pos = 0;
  // The next data step, the moves before it applied; null at the format's end.
  auto next_data = [&]() -> const flat_step* {
    for (; s < end; ++s) {
      if (s->code == op::I || s->code == op::F) return s++;
      pos += static_cast<std::size_t>(s->w);
    }
    return nullptr;
  };
  // A field that runs past the end of the record holds what the record has.
  auto field = [&](int w) {
    const std::size_t at = pos;
    pos += static_cast<std::size_t>(w);
    if (at >= rec.size()) return std::string_view();
    return rec.substr(at, std::min(static_cast<std::size_t>(w), rec.size() - at));
  };
  // (Both readers are formed in line where they are used: a call for each
  // field costs a good part of what reading it does.)
  auto take_int = [&](int& v) __attribute__((always_inline)) {
    const flat_step* d = next_data();
    if (!d || d->code != op::I) return false;
    // (The plain field read in line.)
    const std::string_view f = field(d->w);
    return plain_int_field(f, v) || read_int_field(f, v) == 0;
  };
  auto take_real = [&](float& v) __attribute__((always_inline)) {
    const flat_step* d = next_data();
    if (!d || d->code != op::F) return false;
    const std::string_view f = field(d->w);
    // With a point in the field (or d = 0) the value is that of Fw.0. (The
    // usual field is read, and its point found, in one pass.)
    float plain;
    if (bool point; plain_real_field(f, plain, point) && (point || d->d <= 0)) {
      v = plain;
      return true;
    }
    if (d->d <= 0 || f.find('.') != std::string_view::npos) return real_field_beyond_plain(f, v) == 0;
    std::string msg;
    return read_real(f, d->d, 0, false, v, msg) == 0;
  };
  for (const in_item& it : items) {
    const in_item::target& t = it.get();
    bool ok = true;
    if (int* const* pi = std::get_if<int*>(&t)) {
      ok = take_int(**pi);
    } else if (float* const* pf32 = std::get_if<float*>(&t)) {
      ok = take_real(**pf32);
    } else if (const auto* ai = std::get_if<std::span<int>>(&t)) {
      for (int& v : *ai)
        if (!(ok = take_int(v))) break;
    } else if (const auto* af = std::get_if<std::span<float>>(&t)) {
      for (float& v : *af)
        if (!(ok = take_real(v))) break;
    } else {
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

io_status read(std::string_view record, std::string_view fmt, std::span<const in_item> items) {
  const parsed_format* pf = parsed_or_null(fmt);  // an error is reported by the walk's read
  if (pf && flat_read(record, *pf, items)) return io_status{};
  in_source src(record);
  return run_read(fmt, items, src);
}

io_status read_records(std::span<const std::string> records, std::string_view fmt, std::span<const in_item> items,
                       int* used) {
  in_source src(records);
  io_status st = run_read(fmt, items, src);
  if (used) *used = src.used();
  return st;
}

io_status read_unit(int unit, std::string_view fmt, in_list items) {
  return read_unit(unit, fmt, std::span<const in_item>(items.begin(), items.size()));
}

io_status read_unit(int unit, std::string_view fmt, std::span<const in_item> items) {
  in_source src(unit);
  return run_read(fmt, items, src);
}

io_status check_format(std::string_view fmt) {
  io_status st;
  try {
    parsed(fmt);
  } catch (const format_error& e) {
    st.iostat = err_format;
    st.message = e.what();
  }
  return st;
}

namespace detail {

std::string describe_parsed(std::string_view fmt) {
  static const char* const names[] = {"I", "B", "O", "Z",  "F",  "E",  "EN", "ES", "D",  "G",     "A",     "L",
                                      "X", "T", "TL", "TR", "/",  ":",  "P",  "S",  "SP", "SS",    "BN",    "BZ",
                                      "'", "$", "(",  ")"};
  const parsed_format* pf = nullptr;
  try {
    pf = &parsed(fmt);
  } catch (const format_error& e) {
    return std::string("error: ") + e.what();
  }
  if (pf->list_directed) return "list";
  std::string s = "revert " + std::to_string(pf->revert) + (pf->has_data ? " data" : " no data");
  for (const node& n : pf->nodes) {
    s += " | ";
    s += names[static_cast<int>(n.code)];
    for (int v : {n.repeat, n.w, n.d, n.e, n.link}) s += " " + std::to_string(v);
    if (n.code == op::lit) s += " [" + std::string(n.text) + "]";
  }
  if (!pf->flat) return s + " || not flat";
  s += " || " + std::to_string(pf->flat_data) + (pf->flat_input ? " data, read in one pass" : " data");
  for (const flat_step& st : pf->steps) {
    s += " | ";
    s += names[static_cast<int>(st.code)];
    for (int v : {st.w, st.d, st.e, st.node}) s += " " + std::to_string(v);
  }
  return s;
}

}  // namespace detail

}  // namespace crystlib::fortran_format
