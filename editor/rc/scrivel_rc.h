// Resource numbers of the control-file editor: menus, tool bar, dialogs and
// their fields.
#pragma once

namespace scrivel::rc {

// The namespace scrivel::rc is reopened by the sibling headers, so a new name must differ from
// theirs too: two definitions of one name do not compile once both headers are included together.
inline constexpr int IDR_MENU1 = 30001, ID_TOOLBAR2 = 30102;
// Dialog numbers are a separate series from field numbers: dialogs stay below 1000, the fields
// below start at 1002 and the menu commands at 40001. Keeping the commands clear of the fields
// lets a handler that receives a bare number tell the two apart.
inline constexpr int IDD_DialogMain = 181, IDD_DialogAbout = 102;
// Main dialog fields.
inline constexpr int ID_GRAFMAIN = 1287, IDB_GeneralInfo = 1002, IDB_PatternsInfo = 1004, IDB_PhasesInfo = 1005,
                     IDB_RefinementInfo = 1030, IDB_ConstraintsInfo = 1457, IDB_RestraintsInfo = 1006,
                     IDB_OutputInfo = 1008, IDL_Copy = 1389, IDG_Information = 1015;
// About dialog fields.
inline constexpr int ID_GRAFABOUT = 1289, IDL_Version = 1351, IDL_MMAA = 1312;
// Menu commands.
inline constexpr int ID_File = 40001, ID_Editor = 40002, ID_Tools = 40003, ID_Help = 40004, ID_Exit = 40005,
                     ID_F_New = 40006, ID_F_Open = 40007, ID_F_Save = 40008, ID_F_SaveAs = 40009,
                     ID_F_Exit = 40012, ID_T_Tessiv = 40013, ID_T_Conver = 40014, ID_TC_Cif2Pcr = 40015,
                     ID_Templates = 40016, ID_TC_Ins2Pcr = 40017, ID_TP_SC = 40018, ID_H_Manual = 40020,
                     ID_H_About = 40021, ID_F_Print = 40022, ID_E_Pcr = 40023, ID_E_Out = 40025,
                     ID_F_Reload = 40036, ID_E_Unsaved = 40037, ID_T_Quarvel = 40038, ID_T_Modarix = 40039,
                     ID_T_Cordanel = 40040, ID_F_Close = 40041, ID_T_UserDef = 40042, ID_T_UserDef1 = 40043,
                     ID_TP_IRF = 40045, ID_T_Mapelle = 40102;

}  // namespace scrivel::rc
