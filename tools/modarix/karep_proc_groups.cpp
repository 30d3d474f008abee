// Element algebra, generation of groups by cosets, the space group from the
// library and the little group of k with its chain of generators.
#include <cmath>
#include <cstdlib>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_string_util_text.h"
#include "crystlib/program_stop.h"
#include "crystlib/units.h"
#include "tools/modarix/karep_proc.h"

namespace modarix::karep_proc {

namespace cs = crystlib::crystallographic_symmetry;
namespace ff = crystlib::fortran_format;
namespace un = crystlib::units;

// Builds finite groups as ordered slot lists in which the slots before a generator form a subgroup
// and the blocks after it are that subgroup's cosets. space_group gets generators from the library
// and grows them through symgen and gener; little_group keeps the elements that leave k unchanged
// up to a reciprocal-lattice vector and regrows them along a chosen chain. The induction reads
// subgroup orders and coset members straight from genpos and slot numbers, so this order must not
// change.
elem identity_elem() { return elem::identity(); }

// Translations are rounded to whole 24ths: 1/3 becomes 8, 1/8 becomes 3. The last row stays 0 0 0
// 1, on which product relies.
elem elem_of(const mat3i& rot, const vec3f& tr) {
  elem e = elem::identity();
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) e(i, j) = rot(i, j);
    e(i, 4) = crystlib::nint(24.0f * tr(i));
  }
  return e;
}

mat3i rot_of(const elem& e) {
  mat3i r;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = e(i, j);
  return r;
}

vec3f tr_of(const elem& e) {
  vec3f t;
  for (int i = 1; i <= 3; ++i) t(i) = static_cast<float>(e(i, 4)) / 24.0f;
  return t;
}

bool same_rotation(const elem& a, const elem& b) {
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i)
      if (a(i, j) != b(i, j)) return false;
  return true;
}

bool equal(int n, const elem_list& a, int i, const elem_list& b, int j) {
  for (int c = 1; c <= n; ++c)
    for (int r = 1; r <= n; ++r)
      if (a(i)(r, c) != b(j)(r, c)) return false;
  return true;
}

// Gives rotation Ra Rb and translation Ra tb + ta, so b acts first. The square of a twofold screw
// with 12 along its axis keeps 24 there, a whole period that later counts as a phase.
elem product(const elem& a, const elem& b) {
  elem c;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      int s = 0;
      for (int m = 1; m <= 4; ++m) s += a(i, m) * b(m, j);
      c(i, j) = s;
    }
  return c;
}

void matmult(const elem_list& a, int i, const elem_list& b, int j, elem_list& c, int k) { c(k) = product(a(i), b(j)); }

// Adjugate over determinant. A lattice rotation has determinant 1 or -1, so the integer division
// is exact; a determinant of 0 yields a zero rotation.
elem inverse(const elem& a) {
  const mat3i r = rot_of(a);
  const int det = r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) - r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) +
                  r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
  mat3i adj;
  adj(1, 1) = r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2);
  adj(1, 2) = r(1, 3) * r(3, 2) - r(1, 2) * r(3, 3);
  adj(1, 3) = r(1, 2) * r(2, 3) - r(1, 3) * r(2, 2);
  adj(2, 1) = r(2, 3) * r(3, 1) - r(2, 1) * r(3, 3);
  adj(2, 2) = r(1, 1) * r(3, 3) - r(1, 3) * r(3, 1);
  adj(2, 3) = r(1, 3) * r(2, 1) - r(1, 1) * r(2, 3);
  adj(3, 1) = r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1);
  adj(3, 2) = r(1, 2) * r(3, 1) - r(1, 1) * r(3, 2);
  adj(3, 3) = r(1, 1) * r(2, 2) - r(1, 2) * r(2, 1);
  elem b = elem::identity();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) b(i, j) = det == 0 ? 0 : adj(i, j) / det;
  // The translation is -R^-1 t: (0, 0, 12) on a twofold screw along z becomes (0, 0, -12).
  for (int i = 1; i <= 3; ++i) {
    int s = 0;
    for (int j = 1; j <= 3; ++j) s += b(i, j) * a(j, 4);
    b(i, 4) = -s;
  }
  return b;
}

void invert(const elem_list& a, int i, elem_list& b, int j) { b(j) = inverse(a(i)); }

namespace {

[[noreturn]] void stop_group_capacity() {
  throw crystlib::program_stop(" => The group generated has more than 48 coset representatives: limit of the element list");
}

// g is found (rotation) among dst slots 1..n-1.
bool found_before(const elem& g, const elem_list& dst, int n) {
  for (int j = 1; j < n; ++j)
    if (same_rotation(g, dst(j))) return true;
  return false;
}

std::string triplet(const elem& e, int len) {
  std::string t;
  cs::get_symsymbi(rot_of(e), tr_of(e), t);
  return crystlib::cut(t, len);
}

}  // namespace

