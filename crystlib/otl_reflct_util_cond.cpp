// reflections_utilities: the reflection conditions of a space group
// (integral, zonal and serial), found by probing fixed sets of small
// reflections with the absence test and printed with their fixed texts.
#include <array>
#include <functional>

#include "crystlib/fnum.h"
#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_reflct_util.h"

namespace crystlib::reflections_utilities {

namespace ff = crystlib::fortran_format;

namespace {

// The condition texts, entry n at index n-1.
constexpr std::array<std::string_view, Num_Ref_Conditions> condition_texts = {
    "(h k l)    h+k=2n : xy0 centred face (C)",                                               //  1
    "(h k l)    k+l=2n : 0yz centred face (A)",                                               //  2
    "(h k l)    h+l=2n : x0z centred face (B)",                                               //  3
    "(h k l)  h+k+l=2n : body centred (I)",                                                   //  4
    "(h k l)  h,k,l same parity: all-face centred (F)",                                       //  5
    "(h k l) -h+k+l=3n : rhombohedrally centred (R)",                                         //  6
    "(  0  k  l)     k=2n : (100) glide plane with b/2 translation (b)",                      //  7
    "(  0  k  l)     l=2n : (100) glide plane with c/2 translation (c)",                      //  8
    "(  0  k  l)   k+l=2n : (100) glide plane with b/2 + c/2 translations (n)",               //  9
    "(  0  k  l)   k+l=4n : (100) glide plane with b/4 +- c/4 translations (d)",              // 10
    "(  h  0  l)     h=2n : (010) glide plane with a/2 translation (a)",                      // 11
    "(  h  0  l)     l=2n : (010) glide plane with c/2 translation (c)",                      // 12
    "(  h  0  l)   l+h=2n : (010) glide plane with c/2 + a/2 translations (n)",               // 13
    "(  h  0  l)   l+h=4n : (010) glide plane with c/4 +- a/4 translations (d)",              // 14
    "(  h  k  0)     h=2n : (001) glide plane with a/2 translation (a)",                      // 15
    "(  h  k  0)     k=2n : (001) glide plane with b/2 translation (b)",                      // 16
    "(  h  k  0)   h+k=2n : (001) glide plane with a/2 + b/2 translations (n)",               // 17
    "(  h  k  0)   h+k=4n : (001) glide plane with a/4 +- b/4 translations (d)",              // 18
    "(  h  -h   0 l) l=2n : (11-20) glide plane with c/2 translation (c)",                    // 19
    "(  0   k  -k l) l=2n : (-2110) glide plane with c/2 translation (c)",                    // 20
    "( -h   0   h l) l=2n : (1-210) glide plane with c/2 translation (c)",                    // 21
    "(  h   h -2h l) l=2n : (1-100) glide plane with c/2 translation (c)",                    // 22
    "(-2h   h   h l) l=2n : (01-10) glide plane with c/2 translation (c)",                    // 23
    "(  h -2h   h l) l=2n : (-1010) glide plane with c/2 translation (c)",                    // 24
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",                   // 25
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",                   // 26
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",                   // 27
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",                   // 28
    "(  h  h  l)  2h+l=4n : (1-10) glide plane with a/4 +- b/4 +- c/4 translation (d)",       // 29
    "(  h -h  l)     l=2n : (110)  glide plane with c/2 translation (c,n)",                   // 30
    "(  h -h  l)  2h+l=4n : (110)  glide plane with a/4 +- b/4 +- c/4 translation (d)",       // 31
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",                   // 32
    "(  h  k  k)  2k+h=4n : (01-1) glide plane with +-a/4 + b/4 +- c/4 translation(d)",       // 33
    "(  h  k -k)     h=2n : (011)  glide plane with a/2 translation (a,n)",                   // 34
    "(  h  k -k)  2k+h=4n : (011)  glide plane with +-a/4 + b/4 +- c/4 translation(d)",       // 35
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",                   // 36
    "(  h  k  h)  2h+k=4n : (-101) glide plane with +-a/4 +- b/4 + c/4 translation(d)",       // 37
    "( -h  k  h)     k=2n : (101)  glide plane with b/2 translation (b,n)",                   // 38
    "( -h  k  h)  2h+k=4n : (101)  glide plane with +-a/4 +- b/4 + c/4 translation(d)",       // 39
    "(h 0 0)      h=2n : screw axis // [100] with  a/2 translation (21)",                     // 40
    "(h 0 0)      h=2n : screw axis // [100] with 2a/4 translation (42)",                     // 41
    "(h 0 0)      h=4n : screw axis // [100] with  a/4 translation (41)",                     // 42
    "(h 0 0)      h=4n : screw axis // [100] with 3a/4 translation (43)",                     // 43
    "(0 k 0)      k=2n : screw axis // [010] with  b/2 translation (21)",                     // 44
    "(0 k 0)      k=2n : screw axis // [010] with 2b/4 translation (42)",                     // 45
    "(0 k 0)      k=4n : screw axis // [010] with  b/4 translation (41)",                     // 46
    "(0 k 0)      k=4n : screw axis // [010] with 3b/4 translation (43)",                     // 47
    "(0 0 l)      l=2n : screw axis // [00l] with  c/2 translation (21)",                     // 48
    "(0 0 l)      l=2n : screw axis // [00l] with 2c/4 translation (42)",                     // 49
    "(0 0 l)      l=4n : screw axis // [00l] with  c/4 translation (41)",                     // 50
    "(0 0 l)      l=4n : screw axis // [00l] with 3c/4 translation (43)",                     // 51
    "(0 0 0 l)    l=2n : screw axis // [00l] axis with 3c/6 translation (63)",                // 52
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with  c/3 translation (31)",                // 53
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/3 translation (32)",                // 54
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/6 translation (62)",                // 55
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 4c/6 translation (64)",                // 56
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with  c/6 translation (61)",                // 57
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)",                // 58
};

// One blank and the literal.
void plain(std::optional<int> iunit, std::string_view text) {
  // Without a unit nothing is written. The analyses rely on this: they call plain and
  // condition_line unconditionally and still run silently.
  if (iunit) ff::write_unit(*iunit, "(a)", {" " + std::string(text)});
}

// "     #nn: " and the whole 80-character text of entry n.
void condition_line(std::optional<int> iunit, int n) {
  // i2 right-justifies the number in two columns, so entry 7 starts "     # 7: " and entry 12 "
  // #12: ". The text is read from the module array, not from condition_texts, so the array must
  // have been filled before an analysis prints.
  if (iunit)
    ff::write_unit(*iunit, "(a,i2,a,a)",
                   {"     #", n, ": ", ff::out_item::text(Hkl_Ref_Conditions(n), Len_Ref_Condition)});
}

// rule is the number of dashes under the title, chosen by the caller and not derived from the
// title. A new title needs its own count; the integral title, for example, is 58 characters long
// with its leading blank and is given 58.
void header(std::optional<int> iunit, std::string_view title, int rule) {
  plain(iunit, " ");
  plain(iunit, title);
  plain(iunit, std::string(rule, '-'));
  plain(iunit, " ");
}

// The condition holds when every reflection of the probe set is absent.
class probe {
 public:
  // One probe serves one condition: the counters start at zero and are never reset, so a new
  // condition needs a new object.
  explicit probe(const group_symmetry_type& g) : g_(g) {}
  void ask(int h, int k, int l) {
    ++asked_;
    // A probe set must hold just the reflections that violate the condition. The null reflection
    // is never absent, so asking it even once would make holds() false; the callers' filters drop
    // it because 0 is even and a multiple of every m.
    if (hkl_absenti(vec3i{h, k, l}, g_)) ++absent_;
  }
  // A single reflection that is not absent refutes the condition. An empty probe set proves
  // nothing and counts as not holding, hence the test of asked_.
  bool holds() const { return asked_ > 0 && asked_ == absent_; }

