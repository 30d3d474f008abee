// scrivel run in this process on the Qt backend and driven by real mouse
// clicks and key presses: the example's control file given on the command
// line, the General dialog opened by its button on the main window, a new
// title typed and OK clicked, the file saved from the menu, and Exit. The
// file afterwards carries the typed title, and nothing else of it changed
// from the file the editor saved before the change. Enter in the main
// window presses its marked default button (General), not the focused one.
// Open with no last folder starts in the working folder. The Patterns and
// Phases dialogs are driven by clicks on their buttons and typing, and the
// pattern dialogs' number fields refuse values outside their ranges. At the
// main window's first size every button of its tool bar shows its picture
// on the bar, none behind the bar's overflow. Save As of a name whose
// extension is in capitals writes that file.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "crystlib/ftext.h"
#include "editor/scrivel_main.h"
#include "engine/afpd_par.h"
#include "platform/qt/qt_replay.h"
#include "test_temp.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "platform/qt/tests/editor/scrivel_real_events_support.h"

namespace fs = std::filesystem;
using qt_input::player;
using scrivel_real_events::click_tab;
using scrivel_real_events::lines_of;

namespace {
// A scratch folder holding the bundled example, with the settings and
// runtime folders the editor uses on the Qt backend, the application made.
fs::path example_session(const char* name) {
  const fs::path dir = test_temp_path(name);
  for (const char* d : {"cfg", "runtime"}) fs::create_directories(dir / d);
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  for (const char* f : {"sic_zn.pcr", "sic_zn.dat"}) fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / f, dir / f);
  for (const char* v : {"TESSIVAL_KIT", "TESSIVAL_KIT_SCRIPT"}) ::unsetenv(v);
  ::setenv("TESSIVAL", (dir / "cfg").string().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").string().c_str(), 1);
  platform::qt::ensure_app();
  return dir;
}
// The steps to the atoms grid of phase 1: Refinement, then the Atoms button
// of the phase page shown.
std::vector<player::step> to_atoms_of_phase_1() {
  return {{"Refinement", [] {
             QWidget* refine = qt_input::find("1030");
             if (!refine || !refine->isEnabled() || qt_input::modal()) return false;
             qt_input::click(refine);
             return true;
           }},
          {"Atoms of phase 1", [] {
             // Each phase's page has its Atoms button: the one shown, phase 1's.
             QWidget* d = qt_input::dialog(104);
             if (!d) return false;
             for (QWidget* atoms : d->findChildren<QWidget*>("1034"))
               if (atoms->isVisible()) {
                 qt_input::click(atoms);
                 return true;
               }
             return false;
           }}};
}

// The steps after the Atoms dialog's OK: OK in Refinement, Save, and Exit
// once the control file has been written anew (its time no longer copied).
std::vector<player::step> ok_save_exit(const fs::path& file, fs::file_time_type copied) {
  return {{"OK in Refinement", [] {
             if (qt_input::dialog(174)) return false;
             QWidget* d = qt_input::dialog(104);
             if (!d) return false;
             qt_input::click(d->findChild<QWidget*>("1"));
             return true;
           }},
          {"Save", [] {
             if (qt_input::dialog(104) || qt_input::modal()) return false;
             qt_input::action(qt_input::main_window(), "Save")->trigger();
             return true;
           }},
          {"Exit once saved", [file, copied] {
             if (fs::last_write_time(file) == copied || qt_input::modal()) return false;
             qt_input::action(qt_input::main_window(), "Exit")->trigger();
             return true;
           }}};
}

// The General dialog opened from the main window, "Typed by hand" typed as
// its title and OK clicked.
std::vector<player::step> title_typed_in_general() {
  return {
          {"General", [] {
             QWidget* general = qt_input::find("1002");
             if (!general || !general->isEnabled() || qt_input::modal()) return false;
             qt_input::click(general);
             return true;
           }},
          {"a new title and OK", [] {
             QWidget* d = qt_input::dialog(103);
             QWidget* title = d ? d->findChild<QWidget*>("1023") : nullptr;
             QWidget* ok = d ? d->findChild<QWidget*>("1") : nullptr;
             if (!title || !ok) return false;
             qt_input::type(title, "Typed by hand");
             qt_input::click(ok);
             return true;
           }},
  };
}
}  // namespace

TEST(ScrivelRealEvents, ATitleTypedInTheGeneralDialogIsSaved) {
  const fs::path dir = example_session("scrivel_real_events");

  std::vector<std::string> before;  // the file as the editor writes it, before the change
  fs::file_time_type copied;         // when the copy was made, before the first save
  std::vector<player::step> steps{
          {"a first Save", [&] {
             QMainWindow* m = qt_input::main_window();
             QWidget* general = qt_input::find("1002");
             if (!m || !general || !general->isEnabled() || qt_input::modal()) return false;
             // Save is enabled once the model is read (a disabled action does
             // nothing when triggered).
             QAction* save = qt_input::action(m, "Save");
             if (!save || !save->isEnabled()) return false;
             // The copy's time set an hour back, so that a save within the
             // same tick of the file system's clock still shows as a new time.
             copied = fs::last_write_time(dir / "sic_zn.pcr") - std::chrono::hours(1);
             fs::last_write_time(dir / "sic_zn.pcr", copied);
             save->trigger();
             return true;
           }},
          {"the file as written", [&] {
             // The program handles the menu command in its own loop: wait for
             // the file to be written anew.
             if (fs::last_write_time(dir / "sic_zn.pcr") == copied) return false;
             before = lines_of(dir / "sic_zn.pcr");
             return !before.empty();
           }},
  };
  for (player::step& s : title_typed_in_general()) steps.push_back(std::move(s));
  steps.push_back({"Save", [] {
                     if (qt_input::dialog(103)) return false;
                     qt_input::action(qt_input::main_window(), "Save")->trigger();
                     return true;
                   }});
  steps.push_back({"Exit", [] {
                     if (qt_input::modal()) return false;
                     qt_input::action(qt_input::main_window(), "Exit")->trigger();
                     return true;
                   }});
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(scrivel::scrivel_initialize::scrivel_main({(dir / "sic_zn.pcr").string()}), 0);
  EXPECT_EQ(p.failure(), "");
  const std::vector<std::string> after = lines_of(dir / "sic_zn.pcr");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[0].substr(0, 18), "COMM Typed by hand");
  for (std::size_t i = 1; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
  ::unsetenv("TESSIVAL");
}