// Appends to the group in slots 1..ipos-1 its cosets by powers of src(g); n must enter equal to
// ipos. Element g^m h goes to slot m(ipos-1) + h, the layout the induction counts on. With a
// subgroup of 4 and ipos = 5, a threefold generator fills slots 5..8 and 9..12, and n leaves as
// 13.
void gener(const elem_list& src, int g, elem_list& dst, int& n, int ipos) {
  const int p = ipos;
  const elem gen = src(g);
  elem power = gen;  // g^m, m = 1, 2, ...
  while (true) {
    // A power whose rotation is already listed closes the cycle; a generator already in the group
    // therefore adds nothing.
    if (found_before(power, dst, n)) return;
    // The next block fills slots n to n+p-2, so the room is checked before writing.
    if (n + p - 2 > Max_Elements) stop_group_capacity();
    dst(n) = power;
    const int m2 = n;
    ++n;
    for (int j = 2; j <= p - 1; ++j) {
      dst(n) = product(dst(m2), dst(j));
      ++n;
    }
    power = product(gen, dst(m2));
  }
}

// order is the next free slot while the list grows, hence the start at 2 after the identity; the
// last line turns it into the number of elements.
void symgen(fvec<int, 8>& genpos, int ngen, int& order, elem_list& mats) {
  // Generators arrive in slots 48, 47, ... of the very list that is about to be overwritten, so
  // they are copied out first.
  std::array<elem, 8> gens{};
  for (int i = 1; i <= ngen; ++i) gens[static_cast<std::size_t>(i - 1)] = mats(49 - i);
  elem_list src;
  for (int i = 1; i <= ngen; ++i) src(i) = gens[static_cast<std::size_t>(i - 1)];
  mats(1) = identity_elem();
  order = 2;
  for (int i = 1; i <= ngen; ++i) {
    genpos(i) = order;
    gener(src, i, mats, order, genpos(i));
  }
  order = order - 1;
}

// is_gen wins over symbol. On a library error ierr is 1 and ngen and gens are left unset, so the
// caller must test ierr first.
void get_generatorsk(int lun, std::string_view text, int& ngen, std::array<elem, 6>& gens, int& ierr, bool is_gen,
                     std::optional<std::string_view> symbol) {
  ierr = 0;
  cs::init_err_symm();
  if (is_gen) {
    std::vector<std::string> texts;
    std::string_view rest = text;
    while (true) {
      const auto semi = rest.find(';');
      std::string part(crystlib::trim(rest.substr(0, semi)));
      texts.push_back(crystlib::cut(part, 30));
      if (semi == std::string_view::npos) break;
      rest = rest.substr(semi + 1);
    }
    if (static_cast<int>(texts.size()) > Max_Gen_Texts) {
      throw crystlib::program_stop(" => More than 8 generators given: limit of the generator list");
    }
    cs::set_spacegroup(" ", SpG, std::span<const std::string>(texts), static_cast<int>(texts.size()), "GEN");
  } else if (symbol) {
    cs::set_spacegroup(*symbol, SpG, std::nullopt, std::nullopt, "ITC");
  } else {
    cs::set_spacegroup(text, SpG, std::nullopt, std::nullopt, "HAL");
    // A symbol that is not a Hall symbol may still be one the library knows
    // in another spelling (a non-standard setting such as "P b n m").
    if (cs::Err_Symm) {
      cs::init_err_symm();
      cs::set_spacegroup(text, SpG);
    }
  }
  if (cs::Err_Symm) {
    ierr = 1;
    return;
  }
  cs::write_spacegroup(SpG, lun);
  const int g = SpG.Num_gen;
  // One of the five places is kept for the inversion added below, which leaves four for the
  // library.
  if (g + 1 > 5) throw crystlib::program_stop(" => More than 5 generator matrices of the space group: limit of the generator list");
  ngen = g;
  for (int i = 1; i <= g; ++i)
    gens[static_cast<std::size_t>(i - 1)] = elem_of(SpG.SymOp(i + 1).Rot, SpG.SymOp(i + 1).Tr);
  const int r = SpG.NumOps;
  bool added = false;
  // Centred is 2 for a centre at the origin, 0 for one elsewhere and 1 for none. With a centre the
  // inversion joins as one more generator; away from the origin it needs the translation of
  // operator NumOps+1.
  if (SpG.Centred == 2) {
    gens[static_cast<std::size_t>(g)] = elem_of(-mat3i::identity(), vec3f{});
    ngen = g + 1;
    added = true;
  } else if (SpG.Centred == 0) {
    gens[static_cast<std::size_t>(g)] = elem_of(-mat3i::identity(), SpG.SymOp(r + 1).Tr);
    ngen = g + 1;
    added = true;
  }
  un::write_record(lun, "");
  ff::write_unit(lun, "(a,i3)", {" => Number of generators of space group: ", ngen});
  un::write_record(lun, "");
  for (int i = 1; i <= g; ++i)
    ff::write_unit(lun, "(a,i1,a,a)", {" GEN(", i, "): ", ff::out_item::text(SpG.SymopSymb(i + 1), 40)});
  if (added) ff::write_unit(lun, "(a,i1,a,a)", {" GEN(", ngen, "): ", ff::out_item::text(SpG.SymopSymb(r + 1), 40)});
}

