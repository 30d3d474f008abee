// scrivel run in this process on the Qt backend: its main window and each
// dialog reached by real clicks, shrunk to the least size its window takes
// and enlarged to 1200 x 900, every tab page clicked at both sizes. At
// either size no item lies outside the dialog or over another, no label,
// button, field, list or tab bar cuts its text, and the dialog fits the
// screen; enlarged, every item keeps its place beside its caption.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/scrivel_main.h"
#include "platform/qt/qt_layout.h"
#include "platform/qt/tests/editor/scrivel_real_events_support.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;
using scrivel_real_events::click_tab;

using qt_input::item_name;

using scrivel_real_events::answer_box;

namespace {

// The values a shown dialog cuts: a field's text wider than the room its
// edit draws text in, a list entry wider than the list's view, a drop-down
// list's entry wider than its closed box, a tab title beyond its bar.
std::vector<std::string> cut_values(QWidget* top, const std::string& name) {
  std::vector<std::string> out;
  for (QLineEdit* e : top->findChildren<QLineEdit*>()) {
    if (!e->isVisible() || e->text().trimmed().isEmpty() || qobject_cast<QComboBox*>(e->parentWidget())) continue;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    const int room = r.width() - 2 * 2;  // the edit's own margin on either side of its text
    if (e->fontMetrics().horizontalAdvance(e->text().trimmed()) > room)
      out.push_back(name + ": field " + item_name(e).toStdString() + " cuts \"" + e->text().toStdString() + "\" (" +
                    std::to_string(room) + " px)");
  }
  for (QListWidget* l : top->findChildren<QListWidget*>()) {
    if (!l->isVisible()) continue;
    for (int i = 0; i < l->count(); ++i) {
      const QString t = l->item(i)->text().trimmed();
      if (l->fontMetrics().horizontalAdvance(t) + 2 * 3 > l->viewport()->width())
        out.push_back(name + ": list " + item_name(l).toStdString() + " cuts \"" + t.toStdString() + "\"");
    }
  }
  for (QComboBox* c : top->findChildren<QComboBox*>()) {
    if (!c->isVisible()) continue;
    QStyleOptionComboBox o;
    o.initFrom(c);
    const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c).width();
    for (int i = 0; i < c->count(); ++i)
      if (c->fontMetrics().horizontalAdvance(c->itemText(i)) > room)
        out.push_back(name + ": drop-down list " + item_name(c).toStdString() + " cuts \"" +
                      c->itemText(i).toStdString() + "\"");
  }
  // A page that can be chosen shows its title whole; one past the bar's end
  // is reached by the bar's scroll arrows where it has them.
  for (QTabBar* b : top->findChildren<QTabBar*>()) {
    if (!b->isVisible()) continue;
    for (int i = 0; i < b->count(); ++i) {
      if (!b->isTabEnabled(i)) continue;
      const QRect r = b->tabRect(i);
      if ((!b->rect().contains(r) && !b->usesScrollButtons()) ||
          b->fontMetrics().horizontalAdvance(b->tabText(i)) > r.width())
        out.push_back(name + ": tab \"" + b->tabText(i).toStdString() + "\" cut");
    }
  }
  return out;
}

// The places of a window's visible items, relative to the window.
std::map<QWidget*, QRect> places(QWidget* top) {
  std::map<QWidget*, QRect> out;
  for (QWidget* w : top->findChildren<QWidget*>())
    if (w->property("kit_item").toBool() && w->isVisible()) out[w] = QRect(w->mapTo(top, QPoint(0, 0)), w->size());
  return out;
}

