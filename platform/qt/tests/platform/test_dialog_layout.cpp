// The resource dialogs of the windowed programs as a user sees them on the
// Qt backend: every form and every tab page of the programs' resource
// tables, and the dialogs the first kit's programs build item by item, are
// shown for real and checked as widgets: every item inside the dialog, no two
// items overlapping (a group box holds its members), every caption of the
// table shown, every text fitting its widget, every button clickable. Each
// fault is printed, then the line "N dialogs, M faults"; any fault fails.
// A picture of each dialog goes to the gallery folder given as the argument;
// "small" after it checks the dialogs as a screen of 800 x 600 shows them.
#include <QApplication>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crystlib/program_stop.h"
#include "editor/resources.h"
#include "editor/scrivel_files.h"
#include "engine/dfinou.h"
#include "engine/windowed/windowed.h"
#include "indexing/vantrelix/vantrelix_front.h"
#include "platform/kit/backends.h"
#include "platform/qt/qt_forms.h"
#include "platform/qt/qt_layout.h"
#include "platform/qt/tests/platform/tab_stops.h"
#include "platform/realwin/realwin.h"
#include "platform/winteracter/winteracter.h"
#include "plotter/tqr_def.h"
#include "plotter/tqr_dialogs.h"
#include "plotter/tqr_ini.h"
#include "plotter/tqr_index_inputs.h"
#include "plotter/tqr_options.h"
#include "plotter/tqr_commands.h"
#include "plotter/tqr_plot.h"
#include "plotter/tqr_sequential.h"
#include "indexing/morlinix/morlinix_front.h"
#include "plotter/tqr_cryst_tools.h"
#include "plotter/tqr_window.h"
#include "plotter/calc/tqr_irf.h"
#include "plotter/fit/tqr_fit.h"
#include "plotter/tqr_file.h"
#include "plotter/tqr_file_prf.h"
#include "plotter/tqr_file_scan.h"
#include "plotter/tqr_launch.h"
#include "plotter/calc/tqr_calc.h"
#include "plotter/calc/tqr_search.h"
#include "plotter/tqr_services.h"
#include "plotter/tqr_set.h"
#include "plotter_gl/tarquilgl_main.h"
#include "viewer/resources.h"

namespace fs = std::filesystem;
namespace kit = platform::kit;
namespace qt = platform::qt;
namespace wi = winteracter;

// Qt's font library and Mesa keep a few allocations for the life of the
// process; the leak checker of the sanitizer build is told so, as for the
// real-window tests.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:swrast_dri.so\n";
}

