// The layout rules of the Qt backend on small fixtures, as widgets: dialog
// units by the Windows rule, labels that wrap only when two lines tall and
// stand left, centred or right as their table says, captions beside their
// fields, group boxes holding their members, grid columns that keep every
// value whole, items without a place at the kit's default places, picture
// buttons with their pictures, menu items with a check box only where they
// can be checked, Enter pressing a dialog's OK button and never another,
// message boxes that show their whole text, and the real-event helpers' wait
// for a window to become active.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editor/resources.h"
#include "platform/kit/backends.h"
#include "platform/qt/qt_forms.h"
#include "platform/qt/qt_layout.h"
#include "platform/qt/tests/platform/tab_stops.h"
#include "platform/qt/qt_replay.h"
#include "platform/realwin/realwin.h"
#include "platform/winteracter/winteracter.h"
#include "platform/qt/tests/platform/qt_input.h"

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

// Qt keeps its runtime folder in the build, not in the temporary directory
// the tests must leave as they found it.
const bool runtime_folder_set = [] {
  if (!std::getenv("XDG_RUNTIME_DIR")) ::setenv("XDG_RUNTIME_DIR", QT_RUNTIME_DIR, 1);
  return true;
}();

class QtDialogRules : public ::testing::Test {
 protected:
  void SetUp() override { kit::install(kit::make_qt_backend()); }
  void TearDown() override {
    qt::set_dialog_probe(nullptr);
    qt::set_dialog_height_limit(0);
    qt::set_dialog_width_limit(0);
    kit::shutdown();
  }
  // Shows a form of the second kit and returns its widget.
  static QWidget* show_form(kit::form f) {
    wi::set_resources({f});
    wi::wdialogload(f.id);
    wi::wdialogselect(f.id);
    wi::wdialogshow(-1, -1, 0, wi::Modeless);
    return qt::form_widget(f.id);
  }
  static QRect in_dialog(QWidget* w, QWidget* d) { return QRect(w->mapTo(d, QPoint(0, 0)), w->size()); }
};

// A message box breaks its lines where the program put CR (or CR LF), as it
// does at LF: Qt ran the lines of the programs' boxes together.
TEST_F(QtDialogRules, MessageBoxLinesBreakAtCarriageReturns) {
  QString shown;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
      }
  });
  wi::wmessagebox(0, "ERROR: loading preferences file.\rError reading line 1\r\nDefault preferences\nwill be used",
                  "Loading preferences file");
  EXPECT_EQ(shown.toStdString(),
            "ERROR: loading preferences file.\nError reading line 1\nDefault preferences\nwill be used");
}

// Enter in a message box presses the button its style preselects: the first
// one, or the second where the style carries 256 (the Exit question of the
// plotter: No preselected), the third for 512.
TEST_F(QtDialogRules, EnterInAMessageBoxPressesItsPreselectedButton) {
  struct enter_case {
    int style;
    int code;  // the kit's code of the button Enter presses
  };
  const enter_case cases[] = {{4 + 32, 6}, {4 + 32 + 256, 7}, {3 + 256, 7}, {3 + 512, 2}, {1, 1}, {1 + 256, 2}, {0, 1}};
  for (const enter_case& c : cases) {
    SCOPED_TRACE(c.style);
    qt::set_message_box_probe([](QWidget* box) {
      // Typed once the box waits for its answer.
      QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
    });
    EXPECT_EQ(kit::be().message_box("Are you sure?", "Exit", c.style), c.code);
    qt::set_message_box_probe(nullptr);
  }
}

// A message box of that text and title shown by the backend, its text's
// label handed to check once the box is up, then answered by Enter.
void check_message_box(const std::string& text, const std::string& title,
                       const std::function<void(QWidget* box, QLabel* label)>& check) {
  bool seen = false;
  qt::set_message_box_probe([&](QWidget* box) {
    seen = true;
    auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    EXPECT_NE(label, nullptr);
    if (label) check(box, label);
    QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
  });
  kit::be().message_box(text, title, 0);
  qt::set_message_box_probe(nullptr);
  EXPECT_TRUE(seen);
}

// A message box shows its whole text and its whole title: a short text in a
// box widened to its title, a long one wrapped in a box wide enough for its
// lines (the title's width once cut every longer line of a box).
TEST_F(QtDialogRules, MessageBoxesShowTheirWholeTextAndTitle) {
  const std::string long_text =
      " The picture cannot be saved in /tmp/a/folder/with/a/long/name/view.bmp (the folder /tmp/a/folder/with/a/long/name"
      " cannot be written: run in a folder you may write)";
  const struct {
    const char* text;
    const char* title;
  } cases[] = {{"Done", "Save Tarquil settings: a rather long title"},
               {long_text.c_str(), "Vistrelle"},
               {"Error writing file: job.pcr\r The file keeps its former content (the file job.pcr is read-only: make "
                "it writable or run in another folder)",
                "Error Message"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    check_message_box(c.text, c.title, [](QWidget* box, QLabel* label) {
      if (label->wordWrap())
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
      else
        EXPECT_GE(label->width(), label->sizeHint().width());
      const QFontMetrics fm(QApplication::font("QMdiSubWindowTitleBar"));
      EXPECT_GE(box->width(), fm.horizontalAdvance(box->windowTitle()) + 100);
    });
  }
}

// A dialog is as wide as its title needs in the window manager's frame,
// whatever its items: a column of short fields (the indexers' U,V,W
// question), items at places of their own, a resource form. A title longer
// than the screen is wide leaves the dialog within the screen. The width a
// title needs is that of its text in bold and a fifth wider, with 120
// pixels of frame: at the widgets' own font the frame of a window manager
// still cut the indexers' question.
TEST_F(QtDialogRules, DialogsAreAsWideAsTheirTitles) {
  const std::string question = "Enter U,V,W instrumental resolution parameters:";
  const std::string too_long = std::string(60, 'W') + " a title longer than any screen " + std::string(60, 'W');
  const QFontMetrics plain(QApplication::font("QMdiSubWindowTitleBar"));
  EXPECT_GT(qt::title_room(QString::fromStdString(question)),
            plain.horizontalAdvance(QString::fromStdString(question)) + 120);
  EXPECT_EQ(qt::title_room("   "), 0);
  qt::set_dialog_width_limit(784);
  const struct {
    const char* name;
    std::string title;
    bool placed;
  } cases[] = {{"a column of fields", question, false},
               {"items at their places", question, true},
               {"a title wider than the screen, in a column", too_long, false},
               {"a title wider than the screen, placed", too_long, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<realwin::dialog_item> items;
    const double at = c.placed ? 5 : 0;
    realwin::set_dialog_item(items, 1, realwin::DLG_STATIC, "U: ", {}, 0, at, at, c.placed ? 20 : 0, c.placed ? 10 : 0);
    realwin::set_dialog_item(items, 2, realwin::DLG_EDIT, "", "0.0", 0, 5 * at, at, c.placed ? 40 : 0,
                             c.placed ? 12 : 0);
    realwin::set_dialog_item(items, 3, realwin::DLG_OK, "", {}, 0, at, 5 * at, c.placed ? 40 : 0, c.placed ? 14 : 0);
    int width = 0, need = 0;
    qt::set_dialog_probe([&](QWidget* d) {
      QCoreApplication::processEvents();
      width = d->width();
      need = qt::title_room(d->windowTitle());
      return 2;
    });
    realwin::dialog_box(items, c.title);
    qt::set_dialog_probe(nullptr);
    EXPECT_GE(width, need);
    EXPECT_LE(width, 784);
  }
  // A resource form of one short field under the same question.
  kit::form f = wi::dialog(9300, question, 0, 0);
  f.fields = {wi::field(1, wi::PushButton, "OK")};
  QWidget* d = show_form(f);
  ASSERT_NE(d, nullptr);
  QCoreApplication::processEvents();
  EXPECT_GE(d->window()->width(), qt::title_room(QString::fromStdString(question)));
  wi::wdialogunload(9300);
}

// A message box naming a file deep in folders shows the whole name: the
// path, wider than any box, breaks after its separators (or, a part without
// them, where it must) and every line stands inside the box and the box on
// the screen, so that the file's name at its end can be read. A box whose words fit
// keeps its text as it was given, and so its size and layout.
TEST_F(QtDialogRules, AMessageBoxNamingALongPathShowsItWhole) {
  std::string deep = "/home/user";
  for (int i = 0; deep.size() < 200; ++i) deep += "/folder_number_" + std::to_string(i);
  std::string windows = "C:";
  for (int i = 0; windows.size() < 200; ++i) windows += "\\Sub_Folder_" + std::to_string(i);
  const std::string one_part = "/tmp/" + std::string(220, 'x') + ".dat";
  const struct {
    std::string text;
    bool kept;         // the text shown as it was given
  } cases[] = {
      {"Error opening file: " + deep + "/pattern_last.dat", false},
      {"The file " + windows + "\\job_final.pcr\rcannot be read", false},
      {"No such file: " + one_part, false},
      {"Error opening file: /tmp/short/path/sic_zn.dat", true},
      {"A text of many short words that wraps at its blanks the way a box always did, line after line after "
       "line after line after line after line after line after line after line after line",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    check_message_box(c.text, "Error Message", [&c](QWidget* box, QLabel* label) {
      QString shown = label->text();
      if (c.kept) {
        EXPECT_EQ(shown.toStdString(), QString::fromStdString(c.text).replace('\r', '\n').toStdString());
      }
      shown.remove(QChar(0x200B));
      EXPECT_EQ(shown.toStdString(), QString::fromStdString(c.text).replace('\r', '\n').toStdString());
      // The lines as the box's label lays out its text (a text document, as
      // the text can be selected) at the label's width: none wider.
      QTextDocument lines;
      lines.setDocumentMargin(0);
      lines.setDefaultFont(label->font());
      QTextOption wrap;
      wrap.setWrapMode(QTextOption::WordWrap);  // at the breaks the text allows, never inside a word
      lines.setDefaultTextOption(wrap);
      lines.setPlainText(label->text());
      lines.setTextWidth(label->width());
      EXPECT_LE(lines.idealWidth(), label->width());
      EXPECT_LE(lines.size().height(), label->height());
      EXPECT_TRUE(box->rect().contains(QRect(label->mapTo(box, QPoint(0, 0)), label->size())));
      const QRect screen = box->screen()->availableGeometry();
      EXPECT_LE(box->width(), screen.width());
    });
  }
}

// A list shown in a text window opens at its first line, one line a block;
// lines written one by one leave the window at the last, as a log does.
TEST_F(QtDialogRules, AListShownInATextWindowOpensAtItsTopAndWrittenLinesAtTheirEnd) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 200; ++i) lines.push_back("line " + std::to_string(i) + "   ");
  auto text_of = [](const char* title) -> QPlainTextEdit* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->windowTitle() == title) return w->findChild<QPlainTextEdit*>();
    return nullptr;
  };
  realwin::window_spec spec;
  spec.left = spec.top = 0.1;
  spec.width = 0.3;
  spec.height = 0.2;
  spec.style = realwin::WS_SCROLL_TEXT;
  spec.title = "written";
  const int written = realwin::create_window(spec);
  for (const std::string& l : lines) realwin::write_scroll_line(written, l);
  spec.title = "listed";
  const int listed = realwin::create_window(spec);
  realwin::show_lines(listed, lines);
  QApplication::processEvents();
  QPlainTextEdit* w = text_of("written");
  QPlainTextEdit* l = text_of("listed");
  ASSERT_TRUE(w && l);
  for (QPlainTextEdit* t : {w, l}) {
    EXPECT_EQ(t->document()->blockCount(), 200);
    EXPECT_EQ(t->document()->findBlockByNumber(199).text(), "line 200");
    EXPECT_GT(t->verticalScrollBar()->maximum(), 0);
  }
  EXPECT_EQ(w->verticalScrollBar()->value(), w->verticalScrollBar()->maximum());
  EXPECT_EQ(l->verticalScrollBar()->value(), 0);
  EXPECT_EQ(platform::kit::find(listed)->lines.front(), "line 1");
  realwin::destroy_window(written);
  realwin::destroy_window(listed);
}

