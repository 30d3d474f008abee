/*
 * Runs the dialog that starts a new control file, either from an empty model or from an imported
 * structure. The import commands split the chosen path, set the last folder and FILENAM, and call
 * a reader; show_importdata then copies the engine's cell, symbol and atoms onto the pages. Field
 * changes switch dependent controls on and off, and OK writes the job type and resolution file
 * into the engine's parameters. Winteracter calls act on the currently selected dialog, so each
 * routine selects its page before touching fields.
 */
#include "editor/scrivel_template.h"

#include <algorithm>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc.h"
#include "editor/rc/scrivel_rc_patterns.h"
#include "editor/rc/scrivel_rc_template.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_import.h"
#include "editor/scrivel_irf.h"
#include "editor/scrivel_par_win.h"
#include "editor/scrivel_patterns.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "platform/winteracter/winteracter.h"

namespace scrivel::scrivel_templates {

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace si = scrivel::scrivel_initialize;
namespace pw = scrivel::scrivel_par_win;
using namespace winteracter;
using namespace scrivel::rc;
using scrivel::dialog_aids::error_message;
using scrivel::dialog_aids::help_page;

namespace {

const char* const files_title = "Tessival Editor Files";

// Asks for a structure file; false when the dialog is left without a choice.
// The last folder and the control-file code follow the chosen name.
bool choose(const std::string& filter, std::string initial, chosen_name& parts) {
  // The selector overwrites initial with the chosen path. On a false return parts, the last folder
  // and FILENAM keep their old values.
  if (!wselectfile(filter, initial, files_title)) return false;
  parts = split_chosen(crystlib::trim(initial));
  pw::var_lastdir = parts.folder;
  ti::FILENAM = parts.code;
  return true;
}

void after_import() {
  if (si::hooks.writeinfo_statusbar) si::hooks.writeinfo_statusbar();
}

// The dialog's state while it is open.
bool import_file = false;
// Last seen state of the magnetic box, kept so that a field message can tell a real change from an
// unrelated one.
bool nmagnet = false;

// Caps the visible rows at template_symm_rows. With n at 0 or below the grid is disabled and its
// row count left as it was.
void operator_grid(int n) {
  wdialogselect(IDD_Dialog_Template2);
  if (n > 0) {
    wdialogfieldstate(ID_TSymm, Enabled);
    wgridrows(ID_TSymm, std::min(n, template_symm_rows));
  } else {
    wdialogfieldstate(ID_TSymm, Disabled);
  }
}

int operator_count() {
  wdialogselect(IDD_Dialog_Template2);
  // This first call discards any earlier error, so the test after the read reports on the read
  // alone. A field that cannot be read counts as 0 operators.
  infoerror();
  int n = 0;
  wdialoggetinteger(ID_TNs, n);
  return infoerror() == 0 ? n : 0;
}

// The OK button: false while the dialog must stay open.
bool store_template() {
  // An imported structure is already in the model, and starting a new one here would replace it.
  if (!import_file) {
    si::new_structure_model(false);
    if (crystlib::trim(tp::TITLE).empty()) tp::TITLE = "COMM";
    si::model_loaded = true;
    if (si::hooks.active_menuoptions) si::hooks.active_menuoptions(true);
  }
  si::new_data = true;
  tp::LST2(1) = 4;
  wdialogselect(IDD_Dialog_Template);
  int job = 1;
  wdialoggetradiobutton(ID_TJob1, job);
  if (job == 2) {
    tp::JOBTYP(1) = 3;
  } else if (job == 3) {
    tp::JOBTYP(1) = -3;
    tp::IXUNIT(1) = 1;
  } else {
    tp::JOBTYP(1) = 2;
  }
  int irf = 1;
  // The resolution page counts only when its second choice is set; otherwise FILERES, IRESO and
  // NPRO are not touched here.
  wdialoggetradiobutton(ID_T_IRF, irf);
  if (irf == 2) {
    std::string name;
    wdialoggetstring(ID_TIrf, name);
    name = crystlib::trim(name);
    if (name.empty()) {
      error_message("Instrumental Resolution File is neccesary...");
      return false;
    }
    ti::FILERES(1) = name;
    tp::IRESO(1) = type_irf_file(name);
    if (tp::IRESO(1) != 0 && si::new_data) scrivel::scrivel_patterns::read_resolution_file(1, 1);
    // Set after the resolution file is read, so these profile numbers have the last word for types
    // 5 and 6.
    if (tp::IRESO(1) == 5) tp::NPRO(1, 1) = 9;
    if (tp::IRESO(1) == 6) tp::NPRO(1, 1) = 10;
  }
  tp::PL_PRF(1) = 3;
  return true;
}

// A name without an extension gets one: "lab" becomes "lab.irf". Leaving the selector empties the
// field, even if it held a name.
void browse_irf() {
  std::string name;
  if (wselectfile("Name of Intrumental Resolution File|*.irf|", name, "IRF Files")) {
    if (split_chosen(name).extension.empty()) name += ".irf";
  } else {
    name.clear();
  }
  wdialogselect(IDD_Dialog_Template);
  wdialogputstring(ID_TIrf, name);
}

}  // namespace

// The code keeps its folder: "/data/a.b.cif" gives folder "/data", code "/data/a.b" and extension
// ".cif". Without a separator the folder is empty.
chosen_name split_chosen(const std::string& name) {
  chosen_name c;
  const auto sep = name.find_last_of("/\\");
  if (sep != std::string::npos) c.folder = name.substr(0, sep);
  const auto dot = name.rfind('.');
  // A dot before the last separator belongs to a folder name: "/data/run.1/sample" has no
  // extension, and the whole name is the code.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) {
    c.code = name;
  } else {
    c.code = name.substr(0, dot);
    c.extension = name.substr(dot);
  }
  return c;
}