// Each dialog of a walk: the button clicked in the dialog before it (0: the
// main window) that opens it, or a command of the main window's menus.
struct opened {
  int in;              // -1: a command of the menus
  const char* button;  // for a command, its menu path joined by '|'
  int dialog;
  const char* tab = nullptr;  // the tab of `in` clicked first (its text's start)
};
// A walk to a dialog, looked at once reached; an empty walk looks at the
// main window.
// What a user does in the innermost dialog before it is looked at (a model
// chosen that opens more pages): a tab clicked first where given, then a
// number typed into a field and Tab, Down pressed on a drop-down list, or
// a click on a check box.
struct act {
  const char* tab;  // its text's start, or null
  const char* field;
  const char* typed;  // null: `downs` times Down (none: a click)
  int downs = 0;
};
struct walk {
  const char* name;
  std::vector<opened> path;
  const char* closer = nullptr;  // the button that closes the innermost dialog (null: its close box)
  std::vector<act> acts = {};
};
struct file_case {
  const char* name;
  const char* file;  // below the source tree
  std::vector<walk> walks;
};
void PrintTo(const file_case& c, std::ostream* os) { *os << c.name; }
class ScrivelLeastSize : public ::testing::TestWithParam<file_case> {};


// The window a walk looks at: its innermost dialog's, or the main window.
QWidget* looked_at(const walk& w) {
  if (w.path.empty()) return qt_input::main_window();
  QWidget* d = qt_input::dialog(w.path.back().dialog);
  return d ? d->window() : nullptr;
}

// The outermost tab bar a window shows (the one inside the fewest tab
// widgets), or null.
QTabBar* outer_bar(QWidget* top) {
  QTabBar* best = nullptr;
  int depth = 0;
  for (QTabBar* b : top->findChildren<QTabBar*>()) {
    if (!b->isVisible()) continue;
    int d = 0;
    for (QWidget* p = b->parentWidget(); p && p != top; p = p->parentWidget()) d += qobject_cast<QTabWidget*>(p) ? 1 : 0;
    if (!best || d < depth) best = b, depth = d;
  }
  return best;
}

struct findings {
  std::vector<std::string> faults, boxes;
  std::map<std::string, int> pages;  // walk, size -> pages of its outer tab bar looked at
};

// Where a walk's look has got to: the page of the outer tab bar, and the
// pages of the tab bars inside it still to click on that page.
struct look_state {
  int page = 0;
  int inner_for = -1;
  std::vector<std::pair<QPointer<QTabBar>, int>> inner;
  int tries = 0;
};