// The atoms grid of phase 1, reached through Refinement > Atoms: a cell
// double-clicked and typed into (C's x), Refine Positions clicked, OK in both
// dialogs, the file saved. The file holds the typed x and the positions of
// both atoms refined (the codes of x, y and z no longer 0); B stays refined.
TEST(ScrivelRealEvents, AnAtomCellTypedAndRefinePositionsClickedAreSaved) {
  const fs::path dir = example_session("scrivel_real_events_atoms");
  QString x_before;
  std::vector<bool> ref_checked;  // the x, y, z check boxes of both rows after Refine Positions
  const fs::file_time_type copied = fs::last_write_time(dir / "sic_zn.pcr");
  std::vector<player::step> steps = to_atoms_of_phase_1();
  for (player::step& s : std::vector<player::step>{
          {"C's x typed", [&] {
             QWidget* d = qt_input::dialog(174);
             auto* grid = d ? d->findChild<QTableWidget*>("1353") : nullptr;
             if (!grid || grid->rowCount() < 2 || !grid->item(1, 2)) return false;
             x_before = grid->item(1, 2)->text();
             const QPoint cell = grid->visualItemRect(grid->item(1, 2)).center();
             qt_input::click(grid->viewport(), cell);
             QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
             // The cell's editor, open in the grid.
             QWidget* editor = grid->viewport()->findChild<QLineEdit*>();
             if (!editor) return false;
             QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(editor, "0.26");
             QTest::keyClick(editor, Qt::Key_Tab);
             return true;
           }},
          {"Refine Positions", [] {
             QWidget* d = qt_input::dialog(174);
             QWidget* b = d ? d->findChild<QWidget*>("1269") : nullptr;
             if (!b) return false;
             qt_input::click(b);
             return true;
           }},
          {"the check boxes, OK", [&] {
             QWidget* d = qt_input::dialog(174);
             auto* grid = d->findChild<QTableWidget*>("1353");
             for (int row : {0, 1})
               for (int col : {3, 5, 7}) {
                 QTableWidgetItem* c = grid->item(row, col);
                 ref_checked.push_back(c && c->checkState() == Qt::Checked);
               }
             qt_input::click(d->findChild<QWidget*>("1"));
             return true;
           }},
      })
    steps.push_back(std::move(s));
  for (player::step& s : ok_save_exit(dir / "sic_zn.pcr", copied)) steps.push_back(std::move(s));
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(scrivel::scrivel_initialize::scrivel_main({(dir / "sic_zn.pcr").string()}), 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(x_before.toStdString(), "0.25000");
  EXPECT_EQ(ref_checked, std::vector<bool>(6, true));
  std::string si, c;
  for (const std::string& l : lines_of(dir / "sic_zn.pcr")) {
    if (l.rfind("Si   SI", 0) == 0) si = l;
    if (l.rfind("C    C ", 0) == 0) c = l;
  }
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.substr(0, 44), "C    C       0.26000  0.25000  0.25000  0.50") << c;
  // The codes line after each atom: x, y, z refined, B as before.
  const std::vector<std::string> all = lines_of(dir / "sic_zn.pcr");
  for (const std::string& atom : {si, c}) {
    const auto at = std::find(all.begin(), all.end(), atom);
    ASSERT_NE(at, all.end());
    ASSERT_NE(at + 1, all.end());
    std::istringstream codes(*(at + 1));
    float x = 0, y = 0, z = 0, b = 0;
    codes >> x >> y >> z >> b;
    EXPECT_NE(x, 0) << *(at + 1);
    EXPECT_NE(y, 0) << *(at + 1);
    EXPECT_NE(z, 0) << *(at + 1);
    EXPECT_NE(b, 0) << *(at + 1);
  }
  ::unsetenv("TESSIVAL");
}