 private:
  // Held by reference, so the group must outlive the probe; the analyses create their probes as
  // locals while g is still their argument.
  const group_symmetry_type& g_;
  int asked_ = 0;
  int absent_ = 0;
};

// Compared with 0 and not with 1, because the remainder takes the sign of n: -3 % 2 is -1, and the
// probe ranges run through negative indices.
bool odd(int n) { return n % 2 != 0; }
// Also valid for negative n (-4 % 3 is -1, so -4 is no multiple of 3). m must not be zero.
bool not_mult(int n, int m) { return n % m != 0; }

// Starts of CrystalSys and of the other texts.
bool starts(const std::string& field, std::string_view word) { return field.compare(0, word.size(), word) == 0; }

// The crystal system of the group as the gates of the analyses read it.
struct system_of {
  // The first four flags come from a case-sensitive match at the start of CrystalSys, so trailing
  // text or blanks do no harm. hexfam is independent of them: it looks at the first letter of
  // SPG_latsy, after checking that there is one. A group matching nothing has all flags false,
  // which closes the gates built on them.
  bool mono, tetra, ortho, cubic, hexfam;
  explicit system_of(const group_symmetry_type& g)
      : mono(starts(g.CrystalSys, "Monoclinic")), tetra(starts(g.CrystalSys, "Tetragonal")),
        ortho(starts(g.CrystalSys, "Orthorhombic")), cubic(starts(g.CrystalSys, "Cubic")),
        hexfam(!g.SPG_latsy.empty() && g.SPG_latsy[0] == 'h') {}
};


// Writes the 58 condition texts into Hkl_Ref_Conditions.
void init_ref_cond() {
  // The array counts from 1 and the table from 0. The entry number is also the number printed and
  // the one used in the analyses, so inserting a text shifts all three.
  for (int n = 1; n <= Num_Ref_Conditions; ++n) Hkl_Ref_Conditions(n) = std::string(condition_texts[n - 1]);
}

}  // namespace

