// The scene frame (cell matrices against gemmi's, refused cells, multiple
// cells, the axes), the element table, and the atoms: equivalent positions
// and spheres in the box for the bundled examples' phases against a brute
// force over gemmi's operators (tests/data/viewer/spheres.txt).
#include <cmath>
#include <fstream>

#include "scene_fixture.h"
#include "viewer/wotgl_atomic_table.h"

using namespace viewer;
using namespace viewer::wotgl_metrix;
using crystlib::vec3f;

namespace {

// Each data row holds fifteen numbers: three cell lengths, three angles, then the nine elements of
// the reference matrix row by row. The row is passed to define_cell, and the matrices it leaves in
// current_cell are compared with the reference.
TEST_F(Scene, CellMatricesAgainstGemmi) {
  std::ifstream in(TEST_DATA_DIR "/viewer/cells.txt");
  ASSERT_TRUE(in);
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line[0] == '#') continue;
    std::istringstream s(line);
    double v[15];
    for (double& x : v) s >> x;
    define_cell(vec3f{float(v[0]), float(v[1]), float(v[2])}, vec3f{float(v[3]), float(v[4]), float(v[5])});
    ASSERT_TRUE(current_cell);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        // Row-major index behind the six cell parameters: i = 2, j = 3 reads v[11].
        const double m = v[6 + 3 * (i - 1) + j - 1];
        // The tolerance is relative for elements larger than 1 and absolute below, so that zeros
        // and small terms can be compared too.
        EXPECT_NEAR(current_cell->cr_orth(i, j), m, 2e-5 * std::max(1.0, std::fabs(m))) << rows << " " << i << j;
        // cr_unit is cr_orth with column j divided by the length of axis j, which is v[j - 1].
        EXPECT_NEAR(current_cell->cr_unit(i, j), m / v[j - 1], 2e-6) << rows << " " << i << j;
      }
    ++rows;
  }
  // Without this count an empty data file would pass, since the loop would check nothing.
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(cell_changed);
}

// A refused cell must leave the earlier state alone: no cell if there was none, otherwise the old
// parameters, the old compiled list and an untouched change flag.
TEST_F(Scene, RefusedCellsChangeNothing) {
  define_cell({10, 10, 10}, {90, 90, 0});
  EXPECT_FALSE(current_cell);
  EXPECT_TRUE(current_box);  // the box is made even so
  define_cell({5, 6, 7}, {90, 90, 90});
  const unsigned list = current_cell->list_id;
  // Plain auto takes a copy, so a later recompilation of the same list cannot alter the text it is
  // compared with.
  const auto before = platform::gl::recorded_list(list);
  cell_changed = false;
  // Refused here are a negative length, angles that cannot close a cell (30 + 30 is less than
  // 120), a zero angle and a flat one of 180.
  for (const auto& [l, a] : {std::pair<vec3f, vec3f>{{5, 6, -7}, {90, 90, 90}}, {{5, 6, 7}, {30, 30, 120}},
                             {{5, 6, 7}, {0, 90, 90}}, {{5, 6, 7}, {60, 60, 180}}}) {
    define_cell(l, a);
    EXPECT_FLOAT_EQ(current_cell->c, 7);
    EXPECT_FLOAT_EQ(current_cell->alpha, 90);
  }
  // The flag was cleared by hand after the good cell, so a refused call that raised it would show
  // up here.
  EXPECT_FALSE(cell_changed);
  EXPECT_EQ(platform::gl::recorded_list(list), before);
}

