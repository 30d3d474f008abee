// vistrelle run in this process on the Qt backend on a scene with atoms, a
// bond rule and a magnetic phase: each dialog of its menus opened by clicks,
// its window shrunk to the least size it takes, and every tab page clicked;
// at that size no field cuts the value it shows, no list an entry, no tab
// bar a page's title, and no label or button its text.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/qt/qt_layout.h"
#include "platform/qt/qt_replay.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/viewer/real_window/vistrelle_play.h"
#include "tests/platform/real_session.h"
#include "viewer/vistrelle_main.h"

namespace fs = std::filesystem;
using qt_input::player;

using qt_input::item_name;

namespace {

// MnF2 with its magnetic phase, the two atoms of the cell and a bond rule
// between them.
const char* const scene =
    "!Title: MnF2 magnetic\n"
    "SPACEG P 4/m m m\n"
    "CELL     4.873662    4.873662    3.300086  90.0000  90.0000  90.0000   DISPLAY MULTIPLE\n"
    "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15\n"
    "ATOM Mn1 MN 0.00000 0.00000 0.00000\n"
    "ATOM F1  F  0.30500 0.30500 0.00000\n"
    "BOND Mn1 F1 0.0 2.2\n"
    "{\n"
    "LATTICE P\n"
    "K     0.00000   0.00000   0.00000\n"
    "SYMM  x,y,z\n"
    "MSYM  u,v,w,0.0000\n"
    "SYMM  -x+1/2,y+1/2,-z+1/2\n"
    "MSYM  -u,v,-w,0.0000\n"
    "MATOM Mn    MN      0.00000  0.00000  0.00000   GROUP\n"
    "SKP           1  1  0.00000  0.00000  4.52859    0.00000  0.00000  0.00000    0.00000\n"
    "}\n";

// The values a shown dialog cuts: a field's text wider than the room its
// edit draws text in, a list entry wider than the list's view, a tab
// title beyond its bar or elided, a track bar squeezed to little more than
// its handle.
std::vector<std::string> cut_values(QWidget* top, const std::string& name) {
  std::vector<std::string> out;
  for (QLineEdit* e : top->findChildren<QLineEdit*>()) {
    if (!e->isVisible() || e->text().isEmpty()) continue;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    const int room = r.width() - 2 * 2;  // the edit's own margin on either side of its text
    if (e->fontMetrics().horizontalAdvance(e->text()) > room)
      out.push_back(name + ": field " + item_name(e).toStdString() + " cuts \"" + e->text().toStdString() + "\" (" +
                    std::to_string(room) + " px)");
  }
  for (QListWidget* l : top->findChildren<QListWidget*>()) {
    if (!l->isVisible()) continue;
    for (int i = 0; i < l->count(); ++i) {
      const QString t = l->item(i)->text();
      if (l->fontMetrics().horizontalAdvance(t) + 2 * 3 > l->viewport()->width())
        out.push_back(name + ": list " + item_name(l).toStdString() + " cuts \"" + t.toStdString() + "\"");
    }
  }
  for (QSlider* s : top->findChildren<QSlider*>()) {
    if (!s->isVisible() || s->orientation() != Qt::Horizontal) continue;
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    const int handle = s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s).width();
    if (s->width() < 3 * handle)
      out.push_back(name + ": track bar " + item_name(s).toStdString() + " " + std::to_string(s->width()) +
                    " px long, its handle " + std::to_string(handle));
  }
  for (QTabBar* b : top->findChildren<QTabBar*>()) {
    if (!b->isVisible()) continue;
    for (int i = 0; i < b->count(); ++i) {
      const QRect r = b->tabRect(i);
      if (!b->rect().contains(r) || b->fontMetrics().horizontalAdvance(b->tabText(i)) > r.width())
        out.push_back(name + ": tab \"" + b->tabText(i).toStdString() + "\" cut");
    }
  }
  return out;
}

struct opened {
  QStringList menu;
  int id;
  const char* picture;
};

}  // namespace

