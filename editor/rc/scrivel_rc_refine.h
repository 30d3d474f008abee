// Resource numbers of the editor's refinement dialogs: the refinement
// information dialog, its pattern and phase pages, and the parameter
// dialogs of patterns and phases.
#pragma once

namespace scrivel::rc {

// Dialog 104 and its pages.
inline constexpr int ID_NCY = 1045, ID_EPS = 1049, ID_DUM = 1041, ID_DUM3 = 1059, ID_RAT = 1052, ID_RAN = 1054,
                     ID_RPR = 1053, ID_RGL = 1055, ID_IAS0 = 1212, ID_IAS1 = 1213, IDT_Patterns = 1051,
                     IDT_Phases = 1093;
inline constexpr int ID_IWG0 = 1209, ID_IWG1 = 1210, ID_IWG2 = 1211, ID_STE = 1094, IDB_Background = 1125,
                     IDB_Instrumental = 1127, IDB_MicroAbs = 1126;
inline constexpr int IDB_Atoms = 1034, IDB_PropVectors = 1273, IDB_Profile = 1271, IDB_MicroStructure = 1346,
                     IDB_HKLShifts = 1383, IDB_Further = 1396, ID_PhasePattern1 = 1190;
// Shared buttons of the parameter dialogs.
inline constexpr int IDB_RefineAll = 1342, IDB_FixAll = 1343;
// Background dialogs 128 and 127.
inline constexpr int IDG_Debye = 1202, IDG_BackPoly = 1203, IDG_Grid1042 = 1042, IDG_Grid1106 = 1106,
                     IDG_Grid1197 = 1197;
inline constexpr int ID_Linear = 1198, ID_Splines = 1199, ID_NBA = 1200, IDG_Points = 1201, IDB_ImportBgr = 1506;
// Instrumental 131 and microabsorption 132.
inline constexpr int IDG_Instr = 1345, IDG_Grid1415 = 1415, IDG_TOF = 1050, IDG_Grid1416 = 1416;
inline constexpr int ID_MORE = 1344, IDG_Grid1103 = 1103;
// Integrated-intensity phase 194.
inline constexpr int IDG_Cell1267 = 1267, IDG_Scales = 1359, IDG_Extinctions = 1369;

}  // namespace scrivel::rc

// Phase profile parameters 200 and its pages.
namespace scrivel::rc {
inline constexpr int IDD_Profile = 200, IDD_ProfFWHM = 143, IDD_ProfAsym = 266, IDD_ProfPref = 287;
inline constexpr int IDG_Factors = 1266, IDG_Cell1378 = 1378, IDT_Profile = 1441, IDG_FWHM = 1381,
                     IDG_Shape = 1380, ID_UVW2 = 1104, IDG_UVW2 = 1222, IDG_SLDL = 1383, IDG_Asym = 1382,
                     IDG_Asym2 = 1384, IDG_Pref = 1068, ID_NAXES = 1511, ID_NORSTP = 1512, IDG_Axes = 1069;
}  // namespace scrivel::rc

// Atoms of a nuclear phase, dialog 174.
namespace scrivel::rc {
inline constexpr int IDD_Atoms1 = 174;
inline constexpr int ID_NAT = 1356, IDG_Atoms = 1353, IDG_AnisoFF = 1354, IDG_Sash = 1355, IDB_RefinePos = 1269,
                     IDB_RefineBiso = 1509, IDB_RefineBaniso = 1510;
}  // namespace scrivel::rc

// Further parameters of a phase, dialog 172.
namespace scrivel::rc {
inline constexpr int IDD_Further = 172;
inline constexpr int ID_NFurther = 1274, IDG_Further = 1350;
inline constexpr int max_further = 100;  // rows of grid 1350
}  // namespace scrivel::rc

// Peak shifts by Laue class: grid 1412 of page 261.
namespace scrivel::rc {
inline constexpr int IDG_ShiftCoeffs = 1412;
}  // namespace scrivel::rc

// Peak-shift parameters, dialog 199 and its pages.
namespace scrivel::rc {
inline constexpr int IDD_Shift = 199, IDD_ShiftAxis = 130, IDD_ShiftRules = 207, IDD_ShiftLaue = 261;
inline constexpr int ID_ShiftInUse = 1386, IDG_ShiftGroup = 1050, IDG_Shifts = 1259, IDT_Shift = 1204,
                     IDG_ShiftAxis = 1260, IDG_ShiftRules = 1277, ID_ShiftLaue = 1284;
inline constexpr int max_shift_rules = 10;  // rows of grid 1277
}  // namespace scrivel::rc

// Microstructure, dialog 198: its outer pages 210 "Strain" and 134 "Size"
// and their nested pages.
namespace scrivel::rc {
inline constexpr int IDD_Micro = 198, IDD_MicroStrain = 210, IDD_MicroSize = 134;
inline constexpr int IDD_StrainAxis = 169, IDD_StrainMore = 244, IDD_StrainQuartic = 269;
inline constexpr int IDD_SizeAxis = 205, IDD_SizeRules = 265, IDD_SizeHarmonic = 280, IDD_SizeGeneral = 286;
inline constexpr int ID_MicroModel = 1413, IDT_Micro = 1208;
inline constexpr int ID_StrainModel = 1310, IDG_StrainAniso = 1385, IDG_LorStrain = 1414, IDT_Strain = 1410,
                     IDG_StrainAxis = 1247, IDG_StrainMore = 1398, ID_StrainLaue = 1392, IDG_StrainQuartic = 1402;
inline constexpr int ID_SizeModel = 1255, IDT_Size = 1290, IDG_SizeAxis = 1294, IDG_SizeRules = 1387,
                     ID_SizeLaue = 1393, IDG_SizeHarmonic = 1391, IDG_SizeGeneral = 1394;
inline constexpr int max_size_rules = 9;  // rows of grid 1387
}  // namespace scrivel::rc

// Free atoms and rigid blocks, dialog 167.
namespace scrivel::rc {
inline constexpr int IDD_Atoms3 = 167;
inline constexpr int ID_NFree = 1411, IDG_FreeAtoms = 1361, ID_NBlocks = 1409, IDG_Blocks = 1407,
                     ID_ZMatrix = 1311, IDG_Internal = 1408;
inline constexpr int max_rigid_rows = 500;  // rows of each grid
}  // namespace scrivel::rc
