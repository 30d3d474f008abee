// Support of the tests that read a profile file as a plotter reads it: the
// compact layout, fields by their columns.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_run_control_support.h"

namespace prf_test {

namespace fs = std::filesystem;
namespace rc = run_control_test;

// The profile file, field by field.
struct prf_file {
  std::string title;
  int nphase = 0, npts = 0, nex = 0;
  float thmax = 0, thmin = 0, step = 0;
  std::vector<int> nref, nvk;
  // yobs and ycal hold npts values each; pos, like codes and ivk, holds one entry per unit of the
  // nref sum, and kvec three per propagation vector.
  std::vector<float> yobs, ycal, pos, kvec;
  std::vector<int> codes, ivk;
};

// Walks the lines with one cursor, at, so the blocks must be taken in file order: counts read
// early size the blocks after them.
inline prf_file read_prf(const fs::path& p) {
  const std::vector<std::string> lines = rc::read_lines(p);
  prf_file f;
  EXPECT_GE(lines.size(), 6u);
  // EXPECT_GE does not leave the function, so this return keeps the fixed indexes below in bounds;
  // the caller gets a default record.
  if (lines.size() < 6) return f;
  EXPECT_EQ(lines[1].substr(0, 4), "3111");
  f.title = lines[0];
  f.thmax = std::stof(lines[2].substr(0, 8));
  f.thmin = std::stof(lines[2].substr(8, 8));
  f.step = std::stof(lines[2].substr(16, 8));
  f.nphase = std::stoi(lines[3].substr(0, 3));
  f.npts = std::stoi(lines[3].substr(3, 7));
  size_t at = 4;
  std::vector<int> counts;
  for (int k = 0; k < (f.nphase > 8 ? 2 : 1); ++k, ++at)
    for (size_t c = 0; c + 5 <= lines[at].size(); c += 5) counts.push_back(std::stoi(lines[at].substr(c, 5)));
  const int first = std::min(f.nphase, 8);
  for (int i = 0; i < first; ++i) f.nref.push_back(counts[static_cast<size_t>(i)]);
  // The nvk counts follow the nref counts: with 3 phases, entries 0 to 2 are nref and 3 to 5 nvk.
  for (int i = 0; i < first; ++i) f.nvk.push_back(counts[static_cast<size_t>(first + i)]);
  int total = 0;
  for (int v : f.nref) total += v;
  // Each call starts on a fresh line and out must arrive empty: 20 values at 8 per line use three
  // lines, and n = 0 uses none.
  auto take = [&](int n, size_t width, int per_line, auto conv, auto& out) {
    while (static_cast<int>(out.size()) < n) {
      const std::string& l = lines.at(at++);
      for (int i = 0; i < per_line && static_cast<int>(out.size()) < n; ++i)
        out.push_back(conv(l.substr(static_cast<size_t>(i) * width, width)));
    }
  };
  auto real = [](const std::string& s) { return std::stof(s); };
  auto integer = [](const std::string& s) { return std::stoi(s); };
  take(f.npts, 8, 8, real, f.yobs);
  take(f.npts, 8, 8, real, f.ycal);
  take(total, 10, 8, integer, f.codes);
  take(total, 8, 10, real, f.pos);
  f.nex = std::stoi(lines.at(at++).substr(0, 8));
  at += static_cast<size_t>(f.nex);
  // One line of three components per propagation vector of each phase.
  for (int v : f.nvk)
    for (int k = 0; k < v; ++k, ++at)
      for (size_t c = 0; c < 3; ++c) f.kvec.push_back(std::stof(lines.at(at).substr(10 * c, 10)));
  take(total, 3, 24, integer, f.ivk);
  // Catches both leftover lines and a count that disagrees with the block it sizes.
  EXPECT_EQ(at, lines.size());
  return f;
}

}  // namespace prf_test