// The first accepted cell also brings the axes into being; the test itself makes no call to create
// them or their arrow glyph.
TEST_F(Scene, FirstCellMakesGreyCellAndAxes) {
  define_cell({4, 4, 4}, {90, 90, 90});
  ASSERT_TRUE(current_axes);
  EXPECT_EQ(current_cell->colour, (colour4{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_FLOAT_EQ(current_cell->line_width, 1.45f);
  EXPECT_FLOAT_EQ(current_axes->length, 2.0f);
  // Twelve edges with two end points each come to 24 vertices.
  EXPECT_EQ(count(current_cell->list_id, "glVertex3f"), 24);
  const auto& ax = platform::gl::recorded_list(current_axes->list_id);
  // Axis b: azimuth 90 about z, elevation 0, arrow 2 long.
  EXPECT_NE(std::find(ax.begin(), ax.end(), "glRotatef 90 0 0 1"), ax.end());
  // The arrow glyph is one unit long along x, so the first factor alone sets the length, here the
  // axes' 2.0; the other two make the arrow thinner.
  EXPECT_NE(std::find(ax.begin(), ax.end(), "glScalef 2 0.7 0.7"), ax.end());
  EXPECT_NE(std::find(ax.begin(), ax.end(), "glMaterialfv GL_FRONT GL_DIFFUSE 0 0 1 1"), ax.end());
  EXPECT_EQ(count(current_axes->list_id, "glCallList"), 3);
  EXPECT_NE(wotgl_objects_definition::axes_definition, 0u);
  EXPECT_FALSE(platform::gl::recorded_list(wotgl_objects_definition::axes_definition).empty());
  // Cleared so that index 1 below counts from the first command of draw_axes.
  platform::gl::clear_recorded();
  draw_axes();
  const auto& im = platform::gl::recorded_immediate();
  ASSERT_GE(im.size(), 2u);
  EXPECT_EQ(im[1], "glTranslatef -1.2 -1.2 -1.2");
}

// Only whole cells inside the box are drawn. Limits -1 to 2 hold three per direction, 27 in all,
// the first moved by -1 times the lengths 2, 3, 4. Limits -0.5 to 1.5 hold just the cell at the
// origin, and 0 to 0.5 hold none.
TEST_F(Scene, MultipleCellsForBoxes) {
  define_cell({2, 3, 4}, {90, 90, 90});
  current_cell->multiple = true;
  struct row { float lo, hi; int n; std::vector<std::array<double, 3>> first; };
  const row rows[] = {{-1, 2, 27, {{-2, -3, -4}}}, {0, 0.5f, 0, {}}, {-0.5f, 1.5f, 1, {{0, 0, 0}}}};
  for (const row& r : rows) {
    define_box(r.lo, r.hi, r.lo, r.hi, r.lo, r.hi);
    platform::gl::clear_recorded();
    draw_cell();
    int calls = 0;
    std::vector<std::array<double, 3>> t;
    for (const std::string& c : platform::gl::recorded_immediate()) {
      if (c.rfind("glCallList", 0) == 0) ++calls;
      if (c.rfind("glTranslatef ", 0) == 0) {
        std::istringstream s(c.substr(13));
        std::array<double, 3> v{};
        s >> v[0] >> v[1] >> v[2];
        t.push_back(v);
      }
    }
    EXPECT_EQ(calls, r.n) << r.lo << " " << r.hi;
    // The row without cells has no translation, and front() on an empty vector is undefined.
    if (!r.first.empty()) {
      EXPECT_EQ(t.front(), r.first.front());
    }
    // Checked for the row without cells as well: lighting is switched off and on again even when
    // nothing is drawn in between.
    EXPECT_EQ(platform::gl::recorded_immediate().front(), "glDisable GL_LIGHTING");
    EXPECT_EQ(platform::gl::recorded_immediate().back(), "glEnable GL_LIGHTING");
  }
}

TEST_F(Scene, BoxCentreSizeAndFaces) {
  init_box();
  EXPECT_FALSE(box_changed);
  EXPECT_DOUBLE_EQ(*current_maxsize, 1.0);
  define_cell({2, 3, 8}, {90, 90, 90});
  define_box(0, 1, 0, 2, -0.5f, 0.5f);
  EXPECT_TRUE(box_changed);
  // The box edges measure 1 x 2, 2 x 3 and 1 x 8, that is 2, 6 and 8, and the largest is the scene
  // size.
  EXPECT_DOUBLE_EQ(*current_maxsize, 8.0);
  // The middle of 0 to 2 along b is 1, times the length 3.
  EXPECT_FLOAT_EQ((*current_baricentre)(2), 3.0f);
  // The limits belong to the box: 0.5 is inside and 0.5001 is not.
  EXPECT_TRUE(in_limit({1, 2, 0.5f}));
  EXPECT_FALSE(in_limit({1, 2, 0.5001f}));
  // A line along b through the point meets the two b faces. Columns 3 and 4 hold those points: the
  // second coordinate is 0 and 2, while the first stays at 0.3.
  const auto f = intersect_volume({0.3f, 0.4f, 0.1f}, {0, 1, 0});
  EXPECT_FLOAT_EQ(f(2, 3), 0);
  EXPECT_FLOAT_EQ(f(2, 4), 2);
  EXPECT_FLOAT_EQ(f(1, 4), 0.3f);
  EXPECT_FLOAT_EQ(f(1, 1), 0);
}

// A symbol that cannot be read does not keep the former group: it is replaced by P 1, and the
// change is flagged so that dependent lists are redrawn.
TEST_F(Scene, SpaceGroupRejectedGivesP1) {
  define_spacegroup("F m -3 m");
  // 48 operations of the point group times 4 for the F centring.
  EXPECT_EQ(current_space_group->Multip, 192);
  spacegroup_changed = false;
  define_spacegroup("X 9 q");
  EXPECT_EQ(current_space_group->Multip, 1);
  EXPECT_TRUE(spacegroup_changed);
  const std::vector<std::string> gen = {"-x,-y,-z"};
  define_spacegroup("", std::span<const std::string>(gen), 1);
  // Identity and inversion: the group is completed from the single generator.
  EXPECT_EQ(current_space_group->Multip, 2);
}

// The rows fit a comparison of the first two characters: "Fe1" is found as iron, "O " as oxygen,
// but "O2" is not. The first letter must be a capital, the second may have either case. Symbols
// not found get grey and radius 1.
TEST_F(Scene, ElementColoursAndRadii) {
  using namespace wotgl_atomic_table;
  const colour4 grey{0.5f, 0.5f, 0.5f, 1.0f}, iron{0.62f, 0.31f, 0.01f, 1.0f};
  struct row { const char* s; colour4 c; float r; };
  const row rows[] = {{"Fe", iron, 0.75f}, {"FE", iron, 0.75f}, {"fe", grey, 1.0f}, {"fE", grey, 1.0f},
                      {"O", {0.8f, 0.1f, 0.1f, 1}, 1.26f}, {"O ", {0.8f, 0.1f, 0.1f, 1}, 1.26f}, {"O2", grey, 1.0f},
                      {"D", grey, 1.0f}, {"", grey, 1.0f}, {"Rb", {0.55f, 0.05f, 0.59f, 1}, 1.70f},
                      {"RB", {0.55f, 0.05f, 0.59f, 1}, 1.70f}, {"Rn", {0.35f, 0.35f, 0.59f, 1}, 1.20f},
                      {"Fr", grey, 1.0f}, {"Fe1", iron, 0.75f}};
  for (const row& r : rows) {
    EXPECT_EQ(get_color_from_symbol(r.s), r.c) << r.s;
    EXPECT_FLOAT_EQ(get_radius_from_symbol(r.s), r.r) << r.s;
  }
}

// For each row the multiplicity counts the distinct positions in one cell, whereas the spheres
// count their images in a box reaching 0.15 beyond the cell on each side, so the second number can
// be larger.
TEST_F(Scene, EquivalentPositionsAndSpheresOfExamplePhases) {
  const std::map<std::string, std::pair<std::string, std::array<float, 6>>> phase = {
      {"SiC", {"F -4 3 m", {4.36f, 4.36f, 4.36f, 90, 90, 90}}},
      {"Zn", {"P 63/m m c", {2.665f, 2.665f, 4.94f, 90, 90, 120}}},
      {"Al2O3", {"R -3 c", {4.76f, 4.76f, 12.99f, 90, 90, 120}}}};
  const std::vector<sphere_row> rows = sphere_rows("spheres.txt");
  EXPECT_EQ(rows.size(), 5u);
  for (const auto& [line, name, label, x, y, z, mult, spheres] : rows) {
    // Starting afresh for each row keeps the atoms and the cell of the previous phase out of the
    // result.
    reset();
    const auto& [hm, c] = phase.at(name);
    define_cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]});
    define_spacegroup(hm);
    define_box(-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f);
    // Pushed last because the atom's list is compiled at once, from the cell, group and box then
    // in force; no draw follows in this test.
    wotgl_atom_tree::push_atom(label, label, {x, y, z}, 0.5f, false);
    const auto& node = wotgl_atom_tree::atom_list.back();
    EXPECT_EQ(node.atom.mult, mult) << line;
    EXPECT_EQ(count(node.list_id, "glCallList"), spheres) << line;
    // Every sphere sits at the Cartesian position of an image inside the box.
    for (const auto& t : translations(node.list_id)) {
      bool matched = false;
      for (const vec3f& e : node.atom.xf_eq)
        for (int i = -1; i <= 2 && !matched; ++i)
          for (int j = -1; j <= 2 && !matched; ++j)
            for (int k = -1; k <= 2 && !matched; ++k) {
              const vec3f p{e(1) + i, e(2) + j, e(3) + k};
              if (!in_limit(p)) continue;
              const vec3f q = f2c_r(p);
              // Sum of the absolute differences along x, y and z. Once it is true, the loop
              // conditions stop the search.
              matched = std::fabs(q(1) - t[0]) + std::fabs(q(2) - t[1]) + std::fabs(q(3) - t[2]) < 1e-4;
            }
      EXPECT_TRUE(matched) << line << " at " << t[0] << " " << t[1] << " " << t[2];
    }
  }
}

