// Resource numbers of the propagation-vector dialog (170) and of the atom
// dialogs of magnetic and modulated phases (178, 183, 185, 189).
#pragma once

namespace scrivel::rc {

// Propagation vectors, dialog 170.
inline constexpr int IDD_PropVectors = 170, ID_NVK = 1347, ID_MinusK = 1348, IDG_PropVectors = 1349;
inline constexpr int max_vector_rows = 50;  // rows of grid 1349

// Fourier components or basis functions (|Jbt| 1), dialog 178.
inline constexpr int IDD_Atoms2 = 178, IDG_Atoms2 = 1357, IDG_Moments2 = 1358, IDG_Others2 = 1272,
                     IDL_Moments2 = 1406, IDL_Others2 = 1397;
// Moment, phase and cone (|Jbt| 5), dialog 183.
inline constexpr int IDD_Atoms4 = 183, IDG_Atoms4 = 1360, IDG_Moments4 = 1440;
// Magnetic, anisotropic and form-factor terms (|Jbt| 10), dialog 185.
inline constexpr int IDD_Atoms5 = 185, IDG_Atoms5 = 1362, IDG_Moments5 = 1363, IDG_Lower5 = 1364;
// Magnetic, anisotropic and displacement-wave terms (|Jbt| 15), dialog 189.
inline constexpr int IDD_Atoms6 = 189, IDG_Atoms6 = 1365, IDG_Moments6 = 1366, IDG_Aniso6 = 1367, IDG_Waves6 = 1368;
inline constexpr int max_waves = 6;  // displacement waves an atom's slots 19 to 60 hold

}  // namespace scrivel::rc
