// The diffraction-geometry dialog of one pattern: the geometry, the
// resolution function and its file, and the intensity corrections.
#include <algorithm>

#include "crystlib/ftext.h"
#include "crystlib/program_stop.h"
#include "editor/rc/scrivel_rc_patterns.h"
#include "editor/scrivel_dialog_aids.h"
#include "editor/scrivel_files.h"
#include "editor/scrivel_patterns.h"
#include "engine/afpd_par.h"
#include "engine/dfinou.h"
#include "engine/zv_irf.h"

namespace scrivel::scrivel_patterns {

namespace tp = engine::tessival_params;
namespace ti = engine::tessival_inout;
namespace si = scrivel::scrivel_initialize;
using namespace winteracter;
using namespace scrivel::rc;
using namespace scrivel::dialog_aids;

namespace {

// ILOR codes in menu order. Item k stands for geometries[k - 1], so the third item is -1 and the
// fifth is 3; reordering either the menu or this list alone would store wrong codes.
const std::vector<int> geometries = {0, 1, -1, 2, 3};
// The button's number does not give the code: ID_IRESO5 carries -1 and ID_IRESO6 carries 5.
const std::vector<code_item> resolutions = {{ID_IRESO0, 0},  {ID_IRESO1, 1}, {ID_IRESO2, 2}, {ID_IRESO3, 3},
                                            {ID_IRESO4, 4},  {ID_IRESO5, -1}, {ID_IRESO6, 5}, {ID_IRESO7, 6}};
const std::vector<code_item> corrections = {{ID_CORR1, 0}, {ID_CORR2, 1}, {ID_CORR3, 2}};
const std::vector<code_item> orientations = {{ID_NORI1, 0}, {ID_NORI2, 1}, {ID_NORI3, 2}, {ID_NORI4, 3}};
// The time-of-flight absorption list; the fifth item is the cylindrical
// correction the engine numbers 4.
const std::vector<int> absorptions = {0, 1, 2, 3, 4};

const char* const mosaic_label = "Fraction of mosaic-crystal(transmission):";
const char* const polarisation_label = "Polarisation factor (Synchroton):";

// Leaves page A selected, so a caller that goes on with another page has to select that page
// itself.
void file_live(bool on) {
  wdialogselect(IDD_DialogGeometryDataA);
  wdialogfieldstate(ID_FILEINSRESO, on ? Enabled : Disabled);
  wdialogfieldstate(IDB_Browse, on ? Enabled : Disabled);
}

// Each page is selected before its fields are touched, because the field calls carry no form.
// Fields that do not apply to the pattern are greyed and left unfilled, and store keeps the
// model's values for them.
void fill(int p) {
  wdialogselect(IDD_DialogGeometryData);
  wdialogtitle("Pattern Diffraction Geometry Information: " + pattern_text(p));
  // A code outside the list is shown with no item chosen and kept.
  if (int k = item_of(geometries, tp::ILOR(p))) wdialogputoption(ID_ILOR, k);
  // Page IRF.
  wdialogselect(IDD_DialogGeometryDataA);
  // The file field is touched only when IRESO has a button: code 0 greys it with its Browse
  // button, the others show the file's name.
  if (put_radio(resolutions, tp::IRESO(p))) {
    if (tp::IRESO(p) == 0) file_live(false);
    else wdialogputstring(ID_FILEINSRESO, crystlib::rtrim(ti::FILERES(p)));
  }
  wdialogselect(IDD_DialogGeometryDataA);
  // Resolution codes 5 and 6 are closed to patterns with IXUNIT 0. For other units the profile
  // number may close one of them: 9 closes code 6, and 10 closes code 5.
  if (tp::IXUNIT(p) == 0) {
    wdialogfieldstate(ID_IRESO6, Disabled);
    wdialogfieldstate(ID_IRESO7, Disabled);
  } else {
    if (tp::NPROF(p) == 9) wdialogfieldstate(ID_IRESO7, Disabled);
    if (tp::NPROF(p) == 10) wdialogfieldstate(ID_IRESO6, Disabled);
  }
  // Page Corrections.
  wdialogselect(IDD_DialogGeometryDataB);
  wdialograngereal(ID_SENT0, 0.0, 360.0);
  wdialograngereal(ID_RLIM, 0.0, 360.0);
  put_radio(corrections, tp::ICORR(p));
  put_radio(orientations, tp::NORI(p));
  if (tp::IXUNIT(p) == 0) put_real(ID_SENT0, tp::SENT0(p), 8, 3);
  else wdialogfieldstate(ID_SENT0, Disabled);
  if (tp::ICRYG == 0) {
    // One field serves two quantities. ILOR 2 keeps the form's own label, ILOR 3 changes it to the
    // polarisation label, and for other geometries the field is grey and empty.
    if (tp::ILOR(p) == 2) {
      put_real(ID_RKK, tp::RKK(p), 9, 4);
    } else if (tp::ILOR(p) == 3) {
      wdialogputstring(ID_LABRKK, polarisation_label);
      put_real(ID_RKK, tp::RKK(p), 9, 4);
    } else {
      wdialogfieldstate(ID_RKK, Disabled);
    }
    put_real(ID_CTHM, tp::CTHM(p), 8, 4);
    put_real(ID_TMV, tp::TMV(p), 8, 4);
    put_real(ID_RLIM, tp::RLIM(p), 8, 2);
  } else {
    for (int id : {ID_RKK, ID_CTHM, ID_TMV, ID_RLIM}) wdialogfieldstate(id, Disabled);
  }
  if (tp::IXUNIT(p) == 0) {
    wdialogfieldstate(ID_IABSCOR, Disabled);
  } else if (int k = item_of(absorptions, tp::IABSCOR(p))) {
    wdialogputoption(ID_IABSCOR, k);
  }
}

// OK: false when the dialog stays open.
bool store(int p) {
  wdialogselect(IDD_DialogGeometryData);
  int k = 0;
  wdialoggetmenu1(ID_ILOR, k);
  // With no item chosen, ILOR keeps its code, including one that the menu does not list.
  if (k >= 1 && k <= static_cast<int>(geometries.size())) tp::ILOR(p) = geometries[static_cast<size_t>(k - 1)];
  wdialogselect(IDD_DialogGeometryDataA);
  int reso = 0;
  const bool chosen = get_radio(resolutions, reso);
  if (chosen) {
    tp::IRESO(p) = reso;
    if (reso != 0) {
      std::string name;
      wdialoggetstring(ID_FILEINSRESO, name);
      ti::FILERES(p) = crystlib::trim(crystlib::cut(name, ti::len_file));
    }
  }
  if (chosen && reso != 0) {
    // The name just stored is tested, so a field of blanks counts as missing. Code 0 needs no file
    // and skips the test.
    if (crystlib::trim(ti::FILERES(p)).empty()) {
      error_message("Filename for IRF is neccessary");
      // The dialog stays open after the refusal, so the main form is selected again in place of
      // the page.
      wdialogselect(IDD_DialogGeometryData);
      return false;
    }
    if (si::new_data) {
      // A new model takes the instrument from the file: the profile terms
      // it replaces are cleared, unless the file cannot be read.
      read_resolution_file(p, tp::NPHT);
    }
  }
  wdialogselect(IDD_DialogGeometryDataB);
  int code = 0;
  if (get_radio(corrections, code)) tp::ICORR(p) = code;
  if (get_radio(orientations, code)) tp::NORI(p) = code;
  // Read under the same condition under which fill shows it; for other units the field is grey and
  // SENT0 stays.
  if (tp::IXUNIT(p) == 0) tp::SENT0(p) = get_real(ID_SENT0, tp::SENT0(p));
  if (tp::ICRYG == 0) {
    // A field never filled holds no number and keeps the model's value.
    tp::RKK(p) = get_real(ID_RKK, tp::RKK(p));
    tp::CTHM(p) = get_real(ID_CTHM, tp::CTHM(p));
    tp::TMV(p) = get_real(ID_TMV, tp::TMV(p));
    tp::RLIM(p) = get_real(ID_RLIM, tp::RLIM(p));
  }
  if (tp::IXUNIT(p) != 0) {
    wdialoggetmenu1(ID_IABSCOR, k);
    // Items count from 1 and codes from 0, so the fifth item stores 4.
    if (k >= 1 && k <= static_cast<int>(absorptions.size())) tp::IABSCOR(p) = absorptions[static_cast<size_t>(k - 1)];
  }
  wdialogselect(IDD_DialogGeometryData);
  return true;
}

}  // namespace

// fill ends on a page, so the main form is selected again before it is shown. The loop closes on
// Cancel or when store returns true; a missing resolution file name keeps it running.
void dialog_geometry(int& p) {
  wdialogload(IDD_DialogGeometryData);
  fill(p);
  wdialogselect(IDD_DialogGeometryData);
  wdialogshow(CurrentPos, CurrentPos, 0, SemiModeless);
  wmessageenable(FieldChangedMsgs, 1);
  run_loop(
      IDD_DialogGeometryData,
      [&p](int button) {
        switch (button) {
          case IDB_Browse: {
            std::string name;
            if (!wselectfile("Instrumental Resolution File|*.irf|", name, "Tessival Input Files")) {
              name.clear();
            } else {
              name = with_extension(name, ".irf");
            }
            wdialogselect(IDD_DialogGeometryData);
            // Brings the resolution page to the front so that the chosen name is seen. The page
            // must then be selected as well, or the name would be sent to the main form.
            wdialogsettab(IDT_GEOM, IDD_DialogGeometryDataA);
            wdialogselect(IDD_DialogGeometryDataA);
            wdialogputstring(ID_FILEINSRESO, name);
            return false;
          }
          case IDHELP: help_page("dialog_patgeometry.htm"); return false;
          case IDCANCEL: return true;
          case IDOK: return store(p);
          default: return false;
        }
      },
      [&p](int form, const win_message& m) {
        if (form == IDD_DialogGeometryDataA && inside(m)) {
          int reso = 0;
          wdialogselect(IDD_DialogGeometryDataA);
          // Choosing code 0 greys the file field and its Browse button; any other code opens them.
          if (get_radio(resolutions, reso)) file_live(reso != 0);
        } else if (form == IDD_DialogGeometryData && m.value2 == ID_ILOR && tp::ICRYG == 0) {
          wdialogselect(IDD_DialogGeometryData);
          int k = 0;
          wdialoggetmenu1(ID_ILOR, k);
          if (k < 1 || k > static_cast<int>(geometries.size())) return;
          tp::ILOR(p) = geometries[static_cast<size_t>(k - 1)];
          wdialogselect(IDD_DialogGeometryDataB);
          // Item 5 is ILOR code 3, the same case for which fill shows the polarisation label.
          wdialogputstring(ID_LABRKK, k == 5 ? polarisation_label : mosaic_label);
        }
      });
  wmessageenable(FieldChangedMsgs, 0);
  wdialogunload(IDD_DialogGeometryData);
}

// A failure can come as the file_error flag or as a thrown program_stop. The catch turns the
// second into the first, so one check below handles both.
bool read_resolution_file(int p, int nphases) {
  // Slots of the instrumental profile terms that a resolution file replaces.
  static const int irf_slots[] = {3, 4, 5, 14, 15, 16, 33, 34, 35, 36, 37, 43, 44, 45, 46, 47, 48, 49, 60, 61, 62, 63};
  ti::file_error = false;
  ti::file_error_mess.clear();
  // The reader's state is reset before the read and again after it, even when the read was
  // stopped, so nothing carries over between files.
  engine::instrumental_resolution::reset_irf();
  try {
    engine::instrumental_resolution::read_irf(p);
  } catch (const crystlib::program_stop& stop) {
    ti::file_error = true;
    ti::file_error_mess = stop.what();
  }
  engine::instrumental_resolution::reset_irf();
  if (ti::file_error) {
    error_message(ti::file_error_mess);
    // The flag is lowered once the message has been shown, so that later code does not take it for
    // a new error.
    ti::file_error = false;
    return false;
  }
  // Runs only after a good read. The list has 22 slots, so two phases have 44 terms of pattern p
  // set to zero; with nphases 0 nothing is cleared.
  for (int ph = 1; ph <= nphases; ++ph)
    for (int s : irf_slots) tp::PAR(ph, s, p) = 0.0f;
  return true;
}

}  // namespace scrivel::scrivel_patterns
