// Module geom_calculations: point lists (their transformation to another cell
// and their orbits under a group) and the distances inside whole-cell atom
// lists.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_geom_calc.h"
#include "crystlib/otl_geom_calc_search.h"
#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_string_util.h"

namespace crystlib::geom_calculations {

namespace ff = fortran_format;
using crystallographic_symmetry::seitz_op_type;

namespace {

vec3f point(const labelled_points_type& pl, int i) { return vec3f{pl.x(1, i), pl.x(2, i), pl.x(3, i)}; }

// Points of the list that its arrays really hold.
int points_held(const labelled_points_type& pl, int n) {
  // The shortest of the label, orbit and coordinate arrays sets the limit, and a coordinate array
  // without three rows counts as empty. INT32_MAX as n therefore asks for the full capacity, and a
  // negative n gives 0.
  return std::clamp(n, 0, std::min({pl.nam.size(), pl.p.size(), pl.x.size(1) == 3 ? pl.x.size(2) : 0}));
}

// "<label>_<n>" in the 12 characters of a point label: the label is shortened
// so that the number, which makes the name unique, always fits.
std::string numbered_label(std::string_view lab, int n) {
  const std::string num = "_" + std::to_string(n);
  // With 12 columns, number 105 takes four of them as "_105" and leaves eight for the label.
  const int room = std::max(0, Len_Point_Label - static_cast<int>(num.size()));
  return cut(rtrim(lab), room) + num;
}

}  // namespace

// ---------------------------------------------------------------- orbits

void set_orbits_inlist(const group_symmetry_type& spg, labelled_points_type& pl) {
  // Zero marks a point that has no orbit yet; both loops below rely on it, so numbers from an
  // earlier call must go first.
  pl.p.fill(0);
  const int n = points_held(pl, pl.npts);
  const int nop = std::clamp(spg.Multip, 0, crystallographic_symmetry::Max_SymOps);
  int orbit = 0;
  for (int i = 1; i <= n; ++i) {
    if (pl.p(i) != 0) continue;
    pl.p(i) = ++orbit;
    const vec3f xi = point(pl, i);
    // Only the first point of an orbit is put through the operators. This reaches the whole orbit
    // because the operators of a group are closed under multiplication; with a partial operator
    // list one orbit could be split into several.
    for (int k = 1; k <= nop; ++k) {
      const vec3f xx = math_gen::modulo_lat(crystallographic_symmetry::applyso(spg.SymOp(k), xi));
      for (int j = 1; j <= n; ++j)
        if (pl.p(j) == 0 && crystallographic_symmetry::lattice_trans(point(pl, j) - xx, spg.SPG_lat))
          pl.p(j) = orbit;
    }
  }
}

// ---------------------------------------------------------------- transformation lists

void get_transf_list(const mat3f& trans, const vec3f& ori, const labelled_points_type& pl,
                     labelled_points_type& npl, int& ifail) {
  ifail = 0;
  mat3f inv;
  math_3d::matrix_inverse(trans, inv, ifail);
  // A matrix without an inverse leaves npl untouched, with the code of matrix_inverse in ifail.
  if (ifail != 0) return;

  // Corners of the new cell in old coordinates: the rows, their sums by two,
  // and the sum of all three.
  const vec3f r1 = trans.row(1), r2 = trans.row(2), r3 = trans.row(3);
  const vec3f corners[7] = {r1, r2, r3, r1 + r2, r1 + r3, r2 + r3, r1 + r2 + r3};
  int lo[3] = {1000, 1000, 1000}, hi[3] = {-1000, -1000, -1000};
  // The origin corner is not in the list; the bounds 0 and 1 inside min and max stand for it, so
  // lo is at most 0 and hi at least 1. For r1 = (2,0,0) and no other row with an x component, the
  // x translations run from 0 to 2.
  for (const vec3f& c : corners)
    for (int i = 0; i < 3; ++i) {
      if (c(i + 1) < lo[i]) lo[i] = nint(std::min(c(i + 1), 0.0f));
      if (c(i + 1) > hi[i]) hi[i] = nint(std::max(c(i + 1), 1.0f));
    }

  // The size of the caller's arrays, not npl.npts, limits the output; the old contents of npl are
  // overwritten from the first point.
  const int cap = points_held(npl, INT32_MAX);
  const int nin = points_held(pl, pl.npts);
  int n = 0;
  for (int k = 1; k <= nin; ++k) {
    const vec3f xk = point(pl, k);
    for (int t1 = lo[0]; t1 <= hi[0]; ++t1)
      for (int t2 = lo[1]; t2 <= hi[1]; ++t2)
        for (int t3 = lo[2]; t3 <= hi[2]; ++t3) {
          const vec3f x = xk + vec3f{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
          // Coordinates are row vectors, so the inverse multiplies from the right, after the
          // origin shift, which is given in old coordinates.
          const vec3f xn = math_gen::modulo_lat(matmul(x - ori, inv));
          bool repeat = false;
          // The translation range overshoots the new cell, so the same point turns up several
          // times. Only whole translations ("P") make two points equal here, whatever the
          // centring.
          for (int j = 1; j <= n && !repeat; ++j)
            repeat = crystallographic_symmetry::lattice_trans(point(npl, j) - xn, "P");
          if (repeat) continue;
          if (n >= cap) {
            // On overflow the points stored so far stay valid and counted, and ifail = 2 tells the
            // caller that the list is cut.
            npl.npts = n;
            ifail = 2;
            set_err_geom(" => Too many points for the output list in Get_Transf_List");
            return;
          }
          ++n;
          for (int i = 1; i <= 3; ++i) npl.x(i, n) = xn(i);
          // The number is the position in the new list, so labels stay unique even when one old
          // point yields several new ones.
          npl.nam(n) = numbered_label(pl.nam(k), n);
        }
  }
  npl.npts = n;
}

// ---------------------------------------------------------------- distances in cell atom lists

void p1_dist(float dmax, const Cell_Type& cell, const group_symmetry_type& spg, cell_atom_set_type& ac,
             std::optional<int> lun) {
  init_err_geom();
  const bool list = lun && *lun > 0;
  const int nat = std::max(ac.nat, 0);
  const float r = dmax * 0.9090909f;
  // Upper limit for the neighbours of one atom, growing with the cube of the radius: dmax = 3.0
  // gives r = 2.727, 0.74048 * 20.29 = 15.02, rounded to 15, hence 45.
  const int n_max = 3 * nint(0.74048f * (r * r * r));
  const int room = ac.neighb_atom.size(2);          // neighbour slots per atom in the record
  const int dd_room = std::min(ac.ddist.size(), ac.ddlab.size());
  farray<int, 2> matrix(nat, nat);

  static const seitz_op_type identity{mat3i::identity(), vec3f{}};
  const std::vector<vec3f> lat = detail::centring_vectors(spg);
  // The list already holds the atoms of the whole cell, so the identity is the only operator
  // applied. The search keeps spans, not copies, of the operator and of lat, so both must outlive
  // it.
  detail::neighbour_search search(dmax, cell, std::span<const seitz_op_type>(&identity, 1), lat, true);

  int nd = 0;
  for (int i = 1; i <= nat; ++i) {
    const vec3f xi{ac.xyz(1, i), ac.xyz(2, i), ac.xyz(3, i)};
    const std::string li = cut(ac.noms(i), 6);
    if (list) {
      detail::write_distance_header(*lun, dmax, li, 6, xi,
                                    " Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext");
    }
    int c = 0;
    for (int j = 1; j <= nat; ++j) {
      const vec3f xj{ac.xyz(1, j), ac.xyz(2, j), ac.xyz(3, j)};
      const std::string lj = cut(ac.noms(j), 6);
      // Repeats are sought within one pair only, as each run starts a new list of accepted
      // positions. For j = i the atom itself is skipped, but its translated images count as
      // neighbours.
      const auto st = search.run(xi, xj, [&](const detail::image& im) {
        if (list) {
          std::string tt;
          string_utilities::frac_trans_1dig(im.tn, tt);
          ff::write_unit(*lun, "(1x,2i4,5a,f10.4,3x,a,2x,3f8.4)",
                         {i, j, "   (", ff::out_item::text(li, 6), ")-(", ff::out_item::text(lj, 6), "):", im.dist, tt,
                          im.x1(1), im.x1(2), im.x1(3)});
        }
        matrix(i, j) += 1;
        // c runs on over all j, so it is both the neighbour count of atom i and the slot written
        // below; both limits are tested before anything is stored there.
        ++c;
        if (c > n_max) {
          set_err_geom("Too many connected atoms! in sub. P1_dist");
          return false;
        }
        if (c > room) {
          set_err_geom("Too many neighbours for the cell atom list! in sub. P1_dist");
          return false;
        }
        ac.neighb_atom(i, c) = j;
        ac.distance(i, c) = im.dist;
        for (int k = 1; k <= 3; ++k) ac.trans(k, i, c) = im.tn(k);
        // The table of distinct distances is shared by all atoms. A distance within 0.001 of an
        // entry with an equivalent label pair adds nothing, but the search goes on, since the
        // neighbour itself is already recorded.
        for (int k = 1; k <= nd; ++k)
          if (std::fabs(im.dist - ac.ddist(k)) <= 0.001f && atom_module::equiv_atm(li, lj, ac.ddlab(k)))
            return true;
        if (nd >= dd_room) {
          set_err_geom("Too many distinct distances for the cell atom list! in sub. P1_dist");
          return false;
        }
        ++nd;
        ac.ddist(nd) = im.dist;
        ac.ddlab(nd) = atom_module::wrt_lab(li, lj);
        return true;
      });
      // After an error, neighb(i) of this atom and n_ddist are not set, so the record is complete
      // only when no error was reported.
      if (st != detail::stop::none) return;
    }
    ac.neighb(i) = c;
  }
  ac.n_ddist = nd;
  if (!list) return;

  ff::write_unit(*lun, "(/,/,a)", {" -------------------"});
  ff::write_unit(*lun, "(a)", {" Neighbouring matrix"});
  ff::write_unit(*lun, "(a)", {" -------------------"});
  std::vector<int> row(static_cast<std::size_t>(nat));
  for (int j = 1; j <= nat; ++j) row[static_cast<std::size_t>(j - 1)] = j;
  // Rows break after 24 numbers, and continuation lines are indented by five columns to stay under
  // the first: 30 atoms give a line of 24 and a line of 6.
  ff::write_unit(*lun, "(/,a,24i3:/(5x,24i3))", {"     ", std::span<const int>(row)});
  ff::write_unit(*lun, "(a)", {""});
  for (int i = 1; i <= nat; ++i) {
    for (int j = 1; j <= nat; ++j) row[static_cast<std::size_t>(j - 1)] = matrix(i, j);
    ff::write_unit(*lun, "(i3,2x,24i3:/(5x,24i3))", {i, std::span<const int>(row)});
  }
  ff::write_unit(*lun, "(a)", {""});
}

}  // namespace crystlib::geom_calculations