// The steps that size a walk's window (`to` empty: its least size) and look
// at each page of its outer tab bar there, and on each of those every page
// of the tab bars it holds.
void look_steps(std::vector<player::step>& steps, const walk& w, QSize to, const char* size, findings& f,
                std::shared_ptr<std::map<QWidget*, QRect>> least) {
  const std::string name = std::string(w.name) + " (" + size + ")";
  auto st = std::make_shared<look_state>();
  steps.push_back({name + ": sized", [w, to] {
                     QWidget* top = looked_at(w);
                     if (!top || !top->isVisible()) return false;
                     top->resize(to.isEmpty() ? QSize(1, 1) : to);
                     return true;
                   }});
  auto check = [w, to, size, least, &f](QWidget* top, const std::string& at, int page) {
    const QSize want = to.isEmpty() ? top->minimumSize().expandedTo(top->minimumSizeHint()) : to;
    if (top->size() != want)
      f.faults.push_back(at + ": the window is " + std::to_string(top->width()) + "x" + std::to_string(top->height()) +
                         ", not " + std::to_string(want.width()) + "x" + std::to_string(want.height()));
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    if (top->minimumWidth() > room.width() || top->minimumHeight() > room.height())
      f.faults.push_back(at + ": the least size " + std::to_string(top->minimumWidth()) + "x" +
                         std::to_string(top->minimumHeight()) + " is larger than the screen");
    if (top->isWindow() && !QRect(QPoint(0, 0), room).contains(QRect(QPoint(0, 0), top->frameGeometry().size())))
      f.faults.push_back(at + ": the window is " + std::to_string(top->frameGeometry().width()) + "x" +
                         std::to_string(top->frameGeometry().height()) + ", larger than the screen");
    for (const std::string& x : platform::qt::layout_faults(top, at)) f.faults.push_back(x);
    for (const std::string& x : cut_values(top, at)) f.faults.push_back(x);
    // Enlarged, every item stays where it stood at the least size: nothing
    // drifts from its caption. (A picture that gave way at the least size
    // widens again, and what stands right of it moves right with its edge,
    // captions and items alike, by the width it took back.)
    const auto now = places(top);
    if (to.isEmpty()) {
      for (const auto& [wd, r] : now) (*least)[wd] = r;
    } else {
      for (const auto& [wd, r] : now) {
        auto it = least->find(wd);
        if (it == least->end()) continue;
        QPoint expected = it->second.topLeft();
        for (const auto& [pw, pr] : *least)
          if (pw->property("kit_picture").toBool() && now.count(pw) && it->second.left() >= pr.right())
            expected.rx() += now.at(pw).width() - pr.width();
        if (expected != r.topLeft()) f.faults.push_back(at + ": item " + item_name(wd).toStdString() + " moved enlarged");
      }
    }
    if (const char* shots = std::getenv("SCRIVEL_LEAST_PICTURES")) {
      static int n = 0;
      top->grab().save(QString("%1/%2_%3_%4_%5.png").arg(shots, w.name, size).arg(page).arg(n++));
    }
  };
  steps.push_back({name + ": looked at", [w, to, name, st, check, &f] {
                     QWidget* top = looked_at(w);
                     if (!top) return false;
                     QCoreApplication::processEvents();
                     const QSize want = to.isEmpty() ? top->minimumSize().expandedTo(top->minimumSizeHint()) : to;
                     if (top->size() != want && ++st->tries < 50) return false;
                     QTabBar* bar = outer_bar(top);
                     if (bar && st->page < bar->count() && bar->currentIndex() != st->page) {
                       if (bar->isTabEnabled(st->page)) qt_input::click(bar, bar->tabRect(st->page).center());
                       else ++st->page;
                       return false;
                     }
                     if (!bar || st->page < bar->count()) {
                       const std::string at = name + (bar ? " [" + bar->tabText(st->page).toStdString() + "]" : "");
                       if (st->inner_for != st->page) {
                         check(top, at, st->page);
                         f.pages[name] = st->page + 1;
                         st->inner_for = st->page;
                         st->inner.clear();
                         for (QTabBar* b : top->findChildren<QTabBar*>())
                           if (b != bar && b->isVisible())
                             for (int i = 0; i < b->count(); ++i)
                               if (i != b->currentIndex() && b->isTabEnabled(i)) st->inner.push_back({b, i});
                         return false;
                       }
                       if (!st->inner.empty()) {
                         auto [b, i] = st->inner.front();
                         if (b && b->isVisible() && b->currentIndex() != i) {
                           qt_input::click(b, b->tabRect(i).center());
                           return false;
                         }
                         if (b && b->isVisible()) check(top, at + " [" + b->tabText(i).toStdString() + "]", st->page);
                         st->inner.erase(st->inner.begin());
                         return false;
                       }
                       if (bar && ++st->page < bar->count()) return false;
                     }
                     // Back to the first page, as the dialog opened.
                     if (bar && bar->currentIndex() != 0) qt_input::click(bar, bar->tabRect(0).center());
                     return true;
                   }});
}

}  // namespace

