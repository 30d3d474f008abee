// scrivel run in this process on the Qt backend, its section dialogs and the
// dialogs they open reached by real clicks on their buttons, as a user
// reaches them: opened on a control file and closed with OK untouched, the
// file saved afterwards is the file the editor saved before (nothing lost or
// changed by the dialog's own fill and read-back through the real widgets);
// values typed into them, refused or taken, and what the file keeps.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTabBar>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editor/scrivel_main.h"
#include "engine/afpd_par.h"
#include "platform/qt/qt_layout.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/editor/scrivel_real_events_support.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;
using scrivel_real_events::click_tab;
using scrivel_real_events::lines_of;

using scrivel_real_events::answer_box;

namespace {

// The visible, enabled widget of that object name in a resource dialog
// (0: the main window), or null.
QWidget* field(int dialog, const char* id) {
  if (dialog == 0) {
    QWidget* w = qt_input::find(id);
    return w && w->isEnabled() ? w : nullptr;
  }
  QWidget* d = qt_input::dialog(dialog);
  if (!d) return nullptr;
  for (QWidget* w : d->findChildren<QWidget*>(id))
    if (w->isVisible() && w->isEnabled()) return w;
  return nullptr;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += (all.empty() ? "" : " | ") + t;
  return all;
}

// The scratch session of one play: the control file (and the data files of
// its folder) copied in, the settings in its cfg/ folder. `edit` may change
// the copied control file first (a fixture made from a bundled one).
struct session {
  real_session s;
  fs::path pcr;
  session(const char* name, const fs::path& src, const std::function<void(std::string&)>& edit = {})
      : s(name, {"TESSIVAL"}) {
    for (const auto& e : fs::directory_iterator(src.parent_path()))
      if (e.is_regular_file() && e.path().stem() == src.stem()) fs::copy_file(e.path(), s.dir() / e.path().filename());
    pcr = s.dir() / src.filename();
    if (edit) {
      std::ifstream in(pcr);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      in.close();
      edit(text);
      std::ofstream(pcr, std::ios::trunc) << text;
    }
  }
};

// The steps of a Save chosen from the File menu, waiting for the file to be
// written anew (its time first set an hour back so that a save within the
// same tick of the file system's clock shows); `lines` gets the file.
std::vector<player::step> save_steps(const fs::path& pcr, std::vector<std::string>& lines,
                                     const std::vector<int>& gone) {
  auto stamp = std::make_shared<fs::file_time_type>();
  return {
      {"Save", [&pcr, gone, stamp] {
         QMainWindow* m = qt_input::main_window();
         if (!m || qt_input::modal()) return false;
         for (int d : gone)
           if (qt_input::dialog(d)) return false;
         QAction* save = qt_input::action(m, "Save");
         if (!save || !save->isEnabled() || !qt_input::find("1002") || !qt_input::find("1002")->isEnabled())
           return false;
         *stamp = fs::last_write_time(pcr) - std::chrono::hours(1);
         fs::last_write_time(pcr, *stamp);
         return qt_input::choose_menu(m, {"File", "Save"});
       }},
      {"the file written", [&pcr, &lines, stamp] {
         if (fs::last_write_time(pcr) == *stamp) return false;
         lines = lines_of(pcr);
         return !lines.empty();
       }},
  };
}

// Ends a play that went wrong, a dialog cancelled.
void wind_down() { scrivel_real_events::wind_down("Cancel"); }

// The play's end: Exit from the File menu, No to saving when asked.
void play(std::vector<player::step> steps, const fs::path& pcr, std::string& failure) {
  steps.push_back({"Exit", [] {
                     if (qt_input::modal()) return false;
                     return qt_input::choose_menu(qt_input::main_window(), {"File", "Exit"});
                   }});
  player p(std::move(steps), wind_down);
  EXPECT_EQ(scrivel::scrivel_initialize::scrivel_main({pcr.string()}), 0);
  failure = p.failure();
}

// A step that clicks a button once it is shown and live (in a resource
// dialog, or in the main window for dialog 0) and nothing else is modal
// above that dialog.
player::step click_step(int dialog, const char* id) {
  return {std::string("click ") + id, [dialog, id] {
            if (qobject_cast<QMessageBox*>(qt_input::modal())) return false;
            QWidget* b = field(dialog, id);
            if (!b) return false;
            qt_input::click(b);
            return true;
          }};
}


// Each dialog of a path: the button clicked in the dialog before it (0: the
// main window) that opens it.
struct opened {
  int in;              // -1: a command of the main window's menus
  const char* button;  // for a command, its menu path joined by '|'
  int dialog;
  const char* tab = nullptr;  // the tab of `in` clicked first (its text's start)
};
struct walk_case {
  const char* name;
  const char* file;  // below the source tree
  std::vector<opened> path;
  std::function<void(std::string&)> edit = {};  // the copied file changed first
  const char* closer = "1";  // the button that closes the innermost dialog
};
void PrintTo(const walk_case& c, std::ostream* os) { *os << c.name; }
class ScrivelDialogOkUntouched : public ::testing::TestWithParam<walk_case> {};

}  // namespace

