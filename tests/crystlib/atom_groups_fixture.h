// Space groups of tests/data/atom_groups.txt (written by
// scripts/gen_atom_reference.py from cctbx): the operators in the order of the
// space-group record, one point of each Wyckoff position with its
// multiplicity and, for some groups, its positions in the cell; the size of
// the star and of the little group of a few propagation vectors. Also a
// capture of what a routine writes on a unit.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_symmetry.h"
#include "crystlib/units.h"

namespace atom_fixture {

using crystlib::vec3f;
using crystlib::crystallographic_symmetry::group_symmetry_type;

struct site_ref {
  std::string letter;
  int mult = 0;
  vec3f x{};
  std::vector<vec3f> equiv;  // empty unless written for the group
};

struct star_ref {
  vec3f k{};
  int n_arms = 0;
  int n_gk = 0;
};

struct group_ref {
  group_symmetry_type g;
  std::vector<site_ref> sites;
  std::vector<star_ref> stars;
};

inline const std::vector<group_ref>& groups() {
  static const std::vector<group_ref> all = [] {
    namespace cs = crystlib::crystallographic_symmetry;
    std::vector<group_ref> out;
    std::ifstream f(std::string(TEST_DATA_DIR) + "/atom_groups.txt");
    EXPECT_TRUE(f.good());
    for (std::string l; std::getline(f, l);) {
      std::istringstream in(l);
      std::string tag;
      in >> tag;
      if (tag == "group") {
        group_ref r;
        group_symmetry_type& g = r.g;
        std::string symbol;
        in >> g.NumSpg >> g.NumOps >> g.Centred >> g.NumLat >> g.Multip >> g.SPG_lat >> g.Centre_coord(1) >>
            g.Centre_coord(2) >> g.Centre_coord(3) >> symbol;
        for (char& c : symbol)
          if (c == '_') c = ' ';
        g.SPG_Symb = symbol;
        g.Multip = 0;  // counted again from the operator lines
        out.push_back(std::move(r));
      } else if (tag == "op") {
        std::string xyz;
        in >> xyz;
        group_symmetry_type& g = out.back().g;
        ++g.Multip;
        cs::read_xsym(xyz, 1, g.SymOp(g.Multip).Rot, &g.SymOp(g.Multip).Tr);
        EXPECT_FALSE(cs::Err_Symm) << xyz;
        cs::get_symsymbi(g.SymOp(g.Multip).Rot, g.SymOp(g.Multip).Tr, g.SymopSymb(g.Multip));
      } else if (tag == "site") {
        site_ref s;
        in >> s.letter >> s.mult >> s.x(1) >> s.x(2) >> s.x(3);
        out.back().sites.push_back(s);
      } else if (tag == "equiv") {
        vec3f y;
        in >> y(1) >> y(2) >> y(3);
        out.back().sites.back().equiv.push_back(y);
      } else if (tag == "star") {
        star_ref s;
        in >> s.k(1) >> s.k(2) >> s.k(3) >> s.n_arms >> s.n_gk;
        out.back().stars.push_back(s);
      }
    }
    return out;
  }();
  return all;
}

// The group of the given table number and symbol (blanks as in cctbx's
// lookup symbol); the reference setting when the symbol is empty.
inline const group_symmetry_type& group(int number, std::string_view symbol = {}) {
  for (const group_ref& r : groups())
    if (r.g.NumSpg == number && (symbol.empty() || r.g.SPG_Symb == symbol)) return r.g;
  ADD_FAILURE() << "no group " << number << " " << symbol;
  return groups().front().g;
}

// Runs f(unit) with a unit opened on a scratch file and returns the lines
// written.
template <class F>
std::vector<std::string> capture(F f) {
  namespace u = crystlib::units;
  const std::string file =
      (std::filesystem::temp_directory_path() / ("atom_capture_" + std::to_string(::getpid()) + ".txt")).string();
  const int lun = u::free_unit();
  EXPECT_EQ(u::open_unit(lun, file, "replace", "asis", "write"), 0);
  f(lun);
  u::close_unit(lun);
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::filesystem::remove(file);
  return lines;
}

// Positions equal modulo whole cell edges.
inline bool same_site(const vec3f& a, const vec3f& b, float tol = 1e-4f) {
  for (int i = 1; i <= 3; ++i) {
    float d = a(i) - b(i);
    d -= std::round(d);
    if (std::fabs(d) > tol) return false;
  }
  return true;
}

}  // namespace atom_fixture
