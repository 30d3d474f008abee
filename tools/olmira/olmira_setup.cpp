// Set-up of an olmira run after reading: the head of the listing, the scale
// factor, the index transformation, the space group (and that of the twin
// domains), Friedel's law and the star of the propagation vector.
#include "crystlib/fortran_format.h"
#include "crystlib/otl_cryst_types.h"
#include "crystlib/otl_symmetry_build.h"
#include "crystlib/otl_symmetry_list.h"
#include "crystlib/units.h"
#include "tools/olmira/olmira.h"
#include "tools/olmira/twin_mod.h"

namespace olmira {

namespace ff = crystlib::fortran_format;
namespace sym = crystlib::crystallographic_symmetry;

namespace {

// A space group from its symbol; an empty or unknown symbol stops the run,
// naming where the symbol comes from: the control file and its line (0 when
// the file has none for it), or the console answer.
void build_group(const std::string& symbol, sym::group_symmetry_type& g, const std::string& what, int line_no) {
  // The control file, or the console answer, is named here once so that both refusals below point
  // at the same source.
  const std::string file = settings_source();
  if (trim(symbol).empty()) refuse(file, line_no, {}, "No " + what + " given! Modify your input file.");
  // The error flag is shared by the calls to this library, so it is cleared first; otherwise a
  // failure left by an earlier symbol could be blamed on this one.
  sym::Err_Symm = false;
  sym::set_spacegroup(trim(symbol), g);
  if (sym::Err_Symm)
    refuse(file, line_no, {},
           "The " + what + " symbol \"" + trim(symbol) + "\" cannot be used: " + trim(sym::Err_Mess_Symm));
}

}  // namespace

void set_up() {
  for (const char* b : banner_lines) listing(b);
  listing(control_file ? " Control file: " + trim(filcon) : std::string(" Control file: interactive"));
  listing(" Input   file: " + trim(infile));
  listing(" Output  file: " + trim(outcode) + ".out");
  listing(" Reflex  file: " + trim(outcode) + ".int");
  listing(" Reject  file: " + trim(outcode) + ".rej");
  listing("");
  listing("");
  for (const std::string& h : layout_heading(ityp)) listing(h);
  listing(ff::write("(a,i6)", {" => Number of reflections read: ", nref}));

  // Intensity and sigma take the same factor, which leaves their ratio unchanged: with scale 0.5,
  // 200 and 10 become 100 and 5, still 20 to 1. The values are changed in place, so a second call
  // of set_up would scale them again.
  if (scale_given) {
    listing(ff::write("(a,f8.4,a)", {" => A scale factor ", scale, " has been applied to intensities and sigmas "}));
    for (int i = 1; i <= nref; ++i) {
      refl(i).intens *= scale;
      refl(i).sigma *= scale;
    }
  }
  if (real_indices) {
    screen(" => hkl indices will be treated as real numbers ");
    listing(" => hkl indices will be treated as real numbers ");
  }
  if (kvec_given)
    listing(ff::write("(a,3f8.4)", {" => Input propagation vector: ", kvec(1, 1), kvec(2, 1), kvec(3, 1)}));

  // With a control file trmat is used as it already stands; in a console run it is asked for here.
  // Either way the same matrix is then printed and applied.
  if (ans == 'y' || ans == 'Y') {
    if (!control_file) {
      screen(" => Give the transformation matrix (by rows):");
      float v[9] = {};
      const std::string a = console_answer();
      if (!ff::read(a, "*", {std::span<float>(v, 9)})) refuse("the answer", 0, a, "Error reading the transformation matrix");
      // A singular matrix would map different reflections onto the same new indices, so it is
      // refused before anything has been transformed.
      if (matrix_is_singular(v)) refuse("the answer", 0, a, "the transformation matrix is singular (its determinant is 0)");
      // The nine numbers arrive row by row while trmat counts from 1: element (2,3) comes from
      // v[5], the sixth number typed.
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) trmat(i, j) = v[(i - 1) * 3 + (j - 1)];
      transform = true;
    }
    listing(" => Input indices trasformed with matrix: ");
    const char* const pre[3] = {"         (Hnew)     (", "         (Knew)  =  (", "         (Lnew)     ("};
    const char* const post[3] = {" )   (Hold)", " )   (Kold)", " )   (Lold)"};
    for (int i = 1; i <= 3; ++i)
      listing(ff::write("(a,3f7.2,a)", {pre[i - 1], trmat(i, 1), trmat(i, 2), trmat(i, 3), post[i - 1]}));
    // Indices are multiplied as a column vector, new = trmat * old. Rows (0 1 0), (1 0 0), (0 0
    // -1) turn (1,2,3) into (2,1,-3). The old indices are overwritten.
    for (int i = 1; i <= nref; ++i) refl(i).hkl = crystlib::matmul(trmat, refl(i).hkl);
    // The propagation vector must follow the indices into the new axes, and do so before its star
    // is built at the end of this function.
    if (kvec_given) {
      const vec3f k = crystlib::matmul(trmat, vec3f{kvec(1, 1), kvec(2, 1), kvec(3, 1)});
      for (int i = 1; i <= 3; ++i) kvec(i, 1) = k(i);
      listing(ff::write("(a,3f8.4)", {" => Transformed propagation vector: ", k(1), k(2), k(3)}));
    }
  }