// Each dialog reached by its path of clicks, then closed with OK from the
// innermost out without a field touched: no box shows, every value its
// grids hold reads whole, and the file saved afterwards is the file the
// editor saved before. With SCRIVEL_SHOTS naming
// a folder, the innermost dialog is photographed there as it opens.
TEST_P(ScrivelDialogOkUntouched, TheFileSavedIsTheFileBefore) {
  const walk_case& c = GetParam();
  session s((std::string("scrivel_walk_") + c.name).c_str(), fs::path(SOURCE_DIR) / c.file, c.edit);
  std::vector<std::string> before, after, boxes;
  std::vector<int> dialogs;
  for (const opened& o : c.path) dialogs.push_back(o.dialog);
  std::vector<player::step> steps = save_steps(s.pcr, before, {});
  for (const opened& o : c.path) {
    if (o.tab)
      steps.push_back({std::string("tab ") + o.tab, [o] { return click_tab(qt_input::dialog(o.in), o.tab); }});
    if (o.in == -1)
      steps.push_back({std::string("menu ") + o.button, [o] {
                         if (qt_input::modal()) return false;
                         return qt_input::choose_menu(qt_input::main_window(), QString(o.button).split('|'));
                       }});
    else
      steps.push_back(click_step(o.in, o.button));
    const int d = o.dialog;
    steps.push_back({"dialog " + std::to_string(d) + " shown", [d, &boxes] {
                       if (answer_box(boxes)) return false;
                       QWidget* w = qt_input::dialog(d);
                       return w && w->isVisible();
                     }});
  }
  // Every grid shown shows its first row whole (a row of parameters given
  // 20 dialog units showed its header and scroll bar only).
  std::vector<std::string> hidden_rows, squeezed_rows, cut_lists, below_buttons, cut_values;
  steps.push_back({"the picture", [&] {
                     QWidget* w = qt_input::dialog(c.path.back().dialog);
                     if (!w) return false;
                     if (const char* shots = std::getenv("SCRIVEL_SHOTS"))
                       w->window()->grab().save(QString("%1/%2.png").arg(shots, c.name));
                     for (QTableWidget* t : w->window()->findChildren<QTableWidget*>()) {
                       if (!t->isVisible() || t->rowCount() == 0 || t->columnCount() == 0) continue;
                       const QRect row = t->visualRect(t->model()->index(0, 0));
                       const std::string first = t->horizontalHeaderItem(0)
                                                     ? t->horizontalHeaderItem(0)->text().toStdString()
                                                     : std::string("?");
                       if (!t->viewport()->rect().contains(row)) hidden_rows.push_back(first);
                       // A grid that scrolls through its rows keeps rows
                       // taller than a line of text (one line high cut the
                       // accents of capitals).
                       const QRect last = t->visualRect(t->model()->index(t->rowCount() - 1, 0));
                       if (!t->viewport()->rect().contains(last) && row.height() <= t->fontMetrics().height() + 1)
                         squeezed_rows.push_back(first);
                     }
                     // Every value the grids hold reads whole in its column.
                     for (const std::string& f : platform::qt::layout_faults(w->window(), c.name))
                       if (f.find(" cuts the value ") != std::string::npos) cut_values.push_back(f);
                     // No field of the dialog starts below its closing button
                     // across from it (a group greyed below the buttons was
                     // left in a dialog cut short).
                     const std::string closer = c.closer;
                     if (QWidget* ok = closer == "1" || closer == "2" ? field(c.path.back().dialog, c.closer) : nullptr) {
                       const QRect b(ok->mapTo(w->window(), QPoint(0, 0)), ok->size());
                       for (QWidget* f : w->window()->findChildren<QWidget*>()) {
                         const QRect r(f->mapTo(w->window(), QPoint(0, 0)), f->size());
                         if (f->property("kit_item").toBool() && f->isVisible() && !qobject_cast<QAbstractButton*>(f) &&
                             r.top() >= b.bottom() && r.left() < b.right() && r.right() > b.left())
                           below_buttons.push_back(f->objectName().toStdString());
                       }
                     }
                     // Every drop-down list shown has room for each of its
                     // items in its closed box (a long item was cut at its end).
                     for (QComboBox* c : w->window()->findChildren<QComboBox*>()) {
                       if (!c->isVisible()) continue;
                       QStyleOptionComboBox o;
                       o.initFrom(c);
                       const int room =
                           c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c).width();
                       for (int i = 0; i < c->count(); ++i)
                         if (c->fontMetrics().horizontalAdvance(c->itemText(i)) > room)
                           cut_lists.push_back(c->itemText(i).toStdString());
                     }
                     return true;
                   }});
  for (auto it = c.path.rbegin(); it != c.path.rend(); ++it) {
    const int d = it->dialog;
    const char* closer = it == c.path.rbegin() ? c.closer : "1";
    steps.push_back({"OK in " + std::to_string(d), [d, closer, &boxes] {
                       if (answer_box(boxes)) return false;
                       QWidget* ok = field(d, closer);
                       if (!ok) return false;
                       qt_input::click(ok);
                       return true;
                     }});
    steps.push_back({std::to_string(d) + " closed", [d, &boxes] {
                       if (answer_box(boxes)) return false;
                       return qt_input::dialog(d) == nullptr;
                     }});
  }
  for (player::step& st : save_steps(s.pcr, after, dialogs)) steps.push_back(std::move(st));
  std::string failure;
  play(std::move(steps), s.pcr, failure);
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(boxes.empty()) << joined(boxes);
  EXPECT_TRUE(hidden_rows.empty()) << "grids whose first row is hidden, by their first column: " << joined(hidden_rows);
  EXPECT_TRUE(squeezed_rows.empty()) << "grids scrolling through rows one line high, by their first column: "
                                      << joined(squeezed_rows);
  EXPECT_TRUE(cut_lists.empty()) << "list items cut in their box: " << joined(cut_lists);
  EXPECT_TRUE(cut_values.empty()) << joined(cut_values);
  EXPECT_TRUE(below_buttons.empty()) << "fields below the OK button: " << joined(below_buttons);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << "line " << i + 1;
}