void search_extinctions(const group_symmetry_type& g, int iunit) {
  // The texts must be in place before the first analysis prints. They are loaded once; later calls
  // leave the array as it is, including any entry changed in the meantime.
  if (!ref_cond_loaded) {
    init_ref_cond();
    ref_cond_loaded = true;
  }
  integral_conditions(g, iunit);
  glide_planes_conditions(g, iunit);
  screw_axis_conditions(g, iunit);
}

// No crystal-system gate applies here: the six centring conditions are tried on every group, each
// over the 13 x 13 x 13 = 2197 index triples from -6 to 6.
void integral_conditions(const group_symmetry_type& g, std::optional<int> iunit) {
  if (iunit) header(iunit, " >>> Integral reflections conditions for centred lattices:", 58);
  using rule = bool (*)(int, int, int);
  // Each rule returns true for a reflection that breaks the condition, that is, one that has to be
  // absent if the condition is to hold. rules[n-1] belongs to text n, so the order here must
  // follow the texts.
  static constexpr rule rules[6] = {
      [](int h, int k, int) { return odd(h + k); },
      [](int, int k, int l) { return odd(k + l); },
      [](int h, int, int l) { return odd(h + l); },
      [](int h, int k, int l) { return odd(h + k + l); },
      [](int h, int k, int l) {
        // Mixed parity is what breaks the F condition: (1,1,0) is asked, while (2,0,0) and (1,1,1)
        // are not. Zero counts as even.
        const bool all_even = !odd(h) && !odd(k) && !odd(l), all_odd = odd(h) && odd(k) && odd(l);
        return !all_even && !all_odd;
      },
      [](int h, int k, int l) { return not_mult(-h + k + l, 3); },
  };
  bool found = false;
  for (int n = 1; n <= 6; ++n) {
    // The conditions are tested independently, and one may imply others. When all mixed-parity
    // reflections are absent (F), every reflection with h+k, k+l or h+l odd is absent too, so
    // entries 1, 2, 3 and 5 are all printed. Entry 4 is not, as long as a reflection such as
    // (1,3,5), with the odd sum 9, is present.
    probe p(g);
    for (int h = -6; h <= 6; ++h)
      for (int k = -6; k <= 6; ++k)
        for (int l = -6; l <= 6; ++l)
          if (rules[n - 1](h, k, l)) p.ask(h, k, l);
    if (p.holds()) {
      condition_line(iunit, n);
      found = true;
    }
  }
  if (!found) plain(iunit, "     =====>>> no general reflection condition");
}