// Follows one list through pushing, changing, searching, printing and removing. Atom numbers
// passed to the functions start at 1, so atom 3 is atom_list[2].
TEST_F(Scene, AtomCasesOfTheList) {
  using namespace wotgl_atom_tree;
  define_cell({10, 10, 10}, {90, 90, 90});
  push_atom("O1", "O", {0, 0, 0}, 1.0f, false);
  EXPECT_EQ(count(atom_list[0].list_id, "glCallList"), 8);  // P 1 origin: every corner of the box
  EXPECT_EQ(atom_list[0].atom.xf_eq.size(), 1u);
  push_atom("O2", "O", {0, 0.5f, 0.5f}, 1.0f, false);
  // x = 0 also appears at x = 1, while the two halves have one image each.
  EXPECT_EQ(count(atom_list[1].list_id, "glCallList"), 2);
  // Pushing folds the coordinates into the cell, 1.25 to 0.25 and -0.5 to 0.5; modify_atom below
  // stores the same values as given.
  push_atom("Fe1", "Fe", {1.25f, -0.5f, 0.3f}, 1.0f, true, colour4{1, 1, 0, 1});
  EXPECT_FLOAT_EQ(atom_list[2].atom.xf(1), 0.25f);
  EXPECT_FLOAT_EQ(atom_list[2].atom.xf(2), 0.5f);
  EXPECT_FALSE(atom_list[2].atom.default_color);
  // The main list calls the shown atoms only.
  EXPECT_EQ(platform::gl::recorded_list(*main_atom_list),
            (std::vector<std::string>{"glCallList " + std::to_string(atom_list[0].list_id),
                                      "glCallList " + std::to_string(atom_list[1].list_id)}));
  wotgl_atom_tree::atom_changes change;
  change.xf = vec3f{1.25f, -0.5f, 0.3f};
  modify_atom(3, change);
  EXPECT_FLOAT_EQ(atom_list[2].atom.xf(1), 1.25f);
  EXPECT_FLOAT_EQ(atom_list[2].atom.xf(2), -0.5f);

  define_spacegroup("P -1");
  struct row { vec3f x; int mult; };
  // An atom on an inversion centre coincides with its image and counts once. At x = 0.0001 the
  // image lies 0.0002 away, which is already enough to count as a second atom.
  for (const row& r : {row{{0, 0, 0}, 1}, row{{0.5f, 0.5f, 0.5f}, 1}, row{{0.1f, 0.2f, 0.3f}, 2}, row{{0.0001f, 0, 0}, 2}}) {
    push_atom("X", "X", r.x, 1.0f, false);
    EXPECT_EQ(atom_list.back().atom.mult, r.mult) << r.x(1);
  }

  std::vector<wotgl_glatom::gl_atom> found;
  EXPECT_TRUE(search_atom_list_by_label("O1", found));
  EXPECT_EQ(found.size(), 1u);
  EXPECT_FALSE(search_atom_list_by_label("o1", found));
  // A failed search empties the result instead of leaving the earlier hit in it.
  EXPECT_TRUE(found.empty());
  // Element symbols match whatever their case (the engine writes "FE"); labels do not.
  EXPECT_TRUE(search_atom_list_by_symbol("FE", found));
  EXPECT_TRUE(search_atom_list_by_symbol("Fe", found));
  EXPECT_TRUE(search_atom_list_by_symbol("fe", found));
  EXPECT_FALSE(search_atom_list_by_symbol("F", found));

  int n;
  std::vector<std::string> labels;
  generate_atom_label_array(n, labels);
  // Three atoms, the four pushed under P -1 and the closing "-New atom-" entry.
  EXPECT_EQ(n, 8);
  EXPECT_EQ(labels[0], "O O1         ");
  EXPECT_EQ(labels[2], "Fe Fe1       ");
  EXPECT_EQ(labels.back(), "-New atom-   ");

  const auto lines = atom_lines();
  // A default colour is left out and the line is filled up with blanks to 64 characters; the third
  // atom has its own colour, so COLOR is written.
  EXPECT_EQ(lines[0], "ATOM O1        O   0.0000  0.0000  0.0000 RADIUS 1.000          ");
  EXPECT_EQ(lines[0].size(), 64u);
  EXPECT_EQ(lines[2], "ATOM Fe1       Fe  1.2500 -0.5000  0.3000 COLOR 1.000 1.000 0.000 1.000 RADIUS 1.000 NODISPLAY");

  std::string label, symbol;
  vec3f xf;
  float radius;
  bool nodisplay, def;
  colour4 colour;
  int mult;
  // n is 8, one past the last atom, and yields placeholder values rather than an error.
  get_atom_info(n, label, symbol, xf, radius, nodisplay, colour, mult, def);
  EXPECT_EQ(label, "???");
  EXPECT_EQ(symbol, "??");
  EXPECT_EQ(mult, 0);
  EXPECT_FLOAT_EQ(radius, 1.0f);

  pop_atom(n);  // the "-New atom-" entry: nothing
  EXPECT_EQ(atom_list.size(), 7u);
  pop_atom(7);
  EXPECT_EQ(atom_list.size(), 6u);
  empty_atom_list();
  EXPECT_FALSE(main_atom_list);
  generate_atom_label_array(n, labels);
  // Only the "-New atom-" entry is left.
  EXPECT_EQ(n, 1);
}

