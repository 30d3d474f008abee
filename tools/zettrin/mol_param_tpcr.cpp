// The molecule converter's block writer: the current molecule as three
// rigid-body blocks of the engine's control file (spherical, Cartesian and
// Z-matrix internal coordinates), every refinement code written as zero.
#include <string>
#include <vector>
#include <string_view>

#include "crystlib/fortran_format.h"
#include "crystlib/fortran_format_fit.h"
#include "crystlib/units.h"
#include "tools/zettrin/mol_param.h"

namespace zettrin::mol_param {

namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;
using ff::out_item;

namespace {

// The lines of the three blocks, written only when every number fits its field.
std::vector<std::string> pending;
void put(std::string_view text) { pending.emplace_back(text); }

// The atom of molF that carries the name of atom i of the block's record: the
// same position unless a conversion renumbered the atoms (a Z-matrix whose
// connectivity needed a new order), in which case the name finds it.
int fractional_atom(const mol_model_type& rec, int i) {
  if (i <= molF.NumAtoms && crystlib::eq_blank(molF.AtName(i), rec.AtName(i))) return i;
  for (int j = 1; j <= molF.NumAtoms; ++j)
    if (crystlib::eq_blank(molF.AtName(j), rec.AtName(i))) return j;
  return i <= molF.NumAtoms ? i : 0;
}

// The three internal coordinates of atom i in their 27 columns: a distance
// and two angles as F9.5, F9.3, F9.3; Cartesian coordinates (KIND 1) all with
// five decimals, as the engine writes its own Cartesian rigid bodies, so that
// yc and zc keep the precision of xc. A Cartesian coordinate too wide for
// F9.5 gives up decimals and stays readable in its nine columns.
std::string internal_coordinates(int kind, const mol_model_type& R, int i) {
  if (kind != 1) return ff::write("(f9.5,2f9.3)", {R.I_coor(1, i), R.I_coor(2, i), R.I_coor(3, i)});
  std::string s;
  for (int k = 1; k <= 3; ++k) s += ff::fitting_text(R.I_coor(k, i), 9, 5);
  return s;
}

struct block {
  std::string_view heading;
  std::string_view second_comment;
  float p6;
  int kind;
  const mol_model_type* coords;  // internal coordinates, names, symbols
  const mol_model_type* angles;  // theta and phi of the first atom's line
  const mol_model_type* centre;  // centre and chi
};

void write_block(const block& b) {
  const mol_model_type& R = *b.coords;
  const int n = moln.NumAtoms;
  put("");
  put(b.heading);
  put("");
  put("!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  put(b.second_comment);
  const float z = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const int f = fractional_atom(R, i);
    const float x = f ? molF.I_coor(1, f) : 0.0f, y = f ? molF.I_coor(2, f) : 0.0f,
                zz = f ? molF.I_coor(3, f) : 0.0f;
    const out_item name = out_item::text(R.AtName(i), 6), symb = out_item::text(R.AtSymb(i), 4);
    if (i == 1) {
      const float biso = f ? molF.biso(f) : R.biso(i), occ = f ? molF.occ(f) : R.occ(i);
      put(ff::write("(a4,1x,a4,2x,6f9.5,2f9.3,i3)", {name, symb, x, y, zz, biso, occ, b.p6, b.angles->Angles(2),
                                                    b.angles->Angles(1), 0}));
      put(ff::write("(11x,8f9.2)", {z, z, z, z, z, z, z, z}));
      put("  " + internal_coordinates(b.kind, R, 1) +
          ff::write("(3f9.5,2f9.3,2i6)", {b.centre->Centre(1), b.centre->Centre(2), b.centre->Centre(3),
                                          b.centre->Angles(3), z, 1, b.kind}));
      put(ff::write("(2x,7f9.2)", {z, z, z, z, z, z, z}));
    } else {
      if (b.kind == 3)
        put(ff::write("(a4,1x,a4,2x,5f9.5,8x,3i4,7x,i3)",
                      {name, symb, x, y, zz, R.biso(i), R.occ(i), R.Conn(1, i), R.Conn(2, i), R.Conn(3, i), 0}));
      else
        put(ff::write("(a4,1x,a4,2x,5f9.5,20x,a,i3)", {name, symb, x, y, zz, R.biso(i), R.occ(i), " 0 0 0 ", 0}));
      put(ff::write("(11x,5f9.2)", {z, z, z, z, z}));
      put("  " + internal_coordinates(b.kind, R, i));
      put(ff::write("(2x,3f9.2)", {z, z, z}));
    }
  }
}

}  // namespace

bool write_tpcr() {
  pending.clear();
  constexpr std::string_view comment_sc =
      "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND";
  constexpr std::string_view comment_z =
      "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND";
  write_block({" => Spherical internal coordinates r,the,phi", comment_sc, 1.0f, 0, &moln, &moln, &moln});
  write_block({" => Cartesian internal coordinates xc,yc,zc", comment_sc, 1.0f, 1, &molc, &moln, &molc});
  write_block(
      {" => Z-matrix type: distance - bond angle - torsion angle", comment_z, 4.0f, 3, &molz, &molz, &molz});
  // A number too wide for its field (the fields after the name and type of
  // an atom line hold only numbers) refuses the blocks: nothing is written.
  for (const std::string& l : pending) {
    if (l.empty() || l[0] == '!' || l.compare(0, 3, " =>") == 0) continue;
    const std::size_t from = l[0] == ' ' ? 0 : std::min<std::size_t>(11, l.size());
    if (l.find('*', from) != std::string::npos) {
      pending.clear();
      return false;
    }
  }
  for (const std::string& l : pending) un::write_record(lun_out, l);
  pending.clear();
  return true;
}

}  // namespace zettrin::mol_param
