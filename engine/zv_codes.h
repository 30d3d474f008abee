// Module tessival_codes: the refinement codewords of the parameter model.
// A codeword c = s (10 n + |f|) packs the number n of the refined parameter a
// value follows and the multiplier f of its shifts (s = -1 when f < 0).
// Decoding splits every codeword of the model into a number and a multiplier,
// renumbering closes the gaps and numbers what asks for a number, rebuilding
// turns them back into codewords. The symmetry step turns the phase requests
// of the control file ("DLIM", "VARY", "FIX") into codewords and ties the
// cell and the atoms of every phase by its Laue class and site symmetry.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crystlib/farray.h"
#include "crystlib/fsmall.h"
#include "crystlib/otl_symmetry.h"

namespace engine::tessival_codes {

// Highest parameter number found by the last decoding (or by the symmetry
// step, which hands out new numbers above it).
inline int Maximum_Lcode = 0;
// Per phase: its cell record has been stored since the control file began to
// be read (the control-file reader clears all of them when it starts).
inline crystlib::farray<bool, 1> cell_done(16);

// Parameter number of a codeword: the integer part of |c| / 10, computed as
// |c| times the single-precision constant 0.1 in double precision.
int code_number(float c);
// Multiplier of a codeword whose number is n: |c| - 10 n with the sign of c.
float code_multiplier(float c, int n);
// Codeword of number n and multiplier f: s (|f| + 10 n), s = -1 when f < 0.
float make_code(int n, float f);

// A float of the model that holds a codeword as the control file gives it
// (the code cells of the global and profile slots, of the propagation
// vectors, of the atoms and of the magnetic domains): the control-file
// reader checks the number of each on the line that gives it.
bool is_code_cell(const float* p);
// The two message lines of a codeword whose number is not within 0..MaxPARAM.
std::string code_error_text(float c);

// ---------------------------------------------------------------- decoding

// Decodes every codeword of the model, renumbers when automatic numbering
// applies (the control-file flag Aut, or a pattern excluded from the
// refinement), sets code_splitted and Maximum_Lcode. A number above MaxPARAM
// sets iErr_fmt = 100 with two lines in Mess_FindFMT.
void mod_codes();
// The decoding proper; maxcod receives the highest number.
void treat_codes(int& maxcod);
// Decodes the atoms of phase p (nat atoms after the offset atoms of the
// earlier phases); returns false when a codeword number exceeds MaxPARAM.
bool treat_atomcodes(int p, int nat, int offset, int& maxcod, bool suppress);
// Highest parameter number over all codewords of the model, nothing changed.
void get_code_max(int& maxcod);

// ---------------------------------------------------------------- renumbering and rebuilding

// Numbers every unnumbered value whose multiplier asks for refinement, reuses
// the numbers nothing carries and closes the gaps so that 1..MAXS are in use.
// More parameters than MaxPARAM set iErr_fmt = 100 with the message lines.
// Without close_gaps only the unnumbered values are numbered (into the unused
// numbers first): every number already given stays, and MAXS only grows to
// the highest number handed out (the editor's save of a job without
// automatic numbering).
void modify_codes(int maxcod, bool close_gaps = true);
// Rebuilds every codeword from its number and multiplier; once rebuilt, a
// further call changes nothing.
void restore_codes();

// ---------------------------------------------------------------- symmetry constraints

// Cell equalities of the Laue class of phase p for pattern ip. With top (the
// running highest parameter number) the a codeword (and for a rhombohedral
// class the alpha codeword) is first numbered when it asks for a number; the
// codewords of tied values are copied. Without top the current cell (module
// cellx) is completed, its 1/d^2 coefficients set and, for the first pattern
// of the phase, the phase's cell record stored.
void cell_const(int p, int ip, int* top = nullptr);

// Site-symmetry constraints of the position x: codes are the codewords of x,
// y, z. order and ops give the stabilizer (both or none: get_stabilizer is
// called otherwise).
void get_atompos_ctr(const crystlib::vec3f& x, const crystlib::crystallographic_symmetry::group_symmetry_type& spg,
                     int& Maximum_Lcode, crystlib::vec3f& codes, std::optional<int> order = std::nullopt,
                     std::optional<std::span<const int>> ops = std::nullopt, std::optional<bool> trace = std::nullopt);
// The same for the six anisotropic terms (beta11 beta22 beta33 beta12 beta13
// beta23): their codewords, and their values brought into line.
void get_atombet_ctr(const crystlib::vec3f& x, crystlib::fvec<float, 6>& betas,
                     const crystlib::crystallographic_symmetry::group_symmetry_type& spg, int& Maximum_Lcode,
                     crystlib::fvec<float, 6>& codes, std::optional<int> order = std::nullopt,
                     std::optional<std::span<const int>> ops = std::nullopt, std::optional<bool> trace = std::nullopt);
// The six betas of an isotropic B in the cell of phase p (B/4 times the
// reciprocal metric tensor); codes (cB, 1, 1, 1, 1, 1).
void get_betas_from_biso(int p, float B, float cB, crystlib::fvec<float, 6>& betas, crystlib::fvec<float, 6>& codes);

// Turns the requests of the phase blocks into codewords and imposes the
// symmetry constraints of every phase (opposite propagation vectors, "DLIM",
// "VARY", "FIX", the cell, the atoms). A request naming an atom or a pattern
// the job does not have sets iErr_fmt = 100 with the line in Mess_FindFMT and
// ends the step. With trace true the decisions are written to
// "constraints_debug.inf".
void set_symmetryconstraints(bool& trace);

namespace detail {
// Two message lines in Mess_FindFMT and iErr_fmt = 100: the error report of
// the code routines.
void set_code_message(std::string_view line1, std::string_view line2);
// The atoms of phase p form rigid bodies (|Jbt| 2 or 3) and keep codewords.
bool rigid_body_phase(int p);
}  // namespace detail

}  // namespace engine::tessival_codes
