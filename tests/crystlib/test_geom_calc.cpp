// Tests of module geom_calculations: angles and distances, rotations, the
// coordination record and point lists, the distance analyses (neighbours,
// distances and their deviations against cctbx and a finite-difference
// propagation, tests/data/geom_reference.txt from scripts/gen_geom_reference.py),
// the listings, transformation lists, orbits and cell atom lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_geom_calc.h"
#include "crystlib/units.h"

using namespace crystlib;
using namespace crystlib::geom_calculations;
using crystallographic_symmetry::group_symmetry_type;
using crystal_types::Cell_Type;

namespace {

// ---------------------------------------------------------------- fixture

struct ref_neighbour {
  int k = 0;
  double d = 0, s = 0;
  vec3f x{};
};

struct ref_structure {
  std::string group;
  Cell_Type cell;
  float dmax = 0;
  atom_module::atom_set_type atoms;
  std::vector<std::vector<ref_neighbour>> nb;  // by atom, 0-based
};

struct reference {
  std::map<std::string, group_symmetry_type> groups;
  std::map<std::string, ref_structure> structures;
  struct euler {
    float phi, theta, chi;
    double m[9];  // row by row
  };
  std::vector<euler> eulers;
};

const reference& ref() {
  static const reference r = [] {
    reference r;
    std::ifstream f(std::string(TEST_DATA_DIR) + "/geom_reference.txt");
    EXPECT_TRUE(f.good());
    std::string line;
    group_symmetry_type* g = nullptr;
    ref_structure* s = nullptr;
    int nops = 0, nlat = 1;
    while (std::getline(f, line)) {
      std::istringstream in(line);
      std::string tag;
      in >> tag;
      if (tag == "group") {
        std::string name, letter;
        g = &r.groups[(in >> name, name)];
        in >> g->NumOps >> g->Centred >> g->NumLat >> letter >> g->Multip;
        g->SPG_lat = letter;
        nops = 0;
        nlat = 1;
        g->Latt_trans = {};
      } else if (tag == "ltr") {
        ++nlat;
        for (int i = 1; i <= 3; ++i) in >> g->Latt_trans(i, nlat);
      } else if (tag == "op") {
        auto& op = g->SymOp(++nops);
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) in >> op.Rot(i, j);
        for (int i = 1; i <= 3; ++i) in >> op.Tr(i);
        in >> g->SymopSymb(nops);
      } else if (tag == "structure") {
        std::string name;
        in >> name;
        s = &r.structures[name];
        vec3f c, a, sc, sa;
        int n;
        in >> s->group >> c(1) >> c(2) >> c(3) >> a(1) >> a(2) >> a(3) >> sc(1) >> sc(2) >> sc(3) >> sa(1) >> sa(2) >>
            sa(3) >> s->dmax >> n;
        crystal_types::set_crystal_cell(c, a, s->cell, "A", sc, sa);
        s->atoms.natoms = 0;
        s->atoms.atom.allocate(n);
        s->nb.resize(static_cast<std::size_t>(n));
      } else if (tag == "atom") {
        auto& at = s->atoms.atom(++s->atoms.natoms);
        in >> at.Lab >> at.X(1) >> at.X(2) >> at.X(3) >> at.X_Std(1) >> at.X_Std(2) >> at.X_Std(3);
      } else if (tag == "nb") {
        int i;
        ref_neighbour n;
        in >> i >> n.k >> n.d >> n.s >> n.x(1) >> n.x(2) >> n.x(3);
        s->nb[static_cast<std::size_t>(i - 1)].push_back(n);
      } else if (tag == "euler") {
        reference::euler e;
        in >> e.phi >> e.theta >> e.chi;
        for (double& m : e.m) in >> m;
        r.eulers.push_back(e);
      }
    }
    return r;
  }();
  return r;
}

const group_symmetry_type& group(const std::string& name) { return ref().groups.at(name); }
const ref_structure& structure(const std::string& name) { return ref().structures.at(name); }

Cell_Type make_cell(vec3f c, vec3f a = {90, 90, 90}) {
  Cell_Type cell;
  crystal_types::set_crystal_cell(c, a, cell, "A");
  return cell;
}

atom_module::atom_set_type atom_list(std::vector<std::pair<std::string, vec3f>> at) {
  atom_module::atom_set_type a;
  a.natoms = static_cast<int>(at.size());
  a.atom.allocate(a.natoms);
  for (int i = 1; i <= a.natoms; ++i) {
    a.atom(i).Lab = at[static_cast<std::size_t>(i - 1)].first;
    a.atom(i).X = at[static_cast<std::size_t>(i - 1)].second;
  }
  return a;
}

// A listing written on a scratch unit, read back line by line.
class listing {
 public:
  listing() : path_(std::filesystem::temp_directory_path() / ("geom_listing_" + std::to_string(::getpid()) + ".txt")) {
    unit_ = units::free_unit();
    units::open_unit(unit_, path_.string(), "replace");
  }
  ~listing() {
    units::close_unit(unit_);
    std::filesystem::remove(path_);
  }
  int unit() const { return unit_; }
  std::vector<std::string> lines() {
    units::flush_unit(unit_);
    std::ifstream f(path_);
    std::vector<std::string> v;
    for (std::string l; std::getline(f, l);) v.push_back(l);
    return v;
  }

 private:
  std::filesystem::path path_;
  int unit_ = 0;
};

std::vector<std::string> golden(const std::string& name) {
  std::ifstream f(std::string(TEST_DATA_DIR) + "/" + name);
  EXPECT_TRUE(f.good()) << name;
  std::vector<std::string> v;
  for (std::string l; std::getline(f, l);) v.push_back(l);
  return v;
}

// Compares a listing with its golden file; GEOM_WRITE_GOLDEN=1 rewrites it.
void expect_golden(const std::vector<std::string>& got, const std::string& name) {
  if (std::getenv("GEOM_WRITE_GOLDEN")) {
    std::ofstream f(std::string(TEST_DATA_DIR) + "/" + name);
    for (const auto& l : got) f << l << '\n';
  }
  const auto want = golden(name);
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << name << " line " << i + 1;
}