// Goes through a table of zones, each with two free indices, and reports an entry when all
// reflections of the zone that break its condition are absent.
void glide_planes_conditions(const group_symmetry_type& g, std::optional<int> iunit) {
  if (iunit) header(iunit, " >>> Zonal reflections conditions for glide planes:", 51);
  const system_of sys(g);
  const bool cubic = sys.cubic, gate_h = sys.hexfam;
  // The gates limit entries to the systems they are meant for: gate_a opens the axial a, b, c and
  // n tests, gate_b the axial d tests (no monoclinic or tetragonal), gate_t the (h h l) and (h -h
  // l) tests, and gate_h the zones written with four indices.
  const bool gate_a = sys.mono || sys.tetra || sys.ortho || cubic, gate_b = sys.ortho || cubic,
             gate_t = sys.tetra || cubic;

  // A test: its gate, the reflection of the free indices (u, v) and the
  // condition the tested reflections violate.
  struct test {
    // Number of the text in Hkl_Ref_Conditions, printed when the test holds.
    int n;
    bool gate;
    // Turns the free indices into h, k, l. In the hexagonal zones the third of the four printed
    // indices is left out, as it is -(h+k): (-2h h h l) becomes {-2u, u, v}. Indices can therefore
    // reach 12 although u stops at 6.
    vec3i (*hkl)(int, int);
    // Receives the finished h, k, l and not u and v. Entry 29 with u=1, v=0 gives (1,1,0) and 2h+l
    // = 2, so it is asked; with v=2 it gives (1,1,2) and 2h+l = 4, so it is not.
    bool (*violates)(int, int, int);
  };
  // Captureless lambdas convert to the plain function pointers of the struct. Entries 25 to 27 are
  // open to every system and probe the same reflections as 28, 32 and 36, so a cubic group that
  // meets such a condition prints it under both numbers.
  const test tests[] = {
      {7, gate_a, [](int u, int v) { return vec3i{0, u, v}; }, [](int, int k, int) { return odd(k); }},
      {8, gate_a, [](int u, int v) { return vec3i{0, u, v}; }, [](int, int, int l) { return odd(l); }},
      {9, gate_a, [](int u, int v) { return vec3i{0, u, v}; }, [](int, int k, int l) { return odd(k + l); }},
      {10, gate_b, [](int u, int v) { return vec3i{0, u, v}; }, [](int, int k, int l) { return not_mult(k + l, 4); }},
      {11, gate_a, [](int u, int v) { return vec3i{u, 0, v}; }, [](int h, int, int) { return odd(h); }},
      {12, gate_a, [](int u, int v) { return vec3i{u, 0, v}; }, [](int, int, int l) { return odd(l); }},
      {13, gate_a, [](int u, int v) { return vec3i{u, 0, v}; }, [](int h, int, int l) { return odd(h + l); }},
      {14, gate_b, [](int u, int v) { return vec3i{u, 0, v}; }, [](int h, int, int l) { return not_mult(h + l, 4); }},
      {15, gate_a, [](int u, int v) { return vec3i{u, v, 0}; }, [](int h, int, int) { return odd(h); }},
      {16, gate_a, [](int u, int v) { return vec3i{u, v, 0}; }, [](int, int k, int) { return odd(k); }},
      {17, gate_a, [](int u, int v) { return vec3i{u, v, 0}; }, [](int h, int k, int) { return odd(h + k); }},
      {18, gate_b, [](int u, int v) { return vec3i{u, v, 0}; }, [](int h, int k, int) { return not_mult(h + k, 4); }},
      {19, gate_h, [](int u, int v) { return vec3i{u, -u, v}; }, [](int, int, int l) { return odd(l); }},
      {20, gate_h, [](int u, int v) { return vec3i{0, u, v}; }, [](int, int, int l) { return odd(l); }},
      {21, gate_h, [](int u, int v) { return vec3i{-u, 0, v}; }, [](int, int, int l) { return odd(l); }},
      {22, gate_h, [](int u, int v) { return vec3i{u, u, v}; }, [](int, int, int l) { return odd(l); }},
      {23, gate_h, [](int u, int v) { return vec3i{-2 * u, u, v}; }, [](int, int, int l) { return odd(l); }},
      {24, gate_h, [](int u, int v) { return vec3i{u, -2 * u, v}; }, [](int, int, int l) { return odd(l); }},
      {25, true, [](int u, int v) { return vec3i{u, u, v}; }, [](int, int, int l) { return odd(l); }},
      {26, true, [](int u, int v) { return vec3i{u, v, v}; }, [](int h, int, int) { return odd(h); }},
      {27, true, [](int u, int v) { return vec3i{u, v, u}; }, [](int, int k, int) { return odd(k); }},
      {28, gate_t, [](int u, int v) { return vec3i{u, u, v}; }, [](int, int, int l) { return odd(l); }},
      {29, gate_t, [](int u, int v) { return vec3i{u, u, v}; }, [](int h, int, int l) { return not_mult(2 * h + l, 4); }},
      {30, gate_t, [](int u, int v) { return vec3i{u, -u, v}; }, [](int, int, int l) { return odd(l); }},
      {31, gate_t, [](int u, int v) { return vec3i{u, -u, v}; }, [](int h, int, int l) { return not_mult(2 * h + l, 4); }},
      {32, cubic, [](int u, int v) { return vec3i{u, v, v}; }, [](int h, int, int) { return odd(h); }},
      {33, cubic, [](int u, int v) { return vec3i{u, v, v}; }, [](int h, int k, int) { return not_mult(h + 2 * k, 4); }},
      {34, cubic, [](int u, int v) { return vec3i{u, v, -v}; }, [](int h, int, int) { return odd(h); }},
      {35, cubic, [](int u, int v) { return vec3i{u, v, -v}; }, [](int h, int k, int) { return not_mult(h + 2 * k, 4); }},
      {36, cubic, [](int u, int v) { return vec3i{u, v, u}; }, [](int, int k, int) { return odd(k); }},
      {37, cubic, [](int u, int v) { return vec3i{u, v, u}; }, [](int h, int k, int) { return not_mult(2 * h + k, 4); }},
      {38, cubic, [](int u, int v) { return vec3i{-u, v, u}; }, [](int, int k, int) { return odd(k); }},
      {39, cubic, [](int u, int v) { return vec3i{-u, v, u}; }, [](int h, int k, int) { return not_mult(2 * h + k, 4); }},
  };
  bool found = false;
  for (const test& t : tests) {
    if (!t.gate) continue;
    probe p(g);
    for (int u = -6; u <= 6; ++u)
      for (int v = -6; v <= 6; ++v) {
        const vec3i h = t.hkl(u, v);
        // At u = v = 0 the reflection is null; no rule of the table is violated by it, so it is
        // never asked.
        if (t.violates(h(1), h(2), h(3))) p.ask(h(1), h(2), h(3));
      }
    // A condition that holds need not come from a glide plane, since centring produces zonal
    // absences as well. With h+k odd absent everywhere (C), each (0,k,l) with k odd is absent, and
    // entry 7 is printed if its gate is open.
    if (p.holds()) {
      condition_line(iunit, t.n);
      found = true;
    }
  }
  if (!found) plain(iunit, "     =====>>> no zonal reflection condition");
}