namespace {
const char* sic = "examples/sic_zn/sic_zn.pcr";
const char* pbso4 = "tests/data/engine/pbso4_job/pbso4_xray.pcr";
const char* lamno3 = "tests/data/engine/mag_job/lamno3_job.pcr";
const char* anneal = "tests/data/engine/pcr/annealing_single.pcr";
const char* tof = "tests/data/engine/pcr/tof_single.pcr";
const char* four = "tests/data/engine/pcr/four_patterns_multi.pcr";
const char* kinds = "tests/data/engine/pcr/atom_kinds_single.pcr";
const char* rigid = "tests/data/engine/rigid_job/rigid.pcr";

// The magnetic phase given spherical moments (Jbt -1).
void spherical_moments(std::string& t) {
  const std::string from = "   1   0   0 0.0 0.0 1.0   1   0   1   0   0          0.000   0   7   0";
  t.replace(t.find(from), from.size(), "   1   0   0 0.0 0.0 1.0  -1   0   1   0   0          0.000   0   7   0");
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ScrivelDialogOkUntouched,
    ::testing::Values(
        walk_case{"general", sic, {{0, "1002", 103}}},
        walk_case{"annealing", anneal, {{0, "1002", 103}, {103, "1040", 146}}},
        walk_case{"background", sic, {{0, "1004", 107}, {107, "1133", 118}}},
        walk_case{"excluded", "tests/data/engine/pcr/xray_cw_single.pcr", {{0, "1004", 107}, {107, "1134", 119}}},
        walk_case{"profile_tof", tof, {{0, "1004", 107}, {107, "1022", 300}}},
        walk_case{"geometry_multi", four, {{0, "1004", 107}, {107, "1039", 302}}},
        walk_case{"scattering", sic, {{0, "1004", 107}, {107, "1129", 122}}},
        walk_case{"symmetry", sic, {{0, "1005", 101}, {101, "1232", 148}}},
        walk_case{"contribution", sic, {{0, "1005", 101}, {101, "1283", 168}}},
        walk_case{"constraints", pbso4, {{0, "1457", 129}}},
        walk_case{"restraints", pbso4, {{0, "1006", 139}}},
        walk_case{"output", sic, {{0, "1008", 326}}},
        walk_case{"refinement", sic, {{0, "1030", 104}}},
        walk_case{"ref_background", sic, {{0, "1030", 104}, {104, "1125", 127}}},
        walk_case{"ref_instrumental", sic, {{0, "1030", 104}, {104, "1127", 131}}},
        walk_case{"ref_instrumental_tof", tof, {{0, "1030", 104}, {104, "1127", 131}}},
        walk_case{"ref_microabs", sic, {{0, "1030", 104}, {104, "1126", 132}}},
        walk_case{"ref_profile", sic, {{0, "1030", 104}, {104, "1271", 200}}},
        walk_case{"ref_micro", sic, {{0, "1030", 104}, {104, "1346", 198}}},
        walk_case{"ref_shifts", sic, {{0, "1030", 104}, {104, "1383", 199}}},
        walk_case{"ref_further", sic, {{0, "1030", 104}, {104, "1396", 172}}},
        walk_case{"ref_atoms_pbso4", pbso4, {{0, "1030", 104}, {104, "1034", 174}}},
        walk_case{"ref_magnetic", lamno3, {{0, "1030", 104}, {104, "1034", 178, "Phase 2"}}},
        walk_case{"ref_magnetic_spherical", lamno3, {{0, "1030", 104}, {104, "1034", 178, "Phase 2"}}, spherical_moments},
        walk_case{"ref_magnetic_spherical_mnf2", "tests/data/engine/mag_job/true_sph.pcr",
                  {{0, "1030", 104}, {104, "1034", 178, "Phase 2"}}},
        walk_case{"ref_propagation", lamno3, {{0, "1030", 104}, {104, "1273", 170}}},
        walk_case{"ref_polynomial", pbso4, {{0, "1030", 104}, {104, "1125", 128}}},
        walk_case{"ref_intensity", "tests/data/engine/xtal_job/xtal.pcr", {{0, "1030", 104}, {104, "1271", 194}}},
        walk_case{"ref_atoms_j10", kinds, {{0, "1030", 104}, {104, "1034", 185, "Phase 2"}}},
        walk_case{"ref_atoms_j15", kinds, {{0, "1030", 104}, {104, "1034", 189, "Phase 3"}}},
        walk_case{"about", sic, {{-1, "Help|About...", 102}}},
        walk_case{"irf_editor", sic, {{-1, "Templates|Instrumental Resolution File", 305}}, {}, "1486"},
        walk_case{"template", sic, {{-1, "Templates|Simple Calculations ...", 213}}, {}, "2"},
        walk_case{"parameter_chooser", pbso4, {{0, "1457", 129}, {129, "1449", 246}}, {}, "2"},
        walk_case{"ref_atoms_rigid", rigid, {{0, "1030", 104}, {104, "1034", 167}}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
// A step that types into a field of a dialog once it is shown and live.
player::step type_step(int dialog, const char* id, const char* text) {
  return {std::string("type ") + text + " into " + id, [dialog, id, text] {
            if (qobject_cast<QMessageBox*>(qt_input::modal())) return false;
            QWidget* w = field(dialog, id);
            QWidget* edit = qobject_cast<QLineEdit*>(w) ? w : w ? w->findChild<QLineEdit*>() : nullptr;
            if (!edit) return false;
            qt_input::type(edit, text);
            return true;
          }};
}
// A step that waits for a message box and answers it (its text kept).
player::step box_step(std::vector<std::string>& boxes) {
  return {"the box", [&boxes] { return answer_box(boxes); }};
}
// A step that waits until a dialog has closed, answering any box on the
// way (its text kept).
player::step closed_step(int dialog, std::vector<std::string>& boxes) {
  return {std::to_string(dialog) + " closed", [dialog, &boxes] {
            if (answer_box(boxes)) return false;
            return qt_input::dialog(dialog) == nullptr;
          }};
}
std::string line_after(const std::vector<std::string>& lines, const std::string& head) {
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind(head, 0) == 0) return lines[i + 1];
  return {};
}
}  // namespace

// A 2Theta pattern whose range starts below 0 in the control file: the
// Profile Data dialog's range fields allow 0 to 360. The start, untouched,
// does not stop OK; a number typed outside the range (Theta_max 400) is
// refused with a box that names the field by its label and the range, and
// the dialog stays; a good one typed in its place is taken. The file keeps
// the start as it was and carries the typed end.
TEST(ScrivelRealEventsRanges, OnlyATypedNumberIsHeldToItsRange) {
  session s("scrivel_range_untouched", fs::path(SOURCE_DIR) / "examples/sic_zn/sic_zn.pcr", [](std::string& t) {
    const std::string from = "     20.0000   0.020000   100.0000";
    t.replace(t.find(from), from.size(), "     -1.0000   0.020000   100.0000");
  });
  std::vector<std::string> boxes, after;
  std::vector<player::step> steps = {
      click_step(0, "1004"),
      click_step(107, "1022"),
      {"its range page", [] { return click_tab(qt_input::dialog(300), "Pattern Calculation"); }},
      type_step(300, "1166", "400"),
      click_step(300, "1"),
      box_step(boxes),
      type_step(300, "1166", "95"),
      click_step(300, "1"),
      closed_step(300, boxes),
      click_step(107, "1"),
      closed_step(107, boxes),
  };
  for (player::step& st : save_steps(s.pcr, after, {300, 107})) steps.push_back(std::move(st));
  std::string failure;
  play(std::move(steps), s.pcr, failure);
  EXPECT_EQ(failure, "");
  ASSERT_EQ(boxes.size(), 1u) << joined(boxes);
  EXPECT_EQ(boxes[0], "Theta_max: the value 400 must lie between 0 and 360");
  const std::string range = line_after(after, "!NCY");
  EXPECT_NE(range.find("-1.0000   0.020000    95.0000"), std::string::npos) << range;
}

// The Excluded Regions dialog on a pattern of two regions: the count raised
// to 4 and OK clicked with the new rows empty bring "Cells are undefined.
// Please check it!" and the dialog stays; Cancel then leaves the pattern's
// two regions in the model and the file as they were.
TEST(ScrivelRealEventsRegions, CancelAfterARefusedOkKeepsTheRegions) {
  session s("scrivel_regions_cancel", fs::path(SOURCE_DIR) / "tests/data/engine/pcr/xray_cw_single.pcr");
  namespace tp = engine::tessival_params;
  std::vector<std::string> boxes, before, after;
  int count_after = -1;
  std::vector<player::step> steps = save_steps(s.pcr, before, {});
  for (player::step st : {click_step(0, "1004"), click_step(107, "1134"), type_step(119, "1181", "4"),
                          click_step(119, "1"), box_step(boxes), click_step(119, "2"), closed_step(119, boxes)})
    steps.push_back(std::move(st));
  steps.push_back({"the count", [&] {
                     count_after = tp::NEXCRG(1);
                     return true;
                   }});
  steps.push_back(click_step(107, "1"));
  steps.push_back(closed_step(107, boxes));
  for (player::step& st : save_steps(s.pcr, after, {119, 107})) steps.push_back(std::move(st));
  std::string failure;
  play(std::move(steps), s.pcr, failure);
  EXPECT_EQ(failure, "");
  ASSERT_EQ(boxes.size(), 1u) << joined(boxes);
  EXPECT_EQ(boxes[0], "Cells are undefined. Please check it!");
  EXPECT_EQ(count_after, 2);
  EXPECT_EQ(after, before);
}

namespace {
using qt_input::type_cell;

// A value typed into a field or a grid cell of a dialog reached by its path
// of clicks, the dialog ended one way; the outer dialogs closed with OK and
// the file saved.
struct typed_case {
  const char* name;
  const char* file;
  std::vector<opened> path;
  const char* tab;     // the tab of the innermost dialog that shows the field (its text's start), or null
  const char* field;   // a field's id, or "grid:col:row"
  const char* typed;
  const char* ending;  // "OK", "Cancel" or "close" (the window's close box)
  const char* box;     // the text of the box OK brings ("" none: the dialog closes)
  const char* line;    // "" : the file saved is the file before; else the one line that changed holds this
};
void PrintTo(const typed_case& c, std::ostream* os) { *os << c.name; }
class ScrivelTypedValues : public ::testing::TestWithParam<typed_case> {};

// A step that types the case's value into its field once it is shown and live.
player::step typed_step(int dialog, const typed_case& c) {
  const std::string target = c.field;
  if (target.rfind("grid:", 0) != 0) return type_step(dialog, c.field, c.typed);
  int grid = 0, col = 0, row = 0;
  std::sscanf(target.c_str(), "grid:%d:%d:%d", &grid, &col, &row);
  return {"type " + std::string(c.typed) + " into " + target, [dialog, grid, col, row, typed = c.typed] {
            if (qobject_cast<QMessageBox*>(qt_input::modal())) return false;
            auto* t = qobject_cast<QTableWidget*>(field(dialog, std::to_string(grid).c_str()));
            return type_cell(t, col, row, typed);
          }};
}
}  // namespace

// A good value lands in its place in the file, written as the file writes
// it; a value out of range or no number is refused by OK with a box that
// names it, and Cancel then leaves the file as it was; Cancel and the close
// box after typing change nothing.
TEST_P(ScrivelTypedValues, WhatTheFileKeeps) {
  const typed_case& c = GetParam();
  session s((std::string("scrivel_typed_") + c.name).c_str(), fs::path(SOURCE_DIR) / c.file);
  std::vector<std::string> before, after, boxes, unexpected;
  std::vector<int> dialogs;
  for (const opened& o : c.path) dialogs.push_back(o.dialog);
  const int d = c.path.back().dialog;
  std::vector<player::step> steps = save_steps(s.pcr, before, {});
  for (const opened& o : c.path) {
    if (o.tab)
      steps.push_back({std::string("tab ") + o.tab, [o] { return click_tab(qt_input::dialog(o.in), o.tab); }});
    steps.push_back(click_step(o.in, o.button));
  }
  if (c.tab) steps.push_back({std::string("tab ") + c.tab, [d, &c] { return click_tab(qt_input::dialog(d), c.tab); }});
  steps.push_back(typed_step(d, c));
  const std::string ending = c.ending;
  if (ending == "close") {
    steps.push_back({"the close box", [d] {
                       if (qt_input::modal() && qt_input::modal() != qt_input::dialog(d)->window()) return false;
                       qt_input::dialog(d)->window()->close();
                       return true;
                     }});
  } else {
    steps.push_back(click_step(d, ending == "OK" ? "1" : "2"));
  }
  if (*c.box) {
    steps.push_back(box_step(boxes));
    steps.push_back(click_step(d, "2"));
  }
  steps.push_back(closed_step(d, unexpected));
  for (auto it = c.path.rbegin() + 1; it != c.path.rend(); ++it) {
    steps.push_back(click_step(it->dialog, "1"));
    steps.push_back(closed_step(it->dialog, unexpected));
  }
  for (player::step& st : save_steps(s.pcr, after, dialogs)) steps.push_back(std::move(st));
  std::string failure;
  play(std::move(steps), s.pcr, failure);
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(unexpected.empty()) << joined(unexpected);
  if (*c.box) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
  }
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(after.size(), before.size());
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) changed.push_back("line " + std::to_string(i + 1) + ": " + before[i] + " -> " + after[i]);
  if (!*c.line) {
    EXPECT_TRUE(changed.empty()) << joined(changed);
  } else {
    ASSERT_EQ(changed.size(), 1u) << joined(changed);
    EXPECT_NE(changed[0].find(std::string("-> ") + c.line), std::string::npos) << changed[0];
  }
}