// The atoms grid of phase 1 edited as a user edits a spreadsheet: a cell
// clicked once and typed into takes the typed text in place of its own,
// whether the edit ends by Tab, by a click on another cell or by a click on
// another row; no other cell of the grid loses or changes its text. OK and
// Save then write the typed values and nothing else changed.
TEST(ScrivelRealEvents, TypingAfterAClickReplacesTheCellAndKeepsTheRest) {
  const fs::path dir = example_session("scrivel_real_events_typing");
  struct edit {
    int row, col;       // the cell clicked and typed into (0-based)
    const char* typed;  // the keys typed
    int then_row, then_col;  // the cell clicked to end the edit (-1: Tab)
    const char* shown;  // the cell's text afterwards
  };
  const std::vector<edit> edits = {
      {1, 2, "0.3", -1, -1, "0.3"},       // C's x, ended by Tab
      {0, 8, "0.7", 1, 8, "0.7"},         // Si's B, ended by a click below
      {1, 6, "0.21", 0, 4, "0.21"},       // C's z, ended by a click on another row
  };
  using texts = std::vector<std::vector<QString>>;
  auto grid_texts = [](QTableWidget* g) {
    texts t(static_cast<std::size_t>(g->rowCount()));
    for (int r = 0; r < g->rowCount(); ++r)
      for (int c = 0; c < g->columnCount(); ++c) t[r].push_back(g->item(r, c) ? g->item(r, c)->text() : QString());
    return t;
  };
  auto atoms_grid = [] {
    QWidget* d = qt_input::dialog(174);
    auto* g = d ? d->findChild<QTableWidget*>("1353") : nullptr;
    return g && g->isVisible() && g->rowCount() >= 2 && g->item(1, 2) ? g : nullptr;
  };
  // A typed value may come back in the column's format ("0.3", "0.30000").
  auto same_text = [](const QString& a, const QString& b) {
    bool na = false, nb = false;
    const double x = a.toDouble(&na), y = b.toDouble(&nb);
    return a.trimmed() == b.trimmed() || (na && nb && x == y);
  };
  texts expected;
  std::vector<std::string> failures;
  const fs::file_time_type copied = fs::last_write_time(dir / "sic_zn.pcr");
  std::vector<player::step> steps = to_atoms_of_phase_1();
  steps.push_back(
      {"the grid as shown", [&] {
         QTableWidget* g = atoms_grid();
         if (!g) return false;
         expected = grid_texts(g);
         return true;
       }});
  // Each edit: the grid given the focus; a click and the keys at once; the
  // edit ended (the program having had its turn with what the click and the
  // keys sent); every cell of the grid compared with what it should show.
  for (std::size_t k = 0; k < edits.size(); ++k) {
    steps.push_back({"the grid with the focus", [&, k] {
                       // The dialog the active window and the grid focused,
                       // by a click on another row's label if need be.
                       QTableWidget* g = atoms_grid();
                       if (!g) return false;
                       qt_input::activate(g);
                       if (QApplication::focusWidget() == g) return true;
                       const edit& e = edits[k];
                       qt_input::click(g->viewport(), g->visualItemRect(g->item(1 - e.row, 0)).center());
                       return false;
                     }});
    steps.push_back({"a click and keys at once", [&, k] {
                       // The keys follow the click before the program has had
                       // its turn with the click, as a quick hand's do; key by
                       // key to the focus, the first one opening the editor.
                       QTableWidget* g = atoms_grid();
                       const edit& e = edits[k];
                       qt_input::click(g->viewport(), g->visualItemRect(g->item(e.row, e.col)).center());
                       for (const char* c = e.typed; *c; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
                       return true;
                     }});
    steps.push_back({"the edit ended", [&, k] {
                       QTableWidget* g = atoms_grid();
                       const edit& e = edits[k];
                       if (!g) return false;
                       if (e.then_row < 0) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                       else qt_input::click(g->viewport(), g->visualItemRect(g->item(e.then_row, e.then_col)).center());
                       expected[e.row][e.col] = e.shown;
                       return true;
                     }});
    steps.push_back({"the grid after the edit", [&, k] {
                       QTableWidget* g = atoms_grid();
                       if (!g) return false;
                       const texts now = grid_texts(g);
                       for (std::size_t r = 0; r < now.size(); ++r)
                         for (std::size_t c = 0; c < now[r].size(); ++c)
                           if (!same_text(now[r][c], expected[r][c]))
                             failures.push_back("edit " + std::to_string(k + 1) + ": cell (" + std::to_string(r) + "," +
                                                std::to_string(c) + ") shows \"" + now[r][c].toStdString() +
                                                "\", not \"" + expected[r][c].toStdString() + "\"");
                       return true;
                     }});
  }
  steps.push_back({"OK", [&] {
                     QWidget* d = qt_input::dialog(174);
                     if (!d) return false;
                     qt_input::click(d->findChild<QWidget*>("1"));
                     return true;
                   }});
  for (player::step& s : ok_save_exit(dir / "sic_zn.pcr", copied)) steps.push_back(std::move(s));
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(scrivel::scrivel_initialize::scrivel_main({(dir / "sic_zn.pcr").string()}), 0);
  EXPECT_EQ(p.failure(), "");
  for (const std::string& f : failures) ADD_FAILURE() << f;
  std::string si, c;
  for (const std::string& l : lines_of(dir / "sic_zn.pcr")) {
    if (l.rfind("Si   SI", 0) == 0) si = l;
    if (l.rfind("C    C ", 0) == 0) c = l;
  }
  EXPECT_EQ(si.substr(0, 53), "Si   SI      0.00000  0.00000  0.00000  0.70000   0.0") << si;
  EXPECT_EQ(c.substr(0, 53), "C    C       0.30000  0.25000  0.21000  0.50000   0.0") << c;
  ::unsetenv("TESSIVAL");
}

// The main window at the size it opens with (80 % of the screen's width):
// every tool-bar button is on the bar with its picture, its text the tip,
// in the bar's order; none is left behind the overflow arrow (buttons of
// text alone hid the eight from Modarix on).
TEST(ScrivelRealEvents, EveryToolBarButtonIsOnTheBarAtTheFirstSize) {
  const fs::path dir = example_session("scrivel_real_events_tool_bar");
  const QStringList want = {"New Data", "Reload Data", "Open Data File", "Save Data", "Save Data as...",
                            "View control file", "View listing", "Print file", "Run Tessival program",
                            "Run Modarix profram", "Run Cordanel program", "Mapelle Program",
                            "Run Quarvel program", "Load CIF file", "Load SHELX file", "Help",
                            "Exit of the Scrivel program"};
  QStringList tools, hidden, bare;
  int width = 0, screen_width = 0;
  player p(
      {
          {"the main window shown", [] {
             QMainWindow* m = qt_input::main_window();
             QToolBar* bar = m ? m->findChild<QToolBar*>() : nullptr;
             return bar && bar->isVisible() && m->windowHandle() && m->windowHandle()->isExposed() &&
                    qt_input::find("1002") && !qt_input::modal();
           }},
          {"the bar's buttons", [&] {
             QMainWindow* m = qt_input::main_window();
             width = m->width();
             screen_width = m->screen()->availableGeometry().width();
             for (QToolBar* bar : m->findChildren<QToolBar*>())
               for (QAction* a : bar->actions()) {
                 if (a->isSeparator()) continue;
                 tools << a->toolTip();
                 if (QWidget* b = bar->widgetForAction(a); !b || !b->isVisible()) hidden << a->toolTip();
                 if (a->icon().isNull()) bare << a->toolTip();
               }
             if (const char* shots = std::getenv("SCRIVEL_SHOTS")) m->grab().save(QString(shots) + "/tool_bar.png");
             return true;
           }},
          {"Exit", [] {
             if (qt_input::modal()) return false;
             qt_input::action(qt_input::main_window(), "Exit")->trigger();
             return true;
           }},
      },
      qt_input::wind_down);
  EXPECT_EQ(scrivel::scrivel_initialize::scrivel_main({(dir / "sic_zn.pcr").string()}), 0);
  EXPECT_EQ(p.failure(), "");
  // The window is at its first size, not widened to hold the bar.
  EXPECT_LE(width, screen_width * 4 / 5) << "screen " << screen_width;
  EXPECT_EQ(tools, want) << tools.join(", ").toStdString();
  EXPECT_TRUE(hidden.isEmpty()) << "behind the overflow: " << hidden.join(", ").toStdString();
  EXPECT_TRUE(bare.isEmpty()) << "without a picture: " << bare.join(", ").toStdString();
  ::unsetenv("TESSIVAL");
}

TEST(ScrivelRealEvents, EnterInTheMainWindowPressesGeneralNotTheFocusedButton) {
  const fs::path dir = example_session("scrivel_real_events_enter");

  bool patterns_shown = false;  // the Patterns dialog (107) seen at any tick
  int tabs = 0;
  player p(
      {
          {"the focus on Patterns by Tab", [&] {
             QWidget* general = qt_input::find("1002");
             QWidget* patterns = qt_input::find("1004");
             if (!general || !patterns || !general->isEnabled() || qt_input::modal()) return false;
             qt_input::activate(patterns);
             if (QApplication::focusWidget() == patterns) return true;
             if (++tabs > 40) return false;  // Tab never reaches it: the step fails in time
             QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : patterns->window();
             QTest::keyClick(from, Qt::Key_Tab);
             return QApplication::focusWidget() == patterns;
           }},
          {"Enter", [] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             return true;
           }},
          {"the General dialog, not Patterns", [&] {
             patterns_shown = patterns_shown || qt_input::dialog(107);
             return qt_input::dialog(103) != nullptr || patterns_shown;
           }},
          {"Escape closes it", [&] {
             patterns_shown = patterns_shown || qt_input::dialog(107);
             QWidget* d = qt_input::dialog(103);
             if (!d) return true;
             qt_input::activate(d);
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Escape);
             return qt_input::dialog(103) == nullptr;
           }},
          {"Exit", [] {
             if (qt_input::modal() || qt_input::dialog(103)) return false;
             qt_input::action(qt_input::main_window(), "Exit")->trigger();
             return true;
           }},
      },
      qt_input::wind_down);
  EXPECT_EQ(scrivel::scrivel_initialize::scrivel_main({(dir / "sic_zn.pcr").string()}), 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_FALSE(patterns_shown) << "Enter pressed the focused button";
  ::unsetenv("TESSIVAL");
}