TEST_F(Scene, HydrogenSwitchAndRedrawOnChangedBox) {
  using namespace wotgl_atom_tree;
  push_atom("H1", "H", {0.5f, 0.5f, 0.5f}, 0.3f, false);
  push_atom("D1", "D", {0.5f, 0.5f, 0.5f}, 0.3f, false);
  push_atom("Hg1", "Hg", {0.5f, 0.5f, 0.5f}, 0.3f, false);
  push_atom("h1", "h", {0.5f, 0.5f, 0.5f}, 0.3f, false);
  change_hatoms_plotting_status(true);
  // True means hide: two of the four atoms drop out of the main list.
  EXPECT_EQ(count(*main_atom_list, "glCallList"), 2);
  change_atoms_plotting_status(false);
  // False shows all four again, including those hidden by the hydrogen switch.
  EXPECT_EQ(count(*main_atom_list, "glCallList"), 4);
  // A new box recompiles the atoms' lists at the next draw.
  box_changed = cell_changed = spacegroup_changed = false;
  // The flags were just cleared, so this call alone causes the redraw. Doubling the box along a
  // adds the image at 1.5 to the one at 0.5.
  define_box(0, 2, 0, 1, 0, 1);
  draw_atoms();
  EXPECT_EQ(count(atom_list[0].list_id, "glCallList"), 2);
}

}  // namespace
