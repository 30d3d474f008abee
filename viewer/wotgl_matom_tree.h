// The magnetic structure of the scene: the magnetic phase (lattice letter,
// propagation vectors, symmetry operators with their magnetic operators) and
// the magnetic atoms in insertion order (index 1 the first). Each atom keeps
// its positions in the cell under the phase's operators and centrings and
// the Fourier component of every moment term at each of them; its display
// list draws an arrow for the real moment on every copy inside the box, and
// one main list calls the lists of the atoms shown. The scene-file block and
// the moment listing are written from here.
#pragma once

#include <array>
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "crystlib/fsmall.h"

namespace viewer::wotgl_matom_tree {

using crystlib::vec3f;
using colour4 = std::array<float, 4>;
using cvec3 = std::array<std::complex<float>, 3>;

// ---- The magnetic phase ----
// Each absent until a scene defines it. Entry n - 1 of the k list is
// propagation vector n (components along a*, b*, c*); row i - 1 of the
// magnetic-operator table holds the magnetic operators 1..nmsym of symmetry
// operator i. Texts are cut at 80 characters and kept without trailing blanks.
inline std::optional<std::string> current_magnetic_lattice;  // one character
inline std::optional<std::vector<vec3f>> current_k_list;
inline std::optional<std::vector<std::string>> current_xsym_list;
inline std::optional<std::vector<std::vector<std::string>>> current_msym_list;

// Copies the used parts: lattice's first character, k(0..nk-1), xsym(0..nsym-1),
// msym[i][0..nmsym-1] for i < nsym (missing entries are blank).
void define_magnetic_phase(std::string_view lattice, const std::vector<vec3f>& k_list,
                           const std::vector<std::string>& xsym, const std::vector<std::vector<std::string>>& msym,
                           int nk, int nsym, int nmsym);
void erase_magnetic_phase();
void append_k_vector(const vec3f& k);
void modify_k_vector(int n, const vec3f& k);
void erase_k_vector(int n);

// ---- The magnetic atoms ----
struct moment_term {
  int ik = 0;    // propagation vector number
  int isym = 0;  // magnetic-operator set (column of the operator table)
  cvec3 Skj{};   // Fourier component along the unit vectors of a, b, c
  float phase = 0;
  // The component at each position of the atom; empty when the term names a
  // propagation vector or an operator set that did not exist when it was made.
  std::vector<cvec3> Skj_eq;
  colour4 color{};
  bool defined = false;
};

struct matom_tree_node {
  std::string label;   // at most 10 characters, no trailing blanks
  std::string symbol;  // at most 2 characters
  vec3f xf{};          // the given position reduced into the cell
  std::vector<vec3f> xf_eq;  // centring outer, operator inner; refused operators give no position
  std::vector<moment_term> moment;
  bool nodisplay = false;
  bool group = false;
  float scale = 1.0f;
  unsigned list_id = 0;
};

inline std::vector<matom_tree_node> matom_list;  // head first, the last node last
inline std::optional<unsigned> main_matom_list;

// The values of one term as the scene file gives them.
struct term_input {
  int ik = 0, isym = 0;
  cvec3 Skj{};
  float phase = 0;
  colour4 color{};
};

void push_matom(std::string_view label, std::string_view symbol, const vec3f& xyz, const std::vector<term_input>& terms,
                float scale, bool nodisplay, bool group);
void pop_matom(int n);
void empty_matom_list();
void construct_matom_dlist(matom_tree_node& node);
void update_all_matoms();
void create_main_matom_list();
void change_matoms_plotting_status(bool flag);
void draw_matoms();

// The real moment of term l at copy p (0-based) moved by the whole
// translation t, components along a, b, c; none when the term is not defined
// with the propagation vectors as they are now.
std::optional<vec3f> term_moment(const moment_term& term, std::size_t p, const vec3f& t);

// ---- Writers ----
std::vector<std::string> magnetic_structure_lines();
void write_magnetic_structure(int unit);
std::vector<std::string> magnetic_moment_list_lines();
void write_magnetic_moment_list(int unit);

}  // namespace viewer::wotgl_matom_tree