TEST_F(QtDialogRules, DialogUnitsFollowTheMeanWidthOfTheLetters) {
  QFont font("Liberation Sans", 9);
  const QFontMetrics fm(font);
  const double letters =
      fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
  const QPoint p = qt::dialog_units(fm, 400, 80);
  EXPECT_EQ(p.x(), static_cast<int>(std::lround(100 * letters)));
  EXPECT_EQ(p.y(), 10 * fm.height());
}

TEST_F(QtDialogRules, PlacedFormsKeepTheirItemsApartAndInside) {
  kit::form f = wi::dialog(9001, "Rules", 200, 120);
  const std::string long_text = "A label with far more words than one line of its box can hold";
  f.fields = {wi::field(1, wi::StaticText, long_text, 8, 8, 80, 8),         // one line: not wrapped, so cut
              wi::field(2, wi::StaticText, long_text, 8, 20, 180, 16),      // two lines: wrapped
              wi::field(3, wi::GroupBox, "Box", 8, 40, 120, 40),
              wi::field(4, wi::CheckBox, "Inside", 14, 52, 60, 10),
              wi::field(5, wi::FieldReal, "Value", 60, 64, 50, 12),         // caption left, inside the box
              wi::field(6, wi::FieldReal, ": units", 140, 40, 30, 12),      // caption right
              wi::field(7, wi::PushButton, "Select all"),                   // no place: default places
              wi::field(8, wi::PushButton, "Deselect all"),
              wi::field(9, wi::StaticText, "Note")};
  QWidget* d = show_form(f);
  ASSERT_NE(d, nullptr);
  QCoreApplication::processEvents();
  auto* one = d->findChild<QLabel*>("1");
  auto* two = d->findChild<QLabel*>("2");
  ASSERT_TRUE(one && two);
  EXPECT_FALSE(one->wordWrap());
  EXPECT_TRUE(two->wordWrap());
  auto* box = d->findChild<QGroupBox*>("3");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(d->findChild<QWidget*>("4")->parentWidget(), box);
  EXPECT_EQ(d->findChild<QWidget*>("5")->parentWidget(), box);
  QLabel* value = nullptr;
  QLabel* units = nullptr;
  for (QLabel* l : d->findChildren<QLabel*>()) {
    if (l->text() == "Value") value = l;
    if (l->text() == ": units") units = l;
  }
  ASSERT_TRUE(value && units);
  QWidget* field5 = d->findChild<QWidget*>("5");
  QWidget* field6 = d->findChild<QWidget*>("6");
  EXPECT_EQ(value->parentWidget(), box);
  EXPECT_LE(in_dialog(value, d).right(), in_dialog(field5, d).left());
  EXPECT_GE(in_dialog(units, d).left(), in_dialog(field6, d).right());
  // The buttons without a place: below the placed items, at the right, side by side.
  QWidget* select = d->findChild<QWidget*>("7");
  QWidget* deselect = d->findChild<QWidget*>("8");
  QWidget* note = d->findChild<QWidget*>("9");
  EXPECT_FALSE(in_dialog(select, d).intersects(in_dialog(deselect, d)));
  EXPECT_LT(in_dialog(select, d).right(), in_dialog(deselect, d).left());
  EXPECT_GE(in_dialog(select, d).top(), in_dialog(box, d).bottom());
  EXPECT_GE(in_dialog(select, d).top(), in_dialog(note, d).bottom());
  // The one-line label is too short for its text: the one fault of the dialog.
  const std::vector<std::string> faults = qt::layout_faults(d, "rules");
  ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "" : faults.back());
  EXPECT_NE(faults[0].find("\"" + long_text + "\" at " + std::to_string(in_dialog(one, d).x())), std::string::npos);
  EXPECT_NE(faults[0].find("cuts its text"), std::string::npos);
}

// A grid's columns as wide as its table gives them in characters, squeezed
// together to fit the grid's frame when they add up to more, each header
// label read whole; a grid whose table gives no widths has columns of the
// header's one default width; one whose labels alone pass the frame scrolls;
// a width the user drags stays.
struct grid_case {
  const char* name;
  std::vector<std::pair<int, std::string>> columns;  // characters (a negative number: a check box column), label
  double width;                                       // the grid's width in dialog units
  const char* expect;                                 // "given", "squeezed", "default" or "scrolls"
};
std::vector<std::pair<int, std::string>> pairs(const std::vector<std::string>& heads, int chars) {
  std::vector<std::pair<int, std::string>> c;
  for (const auto& h : heads) c.push_back({chars, h}), c.push_back({-3, "Ref"});
  return c;
}
TEST_F(QtDialogRules, GridColumnsTakeTheirTablesWidthsWithinTheFrame) {
  const std::vector<grid_case> cases = {
      {"given", pairs({"Zero", "Displacement"}, 12), 300, "given"},
      {"squeezed", pairs({"Zero-thermal", "Dtt1-thermal", "Dtt2-thermal", "Centre Crossover", "Width Crossover"}, 14),
       420, "squeezed"},
      {"default", {{0, "One"}, {0, "Two"}, {0, "Three"}}, 300, "default"},
      {"scrolls", pairs({"Label 1", "Label 2", "Label 3", "Label 4", "Label 5", "Label 6", "Label 7"}, 10), 100,
       "scrolls"},
  };
  int id = 9100;
  for (const grid_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<kit::grid_column> cols;
    for (const auto& [chars, label] : c.columns) {
      kit::grid_column col;
      col.kind = chars < 0 ? kit::c_check : kit::c_real;
      col.width = std::abs(chars);
      col.label = label;
      cols.push_back(col);
    }
    kit::form f = wi::dialog(++id, "Grid", c.width + 20, 70);
    f.fields = {wi::grid(1, cols, 2, 10, 6, c.width, 40), wi::field(2, wi::PushButton, "OK", 10, 50, 40, 14)};
    QWidget* d = show_form(f);
    ASSERT_NE(d, nullptr);
    QCoreApplication::processEvents();
    auto* t = d->findChild<QTableWidget*>("1");
    ASSERT_NE(t, nullptr);
    QHeaderView* top = t->horizontalHeader();
    const std::string expect = c.expect;
    const std::vector<std::string> faults = qt::layout_faults(d, c.name);
    EXPECT_TRUE(faults.empty()) << faults.front();
    if (expect == "default") {
      for (int i = 0; i < t->columnCount(); ++i) EXPECT_EQ(t->columnWidth(i), top->defaultSectionSize()) << i;
    } else if (expect == "scrolls") {
      EXPECT_GT(top->length(), t->viewport()->width());
      EXPECT_TRUE(t->horizontalScrollBar()->isVisibleTo(d));
    } else {
      EXPECT_LE(top->length(), t->viewport()->width());
      const QFontMetrics fm(t->font());
      for (int i = 0; i < t->columnCount(); i += 2) {
        // A value column against its check box's column, four times the characters or more.
        EXPECT_GT(t->columnWidth(i), 2 * t->columnWidth(i + 1)) << i;
        if (expect == "given") {
          EXPECT_GE(t->columnWidth(i), fm.horizontalAdvance("-1234.567890")) << i;
        }
      }
    }
    if (expect == "given") {
      // A column's edge dragged by the user: the width stays the user's when
      // the grid is given a new size.
      QWidget* heads = top->viewport();
      const int edge = top->sectionViewportPosition(0) + top->sectionSize(0) - 1, y = top->height() / 2;
      const int dragged = top->sectionSize(0) + 40;
      QTest::mousePress(heads, Qt::LeftButton, Qt::NoModifier, QPoint(edge, y));
      QTest::mouseMove(heads, QPoint(edge + 20, y));
      QTest::mouseMove(heads, QPoint(edge + 40, y));
      QTest::mouseRelease(heads, Qt::LeftButton, Qt::NoModifier, QPoint(edge + 40, y));
      EXPECT_EQ(t->columnWidth(0), dragged);
      t->resize(t->width() - 20, t->height());
      QCoreApplication::processEvents();
      EXPECT_EQ(t->columnWidth(0), dragged);
    }
    if (expect == "squeezed") {
      // The check that guards these widths: a column run past the frame of a
      // grid with no scroll bar, and a label cut at its sides.
      t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      const int last = t->columnCount() - 1;
      t->setColumnWidth(last, t->viewport()->width());
      t->setColumnWidth(6, top->sectionSizeHint(6) / 2);
      QCoreApplication::processEvents();
      std::string all;
      for (const auto& x : qt::layout_faults(d, c.name)) all += x + "\n";
      EXPECT_NE(all.find("column " + std::to_string(last + 1) + " \"Ref\" runs past the grid's frame"), std::string::npos)
          << all;
      EXPECT_NE(all.find("cuts its header's label \"Centre Crossover\""), std::string::npos) << all;
    }
    wi::wdialogunload(f.id);
  }
}