namespace {

// Each asks for a file (the command does nothing when the dialog is left
// without a choice), sets the last folder and FILENAM from it and imports it.
void convert_ascii2pcr() {
  chosen_name c;
  if (!choose("Ascii Input File|*.*|", crystlib::trim(pw::var_lastdir) + pw::var_sep + "*.*", c)) return;
  // FILENAM lacks the extension, so the full name is put together again for this reader.
  si::read_asciifile(c.code + c.extension);
  after_import();
}

}  // namespace

void convert_cif2pcr() {
  chosen_name c;
  if (!choose("Crystallographic Input File|*.cif|", crystlib::trim(pw::var_lastdir) + pw::var_sep + "*.cif", c)) return;
  si::read_ciffile();
  after_import();
}

void convert_ins2pcr() {
  const std::string dir = crystlib::trim(pw::var_lastdir);
  chosen_name c;
  // With no last folder the selector starts from an empty name, since a lone separator would point
  // at the root.
  if (!choose("SHELX Input File|*.ins;*.res|", dir.empty() ? std::string() : dir + pw::var_sep, c)) return;
  // The file the user chose, not an instruction file of the same name.
  si::read_shxfile(c.extension.empty() ? std::string() : c.extension);
  after_import();
}

namespace {

// The imported cell, symbol and atoms on the dialog's pages.
void show_importdata() {
  wdialogselect(IDD_Dialog_Template2);
  for (int k = 1; k <= 3; ++k) {
    // One pass fills a length and its angle: k = 2 writes rows 2 and 5.
    wgridputcellreal(ID_TCell, k, 1, tp::SAVEC(1, k, 1), "(f11.6)");
    wgridputcellreal(ID_TCell, k + 3, 1, tp::SAVEC(1, k + 3, 1), "(f11.3)");
  }
  wdialogputstring(ID_TSpace, crystlib::rtrim(tp::SYMB(1)));
  wdialogfieldstate(ID_TNs, Disabled);
  wdialogfieldstate(ID_TSymm, Disabled);
  wdialogselect(IDD_Dialog_Template3);
  // A negative count shows no atoms, and a count above template_atom_rows shows just the first
  // ones.
  const int n = std::clamp(tp::NATOM(1), 0, template_atom_rows);
  wgridrows(ID_TAtom, n);
  for (int i = 1; i <= n; ++i) {
    wgridputcellstring(ID_TAtom, 1, i, crystlib::rtrim(tp::ATEXT(i)));
    wgridputcellstring(ID_TAtom, 2, i, crystlib::rtrim(tp::NTYP(i)));
    // Columns 1 and 2 hold the texts, so parameters 1 to 5 go to columns 3 to 7.
    for (int k = 1; k <= 5; ++k) wgridputcellreal(ID_TAtom, k + 2, i, tp::XL(i, k), "(f10.5)");
  }
  wdialogfieldstate(ID_TAtomMag, Disabled);
}

}  // namespace

