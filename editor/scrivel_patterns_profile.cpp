// The profile data dialog of one pattern: data file and format, radiation
// and job, wavelengths, scattering variable and range, peak shape.
#include <cmath>

#include "crystlib/ftext.h"
#include "editor/rc/scrivel_rc_patterns.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_patterns.h"
#include "editor/scrivel_phases.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/peak_shapes.h"
#include "platform/os/os.h"

namespace scrivel::scrivel_patterns {

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace os = platform::os;
using namespace winteracter;
using namespace scrivel::rc;
using namespace scrivel::dialog_aids;

namespace {

// Format buttons in their order in the group, with the instrument code of each.
const std::vector<code_item> formats = {
    {ID_INSTRM1, 1},   {ID_INSTRM2, 6},   {ID_INSTRM3, 2},   {ID_INSTRM4, 3},   {ID_INSTRM5, 7},   {ID_INSTRM6, 8},
    {ID_INSTRM7, 0},   {ID_INSTRM8, 5},   {ID_INSTRM9, 12},  {ID_INSTRM10, 9},  {ID_INSTRM11, 4},  {ID_INSTRM12, -4},
    {ID_INSTRM13, 11}, {ID_INSTRM14, 10}, {ID_INSTRM15, 13}, {ID_INSTRM16, 14}};
const std::vector<code_item> jobs = {{ID_JOBTYP1, 0}, {ID_JOBTYP2, 1},  {ID_JOBTYP3, -1},
                                     {ID_JOBTYP4, 2}, {ID_JOBTYP5, 3}, {ID_JOBTYP6, -3}};
// The button's number is one above its code: ID_XUNITS1 is 0, the angle scale, then come 1 for
// time of flight and 2 for energy.
const std::vector<code_item> units = {{ID_XUNITS1, 0}, {ID_XUNITS2, 1}, {ID_XUNITS3, 2}};
// The shape menu offers the shapes of the phase's shape list, in its order.
const std::vector<int> shapes = [] {
  // The menu position is the only link between item and code: item k is shapes[k - 1] in fill,
  // store and shape_chosen alike.
  std::vector<int> codes;
  for (const auto& s : scrivel_phases::peak_shapes) codes.push_back(s.code);
  return codes;
}();

// The pattern being edited. dialog_profile sets it before fill runs; the helpers and the
// capture-free handlers read it from here.
int pattern = 1;
std::string data_ext;   // extension of the data file named after the control file
std::string shown_name;  // the data-file name the Browse dialog starts from
std::string opened_name;  // the data-file name the field showed when the dialog opened

std::string code() { return crystlib::trim(ti::FILENAM); }
// An unnamed job has no companion files; testing the name first avoids a search for a bare
// extension.
bool companion(const char* ext) { return !code().empty() && !os::find_with_extension(code(), ext).empty(); }

void show_wavelengths() {
  wdialogselect(IDD_DialogProfileDataB);
  put_real(ID_LAMBDA1, tp::LAMDA(1, pattern), 9, 6);
  put_real(ID_LAMBDA2, tp::LAMDA(2, pattern), 9, 6);
  // The ratio is shown without its sign: -0.5 appears as 0.5, which fits the field's range of 0 to
  // 10.
  put_real(ID_RATIO, std::fabs(tp::RATIO(2, pattern)), 8, 4);
}

// Leaves page B selected; a caller that still has work on another page must select it again.
void wavelengths_live(bool on) {
  wdialogselect(IDD_DialogProfileDataB);
  for (int id : {ID_LAMBDA1, ID_LAMBDA2, ID_RATIO, ID_WAVE}) wdialogfieldstate(id, on ? Enabled : Disabled);
}

// Fits the range page to the unit: angles run up to 360, the other scales up to 1e16, and ALPSD is
// open for angles only. The wavelengths come last because that call changes the selected page.
void unit_chosen(int unit) {
  wdialogselect(IDD_DialogProfileDataC);
  const char* lo = unit == 0 ? "Theta_min:" : unit == 1 ? "TOF_min:" : "E_min:";
  const char* hi = unit == 0 ? "Theta_max:" : unit == 1 ? "TOF_max:" : "E_max:";
  wdialogputstring(ID_LABTHMIN, lo);
  wdialogputstring(ID_LABTHMAX, hi);
  wdialogfieldstate(ID_ALPSD, unit == 0 ? Enabled : Disabled);
  const double top = unit == 0 ? 360.0 : 1e16;
  for (int id : {ID_THMIN, ID_THMAX, ID_STEP, ID_WDT, ID_ALPSD}) wdialograngereal(id, 0.0, top);
  wavelengths_live(unit == 0 && tp::ICRYG == 0);
}

void shape_chosen() {
  wdialogselect(IDD_DialogProfileDataC);
  int k = 0;
  wdialoggetmenu1(ID_NPROF, k);
  // The position is checked before it is used as an index. With no item chosen the shape counts as
  // not numerical and both file buttons go grey.
  const bool numerical = k >= 1 && k <= static_cast<int>(shapes.size()) &&
                         engine::peak_shapes::traits(shapes[static_cast<size_t>(k - 1)]).numerical;
  wdialogfieldstate(ID_NUMFILE1, numerical ? Enabled : Disabled);
  wdialogfieldstate(ID_NUMFILE2, numerical ? Enabled : Disabled);
}

void anode_chosen() {
  wdialogselect(IDD_DialogProfileDataB);
  int k = 0;
  wdialoggetmenu1(ID_WAVE, k);
  // Item 1 brings back the model's own wavelengths, and items 2 to 8 are the seven anodes. Item 4
  // is anodes[2], Cu, which fills in 1.54053, 1.54431 and a ratio of 0.5.
  if (k >= 2 && k <= 8) {
    const anode& a = anodes[static_cast<size_t>(k - 2)];
    put_real(ID_LAMBDA1, a.lambda1, 9, 6);
    put_real(ID_LAMBDA2, a.lambda2, 9, 6);
    put_real(ID_RATIO, 0.5f, 8, 4);
  } else if (k == 1) {
    show_wavelengths();
  }
}

void fill() {
  const int n = pattern;
  wdialogselect(IDD_DialogProfileData);
  wdialogtitle("Profile Data Information: " + pattern_text(n));
  // Page 304: the data file and its format.
  wdialogselect(IDD_DialogProfileDataA);
  // The first companion found wins: with both a .dat and a .csv beside the control file, .dat is
  // taken. With none the extension is empty.
  data_ext = companion(".dat") ? ".dat" : companion(".csv") ? ".csv" : companion(".xrdml") ? ".xrdml" : "";
  // In S_format the data file is named after the control file; otherwise the name is joined from
  // the model's stem and extension.
  shown_name = tp::S_format ? code() + data_ext : crystlib::rtrim(ti::FILEDAT(n)) + crystlib::rtrim(ti::EXTDAT(n));
  wdialogputstring(ID_FILEDAT, shown_name);
  opened_name = shown_name;
  put_radio(formats, tp::INSTR(n));
  // Page 303: radiation, job and wavelengths.
  wdialogselect(IDD_DialogProfileDataB);
  wdialograngereal(ID_LAMBDA1, 0.0, 50.0);
  wdialograngereal(ID_LAMBDA2, 0.0, 50.0);
  wdialograngereal(ID_RATIO, 0.0, 10.0);
  put_radio(jobs, tp::JOBTYP(n));
  if (tp::ICRYG == 0 && tp::IXUNIT(n) == 0) {
    show_wavelengths();
    wdialogselect(IDD_DialogProfileDataB);
    // anode_of gives 0 for a wavelength outside the list, which becomes item 1, the model's own
    // values; Cu gives 3 and so item 4.
    wdialogputoption(ID_WAVE, anode_of(tp::LAMDA(1, n)) + 1);
  } else {
    wavelengths_live(false);
  }
  // Page 109: scattering variable, range, window and peak shape.
  wdialogselect(IDD_DialogProfileDataC);
  // The limits are set before the values are put in, and must match those that unit_chosen sets
  // when the unit changes.
  const double top = tp::IXUNIT(n) == 0 ? 360.0 : 1e16;
  for (int id : {ID_THMIN, ID_THMAX, ID_STEP, ID_WDT, ID_ALPSD}) wdialograngereal(id, 0.0, top);
  if (put_radio(units, tp::IXUNIT(n))) {
    if (tp::IXUNIT(n) == 0) {
      put_real(ID_ALPSD, tp::ALPSD(n), 8, 3);
    } else {
      wdialogputstring(ID_LABTHMIN, tp::IXUNIT(n) == 1 ? "TOF_min:" : "E_min:");
      wdialogputstring(ID_LABTHMAX, tp::IXUNIT(n) == 1 ? "TOF_max:" : "E_max:");
      wdialogfieldstate(ID_ALPSD, Disabled);
    }
  }
  put_real(ID_THMIN, tp::THMIN(n), 11, 4);
  put_real(ID_THMAX, tp::THMAX(n), 11, 4);
  put_real(ID_STEP, tp::STEP(n), 11, 4);
  if (tp::ICRYG == 0) put_real(ID_WDT, tp::WDT(n), 8, 4);
  else wdialogfieldstate(ID_WDT, Disabled);
  // Both file buttons start grey and open again only for a numerical shape, where an existing .shp
  // companion decides which one is marked.
  wdialogfieldstate(ID_NUMFILE1, Disabled);
  wdialogfieldstate(ID_NUMFILE2, Disabled);
  // A profile number outside the menu leaves it without a chosen item, and store then keeps the
  // number.
  if (int k = item_of(shapes, tp::NPROF(n))) wdialogputoption(ID_NPROF, k);
  if (engine::peak_shapes::traits(tp::NPROF(n)).numerical) {
    wdialogfieldstate(ID_NUMFILE1, Enabled);
    wdialogfieldstate(ID_NUMFILE2, Enabled);
    wdialogputradiobutton(companion(".shp") ? ID_NUMFILE1 : ID_NUMFILE2);
  }
}

void store() {
  const int n = pattern;
  wdialogselect(IDD_DialogProfileDataA);
  std::string name;
  wdialoggetstring(ID_FILEDAT, name);
  // Whole: a data-file name cut short would be another file.
  name = crystlib::trim(name);
  std::string stem, ext;
  // Only an edited name reaches the model. In S_format the name shown is built from the control
  // file's, and storing it unasked would overwrite FILEDAT and EXTDAT.
  if (name == crystlib::trim(opened_name)) {
    // The name as shown: the data file stays as the model names it.
  } else if (split_name(name, stem, ext)) {
    ti::FILEDAT(n) = stem;
    ti::EXTDAT(n) = ext;
  } else {
    ti::FILEDAT(n) = name;  // a name without a dot keeps the extension; a blank one blanks the stem
  }
  int code = 0;
  if (get_radio(formats, code)) tp::INSTR(n) = code;
  wdialogselect(IDD_DialogProfileDataB);
  if (get_radio(jobs, code)) tp::JOBTYP(n) = code;
  wdialogselect(IDD_DialogProfileDataC);
  // Stays -1 when no unit button is chosen; IXUNIT, ALPSD and the wavelengths are then left alone.
  int unit = -1;
  get_radio(units, unit);
  // Goes by the unit now chosen on the form, not the one in the model, so a pattern just switched
  // to angles has its wavelengths stored too.
  if (tp::ICRYG == 0 && unit == 0) {
    wdialogselect(IDD_DialogProfileDataB);
    tp::LAMDA(1, n) = get_real(ID_LAMBDA1, tp::LAMDA(1, n));
    tp::LAMDA(2, n) = get_real(ID_LAMBDA2, tp::LAMDA(2, n));
    tp::RATIO(2, n) = get_real(ID_RATIO, std::fabs(tp::RATIO(2, n)));
    // The range fields read next are on page C, so it must be selected again after the detour to
    // page B.
    wdialogselect(IDD_DialogProfileDataC);
  }
  if (unit >= 0) tp::IXUNIT(n) = unit;
  if (unit == 0) tp::ALPSD(n) = get_real(ID_ALPSD, tp::ALPSD(n));
  tp::THMIN(n) = get_real(ID_THMIN, tp::THMIN(n));
  tp::THMAX(n) = get_real(ID_THMAX, tp::THMAX(n));
  tp::STEP(n) = get_real(ID_STEP, tp::STEP(n));
  // fill leaves this field grey and empty when ICRYG is not 0, so it is read under the same
  // condition.
  if (tp::ICRYG == 0) tp::WDT(n) = get_real(ID_WDT, tp::WDT(n));
  int k = 0;
  wdialoggetmenu1(ID_NPROF, k);
  if (k >= 1 && k <= static_cast<int>(shapes.size())) tp::NPROF(n) = shapes[static_cast<size_t>(k - 1)];
}

}  // namespace

std::vector<int> shape_menu_codes() { return shapes; }

std::vector<int> format_button_codes() {
  std::vector<int> codes;
  for (const code_item& f : formats) codes.push_back(f.code);
  return codes;
}

// Copies the number into the shared pattern before anything is filled; n itself is not changed.
// The handlers update fields on the form, and the model is written by store on OK.
void dialog_profile(int& n) {
  pattern = n;
  wdialogload(IDD_DialogProfileData);
  fill();
  wdialogselect(IDD_DialogProfileData);
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  run_loop(
      IDD_DialogProfileData,
      [](int button) {
        switch (button) {
          case IDB_Browse: {
            std::string name = shown_name;
            if (wselectfile("Name of Profile Data|*.dat;*.csv;*.xrdml|", name, "Tessival Input Files")) {
              // A name chosen without an extension gets that of the companion data file; when
              // there was no companion, data_ext is empty and the name stays bare.
              if (!has_extension(crystlib::trim(name))) name = crystlib::trim(name) + data_ext;
              // Kept so that the next Browse starts from this choice; after a cancelled one the
              // field and this name stay as they were.
              shown_name = name;
              wdialogselect(IDD_DialogProfileDataA);
              wdialogputstring(ID_FILEDAT, name);
            }
            return false;
          }
          case IDHELP: help_page("dialog_patdatafile.htm"); return false;
          case IDCANCEL: return true;
          case IDOK: store(); return true;
          default: return false;
        }
      },
      [](int, const win_message& m) {
        if (m.value2 == ID_NPROF) {
          shape_chosen();
        } else if (m.value2 == ID_WAVE) {
          anode_chosen();
        } else if (inside(m) && (m.value2 == ID_XUNITS1 || m.value2 == ID_XUNITS2 || m.value2 == ID_XUNITS3)) {
          // Turns the button into the same codes as the units list: 0, 1 or 2.
          unit_chosen(m.value2 == ID_XUNITS1 ? 0 : m.value2 == ID_XUNITS2 ? 1 : 2);
        }
      });
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_DialogProfileData);
}

}  // namespace scrivel::scrivel_patterns
