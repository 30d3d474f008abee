// The operators of a space-group record as cosets of its lattice translations,
// the form in which the fixtures made with cctbx list the groups of the
// settings table; and the field splitter of those fixtures.
#pragma once

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/otl_symmetry.h"

namespace symmetry_test {

// Rotation (rows) and translation in 24ths, the smallest representative over
// the lattice translations.
using coset = std::array<int, 12>;

inline std::set<coset> cosets_of(const crystlib::crystallographic_symmetry::group_symmetry_type& g) {
  using crystlib::modulo;
  using crystlib::nint;
  std::vector<std::array<int, 3>> lat;
  for (int j = 1; j <= std::max(g.NumLat, 1); ++j)
    lat.push_back({modulo(nint(g.Latt_trans(1, j) * 24.0f), 24), modulo(nint(g.Latt_trans(2, j) * 24.0f), 24),
                   modulo(nint(g.Latt_trans(3, j) * 24.0f), 24)});
  std::set<coset> out;
  for (int k = 1; k <= g.Multip; ++k) {
    const auto& op = g.SymOp(k);
    coset c{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) c[(i - 1) * 3 + (j - 1)] = op.Rot(i, j);
    std::array<int, 3> best{99, 99, 99};
    for (const auto& l : lat) {
      std::array<int, 3> t;
      for (int i = 0; i < 3; ++i) t[i] = modulo(nint(op.Tr(i + 1) * 24.0f) + l[i], 24);
      best = std::min(best, t);
    }
    for (int i = 0; i < 3; ++i) c[9 + i] = best[i];
    out.insert(c);
  }
  return out;
}

// The fields of a fixture line; a trailing separator gives an empty last field.
inline std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, sep)) out.push_back(item);
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

// Cosets as the fixtures write them: "r11 .. r33 t1 t2 t3" joined by "|".
inline std::set<coset> cosets_from_text(const std::string& s) {
  std::set<coset> out;
  for (const auto& op : split(s, '|')) {
    std::istringstream in(op);
    coset c{};
    for (int& v : c) in >> v;
    out.insert(c);
  }
  return out;
}

// A row of tests/data/spacegroup_reference.txt: its row and group numbers,
// the Hermann-Mauguin and Hall symbols, the group's order and cosets, and
// the multiplicities of its special positions.
struct reference_row {
  int row = 0, number = 0, order = 0;
  std::string hm, hall;
  std::set<coset> cosets;
  std::vector<int> special;
};

inline const std::vector<reference_row>& spacegroup_reference() {
  static const std::vector<reference_row> rows = [] {
    std::vector<reference_row> r;
    std::ifstream f(std::string(TEST_DATA_DIR) + "/spacegroup_reference.txt");
    for (std::string line; std::getline(f, line);) {
      if (line.empty() || line[0] == '#') continue;
      const auto fields = split(line, ';');
      reference_row x;
      x.row = std::stoi(fields[0]);
      x.number = std::stoi(fields[1]);
      x.hm = fields[2];
      x.hall = fields[3];
      x.order = std::stoi(fields[4]);
      x.cosets = cosets_from_text(fields[5]);
      std::istringstream in(fields[6]);
      for (int m; in >> m;) x.special.push_back(m);
      r.push_back(std::move(x));
    }
    return r;
  }();
  return rows;
}

}  // namespace symmetry_test