// The neighbours of atom i in coord_info, matched one to one with the
// reference by atom, distance and (when asked) deviation.
void expect_neighbours(const ref_structure& s, bool with_sigma, const std::string& what) {
  ASSERT_FALSE(err_geom) << what << ": " << err_mess_geom;
  for (int i = 1; i <= s.atoms.natoms; ++i) {
    auto want = s.nb[static_cast<std::size_t>(i - 1)];
    ASSERT_EQ(coord_info.Coord_Num(i), static_cast<int>(want.size())) << what << " atom " << i;
    for (int c = 1; c <= coord_info.Coord_Num(i); ++c) {
      const int k = coord_info.N_Cooatm(i, c);
      const float d = coord_info.Dist(i, c), sd = coord_info.S_Dist(i, c);
      EXPECT_LE(d, s.dmax);
      auto it = std::find_if(want.begin(), want.end(), [&](const ref_neighbour& n) {
        return n.k == k && std::fabs(n.d - d) < 2e-5 * n.d &&
               (!with_sigma || std::fabs(n.s - sd) <= 1e-3 * n.s + 2e-7);
      });
      ASSERT_NE(it, want.end()) << what << " atom " << i << " neighbour " << c << " atom " << k << " at " << d
                                << " sigma " << sd;
      want.erase(it);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- angles, norms, distances

TEST(GeomAngles, DihedralTable) {
  struct row {
    vec3f rn;
    float want;
  };
  const vec3f ri{1, 0, 0}, rj{0, 0, 0}, rk{0, 0, 1};
  const row rows[] = {
      {{0, 1, 1}, -90.0f},   // positive triple product: negative angle (opposite to IUPAC)
      {{0, -1, 1}, 90.0f},
      {{-1, 0, 1}, -180.0f}, // planar trans: the zero triple product carries the minus sign
      {{1, 0, 1}, -0.0f},    // planar cis
      {{0, 0, 2}, 0.0f},     // j, k, n collinear
  };
  for (const row& r : rows) {
    const float a = angle_dihedral(ri, rj, rk, r.rn);
    EXPECT_FLOAT_EQ(a, r.want) << r.rn(1) << " " << r.rn(2);
    EXPECT_EQ(std::signbit(a), std::signbit(r.want)) << r.rn(1) << " " << r.rn(2);
  }
  EXPECT_FLOAT_EQ(angle_dihedral(vec3f{1, 0, 0}, vec3f{2, 0, 0}, vec3f{0, 0, 1}), 0.0f);  // u, v collinear
  EXPECT_FLOAT_EQ(angle_dihedral_uvw(rj - ri, rk - rj, vec3f{0, 1, 1} - rk), -90.0f);
  // A general chain: the magnitude is the angle between the two planes.
  const float a = angle_dihedral(vec3f{1, 0, 0}, vec3f{0, 0, 0}, vec3f{0, 0, 1.5f}, vec3f{0.5f, 0.8660254f, 1.5f});
  EXPECT_NEAR(a, -60.0f, 1e-4);
}

TEST(GeomAngles, ReducedAnglesAndCoordinates) {
  const float pi = 3.14159265358979f;
  const std::pair<float, float> angles[] = {
      {1.5f * pi, -0.5f * pi}, {0.5f * pi, 0.5f * pi}, {-6.5f * pi, -0.5f * pi}, {-7.5f * pi, -1.5f * pi}, {0.0f, 0.0f}};
  for (auto [x, want] : angles) EXPECT_NEAR(angle_modn(x), want, 2e-6) << x;
  // The float nearest to pi lies above pi: it goes to about -pi, its negative to about +pi.
  EXPECT_NEAR(angle_modn(3.1415927f), -pi, 1e-6);
  EXPECT_NEAR(angle_modn(-3.1415927f), pi, 1e-6);

  const std::pair<float, float> coords[] = {{-0.25f, 0.75f}, {1.0f, 0.0f}, {2.75f, 0.75f}, {-10.25f, -0.25f}, {0.5f, 0.5f}};
  for (auto [x, want] : coords) EXPECT_NEAR(coord_modn(x), want, 1e-6) << x;

  farray<float, 1> v(fb{0, 2});
  v(0) = -0.25f;
  v(1) = 2.75f;
  v(2) = 1.5f * pi;
  const farray<float, 1> cm = coord_modv(v), am = angle_modv(v);
  EXPECT_EQ(cm.lbound(1), 0);
  EXPECT_NEAR(cm(0), 0.75f, 1e-6);
  EXPECT_NEAR(cm(1), 0.75f, 1e-6);
  EXPECT_NEAR(am(2), -0.5f * pi, 2e-6);
  const std::vector<float> w = coord_modv(std::vector<float>{-0.25f, 1.0f});
  ASSERT_EQ(w.size(), 2u);
  EXPECT_FLOAT_EQ(w[0], 0.75f);
}

TEST(GeomAngles, AngleBetweenVectors) {
  EXPECT_FLOAT_EQ(angle_uv(vec3f{1, 0, 0}, vec3f{0, 1, 0}), 90.0f);
  EXPECT_FLOAT_EQ(angle_uv(vec3f{1, 0, 0}, vec3f{-1, 0, 0}), 180.0f);
  EXPECT_FLOAT_EQ(angle_uv(vec3f{0, 0, 0}, vec3f{1, 2, 3}), 0.0f);
  EXPECT_FLOAT_EQ(angle_uv(vec3i{1, 1, 0}, vec3i{1, 0, 0}), 45.0f);
  // A parallel pair whose cosine rounds above 1 is clamped to 0.
  EXPECT_FLOAT_EQ(angle_uv(vec3f{0.1f, 0.2f, 0.3f}, vec3f{0.3f, 0.6f, 0.9f}), 0.0f);
  // Vectors of another length.
  const std::vector<float> u4{1, 0, 0, 0}, v4{0, 0, 0, 2};
  EXPECT_FLOAT_EQ(angle_uvr(u4, v4), 90.0f);

  // In the direct metric of a hexagonal cell a and b are at 120 degrees, and
  // a and a+b at 60; the reciprocal metric puts a* and b* at 60.
  const Cell_Type hex = make_cell({3, 3, 5}, {90, 90, 120});
  EXPECT_NEAR(angle_uv(vec3i{1, 0, 0}, vec3i{0, 1, 0}, hex.GD), 120.0f, 1e-4);
  EXPECT_NEAR(angle_uv(vec3f{1, 0, 0}, vec3f{1, 1, 0}, hex.GD), 60.0f, 1e-4);
  EXPECT_NEAR(angle_uv(vec3f{1, 0, 0}, vec3f{0, 1, 0}, hex.GR), 60.0f, 1e-4);
  farray<float, 2> g(3, 3);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) g(i, j) = hex.GD(i, j);
  const std::vector<int> a{1, 0, 0}, b{0, 1, 0};
  EXPECT_NEAR(angle_uvi(a, b, g), 120.0f, 1e-4);
  EXPECT_FLOAT_EQ(angle_uvi(a, std::vector<int>{0, 1}, g), 0.0f);  // sizes that do not agree
}

TEST(GeomAngles, Distances) {
  const Cell_Type c5 = make_cell({5, 6, 7});
  EXPECT_FLOAT_EQ(distance_fr(vec3f{0, 0, 0}, vec3f{1, 0, 0}, c5), 5.0f);  // no translation removed
  EXPECT_FLOAT_EQ(distance_fr(vec3f{0, 0, 0}, vec3f{0, 0.5f, 0.5f}, c5), std::sqrt(9.0f + 12.25f));
  const Cell_Type hex = make_cell({3, 3, 5}, {90, 90, 120});
  EXPECT_NEAR(distance_fr(vec3f{0, 0, 0}, vec3f{1, 1, 0}, hex), 3.0f, 1e-5);

  init_err_geom();
  EXPECT_FLOAT_EQ(distance_sc(vec3f{1, 2, 3}, vec3f{4, 6, 3}), 5.0f);
  EXPECT_FLOAT_EQ(distance_sc(vec3f{1, 2, 3}, vec3f{4, 6, 3}, "cartesian"), 5.0f);
  EXPECT_FLOAT_EQ(distance_sc(vec3f{1, 2, 3}, vec3f{4, 6, 3}, ""), 5.0f);
  EXPECT_NEAR(distance_sc(vec3f{1, 90, 0}, vec3f{1, 90, 90}, "S"), std::sqrt(2.0f), 1e-6);
  EXPECT_NEAR(distance_sc(vec3f{2, 0, 0}, vec3f{2, 180, 33}, "spherical"), 4.0f, 1e-6);
  EXPECT_FALSE(err_geom);
  // An unknown kind is an error, not a distance of zero.
  EXPECT_FLOAT_EQ(distance_sc(vec3f{1, 2, 3}, vec3f{4, 6, 3}, "D"), 0.0f);
  EXPECT_TRUE(err_geom);
  EXPECT_NE(err_mess_geom.find("Distance_SC"), std::string::npos);
  init_err_geom();
}

// ---------------------------------------------------------------- rotations

TEST(GeomRotations, ElementaryMatrices) {
  const vec3f y = matmul(matrix_rz(90, "D"), vec3f{1, 0, 0});
  EXPECT_NEAR(y(1), 0, 1e-7);
  EXPECT_NEAR(y(2), 1, 1e-7);
  const mat3f r90 = matrix_rz(90);  // radians
  EXPECT_FLOAT_EQ(r90(1, 1), std::cos(90.0f));
  const vec3f z = matmul(matrix_rx(90, "degrees"), vec3f{0, 1, 0});
  EXPECT_NEAR(z(3), 1, 1e-7);
  const vec3f x = matmul(matrix_ry(90, "d"), vec3f{0, 0, 1});
  EXPECT_NEAR(x(1), 1, 1e-7);
  // Rz(phi) Ry(theta) Rz(chi), whichever way it is built.
  const mat3f m = matrix_phithechi(0.3f, 1.1f, -2.0f);
  const mat3f p = matmul(matmul(matrix_rz(0.3f), matrix_ry(1.1f)), matrix_rz(-2.0f));
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(m.a[k], p.a[k], 2e-7);
}

TEST(GeomRotations, EulerRoundTripAgainstScipy) {
  for (const auto& e : ref().eulers) {
    const mat3f m = matrix_phithechi(e.phi, e.theta, e.chi, "D");
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), e.m[(i - 1) * 3 + j - 1], 3e-7) << e.phi << " " << e.theta;
    init_err_geom();
    float phi = 99, theta = 99, chi = 99;
    get_phithechi(m, phi, theta, chi, "D");
    ASSERT_FALSE(err_geom);
    if (e.theta > 0.26f && e.theta < 179.74f) {
      EXPECT_NEAR(phi, e.phi, 2e-3);
      EXPECT_NEAR(theta, e.theta, 2e-3);
      EXPECT_NEAR(chi, e.chi, 2e-3);
    }
    // Whatever the angles, they give the matrix back.
    const mat3f back = matrix_phithechi(phi, theta, chi, "D");
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(back.a[k], m.a[k], 3e-3) << e.theta;
  }
}

