// Resource numbers of the Simple Calculation Template dialog of the
// control-file editor (213, with the pages 252 and 259).
#pragma once

namespace scrivel::rc {

inline constexpr int IDD_Dialog_Template = 213, IDD_Dialog_Template2 = 252, IDD_Dialog_Template3 = 259,
                     IDT_TTemp = 1388;
inline constexpr int ID_TJob1 = 1377, ID_TJob2 = 1379, ID_TJob3 = 1384;
inline constexpr int IDB_ImportAscii = 1456, IDB_ImportCif = 1452, IDB_ImportIns = 1451;
inline constexpr int ID_T_IRF = 1245, ID_T_IRF2 = 1450, ID_TIrf = 1370;  // Browse is IDB_Browse (1105)
inline constexpr int ID_TCell = 1372, ID_TSpace = 1373, ID_TMag = 1375, ID_TNs = 1390, ID_TSymm = 1376;
inline constexpr int ID_TAtom = 1374, ID_TAtomMag = 1395;

}  // namespace scrivel::rc
