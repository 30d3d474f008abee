// tessiwin run in this process on the Qt backend on the bundled example with
// the live plot, its questions at the end answered by real clicks on their
// buttons. The live plot stands below the main window on the screen, not
// over it; the run ends normally and writes its profile file.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <filesystem>

#include "engine/dfinou.h"
#include "platform/os/os.h"
#include "platform/qt/qt_replay.h"
#include "test_temp.h"
#include "platform/qt/tests/engine_windowed/tessiwin_play.h"
#include "platform/qt/tests/platform/qt_input.h"
#include "tests/platform/real_session.h"

namespace fs = std::filesystem;
using qt_input::player;

using qt_input::window_starting;

namespace {
// The bundled example with the live plot (its control file and its data)
// copied into a folder.
void copy_live_example(const fs::path& dir) {
  for (const char* f : {"sic_zn_live.pcr", "sic_zn.dat"})
    fs::copy_file(fs::path(EXAMPLES_DIR) / "sic_zn" / f, dir / f);
}

// The live-plot example run with those steps, after them the questions at
// the end answered No and the end box OK: what the play failed at (empty
// when it played through) and the run's end status.
struct live_run {
  std::string failure;
  int status;
};
live_run run_live_example(std::vector<player::step> steps) {
  for (auto& s : tessiwin_play::no_further_run()) steps.push_back(std::move(s));
  steps.push_back({"OK to the end box", [] { return qt_input::click_modal_button("OK"); }});
  player p(std::move(steps), tessiwin_play::answer_no_or_ok);
  const int status = tessiwin_play::run({"sic_zn_live", "sic_zn.dat"});
  return {p.failure(), status};
}
}  // namespace

TEST(TessiwinRealEvents, TheLivePlotBesideTheMainWindowAndTheQuestionsClicked) {
  real_session session("tessiwin_real_events", {"TESSIVAL"});
  const fs::path& dir = session.dir();
  copy_live_example(dir);

  QRect main_frame, plot_frame;
  std::vector<player::step> steps{
      {"both windows", [&] {
         QWidget* m = window_starting("Tessival.2k_Multi_Pattern");
         QWidget* plot = window_starting("Tessival Refinement for pattern");
         if (!m || !plot) return false;
         main_frame = m->frameGeometry();
         plot_frame = plot->frameGeometry();
         return true;
       }},
  };
  const live_run run = run_live_example(std::move(steps));
  EXPECT_EQ(run.failure, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fs::exists(dir / "sic_zn_live.prf"));
  ASSERT_FALSE(main_frame.isNull());
  // The plot begins below the main window's frame and lies on the screen.
  EXPECT_GE(plot_frame.top(), main_frame.bottom()) << "main " << main_frame.bottom() << " plot " << plot_frame.top();
  EXPECT_LE(plot_frame.bottom(), QApplication::primaryScreen()->geometry().bottom());
}

// The questions after a run stand at 0.78 of the screen's width, where they
// do not fit: each is moved left until its frame is wholly on the screen,
// with room for a window manager's borders at the right edge (they stood
// flush with the edge, and the frame's right border and its title bar's
// button were cut).
TEST(TessiwinRealEvents, TheQuestionsAfterARunStayWhollyOnTheScreen) {
  real_session session("tessiwin_real_events_edge", {"TESSIVAL"});
  copy_live_example(session.dir());
  std::vector<std::pair<std::string, QRect>> boxes;
  auto answered_no = [&boxes](const char* text) {
    return [&boxes, text] {
      QWidget* d = qt_input::modal_titled("Tessival Refinement");
      if (!d || tessiwin_play::labels_of(d).find(text) == std::string::npos) return false;
      boxes.emplace_back(text, d->frameGeometry());
      return tessiwin_play::click_in(d, "NO");
    };
  };
  std::vector<player::step> steps{{"the same control file", answered_no("Continue with the same PCR file?")},
                                  {"other data", answered_no("Continue with other data?")},
                                  {"OK to the end box", [] { return qt_input::click_modal_button("OK"); }}};
  player p(std::move(steps), tessiwin_play::answer_no_or_ok);
  const int status = tessiwin_play::run({"sic_zn_live", "sic_zn.dat"});
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(status, 0);
  ASSERT_EQ(boxes.size(), 2u);
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  for (const auto& [text, frame] : boxes) {
    SCOPED_TRACE(text);
    EXPECT_GE(frame.left(), screen.left());
    // The box keeps its place at 0.78 of the screen as far as it fits.
    EXPECT_GE(frame.left(), screen.width() / 2);
    EXPECT_LE(frame.right() + 8, screen.right()) << "box " << frame.right() << " screen " << screen.right();
  }
}