TEST(GeomRotations, AnglesOfSpecialMatrices) {
  init_err_geom();
  float phi = 9, theta = 9, chi = 9;
  get_phithechi(mat3f::identity(), phi, theta, chi);
  EXPECT_EQ(phi, 0.0f);
  EXPECT_EQ(theta, 0.0f);
  EXPECT_EQ(chi, 0.0f);
  get_phithechi(matrix_rz(-30, "D"), phi, theta, chi, "D");
  EXPECT_EQ(phi, 0.0f);
  EXPECT_EQ(theta, 0.0f);
  EXPECT_NEAR(chi, 30.0f, 1e-4);  // the arc cosine gives the magnitude only
  get_phithechi(mat3f::from_rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}), phi, theta, chi, "D");
  EXPECT_NEAR(theta, 180.0f, 1e-5);
  EXPECT_EQ(chi, 0.0f);
  // A diagonal a rounding step above 1 is clamped, not turned into NaN.
  mat3f m = mat3f::identity();
  m(1, 1) = std::nextafter(1.0f, 2.0f);
  get_phithechi(m, phi, theta, chi);
  EXPECT_FALSE(err_geom);
  EXPECT_EQ(chi, 0.0f);
  m = mat3f::from_rows({-1, 0, 0, 0, 1, 0, 0, 0, -1});
  m(1, 1) = std::nextafter(-1.0f, -2.0f);
  get_phithechi(m, phi, theta, chi);
  EXPECT_EQ(chi, 0.0f);
  EXPECT_FALSE(std::isnan(chi));

  // Not orthogonal: error, angles unchanged, and the flag is not cleared by a later good call.
  phi = theta = chi = 7;
  get_phithechi(mat3f::identity() * 1.01f, phi, theta, chi);
  EXPECT_TRUE(err_geom);
  EXPECT_EQ(err_mess_geom, " Error in Get_PhiTheChi ... the input matrix is not orthogonal!");
  EXPECT_EQ(phi, 7.0f);
  EXPECT_EQ(chi, 7.0f);
  get_phithechi(mat3f::identity(), phi, theta, chi);
  EXPECT_TRUE(err_geom);
  init_err_geom();
}

TEST(GeomRotations, OrientationFromThreeAtoms) {
  const Cell_Type c = make_cell({4, 5, 6});
  float phi, theta, chi;
  mat3f eu;
  init_err_geom();
  get_euler_from_fract(vec3f{0.5f, 0, 0}, vec3f{0.2f, 0.3f, 0}, vec3f{0, 0, 0}, c.Cr_Orth_cel, phi, theta, chi, &eu,
                       "D");
  const mat3f want = mat3f::from_rows({0, 0, 1, 1, 0, 0, 0, 1, 0});
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(eu.a[k], want.a[k], 1e-6);
  EXPECT_NEAR(theta, 90.0f, 1e-4);
  EXPECT_NEAR(phi, 0.0f, 1e-4);
  EXPECT_NEAR(chi, 90.0f, 1e-4);
  EXPECT_FALSE(err_geom);
  // The same frame away from the origin, in radians.
  get_euler_from_fract(vec3f{0.75f, 0.25f, 0.25f}, vec3f{0.45f, 0.55f, 0.25f}, vec3f{0.25f, 0.25f, 0.25f},
                       c.Cr_Orth_cel, phi, theta, chi);
  EXPECT_NEAR(theta, 1.5707964f, 1e-5);
  EXPECT_NEAR(chi, 1.5707964f, 1e-5);
  // Points on one line, or coinciding, define no frame: an error, no NaN.
  for (const vec3f& r2 : {vec3f{0.25f, 0, 0}, vec3f{0, 0, 0}}) {
    init_err_geom();
    get_euler_from_fract(vec3f{0.5f, 0, 0}, r2, vec3f{0, 0, 0}, c.Cr_Orth_cel, phi, theta, chi, &eu);
    EXPECT_TRUE(err_geom);
    EXPECT_EQ(phi, 0.0f);
    EXPECT_EQ(theta, 0.0f);
    EXPECT_EQ(chi, 0.0f);
  }
  init_err_geom();
}

