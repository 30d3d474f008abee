// Module molecular_crystals: whole-molecule conversions between Cartesian,
// fractional, spherical and Z-matrix coordinates (the conversion to Z-matrix
// coordinates, which builds the connectivity, is in otl_molecules_zmatrix.cpp).
#include <cmath>
#include <string>
#include <string_view>

#include "crystlib/otl_math_3D.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_molecules.h"

namespace crystlib::molecular_crystals {

namespace {

// Returns a copy, so a conversion can read an atom's three values and then overwrite the same
// column through set_column.
vec3f column(const mol_model_type& M, int i) { return {M.I_coor(1, i), M.I_coor(2, i), M.I_coor(3, i)}; }
void set_column(mol_model_type& M, int i, const vec3f& x) {
  for (int k = 1; k <= 3; ++k) M.I_coor(k, i) = x(k);
}

// The frame shared by the conversions: the output-only second record loses
// its arrays at once, the kind and the atom count are checked, the step
// converts a copy, and only a successful step stores it (into NewMolecule
// when given, else into Molecule).
template <class Step>
void conversion_frame(mol_model_type& Molecule, mol_model_type* NewMolecule, std::string_view kind,
                      std::string_view kind_mess, std::string_view atom_mess, Step&& step) {
  // This must come before the release below, which would otherwise drop the input's own arrays and
  // set its NumAtoms to 0.
  if (NewMolecule == &Molecule) NewMolecule = nullptr;  // the same record: in place
  // The release precedes the checks, so even a refused call leaves NewMolecule without atoms
  // instead of with an older result.
  if (NewMolecule) release_atom_arrays(*NewMolecule);
  if (Molecule.CoorKind != kind) return set_err_molec(kind_mess);
  if (Molecule.NumAtoms <= 0) return set_err_molec(atom_mess);
  // The step may change coordinates, Conn or EulerMat and still fail halfway; working on a full
  // copy keeps such a half-converted record away from the caller.
  mol_model_type work = Molecule;
  // A step that returns false has already set the error state, so no message is added here.
  if (!step(work)) return;
  // With NewMolecule everything the step computed goes there only, an orientation matrix included;
  // Molecule keeps its old EulerMat and EulerSet.
  if (NewMolecule)
    *NewMolecule = std::move(work);
  else
    Molecule = std::move(work);
}

// A conversion through Cartesian coordinates: both steps convert the work
// copy in place; a failing step is reported with the conversion's own text.
template <class S1, class S2>
bool two_steps(mol_model_type& w, std::string_view fail_1, std::string_view fail_2, S1&& step_1, S2&& step_2) {
  // run_step clears the error state for the duration of the step, so an error pending from an
  // earlier call is not taken for a failure here. The step's own message is replaced by fail_1.
  if (!detail::run_step([&] { step_1(w); })) {
    set_err_molec(fail_1);
    return false;
  }
  // Step 2 starts from the record as step 1 left it: its kind is then "C", which is what the kind
  // check of the second conversion demands.
  if (!detail::run_step([&] { step_2(w); })) {
    set_err_molec(fail_2);
    return false;
  }
  return true;
}

// A whole conversion through Cartesian coordinates: the frame's checks, then
// the two steps, a failing one reported as "Error in <name>: Intermediate
// procedure fail (I)!" or "(II)!".
template <class S1, class S2>
void through_cartesian(mol_model_type& Molecule, mol_model_type* NewMolecule, std::string_view kind,
                       std::string_view kind_mess, std::string_view atom_mess, std::string_view name, S1&& step_1,
                       S2&& step_2) {
  const std::string fail = "Error in " + std::string(name) + ": Intermediate procedure fail (";
  conversion_frame(Molecule, NewMolecule, kind, kind_mess, atom_mess, [&](mol_model_type& w) {
    // The two joined strings are temporaries that live until two_steps returns. That is long
    // enough for the string_view parameters, because Err_Mess_Molec keeps its own text.
    return two_steps(w, fail + "I)!", fail + "II)!", step_1, step_2);
  });
}

// The orientation matrix of a placed molecule, computed from its angles
// (and kept in the record) when it was not yet.
const mat3f& orientation(mol_model_type& w) {
  // The flag alone decides: code that changes Angles or OrientKind must also reset EulerSet, or
  // the matrix of the old angles is used again. The reference returned points into w and is valid
  // only as long as w is.
  if (!w.EulerSet) {
    set_euler_matrix(w.OrientKind, w.Angles(1), w.Angles(2), w.Angles(3), w.EulerMat);
    w.EulerSet = true;
  }
  return w.EulerMat;
}

}  // namespace

// ---------------------------------------------------------------- from Cartesian

void cartesian_to_fractional(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule) {
  conversion_frame(Molecule, NewMolecule, "C",
                   "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates",
                   "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable",
                   [&Cell](mol_model_type& w) {
                     // Without InCrystal, Centre and Angles do not describe a placement, so there
                     // is no way to tell where in the cell the atoms lie.
                     if (!w.InCrystal) {
                       set_err_molec(
                           "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
                       return false;
                     }
                     const mat3f& E = orientation(w);
                     // The rotation E acts first, in Cartesian axes, then the cell matrix gives
                     // fractions and the centre is added. An atom at (0, 0, 0) therefore lands on
                     // Centre itself, for example (0.25, 0.5, 0). Swapping the two products would
                     // rotate fractional values, which is wrong in a cell that is not cubic.
                     for (int i = 1; i <= w.NumAtoms; ++i)
                       set_column(w, i, matmul(Cell.Orth_Cr_cel, matmul(E, column(w, i))) + w.Centre);
                     w.CoorKind = "F";
                     return true;
                   });
}

// Each atom is converted by itself about the molecule's origin, so neither a cell nor a
// connectivity is needed, and the placement fields stay valid because the frame does not move.
void cartesian_to_spherical(mol_model_type& Molecule, mol_model_type* NewMolecule) {
  conversion_frame(Molecule, NewMolecule, "C",
                   "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates",
                   "Error in Cartesian_to_Spherical: No atoms are defined", [](mol_model_type& w) {
                     for (int i = 1; i <= w.NumAtoms; ++i) {
                       vec3f s;
                       // The results are stored as r, theta, phi in degrees, the order in which
                       // spherical_to_cartesian reads them back.
                       math_3d::get_spheric_coord_sp(column(w, i), s(1), s(2), s(3), "D");
                       set_column(w, i, s);
                     }
                     w.CoorKind = "S";
                     return true;
                   });
}

// ---------------------------------------------------------------- to Cartesian

void fractional_to_cartesian(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule) {
  conversion_frame(Molecule, NewMolecule, "F",
                   "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
                   "Error in Fractional_to_Cartesian: No atoms are defined", [&Cell](mol_model_type& w) {
                     if (w.InCrystal) {
                       // Inverse of the placement: x = E^T Cr_Orth (x_f - centre).
                       const mat3f& E = orientation(w);
                       // The vector stands on the left of E, which multiplies by the transpose;
                       // that undoes the rotation because the inverse of a rotation matrix is its
                       // transpose. The centre has to be subtracted before the cell matrix is
                       // applied, as it is a fractional position.
                       for (int i = 1; i <= w.NumAtoms; ++i)
                         set_column(w, i, matmul(matmul(Cell.Cr_Orth_cel, column(w, i) - w.Centre), E));
                     } else {
                       // Cartesian in the cell's frame, then the frame of atoms 1, 2, 3.
                       for (int i = 1; i <= w.NumAtoms; ++i) set_column(w, i, matmul(Cell.Cr_Orth_cel, column(w, i)));
                       // An unplaced molecule has no frame of its own yet, so its first three
                       // atoms define one. Fewer than three atoms, or three on one line, therefore
                       // fail here, while a placed molecule of a single atom converts.
                       fix_orient_cartesian(w);
                       // fix_orient_cartesian returns nothing; its outcome is read from the error
                       // state.
                       if (Err_Molec) return false;
                     }
                     w.CoorKind = "C";
                     return true;
                   });
}

void spherical_to_cartesian(mol_model_type& Molecule, mol_model_type* NewMolecule) {
  using math_gen::cosd_sp;
  using math_gen::sind_sp;
  conversion_frame(Molecule, NewMolecule, "S",
                   "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates",
                   "Error in Spherical_to_Cartesian: No atoms are defined", [](mol_model_type& w) {
                     for (int i = 1; i <= w.NumAtoms; ++i) {
                       // All three values are read before set_column overwrites the column that
                       // holds them.
                       const float r = w.I_coor(1, i);
                       const float st = sind_sp(w.I_coor(2, i)), ct = cosd_sp(w.I_coor(2, i));
                       const float sp = sind_sp(w.I_coor(3, i)), cp = cosd_sp(w.I_coor(3, i));
                       // With r = 2, theta = 90 and phi = 90 the sines are 1 and the cosines 0,
                       // which gives (0, 2, 0). At theta = 0 the atom lies at (0, 0, r) whatever
                       // phi is.
                       set_column(w, i, {r * st * cp, r * st * sp, r * ct});
                     }
                     w.CoorKind = "C";
                     return true;
                   });
}

// Atoms are placed in index order within one array: while atom i is handled, the columns before it
// are Cartesian and those from i on still hold distance, angle and torsion. ConnSet is not
// consulted; the references themselves are checked from atom 4 on, and those of the first three
// atoms are rewritten to a standard form.
void zmatrix_to_cartesian(mol_model_type& Molecule, mol_model_type* NewMolecule) {
  using math_gen::cosd_sp;
  using math_gen::sind_sp;
  conversion_frame(
      Molecule, NewMolecule, "Z", "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
      "Error in Zmatrix_to_Cartesian: Not atoms are defined", [](mol_model_type& w) {
        const int n = w.NumAtoms;
        // Atom 1 at the origin, atom 2 on +x, atom 3 in the xy plane on the
        // +y side; a molecule of one or two atoms places those it has.
        set_column(w, 1, {});
        // Atom 1 has nothing to refer to; whatever its coordinates and references held is
        // discarded.
        for (int k = 1; k <= 3; ++k) w.Conn(k, 1) = 0;
        if (n >= 2) {
          // Only the distance counts for atom 2; its angle and torsion are ignored.
          set_column(w, 2, {w.I_coor(1, 2), 0.0f, 0.0f});
          w.Conn(1, 2) = 1;
          w.Conn(2, 2) = w.Conn(3, 2) = 0;
        }
        if (n >= 3) {
          // Column 2 is Cartesian by now, but its x was set to the distance between atoms 1 and 2,
          // so d2 is still that distance.
          const float d2 = w.I_coor(1, 2);
          const float d3 = w.I_coor(1, 3);
          const float t3 = w.I_coor(2, 3);
          // Bonded to atom 1, atom 3 has its angle measured there from the direction of atom 2,
          // which is +x. With d3 = 1 and t3 = 90 it lies at (0, 1, 0).
          if (w.Conn(1, 3) == 1) {
            set_column(w, 3, {d3 * cosd_sp(t3), d3 * sind_sp(t3), 0.0f});
            w.Conn(2, 3) = 2;
          } else {
            // Seen from atom 2, atom 1 lies towards -x, so the angle from +x is 180 - t3. With d2
            // = 1.5, d3 = 1 and t3 = 120, u is 60 and atom 3 lies at about (2, 0.866, 0).
            const float u = 180.0f - t3;
            set_column(w, 3, {d2 + d3 * cosd_sp(u), d3 * sind_sp(u), 0.0f});
            // Any first reference other than 1, a 0 included, is taken as atom 2 and stored as
            // such.
            w.Conn(1, 3) = 2;
            w.Conn(2, 3) = 1;
          }
          w.Conn(3, 3) = 0;
        }
        for (int i = 4; i <= n; ++i) {
          const int a = w.Conn(1, i), b = w.Conn(2, i), c = w.Conn(3, i);
          // The three references are earlier atoms, already Cartesian.
          auto earlier = [i](int r) { return r >= 1 && r < i; };
          // For i = 4 the references may be 1 to 3; 0, 4 or more is refused, since it would index
          // no atom or one whose column is not yet Cartesian. Equal references pass this test, but
          // they span no plane and are left to get_cartesian_from_z to refuse.
          if (!earlier(a) || !earlier(b) || !earlier(c)) {
            set_err_molec("Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: " + w.AtName(i));
            return false;
          }
          vec3f x;
          // Column i is still the Z-matrix triple here and is replaced only after the placement
          // has succeeded.
          if (!get_cartesian_from_z(column(w, i), x, column(w, a), column(w, b), column(w, c))) {
            set_err_molec("Error in Zmatrix_to_Cartesian: the reference atoms lie on one line for atom: " +
                          w.AtName(i));
            return false;
          }
          set_column(w, i, x);
        }
        w.CoorKind = "C";
        return true;
      });
}

// ---------------------------------------------------------------- through Cartesian

void fractional_to_spherical(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule) {
  // For an unplaced molecule step 1 moves the atoms into the frame of atoms 1, 2, 3, so the
  // spherical values refer to that frame and not to the cell axes.
  through_cartesian(Molecule, NewMolecule, "F",
                    "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
                    "Error in Fractional_to_Spherical: No atoms are defined", "Fractional_to_Spherical",
                    [&Cell](mol_model_type& m) { fractional_to_cartesian(m, Cell); },
                    [](mol_model_type& m) { cartesian_to_spherical(m); });
}

// The cell is used twice: to reach Cartesian coordinates, and to let the centre of a placed
// molecule follow the new frame. Connectivity is computed on the work copy, so a failure leaves
// Conn of Molecule as it was, unlike a direct call of cartesian_to_zmatrix.
void fractional_to_zmatrix(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule) {
  through_cartesian(Molecule, NewMolecule, "F",
                    "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
                    "Error in Fractional_to_Zmatrix: No atoms are defined", "Fractional_to_Zmatrix",
                    [&Cell](mol_model_type& m) { fractional_to_cartesian(m, Cell); },
                    [&Cell](mol_model_type& m) { cartesian_to_zmatrix(m, nullptr, Cell); });
}

// The molecule must be placed in a crystal: step 2 refuses one without InCrystal, and the caller
// then sees the "(II)!" text instead of the message about crystal information.
void spherical_to_fractional(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule) {
  through_cartesian(Molecule, NewMolecule, "S",
                    "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
                    "Error in Spherical_to_Fractional: No atoms are defined", "Spherical_to_Fractional",
                    [](mol_model_type& m) { spherical_to_cartesian(m); },
                    [&Cell](mol_model_type& m) { cartesian_to_fractional(m, Cell); });
}

// Cell may be absent; for a placed molecule the orientation then follows the Z-matrix frame but
// the centre does not.
void spherical_to_zmatrix(mol_model_type& Molecule, mol_model_type* NewMolecule, const std::optional<Cell_Type>& Cell) {
  through_cartesian(Molecule, NewMolecule, "S",
                    "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
                    "Error in Spherical_to_ZMatrix: No atoms are defined", "Spherical_to_Zmatrix",
                    [](mol_model_type& m) { spherical_to_cartesian(m); },
                    [&Cell](mol_model_type& m) { cartesian_to_zmatrix(m, nullptr, Cell); });
}

// Centre and Angles apply to the frame step 1 builds, with atom 1 at the origin, so atom 1 comes
// out exactly at Centre. InCrystal is required, as step 2 checks it.
void zmatrix_to_fractional(mol_model_type& Molecule, const Cell_Type& Cell, mol_model_type* NewMolecule) {
  through_cartesian(Molecule, NewMolecule, "Z",
                    "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
                    "Error in Zmatrix_to_Fractional: No atoms found", "Zmatrix_to_Fractional",
                    [](mol_model_type& m) { zmatrix_to_cartesian(m); },
                    [&Cell](mol_model_type& m) { cartesian_to_fractional(m, Cell); });
}

// The origin is atom 1, which therefore gets r = 0, and atom 2 on +x gets theta = 90 and phi = 0.
void zmatrix_to_spherical(mol_model_type& Molecule, mol_model_type* NewMolecule) {
  through_cartesian(Molecule, NewMolecule, "Z",
                    "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
                    "Error in Zmatrix_to_Spherical: No atoms are defined", "Zmatrix_to_Spherical",
                    [](mol_model_type& m) { zmatrix_to_cartesian(m); },
                    [](mol_model_type& m) { cartesian_to_spherical(m); });
}

}  // namespace crystlib::molecular_crystals