// Every value a grid holds reads whole: a column squeezed to fit its frame
// keeps the width of the widest value in it, the program's and the one the
// user types with real keys, and the grid scrolls sideways only when its
// labels and values pass the frame; the layout check names a cell whose
// value its column cuts. On the editor's grids of anisotropic factors and
// form factors (14 value columns of 10 characters and their boxes in 600
// units) of atom dialogs 174 and 189: the six betas of an atom, or the
// fourteen form factors of another.
TEST_F(QtDialogRules, SqueezedGridColumnsKeepEveryValueWhole) {
  struct value_case {
    int dialog;
    std::vector<kit::form> (*table)();
    int filled;         // value columns the program fills (row 2 with 0.001)
    double value;       // what it puts in row 1 (times the column's number), with "(f10.5)"
    const char* typed;  // typed into row 2, value column 2 ("B22/F2")
    bool scrolls;       // the values alone pass the grid's frame
  };
  const std::vector<value_case> cases = {
      {174, scrivel::refinement_resources, 6, -0.00123, "-123.45678", false},
      {189, scrivel::magnetic_resources, 6, 0.01, "0.00123456", false},
      {174, scrivel::refinement_resources, 14, -123.45678, "-0.12345E-03", true},
  };
  for (const value_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dialog) + " " + c.typed);
    kit::form f;
    for (const kit::form& x : c.table())
      if (x.id == c.dialog) f = x;
    ASSERT_EQ(f.id, c.dialog);
    // The grid whose first column is headed "B11/F1".
    int grid = 0;
    for (const auto& x : f.fields)
      if (x.kind == kit::f_grid && x.grid && !x.grid->columns.empty() && x.grid->columns[0].label == "B11/F1") grid = x.id;
    ASSERT_NE(grid, 0);
    QWidget* d = show_form(f);
    ASSERT_NE(d, nullptr);
    wi::wgridrows(grid, 2);
    for (int k = 1; k <= c.filled; ++k) {
      wi::wgridputcellreal(grid, 2 * k - 1, 1, c.value * k, "(f10.5)");
      wi::wgridputcellreal(grid, 2 * k - 1, 2, 0.001, "(f10.5)");
    }
    QCoreApplication::processEvents();
    auto* t = d->findChild<QTableWidget*>(QString::number(grid));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(qt_input::type_cell(t, 3, 2, c.typed, Qt::Key_Return));
    QCoreApplication::processEvents();
    kit::form_field* x = kit::find_form(c.dialog)->field(grid);
    EXPECT_EQ(x->grid->cell(3, 2)->text, c.typed);
    // Every value whole in its column.
    for (int col = 0; col < t->columnCount(); ++col)
      for (int row = 0; row < t->rowCount(); ++row) {
        QTableWidgetItem* it = t->item(row, col);
        if (!it || it->text().isEmpty()) continue;
        EXPECT_LE(qt::cell_text_need(t, it->text()), t->columnWidth(col))
            << "column " << col + 1 << " row " << row + 1 << " \"" << it->text().toStdString() << "\"";
      }
    std::string all;
    for (const auto& line : qt::layout_faults(d, "values")) all += line + "\n";
    EXPECT_EQ(all, "");
    QHeaderView* top = t->horizontalHeader();
    EXPECT_EQ(top->length() > t->viewport()->width(), c.scrolls) << top->length() << " " << t->viewport()->width();
    EXPECT_EQ(t->horizontalScrollBar()->isVisibleTo(d), c.scrolls);
    if (!c.scrolls) {
      // Squeezed all the same: the last value column, empty, narrower than
      // the 10 characters its table gives it.
      const QFontMetrics fm(t->font());
      EXPECT_LT(t->columnWidth(26), fm.horizontalAdvance("0") * 10);
    }
    // The check that guards the widths: the typed value's column dragged
    // narrower than the value.
    t->setColumnWidth(2, qt::cell_text_need(t, c.typed) - 2);
    QCoreApplication::processEvents();
    all.clear();
    for (const auto& line : qt::layout_faults(d, "values")) all += line + "\n";
    EXPECT_NE(all.find(std::string("column 3 \"B22/F2\" cuts the value \"") + c.typed + "\" of row 2"),
              std::string::npos)
        << all;
    wi::wdialogunload(f.id);
  }
}

// A static text stands across its rectangle as its resource says: at the
// left by default, centred or at the right where the table marks it, on
// one line and in a rectangle two lines tall (where its text may wrap).
TEST_F(QtDialogRules, StaticTextsStandLeftCentredOrRightAsTheirTableSays) {
  struct text_case {
    int align;
    double h;
    const char* expect;
  };
  const std::vector<text_case> cases = {{kit::align_left, 10, "left"},
                                        {kit::align_centre, 10, "centred"},
                                        {kit::align_right, 10, "right"},
                                        {kit::align_centre, 20, "centred"},
                                        {kit::align_right, 20, "right"}};
  kit::form f = wi::dialog(9400, "Texts", 300, 150);
  double y = 4;
  for (size_t i = 0; i < cases.size(); ++i) {
    kit::form_field x = wi::field(static_cast<int>(10 + i), wi::StaticText, "Sum of profiles", 8, y, 280, cases[i].h);
    x.align = cases[i].align;
    f.fields.push_back(x);
    y += cases[i].h + 4;
  }
  f.fields.push_back(wi::field(1, wi::PushButton, "OK", 8, y + 4, 40, 14));
  QWidget* d = show_form(f);
  ASSERT_NE(d, nullptr);
  QCoreApplication::processEvents();
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto* l = d->findChild<QLabel*>(QString::number(10 + i));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(qt_input::text_placement(l).toStdString(), cases[i].expect);
  }
  const std::vector<std::string> faults = qt::layout_faults(d, "texts");
  EXPECT_TRUE(faults.empty()) << faults.front();
  wi::wdialogunload(f.id);
}

TEST_F(QtDialogRules, StackedFormsShowCaptionsAndFillTheirGroupBoxes) {
  kit::form f = wi::dialog(9002, "Stacked", 0, 0);
  f.fields = {wi::field(1, wi::GroupBox, "Position"), wi::field(2, wi::FieldReal, "x :"),
              wi::field(3, wi::FieldReal, "y :"), wi::field(4, wi::GroupBox, "Color"),
              wi::field(5, wi::RadioButton, "RGB"), wi::field(6, wi::TrackBar, "Red")};
  QWidget* d = show_form(f);
  ASSERT_NE(d, nullptr);
  auto* position = d->findChild<QGroupBox*>("1");
  auto* colour = d->findChild<QGroupBox*>("4");
  ASSERT_TRUE(position && colour);
  EXPECT_TRUE(position->isAncestorOf(d->findChild<QWidget*>("2")));
  EXPECT_TRUE(position->isAncestorOf(d->findChild<QWidget*>("3")));
  EXPECT_TRUE(colour->isAncestorOf(d->findChild<QWidget*>("6")));
  EXPECT_FALSE(position->isAncestorOf(d->findChild<QWidget*>("5")));
  std::vector<std::string> texts = qt::shown_texts(d);
  for (const char* caption : {"x :", "y :", "Red"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), caption), texts.end()) << caption;
  for (const auto& fault : qt::layout_faults(d, "stacked")) ADD_FAILURE() << fault;
}

TEST_F(QtDialogRules, PictureButtonsShowTheirPictureAndTip) {
  kit::add_symbol_picture("rules_next", kit::symbol::next);
  kit::form f = wi::dialog(9003, "Pictures", 100, 40);
  f.fields = {wi::field(1, wi::PictureButton, "Next Pattern", 8, 8, 24, 16),
              wi::field(2, wi::PictureButton, "Last Pattern", 40, 8, 24, 16)};
  f.fields[0].picture = "rules_next";
  QWidget* d = show_form(f);
  ASSERT_NE(d, nullptr);
  auto* with = d->findChild<QPushButton*>("1");
  auto* without = d->findChild<QPushButton*>("2");
  ASSERT_TRUE(with && without);
  EXPECT_FALSE(with->icon().isNull());
  EXPECT_TRUE(with->text().isEmpty());
  EXPECT_EQ(with->toolTip(), "Next Pattern");
  // A picture the table does not have: the caption stands in.
  EXPECT_EQ(without->text(), "Last Pattern");
}

TEST_F(QtDialogRules, ButtonsWithoutPlaceAmongPlacedItemsAreClickable) {
  // A list dialog of the first kit whose OK and Cancel have no place.
  std::vector<realwin::dialog_item> items;
  realwin::set_dialog_item(items, 1, realwin::DLG_STATIC, "Format:", {}, 0, 5, 5, 140, 10);
  realwin::set_dialog_item(items, 2, realwin::DLG_RADIO, "One", {}, 1, 5, 20, 100, 10);
  realwin::set_dialog_item(items, 3, realwin::DLG_OK, "", {}, 0, 0, 0, 40, 14);
  realwin::set_dialog_item(items, 4, realwin::DLG_CANCEL, "", {}, 0, 0, 0, 40, 14);
  std::vector<std::string> faults;
  QRect ok, cancel, radio;
  qt::set_dialog_probe([&](QWidget* d) {
    faults = qt::layout_faults(d, "list");
    for (QPushButton* b : d->findChildren<QPushButton*>()) (b->text() == "OK" ? ok : cancel) = b->geometry();
    for (QWidget* w : d->findChildren<QWidget*>())
      if (w->inherits("QRadioButton")) radio = w->geometry();
    return 2;
  });
  EXPECT_EQ(realwin::dialog_box(items, "Format"), realwin::IDCANCEL);
  EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults.front());
  EXPECT_FALSE(ok.intersects(cancel));
  EXPECT_GT(ok.top(), radio.bottom());
  EXPECT_LT(ok.right(), cancel.left());
}