// ---------------------------------------------------------------- records

TEST(GeomRecords, CoordinationRecord) {
  int cap = 0;
  init_err_geom();
  allocate_coordination_type(10, 4, 3.0f, cap);
  EXPECT_EQ(cap, 421);
  EXPECT_EQ(coord_info.Max_Coor, 421);
  EXPECT_EQ(coord_info.Natoms, 10);
  allocate_coordination_type(100, 48, 2.0f, cap);
  EXPECT_EQ(cap, 4800);
  EXPECT_EQ(coord_info.Dist.size(1), 100);
  EXPECT_EQ(coord_info.Tr_coo.size(3), 4800);
  coord_info.Dist(5, 7) = 1.0f;
  coord_info.Failed = true;
  allocate_coordination_type(3, 2, 0.0f, cap);
  EXPECT_EQ(cap, 6);
  EXPECT_FALSE(coord_info.Failed);
  for (float d : coord_info.Dist) EXPECT_EQ(d, 0.0f);
  for (int n : coord_info.Coord_Num) EXPECT_EQ(n, 0);
  EXPECT_FALSE(err_geom);
  // A capacity beyond 32 bits is refused with a message, not a wrapped size.
  allocate_coordination_type(3, 2, 600.0f, cap);
  EXPECT_TRUE(err_geom);
  EXPECT_EQ(cap, 0);
  EXPECT_FALSE(coord_info.Dist.allocated());
  init_err_geom();
  deallocate_coordination_type();
  deallocate_coordination_type();
  EXPECT_EQ(coord_info.Natoms, 0);
  EXPECT_EQ(coord_info.Max_Coor, 0);
  EXPECT_FALSE(coord_info.N_Sym.allocated());
}

TEST(GeomRecords, PointList) {
  labelled_points_type pl;
  int ier = 5;
  allocate_point_list(0, pl, ier);
  EXPECT_EQ(ier, 1);
  EXPECT_FALSE(pl.x.allocated());
  allocate_point_list(3, pl, ier);
  EXPECT_EQ(ier, 0);
  pl.npts = 3;
  pl.nam(2) = "Fe1";
  pl.x(1, 3) = 0.5f;
  pl.p(1) = 4;
  allocate_point_list(-2, pl, ier);
  EXPECT_EQ(ier, 1);
  EXPECT_EQ(pl.npts, 3);  // untouched
  // Room for five is given, not the three already held.
  allocate_point_list(5, pl, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(pl.npts, 0);
  EXPECT_EQ(pl.nam.size(), 5);
  EXPECT_EQ(pl.p.size(), 5);
  EXPECT_EQ(pl.x.size(2), 5);
  EXPECT_EQ(pl.nam(2), "");
  EXPECT_EQ(pl.x(1, 3), 0.0f);
  EXPECT_EQ(pl.p(1), 0);
  deallocate_point_list(pl);
  EXPECT_FALSE(pl.nam.allocated());
  EXPECT_FALSE(pl.p.allocated());
}

TEST(GeomRecords, ErrorState) {
  err_geom = true;
  err_mess_geom = "x";
  init_err_geom();
  EXPECT_FALSE(err_geom);
  EXPECT_TRUE(err_mess_geom.empty());
}

// ---------------------------------------------------------------- distance analyses

// One atom in a cubic cell of 4 angstrom with the identity only.
TEST(GeomDistances, CubicOneAtomAllSearches) {
  const Cell_Type c = make_cell({4, 4, 4});
  const auto a = atom_list({{"Fe1", {0, 0, 0}}});
  const auto& p1 = group("P_1");
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 0) calc_dist_angle(4.5f, 0.0f, c, p1, a);
    if (pass == 1) calc_dist_angle_sigma(4.5f, 0.0f, c, p1, a);
    if (pass == 2) {
      int cap;
      allocate_coordination_type(1, 1, 4.5f, cap);
      set_tdist_coordination(7, 4.5f, c, p1, a);
    }
    ASSERT_FALSE(err_geom) << pass;
    ASSERT_EQ(coord_info.Coord_Num(1), 6) << pass;
    for (int n = 1; n <= 6; ++n) {
      EXPECT_EQ(coord_info.N_Cooatm(1, n), 1);
      EXPECT_FLOAT_EQ(coord_info.Dist(1, n), 4.0f);
      if (pass > 0) {
        EXPECT_EQ(coord_info.N_Sym(1, n), 1);
      }
    }
  }
  // The order of the translations (-1,0,0), (0,-1,0), (0,0,-1), (0,0,1),
  // (0,1,0), (1,0,0), from the listing.
  listing out;
  calc_dist_angle(4.5f, 4.5f, c, p1, a, out.unit());
  const auto lines = out.lines();
  std::vector<std::string> dist_lines;
  for (const auto& l : lines)
    if (l.rfind("    1   1   1  (Fe1  )-(Fe1  ):", 0) == 0) dist_lines.push_back(l);
  ASSERT_EQ(dist_lines.size(), 6u);
  EXPECT_EQ(dist_lines[0], "    1   1   1  (Fe1  )-(Fe1  ):   4.0000   (-1  , 0  , 0  )   -1.0000  0.0000  0.0000");
  EXPECT_EQ(dist_lines[2].substr(43, 16), "( 0  , 0  ,-1  )");
  EXPECT_EQ(dist_lines[4].substr(43, 16), "( 0  , 1  , 0  )");
  EXPECT_EQ(dist_lines[3], "    1   1   1  (Fe1  )-(Fe1  ):   4.0000   ( 0  , 0  , 1  )    0.0000  0.0000  1.0000");
  EXPECT_EQ(dist_lines[5], "    1   1   1  (Fe1  )-(Fe1  ):   4.0000   ( 1  , 0  , 0  )    1.0000  0.0000  0.0000");
  // 15 angle groups; opposite neighbours at 180, perpendicular ones at 90 and 45.
  int groups = 0;
  for (const auto& l : lines) groups += l.rfind("     Atm-1   Atm-2   Atm-3", 0) == 0;
  EXPECT_EQ(groups, 15);
  const auto first = std::find(lines.begin(), lines.end(),
                               "     Atm-1   Atm-2   Atm-3            d12 =  4.0000  d23 =  4.0000   d13 =  5.6569");
  ASSERT_NE(first, lines.end());
  EXPECT_EQ(*(first + 1), "    (Fe1  )-(Fe1  )-(Fe1  ):  90.000");
  EXPECT_EQ(*(first + 2), "    (Fe1  )-(Fe1  )-(Fe1  ):  45.000");
  EXPECT_EQ(*(first + 3), "    (Fe1  )-(Fe1  )-(Fe1  ):  45.000");
  EXPECT_EQ(*(first + 4), "         (Fe1  ) : -1.0000  0.0000  0.0000  (Fe1  ) :  0.0000 -1.0000  0.0000");
  const auto opposite = std::find(lines.begin(), lines.end(),
                                  "     Atm-1   Atm-2   Atm-3            d12 =  4.0000  d23 =  4.0000   d13 =  8.0000");
  ASSERT_NE(opposite, lines.end());
  EXPECT_EQ(*(opposite + 1), "    (Fe1  )-(Fe1  )-(Fe1  ): 180.000");
  EXPECT_EQ(*(opposite + 2), "    (Fe1  )-(Fe1  )-(Fe1  ):   0.000");
}