void space_group(int lun, std::string_view text, fvec<int, 8>& sg_genpos, int& sg_ngen, int& nsg, elem_list& sg_ops,
                 bool is_gen, std::optional<std::string_view> symbol) {
  std::array<elem, 6> gens{};
  int ierr = 0;
  get_generatorsk(lun, text, sg_ngen, gens, ierr, is_gen, symbol);
  if (ierr == 1) {
    throw crystlib::program_stop(" => Generators of the Space group: " + std::string(crystlib::rtrim(text)) +
                                 " not determined!\n => Please provide the generators in a XX.in file");
  }
  for (int i = 1; i <= sg_ngen; ++i) sg_ops(49 - i) = gens[static_cast<std::size_t>(i - 1)];
  symgen(sg_genpos, sg_ngen, nsg, sg_ops);
  // The cosets of the generators must give every coset representative of
  // the library group; a shorter list would lose elements of G_k.
  const int expected = SpG.NumOps * (SpG.Centred == 1 ? 1 : 2);
  // NumOps does not count the elements a centre adds: NumOps = 4 with a centre must give 8 here.
  if (nsg != expected) {
    throw crystlib::program_stop(" => The generators of the space group give " + std::to_string(nsg) +
                                 " coset representatives instead of " + std::to_string(expected));
  }
  un::write_record(lun, "");
  un::write_record(lun, "  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: " + std::string(text));
  un::write_record(lun, "");
  un::write_record(lun, "  Num          Symmetry-Element                  Eqv. Positions ");
  un::write_record(lun, " -------------------------------------------------------------- ");
  for (int j = 1; j <= nsg; ++j) {
    std::string sym;
    cs::symmetry_symbol_str(rot_of(sg_ops(j)), tr_of(sg_ops(j)), sym, 40);
    ff::write_unit(lun, "(a,i3,a,a40,a)",
                   {" (", j, ")   ", ff::out_item::text(sym, 40), std::string(crystlib::rtrim(triplet(sg_ops(j), 30)))});
  }
  un::write_record(lun, "");
}

