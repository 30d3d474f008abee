// The editor's dialogs as resource tables: one row a field, numbers as the
// program uses them (editor/rc/scrivel_rc.h).
#include "editor/resources.h"

#include "editor/rc/scrivel_rc.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_refine.h"

namespace scrivel {

using namespace winteracter;
using namespace scrivel::rc;

std::vector<kit::form> resources() {
  kit::form main;
  main.id = IDD_DialogMain;
  main.title = "Editor of PCR Files";
  main.w = 519, main.h = 208;
  main.fields = {
      field(ID_GRAFMAIN, Picture, "Tessival control file", 8, 12, 242, 176),
      field(IDG_Information, GroupBox, "Information", 260, 8, 250, 179),
      field(IDB_GeneralInfo, PushButton, "General", 440, 20, 60, 14),
      field(IDB_PatternsInfo, PushButton, "Patterns", 440, 44, 60, 14),
      field(IDB_PhasesInfo, PushButton, "Phases", 440, 68, 60, 14),
      field(IDB_RefinementInfo, PushButton, "Refinement", 440, 92, 60, 14),
      field(IDB_ConstraintsInfo, PushButton, "Constraints", 440, 116, 60, 14),
      field(IDB_RestraintsInfo, PushButton, "Box/Restraints", 440, 140, 60, 14),
      field(IDB_OutputInfo, PushButton, "Output", 440, 164, 60, 14),
      field(1010, StaticText, "Title, type of job: Rietveld, Integrated Intensities,  Simulated Annealing, ...", 266,
            20, 152, 16),
      field(1011, StaticText, "Type of Patterns, profile, background, diffraction geometry, user-given scattering factors ...",
            266, 44, 152, 16),
      field(1012, StaticText, "Phase name, type of calculations (JBT),  ATZ, contribution to patterns, symmetry, ...", 266,
            68, 152, 16),
      field(1013, StaticText,
            "Number of cycles, relaxation factors, access to patterns and phases (atoms and profile) parameters", 266,
            92, 152, 16),
      field(1021, StaticText, "Constraints definitions, adding, deleting, modifying...", 266, 116, 152, 16),
      field(1014, StaticText, "Fixing range of parameters, distances, angles, magnetic moments and linear restraints", 266,
            140, 152, 16),
      field(1056, StaticText, "Output options for patterns and phases:  Reflection lists, Fourier, distances, BVS...", 266,
            164, 152, 16),
      field(IDL_Copy, StaticText, "", 8, 192, 160, 8),
  };
  kit::form about;
  about.id = IDD_DialogAbout;
  about.title = "About...";
  about.fields = {
      field(ID_GRAFABOUT, Drawable, "", 8, 8, 60, 60),
      field(IDL_Version, StaticText, "", 80, 8, 120, 8),
      field(IDL_MMAA, StaticText, "", 80, 20, 120, 8),
      field(1300, GroupBox, "Authors", 8, 72, 200, 52),
      field(1301, StaticText, "The Tessival development team", 16, 84, 184, 8),
      field(1302, StaticText, "Control-file editor of the suite", 16, 94, 184, 8),
      field(1303, StaticText, "Reads and writes through the engine's", 16, 104, 184, 8),
      field(1304, StaticText, "own control-file reader and writer", 16, 114, 184, 8),
      field(IDOK, PushButton, "OK", 80, 130, 50, 14),
  };
  std::vector<kit::form> all = {main, about};
  for (auto& f : refinement_resources()) all.push_back(std::move(f));
  return all;
}

}  // namespace scrivel