TEST(ScrivelRealEvents, OpenWithNoLastFolderStartsInTheWorkingFolder) {
  // No settings file: the last folder is blank. The Open dialog starts in
  // the folder the editor was started in, offering its control files, and
  // a name typed there is read from it.
  const fs::path dir = example_session("scrivel_real_events_open");
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  QString start, name, filter;
  QStringList listed;
  bool loaded = false;
  player p(
      {
          {"Open from the menu", [] {
             QMainWindow* m = qt_input::main_window();
             if (!m || qt_input::modal()) return false;
             QAction* open = qt_input::action(m, "Open ...");
             if (!open || !open->isEnabled()) return false;
             open->trigger();
             return true;
           }},
          {"the file dialog as it starts", [&] {
             auto* d = qobject_cast<QFileDialog*>(qt_input::modal());
             // The model an earlier session of this test process left is
             // offered for saving: not this session's, so not saved.
             if (auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
                 box && box->text().contains("Save it first?")) {
               qt_input::click(qt_input::button(box, "No"));
               return false;
             }
             if (!d) return false;
             start = d->directory().absolutePath();
             if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit")) name = edit->text();
             filter = d->selectedNameFilter();
             return true;
           }},
          {"its list", [&] {
             auto* view = qt_input::modal() ? qt_input::modal()->findChild<QListView*>("listView") : nullptr;
             if (!view || !view->model() || view->model()->rowCount(view->rootIndex()) == 0) return false;
             for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
               listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
             return true;
           }},
          {"a name typed", [] { return qt_input::choose_file("sic_zn.pcr"); }},
          {"the model read", [&] {
             QWidget* general = qt_input::find("1002");
             loaded = general && general->isEnabled() && !qt_input::modal();
             return loaded;
           }},
          {"Exit", [] {
             if (qt_input::modal()) return false;
             qt_input::action(qt_input::main_window(), "Exit")->trigger();
             return true;
           }},
      },
      qt_input::wind_down);
  const int status = scrivel::scrivel_initialize::scrivel_main({});
  fs::current_path(here);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(fs::path(start.toStdString()), fs::canonical(dir));
  EXPECT_EQ(name, "*.pcr");
  EXPECT_TRUE(filter.startsWith("Tessival Input File (")) << filter.toStdString();
  // The folder's control file, not its data file (its sub-folders shown too).
  EXPECT_TRUE(listed.contains("sic_zn.pcr")) << listed.join(' ').toStdString();
  EXPECT_FALSE(listed.contains("sic_zn.dat"));
  EXPECT_TRUE(loaded);
  ::unsetenv("TESSIVAL");
}

