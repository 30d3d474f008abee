// The editor's dialogs as resource tables: one row a field, numbers as the
// program uses them (editor/rc/scrivel_rc.h).
#include "editor/resources.h"

#include "editor/rc/scrivel_rc.h"
#include "editor/rc/scrivel_rc_refine.h"
#include "editor/scrivel_phases.h"
#include "editor/scrivel_refine.h"
#include "engine/peak_shapes.h"

namespace scrivel {

using namespace winteracter;
using namespace scrivel::rc;

namespace {

// These seven are defined further down, in later blocks of the same unnamed namespace, and are
// declared here so that resources() can call them. They have internal linkage, so nothing outside
// this translation unit can depend on them. refinement_resources() and magnetic_resources() are
// not listed because they stand outside the unnamed namespace, directly in scrivel.
void add_navigation_pictures();
std::vector<winteracter::kit::form> general_pattern_resources();
std::vector<winteracter::kit::form> phases_resources();
std::vector<winteracter::kit::form> constraints_restraints_resources();
std::vector<winteracter::kit::form> template_resources();
std::vector<winteracter::kit::form> shift_micro_rigid_resources();
std::vector<winteracter::kit::form> output_resources();

}  // namespace

// Builds the complete list of forms afresh on each call and returns it by value, so the caller
// owns its copy. Dialogs and their tab pages stand side by side in one flat list: a tabs field
// holds only the numbers of its pages, and each page is a separate entry found by that number. A
// new page therefore needs two changes, its own form in the list and its number in the parent's
// tabs field.
std::vector<kit::form> resources() {
  // Registers the pictures before the forms are built. A picture button carries just the name of
  // its picture, so the name has to be known to the kit by the time a form is shown.
  add_navigation_pictures();
  kit::form main;
  main.id = IDD_DialogMain;
  main.title = "Editor of PCR Files";
  main.w = 519, main.h = 208;
  // Seven rows, 24 units apart from y = 20 to y = 164, each a button at x = 440 with its
  // description at x = 266. The descriptions are 16 high, room for two lines of 8. An eighth row
  // would start at y = 188, past the bottom of the group at 8 + 179 = 187, so adding one means
  // growing the group and the form height of 208 as well.
  main.fields = {
      field(ID_GRAFMAIN, Picture, "Tessival control file", 8, 12, 242, 176),
      field(IDG_Information, GroupBox, "Information", 260, 8, 250, 179),
      default_button(field(IDB_GeneralInfo, PushButton, "General", 440, 20, 60, 14)),
      field(IDB_PatternsInfo, PushButton, "Patterns", 440, 44, 60, 14),
      field(IDB_PhasesInfo, PushButton, "Phases", 440, 68, 60, 14),
      field(IDB_RefinementInfo, PushButton, "Refinement", 440, 92, 60, 14),
      field(IDB_ConstraintsInfo, PushButton, "Constraints", 440, 116, 60, 14),
      field(IDB_RestraintsInfo, PushButton, "Box/Restraints", 440, 140, 60, 14),
      field(IDB_OutputInfo, PushButton, "Output", 440, 164, 60, 14),
      field(1010, StaticText, "Title, type of job: Rietveld, Integrated Intensities,  Simulated Annealing, ...", 266,
            20, 170, 16),
      field(1011, StaticText, "Type of Patterns, profile, background, diffraction geometry, user-given scattering factors ...",
            266, 44, 170, 16),
      field(1012, StaticText, "Phase name, type of calculations (JBT),  ATZ, contribution to patterns, symmetry, ...", 266,
            68, 170, 16),
      field(1013, StaticText,
            "Number of cycles, relaxation factors, access to patterns and phases (atoms and profile) parameters", 266,
            92, 170, 16),
      field(1021, StaticText, "Constraints definitions, adding, deleting, modifying...", 266, 116, 170, 16),
      field(1014, StaticText, "Fixing range of parameters, distances, angles, magnetic moments and linear restraints", 266,
            140, 170, 16),
      field(1056, StaticText, "Output options for patterns and phases:  Reflection lists, Fourier, distances, BVS...", 266,
            164, 170, 16),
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
  // The initializer list copies these two forms, because its elements are const and cannot be
  // moved from. The forms appended below are moved instead.
  std::vector<kit::form> all = {main, about};
  // The vector returned by the call lives until the loop ends, so its elements can be bound by
  // non-const reference and moved out one by one. The seven loops that follow work the same way,
  // and together they fix the order of the forms in the result.
  for (kit::form& f : general_pattern_resources()) all.push_back(std::move(f));
  for (kit::form& f : refinement_resources()) all.push_back(std::move(f));
  for (kit::form& f : phases_resources()) all.push_back(std::move(f));
  for (kit::form& f : constraints_restraints_resources()) all.push_back(std::move(f));
  for (kit::form& f : template_resources()) all.push_back(std::move(f));
  for (kit::form& f : shift_micro_rigid_resources()) all.push_back(std::move(f));
  for (kit::form& f : output_resources()) all.push_back(std::move(f));
  for (kit::form& f : magnetic_resources()) all.push_back(std::move(f));
  return all;
}

}  // namespace scrivel

// ---- The General, Patterns and resolution-file dialogs ----
#include "editor/rc/scrivel_rc_patterns.h"

namespace scrivel {

namespace {

using namespace winteracter;
using namespace scrivel::rc;

// Labels without a number of their own get one from this range.
int next_label = 3500;
// Gives a text that no code needs to address a number from next_label. Resource building starts at
// 3500: the "Title" group of General Information takes 3500, the "Calculations" group 3501, and
// the five labels of the annealing dialog 3503 to 3507. The counter is never reset, so a second
// call of resources() hands out higher numbers, and inserting one label shifts all later ones. A
// text that must be looked up needs a fixed ID_ constant and field() instead, as ID_LABTHMIN has.
kit::form_field label(std::string text, double x, double y, double w, double h = 8) {
  return field(next_label++, StaticText, std::move(text), x, y, w, h);
}
// Draws from the same counter as label(), so groups and labels share one run of numbers without
// clashing with each other. The fields inside a group are not tied to it in any way: they only lie
// within its rectangle, and moving a group means moving its fields too.
kit::form_field group(std::string text, double x, double y, double w, double h) {
  return field(next_label++, GroupBox, std::move(text), x, y, w, h);
}
// The entries are set after field() has built the control, since field() takes no list. Their
// order matters to whoever reads the choice by position, so a new entry in the middle renumbers
// those after it. An empty list is accepted here, as the parameter list of the codeword dialog
// shows.
kit::form_field menu(int id, std::vector<std::string> entries, double x, double y, double w, double h = 12) {
  kit::form_field f = field(id, FieldMenu, "", x, y, w, h);
  f.entries = std::move(entries);
  return f;
}
// Width applies to this column alone, 10 unless given. The format is a Fortran edit descriptor:
// (f12.5) means 12 characters with five decimals, (g12.5) lets the size of the number choose
// between fixed and exponent form. Columns that hold text, boxes or menus leave it empty.
kit::grid_column column(int kind, std::string caption, int width = 10, std::string format = {}) {
  kit::grid_column c;
  c.kind = kind;
  c.label = std::move(caption);
  c.width = width;
  c.format = std::move(format);
  return c;
}
// Appends OK and Cancel to f itself but returns Help for the caller to append, so the call is
// written f.push_back(ok_cancel_help(f, y)). Dropping the outer push_back would still compile and
// leave the dialog with two buttons. The buttons are 50 wide and start at 8, 64 and 120, which
// leaves 6 between them.
kit::form_field ok_cancel_help(std::vector<kit::form_field>& f, double y) {
  f.push_back(field(IDOK, PushButton, "OK", 8, y, 50, 14));
  f.push_back(field(IDCANCEL, PushButton, "Cancel", 64, y, 50, 14));
  return field(IDHELP, PushButton, "Help", 120, y, 50, 14);
}
// Makes a form meant to be shown inside a tabs field. The title starts empty and each caller sets
// it straight after. owner_hint has no effect on the result; it records at the call which dialog
// the page belongs to, while the real link is the page number in that dialog's tabs field.
kit::form page(int id, int owner_hint, double w, double h) {
  (void)owner_hint;
  return dialog(id, "", w, h);
}
// The pictures of the six buttons below: first, previous, add, delete,
// next, last.
const char* const navigation_picture_names[] = {"scrivel_first", "scrivel_previous", "scrivel_add",
                                                "scrivel_delete", "scrivel_next", "scrivel_last"};


void add_navigation_pictures() {
  // Runs parallel to navigation_picture_names, and also to the button and tip tables in
  // navigation_strip(): position 3 is kit::symbol::remove here, "scrivel_delete" there, and
  // IDB_BORRAR with "Delete " in the strip. Reordering one table without the other three puts the
  // wrong picture or tip on a button.
  const kit::symbol symbols[] = {kit::symbol::first, kit::symbol::previous, kit::symbol::add,
                                 kit::symbol::remove, kit::symbol::next, kit::symbol::last};
  for (int i = 0; i < 6; ++i) kit::add_symbol_picture(navigation_picture_names[i], symbols[i]);
}

// The six picture buttons that step through patterns or phases, each with
// its caption below it; `what` ends their tips ("First Pattern" ...).
void navigation_strip(std::vector<kit::form_field>& f, const std::string& what, double dx, double y, double w) {
  // Button numbers with the captions below them, in the same order as the tips and picture names,
  // all indexed by the same i. The button numbers do not depend on the dialog, so the strip of the
  // Patterns dialog and that of the Phases dialog use the same six.
  const std::pair<int, const char*> pictures[] = {{IDB_INICIO, "Initial"}, {IDB_ATRAS, "Previous"}, {IDB_NUEVO, "Add"},
                                                  {IDB_BORRAR, "Del"},     {IDB_AVANCE, "Next"},    {IDB_FIN, "Last"}};
  const char* const tips[] = {"First ", "Previous ", "Add ", "Delete ", "Next ", "Last "};
  // Button i starts at x = 12 + dx * i. The Patterns dialog passes dx = 46 and w = 40, which puts
  // the last button at 12 + 230 = 242 and ends it at 282, inside its group that ends at 294. The
  // Phases dialog passes 78 and 44, ending at 446 in a form 466 wide. dx has to exceed w or the
  // buttons overlap.
  for (int i = 0; i < 6; ++i) {
    f.push_back(field(pictures[i].first, PictureButton, tips[i] + what, 12 + dx * i, y, w, 16));
    // back() is the button pushed on the line before, so nothing may be appended between the two
    // statements.
    f.back().picture = navigation_picture_names[i];
    // The caption starts 18 below the top of the 16-high button, leaving a gap of 2, and is 8
    // high. The strip therefore takes 26 units of height in all: from y = 104 in the Phases dialog
    // it reaches 130, just above the Symmetry button at 136.
    kit::form_field l = label(pictures[i].second, 12 + dx * i, y + 18, w);
    l.fg = rgb(0, 0, 128);
    f.push_back(l);
  }
}

// The texts of the shapes that are not time-of-flight ones, in the order of
// the phase's shape list; each menu adds its own time-of-flight texts.
const std::vector<std::string> profile_items = [] {
  // Runs once, when the namespace-scope constant is initialized, and every menu that needs the
  // list copies it. The filter asks the engine for the traits of each shape's code, so a shape
  // added to peak_shapes shows up here without an edit, unless the engine marks it as
  // time-of-flight.
  std::vector<std::string> texts;
  for (const auto& s : scrivel_phases::peak_shapes)
    if (!engine::peak_shapes::traits(s.code).time_of_flight) texts.emplace_back(s.text);
  return texts;
}();

// Returns the General Information dialog and the annealing options that its "S.A. Options" button
// is named for. Neither has tab pages, so both are complete in themselves.
std::vector<kit::form> general_forms() {
  kit::form g = dialog(IDD_DialogInfoGeneral, "General Information", 320, 170);
  g.fields = {group("Title", 8, 4, 304, 28), field(ID_TITLE, FieldString, "", 14, 14, 292, 12),
              group("Calculations", 8, 36, 304, 72),
              field(ID_ICRYG1, RadioButton, "Refinement/Calculation of a Powder Diffraction Profile", 14, 48, 290, 10),
              field(ID_ICRYG2, RadioButton, "Refinement on Single Crystal Data / Integrated Intensity Data", 14, 62,
                    290, 10),
              field(ID_ICRYG3, RadioButton, "Simulated Annealing Optimization (Integrated Intensities)", 14, 76, 220,
                    10),
              field(IDB_SAOptions, PushButton, "S.A. Options", 240, 88, 64, 14),
              field(ID_Iopti, CheckBox, "Optimize calculations according to the particular options used in this Job",
                    8, 114, 304, 10)};
  // The argument is evaluated first and appends OK and Cancel, then push_back adds the Help button
  // returned by value. That gives the order OK, Cancel, Help at the end of the field list.
  g.fields.push_back(ok_cancel_help(g.fields, 148));

  // Wide enough for the algorithm list to show its longest item whole.
  kit::form sa = dialog(IDD_DialogSimulAnnealOp, "Simulated Annealing Options", 520, 330);
  // Starts the list with the frame only; the rows are appended one at a time below. The frame
  // spans y = 4 to 218, the magnetic group 222 to 306, and the buttons stand at 310, so the rows
  // between 14 and 204 fill the first group and leave room for about one more.
  sa.fields = {group("General Conditions for Simulated Annealing", 6, 4, 508, 214)};
  const char* const labels[] = {"Algorithm:", "Initial Configuration:", "Starting Temperature:", "Cooling rate:",
                                "Max. number of tested Temperatures:"};
  // Labels sit 14 apart from y = 16 to y = 72, and the five controls that belong to them are
  // placed by hand at y = 14 to y = 70. The controls stand 2 higher because they are 12 high
  // against the label's 8, which centres the two on each other. The texts and the controls are
  // matched by position only.
  for (int i = 0; i < 5; ++i) sa.fields.push_back(label(labels[i], 12, 16 + 14.0 * i, 186));
  sa.fields.push_back(menu(ID_NALGOR,
                           {"Conventional Algorithm with Fixed Steps",
                            "Corana Algorithm using the whole interval as initial step (Adaptative Steps)",
                            "Corana Algorithm using the interval given by the user as initial step (Adaptative Steps)"},
                           200, 14, 308));
  sa.fields.push_back(menu(ID_INITCONF, {"Initial configuration is given by user", "Random configuration"}, 200, 28, 308));
  sa.fields.push_back(field(ID_TINI, FieldReal, "", 200, 42, 60, 12));
  sa.fields.push_back(field(ID_ANNEAL, FieldReal, "", 200, 56, 60, 12));
  sa.fields.push_back(field(ID_NUMTEMPS, FieldInteger, "", 200, 70, 60, 12));
  // Uses a fixed number instead of label(), unlike the rows around it, so that this caption can be
  // addressed from other code.
  sa.fields.push_back(field(ID_LABACCEPT, StaticText, "Percentage of accepted configurations for convergence:", 12, 86, 186, 8));
  sa.fields.push_back(field(ID_ACCEPT, FieldReal, "", 200, 84, 60, 12));
  sa.fields.push_back(label("Number of Montecarlo cycles per Temperature: (>10-20 times the number of free parameters)",
                            12, 100, 186, 16));
  sa.fields.push_back(field(ID_NCYCLM, FieldInteger, "", 200, 100, 60, 12));
  sa.fields.push_back(label("Number of Montecarlo cycles excluded from average calculations:", 12, 117, 186, 16));
  sa.fields.push_back(field(ID_NUMTHCYC, FieldInteger, "", 200, 118, 60, 12));
  sa.fields.push_back(label("Number of select best solutions (lower R-factor):", 12, 134, 186));
  sa.fields.push_back(field(ID_NSOLU, FieldInteger, "", 200, 132, 60, 12));
  sa.fields.push_back(label("Number of reflections to be used in the current run:", 12, 148, 186));
  sa.fields.push_back(field(ID_NREFLEX, FieldInteger, "", 200, 146, 60, 12));
  sa.fields.push_back(label("Seed for Random number Generator (Optional):", 12, 162, 186));
  sa.fields.push_back(field(ID_SeedNR, FieldInteger, "", 200, 160, 60, 12));
  sa.fields.push_back(field(ID_NSCALEF, CheckBox, "Scale factor calculated automatically", 12, 178, 200, 10));
  // The caption continues over the next two fields: the check box text ends in "each", the integer
  // field ID_ISWAPN follows, and the label "Montecarlo cycles" closes the sentence. The three have
  // to stay on one line, at y = 192 to 194.
  sa.fields.push_back(field(ID_ISWAP, CheckBox, "Allow interchange of atoms in S.A. Algorithm each", 12, 194, 186, 10));
  sa.fields.push_back(field(ID_ISWAPN, FieldInteger, "", 200, 192, 60, 12));
  sa.fields.push_back(label("Montecarlo cycles", 264, 194, 80));
  sa.fields.push_back(group("Magnetic Structures", 6, 222, 508, 84));
  sa.fields.push_back(label("Number of coefficients to be switched between real or pure imaginary:", 12, 234, 250));
  sa.fields.push_back(field(ID_MCOMPL, FieldInteger, "", 264, 232, 40, 12));
  sa.fields.push_back(label("(Useful only when basis functions of Irreducible representations are used)", 12, 250, 250));
  // One column of boxes with 25 rows, placed to the right of the two lines of text. It spans x =
  // 410 to 508 and y = 232 to 302, which stays inside the magnetic group that ends at x = 514 and
  // y = 306.
  sa.fields.push_back(grid(ID_CPL, {column(GridCheckBox, "Var", 10)}, 25, 410, 232, 98, 70));
  sa.fields.push_back(ok_cancel_help(sa.fields, 310));
  return {g, sa};
}

// Returns eleven forms: five dialogs reached from the Patterns dialog, that dialog itself, and the
// pages of the two that are tabbed, three for the profile data and two for the geometry. A tabbed
// dialog is pushed before its pages, though the link between them is the number and not the
// position.
std::vector<kit::form> pattern_forms() {
  std::vector<kit::form> all;
  // Patterns information.
  kit::form pi = dialog(IDD_DialogInfoPatterns, "Patterns Information", 300, 176);
  // ID_LABPATTINFO has a fixed number because its text names a pattern and so has to be
  // addressable, while "Weight:" beside it never changes and takes a number from label().
  pi.fields = {group("Information", 6, 4, 288, 60), field(ID_LABPATTINFO, StaticText, "Pattern:", 12, 16, 80, 8),
               label("Weight:", 120, 16, 40), field(ID_WPAT, FieldReal, "", 164, 14, 50, 12)};
  navigation_strip(pi.fields, "Pattern", 46, 30, 40);
  pi.fields.push_back(field(IDB_ProfileDialog, PushButton, "Data file/Peak shape", 12, 72, 130, 14));
  pi.fields.push_back(field(IDB_BackgroundDialog, PushButton, "Background Type", 156, 72, 130, 14));
  pi.fields.push_back(field(IDB_ExcludeRegDialog, PushButton, "Excluded Regions", 12, 92, 130, 14));
  pi.fields.push_back(field(IDB_GeometryDialog, PushButton, "Geometry/IRF", 156, 92, 130, 14));
  pi.fields.push_back(field(IDB_ScatterDialog, PushButton, "User Scatt. Factors", 12, 112, 130, 14));
  pi.fields.push_back(ok_cancel_help(pi.fields, 152));
  all.push_back(pi);

  // Profile data with its three pages.
  kit::form pd = dialog(IDD_DialogProfileData, "Profile Data Information", 400, 290);
  // The three numbers give the pages in tab order. The forms with those numbers follow as separate
  // entries, so a number listed here without a matching page() below would leave a tab with
  // nothing to show.
  pd.fields = {tabs(IDT_PROFILE, {IDD_DialogProfileDataA, IDD_DialogProfileDataB, IDD_DialogProfileDataC}, 6, 4, 388, 256)};
  pd.fields.push_back(ok_cancel_help(pd.fields, 268));
  all.push_back(pd);
  kit::form pa = page(IDD_DialogProfileDataA, IDD_DialogProfileData, 380, 236);
  pa.title = "Data File / Format";
  // IDB_Browse is also the number of the browse buttons in the background dialog, the first
  // geometry page, the resolution-file dialog and the calculation template. The number alone does
  // not tell which file is meant; a handler has to know the dialog or page too.
  pa.fields = {label("Data File:", 8, 8, 40), field(ID_FILEDAT, FieldString, "", 50, 6, 260, 12),
               field(IDB_Browse, PushButton, "Browse...", 316, 6, 56, 14), group("Format", 6, 24, 368, 206)};
  // Order on the page, not order of the constants, decides where a button lands: the loop below
  // takes the entries in pairs, the even ones to the left column and the odd ones to the right.
  const std::pair<int, const char*> format_buttons[] = {
      {ID_INSTRM1, "D1A, D2B (Old Format)"},
      {ID_INSTRM2, "D1B, D20, DMC, HRPT"},
      {ID_INSTRM3, "D1A (Old Format)"},
      {ID_INSTRM4, "D1A, D2B"},
      {ID_INSTRM5, "D4, D20"},
      {ID_INSTRM6, "DMC, HRPT (P.S.I.)"},
      {ID_INSTRM7, "Free Format (2thetaI, step, 2ThetaF)"},
      {ID_INSTRM8, "Two Axis Instrument, 3T2"},
      {ID_INSTRM9, "GSAS Format"},
      {ID_INSTRM10, "Socabim Software"},
      {ID_INSTRM11, "Synchroton (NSLS)"},
      {ID_INSTRM12, "Synchroton (DBWS Software)"},
      {ID_INSTRM13, "Variable Time X-ray Data"},
      {ID_INSTRM14, "X,Y,SIGMA (XYDATA)"},
      {ID_INSTRM15, "X'Celerator (PANalytical)"},
      {ID_INSTRM16, "ISIS multi-bank normalized"}};
  // i % 2 picks the column and i / 2, an integer division, the row. Entry 5 (ID_INSTRM6) goes to x
  // = 12 + 184 = 196 and y = 36 + 22 * 2 = 80. The last entry, 15, lands in row 7 at y = 190, well
  // inside the group that ends at 230. The bound 16 has to match the length of the table.
  for (int i = 0; i < 16; ++i)
    pa.fields.push_back(field(format_buttons[i].first, RadioButton, format_buttons[i].second, 12 + 184.0 * (i % 2),
                              36 + 22.0 * (i / 2), 178, 10));
  all.push_back(pa);
  kit::form pb = page(IDD_DialogProfileDataB, IDD_DialogProfileData, 380, 236);
  pb.title = "Refinement / Simulation";
  pb.fields = {group("Simulation / Refinement Data", 6, 4, 368, 96)};
  const std::pair<int, const char*> job_buttons[] = {{ID_JOBTYP1, "X-Ray"},
                                                     {ID_JOBTYP2, "Neutron - CW (Nuclear and Magnetic)"},
                                                     {ID_JOBTYP3, "Neutron - T.O.F (Nuclear and Magnetic)"},
                                                     {ID_JOBTYP4, "Pattern Calculation (X-Ray)"},
                                                     {ID_JOBTYP5, "Pattern Calculation (Neutron - CW)"},
                                                     {ID_JOBTYP6, "Pattern Calculation (Neutron - T.O.F.)"}};
  // Six rows, 13 apart, from y = 16 to y = 81; the last ends at 91 in a group that ends at 100.
  // One more row would start at 94 and cross the frame.
  for (int i = 0; i < 6; ++i)
    pb.fields.push_back(field(job_buttons[i].first, RadioButton, job_buttons[i].second, 12, 16 + 13.0 * i, 300, 10));
  pb.fields.push_back(group("Wavelength", 6, 104, 368, 80));
  // "User Defined" stands before the seven named radiations, so the position in the list is one
  // more than the position among the named ones. The two wavelengths and their ratio are separate
  // fields at the right and hold the numbers themselves.
  pb.fields.push_back(menu(ID_WAVE, {"User Defined", "Cr", "Fe", "Cu", "Mo", "Ag", "Co", "Ni"}, 12, 116, 80));
  pb.fields.push_back(label("Lambda1:", 110, 118, 50));
  pb.fields.push_back(field(ID_LAMBDA1, FieldReal, "", 164, 116, 60, 12));
  pb.fields.push_back(label("Lambda2:", 110, 138, 50));
  pb.fields.push_back(field(ID_LAMBDA2, FieldReal, "", 164, 136, 60, 12));
  pb.fields.push_back(label("Ratio:", 110, 158, 50));
  pb.fields.push_back(field(ID_RATIO, FieldReal, "", 164, 156, 60, 12));
  all.push_back(pb);
  kit::form pc = page(IDD_DialogProfileDataC, IDD_DialogProfileData, 380, 236);
  pc.title = "Pattern Calculation/Peak Shape";
  // Copies the shared list, which is const, and adds three time-of-flight texts at the end.
  // Because they come last, a shape that is not time-of-flight keeps the same position here as in
  // the resolution-file menu, which starts from the same list but adds two texts of its own.
  std::vector<std::string> shapes = profile_items;
  for (const char* s : {"T.O.F. p-Voigt * B-t-B exponential", "T.O.F. p-Voigt * B-t-B exponential (tof vs d-spacing)",
                        "T.O.F. Ikeda-Carpenter * pVoigt"})
    shapes.emplace_back(s);
  // ID_NUMFILE1 and ID_NUMFILE2 are used again on the contribution pages of the Phases part, so
  // they have to be read from the right page. The captions of the two range limits have fixed
  // numbers, ID_LABTHMIN and ID_LABTHMAX, which lets other code address them; the step caption has
  // none.
  pc.fields = {group("Peak Shape", 6, 4, 368, 48), menu(ID_NPROF, shapes, 12, 16, 240),
               field(ID_NUMFILE1, RadioButton, "Codefil.SHP", 260, 16, 60, 10),
               field(ID_NUMFILE2, RadioButton, "Global.SHP", 260, 30, 60, 10),
               group("Scattering Variable", 6, 56, 120, 60),
               field(ID_XUNITS1, RadioButton, "2Theta", 12, 68, 100, 10),
               field(ID_XUNITS2, RadioButton, "T.O.F. (microseconds)", 12, 82, 110, 10),
               field(ID_XUNITS3, RadioButton, "Energy (keV)", 12, 96, 100, 10),
               group("Range", 132, 56, 242, 60),
               field(ID_LABTHMIN, StaticText, "Theta_min:", 138, 68, 50, 8),
               field(ID_THMIN, FieldReal, "", 190, 66, 60, 12),
               field(ID_LABTHMAX, StaticText, "Theta_max:", 138, 84, 50, 8),
               field(ID_THMAX, FieldReal, "", 190, 82, 60, 12),
               label("Step:", 256, 68, 30),
               field(ID_STEP, FieldReal, "", 290, 66, 60, 12),
               label("Range of calculation of a single reflection in units of FWHM:", 8, 126, 250),
               field(ID_WDT, FieldReal, "", 290, 124, 60, 12),
               label("Incident beam angle at sample surface (\u00ba):", 8, 144, 250),
               field(ID_ALPSD, FieldReal, "", 290, 142, 60, 12)};
  all.push_back(pc);

  // Background.
  kit::form bg = dialog(IDD_DialogBackGroundData, "Background Information", 330, 200);
  bg.fields = {group("Background Mode", 6, 4, 318, 116)};
  const std::pair<int, const char*> kinds[] = {
      {ID_NBCK1, " 6-Coefficients polynomial function"},
      {ID_NBCK2, "12-Coefficients polynomial function"},
      {ID_NBCK3, "Debye-like (12-coeff.)+ polynomial functions (6-coeff)"},
      {ID_NBCK4, "12-Coefficients Fourier-cosine series"},
      {ID_NBCK5, "Fourier Filtering"},
      {ID_NBCK6, "Background File transformed by 4-coefficients expression"},
      {ID_NBCK7, "Linear Interpolation between a set background points with refinable heights"},
      {ID_NBCK8, "Interpolation by cubic splines"}};
  // Eight rows of 13 from y = 16: the last starts at 107 and ends at 117, 3 short of the bottom of
  // the group at 120. A ninth kind needs a taller group, and everything below it moved down.
  for (int i = 0; i < 8; ++i)
    bg.fields.push_back(field(kinds[i].first, RadioButton, kinds[i].second, 12, 16 + 13.0 * i, 306, 10));
  bg.fields.push_back(label("Origin of the polynomial:", 8, 126, 150));
  bg.fields.push_back(field(ID_BKPOS, FieldReal, "", 170, 124, 60, 12));
  bg.fields.push_back(label("Number of points taken for Fourier Filter:", 8, 142, 150));
  bg.fields.push_back(field(ID_FWINDOW, FieldReal, "", 170, 140, 60, 12));
  // Marks the Fourier window field pushed just above, through back(), so the line has to stay
  // directly after that push. The field remains a FieldReal; only the spinner is added.
  bg.fields.back().spinner = true;
  bg.fields.push_back(field(ID_FILEBACK, FieldString, "", 8, 158, 250, 12));
  bg.fields.push_back(field(IDB_Browse, PushButton, "Browse...", 264, 158, 56, 14));
  bg.fields.push_back(ok_cancel_help(bg.fields, 180));
  all.push_back(bg);

  // Excluded regions.
  kit::form ex = dialog(IDD_DialogExcludeRegData, "Pattern_Exclude Regions", 220, 220);
  // The grid is created with 30 rows whatever the count field ID_NEXCRG says, and each row is one
  // region with its low and high bound. Both bounds use (f12.2), so they are shown with two
  // decimals.
  ex.fields = {label("Number of excluded Regions:", 8, 8, 110), field(ID_NEXCRG, FieldInteger, "", 124, 6, 40, 12),
               grid(ID_REGLH, {column(GridReal, "Low bound", 12, "(f12.2)"), column(GridReal, "High bound", 12, "(f12.2)")},
                    30, 8, 24, 204, 170)};
  ex.fields.push_back(ok_cancel_help(ex.fields, 200));
  all.push_back(ex);

  // Diffraction geometry with its two pages.
  kit::form ge = dialog(IDD_DialogGeometryData, "Pattern Diffraction Geometry", 360, 300);
  // The geometry menu stands in the dialog and not on a page, so it stays in view whichever of the
  // two tabs is chosen.
  ge.fields = {group("Diffraction Geometry", 6, 4, 348, 28),
               menu(ID_ILOR,
                    {"Bragg-Brentano or Debye-Scherrer  Geometry", "Flat Plate PSD Geometry",
                     "Lorent Polarization NOT perfomed", "Transmission Geometry (Stoe Geometry)",
                     "Special Polarization Correction (Synchrotron)"},
                    12, 14, 336),
               tabs(IDT_GEOM, {IDD_DialogGeometryDataA, IDD_DialogGeometryDataB}, 6, 36, 348, 236)};
  ge.fields.push_back(ok_cancel_help(ge.fields, 280));
  all.push_back(ge);
  kit::form g1 = page(IDD_DialogGeometryDataA, IDD_DialogGeometryData, 340, 216);
  g1.title = "IRF";
  g1.fields = {group("Instrumental Resolution Function", 6, 4, 328, 170)};
  const std::pair<int, const char*> resos[] = {
      {ID_IRESO0, "None"},
      {ID_IRESO1, "HG^2 = (U tan + V) tan + W;  HL = X tan + Y / cos + Z"},
      {ID_IRESO2, "HG^2 = (U tan + V) tan + W;  HL = (X 2T + Y) 2T + Z"},
      {ID_IRESO3, "HG^2 = (U 2T + V) 2T + W;  HL = (X 2T + Y) 2T + Z"},
      {ID_IRESO4, "List of 2T, HG(2T), HL(2T)"},
      {ID_IRESO5, "FWHM = sqrt(U tan^2 + V tan + W);  eta = eta0 + X 2T + Y 2T^2"},
      {ID_IRESO6, "T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter)"},
      {ID_IRESO7, "T.O.F. p-Voigt * B-to-b exponentials (or * Ikeda-Carpenter), tof vs d-spacing"}};
  // The labels are long formulas, hence 316 wide and 14 high, with rows 18 apart. The eighth
  // starts at y = 16 + 126 = 142 and ends at 156, inside the group that ends at 174.
  for (int i = 0; i < 8; ++i)
    g1.fields.push_back(field(resos[i].first, RadioButton, resos[i].second, 12, 16 + 18.0 * i, 316, 14));
  g1.fields.push_back(label("Name of IRF file:", 8, 180, 70));
  g1.fields.push_back(field(ID_FILEINSRESO, FieldString, "", 80, 178, 196, 12));
  g1.fields.push_back(field(IDB_Browse, PushButton, "Browse...", 280, 178, 54, 14));
  all.push_back(g1);
  kit::form g2 = page(IDD_DialogGeometryDataB, IDD_DialogGeometryData, 340, 216);
  g2.title = "Corrections";
  g2.fields = {group("External Correction of Integrated/Profile Intensities", 4, 4, 174, 48),
               field(ID_CORR1, RadioButton, "None", 10, 14, 140, 10),
               field(ID_CORR2, RadioButton, "Linear Interpolation", 10, 26, 140, 10),
               field(ID_CORR3, RadioButton, "Empirical Function", 10, 38, 140, 10),
               group("Preferred Orientation", 180, 4, 158, 60),
               field(ID_NORI1, RadioButton, "Rietveld-Toraya (Exponential Function)", 183, 14, 154, 10),
               field(ID_NORI2, RadioButton, "Modified March's Function", 183, 26, 154, 10),
               field(ID_NORI3, RadioButton, "March-Dollase Multiaxial Function", 183, 38, 154, 10),
               field(ID_NORI4, RadioButton, "March-Dollase Numeric Multiaxial Function", 183, 50, 154, 10),
               label("Correction for iluminated area exceeding the Sample surface:", 8, 72, 250),
               field(ID_SENT0, FieldReal, "", 270, 70, 60, 12),
               field(ID_LABRKK, StaticText, "Fraction of mosaic-crystal (transmission):", 8, 88, 250, 8),
               field(ID_RKK, FieldReal, "", 270, 86, 60, 12),
               label("Monochromator Polarization Correction (cos^2ThetaMon):", 8, 104, 250),
               field(ID_CTHM, FieldReal, "", 270, 102, 60, 12),
               label("Absorption Correction Coefficient (muR):", 8, 120, 250),
               field(ID_TMV, FieldReal, "", 270, 118, 60, 12),
               label("Peaks below this 2Theta limit are corrected for asymmetry:", 8, 136, 250),
               field(ID_RLIM, FieldReal, "", 270, 134, 60, 12),
               group("Absorption correction (T.O.F.)", 6, 152, 328, 30),
               menu(ID_IABSCOR,
                    {"None", "Flat plate perpendicular to the incident beam", "Cylindrical sample (Hewat)",
                     "Exponential correction", "Cylindrical  sample (Lobanov)"},
                    12, 164, 300)};
  all.push_back(g2);

  // User scattering sets.
  kit::form sc = dialog(IDD_DialogScatterFormData, "User given Scattering Sets", 460, 330);
  // Three counts are asked for: the total in ID_NSCAT, then one beside each grid, ID_NSCATG for
  // the analytical sets and ID_NSCATT for the tabulated ones. Nothing here ties them together or
  // to the grids, whose sizes are fixed below at 60 and 600 rows.
  sc.fields = {label("Total Number of Scattering Sets:", 8, 8, 120), field(ID_NSCAT, FieldInteger, "", 130, 6, 40, 12),
               field(ID_ITYG, CheckBox,
                     "Analytical Function / Df',Df'' + internal exponential expansion coefficients", 8, 24, 340, 10),
               field(ID_NSCATG, FieldInteger, "", 400, 22, 40, 12)};
  // Twelve columns in all: the symbol, then eleven real ones. Several headers carry two names,
  // such as "A1 / A", because one column serves two sets of coefficients depending on the kind of
  // scatterer.
  std::vector<kit::grid_column> gcols = {column(GridString, "Symbol", 6)};
  for (const char* h : {"Df' / b", "Df\"", "A1 / A", "B1 / a", "A2 / B", "B2 / b", "A3 / C", "B3 / c", "A4 / D", "B4", "C"})
    gcols.push_back(column(GridReal, h, 9, "(f12.5)"));
  sc.fields.push_back(grid(ID_SCATG, gcols, 60, 8, 38, 444, 110));
  sc.fields.push_back(field(ID_ITYT, CheckBox, "Tabulated Form Factors", 8, 154, 200, 10));
  sc.fields.push_back(field(ID_NSCATT, FieldInteger, "", 400, 152, 40, 12));
  // 600 rows, ten times the grid above, since a table takes a row for each pair of Sin_T/L and
  // value and not one per scatterer.
  sc.fields.push_back(grid(ID_SCATT,
                           {column(GridString, "Symbol", 6), column(GridReal, "Df'", 9, "(f12.5)"),
                            column(GridReal, "Df\"", 9, "(f12.5)"), column(GridReal, "Sin_T/L", 9, "(f12.5)"),
                            column(GridReal, "Value", 9, "(f12.5)")},
                           600, 8, 168, 300, 136));
  sc.fields.push_back(ok_cancel_help(sc.fields, 310));
  all.push_back(sc);
  return all;
}

// Returns the resolution-file dialog and its three pages. The page fields come in pairs, a check
// box with an IDC_ number for the keyword and the control or grid with an ID_TP_ number for its
// values.
std::vector<kit::form> irf_forms() {
  std::vector<kit::form> all;
  // Wide enough for the profile list to show its longest item whole.
  kit::form d = dialog(IDD_DialogIRFTemplate, "Visualize | Create | Modify Instrumental Resolution File", 540, 330);
  d.fields = {group("IRF File", 6, 4, 448, 28), field(ID_TP_FileIRF, FieldString, "", 12, 14, 250, 12),
              field(IDB_Browse, PushButton, "Browse", 268, 14, 44, 14), field(IDB_Load, PushButton, "Load", 316, 14, 44, 14),
              field(IDB_Save, PushButton, "Save", 364, 14, 44, 14), field(IDB_Exit, PushButton, "Exit", 412, 14, 38, 14),
              group("General", 6, 36, 448, 28), label("TITLE", 12, 48, 30),
              field(ID_TP_Title, FieldString, "", 44, 46, 300, 12), label("IRESO", 352, 48, 30),
              field(ID_TP_IRESO, FieldInteger, "", 386, 46, 40, 12),
              tabs(IDT_IRF, {IDD_DialogIRFTemplateA, IDD_DialogIRFTemplateB, IDD_DialogIRFTemplateC}, 6, 68, 528, 256)};
  all.push_back(d);
  // Used by both the X-ray and neutron page and the T.O.F. page, so that the two job menus list
  // the same six kinds in the same order. They also share the numbers IDC_JOBT and ID_TP_JOBT,
  // which makes a fixed order all the more necessary: a position read from one page means the same
  // on the other.
  const std::vector<std::string> jobs = {"X-Ray", "X-Ray - Pattern calculation", "Neutron", "Neutron - Pattern Calculation",
                                         "T.O.F.", "T.O.F. - Pattern Calculation"};
  // Builds a row of real columns that share one format and the width 10. The headers are the only
  // thing that varies, so a grid whose columns need different formats, like the THRG one, writes
  // out its columns instead.
  auto reals = [](std::vector<const char*> heads, std::string fmt) {
    std::vector<kit::grid_column> c;
    for (const char* h : heads) c.push_back(column(GridReal, h, 10, fmt));
    return c;
  };
  kit::form a = page(IDD_DialogIRFTemplateA, IDD_DialogIRFTemplate, 520, 236);
  a.title = "X-Ray / Neutron (CW)";
  a.fields = {field(IDC_JOBT, CheckBox, "JOBT", 8, 8, 40, 10), menu(ID_TP_JOBT, jobs, 60, 6, 160),
              field(IDC_PROF, CheckBox, "PROF", 8, 24, 40, 10), menu(ID_TP_PROF, [] {
                // The lambda is called on the spot, inside the field list, to copy the shared
                // texts and append the two that only this menu has. Doing it this way leaves the
                // constant list as it was for the next user.
                std::vector<std::string> p = profile_items;
                p.emplace_back("T.O.F. pseudo-Voigt * Exponential function");
                p.emplace_back("T.O.F. pseudo-Voigt * D-Spacing");
                return p;
              }(), 60, 22, 250),
              grid(ID_TP_SHAPE, reals({"Shape_1", "Shape_2", "Shape_3"}, "(g12.5)"), 1, 314, 20, 200, 24),
              field(IDC_WAVE, CheckBox, "WAVE", 8, 52, 40, 10),
              grid(ID_TP_WAVE, reals({"Lambda1", "Lambda2", "Ratio"}, "(f11.5)"), 1, 60, 48, 206, 24),
              field(IDC_GEOM, CheckBox, "GEOM", 8, 80, 40, 10),
              menu(ID_TP_GEOM,
                   {"Bragg-Bretano (BB)", "Debye-Scherrer (DS)", "Synchroton (BB, DS)", "Flat plate PSD Geometry",
                    "Transmission bisecting Geometry", "Transmission fixed Geometry"},
                   60, 78, 160),
              field(ID_TP_GEOMVAL, FieldReal, "", 226, 78, 60, 12),
              field(IDC_THRG, CheckBox, "THRG", 8, 100, 40, 10),
              grid(ID_TP_THRG, {column(GridReal, "Th_min", 8, "(f8.2)"), column(GridReal, "Step", 10, "(g12.4)"),
                                column(GridReal, "Th_max", 8, "(f8.2)")},
                   1, 60, 96, 206, 24),
              field(IDC_CTHM, CheckBox, "CTHM", 8, 128, 40, 10), field(ID_TP_CTHM, FieldReal, "", 60, 126, 60, 12),
              field(IDC_RKK, CheckBox, "RKK", 130, 128, 40, 10), field(ID_TP_RKK, FieldReal, "", 176, 126, 60, 12),
              field(IDC_ASYM, CheckBox, "ASYM", 8, 148, 40, 10),
              grid(ID_TP_ASYM, reals({"S_L", "D_L"}, "(g12.4)"), 1, 60, 144, 140, 24),
              field(IDC_UVW, CheckBox, "UVW", 8, 176, 40, 10),
              grid(ID_TP_UVW, reals({"U_ins", "V_ins", "W_ins", "X_ins", "Y_ins", "Z_ins"}, "(g12.5)"), 2, 60, 172, 372, 40)};
  all.push_back(a);
  kit::form b = page(IDD_DialogIRFTemplateB, IDD_DialogIRFTemplate, 520, 236);
  b.title = "T.O.F.";
  b.fields = {field(IDC_JOBT, CheckBox, "JOBT", 8, 8, 40, 10), menu(ID_TP_JOBT, jobs, 60, 6, 160),
              field(IDC_TWOTH, CheckBox, "TWOTH", 8, 26, 44, 10), field(ID_TP_TWOTH, FieldReal, "", 60, 24, 60, 12),
              field(IDC_TOFRG, CheckBox, "TOFRG", 8, 46, 44, 10),
              grid(ID_TP_TOFRG, reals({"TOF_min", "Step", "TOF_max"}, "(g12.5)"), 1, 60, 42, 206, 24),
              field(IDC_D2TOF, CheckBox, "D2TOF", 8, 72, 44, 10),
              grid(ID_TP_D2TOF, reals({"Dtt1_i", "Dtt2_i"}, "(g12.5)"), 1, 60, 68, 140, 24),
              field(IDC_D2TOT, CheckBox, "D2TOT", 8, 98, 44, 10),
              grid(ID_TP_D2TOT, reals({"Dtt1t_i", "Dtt2t_i", "Xcross_i", "Width"}, "(g12.5)"), 1, 60, 94, 272, 24),
              field(IDC_SIGMA, CheckBox, "SIGMA", 8, 124, 44, 10),
              grid(ID_TP_SIGMA, reals({"Sig2_i", "Sig1_i", "Sig0_i"}, "(g12.5)"), 1, 60, 120, 206, 24),
              field(IDC_GAMMA, CheckBox, "GAMMA", 8, 150, 44, 10),
              grid(ID_TP_GAMMA, reals({"Gamma2_i", "Gamma1_i", "Gamma0_i"}, "(g12.5)"), 1, 60, 146, 206, 24),
              field(IDC_ALFBE, CheckBox, "ALFBE", 8, 176, 44, 10),
              grid(ID_TP_ALFBE, reals({"Alfa0_i", "Beta0_i", "Alfa1_i", "Beta1_i"}, "(g12.5)"), 1, 60, 172, 272, 24),
              field(IDC_ALFBT, CheckBox, "ALFBT", 8, 202, 44, 10),
              grid(ID_TP_ALFBT, reals({"Alfa0t_i", "Beta0t_i", "Alfa1t_i", "Beta1t_i"}, "(g12.5)"), 1, 60, 198, 272, 24)};
  all.push_back(b);
  kit::form c = page(IDD_DialogIRFTemplateC, IDD_DialogIRFTemplate, 520, 236);
  c.title = "Gaussian - Lorentzian Table";
  std::vector<kit::grid_column> tcols;
  // Repeats the four columns N, 2Theta, HG and HL, so the grid shows two blocks of points side by
  // side, eight columns in total. With the 30 rows set below that is room for 60 points. Code that
  // reads a cell has to add 4 to the column for the second block.
  for (int k = 0; k < 2; ++k) {
    tcols.push_back(column(GridInteger, "N", 4));
    for (const char* h : {"2Theta", "HG(2Th)", "HL(2Th)"}) tcols.push_back(column(GridReal, h, 9, "(f10.4)"));
  }
  c.fields = {label("N. of Points:", 8, 8, 50), field(ID_TP_NPOINTS, FieldInteger, "", 60, 6, 40, 12),
              grid(ID_TP_HGHL, tcols, 30, 8, 24, 424, 206)};
  all.push_back(c);
  return all;
}


// The General, Patterns and resolution-file dialogs with their pages.
std::vector<kit::form> general_pattern_resources() {
  // Joins 2 general, 11 pattern and 4 resolution-file forms, 17 in all. Each helper is called once
  // per build, which matters because every call advances next_label.
  std::vector<kit::form> all = general_forms();
  for (auto& f : pattern_forms()) all.push_back(std::move(f));
  for (auto& f : irf_forms()) all.push_back(std::move(f));
  return all;
}

}  // namespace

}  // namespace scrivel

// ---- The refinement dialogs ----
namespace scrivel {

namespace refine_forms {

namespace {

// A value column and its "refine" check box, for each header.
std::vector<kit::grid_column> pair_columns(const std::vector<std::string>& heads, int width = 10) {
  // Returns twice as many columns as headers: counting from 0, header k has its value at 2k and
  // its box at 2k + 1. Six headers such as d_0 to d_5 give twelve columns, with d_2 at 4 and its
  // box at 5. Code that reads or relabels these grids depends on that layout, among it the
  // relabelling of the additional strain parameters further down. The width applies to the value
  // columns; the boxes are 3 wide.
  std::vector<kit::grid_column> c;
  for (const auto& h : heads) {
    c.push_back(kit::grid_column{kit::c_real, width, h, kit::field_enabled, {}, ""});
    c.push_back(kit::grid_column{kit::c_check, 3, "Ref", kit::field_enabled, {}, ""});
  }
  return c;
}
// Takes the whole field list by value and moves it in, so a caller that passes std::move(f) must
// not use f again. Fields that still need a change are reached through the returned form, as the
// pattern and phase pages do.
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
  // Unlike ok_cancel_help(), this appends all its buttons itself and returns nothing. The buttons
  // start at 10 and follow every 56 units.
  f.push_back(field(IDOK, PushButton, "OK", 10, y, 50, 14));
  f.push_back(field(IDCANCEL, PushButton, "Cancel", 66, y, 50, 14));
  f.push_back(field(IDHELP, PushButton, "Help", 122, y, 50, 14));
  // The two extra buttons continue the same row at 178 and 234, so the row ends at x = 284. The
  // narrowest dialogs that ask for them are 290 wide, which just holds it.
  if (refine_fix) {
    f.push_back(field(rc::IDB_RefineAll, PushButton, "Refine All", 178, y, 50, 14));
    f.push_back(field(rc::IDB_FixAll, PushButton, "Fix All", 234, y, 50, 14));
  }
}

}  // namespace

}  // namespace refine_forms

// Returns 35 forms: the main refinement dialog, 7 pattern pages, 16 phase pages, and 11 forms for
// the dialogs and pages opened from those. It is not in the unnamed namespace, so code outside
// this translation unit can call it too.
std::vector<kit::form> refinement_resources() {
  using namespace refine_forms;
  using namespace winteracter;
  using namespace scrivel::rc;
  namespace sr = scrivel::scrivel_refinement;
  std::vector<kit::form> out;
  // The page numbers come from arrays shared with the rest of the editor, and the tabs fields take
  // each array whole. The loops below build 7 and 16 pages from the same arrays, so the lengths of
  // the arrays and the loop bounds have to change together.
  std::vector<int> ppages(std::begin(sr::pattern_pages), std::end(sr::pattern_pages));
  std::vector<int> fpages(std::begin(sr::phase_pages), std::end(sr::phase_pages));
  out.push_back(form_of(
      sr::IDD_Refinement, "Refinement Information", 548, 308,
      {field(1043, StaticText, "Cycles of Refinement:", 10, 10, 90, 8), field(ID_NCY, FieldInteger, "", 102, 8, 40, 12),
       field(1047, StaticText, "Forced Termination when  shifts <", 150, 10, 140, 8),
       field(ID_EPS, FieldReal, "", 292, 8, 30, 12), field(1048, StaticText, " x  E.S.D.", 324, 10, 40, 8),
       field(1015, GroupBox, "Stop Criterium of Covergence", 10, 26, 320, 40),
       field(1014, StaticText, "Others:", 16, 38, 30, 8), field(ID_DUM, FieldMenu, "", 50, 36, 270, 12),
       field(ID_DUM3, CheckBox, "Bragg R-Factor excluding  reflections limiting excluded regions", 16, 52, 300, 10),
       field(1050, GroupBox, "Relaxation Factors for Shifts", 368, 26, 172, 40),
       field(1058, StaticText, "Atomic", 374, 38, 34, 8), field(ID_RAT, FieldReal, "", 410, 36, 30, 12),
       field(1057, StaticText, "Anisotropic", 446, 38, 54, 8), field(ID_RAN, FieldReal, "", 504, 36, 30, 12),
       field(1021, StaticText, "Profile", 374, 52, 34, 8), field(ID_RPR, FieldReal, "", 410, 50, 30, 12),
       field(1056, StaticText, "Global", 446, 52, 54, 8), field(ID_RGL, FieldReal, "", 504, 50, 30, 12),
       field(1017, GroupBox, "Reflections ordering", 10, 70, 320, 24),
       field(ID_IAS0, RadioButton, "Only at the first cycle", 16, 80, 120, 10),
       field(ID_IAS1, RadioButton, "Each cycle", 150, 80, 80, 10), tabs(IDT_Patterns, ppages, 10, 100, 260, 180),
       tabs(IDT_Phases, fpages, 280, 100, 260, 180), field(IDOK, PushButton, "OK", 10, 288, 50, 14),
       field(IDCANCEL, PushButton, "Cancel", 66, 288, 50, 14), field(IDHELP, PushButton, "Help", 122, 288, 50, 14)}));
  // Field 7 is the ID_DUM menu, counting from 0 in the list just passed to form_of: the cycle row
  // takes 0 to 4, the group 5 and its caption 6. Inserting a field ahead of the menu would send
  // these entries to the wrong control. They are set here because field() takes no list.
  out.back().fields[7].entries = {"None", "Criterion of Convergence is NOT applied (Profile Matching Mode)",
                                  "Local Divergence (Increase Chi**2)"};
  out.back().fields[7].ivalue = 1;
  // One page per pattern, alike in all but number and title. The controls have the same numbers on
  // each of the seven, so a value is only identified by its page together with its control.
  for (int i = 0; i < 7; ++i) {
    kit::form pg = form_of(
        sr::pattern_pages[i], "Pattern " + std::to_string(i + 1), 216, 122,
        {field(1015, GroupBox, "Refinement weighting model", 6, 6, 120, 50),
         field(ID_IWG0, RadioButton, "Least Squares", 12, 18, 100, 10),
         field(ID_IWG1, RadioButton, "Maximum Likelihood", 12, 30, 100, 10),
         field(ID_IWG2, RadioButton, "Unit Weights", 12, 42, 100, 10),
         field(1010, StaticText, "Reduction factor of number of data points:", 6, 62, 172, 8),
         field(ID_STE, FieldInteger, "", 178, 60, 34, 12), field(IDB_Background, PushButton, "Background", 134, 8, 78, 14),
         field(IDB_Instrumental, PushButton, "Instrumental", 134, 26, 78, 14),
         field(IDB_MicroAbs, PushButton, "Micro-Absorption", 134, 44, 78, 14)});
    // Field 1 is ID_IWG0, straight after the group box, so "Least Squares" starts as the chosen
    // weighting.
    pg.fields[1].ivalue = 1;
    out.push_back(pg);
  }
  // One page per phase, sixteen of them, again with the same control numbers on each. The field
  // list is made anew in each turn because form_of() takes it over by move.
  for (int j = 0; j < 16; ++j) {
    std::vector<kit::form_field> f = {
        field(IDB_Atoms, PushButton, "Atoms", 6, 6, 80, 14), field(IDB_PropVectors, PushButton, "Prop. Vectors", 6, 24, 80, 14),
        field(IDB_Profile, PushButton, "Profile", 6, 42, 80, 14),
        field(IDB_MicroStructure, PushButton, "Micro-Structure", 6, 60, 80, 14),
        field(IDB_HKLShifts, PushButton, "HKL Shifts", 6, 78, 80, 14),
        field(IDB_Further, PushButton, "Further Parameters", 6, 96, 80, 14),
        field(1015, GroupBox, "Patterns", 92, 6, 134, 44)};
    // Two rows of pattern buttons, 1 to 4 and 5 to 7, so that each shows its number.
    for (int p = 1; p <= 7; ++p)
      f.push_back(field(1189 + p, RadioButton, std::to_string(p), 98 + 30 * ((p - 1) % 4), p <= 4 ? 18 : 32, 26, 10));
    // The buttons for p = 1 to 7 take the numbers 1190 to 1196, four to a row. Button 4 stands at
    // x = 98 + 90 = 188 in the first row; button 5 wraps back to x = 98 in the second, and button
    // 7 ends the row at x = 158.
    kit::form pg = form_of(sr::phase_pages[j], "Phase " + std::to_string(j + 1), 230, 122, std::move(f));
    // Seven fields precede the loop that adds the pattern buttons (six push buttons and the
    // group), so index 7 is the button for pattern 1, which starts chosen. Another field ahead of
    // the loop would move the choice to a different control.
    pg.fields[7].ivalue = 1;
    out.push_back(pg);
  }
  {
    // The twelve Debye coefficients are split over two one-row grids, d_0 to d_5 and d_6 to d_11,
    // and the six polynomial ones stand in a third. Each grid has twelve columns, a value and a
    // box per coefficient, so d_8 is column 4 of the second grid, counted from 0.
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
    // The column list is written out because only the counts have a refine box: pair_columns()
    // would add one to the 2Theta column as well. The grid starts with no rows, the number of
    // points being held in ID_NBA.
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
    // Field 1 is the linear interpolation button, so that method is the initial choice. It has to
    // be set before f is moved into the form two statements below.
    f[1].ivalue = 1;
    closing_buttons(f, 172, true);
    out.push_back(form_of(sr::IDD_BackPoints, "Background Points", 298, 192, std::move(f)));
  }
  {
    std::vector<kit::form_field> f = {
        field(IDG_Instr, GroupBox, "2Theta/T.O.F. / Energy", 6, 6, 498, 30),
        grid(IDG_Grid1415, pair_columns({"Zero", "Displacement", "Transparency", "Wavelength"}, 12), 1, 12, 14, 486, 20),
        field(IDG_TOF, GroupBox, "T.O.F. (TOF vs D_Spacing -> Morvane)", 6, 76, 498, 30),
        grid(IDG_Grid1416,
             pair_columns({"Zero-thermal", "Dtt1-thermal", "Dtt2-thermal", "Centre Crossover", "Width Crossover"}, 12),
             1, 12, 84, 486, 20)};
    // The buttons stand under both groups; the dialog cut to its first
    // group takes them up under it (instrumental_buttons_y).
    closing_buttons(f, 114, true);
    out.push_back(form_of(sr::IDD_Instrumental, "Intrumental Parameters", 510, 140, std::move(f)));
  }
  {
    std::vector<kit::form_field> f = {field(ID_MORE, CheckBox, "Active Microabsorption option", 6, 6, 150, 10),
                                      grid(IDG_Grid1103, pair_columns({"P0", "Cp", "Tau"}), 1, 6, 20, 318, 20)};
    closing_buttons(f, 70, true);
    out.push_back(form_of(sr::IDD_Absorption, "Microabsorption (X-Rays)", 330, 89, std::move(f)));
  }
  {
    // These cell columns have no refine boxes, so the grid has six columns. The profile dialog
    // shows the same six cell values through pair_columns() and has twelve; column 3 is alpha here
    // but the box of b there.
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
    // The three profile pages are pushed right after this dialog as forms of their own, 600 wide
    // to fit the 606 of the tabs field. The scale, overall B and cell grids stay on the dialog,
    // above the tabs.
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
    // Seven columns: h, k and l as plain values, since a direction is not refined, then MD-r and
    // Fraction each with its box. The grid offers five rows, one per preferred orientation.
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
    // Fourteen columns: label and type, the five values X, Y, Z, B and Occ with a box each, the
    // thermal-factor menu and the species spinner. Counted from 0, the menu is column 12 and the
    // spinner 13.
    std::vector<kit::grid_column> atoms = {kit::grid_column{kit::c_string, 5, "Label", kit::field_enabled, {}, ""},
                                           kit::grid_column{kit::c_string, 5, "Ntyp", kit::field_enabled, {}, ""}};
    for (const auto& c : pair_columns({"X", "Y", "Z", "B", "Occ"})) atoms.push_back(c);
    atoms.push_back(kit::grid_column{kit::c_menu, 14, "Therm. Fact.", kit::field_enabled,
                                     {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"}, ""});
    atoms.push_back(kit::grid_column{kit::c_spin, 5, "Species", kit::field_enabled, {}, ""});
    // Fourteen headers, of which the first six serve two purposes, a B tensor element or a
    // form-factor coefficient. With a box each the grid has 28 columns. F7 to F14 apply to form
    // factors alone and so have single names.
    std::vector<std::string> ffh = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
    for (int k = 7; k <= 14; ++k) ffh.push_back("F" + std::to_string(k));
    // Nineteen columns: the type menu, the read-only "Matrix" caption, three reals, the
    // coefficient count, the read-only "Indices" caption and twelve integers. The read-only
    // columns hold headings inside the row, which is why their cells cannot be edited.
    std::vector<kit::grid_column> sash = {
        kit::grid_column{kit::c_menu, 10, "SASH-Type", kit::field_enabled, {"Spherical", "Cubic"}, ""},
        kit::grid_column{kit::c_string, 6, "Matrix", kit::field_read_only, {}, ""}};
    for (const char* h : {"j=1", "j=2", "j=3"}) sash.push_back(kit::grid_column{kit::c_real, 8, h, kit::field_enabled, {}, ""});
    sash.push_back(kit::grid_column{kit::c_spin, 5, "N. Coeff.", kit::field_enabled, {}, ""});
    sash.push_back(kit::grid_column{kit::c_string, 6, "Indices", kit::field_read_only, {}, ""});
    for (int k = 1; k <= 12; ++k)
      sash.push_back(kit::grid_column{kit::c_integer, 4, "#" + std::to_string(k), kit::field_enabled, {}, ""});
    // The atom grid takes most of the room (a row per atom, up to 500); the
    // second grid holds the anisotropic and form-factor atoms only, the third
    // three rows per special form-factor atom. The buttons that act on the
    // grids stand in one row under them, beside OK and Cancel.
    std::vector<kit::form_field> f = {
        field(1015, GroupBox, "List of Atoms", 6, 6, 600, 176), field(1007, StaticText, "Number of Atoms:", 12, 18, 70, 8),
        field(ID_NAT, FieldInteger, "", 86, 16, 40, 12), grid(IDG_Atoms, atoms, 0, 12, 32, 588, 144),
        field(1352, StaticText, "Anisotropic Thermal Factors / Form Factors", 6, 186, 200, 8),
        grid(IDG_AnisoFF, pair_columns(ffh), 0, 6, 196, 600, 84), field(1011, StaticText, "Special Form Factor", 6, 284, 200, 8),
        grid(IDG_Sash, sash, 0, 6, 294, 600, 60), field(IDB_RefinePos, PushButton, "Refine Positions", 290, 362, 74, 14),
        field(IDB_RefineBiso, PushButton, "Refine B_iso", 370, 362, 74, 14),
        field(IDB_RefineBaniso, PushButton, "Refine B_aniso", 450, 362, 74, 14)};
    // Fields 3, 5 and 7 are the three grids, counting from 0 in the list above. They start with no
    // rows, so max_rows is what bounds their growth. The third limit, 60, allows for 20 special
    // form-factor atoms at three rows each. A field inserted earlier in the list shifts these
    // indices onto controls that are not grids.
    f[3].grid->max_rows = 500;
    f[5].grid->max_rows = 500;
    f[7].grid->max_rows = 60;
    // The buttons are written out instead of taken from closing_buttons(), because this dialog has
    // three separate refine buttons in place of Refine All and puts Fix All after them, at x =
    // 530.
    f.push_back(field(IDOK, PushButton, "OK", 10, 362, 50, 14));
    f.push_back(field(IDCANCEL, PushButton, "Cancel", 66, 362, 50, 14));
    f.push_back(field(IDHELP, PushButton, "Help", 122, 362, 50, 14));
    f.push_back(field(IDB_FixAll, PushButton, "Fix All", 530, 362, 74, 14));
    out.push_back(form_of(IDD_Atoms1, "Atoms Information", 612, 382, std::move(f)));
  }
  {
    std::vector<kit::grid_column> further = {kit::grid_column{kit::c_string, 10, "Name", kit::field_enabled, {}, ""}};
    for (const auto& c : pair_columns({"Coefficients"})) further.push_back(c);
    std::vector<kit::form_field> f = {field(1007, StaticText, "Number of Parameters:", 6, 8, 80, 8),
                                      field(ID_NFurther, FieldInteger, "", 90, 6, 40, 12),
                                      grid(IDG_Further, further, 0, 6, 24, 220, 120)};
    // Field 2 is the parameter grid. max_further comes from outside this function, so the limit of
    // the grid follows the constant and needs no edit here.
    f[2].grid->max_rows = max_further;
    closing_buttons(f, 150, true);
    out.push_back(form_of(IDD_Further, "Rigid Body Parameters", 290, 170, std::move(f)));
  }
  return out;
}

}  // namespace scrivel

// ---- The Phases dialog, the symmetry dialog and the contribution to the patterns ----
#include "editor/rc/scrivel_rc_phases.h"
#include "editor/scrivel_phases.h"

namespace scrivel {

namespace {

// Returns thirteen forms: the Phases dialog, the symmetry dialog with three pages, and the
// contribution dialog with a page for each of the seven patterns.
std::vector<kit::form> phases_forms() {
  std::vector<kit::form> all;
  // The list of calculations as wide as its longest kind, so that the kind
  // chosen reads whole in the closed list.
  kit::form ph = dialog(IDD_DialogInfoPhases, "Phases Information", 466, 196);
  ph.fields = {group("General Information on Phases", 6, 4, 454, 96), label("Name of Phase :", 12, 18, 60),
               field(ID_PHSNM, FieldString, "", 76, 16, 378, 12), label("Calculation:", 12, 34, 60)};
  // Takes the texts from the same table that holds the kinds of calculation, so the menu order is
  // the table order. Adding or moving a kind in the table changes the menu without an edit here.
  std::vector<std::string> kinds;
  for (const auto& k : scrivel_phases::calculation_kinds) kinds.emplace_back(k.text);
  ph.fields.push_back(menu(ID_JBT, kinds, 76, 32, 378));
  ph.fields.push_back(label("Coefficient to calculate the weight percentage of the Phase:", 12, 50, 200));
  ph.fields.push_back(field(ID_ATZMode1, RadioButton, "Calculated automatically", 12, 62, 120, 10));
  ph.fields.push_back(field(ID_ATZMode2, RadioButton, "Provided by user", 12, 74, 120, 10));
  ph.fields.push_back(field(ID_ATZ, FieldReal, "", 140, 72, 80, 12));
  // Uses the strip of the Patterns dialog with a wider spacing. Its buttons carry the same six
  // numbers there and here, so a handler has to tell the dialogs apart.
  navigation_strip(ph.fields, "Phase", 78, 104, 44);
  ph.fields.push_back(field(IDB_SymmetryDialog, PushButton, "Symmetry", 12, 136, 100, 14));
  ph.fields.push_back(label("Space Group symbol/number, symmetry operators, basis functions, etc", 118, 136, 336, 16));
  ph.fields.push_back(field(IDB_ProfileContribDialog, PushButton, "Contribution to Patterns", 12, 156, 100, 14));
  ph.fields.push_back(
      label("Contribution to patterns, preferred orientation direction, reflection list, ...", 118, 156, 336, 16));
  ph.fields.push_back(ok_cancel_help(ph.fields, 176));
  ph.fields.back().y = 176;
  // "Calculated automatically" is the resource's choice.
  for (auto& f : ph.fields)
    if (f.id == ID_ATZMode1) f.ivalue = 1;
  all.push_back(ph);

  // Symmetry with its three pages.
  kit::form sy = dialog(IDD_DialogSymmetryInfo, "Symmetry Information", 440, 330);
  sy.fields = {label("Spacegroup:", 8, 8, 50), field(ID_SYMB, FieldString, "", 60, 6, 120, 12),
               field(IDB_Apply, PushButton, "Symm.Op. Automatic", 190, 6, 90, 14),
               label("Symmetry Operators:", 8, 24, 80),
               menu(ID_ISYM,
                    {"Generated automatically from the symbol", "User defined",
                     "Basis functions of the irreducible representations of the propagation vector group"},
                    90, 22, 340),
               tabs(IDT_Symmetry, {IDD_DialogSymmetryInfo1, IDD_DialogSymmetryInfo2, IDD_DialogSymmetryInfo3}, 6, 40,
                    428, 266)};
  sy.fields.push_back(ok_cancel_help(sy.fields, 310));
  all.push_back(sy);
  kit::form s1 = page(IDD_DialogSymmetryInfo1, IDD_DialogSymmetryInfo, 420, 246);
  s1.title = "Symmetry operators";
  std::vector<kit::grid_column> ops;
  // Two blocks of three columns, so that 24 rows give room for 48 operators. In the second block
  // the operator text is column 4 and its time-reversal box column 5, counted from 0.
  for (int k = 0; k < 2; ++k) {
    ops.push_back(column(GridInteger, "N", 3));
    ops.push_back(column(GridString, "Symmetry Operator", 24));
    ops.push_back(column(GridCheckBox, "TR", 3));
  }
  s1.fields = {label("Laue Class:", 8, 8, 50),
               menu(ID_NLAUE, {"-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m", "6/mmm",
                               "m3", "m3m"},
                    60, 6, 60),
               label("Number of Symmetry Operators:", 130, 8, 110), field(ID_MLTG, FieldInteger, "", 244, 6, 40, 12),
               field(ID_ICET, CheckBox, "Centrosymmetric Case", 300, 8, 110, 10),
               grid(ID_SYMOP, ops, 24, 8, 24, 404, 190),
               label("TR=Time reversal associated to symmetry operator", 8, 218, 200),
               field(ID_TIMEREVC, CheckBox, "Time Reversal for Inversion operator", 220, 218, 180, 10)};
  all.push_back(s1);
  kit::form s2 = page(IDD_DialogSymmetryInfo2, IDD_DialogSymmetryInfo, 420, 246);
  s2.title = "Magnetic/Displacement Operators";
  // Shared by both grids of this page, the magnetic and the displacement matrices, so the two
  // always have the same layout. Each is created with 100 rows.
  const std::vector<kit::grid_column> mats = {column(GridInteger, "Symm.Op.", 6), column(GridString, "Matrix", 24),
                                              column(GridReal, "Phase", 8, "(f8.3)")};
  s2.fields = {label("Number of Magnetic Rotation Matrices for each symmetry operator:", 8, 8, 272),
               field(ID_NMAGR, FieldInteger, "", 284, 6, 40, 12), grid(ID_SYMMAG, mats, 100, 8, 22, 404, 96),
               label("Number of Atomic Displacement rotation matrices for each symmetry operator:", 8, 124, 272),
               field(ID_NDEPR, FieldInteger, "", 284, 122, 40, 12), grid(ID_SYMDIS, mats, 100, 8, 138, 404, 96)};
  all.push_back(s2);
  kit::form s3 = page(IDD_DialogSymmetryInfo3, IDD_DialogSymmetryInfo, 420, 246);
  s3.title = "Irreducible representations";
  // The menu column needs its own variable because column() takes no entries. The list is filled
  // in before the column is copied into the grid below; a change to it after that would not reach
  // the grid.
  kit::grid_column choice = column(GridMenu, "Kind", 10);
  choice.entries = {"Real", "Imaginary"};
  // The grid of kinds has nine rows, one for each basis function that can be marked real or
  // imaginary, while the functions themselves stand in a grid of 200 rows at the right.
  s3.fields = {label("Number of Atomic basis functions:", 8, 8, 120), field(ID_NBASIS, FieldInteger, "", 130, 6, 40, 12),
               grid(ID_ICOMPL, {column(GridInteger, "N", 3), choice}, 9, 8, 22, 120, 100),
               label("Number of Irreducible Representations:", 176, 8, 136),
               field(ID_IREPS, FieldInteger, "", 314, 6, 40, 12),
               field(ID_IREPSNEG, CheckBox, "Complex basis functions", 140, 22, 120, 10),
               grid(ID_SYMBASRI, {column(GridInteger, "Symm.Op.", 6), column(GridString, "Basis functions", 36)}, 200,
                    140, 36, 272, 204)};
  all.push_back(s3);

  // Contribution to the patterns: one page per pattern, all alike.
  // Wide enough for the peak-shape list to show its longest item whole.
  kit::form pc = dialog(IDD_DialogProfileContributions, "Pattern Contribution Information for Phase", 500, 300);
  std::vector<int> pages;
  // The pages are numbered by adding to the first, so the seven constants starting at
  // IDD_DialogProfileContributions1 have to be consecutive. The loop that builds the pages counts
  // the same way.
  for (int p = 0; p < 7; ++p) pages.push_back(IDD_DialogProfileContributions1 + p);
  pc.fields = {tabs(IDT_ProfileContributions, pages, 6, 4, 488, 270)};
  pc.fields.push_back(ok_cancel_help(pc.fields, 280));
  all.push_back(pc);
  // Here the whole peak-shape table is listed in its own order, time-of-flight shapes included. A
  // position in this menu is therefore a position in peak_shapes, which need not equal the
  // position in the menus that start from profile_items, where the time-of-flight shapes are left
  // out.
  std::vector<std::string> shapes, sources;
  for (const auto& s : scrivel_phases::peak_shapes) shapes.emplace_back(s.text);
  for (const auto& s : scrivel_phases::reflection_sources) sources.emplace_back(s.text);
  for (int p = 0; p < 7; ++p) {
    kit::form pg = page(IDD_DialogProfileContributions1 + p, IDD_DialogProfileContributions, 480, 250);
    pg.title = "Pattern " + std::to_string(p + 1);
    // The six job buttons mirror those of the profile data page, but with numbers of their own.
    // The captions of the third and fourth measure are fixed numbers too, ID_LABRMUB and
    // ID_LABRMUC, so they can be addressed, whereas the two captions above them come from label().
    pg.fields = {field(ID_JCONTR, CheckBox, "Current Phase contributes to the pattern", 8, 6, 200, 10),
                 group("Type of Pattern", 6, 18, 206, 96),
                 field(ID_JTYP1, RadioButton, "X-Ray", 12, 30, 194, 10),
                 field(ID_JTYP2, RadioButton, "Neutron (Constant Wavelength)", 12, 44, 118, 10),
                 field(ID_JTYP3, RadioButton, "Neutron (T.O.F)", 12, 58, 118, 10),
                 field(ID_JTYP4, RadioButton, "Pattern Calculation (X-Ray)", 12, 72, 194, 10),
                 field(ID_JTYP5, RadioButton, "Pattern Calculation (Neutron - Constant Wavelength)", 12, 86, 194, 10),
                 field(ID_JTYP6, RadioButton, "Pattern Calculation (Neutron - T.O.F.)", 12, 100, 194, 10),
                 label("Nuclear and Magnetic", 132, 44, 76), label("Nuclear and Magnetic", 132, 58, 76),
                 group("Peak Shape", 214, 18, 262, 60), menu(ID_NPRO, shapes, 220, 30, 250),
                 field(ID_NUMFILE1, RadioButton, "Codefil.shp", 220, 48, 78, 10),
                 field(ID_NUMFILE2, RadioButton, "Global.shp", 304, 48, 78, 10),
                 label("Reflection list:", 8, 122, 60), menu(ID_IRF, sources, 70, 120, 320),
                 field(ID_IMORE, CheckBox,
                       "Use special control of parameters for peak overlap, rejected reflections for current phase", 8,
                       138, 380, 10),
                 label("Brindley coefficient:", 8, 154, 240), field(ID_BRINL, FieldReal, "", 300, 152, 60, 12),
                 label("Global weight of the integrated intensity data vs profile data:", 8, 170, 240),
                 field(ID_RMUA, FieldReal, "", 300, 168, 60, 12),
                 field(ID_LABRMUB, StaticText, "Factor for excluding reflections [  I < Factor * Sigma(I) ]:", 8, 186,
                       240, 8),
                 field(ID_RMUB, FieldReal, "", 300, 184, 60, 12),
                 field(ID_LABRMUC, StaticText, "Weights are divided by reduced Chi**2 of precedent cycle:", 8, 202, 240,
                       8),
                 field(ID_RMUC, FieldReal, "", 300, 200, 60, 12)};
    // Searches by number instead of by index, so it keeps working when the field list is
    // rearranged. The two buttons chosen are the first of their groups, X-Ray and Codefil.shp.
    for (auto& f : pg.fields)
      if (f.id == ID_JTYP1 || f.id == ID_NUMFILE1) f.ivalue = 1;
    all.push_back(pg);
  }
  return all;
}


// The Phases dialog, the symmetry dialog and the contribution dialog.
std::vector<kit::form> phases_resources() { return phases_forms(); }

}  // namespace

}  // namespace scrivel

// ---- The Constraints and Box/Restraints dialogs ----
#include "editor/rc/scrivel_rc_constraints.h"
#include "editor/scrivel_restraints.h"

namespace scrivel {

namespace {

// Returns six forms: the dialog, its four tree pages and the small codeword dialog. The action
// buttons stand to the right of the tabs field, at x = 314, and so stay in view on each page.
std::vector<kit::form> constraints_forms() {
  std::vector<kit::form> all;
  kit::form c = dialog(IDD_DialogConstraints, "Constraints Definitions", 420, 260);
  c.fields = {label("Refine Parameters", 8, 6, 120),
              tabs(IDT_CONSTRAINTS,
                   {IDD_DialogConstraints_GLB, IDD_DialogConstraints_XL, IDD_DialogConstraints_PAR,
                    IDD_DialogConstraints_NVK},
                   6, 18, 300, 234),
              field(IDB_NewCon, PushButton, "New Constraint Relation", 314, 30, 100, 14),
              field(IDB_AddCon, PushButton, "Add Constraint", 314, 50, 100, 14),
              field(IDB_DelCon, PushButton, "Delete Constraint", 314, 70, 100, 14),
              field(IDB_ModifyCon, PushButton, "Modify Constraint", 314, 90, 100, 14),
              field(IDOK, PushButton, "OK", 314, 218, 48, 14),
              field(IDCANCEL, PushButton, "Cancel", 366, 218, 48, 14)};
  all.push_back(c);
  // Pairs each page number with the number of its tree and the title. The four page numbers also
  // appear in the tabs field above, so a new page needs an entry in both places.
  const std::pair<int, std::pair<int, const char*>> trees[] = {
      {IDD_DialogConstraints_GLB, {ID_TREE_GLB, "Global Parameters"}},
      {IDD_DialogConstraints_XL, {ID_TREE_XL, "Atomic Parameters"}},
      {IDD_DialogConstraints_PAR, {ID_TREE_PAR, "Profile Parameters"}},
      {IDD_DialogConstraints_NVK, {ID_TREE_NVK, "Propagation Vectors"}}};
  // The pages differ only in number and title. Each holds one tree that fills it, 4 units in from
  // the edges: 282 by 206 in a page of 290 by 214.
  for (const auto& [id, t] : trees) {
    kit::form pg = page(id, IDD_DialogConstraints, 290, 214);
    pg.title = t.second;
    pg.fields = {field(t.first, TreeView, "", 4, 4, 282, 206)};
    all.push_back(pg);
  }
  kit::form w = dialog(IDD_DialogCodewords, "Parameters Information", 240, 90);
  w.fields = {label("List Parameters on actual PCR File", 8, 6, 160), menu(ID_ListPar, {}, 8, 18, 160),
              label("Factor:", 8, 40, 40), field(ID_Factor, FieldReal, "", 50, 38, 60, 12),
              field(IDOK, PushButton, "OK", 180, 18, 50, 14), field(IDCANCEL, PushButton, "Cancel", 180, 38, 50, 14)};
  // The initial text is written with four decimals to agree with the format, which shows four as
  // well. The field is a FieldReal, but its starting value is given here as text.
  for (auto& f : w.fields)
    if (f.id == ID_Factor) f.text = "0.0000", f.format = "(f12.4)";
  all.push_back(w);
  return all;
}

// Returns the tabbed dialog and its five pages. Two pages, the range limits and the linear
// restraints, apply to the file as a whole; the other three are built by phase_page() and have a
// phase field at the top.
std::vector<kit::form> restraints_forms() {
  std::vector<kit::form> all;
  // Wide enough for the five tab labels side by side: a tab bar that scrolls
  // hides the first page's label.
  kit::form r = dialog(IDD_DialogInfoRestraints, "Restraints Information", 553, 212);
  r.fields = {tabs(IDT_Restraints,
                   {IDD_DialogInfoRestraintsA, IDD_DialogInfoRestraintsB, IDD_DialogInfoRestraintsC,
                    IDD_DialogInfoRestraintsD, IDD_DialogInfoRestraintsE},
                   4, 4, 545, 184),
              field(IDOK, PushButton, "OK", 8, 192, 50, 14), field(IDCANCEL, PushButton, "Cancel", 64, 192, 50, 14)};
  all.push_back(r);
  // Makes a count field that starts with the text "0", at the fixed height y = 6 of the first row.
  // Only x varies; a caller that wants another row has to move the result, as phase_page() does.
  auto count = [](int id, double x) {
    kit::form_field f = field(id, FieldInteger, "", x, 6, 40, 12);
    f.text = "0";
    return f;
  };
  // A per-phase page: the phase field and text, the count label and field.
  auto phase_page = [&](int id, const char* title, int label_id, const char* label_text, int count_id) {
    // The three pages made here share the phase field ID_NUMPHASE and the phase text
    // ID_LABPHASEINFO, while the count and its caption have numbers given by the caller. The grid
    // is not included: callers append it afterwards, at y = 40 under the two rows.
    kit::form f = page(id, IDD_DialogInfoRestraints, 460, 170);
    f.title = title;
    f.fields = {field(1012, StaticText, "Phase:", 8, 8, 30, 8), field(ID_NUMPHASE, FieldInteger, "", 40, 6, 30, 12),
                field(ID_LABPHASEINFO, StaticText, "", 76, 8, 180, 8),
                field(label_id, StaticText, label_text, 8, 24, 140, 8), count(count_id, 150)};
    // Moves the count from the row at y = 6, now taken by the phase field, down to the row of its
    // caption: 22 against the caption's 24, the usual offset of 2. This relies on the count being
    // the last field in the list.
    f.fields.back().y = 22;
    return f;
  };
  // Every rotation column gets the same list from rotation_options(), so a position in the menu
  // means the same rotation in the distance grid and in the angle grid, for either atom.
  auto rotation = [](std::string head) {
    kit::grid_column c = column(GridMenu, std::move(head), 16);
    c.entries = scrivel_restraints::rotation_options();
    return c;
  };
  // Range limits.
  kit::form a = page(IDD_DialogInfoRestraintsA, IDD_DialogInfoRestraints, 460, 170);
  a.title = "Range Limits  Relations";
  a.fields = {field(1007, StaticText, "Number of  Range Limiting relations:", 8, 8, 140, 8), count(ID_NRELL, 150),
              grid(ID_NRELAT,
                   {column(GridMenu, "Variable", 20), column(GridReal, "Low Limit", 10, "(f10.5)"),
                    column(GridReal, "High Limit", 10, "(f10.5)"), column(GridReal, "Step", 10, "(f10.5)"),
                    column(GridCheckBox, "BP", 3)},
                   0, 8, 24, 444, 140)};
  all.push_back(a);
  // Linear restraints.
  std::vector<kit::grid_column> lin = {column(GridString, "Name", 20), column(GridSpin, "N. Coeff", 4),
                                       column(GridReal, "Value", 10, "(f10.5)"), column(GridReal, "Sigma", 10, "(f10.5)")};
  // Adds ten pairs to the four leading columns, 24 in all. Counted from 0, the coefficient j
  // stands at 2 + 2j and its variable at 3 + 2j: pair 1 at 4 and 5, pair 10 at 22 and 23. Ten is
  // thus the most terms a restraint can show.
  for (int j = 1; j <= 10; ++j) {
    lin.push_back(column(GridReal, "Coeff " + std::to_string(j), 10, "(f10.5)"));
    lin.push_back(column(GridMenu, "Variable " + std::to_string(j), 16));
  }
  kit::form b = page(IDD_DialogInfoRestraintsB, IDD_DialogInfoRestraints, 460, 170);
  b.title = "Linear Restraints Relations";
  b.fields = {field(1012, StaticText, "Number of linear restrains:", 8, 8, 140, 8), count(ID_Nlinc, 150),
              grid(ID_NLINCREL, lin, 0, 8, 24, 444, 140)};
  all.push_back(b);
  // Distances.
  kit::form d = phase_page(IDD_DialogInfoRestraintsC, "Atoms distance restraints", 1007,
                           "Number of Distance Restraints:", ID_NDIC);
  // The rotation, the "C" box and the translation all belong to the second atom; the first is
  // taken as listed. The grid starts with no rows, the number of restraints being held in ID_NDIC.
  d.fields.push_back(grid(ID_NDICINFO,
                          {column(GridString, "Atom #1", 4), column(GridString, "Atom #2", 4),
                           rotation("Rotation Part #2"), column(GridCheckBox, "C", 2),
                           column(GridString, "Traslation #2", 30), column(GridReal, "Distance", 8, "(f8.4)"),
                           column(GridReal, "Sigma", 8, "(f8.4)")},
                          0, 8, 40, 444, 124));
  all.push_back(d);
  // Angles.
  kit::form e = phase_page(IDD_DialogInfoRestraintsD, "Atoms angle restraints", 1010, "Number of Angle Restraints:",
                           ID_NANGL);
  // Two atoms carry a rotation here, so the rotation menu and the "C" box appear twice, but both
  // translations follow after them. Atom 2 has its columns at 3, 4 and 7, and atom 3 at 5, 6 and
  // 8, counted from 0.
  e.fields.push_back(grid(ID_NANGLINFO,
                          {column(GridString, "Atom #1", 4), column(GridString, "Atom #2", 4),
                           column(GridString, "Atom #3", 4), rotation("Rotation Part #2"), column(GridCheckBox, "C", 2),
                           rotation("Rotarion Part #3"), column(GridCheckBox, "C", 2),
                           column(GridString, "Traslation #2", 33), column(GridString, "Traslation #3", 33),
                           column(GridReal, "Angle", 8, "(f8.4)"), column(GridReal, "Sigma", 8, "(f8.4)")},
                          0, 8, 40, 444, 124));
  all.push_back(e);
  // Moments.
  kit::form m = phase_page(IDD_DialogInfoRestraintsE, "Magnetic moments restraints", 1011,
                           "Number of Magnetic Moment Restraints:", ID_NMAGC);
  m.fields.push_back(grid(ID_NMAGCINFO,
                          {column(GridString, "Atom", 2), column(GridReal, "Moment", 8, "(f8.5)"),
                           column(GridReal, "Sigma", 8, "(f8.5)")},
                          0, 8, 40, 200, 124));
  all.push_back(m);
  return all;
}


// The Constraints dialog (129 with its pages, and 246) and the Box/Restraints
// dialog (139 with its pages).
std::vector<kit::form> constraints_restraints_resources() {
  std::vector<kit::form> all = constraints_forms();
  for (kit::form& f : restraints_forms()) all.push_back(std::move(f));
  return all;
}

}  // namespace

}  // namespace scrivel

// ---- The Simple Calculation Template dialog ----
#include "editor/rc/scrivel_rc_template.h"
#include "editor/scrivel_template.h"

namespace scrivel {

namespace {

// The Simple Calculation Template dialog and its two pages.
std::vector<kit::form> template_resources() {
  // Builds three forms, the dialog and two pages. The pages are made with dialog() and a title in
  // one step, where other parts use page() and set the title afterwards; the result is the same
  // kind of form.
  std::vector<kit::form> all;
  kit::form t = dialog(IDD_Dialog_Template, "Simple Calculation Template", 460, 330);
  t.fields = {group("Type", 6, 4, 110, 52),
              field(ID_TJob1, RadioButton, "Xray", 12, 16, 90, 10),
              field(ID_TJob2, RadioButton, "Neutron", 12, 28, 90, 10),
              field(ID_TJob3, RadioButton, "T.O.F.", 12, 40, 90, 10),
              group("Import Files", 122, 4, 160, 52),
              field(IDB_ImportAscii, PushButton, "Ascii", 128, 20, 46, 14),
              field(IDB_ImportCif, PushButton, "Cif", 178, 20, 46, 14),
              field(IDB_ImportIns, PushButton, "Shelx", 228, 20, 46, 14),
              group("Instrumental Resolution File", 6, 60, 448, 40),
              field(ID_T_IRF, RadioButton, "Default values", 12, 72, 80, 10),
              field(ID_T_IRF2, RadioButton, "IRF File", 12, 86, 80, 10),
              field(ID_TIrf, FieldString, "", 96, 84, 300, 12),
              field(IDB_Browse, PushButton, "Browse", 402, 83, 46, 14),
              tabs(IDT_TTemp, {IDD_Dialog_Template2, IDD_Dialog_Template3}, 6, 104, 448, 200),
              field(IDOK, PushButton, "OK", 8, 310, 50, 14),
              field(IDCANCEL, PushButton, "Cancel", 64, 310, 50, 14)};
  // Gives each of the two radio groups its first choice, Xray and the default resolution values.
  // The search by number does not depend on the order of the fields.
  for (auto& f : t.fields)
    if (f.id == ID_TJob1 || f.id == ID_T_IRF) f.ivalue = 1;
  all.push_back(t);

  // Real columns of width 10 with a common format. It is called once for each format, and the
  // results are joined where a grid needs two.
  auto reals = [](std::vector<const char*> heads, const std::string& fmt) {
    std::vector<kit::grid_column> c;
    for (const char* h : heads) c.push_back(column(GridReal, h, 10, fmt));
    return c;
  };
  // Text columns of width 14. The format stays empty, as it has no use for text, and callers widen
  // single columns afterwards where the contents need it.
  auto texts = [](std::vector<const char*> heads) {
    std::vector<kit::grid_column> c;
    for (const char* h : heads) c.push_back(column(GridString, h, 14));
    return c;
  };
  kit::form cell = dialog(IDD_Dialog_Template2, "Cell Parameters/ SpaceGroup", 440, 180);
  // Six columns with two formats: the cell edges with six decimals and the angles, added by the
  // loop below, with three.
  std::vector<kit::grid_column> cols = reals({"a", "b", "c"}, "(f11.6)");
  for (auto& c : reals({"alpha", "beta", "gamma"}, "(f11.3)")) cols.push_back(c);
  cell.fields = {grid(ID_TCell, cols, 1, 8, 6, 424, 28),
                 label("Space Group:", 8, 42, 60),
                 field(ID_TSpace, FieldString, "", 70, 40, 120, 12),
                 field(ID_TMag, CheckBox, "Magnetic Phase", 8, 58, 90, 10),
                 label("Number of total Operators:", 110, 58, 100),
                 field(ID_TNs, FieldInteger, "", 214, 56, 40, 12),
                 grid(ID_TSymm,
                      // The operators take the room their texts need (x,y,z-like triples).
                      [&] {
                        // Only the first two of the three columns are widened, to 24; "Phase"
                        // keeps the 14 that texts() gives it.
                        std::vector<kit::grid_column> c = texts({"Symmetry Operator", "Magnetic Matrix", "Phase"});
                        c[0].width = c[1].width = 24;
                        return c;
                      }(),
                      scrivel_templates::template_symm_rows, 8, 74, 424, 100)};
  all.push_back(cell);
  kit::form atoms = dialog(IDD_Dialog_Template3, "Atoms Information", 440, 180);
  // Seven columns: label and species as text, then x, y, z, Biso and Occ with five decimals. The
  // magnetic grid below has the same shape, two texts and five reals, so a column number points to
  // the same kind of cell in both.
  std::vector<kit::grid_column> acols = texts({"Label", "Species"});
  for (auto& c : reals({"x", "y", "z", "Biso", "Occ"}, "(f10.5)")) acols.push_back(c);
  std::vector<kit::grid_column> mcols = texts({"Label", "Magnetic species"});
  mcols[1].width = 18;  // the column as wide as its header's text
  for (auto& c : reals({"Mx", "My", "Mz", "Imx", "Imy"}, "(f10.5)")) mcols.push_back(c);
  // Both grids have the same fixed number of rows, from one constant. Changing the constant
  // changes them together.
  atoms.fields = {grid(ID_TAtom, acols, scrivel_templates::template_atom_rows, 8, 6, 424, 84),
                  grid(ID_TAtomMag, mcols, scrivel_templates::template_atom_rows, 8, 94, 424, 80)};
  all.push_back(atoms);
  return all;
}

}  // namespace

}  // namespace scrivel

// ---- The peak-shift, microstructure and rigid-block dialogs ----
namespace scrivel {

namespace {

// The peak-shift (199), microstructure (198) and rigid-block atoms (167)
// dialogs with their pages.
std::vector<kit::form> shift_micro_rigid_resources() {
  using namespace refine_forms;
  using namespace winteracter;
  using namespace scrivel::rc;
  std::vector<kit::form> out;
  // Hides the function menu() of the surrounding namespace within this function. It takes a
  // finished field instead of a number and a position, and also sets ivalue to 1, which the
  // function leaves alone.
  auto menu = [](kit::form_field f, std::vector<std::string> entries) {
    f.entries = std::move(entries);
    f.ivalue = 1;
    return f;
  };
  // Plain value columns without refine boxes, for vectors that are entered but not refined. The
  // default width is 9, one less than that of pair_columns().
  auto reals = [](const std::vector<std::string>& heads, int width = 9) {
    std::vector<kit::grid_column> c;
    for (const auto& h : heads) c.push_back(kit::grid_column{kit::c_real, width, h, kit::field_enabled, {}, ""});
    return c;
  };
  // Rule rows: the integers n1 to n5 and a value with its box.
  auto rule_columns = [](const std::string& value) {
    // Seven columns: five spinners, then the value and its box. A row states a condition of the
    // form n1 H + n2 K + n3 L = n4 N + n5. With 1, 1, 1, 2, 0 it reads H + K + L = 2N, which the
    // reflection 1 1 0 meets with N = 1 and 1 0 0 does not.
    std::vector<kit::grid_column> rules;
    for (const char* h : {"n1", "n2", "n3", "n4", "n5"})
      rules.push_back(kit::grid_column{kit::c_spin, 5, h, kit::field_enabled, {}, ""});
    for (const auto& c : pair_columns({value})) rules.push_back(c);
    return rules;
  };
  // Numbers from 1, so numbered("Sz", 6) gives Sz1 to Sz6. A count of 0 would give an empty list
  // and, through pair_columns(), a grid without columns.
  auto numbered = [](const std::string& stem, int n) {
    std::vector<std::string> h;
    for (int k = 1; k <= n; ++k) h.push_back(stem + std::to_string(k));
    return h;
  };
  {
    std::vector<kit::form_field> f = {
        field(ID_ShiftInUse, CheckBox, "Shift Parameters in use", 6, 6, 120, 10),
        field(IDG_ShiftGroup, GroupBox, "hkl-dependent shift parameters", 6, 20, 448, 34),
        grid(IDG_Shifts, pair_columns({"Shf1", "Shf2", "Shf3"}), 1, 12, 30, 300, 20),
        tabs(IDT_Shift, {IDD_ShiftAxis, IDD_ShiftRules, IDD_ShiftLaue}, 6, 58, 448, 124)};
    closing_buttons(f, 186, true);
    // The dialog and its pages are pushed in tab order: axis vector, rules, Laue class. The three
    // pages have no OK button of their own; the buttons belong to the dialog around them.
    out.push_back(form_of(IDD_Shift, "Shift Parameters", 460, 205, std::move(f)));
    out.push_back(form_of(IDD_ShiftAxis, "Shift Axis Vector", 440, 104,
                          {grid(IDG_ShiftAxis, reals({"Sh1", "Sh2", "Sh3"}), 1, 6, 6, 200, 20)}));
    out.push_back(form_of(IDD_ShiftRules, "Rules for Shifts on Bragg Pos.", 440, 104,
                          {grid(IDG_ShiftRules, rule_columns("Shift"), max_shift_rules, 6, 6, 300, 84),
                           field(1011, StaticText, "n1 H+ n2 K+ n3 L=n4 N + n5", 6, 94, 200, 8)}));
    out.push_back(form_of(
        IDD_ShiftLaue, "General Shift Formulation", 440, 104,
        {field(1010, StaticText, "Laue Class:", 6, 8, 50, 8),
         menu(field(ID_ShiftLaue, FieldMenu, "", 60, 6, 80, 12),
              {"-1", "1 2/m 1", "1 1 2/m", "mmm", "4/m", "4/mmm", "-3R", "-3mR", "-3H", "-3m1", "-31m", "6/m", "6/mmm",
               "m3", "m3m"}),
         grid(IDG_ShiftCoeffs, pair_columns({"D2_200", "D2_020", "D2_002", "D2_011", "D2_101", "D2_110"}), 1, 6, 24, 428,
              30)}));
  }
  {
    // Tabs are nested here: this dialog holds the Strain and Size pages, and each of those holds a
    // tabs field of its own, with three and four pages. Nine forms for pages therefore follow this
    // one, all as plain entries of the same list.
    std::vector<kit::form_field> f = {
        field(1007, StaticText, "Model:", 6, 8, 30, 8),
        menu(field(ID_MicroModel, FieldMenu, "", 40, 6, 240, 12),
             {"Strain/Size parameters according to selected models", "General Strain formulation",
              "General Size formulation", "General Size and Strain formulation (Quadratic form)",
              "General Size and Strain formulation"}),
        tabs(IDT_Micro, {IDD_MicroStrain, IDD_MicroSize}, 6, 24, 450, 256)};
    closing_buttons(f, 286, true);
    out.push_back(form_of(IDD_Micro, "Anisotropic Microestructure Information", 462, 307, std::move(f)));
    out.push_back(form_of(
        IDD_MicroStrain, "Strain", 440, 236,
        {field(1010, StaticText, "Model:", 6, 8, 30, 8),
         menu(field(ID_StrainModel, FieldMenu, "", 40, 6, 180, 12),
              {"None", "Axial Vector", "Additional Strain Parameters", "Broadening Model (Quartic form)"}),
         field(1012, StaticText, "Anisotropic strain parameters", 6, 24, 140, 8),
         grid(IDG_StrainAniso, pair_columns({"Str1", "Str2", "Str3"}), 1, 6, 34, 250, 20),
         field(1011, StaticText, "Lorentzian strain mixing coefficient", 262, 24, 170, 8),
         grid(IDG_LorStrain, pair_columns({"XI"}), 1, 262, 34, 120, 20),
         tabs(IDT_Strain, {IDD_StrainAxis, IDD_StrainMore, IDD_StrainQuartic}, 6, 60, 428, 170)}));
    out.push_back(form_of(IDD_StrainAxis, "Axial Vector", 420, 150,
                          {grid(IDG_StrainAxis, reals({"Ax1", "Ax2", "Ax3"}), 1, 6, 6, 200, 20)}));
    out.push_back(form_of(IDD_StrainMore, "Additional Parameters", 420, 150,
                          {grid(IDG_StrainMore, pair_columns(numbered("Str", 12)), 1, 6, 6, 408, 30)}));
    // The grid is first built with 12 pairs, 24 columns, and then cut to 18, which leaves the
    // first nine pairs. Reaching the form through out.back() works only until the next form is
    // pushed.
    out.back().fields[0].grid->columns.resize(18);
    // Renames the value columns, at the even positions, so that they run from Str4 to Str12: k = 0
    // gives column 0 the label Str4, k = 8 gives column 16 the label Str12. The numbering goes on
    // from the Str1 to Str3 of the Strain page. The boxes at the odd positions keep "Ref".
    for (int k = 0; k < 9; ++k) out.back().fields[0].grid->columns[static_cast<size_t>(2 * k)].label = "Str" + std::to_string(k + 4);
    // This list of Laue classes ends with a blank entry and has 16 entries, against 15 for the
    // shifts. The lists also differ in order from that of the size page: mmm is the fourth here
    // and the sixth there. A position taken from one menu cannot be used in another.
    out.push_back(form_of(
        IDD_StrainQuartic, "Broadening model (Quartic form)", 420, 150,
        {field(1027, StaticText, "Laue class:", 6, 8, 50, 8),
         menu(field(ID_StrainLaue, FieldMenu, "", 60, 6, 80, 12),
              {"-1", "1 2/m 1", "1 1 2/m", "mmm", "4/m", "4/mmm", "-3R", "-3mR", "-3", "-3m1", "-31m", "6/m", "6/mmm",
               "m3", "m3m", " "}),
         grid(IDG_StrainQuartic, pair_columns(numbered("Label", 15)), 1, 6, 24, 408, 30)}));
    out.push_back(form_of(
        IDD_MicroSize, "Size", 440, 236,
        {field(1010, StaticText, "Model:", 6, 8, 30, 8),
         menu(field(ID_SizeModel, FieldMenu, "", 40, 6, 240, 12),
              {"None", "Platelets Vector Size", "Rules for Broadening on reflections",
               "Anisotropic Lorentzian size broadening (Spherical Harmonic)"}),
         tabs(IDT_Size, {IDD_SizeAxis, IDD_SizeRules, IDD_SizeHarmonic, IDD_SizeGeneral}, 6, 24, 428, 206)}));
    out.push_back(form_of(IDD_SizeAxis, "Platelets Vector", 420, 186,
                          {grid(IDG_SizeAxis, reals({"V1", "V2", "V3"}), 1, 6, 6, 200, 20)}));
    // Uses the same seven columns as the shift rules, with "Sz" as the value. The row count comes
    // from max_size_rules, separate from the limit for the shifts.
    out.push_back(form_of(IDD_SizeRules, "Broadening rules on reflections", 420, 186,
                          {grid(IDG_SizeRules, rule_columns("Sz"), max_size_rules, 6, 6, 300, 150),
                           field(1010, StaticText, "n1 H + n2 K + n3 L = n4 N + n5", 6, 162, 200, 8)}));
    // Nine coefficients with a box each make 18 columns, headed Label1 to Label9. The value of
    // coefficient n is column 2(n - 1), counted from 0, whatever its header says.
    out.push_back(form_of(
        IDD_SizeHarmonic, "Broadening Size (SH)", 420, 186,
        {field(1024, StaticText, "Laue class:", 6, 8, 50, 8),
         menu(field(ID_SizeLaue, FieldMenu, "", 60, 6, 80, 12),
              {"-1", "2/m", "-3mH", "m3", "m3m", "mmm", "6/m", "6/mmm", "-3H", "4/m", "4/mmm", " "}),
         grid(IDG_SizeHarmonic, pair_columns(numbered("Label", 9)), 1, 6, 24, 408, 30)}));
    out.push_back(form_of(IDD_SizeGeneral, "Generalized Size Parameters", 420, 186,
                          {grid(IDG_SizeGeneral, pair_columns(numbered("Sz", 6)), 1, 6, 6, 408, 20)}));
  }
  {
    // Twelve columns, those of the atom grid of the ordinary atoms dialog without the
    // thermal-factor menu and the species spinner. The first twelve positions agree between the
    // two.
    std::vector<kit::grid_column> free = {kit::grid_column{kit::c_string, 5, "Label", kit::field_enabled, {}, ""},
                                          kit::grid_column{kit::c_string, 5, "Ntyp", kit::field_enabled, {}, ""}};
    for (const auto& c : pair_columns({"X", "Y", "Z", "B", "Occ"})) free.push_back(c);
    std::vector<kit::grid_column> blocks = {kit::grid_column{kit::c_string, 5, "Name", kit::field_enabled, {}, ""},
                                            kit::grid_column{kit::c_spin, 6, "N. Atoms", kit::field_enabled, {}, ""}};
    // Appends a position and three angles, each with its box, to the name and the atom count,
    // which makes 14 columns.
    for (const auto& c : pair_columns({"X", "Y", "Z", "Theta", "Phi", "Chi"})) blocks.push_back(c);
    // Grid 1408: its check boxes stand in the odd columns; column 12 is the
    // integer template of the Z-matrix connectivity columns.
    std::vector<kit::grid_column> internal = {kit::grid_column{kit::c_string, 5, "Type", kit::field_enabled, {}, ""}};
    // Counting from 1 with "Type" as column 1, R is column 2 and its box 3, and so on to Occ at 10
    // with its box at 11. That is why the boxes fall on odd numbers, and why the integer column
    // after the loop becomes the twelfth. A column added before the loop would break both.
    for (const char* h : {"R", "Theta", "Phi", "B", "Occ"}) {
      internal.push_back(kit::grid_column{kit::c_real, 10, h, kit::field_enabled, {}, ""});
      internal.push_back(kit::grid_column{kit::c_check, 3, "Ref", kit::field_enabled, {}, ""});
    }
    internal.push_back(kit::grid_column{kit::c_integer, 4, "N", kit::field_enabled, {}, ""});
    std::vector<kit::form_field> f = {
        field(1015, GroupBox, "Free Atoms", 6, 6, 600, 120), field(1007, StaticText, "Number of free Atoms:", 12, 18, 90, 8),
        field(ID_NFree, FieldInteger, "", 104, 16, 40, 12), grid(IDG_FreeAtoms, free, 0, 12, 32, 588, 88),
        field(1050, GroupBox, "Rigid Block Definition", 6, 130, 600, 96),
        field(1011, StaticText, "Number of rigid blocks:", 12, 142, 90, 8),
        field(ID_NBlocks, FieldInteger, "", 104, 140, 40, 12), grid(IDG_Blocks, blocks, 0, 12, 156, 588, 64),
        field(1010, StaticText, "Internal Coordinates", 6, 232, 100, 8),
        field(ID_ZMatrix, CheckBox, "Z Matrix Representation", 120, 232, 120, 10),
        grid(IDG_Internal, internal, 0, 6, 246, 600, 110), field(IDB_RefinePos, PushButton, "Refine Positions", 370, 362, 74, 14),
        field(IDB_RefineBiso, PushButton, "Refine B_iso", 450, 362, 74, 14)};
    // Fields 3, 7 and 10 are the grids for free atoms, blocks and internal coordinates, counted
    // from 0 in the list above. All three share one limit. The other entries are no grids, so the
    // indices have to be revised when a field is inserted.
    for (size_t k : {3u, 7u, 10u}) f[k].grid->max_rows = max_rigid_rows;
    f.push_back(field(IDOK, PushButton, "OK", 10, 362, 50, 14));
    f.push_back(field(IDCANCEL, PushButton, "Cancel", 66, 362, 50, 14));
    f.push_back(field(IDHELP, PushButton, "Help", 122, 362, 50, 14));
    f.push_back(field(IDB_FixAll, PushButton, "Fix All", 530, 362, 74, 14));
    out.push_back(form_of(IDD_Atoms3, "Atoms Information", 612, 382, std::move(f)));
  }
  return out;
}

}  // namespace

}  // namespace scrivel

// ---- The output options (dialog 326 and its pages) ----
#include "editor/rc/scrivel_rc_output.h"

namespace scrivel {

namespace output_forms {

using namespace winteracter;
using namespace scrivel::rc;

namespace {

// Check-box columns headed by their numbers (patterns or phases).
std::vector<kit::grid_column> numbered_boxes(int count) {
  std::vector<kit::grid_column> c;
  for (int k = 1; k <= count; ++k) c.push_back(kit::grid_column{kit::c_check, 3, std::to_string(k), kit::field_enabled, {}, ""});
  return c;
}
// The row count is the number of labels, so a row and its text cannot get out of step. A new
// output choice needs just another string at the call, but the position of a row is what
// identifies it, so new ones belong at the end.
kit::form_field box_grid(int id, int count, const std::vector<std::string>& rows, double x, double y, double w, double h) {
  kit::form_field g = grid(id, numbered_boxes(count), static_cast<int>(rows.size()), x, y, w, h);
  g.grid->row_labels = rows;
  return g;
}
// A page whose grid has a check-box column per pattern or phase, under a caption.
kit::form box_page(int id, const std::string& title, const char* caption, int grid_id, int count,
                   const std::vector<std::string>& rows) {
  // The grid takes up almost the whole page, 368 by 100 under the caption. Callers pass 7 columns
  // with the caption "Patterns" and 16 with "Phases"; the two have to be changed together.
  return dialog(id, title, 380, 120,
                {field(1007, StaticText, caption, 6, 4, 60, 8), box_grid(grid_id, count, rows, 6, 14, 368, 100)});
}
kit::form limits_page(int id, const std::string& title, int grid_id) {
  // The box column has a blank header, because the row labels already say which pattern it
  // switches on.
  kit::form_field g = grid(grid_id,
                           {kit::grid_column{kit::c_check, 3, " ", kit::field_enabled, {}, ""},
                            kit::grid_column{kit::c_real, 10, "TH_min", kit::field_enabled, {}, ""},
                            kit::grid_column{kit::c_real, 10, "TH_max", kit::field_enabled, {}, ""}},
                           4, 6, 6, 200, 100);
  // The grid opens with four rows but may grow to seven, the number of patterns the editor
  // handles. Labels are given for the first four only, to match the rows present.
  g.grid->max_rows = 7;
  for (int p = 1; p <= 4; ++p) g.grid->row_labels.push_back("Pattern " + std::to_string(p));
  return dialog(id, title, 380, 120, {g});
}

}  // namespace

}  // namespace output_forms

namespace {

// The Output Information dialog (326) with its nested pages.
std::vector<kit::form> output_resources() {
  using namespace output_forms;
  std::vector<kit::form> all;
  // The update menu and the file boxes apply to the whole job and stay on the dialog. Everything
  // that is chosen per pattern or per phase lies in the tabs, two levels deep: three pages, which
  // hold three, seven and four pages in turn.
  kit::form d = dialog(IDD_Output, "Output Information", 408, 356,
                       {field(1079, GroupBox, "PCR Input File", 6, 4, 396, 40),
                        field(1007, StaticText, "PCR Update:", 12, 16, 50, 8),
                        field(ID_PcrUpdate, FieldMenu, "", 64, 14, 120, 12),
                        field(ID_Classical, CheckBox, "Classical Output Format for a Single Pattern in PCR File", 12, 30, 280, 10),
                        field(1087, GroupBox, "Output Files", 6, 48, 396, 46),
                        field(ID_SymFile, CheckBox, "List of Symmetry operators on file (SYM)", 12, 58, 200, 10),
                        field(ID_RpaFile, CheckBox, "Summary of refined parameters (RPA)", 12, 70, 200, 10),
                        field(ID_CifFile, CheckBox, "Crystallographic Information File (CIF)", 12, 82, 200, 10),
                        tabs(IDT_Output, {IDD_OutGeneral, IDD_OutPatterns, IDD_OutPhases}, 6, 98, 396, 230),
                        field(IDOK, PushButton, "OK", 10, 336, 50, 14), field(IDCANCEL, PushButton, "Cancel", 66, 336, 50, 14),
                        field(IDHELP, PushButton, "Help", 122, 336, 50, 14)});
  // Field 2 is the ID_PcrUpdate menu, after the group and its caption. The entries are added here
  // because field() takes none, and before the form is copied into the list.
  d.fields[2].entries = {"Overwrite PCR File", "Create CODFIL.NEW"};
  d.fields[2].ivalue = 1;
  all.push_back(d);
  all.push_back(dialog(IDD_OutGeneral, "General Output Information", 390, 220,
                       {tabs(IDT_OutGeneral, {IDD_OutListing, IDD_OutSimulated, IDD_OutSummary}, 4, 4, 382, 210)}));
  all.push_back(dialog(IDD_OutPatterns, "Patterns Output Information", 390, 220,
                       {tabs(IDT_OutPatterns, {IDD_OutBackground, IDD_OutFourier, IDD_OutReflections, IDD_OutProfile,
                                               IDD_OutSubtracted, IDD_OutSaved, IDD_OutScreen},
                             4, 4, 382, 210)}));
  all.push_back(dialog(IDD_OutPhases, "Phases Output Information", 390, 220,
                       {tabs(IDT_OutPhases, {IDD_OutGraphics, IDD_OutOverlapped, IDD_OutDistances, IDD_OutAtomFiles}, 4,
                             4, 382, 210)}));
  // Each of the six rows is one kind of listing and each of the seven columns a pattern. The grid
  // shares the page with the menu and the box above it, so it is placed by hand and not through
  // box_page().
  kit::form listing = dialog(
      IDD_OutListing, "Output Information File (OUT)", 380, 180,
      {field(ID_LastCycle, CheckBox, "Only Information from the last cycle is printed", 6, 4, 220, 10),
       field(1026, StaticText, "Correlation Matrix Ouput:", 6, 20, 100, 8), field(ID_Correlation, FieldMenu, "", 108, 18, 160, 12),
       field(1010, StaticText, "Patterns", 6, 36, 60, 8),
       box_grid(IDG_Listing, 7,
                {"Reflection list is written before starting cycle", "Corrected profile intensities are written",
                 "Merged reflections list is written", "Cal. and Obs. profile intensities are written",
                 "Cal. and Obs. integrated intensities are written", "List reflec. from second wavelength is written"},
                6, 46, 368, 120)});
  // Field 2 is the correlation menu: the check box is 0 and the caption 1. Both settings are made
  // before the page is copied into the list.
  listing.fields[2].entries = {"None", "Correlation Matrix", "Diagonal L.S. Matrix (every cycle)"};
  listing.fields[2].ivalue = 1;
  all.push_back(listing);
  all.push_back(dialog(IDD_OutSimulated, "Simulated Diffraction File (SIM)", 380, 60,
                       {field(1027, StaticText, "Patterns", 6, 4, 60, 8),
                        box_grid(IDG_Simulated, 7, {"Simulation diffraction pattern File"}, 6, 14, 368, 40)}));
  all.push_back(dialog(IDD_OutSummary, "Summary Parameters File (SUM)", 380, 60,
                       {field(1027, StaticText, "Patterns", 6, 4, 60, 8),
                        box_grid(IDG_Summary, 7, {"Analysis of the goodness of the refinement"}, 6, 14, 368, 40)}));
  all.push_back(box_page(IDD_OutBackground, "Background File (BAC)", "Patterns", IDG_OutBackground, 7,
                         {"Background File", "Difference pattern File"}));
  all.push_back(box_page(IDD_OutFourier, "Structure Factors File (FOU)", "Patterns", IDG_OutFourier, 7,
                         {"CAMBRIDGE", "SHELX (hkl, ins)", "FOURIER (fou, inp)", "MAPELLE (fou,inp)"}));
  all.push_back(box_page(IDD_OutReflections, "Reflections File (HKL)", "Patterns", IDG_OutReflections, 7,
                         {"Code, h,k,l,mult,d,2TH,FWHM, I_o, I_c, (I_o - I_c)",
                          "h,k,l,mult,sin_TH/Lambda,2TH, FWHM,F**2,Sigm(F**2)", "h,k,l,mult,F_real,F_imag,2Theta,Intensity",
                          "h,k,l,F**2,Sigma(F**2)", "h,k,l,mult,F_calc,T_hkl,d_hkl,Q_hkl"}));
  all.push_back(box_page(IDD_OutProfile, "Refinement Profile File (PRF)", "Patterns", IDG_OutProfile, 7,
                         {"TARQUIL", "TARQUIL+IGOR", "TARQUIL+KALEINDAGRAPH", "PICSURE, XVGR", "XGRACE"}));
  all.push_back(box_page(IDD_OutSubtracted, "Calculated Profile File (SUB)", "Patterns", IDG_OutSubtracted, 7,
                         {"Calculate Profile for each Phase", "Calculate Profile + Backgrounf for each Phase"}));
  all.push_back(limits_page(IDD_OutSaved, "List Reflections File (SAV)", IDG_OutSaved));
  all.push_back(limits_page(IDD_OutScreen, "Refinement Plot on Screen", IDG_OutScreen));
  all.push_back(box_page(IDD_OutGraphics, "Graphical Format (SCH)", "Phases", IDG_OutGraphics, 16,
                         {"SCHAKAL Format", "STRUPLO Format"}));
  all.push_back(box_page(IDD_OutOverlapped, "Overlapped peaks List (INT)", "Phases", IDG_OutOverlapped, 16,
                         {"Overlapped peaks"}));
  {
    std::vector<kit::grid_column> cols = {
        kit::grid_column{kit::c_check, 3, "GC", kit::field_enabled, {}, ""},
        kit::grid_column{kit::c_real, 8, "Max. Distance", kit::field_enabled, {}, ""},
        kit::grid_column{kit::c_real, 8, "Max. Distance (Angle)", kit::field_enabled, {}, ""},
        kit::grid_column{kit::c_check, 3, "BVS", kit::field_enabled, {}, ""},
        kit::grid_column{kit::c_spin, 4, "N. Cations", kit::field_enabled, {}, ""},
        kit::grid_column{kit::c_spin, 4, "N. Anions", kit::field_enabled, {}, ""},
        kit::grid_column{kit::c_real, 8, "(%) Tolerance", kit::field_enabled, {}, ""},
        kit::grid_column{kit::c_string, 4, "Cation", kit::field_enabled, {}, ""},
        kit::grid_column{kit::c_string, 4, "Anion", kit::field_enabled, {}, ""}};
    // A row stands for a phase: three rows at first and at most sixteen, the number of phase pages
    // in the refinement dialog. The columns mix boxes, reals, spinners and texts, so box_page()
    // does not fit here.
    kit::form_field g = grid(IDG_OutDistances, cols, 3, 6, 28, 368, 150);
    g.grid->max_rows = 16;
    all.push_back(dialog(IDD_OutDistances, "Geometric Calculations (DIS)", 380, 180,
                         {field(1010, StaticText, "GC= Active the Geometric Calculations", 6, 4, 200, 8),
                          field(1011, StaticText, "BVS= Active the Bond Valence Sum calculations", 6, 14, 200, 8), g}));
  }
  all.push_back(box_page(IDD_OutAtomFiles, "Atoms Information File (ATM)", "Phases", IDG_OutAtomFiles, 16,
                         {"Atoms within a primitive cell for magnetic phase",
                          "Magnetic phase information for CORDANEL program", "Atoms inside a conventional cell"}));
  return all;
}

}  // namespace

}  // namespace scrivel

// ---- The propagation vectors and the atom dialogs of magnetic phases ----
#include "editor/rc/scrivel_rc_magnetic.h"

namespace scrivel {

namespace magnetic_forms {

using namespace winteracter;
using namespace scrivel::rc;
using refine_forms::pair_columns;

namespace {

kit::grid_column text_column(const char* h) { return kit::grid_column{kit::c_string, 5, h, kit::field_enabled, {}, ""}; }
kit::grid_column spin_column(const char* h) { return kit::grid_column{kit::c_spin, 5, h, kit::field_enabled, {}, ""}; }
kit::grid_column kind_column() {
  // Six kinds, two more than the thermal-factor menu of the non-magnetic atoms dialog can
  // distinguish by position: "Anisotropic" is the second entry there and the third here. A choice
  // has to be decoded with the list of its own dialog.
  return kit::grid_column{kit::c_menu, 14, "Therm. Fact.", kit::field_enabled,
                          {"Isotropic", "Magnetic", "Anisotropic", "Mag + Aniso", "Form Factor", "Biso -> BAniso"}, ""};
}
// Label, type, the two magnetic numbers (when asked) and the five pairs of an atom.
std::vector<kit::grid_column> atom_columns(bool magnetic, const char* typ = "Ntyp") {
  // Gives 12 columns without the magnetic pair and 14 with it. The pair is inserted after the
  // type, so it moves X from column 2 to column 4, counted from 0, and all that follow by two as
  // well.
  std::vector<kit::grid_column> c = {text_column("Label"), text_column(typ)};
  if (magnetic) c.push_back(spin_column("Mag. Rot.")), c.push_back(spin_column("Prog. Vec."));
  for (const auto& p : pair_columns({"X", "Y", "Z", "B", "Occ"})) c.push_back(p);
  return c;
}
// Grids in these dialogs share the left edge 12, the width 588, no initial rows and a limit of
// 500. Only the height and the vertical position are left to the caller.
kit::form_field atom_grid(int id, std::vector<kit::grid_column> cols, double y, double h) {
  kit::form_field g = grid(id, std::move(cols), 0, 12, y, 588, h);
  g.grid->max_rows = 500;
  return g;
}
// OK, Cancel, Help and the buttons that act on the grids, in one row.
void atom_buttons(std::vector<kit::form_field>& f, double y, bool baniso) {
  f.push_back(field(IDB_RefinePos, PushButton, "Refine Positions", 290, y, 74, 14));
  f.push_back(field(IDB_RefineBiso, PushButton, "Refine B_iso", 370, y, 74, 14));
  // The button is left out where the dialog has no anisotropic factors. Its place at x = 450 then
  // stays empty, so that Fix All keeps the same position in all four dialogs.
  if (baniso) f.push_back(field(IDB_RefineBaniso, PushButton, "Refine B_aniso", 450, y, 74, 14));
  f.push_back(field(IDB_FixAll, PushButton, "Fix All", 530, y, 74, 14));
  f.push_back(field(IDOK, PushButton, "OK", 10, y, 50, 14));
  f.push_back(field(IDCANCEL, PushButton, "Cancel", 66, y, 50, 14));
  f.push_back(field(IDHELP, PushButton, "Help", 122, y, 50, 14));
}
// The group, caption and count that open each magnetic atoms dialog. Callers append the atom grid
// next, which makes it field 3, inside the group that ends at y = 156.
std::vector<kit::form_field> atom_head() {
  return {field(1015, GroupBox, "List of Atoms", 6, 6, 600, 150), field(1007, StaticText, "Number of Atoms:", 12, 18, 70, 8),
          field(ID_NAT, FieldInteger, "", 86, 16, 40, 12)};
}

}  // namespace

}  // namespace magnetic_forms

std::vector<kit::form> magnetic_resources() {
  using namespace magnetic_forms;
  using refine_forms::closing_buttons;
  using refine_forms::form_of;
  std::vector<kit::form> all;
  {
    // Three components with a box each, six columns. The limit is set on g before the field list
    // copies it.
    kit::form_field g = grid(IDG_PropVectors, pair_columns({"X", "Y", "Z"}, 12), 0, 6, 36, 260, 120);
    g.grid->max_rows = max_vector_rows;
    std::vector<kit::form_field> f = {field(1007, StaticText, "Number of Propagation vectors:", 6, 8, 120, 8),
                                      field(ID_NVK, FieldInteger, "", 130, 6, 40, 12),
                                      field(ID_MinusK, CheckBox, "-k is added to the list", 6, 22, 120, 10), g};
    closing_buttons(f, 162, true);
    all.push_back(form_of(IDD_PropVectors, "Propagation vectors", 290, 182, std::move(f)));
  }
  // The seven pairs, 14 columns, that three of the four atoms dialogs use for their magnetic grid.
  // The remaining dialog describes a moment by size, phase and cone angles and has its own
  // headers.
  const std::vector<std::string> moment_heads = {"Rx", "Ry", "Rz", "Ix", "Iy", "Iz", "MPhase"};
  {
    std::vector<kit::form_field> f = atom_head();
    f.push_back(atom_grid(IDG_Atoms2, atom_columns(true), 32, 120));
    f.push_back(field(IDL_Moments2, StaticText, "Magnetic Parameters", 6, 160, 200, 8));
    // The grids under the atoms list repeat no label column, so their rows can be told apart only
    // by their position relative to the atom rows above.
    f.push_back(atom_grid(IDG_Moments2, pair_columns(moment_heads), 170, 80));
    f.push_back(field(IDL_Others2, StaticText, "Other Parameters", 6, 254, 200, 8));
    f.push_back(atom_grid(IDG_Others2, pair_columns({"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "MPhase"}), 264, 80));
    atom_buttons(f, 350, false);
    all.push_back(form_of(IDD_Atoms2, "Atoms Information", 612, 370, std::move(f)));
  }
  {
    std::vector<kit::form_field> f = atom_head();
    f.push_back(atom_grid(IDG_Atoms4, atom_columns(false, "NTyp"), 32, 120));
    f.push_back(atom_grid(IDG_Moments4, pair_columns({"Moment", "Beta", "Phase", "Cone (Phi)", "Cone (Theta)"}), 162, 100));
    atom_buttons(f, 270, false);
    all.push_back(form_of(IDD_Atoms4, "Atoms Information", 612, 290, std::move(f)));
  }
  std::vector<std::string> ffh = {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6"};
  for (int k = 7; k <= 14; ++k) ffh.push_back("F" + std::to_string(k));
  // The atom grid with a kind per atom and its last spin column, and the
  // magnetic grid under it.
  auto kind_top = [&](int atoms, const char* last, int moments, double h) {
    // Returns a field list and not a form, so the caller can go on adding its lower grids and
    // buttons. It fills the dialog down to y = 170 + h: 250 with h = 80, and 240 with h = 70,
    // where a further grid has to fit below. With the kind menu and the last spinner the atom grid
    // has 16 columns.
    std::vector<kit::form_field> f = atom_head();
    std::vector<kit::grid_column> cols = atom_columns(true);
    cols.push_back(kind_column());
    cols.push_back(spin_column(last));
    f.push_back(atom_grid(atoms, cols, 32, 120));
    f.push_back(field(1406, StaticText, "Magnetic Parameters", 6, 160, 200, 8));
    f.push_back(atom_grid(moments, pair_columns(moment_heads), 170, h));
    return f;
  };
  {
    std::vector<kit::form_field> f = kind_top(IDG_Atoms5, "Species", IDG_Moments5, 80);
    f.push_back(field(1352, StaticText, "Anisotropic Thermal Factors / Form Factors", 6, 254, 200, 8));
    f.push_back(atom_grid(IDG_Lower5, pair_columns(ffh), 264, 80));
    atom_buttons(f, 350, true);
    all.push_back(form_of(IDD_Atoms5, "Atoms Information", 612, 370, std::move(f)));
  }
  {
    // A height of 70 instead of 80 makes room for the third lower grid. The next caption starts at
    // 244, 4 below the end of the magnetic grid.
    std::vector<kit::form_field> f = kind_top(IDG_Atoms6, "Ndvk", IDG_Moments6, 70);
    f.push_back(field(1352, StaticText, "Anisotropic Thermal Factors", 6, 244, 200, 8));
    f.push_back(atom_grid(IDG_Aniso6, pair_columns(ffh), 254, 70));
    f.push_back(field(1353, StaticText, "Displacement Waves", 6, 328, 200, 8));
    // Seven pairs and two plain spinners make 16 columns. The spinners come after the pairs, at 14
    // and 15 counted from 0, so the even and odd rule for values and boxes holds only for the
    // first 14.
    std::vector<kit::grid_column> waves = pair_columns({"Dx", "Dy", "Dz", "Dxi", "Dyi", "Dzi", "DPhas"});
    waves.push_back(spin_column("Dep"));
    waves.push_back(spin_column("Dvek"));
    kit::form_field w = atom_grid(IDG_Waves6, waves, 338, 70);
    w.grid->max_rows = 500;
    f.push_back(w);
    atom_buttons(f, 414, true);
    all.push_back(form_of(IDD_Atoms6, "Atoms Information", 612, 434, std::move(f)));
  }
  return all;
}

}  // namespace scrivel