TEST(GeomDistances, LimitsOfTheSphere) {
  const Cell_Type c = make_cell({4, 4, 4});
  const auto& p1 = group("P_1");
  // A distance equal to dmax counts; the central atom itself never does; a
  // second atom on the same site is not a neighbour of the first, but its
  // images are.
  const auto a = atom_list({{"A", {0, 0, 0}}, {"B", {0, 0, 0}}});
  calc_dist_angle(4.0f, 0.0f, c, p1, a);
  ASSERT_FALSE(err_geom);
  EXPECT_EQ(coord_info.Coord_Num(1), 12);  // six of A, six of B at about 4
  for (int n = 1; n <= 12; ++n) EXPECT_LE(coord_info.Dist(1, n), 4.0f);
  int of_a = 0;
  for (int n = 1; n <= 12; ++n) of_a += coord_info.N_Cooatm(1, n) == 1;
  EXPECT_EQ(of_a, 6);
  // Just below the cell edge: nothing.
  calc_dist_angle(3.999f, 0.0f, c, p1, atom_list({{"A", {0, 0, 0}}}));
  EXPECT_EQ(coord_info.Coord_Num(1), 0);
}

// Every structure of the fixture, by all three searches: the same neighbours
// as cctbx, with the deviations of the finite-difference propagation.
TEST(GeomDistances, NeighboursAndDeviationsAgainstReference) {
  for (const auto& [name, s] : ref().structures) {
    const auto& g = group(s.group);
    calc_dist_angle_sigma(s.dmax, 0.0f, s.cell, g, s.atoms);
    expect_neighbours(s, true, name + " sigma");
    calc_dist_angle(s.dmax, 0.0f, s.cell, g, s.atoms);
    expect_neighbours(s, false, name + " plain");
    int cap;
    allocate_coordination_type(s.atoms.natoms, g.Multip, s.dmax, cap);
    set_tdist_coordination(cap + 1, s.dmax, s.cell, g, s.atoms);
    expect_neighbours(s, false, name + " table");
  }
}

TEST(GeomDistances, DistanceAndSigma) {
  const auto& s = structure("triclinic");
  farray<float, 3> derm;
  crystal_types::get_deriv_orth_cell(s.cell, derm, "A");
  float d, sd;
  // Coinciding points: zero, not NaN.
  distance_and_sigma(s.cell, derm, vec3f{0.1f, 0.2f, 0.3f}, vec3f{0.1f, 0.2f, 0.3f}, vec3f{0.001f, 0, 0},
                     vec3f{0.001f, 0, 0}, d, sd);
  EXPECT_EQ(d, 0.0f);
  EXPECT_EQ(sd, 0.0f);
  // No deviations at all: zero.
  const Cell_Type plain = make_cell(s.cell.cell, s.cell.ang);
  distance_and_sigma(plain, derm, vec3f{0, 0, 0}, vec3f{0.3f, 0.1f, 0.2f}, vec3f{}, vec3f{}, d, sd);
  EXPECT_GT(d, 0.0f);
  EXPECT_EQ(sd, 0.0f);
  // Against the propagation of the fixture for the first neighbour of atom 1
  // (a translation of atom 1, so the operator is the identity).
  const auto& a1 = s.atoms.atom(1);
  for (const auto& n : s.nb[0]) {
    if (n.k != 1) continue;
    distance_and_sigma(s.cell, derm, a1.X, n.x, a1.X_Std, a1.X_Std, d, sd);
    EXPECT_NEAR(d, n.d, 1e-5 * n.d);
    EXPECT_NEAR(sd, n.s, 1e-3 * n.s);
  }
}

// The angle at x0 between x1 and x2 of a cell given by its six parameters
// (frame "A": x along a, y in the ab-plane), in degrees, in double precision.
double angle_of(const double cell[6], const double x[3][3]) {
  const double d2r = M_PI / 180.0;
  const double ca = std::cos(cell[3] * d2r), cb = std::cos(cell[4] * d2r), cg = std::cos(cell[5] * d2r),
               sg = std::sin(cell[5] * d2r);
  const double v = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  const double M[3][3] = {{cell[0], cell[1] * cg, cell[2] * cb},
                          {0, cell[1] * sg, cell[2] * (ca - cb * cg) / sg},
                          {0, 0, cell[2] * v / sg}};
  double u[3] = {}, w[3] = {};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      u[r] += M[r][c] * (x[1][c] - x[0][c]);
      w[r] += M[r][c] * (x[2][c] - x[0][c]);
    }
  const double uw = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
  const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]), lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  return std::acos(std::max(-1.0, std::min(1.0, uw / (lu * lw)))) / d2r;
}