// tessiwin started without arguments asks for its files in choosers whose
// list shows the size, type and date of a file whole (at their default
// widths the type and the date were cut short), the chooser widened to hold
// them; the files chosen, the run goes on as usual.
TEST(TessiwinRealEvents, TheFileChoosersShowTheColumnsOfAFileWhole) {
  real_session session("tessiwin_real_events_chooser", {"TESSIVAL"});
  const fs::path& dir = session.dir();
  copy_live_example(dir);
  fs::rename(dir / "sic_zn.dat", dir / "measured.dat");  // not the control file's name: the data is asked
  struct seen_column {
    std::string text;
    int width, needed;
  };
  std::vector<std::vector<seen_column>> choosers;
  int list_length = 0, list_width = 0;
  QElapsedTimer since_listed;
  // The row of that file in the chooser once its folder is read, the
  // columns given a moment to fit (their widths taken even when they do
  // not, so that a fault fails the checks and does not hang the play).
  auto columns_of = [&](const fs::path& file) {
    return [&, file] {
      auto* fd = qobject_cast<QFileDialog*>(qt_input::modal());
      auto* view = fd ? fd->findChild<QTreeView*>("treeView") : nullptr;
      auto* model = fd ? fd->findChild<QFileSystemModel*>() : nullptr;
      if (!view || !model) return false;
      const QModelIndex row = model->index(QString::fromStdString(file.string()));
      if (!row.isValid() || row.siblingAtColumn(3).data().toString().isEmpty()) return false;
      if (!since_listed.isValid()) since_listed.start();
      std::vector<seen_column> seen;
      bool fit = true;
      for (int c = 1; c < view->header()->count(); ++c) {
        if (view->header()->isSectionHidden(c)) continue;
        const QString text = row.siblingAtColumn(c).data().toString();
        // The text and the margins the item's frame keeps on either side.
        const int needed = view->fontMetrics().horizontalAdvance(text) + 4;
        seen.push_back({text.toStdString(), view->header()->sectionSize(c), needed});
        fit = fit && seen.back().width >= needed;
      }
      fit = fit && view->header()->length() <= view->viewport()->width();
      if (!fit && since_listed.elapsed() < 3000) return false;
      since_listed.invalidate();
      choosers.push_back(std::move(seen));
      list_length = view->header()->length();
      list_width = view->viewport()->width();
      return qt_input::choose_file(QString::fromStdString(file.string()));
    };
  };
  std::vector<player::step> steps{{"the control-file chooser", columns_of(dir / "sic_zn_live.pcr")},
                                  {"the data-file chooser", columns_of(dir / "measured.dat")}};
  for (auto& s : tessiwin_play::no_further_run()) steps.push_back(std::move(s));
  steps.push_back({"OK to the end box", [] { return qt_input::click_modal_button("OK"); }});
  player p(std::move(steps), tessiwin_play::answer_no_or_ok);
  const int status = tessiwin_play::run({});
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(dir / "sic_zn_live.prf"));
  ASSERT_EQ(choosers.size(), 2u);
  for (const auto& columns : choosers) {
    ASSERT_GE(columns.size(), 3u);
    for (const seen_column& c : columns) EXPECT_GE(c.width, c.needed) << "'" << c.text << "' in " << c.width << " px";
  }
  EXPECT_LE(list_length, list_width);
}

// A run of the job holds its lock: tessiwin says so in its stop box, names
// the process, and the user's OK ends the program with nothing written.
TEST(TessiwinRealEvents, AJobRunningAlreadyIsSaidInTheStopBox) {
  real_session session("tessiwin_real_lock", {"TESSIVAL"});
  const fs::path& dir = session.dir();
  copy_live_example(dir);
  const engine::tessival_inout::job_lock held("sic_zn_live");
  std::vector<std::string> seen;
  std::vector<player::step> steps{{"OK to the stop box", [&] {
                                     QWidget* box = tessiwin_play::question("Stop/Warning Box", &seen);
                                     return box && tessiwin_play::click_in(box, "OK");
                                   }}};
  player p(std::move(steps), tessiwin_play::answer_no_or_ok);
  const int status = tessiwin_play::run({"sic_zn_live", "sic_zn.dat"});
  EXPECT_EQ(p.failure(), "");
  EXPECT_EQ(status, 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("The job sic_zn_live is running already in this directory"), std::string::npos) << seen[0];
  EXPECT_FALSE(fs::exists(dir / "sic_zn_live.out"));
}

