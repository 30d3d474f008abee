// A fresh scene for each test: the GL recorder installed, the frame, the
// glyphs and the three scene lists back to their start state.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gl/gl.h"
#include "platform/script/script.h"
#include "viewer/wotgl_atom_tree.h"
#include "viewer/wotgl_bond_tree.h"
#include "viewer/wotgl_display.h"
#include "viewer/wotgl_matom_tree.h"
#include "viewer/wotgl_metrix.h"
#include "viewer/wotgl_objects_definition.h"
#include "viewer/wotgl_poly_tree.h"

// One row of a spheres fixture (tests/data/viewer/spheres.txt and
// engine_spheres.txt): phase or file, atom, position, multiplicity and the
// spheres inside the box -0.15..1.15.
struct sphere_row {
  std::string line, name, label;
  float x = 0, y = 0, z = 0;
  int mult = 0, spheres = 0;
};
inline std::vector<sphere_row> sphere_rows(const std::string& file) {
  std::ifstream in(std::string(TEST_DATA_DIR) + "/viewer/" + file);
  std::vector<sphere_row> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    sphere_row r;
    r.line = line;
    std::istringstream(line) >> r.name >> r.label >> r.x >> r.y >> r.z >> r.mult >> r.spheres;
    out.push_back(r);
  }
  return out;
}

class Scene : public testing::Test {
 protected:
  void SetUp() override {
    platform::gl::install_recorder();
    platform::script::install();
    reset();
  }
  void TearDown() override {
    reset();
    platform::script::uninstall();
  }
  static void reset() {
    viewer::wotgl_matom_tree::matom_list.clear();
    viewer::wotgl_matom_tree::main_matom_list.reset();
    viewer::wotgl_matom_tree::erase_magnetic_phase();
    viewer::wotgl_display::reset_display();
    viewer::wotgl_poly_tree::poly_list.clear();
    viewer::wotgl_poly_tree::main_poly_list.reset();
    viewer::wotgl_bond_tree::bond_list.clear();
    viewer::wotgl_bond_tree::main_bond_list.reset();
    viewer::wotgl_atom_tree::atom_list.clear();
    viewer::wotgl_atom_tree::main_atom_list.reset();
    viewer::wotgl_metrix::reset_frame();
    viewer::wotgl_objects_definition::reset_objects();
  }
  // The calls of a list that start with the given word.
  static int count(unsigned list, const std::string& head) {
    int n = 0;
    for (const std::string& c : platform::gl::recorded_list(list))
      if (c.rfind(head, 0) == 0) ++n;
    return n;
  }
  // The three numbers of every "glTranslatef" of a list.
  static std::vector<std::array<double, 3>> translations(unsigned list) {
    std::vector<std::array<double, 3>> out;
    for (const std::string& c : platform::gl::recorded_list(list))
      if (c.rfind("glTranslatef ", 0) == 0) {
        std::istringstream s(c.substr(13));
        std::array<double, 3> v{};
        s >> v[0] >> v[1] >> v[2];
        out.push_back(v);
      }
    return out;
  }
};