void little_group(int lun, std::string_view lattice_symbol, std::string_view klabel, const vec3f& k, int nsg,
                  const elem_list& sg_ops, fvec<int, 8>& genpos, int& ngen, int& norder, int& ngen2, elem_list& ops) {
  un::write_record(lun, " THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT " + crystlib::pad(klabel, 2));
  un::write_record(lun, "");
  struct candidate {
    elem m;
    std::array<bool, 6> f{};  // f[1..5]
  };
  std::array<candidate, Max_Elements + 1> cand{};
  elem_list cl;
  cand[1].m = identity_elem();
  cl(1) = cand[1].m;
  int nc = 1;
  const char centring = lattice_symbol.size() > 1 ? lattice_symbol[1] : 'P';
  for (int i = 2; i <= nsg; ++i) {
    const elem& e = sg_ops(i);
    float d[3];
    int pqr[3];
    bool close = true;
    // k as a row vector times the rotation, minus k, must be whole numbers; translations play no
    // part. Inversion on k = (1/2, 0, 0) gives (-1, 0, 0) and passes.
    for (int c = 1; c <= 3; ++c) {
      float s = 0.0f;
      for (int s_ = 1; s_ <= 3; ++s_) s += k(s_) * static_cast<float>(e(s_, c));
      d[c - 1] = s - k(c);
      pqr[c - 1] = crystlib::nint(d[c - 1]);
      if (std::fabs(d[c - 1] - static_cast<float>(pqr[c - 1])) >= 0.0001f) close = false;
    }
    if (!close) continue;
    const int p = pqr[0], q = pqr[1], r = pqr[2];
    bool ok = true;
    if (centring == 'A') ok = (q + r) % 2 == 0;
    else if (centring == 'B') ok = (p + r) % 2 == 0;
    else if (centring == 'C') ok = (p + q) % 2 == 0;
    else if (lattice_symbol == "HR") ok = (-p + q + r) % 3 == 0;
    else if (centring == 'F') ok = (p + q) % 2 == 0 && (q + r) % 2 == 0;
    else if (centring == 'I') ok = (p + q + r) % 2 == 0;
    if (!ok) continue;
    ++nc;
    candidate& cd = cand[static_cast<std::size_t>(nc)];
    cd.m = e;
    cl(nc) = e;
    const mat3i rr = rot_of(e);
    bool diag = true;
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b)
        if (a != b && rr(a, b) != 0) diag = false;
    const int tr = rr(1, 1) + rr(2, 2) + rr(3, 3);
    const int det = rr(1, 1) * (rr(2, 2) * rr(3, 3) - rr(2, 3) * rr(3, 2)) -
                    rr(1, 2) * (rr(2, 1) * rr(3, 3) - rr(2, 3) * rr(3, 1)) +
                    rr(1, 3) * (rr(2, 1) * rr(3, 2) - rr(2, 2) * rr(3, 1));
    // f[1] to f[3] rank the candidates: diagonal matrices, trace 0 (threefold axes when proper),
    // twofold axes. f[4] is true while the element is not yet generated and doubles as the last
    // class, which catches fourfold and sixfold axes. f[5] marks proper rotations.
    cd.f[1] = diag;
    cd.f[2] = tr == 0;
    cd.f[3] = det == 1 && tr == -1;
    cd.f[4] = true;
    cd.f[5] = det > 0;
  }
  int inversion = 0;
  for (int c = 2; c <= nc; ++c) {
    const mat3i rr = rot_of(cand[static_cast<std::size_t>(c)].m);
    if (rr == -mat3i::identity()) inversion = c;
  }
  norder = nc;
  ops(1) = identity_elem();
  int p = 2;
  int n = 2;
  ngen = 0;
  genpos(1) = 1;
  // p is the first slot of the block gener writes and moves to the next free slot afterwards.
  // Candidates whose rotation now occurs in ops lose f[4], so they cannot be chosen again.
  auto add_generator = [&](int c) {
    if (ngen + 1 >= 7) throw crystlib::program_stop(" => More than 6 generators in the chain of the little group");
    gener(cl, c, ops, n, p);
    for (int x = 2; x <= nc; ++x)
      for (int s = 1; s <= n - 1; ++s)
        if (same_rotation(cand[static_cast<std::size_t>(x)].m, ops(s))) cand[static_cast<std::size_t>(x)].f[4] = false;
    ++ngen;
    genpos(ngen + 1) = p;
    p = n;
  };
  // The ranking keeps the steps at index 2 or 3. For the 24 rotations of a cube, two diagonal
  // twofold axes give order 4, a threefold axis 12 and a further twofold axis 24. Starting with a
  // fourfold axis would make a first step of index 4.
  for (int l = 1; l <= 4; ++l)
    for (int c = 2; c <= nc; ++c) {
      const auto& f = cand[static_cast<std::size_t>(c)].f;
      if (f[static_cast<std::size_t>(l)] && f[4] && f[5]) add_generator(c);
    }
  // The proper rotations are complete here, so what remains is improper. Proper rotations are half
  // of such a group, so one improper element doubles the list to full order; the inversion is
  // preferred if G_k has it.
  if (n - 1 < norder) {
    int chosen = 0;
    if (inversion != 0) chosen = inversion;
    for (int l = 1; l <= 4 && chosen == 0; ++l)
      for (int c = 2; c <= nc && chosen == 0; ++c) {
        const auto& f = cand[static_cast<std::size_t>(c)].f;
        if (f[static_cast<std::size_t>(l)] && f[4]) chosen = c;
      }
    if (chosen != 0) add_generator(chosen);
  }
  if (n - 1 != norder) {
    throw crystlib::program_stop(" => The chain of generators of the little group gives " + std::to_string(n - 1) +
                                 " elements instead of " + std::to_string(norder));
  }
  // ngen2 keeps the true count. The trivial group gets the identity as a nominal generator for the
  // listing, while ngen2 = 0 tells the induction that there is no step to take.
  ngen2 = ngen;
  if (ngen == 0) {
    genpos(2) = 1;
    ngen = 1;
  }
  if (ngen < 2) {
    un::write_record(lun, " The little group can be generated from the following elements: ");
  } else {
    ff::write_unit(lun, "(a,a,i1,a)", {" The little group can ", "be generated from the following ", ngen, " elements:-"});
  }
  un::write_record(lun, "");
  for (int g = 1; g <= ngen; ++g) {
    ff::write_unit(lun, "(a,i1,a,a)",
                   {"  => GENk(", g, "): ", std::string(crystlib::rtrim(triplet(ops(genpos(g + 1)), 40)))});
  }
}

}  // namespace modarix::karep_proc