// The cyclic mode started without its answers asks for them in the main
// window; the user closes the window instead of typing: the run ends at once,
// with no box and the window gone.
TEST(TessiwinRealEvents, TheWindowClosedWhileTheCyclicModeAsksEndsTheRun) {
  real_session session("tessiwin_real_events_close", {"TESSIVAL"});

  auto waiting_field = [] { return qt_input::waiting_line_of("Tessival.2k_Multi_Pattern"); };
  QPointer<QWidget> asking;
  bool asked = false, box_shown = false;
  player p(
      {
          {"the first question, the close box", [&] {
             QLineEdit* e = waiting_field();
             if (!e) return false;
             asked = true;
             asking = e->window();
             asking->close();  // what the window manager's close box sends
             return true;
           }},
          {"the window gone", [&] {
             box_shown = box_shown || qt_input::modal();
             return !asking || !asking->isVisible();
           }},
      },
      [&] {
        // Questions still asked are answered with Enter and the boxes with
        // OK, so that a failed play ends rather than waits for ever.
        if (QLineEdit* e = waiting_field()) QTest::keyClick(e, Qt::Key_Return);
        else qt_input::click_modal_button("OK");
      });
  const int status = tessiwin_play::run({"cyc"});
  EXPECT_EQ(p.failure(), "");
  EXPECT_TRUE(asked);
  EXPECT_FALSE(box_shown);
  EXPECT_EQ(status, 0);
}

// The live plot made small (400 x 300) keeps a drawing that holds its texts
// (the job's title centred, the cycle count at the right of the progress
// bar, both in 14-point Times) and scrolls over it; made large (1280 x 1000)
// the drawing fills the window.
TEST(TessiwinRealEvents, TheLivePlotScrollsWhenSmallAndFillsALargeWindow) {
  real_session session("tessiwin_real_events_sizes", {"TESSIVAL"});
  const fs::path& dir = session.dir();
  copy_live_example(dir);

  QWidget* plot = nullptr;
  QSize small_drawing, large_drawing, large_window;
  bool scrolls = false;
  auto drawing = [&] { return plot->findChild<QWidget*>("drawing"); };
  std::vector<player::step> steps{
      {"the plot made 400 x 300", [&] {
         plot = window_starting("Tessival Refinement for pattern");
         if (!plot) return false;
         plot->resize(400, 300);
         return true;
       }},
      {"its drawing at that size", [&] {
         if (plot->size() != QSize(400, 300)) return false;
         small_drawing = drawing()->size();
         QScrollArea* a = plot->findChild<QScrollArea*>();
         scrolls = a && a->horizontalScrollBar()->isVisible() && a->verticalScrollBar()->isVisible();
         plot->resize(1280, 1000);
         return true;
       }},
      {"its drawing at 1280 x 1000", [&] {
         if (plot->size() != QSize(1280, 1000)) return false;
         large_drawing = drawing()->size();
         large_window = plot->size();
         return true;
       }},
  };
  const live_run run = run_live_example(std::move(steps));
  EXPECT_EQ(run.failure, "");
  EXPECT_EQ(run.status, 0);
  QFont times(QString::fromStdString(platform::kit::installed_face("Times New Roman")));
  times.setPointSizeF(14);
  const QFontMetricsF fm(times);
  EXPECT_GE(small_drawing.width(), fm.horizontalAdvance("3C-SiC and Zn, Cu K-alpha1, pseudo-Voigt (TCH) profile, live plot"))
      << small_drawing.width();
  // The count "10/10" starts at 0.92 of the width.
  EXPECT_GE(0.08 * small_drawing.width(), fm.horizontalAdvance("10/10")) << small_drawing.width();
  EXPECT_TRUE(scrolls);
  EXPECT_EQ(large_drawing, large_window);
}
