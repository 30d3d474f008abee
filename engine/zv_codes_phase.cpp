// Module tessival_codes, phase requests: the opposite propagation vectors, the
// "DLIM", "VARY" and "FIX" requests of the phase name line and of the command
// lines of each phase, then the cell and site-symmetry constraints of the
// phase, all as codewords before decoding.
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystlib/fortran_format.h"
#include "crystlib/ftext.h"
#include "crystlib/otl_math_gen.h"
#include "crystlib/otl_symmetry.h"
#include "crystlib/otl_symmetry_site.h"
#include "crystlib/units.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/zv_codes.h"

namespace engine::tessival_codes {

using namespace engine::tessival_params;
namespace cs = crystlib::crystallographic_symmetry;
namespace ff = crystlib::fortran_format;
namespace mg = crystlib::math_gen;
using crystlib::vec3f;
using vec6f = crystlib::fvec<float, 6>;

namespace {

// Labels a request list holds at most.
constexpr int max_labels = 48;

struct label_request {
  std::string label;
  std::string line;  // the line that named it, for the error report
};

// Label lists, in the order of the prefixes "xyz_", "x_", "y_", " z_", "b_".
enum list_kind { l_xyz, l_x, l_y, l_z, l_b };

struct phase_requests {
  bool vary_xyz = false, vary_b = false, vary_cell = false;
  bool fix_xyz = false, fix_b = false, fix_cell = false;
  float mult_xyz = 0.0f, mult_b = 0.0f;
  std::array<std::vector<label_request>, 5> vary, fix;
};

// Trace of the decisions, written when the caller asks for it.
bool tracing = false;
std::vector<std::string> trace_lines;

void request_error(std::string_view what, std::string_view line) {
  detail::set_code_message(what, " \"" + crystlib::rtrim(line) + "\"");
}

// Position (0-based) of the first occurrence of the item as a whole word:
// a blank or the start before it, a blank or the end after it; with labels,
// an occurrence followed by "_" is a label prefix and is passed over.
std::size_t find_word(std::string_view text, std::string_view item) {
  for (std::size_t q = text.find(item); q != std::string_view::npos; q = text.find(item, q + 1)) {
    const std::size_t e = q + item.size();
    const bool before = q == 0 || text[q - 1] == ' ';
    const bool after = e >= text.size() || text[e] == ' ';
    if (before && after) return q;
  }
  return std::string_view::npos;
}

// The multiplier after an item ending at e (0-based, one past the item): one
// character skipped, then one real read list-directed; 1.0 when none reads.
float read_multiplier(std::string_view text, std::size_t e) {
  float m = 1.0f;
  if (e + 1 > text.size()) return 1.0f;
  std::string rest(text.substr(e + 1));
  if (ff::read(rest, "*", {m}).iostat != 0) return 1.0f;
  return m;
}

// The switches of a VARY or FIX part or line.
void read_switches(std::string_view text, bool vary, phase_requests& r) {
  const std::size_t kx = find_word(text, "xyz");
  if (kx != std::string_view::npos) {
    if (vary) {
      r.vary_xyz = true;
      r.mult_xyz = read_multiplier(text, kx + 3);
    } else {
      r.fix_xyz = true;
    }
  }
  const std::size_t kb = find_word(text, "b");
  if (kb != std::string_view::npos) {
    if (vary) {
      r.vary_b = true;
      r.mult_b = read_multiplier(text, kb + 1);
    } else {
      r.fix_b = true;
    }
  }
  if (text.find("cell") != std::string_view::npos) (vary ? r.vary_cell : r.fix_cell) = true;
}

// The labels of a command line: every "prefix"L, L the four characters after
// the prefix up to the first blank.
bool read_labels(std::string_view line, std::array<std::vector<label_request>, 5>& lists, int phase) {
  static constexpr std::string_view prefixes[5] = {"xyz_", "x_", "y_", " z_", "b_"};
  for (int k = 0; k < 5; ++k) {
    std::size_t start = 0;
    for (std::size_t q = line.find(prefixes[k], start); q != std::string_view::npos;
         q = line.find(prefixes[k], start)) {
      start = q + prefixes[k].size();
      std::string label = crystlib::substr1(line, static_cast<int>(start) + 1, static_cast<int>(start) + 4);
      const auto blank = label.find(' ');
      if (blank != std::string::npos) label.resize(blank);
      if (static_cast<int>(lists[k].size()) >= max_labels) {
        request_error(ff::write("(a,i3,a,i3,a)", {" => More than", max_labels, " atom labels in one request list of phase",
                                                  phase, ":"}),
                      line);
        return false;
      }
      lists[k].push_back({label, std::string(line)});
    }
  }
  return true;
}

// The "DLIM" groups of a text from the one at q (0-based): each gives a
// pattern number and the smallest d-spacing of the phase in that pattern.
bool apply_dlim(int p, std::string_view text, std::size_t q) {
  for (; q != std::string_view::npos; q = text.find("DLIM", q + 4)) {
    int n = 0;
    float d = 0.0f;
    const std::string rest = q + 5 <= text.size() ? std::string(text.substr(q + 5)) : std::string();
    const bool ok = ff::read(rest, "*", {n, d}).iostat == 0;
    tessival_inout::mess_cons(ff::write("(a,i3,f8.3)", {" Values of n_pat and dlim: ", n, d}));
    if (!ok) {
      tessival_inout::mess_cons(" => W A R N I N G: Dlim not applied!");
      continue;
    }
    if (n < 1 || n > N_PATT) {
      request_error(ff::write("(a,i3,a,i3)", {" => DLIM names pattern", n, ", which the job does not have, in phase", p}),
                    text);
      return false;
    }
    DLIM(p, n) = d;
  }
  return true;
}

bool has_label(const std::vector<label_request>& list, std::string_view label) {
  for (const auto& r : list)
    if (r.label == label) return true;
  return false;
}

// Every label must name an atom of the phase.
bool check_labels(const phase_requests& r, int p, int offset) {
  for (const auto* lists : {&r.vary, &r.fix})
    for (const auto& list : *lists)
      for (const auto& req : list) {
        bool found = false;
        for (int i = offset + 1; i <= offset + NATOM(p) && !found; ++i) found = crystlib::rtrim(ATEXT(i)) == req.label;
        if (!found) {
          request_error(ff::write("(a,i3,a)", {" => A refinement request of phase", p,
                                               " names an atom that the phase does not have: " + req.label}),
                        req.line);
          return false;
        }
      }
  return true;
}

void set_small(int i, int c1, int c2, float v) {
  for (int c = c1; c <= c2; ++c)
    if (std::fabs(A(i, c)) < 0.001f) A(i, c) = v;
}
void set_zero(int i, int c1, int c2) {
  for (int c = c1; c <= c2; ++c) A(i, c) = 0.0f;
}

// The opposite -k of every propagation vector k of the phase, following k's
// parameter with the opposite multiplier.
bool opposite_vectors(int p) {
  const int nv = NVK(p);
  if (2 * nv > N_EQ) {
    request_error(ff::write("(a,i3,a,i3,a)", {" => Phase", p, ": the opposite propagation vectors need more than",
                                              N_EQ, " vectors"}),
                  PHSNM(p));
    return false;
  }
  for (int k = 1; k <= nv; ++k)
    for (int c = 1; c <= 3; ++c) {
      PVK(p, nv + k, c) = -PVK(p, k, c);
      const float w = AVK(p, k, c);
      if (code_number(w) == 0 && std::fabs(w) > 1.0e-4f && Automatic) {
        ++Maximum_Lcode;
        AVK(p, k, c) = make_code(Maximum_Lcode, w);
      }
      AVK(p, nv + k, c) = -AVK(p, k, c);
    }
  NVK(p) = 2 * nv;
  return true;
}

// The requests of the name line and of the command lines of phase p.
bool read_requests(int p, phase_requests& r) {
  const std::string& name = PHSNM(p);
  const std::size_t iv = name.find("VARY");
  const std::size_t ifx = name.find("FIX");
  if (iv != std::string::npos && (ifx == std::string::npos || iv < ifx)) {
    const std::size_t end = ifx == std::string::npos ? name.size() : ifx + 1;
    read_switches(std::string_view(name).substr(iv, end - iv), true, r);
  }
  if (ifx != std::string::npos) read_switches(std::string_view(name).substr(ifx), false, r);
  for (int l = 1; l <= N_CMD(p); ++l) {
    const std::string line = crystlib::trim(CMD_TEXT(l, p));
    const std::string head = crystlib::substr1(line, 1, 4);
    if (head == "DLIM") {
      if (!apply_dlim(p, line, 0)) return false;
    } else if (head == "VARY") {
      read_switches(line, true, r);
      if (!read_labels(line, r.vary, p)) return false;
    } else if (head == "FIX ") {
      read_switches(line, false, r);
      if (!read_labels(line, r.fix, p)) return false;
    }
  }
  return true;
}

// The requests and the site-symmetry constraints of one atom.
void constrain_atom(int p, int i, int first, const phase_requests& r) {
  const vec3f xi{XL(i, 1), XL(i, 2), XL(i, 3)};
  for (int j = i - 1; j >= first; --j) {
    const vec3f xj{XL(j, 1), XL(j, 2), XL(j, 3)};
    if (N_T(j) != N_T(i) || !mg::equal_vector_r(xi.span(), xj.span(), 3)) continue;
    for (int c = 1; c <= 3; ++c) {
      A(i, c) = A(j, c);
      XL(i, c) = XL(j, c);
    }
    if (N_T(j) == 0) A(i, 4) = A(j, 4);
    else
      for (int c = 13; c <= 18; ++c) A(i, c) = A(j, c);
    return;
  }
  if (N_T(i) == -2 || N_T(i) == -5) {
    N_T(i) = -N_T(i);
    vec6f betas, codes;
    get_betas_from_biso(p, XL(i, 4), A(i, 4), betas, codes);
    for (int c = 13; c <= 18; ++c) {
      XL(i, c) = betas(c - 12);
      A(i, c) = codes(c - 12);
    }
    XL(i, 4) = 0.0f;
    A(i, 4) = 0.0f;
  }
  int order = 0;
  std::array<int, 48> ptr{};
  cs::get_stabilizer(xi, Spgr(p), order, ptr);
  const bool aniso = N_T(i) == 2 || N_T(i) == 5;
  const std::string label = crystlib::rtrim(ATEXT(i));
  if (has_label(r.vary[l_xyz], label)) set_small(i, 1, 3, 1.0f);
  if (has_label(r.vary[l_x], label)) set_small(i, 1, 1, 1.0f);
  if (has_label(r.vary[l_y], label)) set_small(i, 2, 2, 1.0f);
  if (has_label(r.vary[l_z], label)) set_small(i, 3, 3, 1.0f);
  if (has_label(r.vary[l_b], label)) aniso ? set_small(i, 13, 18, 1.0f) : set_small(i, 4, 4, 1.0f);
  if (r.vary_xyz) set_small(i, 1, 3, r.mult_xyz);
  if (r.vary_b) aniso ? set_small(i, 13, 18, r.mult_b) : set_small(i, 4, 4, r.mult_b);
  if (has_label(r.fix[l_xyz], label)) set_zero(i, 1, 3);
  if (has_label(r.fix[l_x], label)) set_zero(i, 1, 1);
  if (has_label(r.fix[l_y], label)) set_zero(i, 2, 2);
  if (has_label(r.fix[l_z], label)) set_zero(i, 3, 3);
  if (has_label(r.fix[l_b], label)) aniso ? set_zero(i, 13, 18) : set_zero(i, 4, 4);
  if (r.fix_xyz) set_zero(i, 1, 3);
  if (r.fix_b) {
    set_zero(i, 4, 4);
    if (aniso) set_zero(i, 13, 18);
  }
  const std::span<const int> ops(ptr.data(), ptr.size());
  vec3f pc{A(i, 1), A(i, 2), A(i, 3)};
  get_atompos_ctr(xi, Spgr(p), Maximum_Lcode, pc, order, ops);
  for (int c = 1; c <= 3; ++c) A(i, c) = pc(c);
  if (aniso) {
    vec6f betas, codes;
    for (int c = 13; c <= 18; ++c) {
      betas(c - 12) = XL(i, c);
      codes(c - 12) = A(i, c);
    }
    get_atombet_ctr(xi, betas, Spgr(p), Maximum_Lcode, codes, order, ops);
    for (int c = 13; c <= 18; ++c) {
      XL(i, c) = betas(c - 12);
      A(i, c) = codes(c - 12);
    }
  }
}

bool constrain_phase(int p, int offset) {
  if (GENK(p) == "Y" && !opposite_vectors(p)) return false;
  if (!apply_dlim(p, PHSNM(p), PHSNM(p).find("DLIM"))) return false;
  if (ICRYG == 3 || !Automatic) return true;
  phase_requests r;
  if (!read_requests(p, r) || !check_labels(r, p, offset)) return false;
  for (int ip = 1; ip <= N_PATT; ++ip) {
    if (r.vary_cell)
      for (int s = 6; s <= 11; ++s)
        if (std::fabs(APAR(p, s, ip)) < 0.001f) APAR(p, s, ip) = 1.0f;
    if (r.fix_cell)
      for (int s = 6; s <= 11; ++s) APAR(p, s, ip) = 0.0f;
    cell_const(p, ip, &Maximum_Lcode);
  }
  if (JBT(p) != 0 && std::abs(JBT(p)) != 10) return true;
  cs::latsym(Spgr(p).SPG_lat);
  for (int i = offset + 1; i <= offset + NATOM(p); ++i) {
    constrain_atom(p, i, offset + 1, r);
    if (tracing)
      trace_lines.push_back(ff::write("(a,a,3f10.2,6f10.2)", {" Atom ", crystlib::pad(ATEXT(i), 4), A(i, 1), A(i, 2),
                                                              A(i, 3), A(i, 13), A(i, 14), A(i, 15), A(i, 16),
                                                              A(i, 17), A(i, 18)}));
  }
  return true;
}

}  // namespace

void set_symmetryconstraints(bool& trace) {
  tracing = trace;
  trace_lines.clear();
  if (tracing) trace_lines.push_back(" Symmetry constraints and phase requests: codewords of x y z and betas");
  get_code_max(Maximum_Lcode);
  mg::set_epsg(0.001f);
  int offset = 0;
  for (int p = 1; p <= NPHASE; ++p) {
    if (!constrain_phase(p, offset)) break;
    offset += NATOM(p);
  }
  mg::set_epsg_default();
  // The trace file is written whole and checked, as every output is.
  if (trace) {
    std::string msg;
    if (crystlib::units::write_file_replacing("constraints_debug.inf", trace_lines, &msg) != 0)
      tessival_inout::stop_cond(" => Error writing the file: constraints_debug.inf (" + msg + ")", 1);
  }
  trace_lines.clear();
}

}  // namespace engine::tessival_codes