// The deviation of an angle from those of the cell and of the three
// points' coordinates (independent), against a propagation through the
// angle's central-difference derivatives: acute, right, obtuse and nearly
// straight angles in a triclinic cell; a straight angle gives 0.
TEST(GeomDistances, AngleSigmaAgainstCentralDifferences) {
  const double cell[6] = {5.1, 6.3, 7.7, 81.0, 97.5, 112.0}, scell[6] = {4e-4, 6e-4, 5e-4, 0.02, 0.03, 0.015};
  Cell_Type c;
  crystal_types::set_crystal_cell({5.1f, 6.3f, 7.7f}, {81.0f, 97.5f, 112.0f}, c, "A", vec3f{4e-4f, 6e-4f, 5e-4f},
                                  vec3f{0.02f, 0.03f, 0.015f});
  farray<float, 3> derm;
  crystal_types::get_deriv_orth_cell(c, derm, "A");
  struct row {
    const char* what;
    double x[3][3], s[3][3];
  };
  const row rows[] = {
      {"acute", {{0.1, 0.2, 0.3}, {0.35, 0.22, 0.31}, {0.15, 0.45, 0.28}}, {{3e-4, 2e-4, 4e-4}, {5e-4, 6e-4, 3e-4}, {2e-4, 2e-4, 7e-4}}},
      {"obtuse", {{0.5, 0.5, 0.5}, {0.71, 0.43, 0.52}, {0.30, 0.61, 0.40}}, {{1e-4, 1e-4, 1e-4}, {8e-4, 5e-4, 6e-4}, {4e-4, 9e-4, 5e-4}}},
      {"vertex only", {{0.0, 0.0, 0.0}, {0.3, 0.0, 0.0}, {0.0, 0.25, 0.1}}, {{5e-4, 5e-4, 5e-4}, {0, 0, 0}, {0, 0, 0}}},
      {"nearly straight", {{0.2, 0.2, 0.2}, {0.45, 0.31, 0.18}, {-0.05, 0.095, 0.225}}, {{3e-4, 3e-4, 3e-4}, {3e-4, 3e-4, 3e-4}, {3e-4, 3e-4, 3e-4}}},
  };
  for (const auto& r : rows) {
    double var = 0.0;
    for (int p = 0; p < 6; ++p) {
      double up[6], dn[6];
      std::copy(cell, cell + 6, up);
      std::copy(cell, cell + 6, dn);
      const double h = 1e-5 * cell[p];
      up[p] += h;
      dn[p] -= h;
      var += std::pow((angle_of(up, r.x) - angle_of(dn, r.x)) / (2 * h) * scell[p], 2);
    }
    for (int a = 0; a < 3; ++a)
      for (int k = 0; k < 3; ++k) {
        double xp[3][3], xm[3][3];
        std::copy(&r.x[0][0], &r.x[0][0] + 9, &xp[0][0]);
        std::copy(&r.x[0][0], &r.x[0][0] + 9, &xm[0][0]);
        xp[a][k] += 1e-6;
        xm[a][k] -= 1e-6;
        var += std::pow((angle_of(cell, xp) - angle_of(cell, xm)) / 2e-6 * r.s[a][k], 2);
      }
    auto v3 = [](const double* p) { return vec3f{float(p[0]), float(p[1]), float(p[2])}; };
    float s = -1.0f;
    angle_sigma(c, derm, v3(r.x[0]), v3(r.x[1]), v3(r.x[2]), v3(r.s[0]), v3(r.s[1]), v3(r.s[2]), s);
    EXPECT_NEAR(s, std::sqrt(var), 2e-3 * std::sqrt(var)) << r.what << " at " << angle_of(cell, r.x);
  }
  // A straight angle does not change to first order; coinciding points.
  float s = -1.0f;
  angle_sigma(c, derm, vec3f{0, 0, 0}, vec3f{0.2f, 0, 0}, vec3f{-0.3f, 0, 0}, vec3f{1e-3f, 1e-3f, 1e-3f},
              vec3f{1e-3f, 1e-3f, 1e-3f}, vec3f{1e-3f, 1e-3f, 1e-3f}, s);
  EXPECT_EQ(s, 0.0f);
  angle_sigma(c, derm, vec3f{0.1f, 0.1f, 0.1f}, vec3f{0.1f, 0.1f, 0.1f}, vec3f{0.3f, 0, 0}, vec3f{1e-3f, 0, 0},
              vec3f{1e-3f, 0, 0}, vec3f{1e-3f, 0, 0}, s);
  EXPECT_EQ(s, 0.0f);
}

// A group with its centre of symmetry away from the origin: the inverted
// neighbours are found by the searches that apply the reduced set apart.
TEST(GeomDistances, CentreAwayFromTheOrigin) {
  const auto& s = structure("pnnn");
  const auto& g = group(s.group);
  ASSERT_EQ(g.Centred, 0);
  calc_dist_angle(s.dmax, 0.0f, s.cell, g, s.atoms);
  expect_neighbours(s, false, "pnnn plain");
  int inverted = 0;
  listing out;
  print_distances(out.unit(), s.dmax, s.cell, g, s.atoms);
  for (const auto& l : out.lines())
    if (l.size() > 13 && l[0] == ' ' && l.find(")-(") != std::string::npos) inverted += std::stoi(l.substr(9, 4)) > g.NumOps;
  EXPECT_GT(inverted, 0);
}

TEST(GeomDistances, TooManyNeighbours) {
  // Cubic cell of 0.5 angstrom, dmax 1: 32 lattice points within reach, room
  // for trunc(2.5^3) = 15.
  const Cell_Type c = make_cell({0.5f, 0.5f, 0.5f});
  const auto a = atom_list({{"Atom_long", {0, 0, 0}}, {"B", {0.5f, 0.5f, 0.5f}}});
  for (int pass = 0; pass < 3; ++pass) {
    listing out;
    if (pass == 0) calc_dist_angle(1.0f, 1.0f, c, group("P_1"), a, out.unit());
    if (pass == 1) calc_dist_angle_sigma(1.0f, 1.0f, c, group("P_1"), a, out.unit());
    if (pass == 2) {
      int cap;
      allocate_coordination_type(2, 1, 1.0f, cap);
      set_tdist_coordination(100, 1.0f, c, group("P_1"), a);
    }
    EXPECT_TRUE(err_geom) << pass;
    EXPECT_EQ(err_mess_geom, pass == 1 ? " => Too many distances around atom: Atom_" : " => Too many distances around atom: Atom_");
    EXPECT_TRUE(coord_info.Failed);
    EXPECT_EQ(coord_info.Coord_Num(1), 15);
    EXPECT_EQ(coord_info.Coord_Num(2), 0);
    if (pass < 2) {
      const auto lines = out.lines();
      int dl = 0;
      for (const auto& l : lines) dl += l.find(")-(") != std::string::npos && l.find("Atm") == std::string::npos;
      EXPECT_EQ(dl, 15) << pass;  // listing stops after the last line stored; no angles
      for (const auto& l : lines) EXPECT_EQ(l.find("Angles around"), std::string::npos);
    }
  }
  // The list of accepted images of one pair has the room the caller gives.
  int cap;
  allocate_coordination_type(2, 1, 3.0f, cap);
  set_tdist_coordination(4, 1.0f, c, group("P_1"), a);
  EXPECT_TRUE(err_geom);
  EXPECT_EQ(coord_info.Coord_Num(1), 3);
  // A record made for fewer atoms than the list.
  allocate_coordination_type(1, 1, 3.0f, cap);
  set_tdist_coordination(100, 1.0f, c, group("P_1"), a);
  EXPECT_TRUE(err_geom);
  init_err_geom();
}

TEST(GeomDistances, AnglesLimitAndNoListing) {
  const auto& s = structure("rutile");
  const auto& g = group(s.group);
  {
    listing out;
    calc_dist_angle_sigma(s.dmax, 0.001f, s.cell, g, s.atoms, out.unit());
    for (const auto& l : out.lines()) EXPECT_EQ(l.find("Angles"), std::string::npos);
  }
  {
    listing out;
    calc_dist_angle_sigma(s.dmax, 0.5f, s.cell, g, s.atoms, out.unit());  // below every distance
    int headers = 0, groups = 0;
    for (const auto& l : out.lines()) {
      headers += l.find("Angles around atom") != std::string::npos;
      groups += l.find("Atm-1") != std::string::npos;
    }
    EXPECT_EQ(headers, 2);
    EXPECT_EQ(groups, 0);
  }
  // Unit 0: nothing written, the record filled as with a listing.
  calc_dist_angle_sigma(s.dmax, 2.1f, s.cell, g, s.atoms, 0);
  expect_neighbours(s, true, "rutile no listing");
}