void screw_axis_conditions(const group_symmetry_type& g, std::optional<int> iunit) {
  if (iunit) header(iunit, " >>> Serial reflections conditions for screw axes:", 51);
  const system_of sys(g);
  // The match on the start of the symbol takes in both "6/m" and "6/mmm"; it separates groups with
  // six-fold axes from the rest of the hexagonal family.
  const bool cubic = sys.cubic, hexfam = sys.hexfam, six = starts(g.Laue, "6/m");
  // Along c, gate7 leads to the 21 text and gate8 to the four-fold ones. A tetragonal group with
  // l=2n is thus listed as 42 (entry 49) and not as 21 (48), while a cubic one gets both.
  const bool gate1 = sys.mono || sys.ortho || sys.tetra || cubic, gate7 = sys.mono || sys.ortho || cubic,
             gate8 = cubic || sys.tetra;

  // Axis 1, 2, 3 (the varying index), condition: odd (m = 2) or not a multiple of m.
  auto holds = [&](int axis, int m) {
    // The probe set depends on m: for m = 2 it is the six reflections with i = ±1, ±3, ±5, for m =
    // 6 the ten with i from ±1 to ±5.
    probe p(g);
    for (int i = -6; i <= 6; ++i) {
      // This also skips i = 0, the null reflection, for every m.
      if (!not_mult(i, m)) continue;
      vec3i h{};
      h(axis) = i;
      p.ask(h(1), h(2), h(3));
    }
    return p.holds();
  };
  bool found = false;
  // One condition may have several texts, because axes such as 41 and 43, or 31 and 32, give the
  // same absences and cannot be told apart by them. All candidates are printed.
  auto report = [&](std::initializer_list<int> entries) {
    for (int n : entries) condition_line(iunit, n);
    found = true;
  };
  // The tests are not exclusive. The reflections asked for m = 2 are among those asked for m = 4,
  // so a cubic group with h=4n prints entries 40, 41, 42 and 43. The gate stands first so that a
  // closed one saves the probing.
  if (gate1 && holds(1, 2)) report({40});
  if (cubic && holds(1, 2)) report({41});
  if (cubic && holds(1, 4)) report({42, 43});
  if (gate1 && holds(2, 2)) report({44});
  if (cubic && holds(2, 2)) report({45});
  if (cubic && holds(2, 4)) report({46, 47});
  // Serial absences can also follow from a zonal condition: a c glide normal to b removes (h,0,l)
  // with l odd, and with it (0,0,l) with l odd, so a monoclinic group gets entry 48 even without a
  // screw axis along c.
  if (gate7 && holds(3, 2)) report({48});
  if (gate8 && holds(3, 2)) report({49});
  if (gate8 && holds(3, 4)) report({50, 51});
  if (hexfam && holds(3, 2)) report({52});
  // The texts for 62 and 64 are added only when the Laue class has a six-fold axis; otherwise l=3n
  // is put down to 31 and 32 alone.
  if (hexfam && holds(3, 3)) {
    if (six)
      report({53, 54, 55, 56});
    else
      report({53, 54});
  }
  // l=6n contains l=2n and l=3n, so a group that reaches this report has already printed entries
  // 52 to 56.
  if (hexfam && six && holds(3, 6)) report({57, 58});
  // found is set whether or not a unit is given, so it follows the analysis and not the printing.
  if (!found) plain(iunit, "     =====>>> no serial reflection condition");
}

}  // namespace crystlib::reflections_utilities
