// Module mod_modarix, the text procedures of the symbolic Fourier
// coefficients: the positions of signs and of a substring, the constant
// factor common to the three components of a coefficient (r0.(u,-v,0)), and
// the complex constant of a coefficient whose real and imaginary parts carry
// the same vector ((r0+i.r1).(u,-v,0)).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace modarix::mod_modarix {

// 1-based positions of every "+" and "-" of the text (up to its last
// non-blank character), in order.
void plus_minus_sep(std::string_view text, int& n, std::vector<int>& pos);
// Number of occurrences of the trimmed sub in the text (overlapping ones
// counted) and, when pos is given, their 1-based positions.
void rep_char(std::string_view text, std::string_view sub, int& n, std::vector<int>* pos = nullptr);
// Joins the three components into "(x,y,z)"; when the first constant name
// (two characters before the first ".") is in every term of every component
// that is not "0", it is taken out of the components (changed in place) and
// written once in front: "r0.(u,-v,0)".
void common_fact(std::array<std::string, 3>& sk, std::string& out);
// Joins the blank-free real-part text ("Sk(1):r0.(u,-v,0)") and imaginary-part
// text ("+ir1.(u,-v,0)"); when both carry a constant in front of the same
// vector, or of opposite vectors, the merged form "Sk(1): (r0+i.r1).(u,-v,0)"
// (or "r0-i.r1").
void phase_fact(std::string_view re_text, std::string_view im_text, std::string& out);

}  // namespace modarix::mod_modarix