// ---------------------------------------------------------------- listings

TEST(GeomListings, Golden) {
  {
    const auto& s = structure("rutile");
    listing out;
    calc_dist_angle_sigma(s.dmax, 2.1f, s.cell, group(s.group), s.atoms, out.unit());
    expect_golden(out.lines(), "geom_listing_rutile_sigma.txt");
  }
  {
    const auto& s = structure("corundum");
    listing out;
    calc_dist_angle(2.9f, 2.0f, s.cell, group(s.group), s.atoms, out.unit());
    expect_golden(out.lines(), "geom_listing_corundum.txt");
  }
  {
    const auto& s = structure("i4mmm");
    listing out;
    print_distances(out.unit(), 3.5f, s.cell, group(s.group), s.atoms);
    expect_golden(out.lines(), "geom_listing_i4mmm_print.txt");
  }
}

TEST(GeomListings, SigmaLines) {
  const auto& s = structure("rutile");
  listing out;
  calc_dist_angle_sigma(s.dmax, 2.1f, s.cell, group(s.group), s.atoms, out.unit());
  const auto l = out.lines();
  ASSERT_GT(l.size(), 12u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[2], "    -------------------------------------------------------------------");
  EXPECT_EQ(l[3], "    Distances less than  3.6000  to atom:  Ti    0.0000  0.0000  0.0000");
  EXPECT_EQ(l[9], " Orig. extr. p.equiv.           Distance       tx   ty   tz        x_ext    y_ext    z_ext");
  // Ti-Ti along c: the deviation of c alone (0.0002, held as 0.000199999995).
  EXPECT_EQ(l[12], "    1   1   1  ( Ti  )-( Ti  ): 2.95870(20)   ( 0  , 0  ,-1  )    0.00000  0.00000 -1.00000");
  // One-character labels move right by two.
  EXPECT_EQ(l[22].substr(0, 31), "    1   2   1  ( Ti  )-(  O  ):");
}

TEST(GeomListings, InvertedOperatorColumns) {
  const auto a = atom_list({});
  const Cell_Type c = make_cell({4, 4, 4});
  auto block = [&](group_symmetry_type g) {
    listing out;
    print_distances(out.unit(), 3.0f, c, g, a);
    return out.lines();
  };
  group_symmetry_type g = group("P_42/m_n_m");  // NumOps 8: operators 9..16
  g.NumOps = 4;                                  // as a group of four with its inverted set
  auto l = block(g);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], " => Symmetry operators combined with inversion centre:");
  EXPECT_EQ(rtrim(l[2]), pad(" => SYMM( 5): -x+1/2,y+1/2,-z+1/2", 35) + " => SYMM( 6): -x,-y,z");
  EXPECT_EQ(rtrim(l[3]), pad(" => SYMM( 7): y,x,-z", 35) + " => SYMM( 8): -y,-x,-z");
  EXPECT_EQ(l[2].size(), 80u);
  EXPECT_EQ(l[4], std::string(80, ' '));
  g.NumOps = 3;
  l = block(g);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(rtrim(l[2]), std::string(35, ' ') + " => SYMM( 4): x+1/2,-y+1/2,-z+1/2");
  l = block(group("F_m_-3_m"));  // 24 operators: twelve full lines, no blank one
  ASSERT_EQ(l.size(), 14u);
  EXPECT_NE(rtrim(l[13]), "");
  EXPECT_EQ(block(group("P_1")).size(), 0u);  // acentric: no block
}

// ---------------------------------------------------------------- orbits and transformation lists

TEST(GeomPointLists, Orbits) {
  labelled_points_type pl;
  int ier;
  allocate_point_list(6, pl, ier);
  const vec3f pts[5] = {{0.1f, 0.2f, 0.3f}, {0.6f, 0.7f, 0.8f}, {0.3f, 0.3f, 0.3f}, {1.1f, -0.8f, 0.3f},
                        {-0.1f, -0.2f, 0.7f}};
  pl.npts = 5;
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 3; ++k) pl.x(k, i) = pts[i - 1](k);
  pl.p(6) = 9;
  set_orbits_inlist(group("I_4/m_m_m"), pl);
  // A centring vector, a whole translation and the inversion (-x,-y,-z) plus z+1 join the first point.
  const int want[6] = {1, 1, 2, 1, 1, 0};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(pl.p(i), want[i - 1]) << i;
  pl.npts = 0;
  set_orbits_inlist(group("I_4/m_m_m"), pl);
  for (int v : pl.p) EXPECT_EQ(v, 0);
}