// File > Save As with the name next.PCR typed over a next.PCR that stands,
// and Yes to the dialog's question whether to replace it: the job goes to
// next.PCR (it went to a next.pcr made beside it), and Save after it too.
TEST(ScrivelRealEvents, SaveAsANameInCapitalsWritesThatFile) {
  const fs::path dir = example_session("scrivel_real_events_capitals");
  const fs::path chosen = dir / "next.PCR";
  std::ofstream(chosen) << "an older job\n";
  const std::string example = lines_of(dir / "sic_zn.pcr").front();
  QString question;
  std::function<void()> answer_box = [&question, &answer_box] {
    QWidget* box = qt_input::modal();
    if (!box || box->inherits("QFileDialog")) {
      if (question.isEmpty()) QTimer::singleShot(200, answer_box);
      return;
    }
    for (QLabel* l : box->findChildren<QLabel*>()) question += l->text();
    qt_input::click_modal_button("Yes");
  };
  std::vector<player::step> steps{
          {"Save As from the menu", [] {
             QMainWindow* m = qt_input::main_window();
             QAction* save = m ? qt_input::action(m, "Save") : nullptr;
             if (!save || !save->isEnabled() || qt_input::modal()) return false;
             return qt_input::choose_menu(m, {"File", "Save As..."});
           }},
          {"the name typed, and Yes to replacing it", [&] {
             // The dialog's question is raised inside the Enter that names
             // the file: read and answered from a timer.
             QTimer::singleShot(200, answer_box);
             return qt_input::choose_file(QString::fromStdString(chosen.string()));
           }},
          {"the file written", [&] {
             if (qt_input::modal()) return false;
             if (fs::exists(dir / "next.pcr")) return true;  // written beside it: the checks below say so
             const std::vector<std::string> now = lines_of(chosen);
             return !now.empty() && now.front() != "an older job";
           }},
  };
  for (player::step& s : title_typed_in_general()) steps.push_back(std::move(s));
  steps.push_back({"Save", [] {
                     if (qt_input::dialog(103) || qt_input::modal()) return false;
                     qt_input::action(qt_input::main_window(), "Save")->trigger();
                     return true;
                   }});
  steps.push_back({"Exit once saved", [&] {
             const std::vector<std::string> now = lines_of(chosen);
             if (qt_input::modal()) return false;
             if (!fs::exists(dir / "next.pcr") && (now.empty() || now.front().rfind("COMM Typed by hand", 0) != 0))
               return false;
             qt_input::action(qt_input::main_window(), "Exit")->trigger();
             return true;
           }});
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(scrivel::scrivel_initialize::scrivel_main({(dir / "sic_zn.pcr").string()}), 0);
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(question.contains("next.PCR")) << question.toStdString();
  EXPECT_EQ(lines_of(chosen).front().substr(0, 18), "COMM Typed by hand");
  EXPECT_FALSE(fs::exists(dir / "next.pcr"));
  EXPECT_EQ(lines_of(dir / "sic_zn.pcr").front(), example);
  ::unsetenv("TESSIVAL");
}

