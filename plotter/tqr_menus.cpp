// The menu bar of the older plotter's main window: eleven menus, one row a
// record (depth, caption, help text shown in the status bar, command
// identifier, start state). A few rows are filled from the settings file when
// the menus are built: the user file kinds, the user programs, the user web
// links and the engine program's name.
#include <string>
#include <vector>

#include "crystlib/ftext.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_main_window.h"

namespace tarquil::main_window {

namespace tp = tarquil::tarquil_params;

namespace {

// What a row stands for.
enum row_kind { item, submenu, separator, user_files, user_programs, web_links, run_engine, help_switch };

// One row of the table that describes the whole menu tree. The tree is stored flat, in the order
// in which it is read on screen: a submenu's entries follow its row directly with a depth one
// greater, and the next row of equal or smaller depth ends them. The position of a row therefore
// decides its parent, and moving a submenu row means moving the deeper rows below it too.
struct menu_row {
  // A row may go at most one level deeper than the row before it, because menu_definition hangs
  // the deeper records on the last record one level up. Going back up may skip levels: the step
  // from depth 3 (1115) to depth 1 ("Tarquil news?") closes two lists at once.
  int depth;  // 0: a menu of the bar; 1: its items; 2 and 3: items of submenus
  // Selects the branch of add_row, and with it whether the row gives one record or several and
  // which of the other fields are read.
  row_kind kind;
  // Empty for separators and for the rows that become several entries. The run_engine and
  // help_switch rows do carry a caption, since only their help text or their state comes from the
  // settings.
  const char* caption;
  const char* help;
  // The number that rw_control receives when the entry is chosen, so two entries with the same
  // number would run the same command. It is 0 for submenus, separators and the rows whose several
  // entries get their numbers in add_row. Exit has 16385, a command that rw_control leaves to the
  // kit.
  int id;
  // Only the state at the time the menus are built; modification_menus and redefinition_menus set
  // the states afterwards. Entries that need a loaded pattern, such as Zoom (202), start grayed,
  // while those that open a file, such as 101, start enabled. The help_switch row ignores this
  // field.
  int state;  // 0 enabled, 1 grayed
};

// Short names that keep each table row on one line. Their values go to the kit unchanged through
// make, so they must remain the kit's codes for enabled and grayed.
constexpr int E = 0, G = 1;
// The same value as E, for the records that add_row builds without taking a state from the table.
constexpr int menu_enabled = 0;

// clang-format off
const menu_row menu_rows[] = {
  {0, submenu, "&File", "File and high-level functions", 0, E},
  {1, item, "&Open pattern file", "Open pattern file", 101, E},
  {1, item, "Open &raw data file", "Open raw dara file", 102, E},
  {1, item, "Open &Rietveld/profile file", "Open a file for a Rietveld plot", 103, E},
  {1, submenu, "Open &Microstructural file", "Open a file for microstructural analysis", 0, E},
  {2, item, "Open &ZV_MIC file", "Open a MIC file (created by Tessival)", 1041, E},
  {2, item, "Open &WHP file", "Open a WHP file for a Williamson Hall Plot", 1042, E},
  {2, item, "Open &ASS file", "Open a ASS file for Average Size Strain plot", 1043, E},
  {2, item, "Open &IPC file", "Open a IPC file (created by Tarquil)", 1044, E},
  {1, item, "open &Buffer file", "Buffer file contains a file name list", 105, E},
  {1, item, "open .&Tqr file", "Open a Tarquil file.TQR", 106, E},
  {1, item, "open .&Tgf file", "Open a Tarquil file.TGF", 107, E},
  {1, item, "&Select files", "select loaded files to plot", 108, G},
  {1, item, "&select section", "select sections to plot", 109, G},
  {1, item, "&View file", "View text of data file", 110, E},
  {1, item, "file &Infos", "Display infos about files", 111, G},
  {1, separator, "", "", 0, E},
  {1, item, "save Sup file", "Save data created by the calculation option", 112, G},
  {1, submenu, "save data as ...", "Save data", 0, E},
  {2, item, "save data as multicolumns file", "Save data in a multicolumns format", 1131, G},
  {2, item, "save data as XY file", "Save data in a 2 columns XY format", 1132, G},
  {2, item, "save data as INSTRM_0 file", "Save data in a free format (INSTRM=0)", 1133, G},
  {2, item, "save UXD file as single scans", "Save individual scans from multiple scan UXD file (INSTRM10 format)", 1134, G},
  {1, submenu, "save graphics &as", "Save graphics", 0, E},
  {2, item, "Save as .&Tqr file", "Save Tarquil plot in a file.TQR", 1141, G},
  {2, item, "Save as .&Tgf file", "Save Tarquil plot in a file.TGF", 1142, G},
  {1, separator, "", "", 0, E},
  {1, item, "&Reset", "Reset all the arrays", 115, E},
  {1, item, "Open settings file", "Open Tarquil settings file", 116, E},
  {1, item, "&Save settings", "Save Tarquil settings in Tarquil.set", 117, E},
  {1, separator, "", "", 0, E},
  {1, item, "&Print", "Print plot", 118, G},
  {1, submenu, "&Export graphics", "Export graphics", 0, E},
  {2, item, "export as PostScript file", "Save as PostScript file (.EPS)", 1191, G},
  {2, item, "export as HPGL file", "Save as HPGL file (.HPG)", 1192, G},
  {2, item, "export as BMP file", "Save as Bitmap file (.BMP)", 1193, G},
  {1, separator, "", "", 0, E},
  {1, item, "E&xit", "Exit the Tarquil program", 16385, E},

  {0, submenu, "&Plot", "Plot on screen", 0, E},
  {1, item, "&Focus", "Change X extrema", 201, G},
  {1, item, "&Zoom", "Change X and Y extrema", 202, G},
  {1, separator, "", "", 0, E},
  {1, item, "&Shift", "X and Y plot shifts", 203, G},
  {1, item, "&Offset", "X and Y offset", 204, G},
  {1, separator, "", "", 0, E},
  {1, submenu, "plot  3D", "Plot in a pseudo-3D mode", 0, E},
  {2, item, "plot  3D -", "Plot in a pseudo-3D mode (default negative parameters)", 2051, G},
  {2, item, "plot &3D +", "Plot in a pseudo-3D mode (default positive parameters)", 2052, G},
  {2, item, "&Hidden part", "Plot or not the hidden parts", 2053, G},
  {2, item, "&3d lines", "Plot or not 3D lines", 2054, G},
  {2, item, "&Reverse order", "Reverse plot order", 2055, G},
  {1, separator, "", "", 0, E},
  {1, item, "&Frame width", "Enter the frame width", 206, E},
  {1, separator, "", "", 0, E},
  {1, item, "&Error bars", "Plot the Y's sigma as error bars", 207, G},
  {1, separator, "", "", 0, E},
  {1, item, "e&xcluded regions", "Enter excluded regions", 210, G},
  {1, item, "excluded regions &color", "Select a color for the excluded regions", 211, G},
  {1, separator, "", "", 0, E},
  {1, item, "draw &horizontal line", "Draw an horizontal line (Y constant)", 212, G},
  {1, item, "draw &vertical line", "Draw an vertical line (X constant)", 213, G},
  {1, separator, "", "", 0, E},
  {1, item, "selected (hkl) reflexion", "Select and display (hkl) reflexion (single crystal data)", 214, G},

  {0, submenu, "&Options", "Graphic options", 0, E},
  {1, submenu, "Y scale", "Change Y scale", 0, E},
  {2, item, "Linear Y scale", "Plot data with linear Y scale", 3011, G},
  {2, item, "Log Y scale", "Plot data with log Y scale", 3012, G},
  {2, item, "SQRT(Y) scale", "Plot data with SRQT(Y) scale", 3013, G},
  {1, item, "&Graduations", "Select number of graduations", 302, G},
  {1, item, "Grid", "Plot X,Y grid", 303, G},
  {1, item, "Patterns &Colors", "Change the text colors", 304, G},
  {1, item, "Patterns &Markers", "Select type and size of markers", 305, G},
  {1, item, "Patterns &Style", "Select style plot", 306, G},
  {1, item, "Patterns &Pen width", "Select the pen width", 307, G},
  {1, submenu, "Background colors", "Change background colors", 0, E},
  {2, item, "Background &Screen color", "Change the screen color in the background", 308, E},
  {2, item, "Background &Text color", "Change the text color in the background", 3081, E},
  {2, item, "Background &Plot color", "Change the background plot color", 3082, E},
  {2, item, "&Frame color", "Change the frame color", 3083, E},
  {1, item, "Frame features", "Change frame features", 3084, G},

  {0, submenu, "Points &Selection", "Select and save points", 0, E},
  {1, item, "Automatic peak search", "Search Bragg peaks on pattern", 401, G},
  {1, item, "Save peaks", "Save results of the automatic peaks search", 402, G},
  {1, item, "Save peaks as .PRN file", "Save results of the automatic peaks search in a .PRN file", 403, G},
  {1, separator, "", "", 0, E},
  {1, item, "&Automatic background", "Automatic search of background points", 404, G},
  {1, item, "&Select background points", "Select background points", 405, G},
  {1, item, "Sa&Ve background points", "Save background selected points", 406, G},
  {1, separator, "", "", 0, E},
  {1, item, "&Select points", "Select points", 407, G},
  {1, item, "Sa&Ve selected points", "Save selected points", 408, G},
  {1, submenu, "Save &as ...", "Save selected points as ... file", 0, G},
  {2, item, "Save points for VANTREL0&4", "Save points in .VTI file for Vantrelix", 4091, G},
  {2, item, "Save points for &MORLIN", "Save points in .INP file for Morlinix", 4092, G},
  {2, item, "Save points for &ITO", "Save points in .ITO file for ITO (windowed version)", 4093, G},
  {2, item, "Save points for &McMaille", "Save points in .DAT file for McMaille (black box mode)", 4094, G},
  {2, item, "Save points for &ViradUVEV", "Save points in .SAT file for ViradUVEV", 4095, G},
  {1, separator, "", "", 0, E},
  {1, item, "&Add peaks/background points", "Add reflexions to the automatic peaks list", 410, G},
  {1, item, "&Remove peaks/background points", "Remove reflexions from the automatic peaks list", 411, G},
  {1, item, "Cancel display of peaks/background points", "Cancel display of all peaks/background points", 412, G},

  {0, submenu, "&X space", "Change the X space", 0, E},
  {1, item, "&Enter wavelength (\u00c5)", "Enter wavelength (\u00c5)", 501, G},
  {1, item, "&2Theta/T.O.F./Energy", "Plot in 2Theta / time of flight or Energy space", 502, G},
  {1, item, "&Q (\u00c5-1)", "Plot in Q space", 503, G},
  {1, item, "&d (\u00c5)", "Plot in d(\u00c5) space", 504, G},
  {1, item, "&sinTheta/l", "Plot in sinTheta / lambda space", 505, G},
  {1, item, "s = 1/&d", "Plot in 1/ d  space", 506, G},
  {1, separator, "", "", 0, E},
  {1, item, "&Change to W.H. plot", "Display Williamson Hall plot [beta* = f(d*)]", 507, G},
  {1, item, "Save data as WHP file", "Save data as Williamson Hall plot file [beta* = f(d*)]", 508, G},
  {1, item, "&Change to ASS plot", "Display Average Size Strain plot [(beta*/d*)2 = f(beta*/d*2)]", 509, G},
  {1, item, "Save data as ASS file", "Save data as Average Size Strain plot file [(beta*/d*)2 = f(beta*/d*2)]", 510, G},
  {1, separator, "", "", 0, E},
  {1, item, "&Change wavelength", "Display powder pattern with another wavelength", 511, G},

  {0, submenu, "&Calculations", "Calculation on the data", 0, E},
  {1, item, "&Summation", "Plot the data summation", 601, G},
  {1, item, "&Difference", "Plot the difference curve", 602, G},
  {1, item, "&Average", "Plot the averaged curve", 603, G},
  {1, item, "&Multiply X and/or Y", "Multiply X and Y values by a constant value", 604, G},
  {1, item, "&Derivative data", "Derivative data calculation", 605, G},
  {1, submenu, "&Smoothing", "Smoothing data", 0, E},
  {2, item, "&Conventional Smoothing", "Conventional Smoothing", 6061, G},
  {2, item, "&Fourier Filtering", "Smoothing with Fourier Filtering", 6062, G},
  {1, item, "&Normalization", "Plot normalized data", 607, G},
  {1, item, "&Constant time normalisation (UXD)", "Create constant normalized data", 608, G},
  {1, separator, "", "", 0, E},
  {1, item, "&Centroid", "Centroid of points", 609, G},
  {1, item, "&Integration", "Integration between selected_points", 610, G},
  {1, separator, "", "", 0, E},
  {1, item, "&Profile fitting", "Profile peaks fitting", 611, G},
  {1, item, "&Reload data file", "Reload previous data file", 612, G},
  {1, item, "&Fit with CWL .PIK/.NEW", "Profile fitting from a CWL PIK file", 613, E},
  {1, item, "&Fit with TOF .PIK/.NEW", "Profile fitting from a TOF PIK file", 614, E},
  {1, separator, "", "", 0, E},
  {1, submenu, "&Background substraction", "Background substraction", 0, E},
  {2, item, "&Background points", "Selection of background points", 615, G},
  {2, item, "&Data - background", "Remove background contribution", 616, G},
  {1, separator, "", "", 0, E},
  {1, item, "&FWHM (Caglioti)", "Fwhm calculation (Caglioti formula)", 617, E},
  {1, item, "&I.R.F. (U,V,W,X,Y,Z)", "Instrumental Resolution Fonction", 618, E},
  {1, item, "&Read I.R.F. file", "Read I.R.F. file", 619, E},
  {1, separator, "", "", 0, E},
  {1, item, "&Linear fit", "Lineat fit of the microstructural plot", 620, E},

  {0, submenu, "&Rietveld plot options", "Rietveld files plot options", 0, E},
  {1, item, "&(hkl) list", "Bragg reflexions list", 701, G},
  {1, item, "&Zero difference", "Plot Yobs-Ycalc = 0", 702, G},
  {1, item, "&Reload Rietveld file", "Reload and plot the Rietveld file", 703, G},
  {1, item, "&Excluded regions", "Plot or not in excluded regions", 704, G},
  {1, item, "&Plot equi-F2 line", "Plot or not the y = x line", 705, G},

  {0, submenu, "&Text", "text display", 0, E},
  {1, item, "&Open reflexions file", "Open reflexions text file", 800, G},
  {1, item, "&Write reflexions text", "Write reflexions text (hkl indices, positions)", 801, G},
  {1, item, "&Display reflexions list", "Display reflexions list)", 802, G},
  {1, item, "&Filename (ON/OFF)", "Write or not the filenames", 803, G},
  {1, item, "legend &Text", "Enter legends", 804, G},
  {1, item, "&Write graduations", "Write or not the X and Y graduations", 805, G},
  {1, item, "&Negative graduations", "Write or not the Y negative graduations", 806, G},
  {1, submenu, "text colors", "Change text colors (legend, graduations)", 0, E},
  {2, item, "main legend &Color", "Change the main legend color", 8071, G},
  {2, item, "X legend color", "Change the X legend color", 8072, G},
  {2, item, "Y legend color", "Change the Y legend color", 8073, G},
  {2, item, "X graduations color", "Select X graduations color", 8074, G},
  {2, item, "Y graduations color", "Select Y graduations color", 8075, G},
  {2, item, "Indices color", "Select (hkl) indices color", 8076, G},
  {1, submenu, "text fonts", "Change text fonts (legend, graduations)", 0, E},
  {2, item, "main legend &Font", "Change the main legend font", 8081, G},
  {2, item, "X legend font", "Change the X legend font", 8082, G},
  {2, item, "Y legend font", "Change the Y legend font", 8083, G},
  {2, item, "X graduations font", "Select X graduations font", 8084, G},
  {2, item, "Y graduations font", "Select Y graduations font", 8085, G},
  {2, item, "File name font", "Select file name font", 8086, G},
  {2, item, "(hkl) indices font", "Select (hkl) indices font", 8087, G},
  {1, item, "&Legends positions", "Change positions and rotation values for legends", 809, G},

  {0, submenu, "&External applications", "External applications", 0, E},
  {1, item, "&DOS window", "Open a DOS window", 91, E},
  {1, item, "&Explorer", "Open the current folder in the file manager", 92, E},
  {1, submenu, "Edit a file", "Edit a file", 0, E},
  {2, item, "*.* file", "Edit a file", 93, E},
  {2, item, "*.&PCR file", "Edit PCR file (input file for Tessival)", 931, E},
  {2, item, "*.&PIK file", "Edit PIK file (input file for profile fitting)", 932, E},
  {2, item, "*.&VTI file", "Edit VTI file (input file for Vantrel)", 933, E},
  {2, item, "*.&INP file", "Edit IND file (input file for MORLIN)", 934, E},
  {2, item, "*.I&TO file", "Edit ITO file (input file for ITO)", 935, E},
  {2, item, "*.&SAT file", "Edit SAT file (input file for SuperCell)", 936, E},
  {2, user_files, "", "", 0, E},
  {2, separator, "", "", 0, E},
  {2, item, "Tarquil.set file", "Edit the Tarquil.set settings file", 9311, E},
  {2, item, "VANTRELIX.ini file", "Edit the VANTRELIX.ini settings file", 9312, E},
  {2, item, "MORLINIX.ini file", "Edit the MORLINIX.ini settings file", 9313, E},
  {1, run_engine, "Run &Tessival", "", 94, E},
  {1, item, "Run &VANTREL", "Run VANTREL program", 98, E},
  {1, item, "Run &MORLIN", "Run MORLINIX program", 99, E},
  {1, item, "Run &ITO", "Run ITO program (windowed version)", 910, E},
  {1, item, "Run &SuperCell", "Run SuperCell program", 911, E},
  {1, item, "Run &Scrivel", "Run Scrivel program (edition of PCR files)", 912, E},
  {1, item, "Run &Fglisk", "Run Fglisk program (Distance/Angle/BVS calculations)", 913, E},
  {1, item, "Run &Mapelle", "Run Mapelle program (Fourier Maps calculations)", 914, E},
  {1, submenu, "Run user's programs", "Run programs defined by user", 0, E},
  {2, user_programs, "", "", 0, E},
  {1, item, "Select EXE file", "Select EXE file to run", 915, E},
  {1, separator, "", "", 0, E},
  {1, item, "Define applications", "Define system appplications (editor, PDF reader, PostScript viewer ...)", 916, E},
  {1, item, "Launch PDF reader", "Run the PDF reader with a selected .pdf file", 917, E},
  {1, item, "Launch PostScript viewer", "Run the PostScript viewer with a selected PS file", 918, E},
  {1, item, "Launch BMP viewer", "Run the BMP viewer with a selected BMP file", 919, E},
  {1, item, "Launch HGL viewer", "Run the HGL viewer with a selected BMP file", 920, E},
  {1, item, "Launch CIF viewer", "Run the CIF viewer with a selected CIF file", 921, E},
  {1, separator, "", "", 0, E},
  {1, item, "Run the Windows calculator", "Run the Windows calculator", 922, E},

  {0, submenu, "&Tools", "Some crystallographic tools", 0, E},
  {1, item, "&Space groups info", "get info about space group", 1001, E},
  {1, item, "hkl list generation", "Generation of hkl list", 1002, E},
  {1, item, "Unit cell &volume calculation", "Calculation of the volume of a unit cell", 1003, E},
  {1, item, "Molecular &weight calculation", "Calculation of molecular weight", 1004, E},

  {0, submenu, "&Help", "Help and About", 0, E},
  {1, submenu, "&User's guides", "Edit user's guides", 0, E},
  {2, submenu, "Tarquil user's guide", "Edit Tarquil user's guide", 0, E},
  {3, item, "Tarquil user's guide (ASCII format)", "Edit Tarquil user's guide (ASCII document)", 1101, E},
  {3, item, "&Tarquil user's guide (PDF format)", "Display Tarquil user's guide (Tarquil.pdf)", 1102, E},
  {2, submenu, "Tessival user's guide", "Edit Tessival user's guide", 0, E},
  {3, item, "Tessival user's guide (ASCII format)", "Edit Tessival user's guide", 1103, E},
  {3, item, "&Tessival manual (PDF format)", "Display Tessival user's guide (Tessival_manual.pdf)", 1104, E},
  {3, item, "&Tessival manual (HTML format)", "Display Tessival user's guide (Zv_frame.HTML)", 1105, E},
  {3, item, "&Tessival and tof data treatmant", "Display 'Tessival and TOF data' user's guide (TOF_tessival.pdf)", 1106, E},
  {2, item, "&Vantrel user's guide", "Edit Vantrel user's guide", 1107, E},
  {2, item, "&Morlin user's guide", "Edit Morlin user's guide", 1108, E},
  {2, item, "&ITO user's guide", "Edit ITO user's guide", 1109, E},
  {2, item, "&SuperCell user's guide", "Edit SuperCell user's guide", 1110, E},
  {2, item, "&Tessival Studio user's guide", "Tessival Studio user's guide", 1111, E},
  {2, submenu, "Modarix user's guide", "Edit Modarix user's guide", 0, E},
  {3, item, "Modarix user's guide (ASCII format)", "Edit Modarix user's guide", 1112, E},
  {3, item, "&Modarix manual (HTML format)", "Display Modarix user's guide (Modarix.htm)", 1113, E},
  {2, submenu, "Olmira user's guide", "Edit Olmira user's guide", 0, E},
  {3, item, "Olmira user's guide (ASCII format)", "Edit Olmira user's guide", 1114, E},
  {3, item, "&Olmira manual (HTML format)", "Display Olmira user's guide (Olmira.htm)", 1115, E},
  {1, submenu, "Tarquil news?", "What's new in Tarquil ?", 0, E},
  {2, item, "Tarquil news? (ASCII format)", "What's new in Tarquil ? (ASCII document)", 1116, E},
  {2, item, "Tarquil news? (HTML format)", "What's new in Tarquil ? (HTML document)", 1117, E},
  {1, submenu, "Tessival news?", "What's new in Tessival", 0, E},
  {2, item, "Tessival news? (ASCII format)", "What's new in Tessival ? (ASCII document)", 1118, E},
  {2, item, "Tessival news? (HTML format)", "What's new in Tessival ? (HTML document)", 1119, E},
  {1, item, "&Settings", "Tarquil.set", 1120, E},
  {1, help_switch, "Help Files (ON/OFF)", "Display or not help files", 1121, E},
  {1, item, "Tarquil Help file", "load the Tarquil.HLP file", 1122, E},
  {1, separator, "", "", 0, E},
  {1, item, "&Tarquil web site", "Internet access to the Tarquil web site", 1123, E},
  {1, item, "&Download Tarquil", "Download Tarquil in the Tarquil web site", 1124, E},
  {1, item, "Download &Tessival Suite", "Download Tessival Suite in the Tessival web site", 1125, E},
  {1, separator, "", "", 0, E},
  {1, submenu, "Links to", "Links to powder diffraction web sites", 0, E},
  {2, item, "CCP14", "Link to the CCP14 web site", 1127, E},
  {2, item, "IUCr", "Link to the IUCr web site (powder commission)", 1128, E},
  {2, web_links, "", "", 0, E},
  {1, separator, "", "", 0, E},
  {1, item, "&About", "What can you tell me about the program", 1129, E},
};
// clang-format on

std::string rtrimmed(const std::string& s) { return crystlib::rtrim(s); }

// The text k of a settings list (1-based), blank beyond its end.
std::string setting(const crystlib::farray<std::string, 1>& list, int k) {
  // The order of the tests matters: the size is asked only of an allocated list, and the element
  // is read only once k is known to lie in 1..size. With a list of 2 texts, k = 2 gives the second
  // without its trailing blanks and k = 3 gives an empty text, so the loops in add_row can run to
  // their fixed counts however few texts the settings supplied.
  return list.allocated() && k >= 1 && k <= list.size() ? rtrimmed(list(k)) : std::string();
}

// Builds one complete record without a submenu. For a submenu row that part is filled in later, by
// close_to in menu_definition, once all its entries have been collected.
realwin::menu_item make(std::string_view caption, std::string_view help, int id, int state) {
  realwin::menu_item m;
  realwin::set_menu_item(m, caption, help, id, state);
  return m;
}

// Appends the records of one row to the list (the rows filled from the
// settings give several records).
void add_row(const menu_row& r, std::vector<realwin::menu_item>& list) {
  // There is no default branch: a new row_kind without a case here would add no record at all, and
  // deeper rows after it would then hang on whichever record came before. Whatever a case appends
  // goes to the end of the list, which keeps the order of the table and makes the last record the
  // parent of any deeper rows that follow.
  switch (r.kind) {
    case item:
    // A submenu starts out as the same kind of record as an item. It becomes a real submenu only
    // when deeper rows follow and close_to attaches them, so a submenu row without any would stay
    // an ordinary entry with identifier 0.
    case submenu: list.push_back(make(r.caption, r.help, r.id, r.state)); break;
    case separator: {
      // Only the state marks a separator, so the record bypasses make and the row's caption, help,
      // identifier and state are not used.
      realwin::menu_item s;
      s.state = realwin::MENU_SEPARATOR;
      list.push_back(s);
      break;
    }
    case user_files: {
      // Always four entries, whatever the settings define: 937, 938, 939, 9310.
      constexpr int ids[tp::n_user_files] = {937, 938, 939, 9310};
      // k counts from 1 for the settings lists but the identifiers are indexed from 0, so the
      // fourth kind (k = 4) takes ids[3] = 9310. The numbers are listed rather than computed
      // because they jump from 939 to 9310; the fixed settings-file rows go on from there with
      // 9311. If n_user_files is raised, the list of identifiers must grow with it, as elements
      // without an initialiser are 0.
      for (int k = 1; k <= tp::n_user_files; ++k)
        list.push_back(make(setting(tp::user_file_extension, k), "Edit " + setting(tp::user_file_type, k),
                            ids[k - 1], menu_enabled));
      break;
    }
    case user_programs:
      // The number of entries is fixed here as well: a program the settings leave undefined still
      // gets its record, with an empty caption and help text. The identifier gives the place in
      // the list, 9901 for the first program and 9902 for the second, so a handler can find the
      // program again as identifier - 9900. The caption is cut to 16 characters and the help text
      // is not; substr from position 0 is valid for an empty text too.
      for (int k = 1; k <= tp::n_user_programs; ++k)
        list.push_back(make(setting(tp::user_progr_name, k).substr(0, 16), setting(tp::user_progr_help, k), 9900 + k,
                            menu_enabled));
      break;
    case web_links:
      // Works like the user programs, with identifiers from 1281 on and captions cut to 32
      // characters. These entries follow the two fixed links (1127 and 1128) in the same submenu,
      // but their numbers do not continue that series. A site without a comment in the settings
      // gets the bare help text "Link to the ".
      for (int k = 1; k <= tp::n_web_sites; ++k)
        list.push_back(make(setting(tp::web_site_name, k).substr(0, 32), "Link to the " + setting(tp::web_site_comment, k),
                            1280 + k, menu_enabled));
      break;
    case run_engine:
      // The caption comes from the table, but the help text is composed from the engine's name in
      // the settings, with its trailing blanks removed so that no gap appears before "Rietveld".
      // The wording is the same as in engine_run_text, which serves the tool-bar button, so a
      // change to one belongs in the other as well.
      list.push_back(make(r.caption, "Run " + rtrimmed(tp::Tessival) + " Rietveld program", r.id, r.state));
      break;
    case help_switch:
      // The tick shows help_files as it stands when the menu is built, which is one reason why the
      // settings must be read before menu_definition is called. The state in the row is not used.
      list.push_back(make(r.caption, r.help, r.id, tp::help_files ? realwin::MENU_CHECKED : menu_enabled));
      break;
  }
}

}  // namespace

// Reads the engine's name afresh at each call, whereas the menu entry takes the name once, when
// the menus are built. The two texts therefore agree as long as the settings are loaded before
// both and the name stays the same.
std::string engine_run_text() { return "Run " + rtrimmed(tp::Tessival) + " Rietveld program"; }

// Turns the flat table into the tree in a single pass. It keeps one list of records for each
// depth; before a row is added, every deeper list is finished and attached to the last record of
// the list above it. The settings must already be loaded, because add_row copies their texts and
// the help switch into the records during this pass.
int menu_definition() {
  // The records of each depth are collected and handed to their parent when
  // a row of a smaller depth follows.
  std::vector<std::vector<realwin::menu_item>> open(5);
  // The tree grows in a local list, so menu_bar keeps its former content until the new one is
  // complete.
  std::vector<realwin::menu_item> bar;
  // Finishes all lists deeper than the given depth. Afterwards the lists below that depth are
  // empty, ready for the entries of the next submenu, while the list at the depth itself stays
  // open and can still grow.
  auto close_to = [&](int depth) {
    // Runs from the deepest level upwards, since a list must have received its own submenus before
    // it is moved into its parent. At "Tarquil news?" (depth 1), the depth 3 records 1114 and 1115
    // go to "Olmira user's guide" first, and only then does the depth 2 list holding that record
    // go to "&User's guides". The start value 3 is the greatest depth in the table; a depth 4 row
    // would be collected but never attached unless this were raised.
    for (int d = 3; d > depth; --d) {
      // Besides saving work, this protects the back() below: at the first row, "&File", all lists
      // and the bar are still empty, and back() on an empty list is undefined.
      if (open[static_cast<size_t>(d)].empty()) continue;
      // Must be a reference, as the submenu has to be attached to the record in the list itself
      // and not to a copy. Depth 1 has the bar as its parent, so open[0] is never filled.
      auto& parent = d == 1 ? bar : open[static_cast<size_t>(d - 1)];
      // The last record of the parent list is the submenu row that came just before these entries,
      // because nothing is added at the parent's depth until they have been closed.
      parent.back().submenu = std::move(open[static_cast<size_t>(d)]);
      // An entry that opens a submenu has no command of its own. The submenu rows hold 0 already;
      // an item row followed by deeper rows would lose its identifier here.
      parent.back().id = 0;
      // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
      // before the next submenu at this depth collects into it.
      open[static_cast<size_t>(d)].clear();
    }
  };
  for (const menu_row& r : menu_rows) {
    // Has to come before add_row. When the row "open &Buffer file" (105, depth 1) is reached, the
    // four entries 1041 to 1044 are still waiting at depth 2 and belong to "Open &Microstructural
    // file", at that moment the last record of depth 1. Were the new row added first, they would
    // end up under the Buffer entry, and its identifier 105 would be replaced by 0.
    close_to(r.depth);
    // Menus of the bar go straight into bar; any other row goes into the open list of its own
    // depth, which may receive several records from this one row.
    add_row(r, r.depth == 0 ? bar : open[static_cast<size_t>(r.depth)]);
  }
  // No row of depth 0 follows the last menu, so its entries are still waiting here; without this
  // call "&Help" would appear in the bar with nothing below it.
  close_to(0);
  // Replaces the whole tree, so a second call gives a bar rebuilt from the current settings rather
  // than doubled menus. References into the former records must not be used after this.
  menu_bar = std::move(bar);
  return 0;
}

}  // namespace tarquil::main_window