// Each walk's window shrunk to its least size, then enlarged, each of its
// tab pages looked at both times; the dialogs closed from the innermost out
// by their close boxes (or the button that closes one without a close box).
// With SCRIVEL_LEAST_PICTURES naming a folder, each look is photographed
// there.
TEST_P(ScrivelLeastSize, EveryDialogShowsItsItemsWholeAtItsLeastSizeAndEnlarged) {
  const file_case& c = GetParam();
  real_session s((std::string("scrivel_least_") + c.name).c_str(), {"TESSIVAL"});
  const fs::path src = fs::path(SOURCE_DIR) / c.file;
  for (const auto& e : fs::directory_iterator(src.parent_path()))
    if (e.is_regular_file() && e.path().stem() == src.stem()) fs::copy_file(e.path(), s.dir() / e.path().filename());
  const fs::path pcr = s.dir() / src.filename();
  findings f;
  std::vector<player::step> steps;
  for (const walk& w : c.walks) {
    for (const opened& o : w.path) {
      if (o.tab)
        steps.push_back({std::string("tab ") + o.tab, [o] { return click_tab(qt_input::dialog(o.in), o.tab); }});
      if (o.in == -1) {
        steps.push_back({std::string("menu ") + o.button, [o] {
                           if (qt_input::modal()) return false;
                           return qt_input::choose_menu(qt_input::main_window(), QString(o.button).split('|'));
                         }});
      } else {
        steps.push_back({std::string("click ") + o.button, [o] {
                           if (qobject_cast<QMessageBox*>(qt_input::modal())) return false;
                           QWidget* d = o.in == 0 ? qt_input::main_window() : qt_input::dialog(o.in);
                           if (!d) return false;
                           for (QWidget* b : d->findChildren<QWidget*>(o.button))
                             if (b->isVisible() && b->isEnabled()) {
                               qt_input::click(b);
                               return true;
                             }
                           return false;
                         }});
      }
      const int d = o.dialog;
      steps.push_back({"dialog " + std::to_string(d) + " shown", [d, &f] {
                         if (answer_box(f.boxes)) return false;
                         QWidget* w = qt_input::dialog(d);
                         return w && w->isVisible();
                       }});
    }
    for (const act& a : w.acts) {
      const int d = w.path.back().dialog;
      if (a.tab)
        steps.push_back({std::string("tab ") + a.tab, [d, a] { return click_tab(qt_input::dialog(d), a.tab); }});
      steps.push_back({std::string("act on ") + a.field, [d, a] {
                         if (qobject_cast<QMessageBox*>(qt_input::modal())) return false;
                         QWidget* dl = qt_input::dialog(d);
                         QWidget* fw = nullptr;
                         for (QWidget* x : dl ? dl->findChildren<QWidget*>(a.field) : QList<QWidget*>())
                           if (x->isVisible() && x->isEnabled()) fw = x;
                         if (!fw) return false;
                         if (!a.typed && a.downs == 0) {
                           qt_input::click(fw);
                           return true;
                         }
                         if (!a.typed) {
                           qt_input::activate(fw);
                           for (int k = 0; k < a.downs; ++k) QTest::keyClick(fw, Qt::Key_Down);
                           return true;
                         }
                         QWidget* edit = qobject_cast<QLineEdit*>(fw) ? fw : fw->findChild<QLineEdit*>();
                         if (!edit) return false;
                         qt_input::type(edit, a.typed);
                         QTest::keyClick(edit, Qt::Key_Tab);
                         return true;
                       }});
    }
    auto least = std::make_shared<std::map<QWidget*, QRect>>();
    look_steps(steps, w, QSize(), "least", f, least);
    // Enlarged to 1200 x 900, or to as much of a smaller screen as a window
    // manager's frame leaves.
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size() - QSize(16, 40);
    look_steps(steps, w, QSize(1200, 900).boundedTo(screen), "enlarged", f, least);
    if (w.path.empty()) {
      steps.push_back({std::string(w.name) + ": back", [] {
                         qt_input::main_window()->resize(qt_input::main_window()->minimumSizeHint());
                         return true;
                       }});
    }
    for (auto it = w.path.rbegin(); it != w.path.rend(); ++it) {
      const int d = it->dialog;
      if (std::next(it) != w.path.rend() && std::next(it)->dialog == d) continue;  // a click within the dialog
      const char* closer = it == w.path.rbegin() ? w.closer : nullptr;
      steps.push_back({"close " + std::to_string(d), [d, closer, &f] {
                         if (answer_box(f.boxes)) return false;
                         QWidget* w = qt_input::dialog(d);
                         if (!w) return false;
                         if (!closer) {
                           w->window()->close();
                           return true;
                         }
                         for (QWidget* b : w->findChildren<QWidget*>(closer))
                           if (b->isVisible() && b->isEnabled()) {
                             qt_input::click(b);
                             return true;
                           }
                         return false;
                       }});
      steps.push_back({std::to_string(d) + " closed", [d, &f] {
                         if (answer_box(f.boxes)) return false;
                         return qt_input::dialog(d) == nullptr;
                       }});
    }
  }
  steps.push_back({"Exit", [] {
                     if (qt_input::modal()) return false;
                     return qt_input::choose_menu(qt_input::main_window(), {"File", "Exit"});
                   }});
  player p(std::move(steps), [] { scrivel_real_events::wind_down("Exit"); });
  EXPECT_EQ(scrivel::scrivel_initialize::scrivel_main({pcr.string()}), 0);
  EXPECT_EQ(p.failure(), "");
  std::string all;
  for (const std::string& x : f.faults) all += x + "\n";
  EXPECT_TRUE(f.faults.empty()) << all;
  std::string boxes;
  for (const std::string& x : f.boxes) boxes += x + "\n";
  EXPECT_TRUE(f.boxes.empty()) << boxes;
  for (const walk& w : c.walks)
    for (const char* size : {"least", "enlarged"})
      EXPECT_GE(f.pages[std::string(w.name) + " (" + size + ")"], 1) << w.name << " " << size;
}