namespace {

struct gallery {
  fs::path dir;
  int dialogs = 0;
  std::vector<std::string> faults;
  std::vector<std::string> not_checked;  // routines that showed no dialog
};
gallery G;
// The dialogs checked as a screen of 800 x 600 shows them.
bool small_screen = false;

std::string file_name(std::string s) {
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// Checks a shown dialog: its layout, the captions it must show, its picture.
void check(QWidget* d, const std::string& name, const std::vector<std::string>& captions) {
  QCoreApplication::processEvents();
  ++G.dialogs;
  for (auto& f : qt::layout_faults(d, name)) G.faults.push_back(f);
  std::set<std::string> shown;
  for (const auto& t : qt::shown_texts(d)) {
    shown.insert(trimmed(t));
    // A text that is not UTF-8 shows the replacement character.
    if (QString::fromStdString(t).contains(QChar::ReplacementCharacter))
      G.faults.push_back(name + ": \"" + t + "\" shows a replacement character");
  }
  for (const auto& c : captions)
    if (!trimmed(c).empty() && !shown.count(trimmed(c))) G.faults.push_back(name + ": caption \"" + c + "\" not shown");
  if (!G.dir.empty()) d->grab().save(QString::fromStdString((G.dir / (file_name(name) + ".png")).string()), "PNG");
}

// A dialog or box shown without a title: the window manager writes its own
// word there ("Untitled"), which says nothing of what the window asks.
void untitled(QWidget* d, const std::string& name) {
  if (d->windowTitle().trimmed().isEmpty()) G.faults.push_back(name + ": shown without a title");
}

// The captions of a form's fields that its widgets show (the text the
// program put in a label or a group box over the table's caption).
std::vector<std::string> captions_of(const kit::form& f) {
  std::vector<std::string> out;
  for (const auto& x : f.fields) {
    switch (x.kind) {
      case kit::f_static: out.push_back(x.text.empty() ? x.caption : x.text); break;
      case kit::f_group: out.push_back(x.text.empty() ? x.caption : x.text); break;
      case kit::f_check: case kit::f_radio: case kit::f_push: case kit::f_picture_button:
      case kit::f_string: case kit::f_real: case kit::f_integer: case kit::f_menu: case kit::f_track:
        out.push_back(x.caption);
        break;
      default: break;
    }
  }
  return out;
}

// A label of a form that says what the kit already writes beside another of
// its fields (the caption of an edit, a list or a track bar): the user reads
// the name twice.
void check_twice(const kit::form& f, const std::string& name) {
  std::map<std::string, int> drawn;
  for (const auto& x : f.fields)
    if ((x.kind == kit::f_string || x.kind == kit::f_real || x.kind == kit::f_integer || x.kind == kit::f_menu ||
         x.kind == kit::f_track) &&
        !trimmed(x.caption).empty())
      drawn.emplace(trimmed(x.caption), x.id);
  for (const auto& x : f.fields)
    if (x.kind == kit::f_static)
      if (auto it = drawn.find(trimmed(x.text.empty() ? x.caption : x.text)); it != drawn.end())
        G.faults.push_back(name + ": label " + std::to_string(x.id) + " repeats the caption \"" + it->first +
                           "\" of item " + std::to_string(it->second));
}

// Every form of a resource table shown by itself (tab pages inside their
// tab control, each page shown in turn).
void check_forms(const std::string& program, std::vector<kit::form> table) {
  std::set<int> pages;
  for (const auto& f : table)
    for (const auto& x : f.fields)
      if (x.kind == kit::f_tab) pages.insert(x.pages.begin(), x.pages.end());
  wi::set_resources(table);
  for (const auto& rf : table) {
    if (pages.count(rf.id)) continue;
    // On a small screen, the order Tab takes the items in as the dialog
    // shows them whole, with no scroll bars: the same once it scrolls.
    std::vector<std::string> whole;
    if (small_screen) {
      qt::set_dialog_height_limit(1 << 20);
      qt::set_dialog_width_limit(1 << 20);
      wi::wdialogload(rf.id);
      wi::wdialogselect(rf.id);
      wi::wdialogshow(-1, -1, 0, wi::Modeless);
      if (QWidget* d = qt::form_widget(rf.id)) whole = tab_stops(d);
      wi::wdialogselect(rf.id);
      wi::wdialoghide();
      wi::wdialogunload(rf.id);
      qt::set_dialog_height_limit(600 - 40);
      qt::set_dialog_width_limit(800 - 16);
    }
    wi::wdialogload(rf.id);
    wi::wdialogselect(rf.id);
    wi::wdialogshow(-1, -1, 0, wi::Modeless);
    QWidget* d = qt::form_widget(rf.id);
    const kit::form* f = kit::find_form(rf.id);
    const std::string name = program + " " + std::to_string(rf.id) + " " + (f ? f->title : "");
    if (!d || !f) {
      G.faults.push_back(name + ": not shown");
      continue;
    }
    if (small_screen && tab_stops(d) != whole)
      G.faults.push_back(name + ": Tab takes the items in the order " + joined(tab_stops(d)) +
                         " once scrolled, not " + joined(whole));
    std::vector<std::string> caps = captions_of(*f);
    check_twice(*f, name);
    // Items the table gives no place take the kit's default places: never
    // below the OK or Cancel button the table places, where a user who has
    // read the buttons would not look for them.
    const bool placed = std::any_of(f->fields.begin(), f->fields.end(), [](const kit::form_field& x) {
      return x.x != 0 || x.y != 0;
    });
    for (const char* button : {"1", "2"}) {
      QWidget* b = d->findChild<QWidget*>(button);
      if (!placed || !b || !b->isVisibleTo(d)) continue;
      for (const auto& x : f->fields)
        if (x.x == 0 && x.y == 0)
          if (QWidget* w = d->findChild<QWidget*>(QString::number(x.id)); w && w != b && w->isVisibleTo(d) &&
                                                                           w->mapTo(d, QPoint(0, 0)).y() >=
                                                                               b->mapTo(d, QPoint(0, b->height())).y())
            G.faults.push_back(name + ": item " + std::to_string(x.id) + " placed by default below button " + button);
    }
    // A caption the program sets while the dialog is shown is what the
    // group box says.
    for (const auto& x : f->fields)
      if (x.kind == kit::f_group && !trimmed(x.caption).empty()) {
        const std::string before = x.text, set = trimmed(x.caption) + " : set at run time";
        wi::wdialogselect(rf.id);
        wi::wdialogputstring(x.id, set);
        qt::form_flush();
        QCoreApplication::processEvents();
        std::set<std::string> now;
        for (const auto& t : qt::shown_texts(d)) now.insert(trimmed(t));
        if (!now.count(set)) G.faults.push_back(name + ": group " + std::to_string(x.id) + " does not show the caption set");
        wi::wdialogputstring(x.id, before);
        qt::form_flush();
      }
    QTabWidget* tabs = d->findChild<QTabWidget*>();
    if (!tabs) {
      check(d, name, caps);
    } else {
      const kit::form_field* tab = nullptr;
      for (const auto& x : f->fields)
        if (x.kind == kit::f_tab) tab = &x;
      for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        std::vector<std::string> all = caps;
        if (tab && i < static_cast<int>(tab->pages.size()))
          if (const kit::form* p = kit::find_form(tab->pages[static_cast<size_t>(i)])) {
            for (auto& c : captions_of(*p)) all.push_back(c);
            check_twice(*p, name + " page " + tabs->tabText(i).toStdString());
          }
        check(d, name + " page " + tabs->tabText(i).toStdString(), all);
      }
    }
    wi::wdialogselect(rf.id);
    wi::wdialoghide();
    wi::wdialogunload(rf.id);
  }
}

// A dialog of the first kit: shown by the program's own routine, checked and
// cancelled at once.
// A routine that shows no dialog (a message box in its place, or nothing
// for want of data) leaves its dialog not checked: it is named by `what`.
void check_built(const std::string& name, const std::function<void()>& show, const std::string& what = {},
                 bool dialog_expected = true) {
  static int shown = 0;
  const int before = G.dialogs;
  qt::set_dialog_probe([name](QWidget* d) {
    const std::string shown_as = name + " " + std::to_string(++shown) + " " + d->windowTitle().trimmed().toStdString();
    check(d, shown_as, {});
    untitled(d, shown_as);
    return 2;
  });
  struct box_seen {
    std::string text;
  };
  auto seen = std::make_shared<box_seen>();
  qt::set_message_box_probe([seen, name](QWidget* box) {
    untitled(box, name + " message box");
    if (seen->text.empty())
      for (const auto& t : qt::shown_texts(box))
        if (trimmed(t).size() > seen->text.size()) seen->text = trimmed(t);
  });
  // A message box shown in place of the dialog (the routine finds no data)
  // takes this answer, so that nothing waits for a user.
  kit::kit().script.clear();
  kit::kit().script.add("ok");
  try {
    show();
  } catch (const std::exception& e) {
    G.faults.push_back(name + ": " + e.what());
  }
  kit::kit().script.clear();
  qt::set_dialog_probe(nullptr);
  qt::set_message_box_probe(nullptr);
  static int calls = 0;
  ++calls;
  if (dialog_expected && G.dialogs == before)
    G.not_checked.push_back(name + " " + (what.empty() ? "call " + std::to_string(calls) : what) + (seen->text.empty() ? ": no dialog shown"
                                                                     : ": a message box \"" + seen->text + "\" in its place"));
}

// A message box of a program, shown by the program's own routine: checked
// and its picture saved while it is on the screen, then answered OK.
void check_box(const std::string& name, const std::function<void()>& show) {
  int shown = 0;
  qt::set_message_box_probe([&](QWidget* box) {
    const std::string boxed = "message box " + name + (shown++ ? " " + std::to_string(shown) : std::string());
    check(box, boxed, {});
    untitled(box, boxed);
    // Its title whole on the frame, beside the frame's buttons.
    const QFontMetrics fm(QApplication::font("QMdiSubWindowTitleBar"));
    if (box->width() < fm.horizontalAdvance(box->windowTitle()) + 100)
      G.faults.push_back(boxed + ": the title \"" + box->windowTitle().toStdString() + "\" is cut");
  });
  kit::kit().script.clear();
  for (int k = 0; k < 4; ++k) kit::kit().script.add("ok");
  try {
    show();
  } catch (const crystlib::program_stop&) {
    // the routine ends the run after its box, as the program does
  } catch (const std::exception& e) {
    G.faults.push_back(name + ": " + e.what());
  }
  if (!shown) G.faults.push_back(name + ": no message box shown");
  kit::kit().script.clear();
  qt::set_message_box_probe(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    G.dir = argv[1];
    fs::create_directories(G.dir);
  }
  // The settings the first kit's programs read go to a folder of this run.
  const fs::path scratch = fs::temp_directory_path() / ("dialog_layout_" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  ::setenv("TARQUIL", scratch.c_str(), 1);
  ::setenv("TESSIVAL", scratch.c_str(), 1);
  kit::install(kit::make_qt_backend());
  // The dialogs as a screen 768 px high and 1024 wide shows them, or, with
  // "small" after the gallery's folder, as a screen of 800 x 600 does (its
  // room less a window manager's frame).
  small_screen = argc > 2 && std::string(argv[2]) == "small";
  qt::set_dialog_height_limit(small_screen ? 600 - 40 : 768);
  qt::set_dialog_width_limit(small_screen ? 800 - 16 : 1024);

  check_forms("scrivel", scrivel::resources());
  check_forms("vistrelle", vistrelle::resources());
  check_forms("tarquilgl", tarquilgl::tarquilgl_main::all_dialogs());

  namespace tp = tarquil::tarquil_params;
  tp::read_dimensions();
  tp::allocate_arrays();
  tp::allocate_tmp_arrays();
  tp::init_param();
  tp::init_font();
  tarquil::settings::read_tarquil_set(false);
  std::array<std::string, 2> filter;
  check_built("tarquil", [&] { tarquil::dialogs::select_rietveld_format(filter); });
  check_built("tarquil", [&] { tarquil::dialogs::dialog_box_format(filter); });
  check_built("tarquil", [&] { tarquil::dialogs::dialog_box_format_raw_data(filter); });
  check_built("tarquil", [] { tarquil::dialogs::dialog_box_peak_thresholds(); });
  check_built("tarquil", [] { tarquil::dialogs::dialog_box_background_threshold(); });
  check_built("tarquil", [] { tarquil::dialogs::orientation_box(); });
  check_built("tarquil", [] { tarquil::dialogs::dialog_box_diffractometer(); });
  check_built("tarquil", [] { tarquil::dialogs::dialog_box_u_v_w(); });
  {
    namespace op = tarquil::tqr_options;
    namespace tw = tarquil::tqr_window_services;
    check_built("tarquil", [] { op::dialog_box_same_for_all("colour"); });
    check_built("tarquil", [] { op::dialog_box_select_style(1); });
    check_built("tarquil", [] { op::dialog_box_select_pen_width(1); });
    check_built("tarquil", [] { op::dialog_box_select_marker(1); });
    check_built("tarquil", [] { op::dialog_box_frame_width(); });
    check_built("tarquil", [] { op::dialog_box_frame_features(); });
    check_built("tarquil", [] { op::dialog_box_graduations(); });
    check_built("tarquil", [] { op::dialog_box_grille(); });
    check_built("tarquil", [] { op::dialog_box_write_grad(); });
    check_built("tarquil", [] { op::dialog_box_legende(); });
    check_built("tarquil", [] { op::dialog_box_excluded_regions(); });
    check_built("tarquil", [] { op::dialog_box_3dlines_step(); });
    check_built("tarquil", [] {
      int cps = 0;
      tw::dialog_box_cps(cps);
    });
    check_built("tarquil", [] { tw::dialog_box_2theta_tof(); });
    check_built("tarquil", [] { tarquil::calc::dialog_box_x_space(); });
    check_built("tarquil", [] {
      int v = 1;
      tarquil::calc::dialog_box_enter_integer("NUMBER", v);
    });
    check_built("tarquil", [] {
      int kind = 1;
      tarquil::calc::background_type_box(kind);
    });
    check_built("tarquil", [] {
      int kind = 1;
      tarquil::calc::interpolation_type_box(kind);
    });
    check_built("tarquil", [] {
      int answer = 0;
      tarquil::calc::fit_all_points_dialog_box(answer);
    });
    // The dialogs that read the pattern on screen, filled as the program
    // fills them: a pattern of two phases with six points selected.
    const auto pattern_on_screen = [](bool on) {
      static int kept[4];
      if (on) {
        kept[0] = tp::num_file_on_screen, kept[1] = tp::Npat, kept[2] = tp::NPHASE, kept[3] = tp::nb_item;
        tp::num_file_on_screen = tp::Npat = 1;
        tp::NPHASE = 2;
        tp::nb_item = 3 * tp::NPHASE + 3;
        tp::data_file(1).title = "PbSO4 D1A(ILL),lambda=1.909 A";
        tp::data_file(1).name = "pbso4.dat";
        tp::longueur_d_onde(1) = 1.909f;
        for (int slot : {1, 2}) {
          tp::nombre_de_points(slot) = 6;
          for (int i = 1; i <= 6; ++i) tp::X(i, slot) = 20.0f + 5.5f * static_cast<float>(i);
        }
      } else {
        tp::nombre_de_points(1) = tp::nombre_de_points(2) = 0;
        tp::data_file(1).title.clear();
        tp::data_file(1).name.clear();
        tp::num_file_on_screen = kept[0], tp::Npat = kept[1], tp::NPHASE = kept[2], tp::nb_item = kept[3];
      }
    };
    pattern_on_screen(true);
    check_built("tarquil", [] { tarquil::index_inputs::dialog_box_vantrel04(); }, "VANTREL04 input");
    check_built("tarquil", [] { tarquil::index_inputs::dialog_box_ito(); }, "ITO input");
    check_built("tarquil", [] { tarquil::index_inputs::dialog_box_morlin(); }, "MORLIN input");
    check_built("tarquil", [] { tarquil::index_inputs::dialog_box_mcmaille(); }, "McMaille input");
    check_built("tarquil", [] { tarquil::dialogs::reflexion_text_dialog_box3(); }, "reflection texts by phase");
    check_built("tarquil", [] { tarquil::calc::fit_points_dialog_box(); }, "points to fit");
    pattern_on_screen(false);
    check_built("tarquil", [] { tarquil::supercell_module::dialog_box_supercell(); });
    check_built("tarquil", [] { tarquil::supercell_module::dialog_box_kvt_0(); });
    check_built("tarquil", [] { tarquil::supercell_module::dialog_box_kvt_1(); });
    check_built("tarquil", [] { tarquil::dialogs::reflexion_text_dialog_box1(); });
    check_built("tarquil", [] { tarquil::dialogs::zvmic_dialog_box(); });
    namespace dl = tarquil::dialogs;
    // With no pattern loaded the lists of patterns are a box that says so.
    check_box("tarquil no pattern to list", [] { dl::new_dialog_box_select_files(); });
    check_built("tarquil", [] { dl::dialog_box_select_sections(); });
    check_built("tarquil", [] { dl::dialog_box_select_detecteurs(); });
    check_box("tarquil no column to save", [] {
      std::vector<int> xs, ys;
      dl::save_colonnes_dialog_box(xs, ys);
    });
    check_built("tarquil", [] {
      int layout = 0;
      dl::dialog_box_2theta_limits(layout);
    });
    check_built("tarquil", [] { dl::dialog_box_2theta_limits_xy(); });
    check_built("tarquil", [] {
      float lo = 10, hi = 100;
      dl::dialog_box_caglioti_params(lo, hi);
    });
    check_built("tarquil", [] {
      float lo = 10, hi = 100;
      dl::dialog_box_irf_hg_hl(lo, hi);
    });
    check_built("tarquil", [] { tarquil::commands::dialog_box_focus(); });
    check_built("tarquil", [] { tarquil::commands::dialog_box_shifts(); });
    check_built("tarquil", [] { tarquil::commands::dialog_box_offsets(1); });
    check_built("tarquil", [] { tarquil::tqr_plot::new_dialog_box_zoom(); });
    check_box("tarquil no pattern to choose", [] { tw::dialog_box_select_files(); });
    check_built("tarquil", [] { tarquil::sequential::dialog_box_select_files_seq(); });
    check_built("tarquil", [] { tarquil::sequential::hkl_list_dialog_box(); });
    check_built("tarquil", [] {
      std::string control = "job";
      tarquil::sequential::get_zvcyc_arguments(control, tarquil::sequential::params);
    });
    check_built("tarquil", [] { op::select_legends_positions(); });
    check_built("tarquil", [] { op::select_xy_line_value("X"); });
    check_built("tarquil", [] { op::select_xy_line_value("Y"); });
    check_built("tarquil", [] { tarquil::tqr_file::select_plot_type(); });
    check_built("tarquil", [] {
      int n = 1;
      tarquil::tqr_file::select_hkl_dialog_box(n);
    });
    check_built("tarquil", [] {
      bool normalised = false;
      tw::instrm11_data_type(normalised);
    });
    check_built("tarquil", [] {
      // Two patterns on screen with titles of the length the data files give.
      const int kept = tp::Npat;
      tp::Npat = 2;
      tp::trace_pattern(1) = tp::trace_pattern(2) = true;
      tp::data_file(1).title = "PbSO4 D1A(ILL),lambda=1.909 A";
      tp::data_file(2).title = "PbSO4 D2B(ILL),lambda=1.594 A";
      tarquil::calc::soustraction();
      tp::trace_pattern(1) = tp::trace_pattern(2) = false;
      tp::data_file(1).title.clear();
      tp::data_file(2).title.clear();
      tp::Npat = kept;
    });
    check_built("tarquil", [] {
      // The lists of patterns to plot, full of long file names: the columns
      // keep their width, each name is read whole in its item's tip.
      namespace tf = tarquil::tqr_file;
      const int kept = tp::Npat, kept_items = tp::nb_item, kept_index = tf::pattern_index, kept_rows = tf::dialog_rows;
      const int n = std::min(tp::Max_Patterns, static_cast<int>(tp::data_file.size()));
      tp::Npat = tf::pattern_index = n;
      tp::nb_item = n + tp::sup + 2;
      tf::dialog_rows = 2 * n + 2;
      for (int i = 1; i <= n; ++i)
        tp::data_file(i).name = "pbso4_d1a_room_temperature_scan_" + std::to_string(i) + ".dat";
      int lists = 0;
      for (auto* show : {&dl::new_dialog_box_select_files, &tw::dialog_box_select_files}) {
        const qt::dialog_probe tips = [n, k = ++lists](QWidget* d) {
          for (int i = 1; i <= n; ++i) {
            const std::string name = "pbso4_d1a_room_temperature_scan_" + std::to_string(i) + ".dat";
            bool found = false;
            for (QWidget* w : d->findChildren<QWidget*>())
              found = found || w->toolTip().trimmed().endsWith(QString::fromStdString("- " + name));
            if (!found) G.faults.push_back(d->windowTitle().toStdString() + ": " + name + " not read whole");
          }
          check(d, "tarquil pattern list " + std::to_string(k) + " " + d->windowTitle().trimmed().toStdString(), {});
          return 2;
        };
        qt::set_dialog_probe(tips);
        kit::kit().script.clear();
        show();
      }
      qt::set_dialog_probe([](QWidget* d) {
        check(d, "tarquil with names " + d->windowTitle().trimmed().toStdString(), {});
        return 2;
      });
      kit::kit().script.clear();
      for (int k = 0; k < 10; ++k) kit::kit().script.add("ok");  // a message box in place of a dialog
      {
        std::vector<int> xs, ys;
        tp::nb_item = 3 * (n + tp::sup) + 3;
        dl::save_colonnes_dialog_box(xs, ys);
      }
      tarquil::calc::select_longueurdonde(1);
      tarquil::calc::coefficient_passage(1);
      op::dialog_box_select_style(1);
      op::dialog_box_select_pen_width(1);
      op::dialog_box_select_marker(1);
      tarquil::calc::enter_coef(1);
      tarquil::calc::data_normalization();
      for (int i = 1; i <= n; ++i) tp::data_file(i).name.clear();
      tp::Npat = kept, tp::nb_item = kept_items, tf::pattern_index = kept_index, tf::dialog_rows = kept_rows;
    });
    check_built("tarquil", [] {
      // The one-button boxes of an engine run, shown with no engine running.
      namespace sv = tarquil::services;
      const auto running = sv::engine_running;
      sv::engine_running = [] { return false; };
      sv::waiting_box();
      sv::stop_refinement_dialog_box();
      sv::engine_running = running;
    });
    check_built("tarquil", [] {
      tarquil::tqr_file::open_slide_show();
      tarquil::tqr_file::close_slide_show();
    });
    check_built("tarquil", [] { tarquil::calc::enter_coef(1); });
    check_built("tarquil", [] { tarquil::calc::data_normalization(); });
    check_built("tarquil", [] { tarquil::calc::select_longueurdonde(1); });
    check_built("tarquil", [] { tarquil::calc::coefficient_passage(1); });
    check_built("tarquil", [] { tarquil::calc::select_ireso_value(); });
    check_built("tarquil", [] { tarquil::fit::cwl_dialog_box_zelfit_parameters(); });
    check_built("tarquil", [] { tarquil::fit::tof_dialog_box_zelfit_parameters(); });
    check_built("tarquil", [] { tarquil::launch::define_system_applications(); });
    check_built("tarquil", [] { tarquil::launch::launch_appli("PS"); });
    check_built("tarquil", [] {
      bool ok = false;
      tarquil::hkl_gen_module::get_hkl_generation_parameters(ok);
    });
    check_built("tarquil", [] {
      bool ok = false;
      tarquil::uc_volume_module::get_unit_cell_parameters(ok);
    });
  }
  check_built("tessiwin", [] { engine::windowed::dialog_box_continue(1); });
  check_built("tessiwin", [] { engine::windowed::dialog_box_next(1); });
  check_built("vantrelix", [] {
    int radiation = 0, choice = 0;
    indexing::vantrelix::dialog_box_diffractometer(radiation, choice);
  });
  check_built("vantrelix", [] { indexing::vantrelix::dialog_box_u_v_w(); });
  check_built("vantrelix", [] { indexing::vantrelix::dialog_box_tessival_files(); });
  // A question after a run's results, none without them.
  check_built("morlinix", [] { indexing::morlinix::dialog_box_tessival_file(); }, "", false);
  check_built("morlinix", [] { indexing::morlinix::stop_box(false, 0); });
  check_built("vantrelix", [] { indexing::vantrelix::end_box(0); });
  check_built("vantrelix", [] { indexing::vantrelix::expo_info_box(); });
  check_built("tessiwin", [] { engine::windowed::stop_dialog_box(); });

  // Message boxes that name a file: the whole name read, the button free.
  const fs::path missing = scratch / "pbso4_d1a_room_temperature_refinement";
  check_box("scrivel file not found", [&] {
    engine::tessival_inout::FILENAM = missing.string();
    scrivel::scrivel_initialize::read_pcrfile();
  });
  check_box("scrivel folder for a file", [&] {
    fs::create_directories(missing.string() + ".pcr");
    engine::tessival_inout::FILENAM = missing.string();
    scrivel::scrivel_initialize::read_pcrfile();
  });
  check_box("tarquil missing file", [&] { tarquil::tqr_file::ligne_commande({(missing.string() + ".prf"), "101"}); });
  check_box("vantrelix reading error", [&] {
    indexing::vantrelix::reading_error((missing.string() + ".dat"), 2, "");
  });
  engine::tessival_inout::FILENAM.clear();
  // Short texts under long titles.
  check_box("tessiwin stop box", [] { engine::windowed::show_stop_box(" Singular Matrix!!"); });
  check_box("tarquil no peak", [] { realwin::message_box(" ! No peak detected !", "Automatic peaks search results:"); });

  kit::shutdown();
  tp::deallocate_arrays();
  std::error_code ec;
  fs::remove_all(scratch, ec);
  for (const auto& f : G.faults) std::cout << f << "\n";
  for (const auto& n : G.not_checked) std::cout << "not checked: " << n << "\n";
  std::cout << G.dialogs << " dialogs, " << G.faults.size() << " faults, " << G.not_checked.size() << " not checked"
            << std::endl;
  return G.faults.empty() && G.not_checked.empty() ? 0 : 1;
}