// Enter typed on a field (or on a focused button) of a resource dialog: the
// button pressed, as the program hears it (0: none): the resource's default
// button, else its OK button.
TEST_F(QtDialogRules, EnterInAFormPressesItsDefaultOrOkButtonOrReportsEnterButNeverAnotherButton) {
  auto push = [](int id, const char* caption, int state = wi::Enabled) {
    kit::form_field b = wi::field(id, wi::PushButton, caption);
    b.state = state;
    return b;
  };
  const kit::form_field del = push(1140, "Delete"), ins = push(1142, "Insert");
  const kit::form_field edit = wi::field(1150, wi::FieldString, "Max distance");
  struct enter_case {
    const char* name;
    std::vector<kit::form_field> fields;
    bool modal;
    int typed_on;
    int default_button;  // shown as the default (0: none)
    int pressed;
  };
  const std::vector<enter_case> cases = {
      {"modeless, no OK: Enter reported as button 1", {del, ins, edit}, false, 1150, 0, 1},
      {"modeless, no OK, Enter on the focused Delete", {del, ins, edit}, false, 1140, 0, 1},
      {"an OK button after Delete", {del, edit, push(1, "OK")}, false, 1150, 1, 1},
      {"an OK button of another number", {del, edit, push(77, "&Ok")}, false, 1150, 77, 77},
      {"a disabled OK button", {del, edit, push(1, "OK", wi::Disabled)}, false, 1150, 1, 0},
      {"modal, no OK", {del, ins, edit}, true, 1150, 0, 0},
      {"Insert marked as the default", {del, wi::default_button(ins), edit}, false, 1150, 1142, 1142},
      {"the marked default, Enter on the focused Delete", {del, wi::default_button(ins), edit}, false, 1140, 1142,
       1142},
      {"the marked default before an OK button", {del, edit, push(1, "OK"), wi::default_button(ins)}, false, 1150,
       1142, 1142},
      {"modal, the marked default", {del, wi::default_button(ins), edit}, true, 1150, 1142, 1142},
  };
  int id = 9100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kit::form f = wi::dialog(++id, "Enter", 0, 0);
    f.fields = c.fields;
    QWidget* d = show_form(f);
    ASSERT_NE(d, nullptr);
    // The rule reads the form's mode (a modal show would block this thread).
    if (c.modal) kit::find_form(id)->mode = wi::Modal;
    kit::kit().posted.clear();
    for (QPushButton* b : d->findChildren<QPushButton*>()) {
      EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
      EXPECT_EQ(b->isDefault(), b->objectName().toInt() == c.default_button) << b->text().toStdString();
    }
    QWidget* target = d->findChild<QWidget*>(QString::number(c.typed_on));
    ASSERT_NE(target, nullptr);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QCoreApplication::processEvents();
    std::vector<int> presses;
    for (const kit::message& m : kit::kit().posted)
      if (m.kind == kit::msg_kind::press && m.window == id) presses.push_back(m.id);
    EXPECT_EQ(presses, c.pressed ? std::vector<int>{c.pressed} : std::vector<int>{});
    wi::wdialogunload(id);
    kit::kit().posted.clear();
  }
}

// Enter in a dialog of the first kit: its OK item closes it; without one no
// button is pressed, whichever comes first.
TEST_F(QtDialogRules, EnterInAKitDialogPressesOnlyItsOkItem) {
  for (const bool with_ok : {true, false}) {
    SCOPED_TRACE(with_ok ? "with OK" : "without OK");
    std::vector<realwin::dialog_item> items;
    realwin::set_dialog_item(items, 1, realwin::DLG_PUSH, "Delete", {}, 0, 5, 5, 50, 14);
    realwin::set_dialog_item(items, 2, realwin::DLG_EDIT, "", {}, 0, 5, 25, 100, 12);
    if (with_ok) realwin::set_dialog_item(items, 3, realwin::DLG_OK, "", {}, 0, 5, 45, 50, 14);
    int deletes = 0;
    items[0].callback = [&](int, std::vector<kit::dialog_item>&, int) {
      ++deletes;
      return 1;  // stays open
    };
    qt::set_dialog_probe([&](QWidget* d) {
      QWidget* e = d->findChild<QWidget*>("item2");
      if (!e) return 2;
      e->setFocus();
      QTest::keyClick(e, Qt::Key_Return);
      QCoreApplication::processEvents();
      return d->isVisible() ? 2 : 0;  // Cancel, unless Enter closed it
    });
    EXPECT_EQ(realwin::dialog_box(items, "Enter"), with_ok ? realwin::IDOK : realwin::IDCANCEL);
    EXPECT_EQ(deletes, 0);
  }
}

// Escape typed on a field of a resource dialog, or its close box: the program
// hears a press of its Cancel button (2), and the dialog stays on the screen
// until the program hides it.
TEST_F(QtDialogRules, EscapeInAFormPressesItsCancelButton) {
  kit::form_field ok = wi::field(1, wi::PushButton, "OK"), cancel = wi::field(2, wi::PushButton, "Cancel");
  const kit::form_field edit = wi::field(1150, wi::FieldString, "Max distance");
  for (const bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "modal" : "modeless");
    const int id = modal ? 9201 : 9200;
    kit::form f = wi::dialog(id, "Escape", 0, 0);
    f.fields = {edit, ok, cancel};
    QWidget* d = show_form(f);
    ASSERT_NE(d, nullptr);
    if (modal) kit::find_form(id)->mode = wi::Modal;
    kit::kit().posted.clear();
    QWidget* target = d->findChild<QWidget*>("1150");
    ASSERT_NE(target, nullptr);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // The close box is the Cancel button too.
    d->close();
    QCoreApplication::processEvents();
    std::vector<int> presses;
    for (const kit::message& m : kit::kit().posted)
      if (m.kind == kit::msg_kind::press && m.window == id) presses.push_back(m.id);
    EXPECT_EQ(presses, (std::vector<int>{2, 2}));
    // The program has not taken the presses yet: the dialog is still there.
    EXPECT_TRUE(d->isVisible());
    wi::wdialogunload(id);
    kit::kit().posted.clear();
  }
}

// Escape in a dialog of the first kit closes it as its Cancel does, whatever
// its buttons; the program hears IDCANCEL and no other button.
TEST_F(QtDialogRules, EscapeInAKitDialogCancelsIt) {
  struct escape_case {
    const char* name;
    std::vector<int> buttons;  // kinds after the edit field
  };
  const std::vector<escape_case> cases = {
      {"OK and Cancel", {realwin::DLG_OK, realwin::DLG_CANCEL}},
      {"OK only", {realwin::DLG_OK}},
      {"Yes and No", {realwin::DLG_YES, realwin::DLG_NO}},
  };
  for (const escape_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<realwin::dialog_item> items;
    realwin::set_dialog_item(items, 1, realwin::DLG_EDIT, "", "typed", 0, 5, 5, 100, 12);
    int k = 1;
    for (int kind : c.buttons) {
      ++k;
      realwin::set_dialog_item(items, k, kind, "", {}, 0, 5 + 55 * (k - 2), 25, 50, 14);
    }
    bool closed = false;
    qt::set_dialog_probe([&](QWidget* d) {
      QWidget* e = d->findChild<QWidget*>("item1");
      if (!e) return 2;
      e->setFocus();
      QTest::keyClick(e, Qt::Key_Escape);
      QCoreApplication::processEvents();
      closed = !d->isVisible();
      return closed ? 0 : 1;  // OK when Escape left it open
    });
    EXPECT_EQ(realwin::dialog_box(items, "Escape"), realwin::IDCANCEL);
    EXPECT_TRUE(closed);
  }
}

TEST_F(QtDialogRules, OnlyCheckableMenuItemsHaveACheckBox) {
  std::vector<kit::menu_entry> items(3);
  items[0].caption = "Open", items[0].id = 101;
  items[1].caption = "Log Y", items[1].id = 102;
  items[2].caption = "Grid", items[2].id = 103, items[2].state = 8;
  kit::menu_entry top;
  top.caption = "File";
  top.submenu = items;
  wi::windowopen("Menus", {top});
  wi::wmenucheck(102, 0);  // the program checks and unchecks it: a check item
  QMainWindow* main = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->windowTitle() == "Menus") main = m;
  ASSERT_NE(main, nullptr);
  std::map<std::string, bool> checkable;
  for (QAction* a : main->menuBar()->actions())
    if (a->menu())
      for (QAction* e : a->menu()->actions()) checkable[e->text().toStdString()] = e->isCheckable();
  EXPECT_FALSE(checkable["Open"]);
  EXPECT_TRUE(checkable["Log Y"]);
  EXPECT_TRUE(checkable["Grid"]);
}

