// Resource numbers of the editor's output-options dialog 326 and its
// nested pages: general (108: listing, simulated pattern, summary), patterns
// (327: background, structure factors, reflections, profile, calculated
// profiles, reflection list, plot on screen) and phases (328: structure-plot
// files, overlapped peaks, geometric calculations, atom files).
#pragma once

namespace scrivel::rc {

inline constexpr int IDD_Output = 326, IDD_OutGeneral = 108, IDD_OutPatterns = 327, IDD_OutPhases = 328;
inline constexpr int IDD_OutListing = 332, IDD_OutSimulated = 340, IDD_OutSummary = 335;
inline constexpr int IDD_OutBackground = 156, IDD_OutFourier = 288, IDD_OutReflections = 157, IDD_OutProfile = 141,
                     IDD_OutSubtracted = 155, IDD_OutSaved = 315, IDD_OutScreen = 352;
inline constexpr int IDD_OutGraphics = 350, IDD_OutOverlapped = 250, IDD_OutDistances = 318, IDD_OutAtomFiles = 317;

// Dialog 326.
inline constexpr int ID_PcrUpdate = 1016, ID_Classical = 1299, ID_SymFile = 1018, ID_RpaFile = 1019,
                     ID_CifFile = 1020, IDT_Output = 1550;
// Tab controls of the pages.
inline constexpr int IDT_OutGeneral = 1551, IDT_OutPatterns = 1552, IDT_OutPhases = 1553;
// General pages.
inline constexpr int ID_LastCycle = 1031, ID_Correlation = 1032, IDG_Listing = 1514, IDG_Simulated = 1515,
                     IDG_Summary = 1516;
// Pattern pages.
inline constexpr int IDG_OutBackground = 1517, IDG_OutFourier = 1518, IDG_OutReflections = 1519,
                     IDG_OutProfile = 1520, IDG_OutSubtracted = 1521, IDG_OutSaved = 1525, IDG_OutScreen = 1526;
// Phase pages.
inline constexpr int IDG_OutGraphics = 1523, IDG_OutOverlapped = 1513, IDG_OutDistances = 1524,
                     IDG_OutAtomFiles = 1522;

}  // namespace scrivel::rc
