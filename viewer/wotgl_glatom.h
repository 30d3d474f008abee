// One atom as the viewer draws it: label, symbol, radius, colour, position
// and its distinct symmetry-equivalent positions in the cell.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "crystlib/fsmall.h"
#include "crystlib/otl_symmetry.h"

namespace viewer::wotgl_glatom {

using crystlib::vec3f;

struct gl_atom {
  std::string label;   // at most 10 characters, no trailing blanks
  std::string symbol;  // at most 2 characters, no trailing blanks
  float radius = 0;
  std::array<float, 4> color{};
  vec3f xf{};
  int mult = 0;
  bool default_color = true;
  std::vector<vec3f> xf_eq;  // xf_eq[0] is xf
};

// A text cut to n characters, trailing blanks dropped.
std::string fixed_text(std::string_view s, std::size_t n);

// Fields of the written scene lines. A real in (w, d) or an integer in (w);
// one that would fill its field or not fit in it gets one leading blank and
// as many columns as it needs, so that every value read back stands apart
// from what precedes it. A real that d decimals would not give back exactly
// takes the fewest further decimals (up to three) that do, so that a scene
// written and read again holds the same numbers; `reduced` compares the value
// read back after its reduction into the cell, as positions are stored. A name at its field width, blank-padded; a label
// that fills it is followed by one blank (a symbol is always followed by a
// number, which has its own). A name free format would not read back as
// itself (empty, holding a blank, comma or slash, opening with a quote or a
// bracket, or with a repeat count) is written between apostrophes; so is,
// with `k_last`, one ending in K, which a blank after would make the mark of
// a line of propagation vectors ("K ") in a magnetic block.
std::string real_field(float v, int w, int d, bool reduced = false);
std::string int_field(int v, int w);
std::string name_field(std::string_view s, int w, bool separate = true, bool k_last = false);
// A scene line: its keyword with names and values (head), then its option
// groups, each " KEYWORD values". An option whose keyword the head holds (in
// a name: an atom labelled COLOR) goes before the head, so that the
// keyword's first occurrence, the one the reader takes, is its own.
std::string with_options(const std::string& head, const std::vector<std::string>& options);

void new_gl_atom(std::string_view label, std::string_view symbol, const vec3f& xf, float radius,
                 const std::array<float, 4>& color, const crystlib::crystallographic_symmetry::group_symmetry_type& sg,
                 gl_atom& atom);
// Images of xf by every operator but the identity, reduced into the cell;
// one closer than 0.0002 (sum of the coordinate differences) to a kept one is dropped.
void calculate_eq_positions(gl_atom& atom, const crystlib::crystallographic_symmetry::group_symmetry_type& sg);

}  // namespace viewer::wotgl_glatom
