// Resource numbers of the Phases dialog of the control-file editor and of
// its two per-phase dialogs (symmetry, contribution to the patterns).
#pragma once

namespace scrivel::rc {

// ---- Phases information (101); the navigation buttons are those of the
// Patterns dialog (1136 to 1141) ----
inline constexpr int IDD_DialogInfoPhases = 101;
inline constexpr int ID_PHSNM = 1239, ID_JBT = 1270, ID_ATZMode1 = 1205, ID_ATZMode2 = 1206, ID_ATZ = 1268,
                     IDB_SymmetryDialog = 1232, IDB_ProfileContribDialog = 1283;

// ---- Symmetry (148 with the pages 145, 149, 150) ----
inline constexpr int IDD_DialogSymmetryInfo = 148, IDD_DialogSymmetryInfo1 = 145, IDD_DialogSymmetryInfo2 = 149,
                     IDD_DialogSymmetryInfo3 = 150, IDT_Symmetry = 1216;
inline constexpr int ID_SYMB = 1233, ID_ISYM = 1236, IDB_Apply = 1246;
inline constexpr int ID_NLAUE = 1235, ID_MLTG = 1234, ID_ICET = 1238, ID_SYMOP = 1237, ID_TIMEREVC = 1248;
inline constexpr int ID_NMAGR = 1240, ID_SYMMAG = 1241, ID_NDEPR = 1249, ID_SYMDIS = 1242;
inline constexpr int ID_NBASIS = 1251, ID_ICOMPL = 1244, ID_IREPS = 1250, ID_IREPSNEG = 1252, ID_SYMBASRI = 1243;

// ---- Contribution to the patterns (168 with the pages 216 to 222) ----
inline constexpr int IDD_DialogProfileContributions = 168, IDD_DialogProfileContributions1 = 216,
                     IDT_ProfileContributions = 1170;
inline constexpr int ID_JCONTR = 1300, ID_JTYP1 = 1301, ID_JTYP2 = 1302, ID_JTYP3 = 1303, ID_JTYP4 = 1304,
                     ID_JTYP5 = 1305, ID_JTYP6 = 1306, ID_NPRO = 1307, ID_IRF = 1308, ID_IMORE = 1568,
                     ID_BRINL = 1309, ID_RMUA = 1313, ID_RMUB = 1314, ID_RMUC = 1315, ID_LABRMUB = 1317,
                     ID_LABRMUC = 1318;

}  // namespace scrivel::rc