// The Patterns dialog driven by clicks on its picture buttons and typing in
// its weight: the states of the buttons after each move, the weight typed
// for a pattern stored when that pattern is left, a weight outside 0 to 1
// or no number refused where it is typed, and each way of ending the dialog
// (OK, Cancel, Escape, the close box): it closes, the patterns added stay,
// and only OK turns the file to the multi-pattern layout.
namespace {
// A step that clicks a button of the main window once the example is read
// (its Save enabled) and nothing modal is up.
// Plays the steps on the editor started on the example's control file,
// then Exit (once no dialog of the steps is up) with No to saving; gives
// the failure of the play ("" when none).
std::string play_then_exit(const fs::path& dir, std::vector<player::step> steps) {
  steps.push_back({"Exit", [] {
                     if (qt_input::modal() || qt_input::dialog(107) || qt_input::dialog(101)) return false;
                     qt_input::action(qt_input::main_window(), "Exit")->trigger();
                     return true;
                   }});
  steps.push_back({"no to saving", [] { return qt_input::click_modal_button("No"); }});
  player p(std::move(steps), qt_input::wind_down);
  EXPECT_EQ(scrivel::scrivel_initialize::scrivel_main({(dir / "sic_zn.pcr").string()}), 0);
  return p.failure();
}

player::step main_button(const char* name, const char* id) {
  return {name, [id] {
            QWidget* b = qt_input::find(id);
            QMainWindow* m = qt_input::main_window();
            QAction* save = m ? qt_input::action(m, "Save") : nullptr;
            if (!b || !b->isEnabled() || qt_input::modal() || !save || !save->isEnabled()) return false;
            qt_input::click(b);
            return true;
          }};
}
QString text_of(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = w ? w->findChild<QLineEdit*>() : nullptr) return e->text();
  return {};
}
QWidget* field_107(const char* id) {
  QWidget* d = qt_input::dialog(107);
  return d ? d->findChild<QWidget*>(id) : nullptr;
}
// Enabled states of First, Previous, Add, Del, Next, Last, as 0/1 digits.
std::string picture_states() {
  std::string s;
  for (const char* id : {"1136", "1137", "1138", "1139", "1140", "1141"}) {
    QWidget* b = field_107(id);
    s += !b ? '?' : b->isEnabled() ? '1' : '0';
  }
  return s;
}
// The weight field's line edit (a plain edit or the edit of a spinner).
QLineEdit* weight_edit() {
  QWidget* w = field_107("1132");
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
  return w ? w->findChild<QLineEdit*>() : nullptr;
}
struct patterns_end {
  const char* name;
  std::function<void(QWidget*)> close;
  bool multi_layout;  // the file turned to the multi-pattern layout
};
void PrintTo(const patterns_end& c, std::ostream* os) { *os << c.name; }
class ScrivelPatternsDialog : public ::testing::TestWithParam<patterns_end> {};
}  // namespace