// The programs set their menus' states one item at a time (tarquil's rules
// for the data shown set some two hundred): each change is put on the action
// the menu bar shows, the menus are not built again, and none is left behind.
TEST_F(QtDialogRules, MenuStatesChangeOnTheActionsShown) {
  using realwin::menu_item;
  menu_item open, exit, png, save_as, file, plot, focus;
  realwin::set_menu_item(open, "&Open", "Open a file", 101);
  realwin::set_menu_item(png, "PNG", "", 111);
  realwin::set_menu_item(save_as, "Save &as", "", 0, 0, {png});
  realwin::set_menu_item(exit, "E&xit", "", 16385);
  realwin::set_menu_item(file, "&File", "", 0, 0, {open, save_as, exit});
  realwin::set_menu_item(focus, "&Focus", "", 201, realwin::MENU_GRAYED);
  realwin::set_menu_item(plot, "&Plot", "", 0, 0, {focus});
  std::vector<menu_item> menu = {file, plot};
  realwin::create_main_window({.title = "Menus in place", .width = 0.4, .height = 0.3, .menu = &menu});
  QMainWindow* main = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->windowTitle() == "Menus in place") main = m;
  ASSERT_NE(main, nullptr);
  // The actions of the menu bar now, by caption.
  auto shown = [&] {
    std::map<std::string, QAction*> out;
    std::function<void(QAction*)> walk = [&](QAction* a) {
      out[a->text().toStdString()] = a;
      if (a->menu())
        for (QAction* e : a->menu()->actions()) walk(e);
    };
    for (QAction* a : main->menuBar()->actions()) walk(a);
    return out;
  };
  const std::map<std::string, QAction*> before = shown();
  ASSERT_EQ(before.count("&Focus"), 1u);
  EXPECT_FALSE(before.at("&Focus")->isEnabled());
  for (int round = 0; round < 50; ++round) {
    realwin::update_menu_item(201, 0);
    realwin::update_menu_item(101, realwin::MENU_GRAYED);
    realwin::update_submenu_state("Save &as", 1);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const std::map<std::string, QAction*> after = shown();
  EXPECT_EQ(after, before);  // the same actions
  EXPECT_TRUE(after.at("&Focus")->isEnabled());
  EXPECT_FALSE(after.at("&Open")->isEnabled());
  EXPECT_EQ(after.at("&Open")->statusTip(), "Open a file");
  EXPECT_FALSE(after.at("Save &as")->isEnabled());
  EXPECT_TRUE(after.at("PNG")->isEnabled());
  EXPECT_EQ(main->menuBar()->findChildren<QMenu*>().size(), 3);  // File, its Save as, Plot
}

// Tool-bar buttons shown, hidden, enabled and greyed one at a time (tarquil's
// navigation buttons, thirteen a toggle) keep their actions; a bar of other
// buttons is built anew and leaves no action behind.
TEST_F(QtDialogRules, ToolBarButtonStatesChangeOnTheActionsShown) {
  std::vector<realwin::toolbar_item> bar(3);
  realwin::set_toolbar_item(bar[0], "std", 8, 101, 0, realwin::TOOLBAR_ENABLED, "Open");
  bar[1].style = realwin::TOOLBAR_SEPARATOR;
  realwin::set_toolbar_item(bar[2], "std", 9, 2001, 0, realwin::TOOLBAR_HIDDEN, "Move left");
  const int h = realwin::create_main_window({.title = "Bar in place", .width = 0.4, .height = 0.3, .toolbar = &bar});
  QMainWindow* main = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->windowTitle() == "Bar in place") main = m;
  ASSERT_NE(main, nullptr);
  QToolBar* tb = main->findChild<QToolBar*>();
  ASSERT_NE(tb, nullptr);
  const QList<QAction*> before = tb->actions();
  ASSERT_EQ(before.size(), 3);
  // The bar's own actions besides its buttons (its show/hide toggle).
  auto own_actions = [&] { return tb->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly).size(); };
  const qsizetype others = own_actions() - before.size();
  EXPECT_FALSE(before[2]->isVisible());
  for (int round = 0; round < 50; ++round) {
    realwin::update_toolbar_item(2001, h, realwin::TOOLBAR_HIDDEN);
    realwin::update_toolbar_item(2001, h, realwin::TOOLBAR_ENABLED);
    realwin::update_toolbar_position(2, h, realwin::TOOLBAR_HIDDEN);
    realwin::update_toolbar_item(101, h, 0);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(tb->actions(), before);
  EXPECT_TRUE(before[2]->isVisible());
  EXPECT_TRUE(before[2]->isEnabled());
  EXPECT_FALSE(before[1]->isVisible());
  EXPECT_FALSE(before[0]->isEnabled());
  // Other buttons: the bar built again, the former actions gone.
  std::vector<realwin::toolbar_item> other(1);
  realwin::set_toolbar_item(other[0], "std", 15, 118, 0, realwin::TOOLBAR_ENABLED, "Print");
  realwin::set_toolbar(other, h);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(tb->actions().size(), 1);
  EXPECT_EQ(tb->actions()[0]->toolTip(), "Print");
  EXPECT_EQ(own_actions(), 1 + others);
}

// The hint of the menu entry under the pointer, and of a tool-bar button of
// the same command, shows across the status bar while it is highlighted; the
// bar's parts come back after it. (The parts once filled the whole bar as
// permanent widgets, and the hints had no room at all.)
TEST_F(QtDialogRules, HintsOfMenuEntriesAndButtonsShowInTheStatusBar) {
  using realwin::menu_item;
  menu_item open, file;
  realwin::set_menu_item(open, "&Open", "Open a file", 101);
  realwin::set_menu_item(file, "&File", "", 0, 0, {open});
  std::vector<menu_item> menu = {file};
  std::vector<realwin::toolbar_item> bar(2);
  realwin::set_toolbar_item(bar[0], "std", 8, 101, 0, realwin::TOOLBAR_ENABLED, "Open");
  realwin::set_toolbar_item(bar[1], "std", 9, 102, 0, realwin::TOOLBAR_ENABLED, "No entry");
  realwin::status_bar status(2);
  realwin::set_status_item(status, 1, 0, 0.5, "first part");
  realwin::set_status_item(status, 2, 0, 0.5, "second part");
  realwin::create_main_window(
      {.title = "Hints", .width = 0.5, .height = 0.3, .menu = &menu, .status = &status, .toolbar = &bar});
  QMainWindow* main = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->windowTitle() == "Hints") main = m;
  ASSERT_NE(main, nullptr);
  main->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  QStatusBar* sb = main->statusBar();
  auto parts_shown = [&] {
    int n = 0;
    for (QLabel* l : sb->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) n += l->isVisible();
    return n;
  };
  ASSERT_EQ(parts_shown(), 2);
  // The menu opened by a click on its title, the pointer moved onto the entry.
  QMenuBar* mb = main->menuBar();
  QAction* file_action = mb->actions().at(0);
  QTest::mouseClick(mb, Qt::LeftButton, {}, mb->actionGeometry(file_action).center());
  QMenu* m = file_action->menu();
  ASSERT_TRUE(QTest::qWaitFor([&] { return m->isVisible(); }));
  QAction* open_action = m->actions().at(0);
  QTest::mouseMove(m, m->actionGeometry(open_action).center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return sb->currentMessage() == "Open a file"; })) << sb->currentMessage().toStdString();
  EXPECT_EQ(parts_shown(), 0);  // the hint has the bar
  // A program that sets its parts while the hint is shown (a clock, a count)
  // does not draw them over the hint: they come back when the hint goes.
  realwin::set_status_item(status, 1, "first part, new");
  realwin::set_status_bar(status);
  QApplication::processEvents();
  EXPECT_EQ(parts_shown(), 0);
  EXPECT_EQ(sb->currentMessage(), "Open a file");
  m->hide();
  sb->clearMessage();
  EXPECT_EQ(parts_shown(), 2);
  // The tool-bar buttons: the hint of their command's entry, none without one.
  QToolBar* tb = main->findChild<QToolBar*>();
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(tb->actions().at(0)->statusTip(), "Open a file");
  EXPECT_EQ(tb->actions().at(1)->statusTip(), "");
  tb->actions().at(0)->showStatusText(tb);
  EXPECT_EQ(sb->currentMessage(), "Open a file");
  sb->clearMessage();
  EXPECT_EQ(parts_shown(), 2);
  EXPECT_EQ(sb->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).at(0)->text(), "first part, new");
}

}  // namespace