// Only the presence of source matters here: with a value, the model is taken as already filled and
// is shown at once.
void sc_template(std::optional<std::string> source) {
  wdialogload(IDD_Dialog_Template);
  wdialogselect(IDD_Dialog_Template2);
  wdialogcolour(ID_TNs, -1, rgb(255, 255, 0));
  wdialograngeinteger(ID_TNs, 0, template_symm_rows);
  // This state outlives the dialog, so it is cleared to match the disabled operator fields at each
  // opening.
  nmagnet = false;
  wdialogfieldstate(ID_TNs, Disabled);
  wdialogfieldstate(ID_TSymm, Disabled);
  wdialogselect(IDD_Dialog_Template);
  wdialogfieldstate(ID_TIrf, Disabled);
  wdialogfieldstate(IDB_Browse, Disabled);
  import_file = source.has_value();
  if (import_file) show_importdata();
  // show_importdata leaves another page selected, so the main dialog must be selected again before
  // it is shown.
  wdialogselect(IDD_Dialog_Template);
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  scrivel::dialog_aids::run_loop(
      IDD_Dialog_Template,
      [](int button) {
        switch (button) {
          case IDOK: return store_template();
          case IDCANCEL: return true;
          case IDHELP: help_page("dialog_template.htm"); break;
          case IDB_Browse: browse_irf(); break;
          case IDB_ImportAscii:
          case IDB_ImportCif:
          case IDB_ImportIns:
            if (button == IDB_ImportAscii) convert_ascii2pcr();
            if (button == IDB_ImportCif) convert_cif2pcr();
            if (button == IDB_ImportIns) convert_ins2pcr();
            import_file = true;
            show_importdata();
            break;
          default: break;
        }
        // The commands may have selected other pages; the main dialog is made current again before
        // the loop goes on.
        wdialogselect(IDD_Dialog_Template);
        return false;
      },
      [](int form, const win_message&) {
        if (form == IDD_Dialog_Template) {
          wdialogselect(IDD_Dialog_Template);
          int irf = 1;
          wdialoggetradiobutton(ID_T_IRF, irf);
          for (int id : {ID_TIrf, IDB_Browse}) wdialogfieldstate(id, irf == 2 ? Enabled : Disabled);
        } else if (form == IDD_Dialog_Template2) {
          wdialogselect(IDD_Dialog_Template2);
          const bool was = nmagnet;
          nmagnet = scrivel::dialog_aids::checked(ID_TMag);
          if (nmagnet) {
            wdialogfieldstate(ID_TNs, Enabled);
            // The count is read again on each message from this page, so the grid follows the
            // number as it is edited.
            operator_grid(operator_count());
          } else {
            wdialogfieldstate(ID_TNs, Disabled);
            wdialogfieldstate(ID_TSymm, Disabled);
          }
          // The magnetic-atom grid follows the box at once.
          if (was != nmagnet) {
            wdialogselect(IDD_Dialog_Template3);
            wdialogfieldstate(ID_TAtomMag, nmagnet ? Enabled : Disabled);
          }
        } else if (form == IDD_Dialog_Template3) {
          wdialogselect(IDD_Dialog_Template3);
          wdialogfieldstate(ID_TAtomMag, nmagnet ? Enabled : Disabled);
        }
      });
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_Dialog_Template);
}

}  // namespace scrivel::scrivel_templates
