// Fuzz target of the space-group builder: arbitrary texts through
// set_spacegroup in every mode (no mode, the Hall option, "HMS", "ITC",
// "HAL", "GEN" and "FIX" with operator texts). Besides crashes, hangs and
// undefined behaviour (sanitizers), it checks that every build either sets the
// error flag or hands back a group: the product of any two operators is an
// operator of the list modulo the lattice translations, and the record's
// counts agree with each other.
//
// Input: byte 0 the mode; the rest lines separated by newlines, the first
// the symbol, the others operator texts.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "crystlib/otl_symmetry.h"

using namespace crystlib;
using namespace crystlib::crystallographic_symmetry;

namespace {


// d is an integer vector plus one of the centring translations.
bool in_lattice(const group_symmetry_type& g, const vec3f& d) {
  for (int j = 1; j <= std::max(g.NumLat, 1); ++j) {
    bool all = true;
    for (int i = 1; i <= 3; ++i) {
      const double x = static_cast<double>(d(i)) - (j == 1 ? 0.0 : g.Latt_trans(i, j));
      all = all && std::fabs(x - std::round(x)) < 5.0e-3;
    }
    if (all) return true;
  }
  return false;
}

bool closed(const group_symmetry_type& g, int n) {
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b) {
      const seitz_op_type& A = g.SymOp(a);
      const seitz_op_type& B = g.SymOp(b);
      mat3i r{};
      vec3f t = A.Tr;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
          for (int k = 1; k <= 3; ++k) r(i, j) += A.Rot(i, k) * B.Rot(k, j);
          t(i) += static_cast<float>(A.Rot(i, j)) * B.Tr(j);
        }
      bool found = false;
      for (int k = 1; k <= n && !found; ++k) found = g.SymOp(k).Rot == r && in_lattice(g, t - g.SymOp(k).Tr);
      if (!found) return false;
    }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  static const char* const modes[] = {nullptr, nullptr, "HMS", "ITC", "HAL", "GEN", "FIX", "gen"};
  const int m = data[0] % 8;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> lines;
  for (std::size_t p = 0; p <= text.size();) {
    const std::size_t nl = std::min(text.find('\n', p), text.size());
    lines.emplace_back(text.substr(p, nl - p));
    p = nl + 1;
  }
  const std::string symbol = lines.front();
  std::vector<std::string> ops(lines.begin() + 1, lines.end());
  if (ops.size() > 48) ops.resize(48);

  group_symmetry_type g;
  const bool with_ops = m >= 5 || (m == 0 && !ops.empty());
  set_spacegroup(symbol, g, with_ops ? std::optional<std::span<const std::string>>(ops) : std::nullopt,
                 with_ops ? std::optional<int>(static_cast<int>(ops.size())) : std::nullopt,
                 modes[m] ? std::optional<std::string_view>(modes[m]) : std::nullopt,
                 m == 1 ? std::optional<std::string_view>("hall") : std::nullopt);
  check(Err_Mess_Symm.size() <= 150);
  if (Err_Symm) return 0;
  check(g.Multip >= 1 && g.Multip <= Max_SymOps);
  check(g.NumLat >= 1);
  const bool full = m == 6;
  check(full || g.Multip % g.NumLat == 0);
  check(closed(g, full ? g.Multip : g.Multip / g.NumLat));
  for (int k = 1; k <= g.Multip; ++k)
    for (int i = 1; i <= 3; ++i) check(g.SymOp(k).Tr(i) >= 0.0f && g.SymOp(k).Tr(i) < 1.0f);
  return 0;
}