// Tab typed from field to field of a shown dialog: the focus walks the items
// in the order of the table (members of a group box where they stand, not
// after the rest), Shift+Tab back, as the kit's own focus rule walks them.
TEST_F(QtDialogRules, TabWalksTheItemsInTheOrderOfTheTable) {
  auto walk = [](QWidget* d, const QString& first, int steps, bool back) {
    QWidget* start = d->findChild<QWidget*>(first);
    EXPECT_NE(start, nullptr);
    if (!start) return QStringList();
    d->activateWindow();
    start->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    QStringList seen;
    for (int k = 0; k < steps; ++k) {
      QWidget* now = QApplication::focusWidget();
      // A spin box's line edit stands for its field.
      while (now && now->objectName().isEmpty() && now->parentWidget()) now = now->parentWidget();
      seen << (now ? now->objectName() : QString("none"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
      QCoreApplication::processEvents();
    }
    return seen;
  };
  // A form of the second kit: a group box in the middle of the table.
  kit::form f = wi::dialog(9300, "Tab order", 200, 120);
  f.fields = {wi::field(1, wi::FieldString, "Title", 40, 8, 100, 12),
              wi::field(2, wi::GroupBox, "Kind", 8, 24, 180, 40),
              wi::field(3, wi::RadioButton, "Powder", 14, 34, 70, 10),
              wi::field(4, wi::RadioButton, "Crystal", 100, 34, 70, 10),
              wi::field(5, wi::CheckBox, "Optimise", 14, 48, 70, 10),
              wi::field(6, wi::FieldInteger, "Cycles", 40, 70, 40, 12),
              wi::field(7, wi::StaticText, "Note", 100, 70, 40, 10),
              wi::field(1, wi::PushButton, "OK", 40, 96, 40, 14)};
  f.fields.back().id = 1;
  f.fields[0].id = 11;
  QWidget* d = show_form(f);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(walk(d, "11", 7, false), (QStringList{"11", "3", "4", "5", "6", "1", "11"}));
  EXPECT_EQ(walk(d, "11", 7, true), (QStringList{"11", "1", "6", "5", "4", "3", "11"}));
  wi::wdialogunload(9300);
  // A dialog of the first kit: a group box drawn around items that come after it.
  std::vector<realwin::dialog_item> items;
  realwin::set_dialog_item(items, 1, realwin::DLG_EDIT, "", {}, 0, 40, 8, 100, 12);
  realwin::set_dialog_item(items, 2, realwin::DLG_GROUP, "Kind", {}, 0, 8, 24, 180, 40);
  realwin::set_dialog_item(items, 3, realwin::DLG_RADIO, "Powder", {}, 1, 14, 34, 70, 10);
  realwin::set_dialog_item(items, 4, realwin::DLG_CHECK, "Optimise", {}, 0, 14, 48, 70, 10);
  realwin::set_dialog_item(items, 5, realwin::DLG_EDIT, "", {}, 0, 40, 70, 40, 12);
  realwin::set_dialog_item(items, 6, realwin::DLG_OK, "", {}, 0, 40, 96, 40, 14);
  QStringList forward, backward;
  qt::set_dialog_probe([&](QWidget* dlg) {
    forward = walk(dlg, "item1", 6, false);
    backward = walk(dlg, "item1", 6, true);
    return 2;
  });
  realwin::dialog_box(items, "Tab order");
  EXPECT_EQ(forward, (QStringList{"item1", "item3", "item4", "item5", "item6", "item1"}));
  EXPECT_EQ(backward, (QStringList{"item1", "item6", "item5", "item4", "item3", "item1"}));
}

// A placed form larger than the screen: its items scroll, across as well as
// down, and the push buttons of its bottom row, of a column at its right and
// a closing button that stands among its items (in a group at the top) stay
// in sight within the dialog, none over another; Tab takes the fields in the
// order it takes them in the dialog shown whole.
struct wide_case {
  const char* name;
  std::vector<kit::form_field> fields;
  double width, height;  // dialog units
  int width_limit, height_limit;
};
std::vector<kit::form_field> with_buttons(std::vector<kit::form_field> items, std::vector<kit::form_field> buttons) {
  items.insert(items.end(), buttons.begin(), buttons.end());
  return items;
}
std::vector<kit::form_field> bottom_row(int n, double y) {
  std::vector<kit::form_field> row;
  for (int k = 0; k < n; ++k)
    row.push_back(wi::field(k == 0 ? 1 : 20 + k, wi::PushButton, k == 0 ? "OK" : "Button " + std::to_string(k),
                            8 + 64 * k, y, 56, 14));
  return row;
}
std::vector<kit::form_field> fields_across() {
  return {wi::field(11, wi::FieldString, "Title", 40, 8, 340, 12), wi::field(12, wi::CheckBox, "First", 8, 30, 60, 10),
          wi::field(13, wi::FieldReal, "Far", 330, 30, 50, 12), wi::field(14, wi::CheckBox, "Last", 8, 50, 60, 10)};
}

TEST_F(QtDialogRules, AFormLargerThanTheScreenScrollsWithItsButtonsInSight) {
  const std::vector<wide_case> cases = {
      {"a bottom row wider than the screen", with_buttons(fields_across(), bottom_row(6, 70)), 400, 90, 360, 2000},
      {"a column of buttons at the right", with_buttons(fields_across(),
                                                        {wi::field(1, wi::PushButton, "OK", 396, 8, 50, 14),
                                                         wi::field(2, wi::PushButton, "Cancel", 396, 26, 50, 14)}),
       452, 70, 360, 2000},
      {"an Exit button in a group at the top",
       {wi::field(3, wi::GroupBox, "File", 8, 4, 380, 24), wi::field(11, wi::FieldString, "Name", 40, 10, 200, 12),
        wi::field(1, wi::PushButton, "Exit", 320, 10, 50, 14), wi::field(12, wi::CheckBox, "Kept", 8, 40, 60, 10),
        wi::field(13, wi::FieldReal, "Far", 330, 60, 50, 12), wi::field(14, wi::CheckBox, "Low", 8, 200, 60, 10)},
       400, 220, 360, 300},
      {"a bottom row on a screen too small both ways", with_buttons(fields_across(), bottom_row(4, 160)), 400, 180, 360,
       260},
  };
  for (const wide_case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::form f = wi::dialog(9400, c.name, c.width, c.height, c.fields);
    // Shown whole first: the order Tab takes the fields in.
    qt::set_dialog_width_limit(1 << 20);
    qt::set_dialog_height_limit(1 << 20);
    QWidget* whole = show_form(f);
    ASSERT_NE(whole, nullptr);
    const std::vector<std::string> order = tab_stops(whole);
    ASSERT_GT(whole->width(), c.width_limit) << "the fixture must be wider than its screen";
    wi::wdialogunload(9400);
    qt::set_dialog_width_limit(c.width_limit);
    qt::set_dialog_height_limit(c.height_limit);
    QWidget* d = show_form(f);
    ASSERT_NE(d, nullptr);
    QCoreApplication::processEvents();
    std::string faults;
    for (const std::string& x : qt::layout_faults(d, c.name)) faults += x + "\n";
    EXPECT_EQ(faults, "");
    EXPECT_LE(d->width(), c.width_limit);
    EXPECT_LE(d->height(), c.height_limit);
    auto* scroll = d->findChild<QScrollArea*>("kit_scroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    std::vector<QRect> buttons;
    for (QPushButton* b : d->findChildren<QPushButton*>()) {
      const QRect at = in_dialog(b, d);
      EXPECT_TRUE(d->rect().contains(at)) << b->text().toStdString() << " outside the dialog";
      EXPECT_FALSE(scroll->isAncestorOf(b)) << b->text().toStdString() << " scrolls with the items";
      for (const QRect& other : buttons) EXPECT_FALSE(at.intersects(other)) << b->text().toStdString();
      buttons.push_back(at);
    }
    EXPECT_EQ(joined(tab_stops(d)), joined(order));
    wi::wdialogunload(9400);
  }
}

// Arrow keys on a radio button of a form choose the next or previous button
// of its group (round at the ends, a disabled one passed over), never a
// button of another group or a check box that lies in that direction; the
// program reads the choice and hears it as a change inside the field.
// A click anywhere in a check box's or radio button's rectangle presses it,
// right of its text too (vantrelix's diffractometer list stretches its
// buttons across the dialog): in a resource dialog and in a dialog of the
// first kit.
TEST_F(QtDialogRules, AClickRightOfAButtonsTextPressesIt) {
  kit::form f = wi::dialog(9311, "Wide buttons", 240, 60);
  f.fields = {wi::field(3, wi::RadioButton, "X-rays", 10, 10, 200, 10),
              wi::field(4, wi::RadioButton, "Neutrons", 10, 22, 200, 10),
              wi::field(5, wi::CheckBox, "Refine", 10, 34, 200, 10), wi::field(1, wi::PushButton, "OK", 90, 46, 40, 12)};
  QWidget* d = show_form(f);
  ASSERT_NE(d, nullptr);
  wi::wdialogselect(9311);
  wi::wdialogputradiobutton(3);
  QCoreApplication::processEvents();
  for (const char* name : {"4", "5"}) {
    QWidget* b = d->findChild<QWidget*>(name);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(b->width() - 4, b->height() / 2));
  }
  QCoreApplication::processEvents();
  wi::wdialogselect(9311);
  int chosen = 0, refine = 0;
  wi::wdialoggetradiobutton(3, chosen);
  wi::wdialoggetcheckbox(5, refine);
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(refine, 1);
  wi::wdialogunload(9311);

  // The first kit: a radio item clicked at its right end, then OK.
  std::vector<realwin::dialog_item> items;
  realwin::set_dialog_item(items, 1, realwin::DLG_RADIO, "  conventional", "", 1, 10, 10, 200, 10);
  realwin::set_dialog_item(items, 2, realwin::DLG_RADIO, "  synchrotron", "", 0, 10, 22, 200, 10);
  realwin::set_dialog_item(items, 3, realwin::DLG_OK, "OK", "", 0, 90, 40, 40, 14);
  QTimer::singleShot(0, [] {
    QWidget* m = QApplication::activeModalWidget();
    QWidget* second = m ? m->findChild<QWidget*>("item2") : nullptr;
    if (second) QTest::mouseClick(second, Qt::LeftButton, Qt::NoModifier, QPoint(second->width() - 4, second->height() / 2));
    if (m)
      for (QPushButton* b : m->findChildren<QPushButton*>())
        if (b->text() == "OK") b->click();
  });
  EXPECT_EQ(realwin::dialog_box(items, "Wide radio items"), realwin::IDOK);
  EXPECT_EQ(items[0].state, 0);
  EXPECT_EQ(items[1].state, 1);
}

TEST_F(QtDialogRules, ArrowKeysChooseWithinARadioGroup) {
  kit::form f = wi::dialog(9310, "Radio keys", 200, 100);
  f.fields = {wi::field(3, wi::RadioButton, "Powder", 14, 10, 70, 10),
              wi::field(4, wi::RadioButton, "Crystal", 100, 10, 70, 10),
              wi::field(5, wi::RadioButton, "Annealing", 14, 24, 70, 10),
              wi::field(6, wi::RadioButton, "Disabled", 100, 24, 70, 10),
              wi::field(7, wi::CheckBox, "Optimise", 14, 38, 70, 10),
              wi::field(8, wi::RadioButton, "Other group", 100, 52, 70, 10),
              wi::field(1, wi::PushButton, "OK", 40, 70, 40, 14)};
  f.fields[5].group = 8;
  QWidget* d = show_form(f);
  ASSERT_NE(d, nullptr);
  wi::wdialogselect(9310);
  wi::wdialogputradiobutton(3);
  wi::wdialogputradiobutton(8);
  wi::wdialogfieldstate(6, wi::Disabled);
  wi::wmessageenable(wi::FieldChangedMsgs, 1);
  QCoreApplication::processEvents();
  d->activateWindow();
  d->findChild<QWidget*>("3")->setFocus();
  QCoreApplication::processEvents();
  struct press {
    Qt::Key key;
    int chosen;
  };
  for (const press& p : {press{Qt::Key_Down, 4}, press{Qt::Key_Right, 5}, press{Qt::Key_Down, 3},
                         press{Qt::Key_Up, 5}, press{Qt::Key_Left, 4}}) {
    SCOPED_TRACE(p.chosen);
    kit::kit().posted.clear();
    QTest::keyClick(QApplication::focusWidget(), p.key);
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toInt(), p.chosen);
    int chosen = 0;
    wi::wdialogselect(9310);
    wi::wdialoggetradiobutton(3, chosen);
    EXPECT_EQ(chosen, p.chosen - 2);  // the place in its group: Powder 1, Crystal 2, Annealing 3
    int other = 0;
    wi::wdialoggetradiobutton(8, other);
    EXPECT_EQ(other, 1);
    bool heard = false;
    for (const kit::message& m : kit::kit().posted)
      heard = heard || (m.kind == kit::msg_kind::field_changed && m.to == p.chosen);
    EXPECT_TRUE(heard);
  }
  wi::wmessageenable(wi::FieldChangedMsgs, 0);
  wi::wdialogunload(9310);
}

// A dialog of the first kit shown without waiting (the one button that stops
// a running computation): Escape and its close box leave it open, the
// program still counting on its button; where it has a Cancel item, they
// press it as a click does and the dialog closes.
TEST_F(QtDialogRules, EscapeAndTheCloseBoxLeaveABoxShownWithoutWaitingOpen) {
  for (const bool with_cancel : {false, true}) {
    SCOPED_TRACE(with_cancel ? "with Cancel" : "one Stop button");
    const int owner = realwin::create_window({.title = "Owner"});
    std::vector<realwin::dialog_item> items;
    realwin::set_dialog_item(items, 1, realwin::DLG_PUSH, "Stop", {}, 0, 10, 6, 80, 14);
    if (with_cancel) realwin::set_dialog_item(items, 2, realwin::DLG_CANCEL, "", {}, 0, 10, 24, 80, 14);
    int stops = 0;
    items[0].callback = [&](int, std::vector<kit::dialog_item>&, int) {
      ++stops;
      return 0;
    };
    QPointer<QWidget> box;
    qt::set_dialog_probe([&](QWidget* d) {
      box = d;
      return 0;
    });
    realwin::dialog_box(items, "Running", owner, 0.4, 0.01, 100, 0, 0, true);
    ASSERT_TRUE(box);
    for (const char* how : {"Escape", "close box"}) {
      SCOPED_TRACE(how);
      if (!box) break;
      box->activateWindow();
      if (std::string(how) == "Escape") QTest::keyClick(box->findChild<QWidget*>("item1"), Qt::Key_Escape);
      else box->close();
      QCoreApplication::processEvents();
      realwin::process_messages();
      QCoreApplication::processEvents();
      EXPECT_EQ(box && box->isVisible(), !with_cancel);
    }
    EXPECT_EQ(stops, 0);
    // The program heard Cancel: the kit holds the dialog no longer.
    EXPECT_EQ(kit::kit().modeless.empty(), with_cancel);
    realwin::destroy_window(owner);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!box || !box->isVisible());
  }
}