namespace {
const std::vector<opened> patterns = {{0, "1004", 107}};
const std::vector<opened> phases = {{0, "1005", 101}};
const std::vector<opened> refinement = {{0, "1030", 104}};
std::vector<opened> then(std::vector<opened> path, opened o) {
  path.push_back(o);
  return path;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ScrivelLeastSize,
    ::testing::Values(
        file_case{"sic_zn",
                  "examples/sic_zn/sic_zn.pcr",
                  {{"main_window", {}},
                   {"general", {{0, "1002", 103}}},
                   {"patterns", patterns},
                   {"profile_data", then(patterns, {107, "1022", 300})},
                   {"background", then(patterns, {107, "1133", 118})},
                   {"geometry", then(patterns, {107, "1039", 302})},
                   {"scattering", then(patterns, {107, "1129", 122})},
                   {"phases", phases},
                   {"symmetry", then(phases, {101, "1232", 148})},
                   {"contribution", then(phases, {101, "1283", 168})},
                   {"refinement", refinement},
                   {"ref_background", then(refinement, {104, "1125", 127})},
                   {"ref_instrumental", then(refinement, {104, "1127", 131})},
                   {"ref_absorption", then(refinement, {104, "1126", 132})},
                   {"ref_profile", then(refinement, {104, "1271", 200})},
                   {"ref_micro", then(refinement, {104, "1346", 198})},
                   {"ref_micro_axes", then(refinement, {104, "1346", 198}), nullptr,
                    {{"Strain", "1310", nullptr, 1}, {"Size", "1255", nullptr, 1}}},
                   {"ref_micro_rules", then(refinement, {104, "1346", 198}), nullptr,
                    {{"Strain", "1310", nullptr, 2}, {"Size", "1255", nullptr, 2}}},
                   {"ref_micro_harmonics", then(refinement, {104, "1346", 198}), nullptr,
                    {{"Strain", "1310", nullptr, 3}, {"Size", "1255", nullptr, 3}}},
                   {"ref_shifts", then(refinement, {104, "1383", 199})},
                   {"ref_shifts_in_use", then(refinement, {104, "1383", 199}), nullptr, {{nullptr, "1386", nullptr}}},
                   {"ref_further", then(refinement, {104, "1396", 172})},
                   {"ref_atoms", then(refinement, {104, "1034", 174})},
                   {"output", {{0, "1008", 326}}},
                   {"about", {{-1, "Help|About...", 102}}},
                   {"irf_editor", {{-1, "Templates|Instrumental Resolution File", 305}}, "1486"},
                   {"irf_editor_tof", {{-1, "Templates|Instrumental Resolution File", 305}}, "1486", {{nullptr, "1488", "5"}}},
                   {"irf_editor_table", {{-1, "Templates|Instrumental Resolution File", 305}}, "1486", {{nullptr, "1488", "4"}}},
                   {"template", {{-1, "Templates|Simple Calculations ...", 213}}, "2"}}},
        file_case{"pbso4",
                  "tests/data/engine/pbso4_job/pbso4_xray.pcr",
                  {{"constraints", {{0, "1457", 129}}},
                   {"parameter_chooser", {{0, "1457", 129}, {129, "1449", 246}}},
                   {"restraints", {{0, "1006", 139}}},
                   {"ref_polynomial", then(refinement, {104, "1125", 128})}}},
        file_case{"excluded", "tests/data/engine/pcr/xray_cw_single.pcr",
                  {{"excluded", then(patterns, {107, "1134", 119})}}},
        file_case{"annealing", "tests/data/engine/pcr/annealing_single.pcr",
                  {{"general_annealing", {{0, "1002", 103}}},
                   {"annealing", {{0, "1002", 103}, {103, "1040", 146}}}}},
        file_case{"tof",
                  "tests/data/engine/tof_job/al2o3_tof.pcr",
                  {{"patterns_tof", patterns},
                   {"profile_data_tof", then(patterns, {107, "1022", 300})},
                   {"geometry_tof", then(patterns, {107, "1039", 302})},
                   {"background_tof", then(patterns, {107, "1133", 118})},
                   {"scattering_tof", then(patterns, {107, "1129", 122})},
                   {"refinement_tof", refinement},
                   {"ref_instrumental_tof", then(refinement, {104, "1127", 131})},
                   {"ref_profile_tof", then(refinement, {104, "1271", 200})}}},
        file_case{"four_patterns", "tests/data/engine/pcr/four_patterns_multi.pcr",
                  {{"patterns_multi", patterns}, {"geometry_multi", then(patterns, {107, "1039", 302})}}},
        file_case{"magnetic",
                  "tests/data/engine/mag_job/lamno3_job.pcr",
                  {{"phases_magnetic", phases},
                   {"symmetry_magnetic", {{0, "1005", 101}, {101, "1140", 101}, {101, "1232", 148}}},
                   {"phases_second", {{0, "1005", 101}, {101, "1140", 101}}},
                   {"contribution_magnetic", {{0, "1005", 101}, {101, "1140", 101}, {101, "1283", 168}}},
                   {"refinement_magnetic", refinement},
                   {"ref_magnetic_atoms", then(refinement, {104, "1034", 178, "Phase 2"})},
                   {"ref_propagation", then(refinement, {104, "1273", 170})},
                   {"restraints_magnetic", {{0, "1006", 139}}},
                   {"constraints_magnetic", {{0, "1457", 129}}}}},
        file_case{"intensities", "tests/data/engine/xtal_job/xtal.pcr",
                  {{"ref_intensity", then(refinement, {104, "1271", 194})}}},
        file_case{"atom_kinds", "tests/data/engine/pcr/atom_kinds_single.pcr",
                  {{"ref_atoms_j10", then(refinement, {104, "1034", 185, "Phase 2"})},
                   {"ref_atoms_j15", then(refinement, {104, "1034", 189, "Phase 3"})}}},
        file_case{"rigid", "tests/data/engine/rigid_job/rigid.pcr",
                  {{"ref_atoms_rigid", then(refinement, {104, "1034", 167})}}},
        file_case{"energy_dispersive",
                  "tests/data/engine/ed_job/caf2_ed.pcr",
                  {{"patterns_ed", patterns},
                   {"profile_data_ed", then(patterns, {107, "1022", 300})},
                   {"geometry_ed", then(patterns, {107, "1039", 302})},
                   {"refinement_ed", refinement},
                   {"ref_instrumental_ed", then(refinement, {104, "1127", 131})},
                   {"ref_profile_ed", then(refinement, {104, "1271", 200})}}},
        file_case{"joint",
                  "tests/data/engine/joint_job/joint.pcr",
                  {{"patterns_joint", patterns},
                   {"general_joint", {{0, "1002", 103}}},
                   {"contribution_joint", then(phases, {101, "1283", 168})},
                   {"refinement_joint", refinement},
                   {"ref_instrumental_joint", then(refinement, {104, "1127", 131})},
                   {"ref_shifts_joint", then(refinement, {104, "1383", 199})},
                   {"ref_atoms_joint", then(refinement, {104, "1034", 174})}}},
        file_case{"profile_matching", "tests/data/engine/lebail_job/lebail.pcr",
                  {{"phases_lebail", phases},
                   {"refinement_lebail", refinement},
                   {"ref_profile_lebail", then(refinement, {104, "1271", 200})}}}),
    [](const auto& info) { return std::string(info.param.name); });