TEST(GeomPointLists, TransformationLists) {
  labelled_points_type in, out;
  int ier, ifail;
  allocate_point_list(2, in, ier);
  in.npts = 2;
  in.nam(1) = "Fe1";
  in.nam(2) = "O1";
  const float xs[2][3] = {{0.1f, 0.2f, 0.3f}, {0.3f, 0.4f, 0.5f}};
  for (int i = 1; i <= 2; ++i)
    for (int k = 1; k <= 3; ++k) in.x(k, i) = xs[i - 1][k - 1];
  allocate_point_list(20, out, ier);
  auto expect_point = [&](int n, const char* lab, vec3f x) {
    EXPECT_EQ(out.nam(n), lab);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(out.x(k, n), x(k), 1e-6) << lab;
  };
  get_transf_list(mat3f::from_rows({2, 0, 0, 0, 1, 0, 0, 0, 1}), vec3f{}, in, out, ifail);
  EXPECT_EQ(ifail, 0);
  ASSERT_EQ(out.npts, 4);
  expect_point(1, "Fe1_1", {0.05f, 0.2f, 0.3f});
  expect_point(2, "Fe1_2", {0.55f, 0.2f, 0.3f});
  expect_point(3, "O1_3", {0.15f, 0.4f, 0.5f});
  expect_point(4, "O1_4", {0.65f, 0.4f, 0.5f});

  in.npts = 1;
  get_transf_list(mat3f::from_rows({1, 1, 0, -1, 1, 0, 0, 0, 1}), vec3f{}, in, out, ifail);
  ASSERT_EQ(out.npts, 2);
  expect_point(1, "Fe1_1", {0.65f, 0.55f, 0.3f});
  expect_point(2, "Fe1_2", {0.15f, 0.05f, 0.3f});

  // The identity keeps every point once; a lattice repeat is dropped.
  in.x(1, 2) = 1.1f;
  in.x(2, 2) = 0.2f;
  in.x(3, 2) = -0.7f;
  in.npts = 2;
  get_transf_list(mat3f::identity(), vec3f{}, in, out, ifail);
  EXPECT_EQ(out.npts, 1);

  // Singular: failure 1, the list untouched.
  get_transf_list(mat3f::from_rows({1, 0, 0, 1, 0, 0, 0, 0, 1}), vec3f{}, in, out, ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(out.npts, 1);
  in.npts = 0;
  get_transf_list(mat3f::identity(), vec3f{}, in, out, ifail);
  EXPECT_EQ(ifail, 0);
  EXPECT_EQ(out.npts, 0);

  // Twelve points and more: the labels run on, shortened to keep the number.
  in.npts = 1;
  in.nam(1) = "O1";
  get_transf_list(mat3f::from_rows({4, 0, 0, 0, 3, 0, 0, 0, 1}), vec3f{}, in, out, ifail);
  ASSERT_EQ(out.npts, 12);
  EXPECT_EQ(out.nam(12), "O1_12");
  in.nam(1) = "Oxygen_long1";
  get_transf_list(mat3f::from_rows({4, 0, 0, 0, 3, 0, 0, 0, 1}), vec3f{}, in, out, ifail);
  EXPECT_EQ(out.nam(12), "Oxygen_lo_12");
  // More points than the output list holds: failure 2, the list full.
  labelled_points_type small;
  allocate_point_list(5, small, ier);
  init_err_geom();
  get_transf_list(mat3f::from_rows({4, 0, 0, 0, 3, 0, 0, 0, 1}), vec3f{}, in, small, ifail);
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(small.npts, 5);
  EXPECT_TRUE(err_geom);
  init_err_geom();
}

// ---------------------------------------------------------------- cell atom lists

namespace {
atom_module::cell_atom_set_type cell_atoms(std::vector<std::pair<std::string, vec3f>> at, int room, int dd_room) {
  atom_module::cell_atom_set_type ac;
  ac.nat = static_cast<int>(at.size());
  const int n = std::max(ac.nat, 1);
  ac.noms.allocate(n);
  ac.xyz.allocate(3, n);
  ac.neighb.allocate(n);
  ac.neighb_atom.allocate(n, room);
  ac.distance.allocate(n, room);
  ac.trans.allocate(3, n, room);
  ac.ddist.allocate(dd_room);
  ac.ddlab.allocate(dd_room);
  for (int i = 1; i <= ac.nat; ++i) {
    ac.noms(i) = at[static_cast<std::size_t>(i - 1)].first;
    for (int k = 1; k <= 3; ++k) ac.xyz(k, i) = at[static_cast<std::size_t>(i - 1)].second(k);
  }
  return ac;
}
}  // namespace

TEST(GeomCellAtoms, DistinctDistancesAndMatrix) {
  // Two iron atoms and an oxygen 1.95 from both along a.
  const Cell_Type c = make_cell({10, 10, 10});
  auto ac = cell_atoms({{"Fe1_1", {0.1f, 0.5f, 0.5f}}, {"Fe1_2", {0.49f, 0.5f, 0.5f}}, {"O2_3", {0.295f, 0.5f, 0.5f}}},
                       20, 50);
  listing out;
  p1_dist(2.5f, c, group("P_1"), ac, out.unit());
  ASSERT_FALSE(err_geom);
  EXPECT_EQ(ac.neighb(1), 1);
  EXPECT_EQ(ac.neighb(3), 2);
  EXPECT_EQ(ac.neighb_atom(3, 2), 2);
  EXPECT_NEAR(ac.distance(3, 2), 1.95f, 1e-5);
  ASSERT_EQ(ac.n_ddist, 1);  // the same bond from all four ends
  EXPECT_NEAR(ac.ddist(1), 1.95f, 1e-5);
  EXPECT_EQ(pad(ac.ddlab(1), 8), "Fe1 O2  ");
  const auto l = out.lines();
  EXPECT_EQ(l[3], "    Distances less than  2.5000  to atom: Fe1_1   0.1000  0.5000  0.5000");
  EXPECT_EQ(l[9], " Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext");
  EXPECT_EQ(l[12], "    1   3   (Fe1_1 )-(O2_3  ):    1.9500   ( 0  , 0  , 0  )    0.2950  0.5000  0.5000");
  const std::vector<std::string> tail(l.end() - 12, l.end());
  const std::vector<std::string> want = {"",   "", " -------------------", " Neighbouring matrix", " -------------------",
                                         "",   "       1  2  3",       "",
                                         "  1    0  0  1", "  2    0  0  1", "  3    1  1  0", ""};
  EXPECT_EQ(tail, want);

  // Labels without "_": one entry per neighbour.
  auto plain = cell_atoms({{"Fe", {0.1f, 0.5f, 0.5f}}, {"O", {0.295f, 0.5f, 0.5f}}}, 20, 50);
  p1_dist(2.5f, c, group("P_1"), plain);
  EXPECT_EQ(plain.n_ddist, 2);
}

TEST(GeomCellAtoms, CentringAndLimits) {
  // Body-centred cubic cell of 3 angstrom: eight neighbours through the centring vector.
  const Cell_Type c = make_cell({3, 3, 3});
  auto ac = cell_atoms({{"W", {0, 0, 0}}}, 60, 100);
  listing out;
  p1_dist(2.7f, c, group("I_4/m_m_m"), ac, out.unit());
  ASSERT_FALSE(err_geom);
  EXPECT_EQ(ac.neighb(1), 8);
  for (int n = 1; n <= 8; ++n) EXPECT_NEAR(ac.distance(1, n), 2.598076f, 1e-5);
  bool half = false;
  for (const auto& l : out.lines()) half = half || l.find("(-1/2,-1/2,-1/2)") != std::string::npos;
  EXPECT_TRUE(half);
  // dmax 3: room for 45 (3 nint(0.74048 (3/1.1)^3)); the 122 lattice points
  // of a 1 A cubic cell within 3 A pass it.
  const Cell_Type small = make_cell({1, 1, 1});
  auto many = cell_atoms({{"X", {0, 0, 0}}}, 200, 400);
  p1_dist(3.0f, small, group("P_1"), many);
  EXPECT_TRUE(err_geom);
  EXPECT_EQ(err_mess_geom, "Too many connected atoms! in sub. P1_dist");
  EXPECT_EQ(many.neighb(1), 0);  // not updated for the failing atom
  // Room of the record below the limit: an error, never a write past the end.
  auto tight = cell_atoms({{"W", {0, 0, 0}}}, 4, 100);
  p1_dist(2.7f, c, group("I_4/m_m_m"), tight);
  EXPECT_TRUE(err_geom);
  auto few = cell_atoms({{"W", {0, 0, 0}}}, 60, 3);
  p1_dist(2.7f, c, group("I_4/m_m_m"), few);
  EXPECT_TRUE(err_geom);
  // An empty list: the matrix frame with a header of five blanks.
  auto none = cell_atoms({}, 1, 1);
  listing out2;
  p1_dist(2.7f, c, group("P_1"), none, out2.unit());
  EXPECT_FALSE(err_geom);
  EXPECT_EQ(none.n_ddist, 0);
  const auto l = out2.lines();
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[6], "     ");
}
