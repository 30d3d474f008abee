// Resource numbers of the General, Patterns and resolution-file dialogs of
// the control-file editor, with their pages and fields.
#pragma once

namespace scrivel::rc {

// ---- General information (103) and simulated-annealing options (146) ----
inline constexpr int IDD_DialogInfoGeneral = 103, IDD_DialogSimulAnnealOp = 146;
// A field number identifies a control only together with its dialog: 1002 is ID_ICRYG2 here and
// IDB_GeneralInfo in the main dialog.
inline constexpr int ID_TITLE = 1023, ID_ICRYG1 = 1001, ID_ICRYG2 = 1002, ID_ICRYG3 = 1003, IDB_SAOptions = 1040,
                     ID_Iopti = 1038;
// The listing is not in numeric order, and 1222, which looks free between ID_TINI and ID_INITCONF,
// is IDG_UVW2 in the refinement header.
inline constexpr int ID_NALGOR = 1220, ID_INITCONF = 1223, ID_TINI = 1221, ID_ANNEAL = 1285, ID_NUMTEMPS = 1224,
                     ID_ACCEPT = 1225, ID_LABACCEPT = 1009, ID_NCYCLM = 1226, ID_NUMTHCYC = 1227, ID_NSOLU = 1217,
                     ID_NREFLEX = 1218, ID_NSCALEF = 1219, ID_ISWAP = 1228, ID_ISWAPN = 1229, ID_SeedNR = 1029,
                     ID_MCOMPL = 1230, ID_CPL = 1231;

// ---- Patterns information (107) ----
inline constexpr int IDD_DialogInfoPatterns = 107;
// The six buttons from IDB_INICIO to IDB_FIN run without a gap from 1136 to 1141. The Phases
// dialog uses the same numbers, so renumbering one affects both dialogs.
inline constexpr int ID_LABPATTINFO = 1035, ID_WPAT = 1132, IDB_INICIO = 1136, IDB_ATRAS = 1137, IDB_NUEVO = 1138,
                     IDB_BORRAR = 1139, IDB_AVANCE = 1140, IDB_FIN = 1141, IDB_ProfileDialog = 1022,
                     IDB_BackgroundDialog = 1133, IDB_ExcludeRegDialog = 1134, IDB_GeometryDialog = 1039,
                     IDB_ScatterDialog = 1129;

// ---- Profile data (300 with the pages 304, 303, 109) ----
inline constexpr int IDD_DialogProfileData = 300, IDD_DialogProfileDataA = 304, IDD_DialogProfileDataB = 303,
                     IDD_DialogProfileDataC = 109, IDT_PROFILE = 1441;
inline constexpr int ID_FILEDAT = 1099, IDB_Browse = 1105;
// The numbers fall in three runs: 1 to 3 at 1100, 4 to 14 at 1142, 15 and 16 at 1170. A control
// cannot be found as ID_INSTRM1 + n - 1: for n = 4 that gives 1103, not 1142.
inline constexpr int ID_INSTRM1 = 1100, ID_INSTRM2 = 1101, ID_INSTRM3 = 1102, ID_INSTRM4 = 1142, ID_INSTRM5 = 1143,
                     ID_INSTRM6 = 1144, ID_INSTRM7 = 1145, ID_INSTRM8 = 1146, ID_INSTRM9 = 1147, ID_INSTRM10 = 1148,
                     ID_INSTRM11 = 1149, ID_INSTRM12 = 1150, ID_INSTRM13 = 1151, ID_INSTRM14 = 1152,
                     ID_INSTRM15 = 1170, ID_INSTRM16 = 1171;
// ID_JOBTYP1 to ID_JOBTYP6 are consecutive, 1153 to 1158, so here the choice is the number less
// 1153, counted from zero.
inline constexpr int ID_JOBTYP1 = 1153, ID_JOBTYP2 = 1154, ID_JOBTYP3 = 1155, ID_JOBTYP4 = 1156, ID_JOBTYP5 = 1157,
                     ID_JOBTYP6 = 1158, ID_WAVE = 1207, ID_LAMBDA1 = 1159, ID_LAMBDA2 = 1160, ID_RATIO = 1161;
// ID_NUMFILE1 and ID_NUMFILE2 are not neighbours: 1287 between them is ID_GRAFMAIN of the main
// dialog.
inline constexpr int ID_NPROF = 1107, ID_NUMFILE1 = 1286, ID_NUMFILE2 = 1288, ID_XUNITS1 = 1162, ID_XUNITS2 = 1163,
                     ID_XUNITS3 = 1164, ID_THMIN = 1165, ID_THMAX = 1166, ID_STEP = 1167, ID_WDT = 1168,
                     ID_ALPSD = 1169, ID_LABTHMIN = 1098, ID_LABTHMAX = 1130;

// ---- Background (118) ----
inline constexpr int IDD_DialogBackGroundData = 118;
// The suffix does not follow the number: ID_NBCK6 is 1172 but ID_NBCK2 is 1176. A range from
// ID_NBCK1 to ID_NBCK8 covers 1171 to 1175 and misses choices 2, 3 and 4.
inline constexpr int ID_NBCK1 = 1171, ID_NBCK2 = 1176, ID_NBCK3 = 1177, ID_NBCK4 = 1181, ID_NBCK5 = 1174,
                     ID_NBCK6 = 1172, ID_NBCK7 = 1173, ID_NBCK8 = 1175, ID_BKPOS = 1180, ID_FWINDOW = 1112,
                     ID_FILEBACK = 1178;

// ---- Excluded regions (119) ----
inline constexpr int IDD_DialogExcludeRegData = 119;
// 1181 is also ID_NBCK4; the two belong to different dialogs, 119 and 118.
inline constexpr int ID_NEXCRG = 1181, ID_REGLH = 1182;

// ---- Diffraction geometry (302 with the pages 121, 301) ----
inline constexpr int IDD_DialogGeometryData = 302, IDD_DialogGeometryDataA = 121, IDD_DialogGeometryDataB = 301,
                     IDT_GEOM = 1487;
inline constexpr int ID_ILOR = 1114;
// Suffixes count from 0, and choices 2 and 4 lie far away at 20001 and 20002, so each must be
// named singly rather than taken from a numeric range.
inline constexpr int ID_IRESO0 = 1108, ID_IRESO1 = 1295, ID_IRESO2 = 20001, ID_IRESO3 = 1296, ID_IRESO4 = 20002,
                     ID_IRESO5 = 1297, ID_IRESO6 = 1298, ID_IRESO7 = 1299, ID_FILEINSRESO = 1185;
// ID_NORI1 stands apart at 1110 from the other three at 1187 to 1189.
inline constexpr int ID_CORR1 = 1291, ID_CORR2 = 1292, ID_CORR3 = 1293, ID_NORI1 = 1110, ID_NORI2 = 1187,
                     ID_NORI3 = 1188, ID_NORI4 = 1189, ID_SENT0 = 1183, ID_RKK = 1095, ID_LABRKK = 1184,
                     ID_CTHM = 1096, ID_TMV = 1036, ID_RLIM = 1037, ID_IABSCOR = 1109;

// ---- User scattering sets (122) ----
inline constexpr int IDD_DialogScatterFormData = 122;
// 1188 and 1189 are also ID_NORI3 and ID_NORI4 of the geometry dialog.
inline constexpr int ID_NSCAT = 1188, ID_ITYG = 1189, ID_NSCATG = 1186, ID_SCATG = 1193, ID_ITYT = 1192,
                     ID_NSCATT = 1297, ID_SCATT = 1194;

// ---- Resolution-file editor (305 with the pages 310, 309, 308) ----
inline constexpr int IDD_DialogIRFTemplate = 305, IDD_DialogIRFTemplateA = 310, IDD_DialogIRFTemplateB = 309,
                     IDD_DialogIRFTemplateC = 308, IDT_IRF = 1131;
// The prefix ID_TP_ does not mark a field by itself: ID_TP_SC and ID_TP_IRF are menu commands.
inline constexpr int ID_TP_FileIRF = 1460, IDB_Load = 1459, IDB_Save = 1458, IDB_Exit = 1486, ID_TP_Title = 1463,
                     ID_TP_IRESO = 1488;
// Check boxes of the two analytic pages, and the controls they govern.
inline constexpr int IDC_JOBT = 1501, IDC_PROF = 1467, IDC_WAVE = 1466, IDC_GEOM = 1496, IDC_THRG = 1502,
                     IDC_CTHM = 1494, IDC_RKK = 1495, IDC_ASYM = 1468, IDC_UVW = 1484, IDC_TWOTH = 1475,
                     IDC_TOFRG = 1504, IDC_D2TOF = 1472, IDC_D2TOT = 1474, IDC_SIGMA = 1476, IDC_GAMMA = 1477,
                     IDC_ALFBE = 1478, IDC_ALFBT = 1479;
// A check box and its control share the name ending, not a fixed distance: IDC_UVW 1484 goes with
// ID_TP_UVW 1485, but IDC_JOBT 1501 with ID_TP_JOBT 1465. The endings SHAPE, GEOMVAL, NPOINTS and
// HGHL have no check box of their own name.
inline constexpr int ID_TP_JOBT = 1465, ID_TP_PROF = 1470, ID_TP_SHAPE = 1461, ID_TP_WAVE = 1469, ID_TP_GEOM = 1499,
                     ID_TP_GEOMVAL = 1500, ID_TP_THRG = 1503, ID_TP_CTHM = 1497, ID_TP_RKK = 1498,
                     ID_TP_ASYM = 1471, ID_TP_UVW = 1485, ID_TP_TWOTH = 1481, ID_TP_TOFRG = 1505,
                     ID_TP_D2TOF = 1480, ID_TP_D2TOT = 1462, ID_TP_SIGMA = 1482, ID_TP_GAMMA = 1483,
                     ID_TP_ALFBE = 1464, ID_TP_ALFBT = 1473, ID_TP_NPOINTS = 1493, ID_TP_HGHL = 1489;

}  // namespace scrivel::rc
