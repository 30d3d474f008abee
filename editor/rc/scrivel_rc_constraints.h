// Resource numbers of the Constraints dialog (with its parameter chooser)
// and of the Box/Restraints dialog of the control-file editor.
#pragma once

namespace scrivel::rc {

// ---- Constraints definitions (129) with the pages 279, 285, 284, 281 ----
inline constexpr int IDD_DialogConstraints = 129, IDD_DialogConstraints_GLB = 279, IDD_DialogConstraints_XL = 285,
                     IDD_DialogConstraints_PAR = 284, IDD_DialogConstraints_NVK = 281;
inline constexpr int IDT_CONSTRAINTS = 1443, ID_TREE_GLB = 1446, ID_TREE_XL = 1448, ID_TREE_PAR = 1447,
                     ID_TREE_NVK = 1445;
inline constexpr int IDB_NewCon = 1449, IDB_AddCon = 1454, IDB_DelCon = 1455, IDB_ModifyCon = 1453;
// ---- Parameters information (246): the chooser of New, Add and Modify ----
inline constexpr int IDD_DialogCodewords = 246, ID_ListPar = 1046, ID_Factor = 1444;

// ---- Restraints information (139) with the pages 294, 296, 297, 311, 312 ----
inline constexpr int IDD_DialogInfoRestraints = 139, IDD_DialogInfoRestraintsA = 294, IDD_DialogInfoRestraintsB = 296,
                     IDD_DialogInfoRestraintsC = 297, IDD_DialogInfoRestraintsD = 311, IDD_DialogInfoRestraintsE = 312;
inline constexpr int IDT_Restraints = 1508;
inline constexpr int ID_NRELL = 1214, ID_NRELAT = 1215, ID_Nlinc = 1371, ID_NLINCREL = 1427;
inline constexpr int ID_NDIC = 1256, ID_NDICINFO = 1320, ID_NANGL = 1257, ID_NANGLINFO = 1319, ID_NMAGC = 1258,
                     ID_NMAGCINFO = 1261;
inline constexpr int ID_NUMPHASE = 1507, ID_LABPHASEINFO = 1254;

}  // namespace scrivel::rc