namespace {

// A number typed into a field with a range reaches the program as typed,
// also outside the range: the program reads it, the kit's read reports the
// range error and the program says so ("The number of atoms is 0 to 500");
// the field must not drop keys so that 600 silently becomes 60.
TEST_F(QtDialogRules, ANumberTypedOutsideItsFieldsRangeReachesTheProgramAsTyped) {
  struct typed_case {
    const char* typed;
    int read;       // the value read where it is in range
    bool in_range;
  };
  const typed_case cases[] = {{"600", 0, false}, {"500", 500, true}, {"-3", 0, false}, {"42", 42, true}};
  int id = 9300;
  for (const typed_case& c : cases) {
    SCOPED_TRACE(c.typed);
    kit::form f = wi::dialog(++id, "Atoms", 0, 0);
    f.fields = {wi::field(1311, wi::FieldInteger, "Number of atoms"), wi::field(1, wi::PushButton, "OK")};
    QWidget* d = show_form(f);
    ASSERT_NE(d, nullptr);
    wi::wdialogselect(id);
    wi::wdialograngeinteger(1311, 0, 500);
    wi::wdialogputinteger(1311, 7);
    QCoreApplication::processEvents();
    QWidget* field = d->findChild<QWidget*>("1311");
    ASSERT_NE(field, nullptr);
    QLineEdit* edit = field->findChild<QLineEdit*>();
    QWidget* target = edit ? static_cast<QWidget*>(edit) : field;
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(target, c.typed);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit ? edit->text().toStdString() : std::string(), c.typed);
    wi::infoerror(1);
    int v = -99;
    wi::wdialoggetinteger(1311, v);
    const int error = wi::infoerror(1);
    if (c.in_range) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(v, c.read);
    } else {
      EXPECT_NE(error, 0);
      EXPECT_EQ(v, -99);
    }
    // The arrows stay within the range: from 499 up twice, 500.
    wi::wdialogputinteger(1311, 499);
    QCoreApplication::processEvents();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Up);
    QTest::keyClick(target, Qt::Key_Up);
    QCoreApplication::processEvents();
    wi::wdialoggetinteger(1311, v);
    EXPECT_EQ(wi::infoerror(1), 0);
    EXPECT_EQ(v, 500);
    wi::wdialogunload(id);
  }
  // The first kit's integer item: the pen width of 1 to 5 typed as 7 is read
  // as 7, for the program to judge.
  std::vector<realwin::dialog_item> items;
  realwin::set_dialog_item(items, 1, realwin::DLG_INT_EDIT, "", "1", 0, 30, 21, 25, 12);
  items[0].ivalue = 1;
  items[0].imin = 1;
  items[0].imax = 5;
  realwin::set_dialog_item(items, 2, realwin::DLG_OK, "", {}, 0, 5, 43, 50, 14);
  qt::set_dialog_probe([](QWidget* d) {
    QWidget* field = d->findChild<QWidget*>("item1");
    QLineEdit* edit = field ? field->findChild<QLineEdit*>() : nullptr;
    if (!edit) return 2;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "7");
    QCoreApplication::processEvents();
    return 1;
  });
  EXPECT_EQ(realwin::dialog_box(items, "Pen width"), realwin::IDOK);
  EXPECT_EQ(items[0].text, "7");
}

}  // namespace

namespace {

// A number typed into a dialog's field and then a click on a radio button,
// by real events, in a dialog that waits for its buttons and in one shown
// without waiting: the program hears the same field changes from both, the
// focus entering the number, leaving it for the button, and the button's
// change in place (its field left and entered the same), so that a program
// acting on a change inside the button acts at the first click. The clicks
// come as soon as the dialog is there: in an X server a dialog shown
// without waiting is not the active window yet (nor ever, with no window
// manager), and Qt tells of no focus change there.
TEST_F(QtDialogRules, ADialogShownWithoutWaitingReportsFocusMovesAndChangesAsOneThatWaits) {
  for (const int mode : {wi::Modal, wi::Modeless, wi::SemiModeless}) {
    SCOPED_TRACE(mode);
    const int id = 9330 + mode;
    kit::form f = wi::dialog(id, "Smoothing", 200, 90);
    f.fields = {wi::field(1282, wi::FieldInteger, "Points", 60, 8, 40, 12),
                wi::field(1020, wi::RadioButton, "First profile", 10, 26, 90, 10),
                wi::field(1021, wi::RadioButton, "All profiles", 10, 38, 90, 10),
                wi::field(1330, wi::CheckBox, "New profile", 10, 52, 90, 10),
                wi::field(1, wi::PushButton, "OK", 80, 70, 40, 14)};
    wi::set_resources({f});
    wi::wdialogload(id);
    wi::wdialogselect(id);
    wi::wdialogputradiobutton(1020);
    wi::wdialogputinteger(1282, 5);
    wi::wmessageenable(wi::FieldChangedMsgs, 1);
    kit::kit().logging = true;
    kit::kit().log.clear();
    std::vector<std::string> heard;
    int typed = 0;
    auto user = [&] {
      QWidget* d = qt::form_widget(id);
      ASSERT_NE(d, nullptr);
      QWidget* number = d->findChild<QWidget*>("1282");
      QWidget* all = d->findChild<QWidget*>("1021");
      ASSERT_TRUE(number && all);
      QLineEdit* edit = number->findChild<QLineEdit*>();
      QWidget* line = edit ? static_cast<QWidget*>(edit) : number;
      QTest::mouseClick(line, Qt::LeftButton);
      QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(line, "8");
      QTest::mouseClick(all, Qt::LeftButton);
      QCoreApplication::processEvents();
      const std::string mine = "field_changed " + std::to_string(id) + " ";
      for (const std::string& l : kit::kit().log)
        if (l.rfind(mine, 0) == 0) heard.push_back(l.substr(mine.size()));
      wi::wdialogselect(id);
      wi::wdialoggetinteger(1282, typed);
    };
    if (mode == wi::Modal) {
      QTimer::singleShot(0, [&] {
        user();
        if (QWidget* ok = qt::form_widget(id) ? qt::form_widget(id)->findChild<QWidget*>("1") : nullptr)
          QTest::mouseClick(ok, Qt::LeftButton);
      });
      wi::wdialogshow(-1, -1, 0, mode);
    } else {
      wi::wdialogshow(-1, -1, 0, mode);
      user();
    }
    kit::kit().logging = false;
    EXPECT_EQ(heard, (std::vector<std::string>{"0 -> 1282", "1282 -> 1021", "1021 -> 1021"}));
    EXPECT_EQ(typed, 8);
    int chosen = 0;
    wi::wdialogselect(id);
    wi::wdialoggetradiobutton(1020, chosen);
    EXPECT_EQ(chosen, 2);
    wi::wmessageenable(wi::FieldChangedMsgs, 0);
    wi::wdialogunload(id);
    kit::kit().posted.clear();
  }
}

// A step of an integer field's arrows (a click on them, Up or Down, Page Up
// or Page Down) is a change inside the field, as a click in a track bar is:
// the program hears it at once, with the field holding the stepped number,
// and can follow it (the editor's atom grid takes a row a step of its count).
TEST_F(QtDialogRules, EachStepOfAnIntegerFieldsArrowsReachesTheProgram) {
  const int id = 9340;
  kit::form f = wi::dialog(id, "Atoms", 200, 90);
  f.fields = {wi::field(1285, wi::FieldInteger, "Atoms", 60, 8, 40, 12),
              wi::field(1286, wi::FieldInteger, "Cycles", 60, 26, 40, 12),
              wi::field(1, wi::PushButton, "OK", 80, 70, 40, 14)};
  wi::set_resources({f});
  wi::wdialogload(id);
  wi::wdialogselect(id);
  wi::wdialograngeinteger(1285, 0, 500);
  wi::wdialogputinteger(1285, 0);
  wi::wmessageenable(wi::FieldChangedMsgs, 1);
  wi::wdialogshow(-1, -1, 0, wi::Modeless);
  QWidget* d = qt::form_widget(id);
  ASSERT_NE(d, nullptr);
  auto* spin = d->findChild<QAbstractSpinBox*>("1285");
  ASSERT_NE(spin, nullptr);
  d->activateWindow();
  spin->setFocus();
  QCoreApplication::processEvents();
  struct step {
    Qt::Key key;
    int value;  // the field's number once the step is heard
  };
  for (const step& s : {step{Qt::Key_Up, 1}, step{Qt::Key_Up, 2}, step{Qt::Key_Down, 1}, step{Qt::Key_Up, 2}}) {
    SCOPED_TRACE(s.value);
    kit::kit().posted.clear();
    QTest::keyClick(spin, s.key);
    QCoreApplication::processEvents();
    int heard = 0;
    for (const kit::message& m : kit::kit().posted)
      if (m.kind == kit::msg_kind::field_changed && m.to == 1285) ++heard;
    EXPECT_EQ(heard, 1);
    int n = -1;
    wi::wdialogselect(id);
    wi::wdialoggetinteger(1285, n);
    EXPECT_EQ(n, s.value);
  }
  // The program's own writing of the number is no step and is not heard.
  kit::kit().posted.clear();
  wi::wdialogselect(id);
  wi::wdialogputinteger(1285, 7);
  QCoreApplication::processEvents();
  for (const kit::message& m : kit::kit().posted) EXPECT_NE(m.kind, kit::msg_kind::field_changed);
  wi::wmessageenable(wi::FieldChangedMsgs, 0);
  wi::wdialogunload(id);
  kit::kit().posted.clear();
}

// The real-event helpers' activation of a window: a dialog shown without
// waiting becomes the active window in the window system's own time (its
// owner, still active, counts it as active to Qt's own wait meanwhile), so
// the activation waits until the dialog itself is the active window, and a
// click after it reaches the dialog as a user's does. A hidden window is
// never made active: the wait ends at once with false.
TEST_F(QtDialogRules, ActivationWaitsUntilADialogJustShownIsTheActiveWindow) {
  QMainWindow owner;
  owner.resize(240, 120);
  owner.show();
  ASSERT_TRUE(qt_input::activate(&owner));
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    auto* d = new QDialog(&owner);
    auto* e = new QLineEdit(d);
    d->resize(160, 60);
    d->show();
    EXPECT_TRUE(qt_input::activate(e));
    EXPECT_EQ(QApplication::activeWindow(), d);
    delete d;
    QCoreApplication::processEvents();
  }
  QDialog hidden;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(qt_input::activate(&hidden, 3000));
  EXPECT_LT(clock.elapsed(), 1000);
}