TEST(VistrelleLeastSizeEvents, EveryDialogAtItsLeastSizeShowsItsValuesAndTextsWhole) {
  real_session session("vistrelle_events_least_size", {});
  const fs::path dir = session.dir();
  std::ofstream(dir / "mnf2.tvs") << scene;

  const std::vector<opened> dialogs = {
      {{"Crystal Structure", "Symmetry"}, 102, "least_symmetry"},
      {{"Crystal Structure", "Lattice parameters"}, 105, "least_cell"},
      {{"Crystal Structure", "Atoms"}, 107, "least_atoms"},
      {{"Crystal Structure", "Bonds"}, 112, "least_bonds"},
      {{"Magnetic structure", "Lattice and K vectors"}, 110, "least_magnetic_phase"},
      {{"Magnetic structure", "Magnetic Operators"}, 111, "least_magnetic_operators"},
      {{"Options", "General", "Graphics"}, 117, "least_graphics"},
      {{"Options", "General", "Lamp"}, 118, "least_lamp"},
      {{"Options", "Box limits"}, 103, "least_box"},
      {{"Options", "Axes"}, 106, "least_axes"},
      {{"Options", "Magnetic moment"}, 120, "least_moment"},
  };
  std::vector<std::string> faults;
  std::map<int, QSize> least, shown;  // dialog -> its window's least size, the size it took
  std::map<int, int> pages;           // dialog -> tab pages looked at
  std::vector<player::step> steps{{"the main window", [] { return qt_input::main_window() != nullptr; }}};
  for (const opened& o : dialogs) {
    const std::string name = o.menu.join(" > ").toStdString();
    const int id = o.id;
    auto page = std::make_shared<int>(0);
    steps.push_back({name, [o] { return qt_input::choose_menu(qt_input::main_window(), o.menu); }});
    steps.push_back({name + ": shrunk", [id, &least] {
                       QWidget* d = qt_input::dialog(id);
                       if (!d || !d->window()->isVisible()) return false;
                       QWidget* top = d->window();
                       least[id] = top->minimumSize();
                       top->resize(1, 1);  // the window takes no less than its least size
                       return true;
                     }});
    // Each tab page in turn clicked and looked at (a dialog without tabs
    // is looked at once), then the dialog closed by its close box.
    steps.push_back({name + ": looked at", [id, name, o, page, &faults, &shown, &pages] {
                       QWidget* d = qt_input::dialog(id);
                       if (!d) return false;
                       QWidget* top = d->window();
                       QCoreApplication::processEvents();
                       if (top->size() != top->minimumSize()) return false;
                       QList<QTabBar*> bars = top->findChildren<QTabBar*>();
                       QTabBar* bar = bars.isEmpty() ? nullptr : bars.first();
                       if (bar && *page < bar->count() && bar->currentIndex() != *page) {
                         qt_input::click(bar, bar->tabRect(*page).center());
                         return false;
                       }
                       const std::string at = name + (bar ? " (" + bar->tabText(*page).toStdString() + ")" : "");
                       for (const std::string& f : platform::qt::layout_faults(top, at)) faults.push_back(f);
                       for (const std::string& f : cut_values(top, at)) faults.push_back(f);
                       vistrelle_play::keep(top, (std::string(o.picture) + "_" + std::to_string(*page)).c_str());
                       shown[id] = top->size();
                       pages[id] = *page + 1;
                       if (bar && ++*page < bar->count()) return false;
                       top->close();
                       return true;
                     }});
    steps.push_back({name + ": closed", [id] { return qt_input::dialog(id) == nullptr; }});
  }
  steps.push_back(vistrelle_play::exit_step());
  player p(std::move(steps), qt_input::wind_down);
  vistrelle::vistrelle_main({(dir / "mnf2.tvs").string()});
  EXPECT_EQ(p.failure(), "");

  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
  for (const opened& o : dialogs) {
    EXPECT_EQ(shown[o.id], least[o.id]) << o.menu.join(" > ").toStdString();
    EXPECT_GT(least[o.id].width(), 1) << o.menu.join(" > ").toStdString();
  }
  EXPECT_EQ(pages[107], 3);
  EXPECT_EQ(pages[112], 2);
}