  if (!control_file) {
    crystlib::units::write_partial(crystlib::units::stdout_unit,
                                   " => Give the symbol (H-M,Hall,number) of the space group: ");
    // Leading blanks go before the cut, so they do not use up the 20 characters kept; anything
    // typed beyond those is dropped.
    spgsymb = trim(ladjust(console_answer()).substr(0, 20));
  }
  listing("");
  listing(" => Input Space Group Symbol: " + trim(spgsymb));
  build_group(spgsymb, SpG, "space group", spgr_line);
  sym::write_spacegroup(SpG, lun_out);

  // The twin law can be written with or without a cell; the null pointer in the other branch
  // stands for a cell that was not given.
  if (cell_given) {
    crystlib::crystal_types::write_crystal_cell(Cell, lun_out);
    if (twinned) twin_mod::write_twinlaw(lun_out, &Cell);
  } else if (twinned) {
    twin_mod::write_twinlaw(lun_out, nullptr);
  }
  // Final matrices that could not be made leave the law unusable.
  if (twinned && twin_mod::twin_failed) refuse(filcon, twin_line, {}, "The twin law cannot be used: the run stops");
  if (twinned && twin_mod::spg_given) {
    build_group(twin_mod::twin_spg, TwSpG, "twin-domain space group", twin_line + twin_mod::spg_line);
    listing("");
    listing("     SPACE GROUP FOR DOMAINS OF A TWINNED CRYSTAL: USED FOR SYSTEMATIC ABSENCES");
    listing("     " + std::string(74, '='));
    sym::write_spacegroup(TwSpG, lun_out);
  }

  // This needs SpG already built. An answer starting with n or N clears friedel; an empty or other
  // answer leaves it as it was. The flag later enters the multiplicities written by variant_p.
  if (SpG.Centred == 1 && !control_file) {
    screen(" => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): ");
    const std::string a = ladjust(console_answer());
    if (!a.empty() && (a[0] == 'n' || a[0] == 'N')) friedel = false;
  }

  if (kvec_given) {
    namespace pk = crystlib::propagation_vectors;
    pk::init_err_propagk();
    // The star is built from the transformed vector and the final space group. Its arms in Gk are
    // what variant_k and variant_d list and count.
    pk::k_star(vec3f{kvec(1, 1), kvec(2, 1), kvec(3, 1)}, SpG, Gk);
    if (pk::err_propagk)
      refuse(settings_source(), kvec_line, {},
             "The star of the propagation vector cannot be built: " + pk::err_mess_propagk);
    pk::write_group_k(Gk, lun_out);
  }
}

}  // namespace olmira
