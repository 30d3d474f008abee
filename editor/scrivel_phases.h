// The Phases section of the editor: stepping through the phases of the job,
// their names, kinds of calculation and weight coefficients, adding and
// deleting phases, and the two dialogs of one phase (its symmetry and its
// contribution to every pattern), all edited in the engine's parameter
// model.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace scrivel::scrivel_phases {

// The editor edits at most this many phases (the model's slots).
inline constexpr int max_phases = 16;

// A list item standing for a model code.
struct coded_text {
  int code;
  const char* text;
};

// The kinds of calculation (JBT) in the order of the list.
inline constexpr std::array<coded_text, 13> calculation_kinds = {{
    {0, "Structural Model (Rietveld Method)"},
    {1, "Magnetic Phase (Rietveld Method)"},
    {-1, "Magnetic Phase with magnetic moments in spherical mode (Rietveld Method)"},
    {2, "Profile Matching with constant scale factor"},
    {-2, "Profile Matching with constant scale factor using CODFILn.HKL external file"},
    {3, "Profile Matching with constant relative intensities"},
    {-3, "Profile Matching with constant relative intensities using CODFILn.HKL external file"},
    {4, "Intensities of nuclear reflections are calculated using Rigid Body"},
    {5, "Intensities of magnetic reflections are calculated using conical magnetic structures in real space"},
    {10, "Nuclear and Magnetic phase"},
    {-10, "Nuclear and Magnetic phase using spherical components"},
    {15, "Commensurate modulated crystal structure"},
    {-15, "Commensurate modulated structure with spherical components for magnetic contribution"},
}};

// The peak shapes (NPRO) of a phase's contribution to a pattern.
inline constexpr std::array<coded_text, 14> peak_shapes = {{
    {1, "Cauchy (Lorentzian)"},
    {0, "Gaussian"},
    {2, "Modified 1 Lorentzian"},
    {3, "Modified 2 Lorentzian"},
    {8, "Numerical profile"},
    {6, "Pearson VII"},
    {5, "Pseudo-Voigt"},
    {12, "Pseudo-Voigt * Axial divergence asymmetry"},
    {11, "Split pseudo-Voigt"},
    {7, "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry"},
    {4, "Tripled pseudo-Voigt"},
    {9, "T.O.F. p-Voigt * B-t-B exponentials"},
    {10, "T.O.F. p-Voigt * B-t-B exponentials (TOF as a function of d)"},
    {13, "T.O.F. Ikeda-Carpenter * p-Voigt"},
}};

// The sources of the reflection list (IRF); -4 shows as item 6 too.
inline constexpr std::array<coded_text, 6> reflection_sources = {{
    {0, "Automatically generated from the Space Group symbol"},
    {-1, "Satellite reflections are generated automatically from Space group symbol"},
    {1, "H,K,L,Mult (read from CODFILn.HKL)"},
    {2, "H,K,L,Mult,Intensity (read from CODFILn.HKL)"},
    {3, "H,K,L,Mult, Freal, Fimag (read from CODFILn.HKL)"},
    {4, "Integrated Intensities"},
}};

// The symmetry text lines of a phase a user-defined operator list gives:
// each operator's "SYMM" line, then its magnetic matrices ("MSYM") and its
// displacement matrices ("DSYM"), each matrix with its phase after a comma.
struct matrix_line {
  std::string text;
  float phase = 0;
};
struct operator_lines {
  std::string symm;
  std::vector<matrix_line> msym, dsym;
};
std::vector<std::string> user_operator_text(const std::vector<operator_lines>& ops);
// A matrix line's text: everything before the last comma is the matrix, the
// number after it the phase (0 when there is no comma); false when the part
// after the comma is no number.
bool split_matrix(const std::string& text, matrix_line& m);

void info_phases();
void dialog_symmetry(int phase, int kind);
void dialog_profilecontributions(int phase);

}  // namespace scrivel::scrivel_phases