// ---- The refinement dialogs ----
namespace scrivel {

namespace {

// A value column and its "refine" check box, for each header.
std::vector<kit::grid_column> pair_columns(const std::vector<std::string>& heads, int width = 10) {
  std::vector<kit::grid_column> c;
  for (const auto& h : heads) {
    c.push_back(kit::grid_column{kit::c_real, width, h, kit::field_enabled, {}, ""});
    c.push_back(kit::grid_column{kit::c_check, 3, "Ref", kit::field_enabled, {}, ""});
  }
  return c;
}
kit::form form_of(int id, std::string title, double w, double h, std::vector<kit::form_field> fields) {
  kit::form f;
  f.id = id;
  f.title = std::move(title);
  f.w = w, f.h = h;
  f.fields = std::move(fields);
  return f;
}
// OK, Cancel, Help, and the Refine All / Fix All pair where a dialog has it.
void closing_buttons(std::vector<kit::form_field>& f, double y, bool refine_fix) {
  using namespace winteracter;
  f.push_back(field(IDOK, PushButton, "OK", 10, y, 50, 14));
  f.push_back(field(IDCANCEL, PushButton, "Cancel", 66, y, 50, 14));
  f.push_back(field(IDHELP, PushButton, "Help", 122, y, 50, 14));
  if (refine_fix) {
    f.push_back(field(rc::IDB_RefineAll, PushButton, "Refine All", 178, y, 50, 14));
    f.push_back(field(rc::IDB_FixAll, PushButton, "Fix All", 234, y, 50, 14));
  }
}

}  // namespace

std::vector<kit::form> refinement_resources() {
  using namespace winteracter;
  using namespace scrivel::rc;
  namespace sr = scrivel::scrivel_refinement;
  std::vector<kit::form> out;
  std::vector<int> ppages(std::begin(sr::pattern_pages), std::end(sr::pattern_pages));
  std::vector<int> fpages(std::begin(sr::phase_pages), std::end(sr::phase_pages));
  out.push_back(form_of(
      sr::IDD_Refinement, "Refinement Information", 548, 308,
      {field(1043, StaticText, "Cycles of Refinement:", 10, 10, 80, 8), field(ID_NCY, FieldInteger, "", 92, 8, 40, 12),
       field(1047, StaticText, "Forced Termination when  shifts <", 140, 10, 110, 8),
       field(ID_EPS, FieldReal, "", 252, 8, 30, 12), field(1048, StaticText, " x  E.S.D.", 284, 10, 40, 8),
       field(1015, GroupBox, "Stop Criterium of Covergence", 10, 26, 320, 40),
       field(1014, StaticText, "Others:", 16, 38, 30, 8), field(ID_DUM, FieldMenu, "", 50, 36, 270, 12),
       field(ID_DUM3, CheckBox, "Bragg R-Factor excluding  reflections limiting excluded regions", 16, 52, 300, 10),
       field(1050, GroupBox, "Relaxation Factors for Shifts", 340, 8, 200, 58),
       field(1058, StaticText, "Atomic", 346, 20, 40, 8), field(ID_RAT, FieldReal, "", 390, 18, 30, 12),
       field(1057, StaticText, "Anisotropic", 430, 20, 50, 8), field(ID_RAN, FieldReal, "", 484, 18, 30, 12),
       field(1021, StaticText, "Profile", 346, 40, 40, 8), field(ID_RPR, FieldReal, "", 390, 38, 30, 12),
       field(1056, StaticText, "Global", 430, 40, 50, 8), field(ID_RGL, FieldReal, "", 484, 38, 30, 12),
       field(1017, GroupBox, "Reflections ordering", 10, 70, 320, 24),
       field(ID_IAS0, RadioButton, "Only at the first cycle", 16, 80, 120, 10),
       field(ID_IAS1, RadioButton, "Each cycle", 150, 80, 80, 10), tabs(IDT_Patterns, ppages, 10, 100, 260, 180),
       tabs(IDT_Phases, fpages, 280, 100, 260, 180), field(IDOK, PushButton, "OK", 10, 288, 50, 14),
       field(IDCANCEL, PushButton, "Cancel", 66, 288, 50, 14), field(IDHELP, PushButton, "Help", 122, 288, 50, 14)}));
  out.back().fields[7].entries = {"None", "Criterion of Convergence is NOT applied (Profile Matching Mode)",
                                  "Local Divergence (Increase Chi**2)"};
  out.back().fields[7].ivalue = 1;
  for (int i = 0; i < 7; ++i) {
    kit::form pg = form_of(
        sr::pattern_pages[i], "Pattern " + std::to_string(i + 1), 216, 122,
        {field(1015, GroupBox, "Refinement weighting model", 6, 6, 120, 50),
         field(ID_IWG0, RadioButton, "Least Squares", 12, 18, 100, 10),
         field(ID_IWG1, RadioButton, "Maximum Likelihood", 12, 30, 100, 10),
         field(ID_IWG2, RadioButton, "Unit Weights", 12, 42, 100, 10),
         field(1010, StaticText, "Reduction factor of number of data points:", 6, 62, 150, 8),
         field(ID_STE, FieldInteger, "", 160, 60, 40, 12), field(IDB_Background, PushButton, "Background", 140, 8, 70, 14),
         field(IDB_Instrumental, PushButton, "Instrumental", 140, 26, 70, 14),
         field(IDB_MicroAbs, PushButton, "Micro-Absorption", 140, 44, 70, 14)});
    pg.fields[1].ivalue = 1;
    out.push_back(pg);
  }
  for (int j = 0; j < 16; ++j) {
    std::vector<kit::form_field> f = {
        field(IDB_Atoms, PushButton, "Atoms", 6, 6, 70, 14), field(IDB_PropVectors, PushButton, "Prop. Vectors", 6, 24, 70, 14),
        field(IDB_Profile, PushButton, "Profile", 6, 42, 70, 14),
        field(IDB_MicroStructure, PushButton, "Micro-Structure", 6, 60, 70, 14),
        field(IDB_HKLShifts, PushButton, "HKL Shifts", 6, 78, 70, 14),
        field(IDB_Further, PushButton, "Further Parameters", 6, 96, 70, 14),
        field(1015, GroupBox, "Patterns", 90, 6, 130, 30)};
    for (int p = 1; p <= 7; ++p)
      f.push_back(field(1189 + p, RadioButton, std::to_string(p), 96 + 17 * (p - 1), 18, 16, 10));
    kit::form pg = form_of(sr::phase_pages[j], "Phase " + std::to_string(j + 1), 230, 122, std::move(f));
    pg.fields[7].ivalue = 1;
    out.push_back(pg);
  }
  {
    std::vector<kit::form_field> f = {
        field(IDG_Debye, GroupBox, "Debye Polynomial", 6, 6, 516, 60),
        grid(IDG_Grid1106, pair_columns({"d_0", "d_1", "d_2", "d_3", "d_4", "d_5"}), 1, 12, 16, 504, 20),
        grid(IDG_Grid1197, pair_columns({"d_6", "d_7", "d_8", "d_9", "d_10", "d_11"}), 1, 12, 40, 504, 20),
        field(IDG_BackPoly, GroupBox, "Background Polynomial", 6, 70, 516, 36),
        grid(IDG_Grid1042, pair_columns({"a_0", "a_1", "a_2", "a_3", "a_4", "a_5"}), 1, 12, 80, 504, 20)};
    closing_buttons(f, 140, true);
    out.push_back(form_of(sr::IDD_BackPoly, "Background Definition Parameters", 529, 161, std::move(f)));
  }
  {
    std::vector<kit::form_field> f = {
        field(1015, GroupBox, "Interpolation Method", 6, 6, 286, 26),
        field(ID_Linear, RadioButton, "Linear Interpolation", 12, 16, 120, 10),
        field(ID_Splines, RadioButton, "Cubic Splines Interpolation", 140, 16, 140, 10),
        field(1017, GroupBox, "Information", 6, 36, 286, 130),
        field(1007, StaticText, "Number of Points:", 12, 48, 70, 8), field(ID_NBA, FieldInteger, "", 86, 46, 40, 12),
        grid(IDG_Points,
             {kit::grid_column{kit::c_real, 12, "2Theta", kit::field_enabled, {}, ""},
              kit::grid_column{kit::c_real, 12, "Counts", kit::field_enabled, {}, ""},
              kit::grid_column{kit::c_check, 3, "Ref", kit::field_enabled, {}, ""}},
             0, 12, 62, 200, 100),
        field(IDB_ImportBgr, PushButton, "Import from Background File", 150, 46, 120, 14)};
    f[1].ivalue = 1;
    closing_buttons(f, 172, true);
    out.push_back(form_of(sr::IDD_BackPoints, "Background Points", 298, 192, std::move(f)));
  }
  {
    std::vector<kit::form_field> f = {
        field(IDG_Instr, GroupBox, "2Theta/T.O.F. / Energy", 6, 6, 498, 30),
        grid(IDG_Grid1415, pair_columns({"Zero", "Displacement", "Transparency", "Wavelength"}, 12), 1, 12, 14, 486, 20),
        field(IDG_TOF, GroupBox, "T.O.F. (TOF vs D_Spacing -> Morvane)", 6, 40, 498, 30),
        grid(IDG_Grid1416,
             pair_columns({"Zero-thermal", "Dtt1-thermal", "Dtt2-thermal", "Centre Crossover", "Width Crossover"}, 12),
             1, 12, 48, 486, 20)};
    closing_buttons(f, 120, true);
    out.push_back(form_of(sr::IDD_Instrumental, "Intrumental Parameters", 510, 140, std::move(f)));
  }
  {
    std::vector<kit::form_field> f = {field(ID_MORE, CheckBox, "Active Microabsorption option", 6, 6, 150, 10),
                                      grid(IDG_Grid1103, pair_columns({"P0", "Cp", "Tau"}), 1, 6, 20, 318, 20)};
    closing_buttons(f, 70, true);
    out.push_back(form_of(sr::IDD_Absorption, "Microabsorption (X-Rays)", 330, 89, std::move(f)));
  }
  {
    std::vector<kit::grid_column> cell;
    for (const char* h : {"a", "b", "c", "alpha", "beta", "gamma"})
      cell.push_back(kit::grid_column{kit::c_real, 10, h, kit::field_enabled, {}, ""});
    std::vector<kit::form_field> f = {
        field(1025, GroupBox, "Cell Parameters", 6, 6, 400, 30), grid(IDG_Cell1267, cell, 1, 12, 14, 388, 20),
        field(1015, GroupBox, "Scale Factors", 6, 40, 400, 30),
        grid(IDG_Scales, pair_columns({"1", "2", "3", "4", "5", "6"}), 1, 12, 48, 388, 20),
        field(1017, GroupBox, "Extintion Parameters", 6, 74, 400, 30),
        grid(IDG_Extinctions, pair_columns({"1", "2", "3", "4", "5", "6", "7"}), 1, 12, 82, 388, 20)};
    closing_buttons(f, 110, true);
    out.push_back(form_of(sr::IDD_Intensity, "Integrate Intensity", 412, 130, std::move(f)));
  }
  {
    std::vector<kit::form_field> f = {
        field(1017, GroupBox, "Factors", 6, 6, 200, 30), grid(IDG_Factors, pair_columns({"Scale", "Overall B-factor"}), 1, 12, 14, 188, 20),
        field(1025, GroupBox, "Cell Parameters", 212, 6, 400, 30),
        grid(IDG_Cell1378, pair_columns({"a", "b", "c", "alpha", "beta", "gamma"}), 1, 218, 14, 388, 20),
        tabs(IDT_Profile, {IDD_ProfFWHM, IDD_ProfAsym, IDD_ProfPref}, 6, 40, 606, 150)};
    closing_buttons(f, 196, true);
    out.push_back(form_of(IDD_Profile, "Profile Parameters", 618, 216, std::move(f)));
    out.push_back(form_of(
        IDD_ProfFWHM, "FWHM / Shape Parameters", 600, 130,
        {field(1007, StaticText, "FWHM Parameters", 6, 6, 100, 8),
         grid(IDG_FWHM, pair_columns({"U", "V", "W", "IG", "U_r", "V_r", "W_r", "Shp1", "Shp2"}), 1, 6, 16, 588, 20),
         field(1010, StaticText, "Shape Parameters", 6, 42, 100, 8),
         grid(IDG_Shape, pair_columns({"Shape", "Shape #1", "Shape #2", "Shape #3"}), 1, 6, 52, 400, 20),
         field(ID_UVW2, CheckBox, "Refine FWHM for second wavelength", 6, 80, 160, 10),
         grid(IDG_UVW2, pair_columns({"U2", "V2", "W2"}), 1, 6, 92, 300, 20)}));
    out.push_back(form_of(IDD_ProfAsym, "Asymmetry Parameters", 600, 130,
                          {grid(IDG_SLDL, pair_columns({"S_L", "D_L"}), 1, 6, 6, 200, 20),
                           grid(IDG_Asym, pair_columns({"P1", "P2", "P3", "P4"}), 1, 6, 32, 400, 20),
                           grid(IDG_Asym2, pair_columns({"P5", "P6", "P7", "P8"}), 1, 6, 58, 400, 20)}));
    std::vector<kit::grid_column> axes;
    for (const char* h : {"h", "k", "l"}) axes.push_back(kit::grid_column{kit::c_real, 8, h, kit::field_enabled, {}, ""});
    for (const auto& c : pair_columns({"MD-r", "Fraction"})) axes.push_back(c);
    out.push_back(form_of(IDD_ProfPref, "Preferred Orientation", 600, 130,
                          {grid(IDG_Pref, pair_columns({"G1", "G2"}), 1, 6, 6, 200, 20),
                           field(1020, StaticText, "N. of Preferred Orientations:", 220, 8, 110, 8),
                           field(ID_NAXES, FieldInteger, "", 334, 6, 30, 12),
                           field(1022, StaticText, "Integration Step:", 380, 8, 70, 8),
                           field(ID_NORSTP, FieldInteger, "", 454, 6, 30, 12), grid(IDG_Axes, axes, 5, 6, 30, 500, 90)}));
  }
  {
    std::vector<kit::grid_column> atoms = {kit::grid_column{kit::c_string, 5, "Label", kit::field_enabled, {}, ""},
                                           kit::grid_column{kit::c_string, 5, "Ntyp", kit::field_enabled, {}, ""}};
    for (const auto& c : pair_columns({"X", "Y", "Z", "B", "Occ"})) atoms.push_back(c);
    atoms.push_back(kit::grid_column{kit::c_menu, 14, "Therm. Fact.", kit::field_enabled,
                                     {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"}, ""});
    atoms.push_back(kit::grid_column{kit::c_spin, 5, "Species", kit::field_enabled, {}, ""});
    std::vector<std::string> ffh = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
    for (int k = 7; k <= 14; ++k) ffh.push_back("F" + std::to_string(k));
    std::vector<kit::grid_column> sash = {
        kit::grid_column{kit::c_menu, 10, "SASH-Type", kit::field_enabled, {"Spherical", "Cubic"}, ""},
        kit::grid_column{kit::c_string, 6, "Matrix", kit::field_read_only, {}, ""}};
    for (const char* h : {"j=1", "j=2", "j=3"}) sash.push_back(kit::grid_column{kit::c_real, 8, h, kit::field_enabled, {}, ""});
    sash.push_back(kit::grid_column{kit::c_spin, 5, "N. Coeff.", kit::field_enabled, {}, ""});
    sash.push_back(kit::grid_column{kit::c_string, 6, "Indices", kit::field_read_only, {}, ""});
    for (int k = 1; k <= 12; ++k)
      sash.push_back(kit::grid_column{kit::c_integer, 4, "#" + std::to_string(k), kit::field_enabled, {}, ""});
    std::vector<kit::form_field> f = {
        field(1015, GroupBox, "List of Atoms", 6, 6, 600, 120), field(1007, StaticText, "Number of Atoms:", 12, 18, 70, 8),
        field(ID_NAT, FieldInteger, "", 86, 16, 40, 12), grid(IDG_Atoms, atoms, 0, 12, 32, 588, 90),
        field(1352, StaticText, "Anisotropic Thermal Factors / Form Factors", 6, 130, 200, 8),
        grid(IDG_AnisoFF, pair_columns(ffh), 0, 6, 140, 600, 60), field(1011, StaticText, "Special Form Factor", 6, 204, 200, 8),
        grid(IDG_Sash, sash, 0, 6, 214, 600, 60), field(IDB_RefinePos, PushButton, "Refine Positions", 300, 280, 70, 14),
        field(IDB_RefineBiso, PushButton, "Refine B_iso", 376, 280, 60, 14),
        field(IDB_RefineBaniso, PushButton, "Refine B_aniso", 442, 280, 60, 14)};
    f[3].grid->max_rows = 500;
    f[5].grid->max_rows = 500;
    f[7].grid->max_rows = 60;
    f.push_back(field(IDOK, PushButton, "OK", 10, 280, 50, 14));
    f.push_back(field(IDCANCEL, PushButton, "Cancel", 66, 280, 50, 14));
    f.push_back(field(IDHELP, PushButton, "Help", 122, 280, 50, 14));
    f.push_back(field(IDB_FixAll, PushButton, "Fix All", 178, 280, 50, 14));
    out.push_back(form_of(IDD_Atoms1, "Atoms Information", 612, 300, std::move(f)));
  }
  return out;
}

}  // namespace scrivel
