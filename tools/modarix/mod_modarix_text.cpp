// Simplification of the symbolic Fourier coefficients of the basis-function
// listing.
#include "tools/modarix/mod_modarix_text.h"

#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"

namespace modarix::mod_modarix {

using crystlib::index1;
using crystlib::index1_back;
using crystlib::len_trim;
using crystlib::rtrim;
using crystlib::string_utilities::pack_string;

void plus_minus_sep(std::string_view text, int& n, std::vector<int>& pos) {
  pos.clear();
  const int l = len_trim(text);
  for (int i = 1; i <= l; ++i)
    if (text[static_cast<std::size_t>(i - 1)] == '+' || text[static_cast<std::size_t>(i - 1)] == '-') pos.push_back(i);
  n = static_cast<int>(pos.size());
}

void rep_char(std::string_view text, std::string_view sub, int& n, std::vector<int>* pos) {
  n = 0;
  if (pos) pos->clear();
  const std::string s = rtrim(sub);
  const int l1 = len_trim(text), l2 = static_cast<int>(s.size());
  // An empty sub would match at every position, so it is reported as zero occurrences.
  if (l2 == 0) return;
  // The lengths are signed ints: a sub longer than the text gives a bound below 1 and the loop
  // does not run.
  for (int i = 1; i <= l1 - l2 + 1; ++i) {
    if (text.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(l2)) == s) {
      ++n;
      if (pos) pos->push_back(i);
    }
  }
}

namespace {

// Every term of the component holds the factor (a component without signs
// is one term; "0" passes).
bool all_terms_hold(std::string_view comp, std::string_view f) {
  int n = 0;
  std::vector<int> pos;
  plus_minus_sep(comp, n, pos);
  const std::string c = rtrim(comp);
  if (n == 0) return c.find(f) != std::string::npos || crystlib::trim(c) == "0";
  std::vector<int> starts;
  // A first term without a sign has no entry in pos, so its start is added: "r0.u-r0.v" has its
  // sign at 5 and gives the starts 1 and 5.
  if (pos[0] != 1) starts.push_back(1);
  starts.insert(starts.end(), pos.begin(), pos.end());
  const int l = static_cast<int>(c.size());
  for (std::size_t t = 0; t < starts.size(); ++t) {
    const int a = starts[t];
    const int b = t + 1 < starts.size() ? starts[t + 1] : l;
    if (crystlib::substr1(c, a, b).find(f) == std::string::npos) return false;
  }
  return true;
}

std::string joined(const std::array<std::string, 3>& sk) {
  return "(" + rtrim(sk[0]) + "," + rtrim(sk[1]) + "," + rtrim(sk[2]) + ")";
}

}  // namespace

void common_fact(std::array<std::string, 3>& sk, std::string& out) {
  out = joined(sk);
  const int p = index1(out, ".");
  if (p == 0 || p < 3) return;
  const std::string f = crystlib::substr1(out, p - 2, p - 1);
  // The components are tested before the first one is changed, so a return here leaves sk
  // untouched and out as the plain joined text.
  for (const auto& comp : sk)
    if (!all_terms_hold(comp, f)) return;
  for (auto& comp : sk) {
    int n = 0;
    std::vector<int> pos;
    rep_char(comp, f, n, &pos);
    // Blanking the name and its dot keeps the length, so the positions found beforehand stay
    // valid; packing has to wait until the loop ends. With f = "r0", "-r0.v" becomes "-   v" and
    // then "-v".
    for (int q : pos)
      for (int x = q; x < q + 3 && x <= static_cast<int>(comp.size()); ++x) comp[static_cast<std::size_t>(x - 1)] = ' ';
    comp = pack_string(comp);
  }
  out = f + "." + joined(sk);
}

namespace {

// B with each component negated: a leading "-" dropped, "0" kept, otherwise
// a "-" put in front; the components treated from the last one.
std::string negated(std::string b) {
  const int c1 = index1(b, ","), c2 = index1_back(b, ",");
  // An inserted "-" shifts what follows it, so going from right to left keeps the remaining starts
  // valid: "-u,v,0" has the starts 6, 4, 1 and gives "u,-v,0".
  for (int start : {c2 + 1, c1 + 1, 1}) {
    if (start < 1 || start > static_cast<int>(b.size())) continue;
    char& ch = b[static_cast<std::size_t>(start - 1)];
    if (ch == '-') ch = ' ';
    else if (ch != '0') b.insert(static_cast<std::size_t>(start - 1), 1, '-');
  }
  return pack_string(b);
}

}  // namespace

void phase_fact(std::string_view re_text, std::string_view im_text, std::string& out) {
  out = rtrim(re_text) + rtrim(im_text);
  const int i = index1(out, "."), j = index1_back(out, "."), k = index1(out, "i");
  const int l = len_trim(out);
  // From here on, an early return leaves out as the two parts simply joined.
  if (i == 0 || j == i || k == 0) return;
  const std::string a = rtrim(crystlib::substr1(out, i + 2, k - 3));
  std::string b = rtrim(crystlib::substr1(out, j + 2, l - 1));
  char sign = '+';
  if (a != b) {
    // Opposite vectors can share the real part's vector if the imaginary constant changes sign:
    // r0.(u)+i.r1.(-u) equals (r0-i.r1).(u).
    b = negated(b);
    if (a != b) return;
    sign = '-';
  }
  std::string t = out;
  auto blank = [&](int from, int to) {
    for (int x = from; x <= to; ++x)
      if (x >= 1 && x <= static_cast<int>(t.size())) t[static_cast<std::size_t>(x - 1)] = ' ';
  };
  blank(i + 1, k - 2);
  // The last ")" stays, to close the bracket opened after the colon further down.
  blank(j + 1, l - 1);
  blank(i, i);
  blank(j, j);
  // Position k - 1 holds the sign before "i"; k counts in the unpacked text, so this must precede
  // the packing.
  if (sign == '-' && k >= 2) t[static_cast<std::size_t>(k - 2)] = '-';
  t = pack_string(t);
  const int colon = index1(t, ":");
  if (colon > 0) t.insert(static_cast<std::size_t>(colon), " (");
  const int ii = index1(t, "i");
  if (ii > 0) t.insert(static_cast<std::size_t>(ii), ".");
  out = rtrim(t) + ".(" + a + ")";
}

}  // namespace modarix::mod_modarix