// Where the program takes a user's input: in its wait for a message and in
// a modal box's own loop, not inside its call that shows a dialog, which
// handles events on the way before the program has turned on the dialog's
// field changes (the real-event players hold their clicks until then; a
// click let through there was lost in a slow run).
TEST_F(QtDialogRules, TheProgramTakesInputInItsWaitsAndModalLoopsOnly) {
  EXPECT_FALSE(kit::be().taking_input());
  std::vector<std::string> seen;
  auto note = [&seen](const char* where) {
    seen.push_back(std::string(where) + (kit::be().taking_input() ? " yes" : " no"));
  };
  QTimer::singleShot(0, [&] {
    note("box");
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) box->button(QMessageBox::Ok)->click();
  });
  wi::wmessagebox(0, "A box", "Box");
  kit::form f = wi::dialog(9340, "Smoothing", 200, 90);
  f.fields = {wi::field(1020, wi::RadioButton, "First profile", 10, 26, 90, 10),
              wi::field(1, wi::PushButton, "OK", 80, 70, 40, 14)};
  wi::set_resources({f});
  wi::wdialogload(f.id);
  wi::wdialogselect(f.id);
  QTimer::singleShot(0, [&] { note("show"); });
  wi::wdialogshow(-1, -1, 0, wi::SemiModeless);
  QTimer::singleShot(0, [&] {
    note("wait");
    kit::message m;
    m.kind = kit::msg_kind::press;
    kit::post_message(m);
  });
  (void)kit::be().next_message(true);
  EXPECT_FALSE(kit::be().taking_input());
  EXPECT_EQ(seen, (std::vector<std::string>{"box yes", "show no", "wait yes"}));
  wi::wdialogunload(f.id);
  kit::kit().posted.clear();
}

}  // namespace

namespace {

// The ink of a picture: the rectangle of its pixels that are not white
// (empty when there are none).
QRect ink(const QImage& img) {
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xffffff) != 0xffffff) r |= QRect(x, y, 1, 1);
  return r;
}

// One text of a retained list replayed on an area of w x h pixels, at (x, y)
// as fractions of the area, at the angle, inside a clipping rectangle
// (fractions) when one is given: the ink in the area's pixels. The area
// lies in a white picture with a margin of 200 pixels all round, where what
// is drawn past the area's edges shows too.
QRect text_ink(const std::string& text, double x, double y, double angle, int w, int h,
                     const QRectF& clip = {}) {
  kit::drawable d;
  d.texts.push_back(text);
  const int font = kit::add_font({.face = "Times New Roman", .size = 14, .bold = true});
  d.ops.push_back({.kind = kit::op::font, .arg = font});
  if (!clip.isNull())
    d.ops.push_back({.kind = kit::op::clip, .fill = true, .a = clip.left(), .b = clip.top(), .c = clip.right(),
                     .d = clip.bottom()});
  d.ops.push_back({.kind = kit::op::text, .arg = 0, .a = x, .b = y, .c = angle});
  constexpr int margin = 200;
  QImage img(w + 2 * margin, h + 2 * margin, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.translate(margin, margin);
  qt::replay(p, d, w, h, 0);
  p.end();
  return ink(img).translated(-margin, -margin);
}

// A caption of a plot on a small window shows whole: one that would run past
// an edge of the area (or of the clipping rectangle it is drawn in) is moved
// inside it, at its size; one longer than the area is drawn smaller, to fit
// (one longer than its clipping rectangle is cut there, as it was placed).
// A caption that lies within the area is drawn where it was placed, as on a
// large window.
TEST_F(QtDialogRules, TextsOfAPlotShowWholeOnASmallArea) {
  qt::ensure_app();
  const std::string caption = "Intensity (arb. units)";
  // The caption level and upright on a large area: its size in ink.
  const QRect level = text_ink(caption, 0.1, 0.1, 0, 1000, 1000);
  const QRect upright = text_ink(caption, 0.1, 0.9, 90, 1000, 1000);
  ASSERT_GT(level.width(), 100);
  ASSERT_GT(upright.height(), 100);
  EXPECT_EQ(upright.height(), level.width());
  struct text_case {
    const char* name;
    double x, y, angle;
    int w, h;
    QRectF clip;        // fractions of the area
    QSize whole;        // the ink's size when the text is drawn at its size
    bool smaller;       // drawn smaller than its size
  };
  const QSize l = level.size(), u = upright.size();
  const std::vector<text_case> cases = {
      {"level, past the right edge", 0.8, 0.5, 0, 400, 300, {}, l, false},
      {"level, past the bottom edge", 0.1, 0.97, 0, 400, 300, {}, l, false},
      {"level, past the left edge", -0.1, 0.5, 0, 400, 300, {}, l, false},
      {"level, past the right of its clip", 0.6, 0.5, 0, 400, 300, {QPointF(0.1, 0.1), QPointF(0.9, 0.9)}, l, false},
      {"upright, past the top edge", 0.05, 0.5, 90, 400, 300, {}, u, false},
      {"upright, longer than the area", 0.05, 0.9, 90, 400, 120, {}, u, true},
      {"level, longer than the area", 0.0, 0.5, 0, 120, 300, {}, l, true},
  };
  // Longer than its clipping rectangle: at its size, its start where it
  // was placed, cut at the rectangle's edge.
  {
    const QRect r = text_ink(caption, 0.2, 0.5, 0, 400, 300, {QPointF(0.1, 0.1), QPointF(0.5, 0.9)});
    EXPECT_EQ(r.left(), text_ink(caption, 0.2, 0.5, 0, 400, 300).left());
    EXPECT_LE(r.right(), 200);
    EXPECT_GT(r.right(), 185);  // the last letter shown may end short of the edge
    EXPECT_NEAR(r.height(), l.height(), 1);
  }
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect r = text_ink(caption, c.x, c.y, c.angle, c.w, c.h, c.clip);
    const QRect area = c.clip.isNull() ? QRect(0, 0, c.w, c.h)
                                       : QRectF(c.clip.left() * c.w, c.clip.top() * c.h, c.clip.width() * c.w,
                                                c.clip.height() * c.h).toAlignedRect();
    ASSERT_FALSE(r.isEmpty());
    // The whole text inside the area, none of it lost past an edge.
    EXPECT_GE(r.left(), area.left());
    EXPECT_GE(r.top(), area.top());
    EXPECT_LE(r.right(), area.right());
    EXPECT_LE(r.bottom(), area.bottom());
    if (c.smaller) {
      // Smaller, about as long as the area it runs along.
      const int length = c.angle == 0 ? r.width() : r.height(), room = c.angle == 0 ? area.width() : area.height();
      EXPECT_LT(length, std::max(c.whole.width(), c.whole.height()));
      EXPECT_GT(length, room * 3 / 4);
    } else {
      // At its size (a pixel more or less where the text falls between pixels).
      EXPECT_NEAR(r.width(), c.whole.width(), 1);
      EXPECT_NEAR(r.height(), c.whole.height(), 1);
    }
  }
  // Within the small area, the text is drawn as on the large one at the
  // same pixel (40, 30): not moved, at its size.
  EXPECT_EQ(text_ink(caption, 0.1, 0.1, 0, 400, 300),
            text_ink(caption, 0.04, 0.03, 0, 1000, 1000));
}

}  // namespace