namespace {
const std::vector<opened> profile_data = {{0, "1004", 107}, {107, "1022", 300}};
const std::vector<opened> instrumental = {{0, "1030", 104}, {104, "1127", 131}};
const std::vector<opened> background = {{0, "1004", 107}, {107, "1133", 118}};
const std::vector<opened> atoms = {{0, "1030", 104}, {104, "1034", 174}};
const std::vector<opened> profile = {{0, "1030", 104}, {104, "1271", 200}};
const std::vector<opened> annealing = {{0, "1002", 103}, {103, "1040", 146}};
const std::vector<opened> refinement = {{0, "1030", 104}};
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Fields, ScrivelTypedValues,
    ::testing::Values(
        typed_case{"thmax_good", sic, profile_data, "Pattern Calculation", "1166", "95", "OK", "",
                   " 20  0.10  1.00  1.00  1.00  1.00     20.0000   0.020000    95.0000"},
        typed_case{"thmax_out_of_range", sic, profile_data, "Pattern Calculation", "1166", "400", "OK",
                   "Theta_max: the value 400 must lie between 0 and 360", ""},
        typed_case{"thmax_word", sic, profile_data, "Pattern Calculation", "1166", "end", "OK",
                   "Theta_max: \"end\" is not a number", ""},
        typed_case{"thmax_cancel", sic, profile_data, "Pattern Calculation", "1166", "95", "Cancel", "", ""},
        typed_case{"thmax_close_box", sic, profile_data, "Pattern Calculation", "1166", "95", "close", "", ""},
        typed_case{"zero_good", sic, instrumental, nullptr, "grid:1415:1:1", "0.0125", "OK", "",
                   "  0.01250  91.00  0.00000"},
        typed_case{"zero_word", sic, instrumental, nullptr, "grid:1415:1:1", "zero", "OK", "Some fields are undefined", ""},
        typed_case{"zero_cancel", sic, instrumental, nullptr, "grid:1415:1:1", "0.0125", "Cancel", "", ""},
        typed_case{"bkpos_good", sic, background, nullptr, "1180", "45", "OK", "", " 1.540510 1.540510  0.0000   45.000"},
        typed_case{"bkpos_word", sic, background, nullptr, "1180", "x", "OK",
                   "Origin of the polynomial: \"x\" is not a number", ""},
        typed_case{"atom_x_good", sic, atoms, nullptr, "grid:1353:3:2", "0.26", "OK", "",
                   "C    C       0.26000  0.25000  0.25000"},
        typed_case{"atom_x_word", sic, atoms, nullptr, "grid:1353:3:2", "x", "OK", "undefined", ""},
        typed_case{"atom_x_close_box", sic, atoms, nullptr, "grid:1353:3:2", "0.26", "close", "", ""},
        typed_case{"cell_a_good", sic, profile, nullptr, "grid:1378:1:1", "4.3712", "OK", "",
                   "   4.371200   4.360000   4.360000"},
        typed_case{"cell_a_word", sic, profile, nullptr, "grid:1378:1:1", "a", "OK", "Undefine Cell parameters", ""},
        typed_case{"tini_good", anneal, annealing, nullptr, "1221", "25", "OK", "", "  25.000   0.900   0.010"},
        // An integer field takes no letters: the word never shows in it.
        typed_case{"numtemps_word", anneal, annealing, nullptr, "1224", "ninety", "OK", "", ""},
        typed_case{"numtemps_out_of_range", anneal, annealing, nullptr, "1224", "20000", "OK",
                   "Max. number of tested Temperatures: the value 20000 must lie between 0 and 10000", ""},
        typed_case{"nsolu_good", anneal, annealing, nullptr, "1217", "3", "OK", "", "      60       3     120"},
        typed_case{"tini_cancel", anneal, annealing, nullptr, "1221", "25", "Cancel", "", ""},
        typed_case{"ncy_good", sic, refinement, nullptr, "1045", "30", "OK", "", " 30  0.10  1.00"},
        typed_case{"ncy_word", sic, refinement, nullptr, "1045", "many", "OK", "", ""},
        typed_case{"ncy_out_of_range", sic, refinement, nullptr, "1045", "200000", "OK",
                   "Some fields are undefined", ""},
        typed_case{"eps_cancel", sic, refinement, nullptr, "1049", "0.5", "Cancel", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
// A step that takes a cell of a grid as the user finds it, the grid not
// scrolled: the cell must lie whole inside the grid's frame. A check box
// cell is clicked (and given Space, the key that ticks it, if the click
// missed its box); another cell gets the text typed.
player::step cell_in_frame_step(int dialog, int grid, int col, int row, const QString& text) {
  return {"cell " + std::to_string(col) + "," + std::to_string(row) + " of " + std::to_string(grid),
          [=] {
            if (qobject_cast<QMessageBox*>(qt_input::modal())) return false;
            auto* t = qobject_cast<QTableWidget*>(field(dialog, std::to_string(grid).c_str()));
            if (!t || t->columnCount() < col || t->rowCount() < row) return false;
            QTableWidgetItem* item = t->item(row - 1, col - 1);
            if (!item) return false;
            const QRect at = t->visualItemRect(item);
            EXPECT_TRUE(t->viewport()->rect().contains(at))
                << "column " << col << " at " << at.x() << ".." << at.right() << " in a frame "
                << t->viewport()->width() << " wide";
            if (!(item->flags() & Qt::ItemIsUserCheckable)) return type_cell(t, col, row, text);
            qt_input::click(t->viewport(), at.center());
            // A click on a narrow cell lands on its box and ticks it; else Space does.
            if (item->checkState() != Qt::Checked) QTest::keyClick(t, Qt::Key_Space);
            return item->checkState() == Qt::Checked;
          }};
}
}  // namespace

// The thermal constants' grid of the Instrumental dialog, ten columns in its
// frame: the Width Crossover value (a wide column) and its Ref box (a narrow
// one, the grid's last) reached where they stand, the grid not scrolled;
// the file keeps the value typed and the parameter refined.
TEST(ScrivelRealEventsGrids, TheThermalGridTakesAValueAndItsRefBoxInItsFrame) {
  session s("scrivel_thermal_grid", fs::path(SOURCE_DIR) / tof);
  std::vector<std::string> before, after, unexpected;
  std::vector<player::step> steps = save_steps(s.pcr, before, {});
  for (const opened& o : instrumental) steps.push_back(click_step(o.in, o.button));
  steps.push_back(cell_in_frame_step(131, 1416, 9, 1, "12.5"));
  steps.push_back(cell_in_frame_step(131, 1416, 10, 1, ""));
  steps.push_back(click_step(131, "1"));
  steps.push_back(closed_step(131, unexpected));
  steps.push_back(click_step(104, "1"));
  steps.push_back(closed_step(104, unexpected));
  for (player::step& st : save_steps(s.pcr, after, {104, 131})) steps.push_back(std::move(st));
  std::string failure;
  play(std::move(steps), s.pcr, failure);
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(unexpected.empty()) << joined(unexpected);
  ASSERT_EQ(after.size(), before.size());
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) changed.push_back(after[i]);
  // One more refined parameter, the width typed, its code the third one.
  const std::vector<std::string> expected = {
      "       3    !Number of refined parameters",
      "        1.0000     7400.0000       -2.0000        0.2500       12.5000",
      "          0.00          0.00          0.00          0.00         31.00"};
  EXPECT_EQ(changed, expected) << joined(changed);
}