TEST_P(ScrivelPatternsDialog, ButtonsWeightsAndTheWayItEnds) {
  const patterns_end& end = GetParam();
  const fs::path dir = example_session((std::string("scrivel_patterns_") + end.name).c_str());
  namespace tp = engine::tessival_params;
  struct seen {
    QString label;
    std::string buttons;
    bool weight_on = false;
    QString weight;
  };
  std::vector<seen> views;
  auto look = [&views] {
    QWidget* w = field_107("1132");
    views.push_back({text_of(field_107("1035")), picture_states(), w && w->isEnabled(), text_of(w)});
  };
  // Once the label shows that pattern: the dialog looked at, a weight typed
  // (when given) and a picture button clicked.
  auto on_pattern = [&look](const char* name, const char* shown, const char* weight, const char* button) {
    return player::step{name, [=, &look] {
                          if (!text_of(field_107("1035")).endsWith(shown)) return false;
                          look();
                          if (weight) qt_input::type(weight_edit(), weight);
                          qt_input::click(field_107(button));
                          return true;
                        }};
  };
  bool refused_kept_open = false, refused_box = false;
  QString refusal;
  bool closed = false;
  float w2_after = 0;
  int npatt_after = 0;
  bool single_after = true;
  const std::string failure = play_then_exit(dir, {
          main_button("Patterns", "1004"),
          {"as it opens, then Add", [&] {
             if (!field_107("1138")) return false;
             look();
             qt_input::click(field_107("1138"));
             return true;
           }},
          on_pattern("after Add, a weight typed, First", "2/2", "0.3", "1136"),
          on_pattern("after First, Next", "1/2", nullptr, "1140"),
          on_pattern("after Next, 1.5 typed, First", "2/2", "1.5", "1136"),
          {"1.5 refused", [&] {
             QWidget* m = qt_input::modal();
             if (auto* box = qobject_cast<QMessageBox*>(m)) {
               refused_box = true;
               refusal = box->text();
               refused_kept_open = text_of(field_107("1035")).endsWith("2/2");
               qt_input::click(qt_input::button(box, "OK"));
               return true;
             }
             // No box: the move went on with the typed value dropped.
             if (text_of(field_107("1035")).endsWith("1/2")) return true;
             return false;
           }},
          {"back on pattern 2, the end", [&] {
             if (qt_input::modal() && qt_input::modal() != qt_input::dialog(107)) return false;
             if (!text_of(field_107("1035")).endsWith("2/2")) {
               if (!field_107("1140") || !field_107("1140")->isEnabled()) return false;
               qt_input::click(field_107("1140"));
               return false;
             }
             look();
             qt_input::type(weight_edit(), "0.3");
             end.close(qt_input::dialog(107));
             return true;
           }},
          {"closed", [&] {
             if (qt_input::dialog(107)) return false;
             closed = true;
             npatt_after = tp::N_PATT;
             w2_after = tp::W_pat(2);
             single_after = tp::S_format;
             return true;
           }},
      });
  EXPECT_EQ(failure, "");
  ASSERT_GE(views.size(), 5u);
  // One pattern in the single-pattern layout: the weight greyed, only Add and Del live.
  EXPECT_EQ(views[0].label.toStdString(), "Pattern: 1/1");
  EXPECT_FALSE(views[0].weight_on);
  EXPECT_EQ(views[0].buttons, "001100");
  // Added: 2/2, weight 1.0000 and live, First and Previous live, Next and Last greyed.
  EXPECT_EQ(views[1].label.toStdString(), "Pattern: 2/2");
  EXPECT_TRUE(views[1].weight_on);
  EXPECT_EQ(views[1].weight.trimmed().toStdString(), "1.0000");
  EXPECT_EQ(views[1].buttons, "111100");
  EXPECT_EQ(views[2].buttons, "001111");
  // The weight typed for pattern 2 was stored when it was left.
  EXPECT_EQ(views[3].weight.trimmed().toStdString(), "0.3000");
  // 1.5 lies outside the weight's range: refused where it was typed, with a box.
  EXPECT_TRUE(refused_box);
  EXPECT_TRUE(refused_kept_open);
  EXPECT_NE(refusal.indexOf("1"), -1) << refusal.toStdString();
  EXPECT_TRUE(closed);
  EXPECT_EQ(npatt_after, 2);  // no way of ending undoes the Add
  EXPECT_EQ(single_after, !end.multi_layout);
  if (end.multi_layout) {
    EXPECT_FLOAT_EQ(w2_after, 0.3f);
  }
  ::unsetenv("TESSIVAL");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ScrivelPatternsDialog,
    ::testing::Values(patterns_end{"ok", [](QWidget* d) { qt_input::click(d->findChild<QWidget*>("1")); }, true},
                      patterns_end{"cancel", [](QWidget* d) { qt_input::click(d->findChild<QWidget*>("2")); }, false},
                      patterns_end{"escape",
                                   [](QWidget* d) {
                                     qt_input::activate(d);
                                     QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d,
                                                     Qt::Key_Escape);
                                   },
                                   false},
                      patterns_end{"close_box", [](QWidget* d) { d->window()->close(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The Phases dialog on the example's two phases, driven by clicks and
// typing: its title, the navigation states and the kind list as it opens;
// a coefficient typed below its range (and one that is no number) refused
// by OK with a box while the dialog stays; "Calculated automatically"
// clicked greys the value and shows 0.00; Next shows phase 2 (its title,
// Next and Last greyed); a name typed there and OK store that page.
TEST(ScrivelRealEvents, PhasesDialogPagesRefusalsAndTheStoredPage) {
  const fs::path dir = example_session("scrivel_phases");
  namespace tp = engine::tessival_params;
  auto field = [](const char* id) {
    QWidget* d = qt_input::dialog(101);
    return d ? d->findChild<QWidget*>(id) : nullptr;
  };
  auto states = [&field] {
    std::string s;
    for (const char* id : {"1136", "1137", "1138", "1139", "1140", "1141"})
      s += !field(id) ? '?' : field(id)->isEnabled() ? '1' : '0';
    return s;
  };
  QString title1, title2, name1, atz1, atz_auto;
  std::string states1, states2;
  int kinds = 0, kind_index = -1;
  bool user_mode = false, atz_greyed = false;
  std::vector<QString> refusals;
  bool stayed_open = true;
  // The box of a refused number answered OK; none, and the dialog gone,
  // when OK took the number.
  auto refusal = [&] {
    auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
    if (!box) {
      if (!qt_input::dialog(101)) stayed_open = false;
      return !qt_input::dialog(101);
    }
    refusals.push_back(box->text());
    qt_input::click(qt_input::button(box, "OK"));
    return true;
  };
  const std::string failure = play_then_exit(dir, {
          main_button("Phases", "1005"),
          {"as it opens, -5 typed, OK", [&] {
             if (!field("1268")) return false;
             title1 = qt_input::dialog(101)->window()->windowTitle();
             states1 = states();
             name1 = text_of(field("1239"));
             atz1 = text_of(field("1268"));
             if (auto* c = qobject_cast<QComboBox*>(field("1270"))) kinds = c->count(), kind_index = c->currentIndex();
             if (auto* r = qobject_cast<QAbstractButton*>(field("1206"))) user_mode = r->isChecked();
             qt_input::type(field("1268"), "-5");
             qt_input::click(field("1"));
             return true;
           }},
          {"the refusal of -5", refusal},
          {"no number typed, OK", [&] {
             if (!qt_input::dialog(101)) return true;
             if (qt_input::modal() && qt_input::modal() != qt_input::dialog(101)) return false;
             qt_input::type(field("1268"), "many");
             qt_input::click(field("1"));
             return true;
           }},
          {"the refusal of no number", refusal},
          {"Calculated automatically", [&] {
             if (!qt_input::dialog(101)) return true;
             if (qt_input::modal() && qt_input::modal() != qt_input::dialog(101)) return false;
             qt_input::click(field("1205"));
             return true;
           }},
          {"greyed, 0.00; Next", [&] {
             if (!qt_input::dialog(101)) return true;
             if (field("1268")->isEnabled()) return false;
             atz_greyed = true;
             atz_auto = text_of(field("1268"));
             qt_input::click(field("1140"));
             return true;
           }},
          {"phase 2, a name typed, OK", [&] {
             if (!qt_input::dialog(101)) return true;
             if (!qt_input::dialog(101)->window()->windowTitle().endsWith("2")) return false;
             title2 = qt_input::dialog(101)->window()->windowTitle();
             states2 = states();
             qt_input::type(field("1239"), "Zinc");
             qt_input::click(field("1"));
             return true;
           }},
          {"closed", [] { return !qt_input::dialog(101) && !qt_input::modal(); }},
      });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(title1.toStdString(), "Phase Information: Phase 1");
  EXPECT_EQ(states1, "001111");
  EXPECT_EQ(name1.trimmed().toStdString(), "3C-SiC");
  EXPECT_EQ(kinds, 13);
  EXPECT_EQ(kind_index, 0);
  EXPECT_TRUE(user_mode);
  // Shown with the decimals that give the stored value back (two at least).
  EXPECT_EQ(atz1.trimmed().toStdString(), "160.384");
  EXPECT_TRUE(stayed_open) << "OK took a coefficient outside 0 to 1E15";
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_NE(refusals[0].indexOf("between 0 and 1e+15"), -1) << refusals[0].toStdString();
  EXPECT_NE(refusals[1].indexOf("not a number"), -1) << refusals[1].toStdString();
  EXPECT_TRUE(atz_greyed);
  EXPECT_EQ(atz_auto.trimmed().toStdString(), "0.00");
  EXPECT_EQ(title2.toStdString(), "Phase Information: Phase 2");
  EXPECT_EQ(states2, "111100");
  // OK stored the page shown (phase 2): its name, and the automatic
  // coefficient (the choice stays from page to page); phase 1's page was
  // stored when Next left it, its typed numbers refused before.
  EXPECT_EQ(crystlib::trim(tp::PHSNM(2)), "Zinc");
  EXPECT_EQ(tp::ATZ(2), 0.0f);
  EXPECT_EQ(crystlib::trim(tp::PHSNM(1)), "3C-SiC");
  EXPECT_EQ(tp::ATZ(1), 0.0f);
  ::unsetenv("TESSIVAL");
}

// The pattern dialogs reached from the Patterns dialog share one shape: a
// number typed outside its field's range on one of their pages and OK
// clicked bring a box that names the value and the range; the dialog stays
// open, and Cancel then closes it with the model as it was.
namespace {
struct range_case {
  const char* name;
  const char* button;  // the Patterns dialog's button that opens the dialog
  int dialog;
  const char* page;    // the start of the tab's text that shows the field
  const char* field;
  const char* typed;
  const char* message;
};
void PrintTo(const range_case& c, std::ostream* os) { *os << c.name; }
class ScrivelPatternRanges : public ::testing::TestWithParam<range_case> {};

}  // namespace

TEST_P(ScrivelPatternRanges, AValueOutsideItsRangeIsRefusedAndTheDialogStays) {
  const range_case& c = GetParam();
  const fs::path dir = example_session((std::string("scrivel_ranges_") + c.name).c_str());
  namespace tp = engine::tessival_params;
  QString message;
  bool stayed = false;
  float lambda = 0, sent0 = 0;
  const std::string failure = play_then_exit(dir, {
          main_button("Patterns", "1004"),
          {"the pattern dialog", [&] {
             QWidget* b = qt_input::dialog(107) ? qt_input::dialog(107)->findChild<QWidget*>(c.button) : nullptr;
             if (!b) return false;
             lambda = tp::LAMDA(1, 1);
             sent0 = tp::SENT0(1);
             qt_input::click(b);
             return true;
           }},
          {"its page", [&] { return click_tab(qt_input::dialog(c.dialog), c.page); }},
          {"typed, OK", [&] {
             QWidget* d = qt_input::dialog(c.dialog);
             QWidget* f = d ? qt_input::find(c.field) : nullptr;
             if (!f || !f->isEnabled()) return false;
             qt_input::type(f, c.typed);
             qt_input::click(d->findChild<QWidget*>("1"));
             return true;
           }},
          {"the box", [&] {
             auto* box = qobject_cast<QMessageBox*>(qt_input::modal());
             if (!box) return !qt_input::dialog(c.dialog);  // closed without a word
             message = box->text();
             qt_input::click(qt_input::button(box, "OK"));
             return true;
           }},
          {"Cancel", [&] {
             if (qobject_cast<QMessageBox*>(qt_input::modal())) return false;
             QWidget* d = qt_input::dialog(c.dialog);
             stayed = d != nullptr;
             if (d) qt_input::click(d->findChild<QWidget*>("2"));
             return true;
           }},
          {"Cancel the Patterns dialog", [&] {
             if (qt_input::dialog(c.dialog) || !qt_input::dialog(107)) return false;
             qt_input::click(qt_input::dialog(107)->findChild<QWidget*>("2"));
             return true;
           }},
      });
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(stayed);
  EXPECT_NE(message.indexOf(c.message), -1) << message.toStdString();
  EXPECT_EQ(tp::LAMDA(1, 1), lambda);
  EXPECT_EQ(tp::SENT0(1), sent0);
  ::unsetenv("TESSIVAL");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ScrivelPatternRanges,
    ::testing::Values(range_case{"wavelength", "1022", 300, "Refinement", "1159", "60",
                                 "value 60 must lie between 0 and 50"},
                      range_case{"ratio", "1022", 300, "Refinement", "1161", "abc", "\"abc\" is not a number"},
                      range_case{"monochromator", "1039", 302, "Corrections", "1183", "400",
                                 "value 400 must lie between 0 and 360"}),
    [](const auto& info) { return std::string(info.param.name); });
