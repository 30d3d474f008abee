// The real backend on Qt 6 Widgets: every kit window is a QMainWindow whose
// centre shows the retained drawing or the scrolling text; dialogs are built
// from their item records; Qt's signals and events become kit messages in one
// queue, and a blocking call runs a nested event loop until it has what it
// waits for. Script answers, when there are any, are given to the real
// widgets once they are shown.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QFontDialog>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <functional>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>

#include "platform/kit/backends.h"
#include "platform/qt/qt_forms.h"
#include "platform/qt/qt_layout.h"
#include "platform/qt/qt_render.h"
#include "platform/qt/qt_replay.h"

namespace platform::qt {

void ensure_app() {
  if (QApplication::instance()) return;
  // Without a display the real widgets still draw, offscreen.
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "tessival";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
}

namespace {

using kit::msg_kind;

// The file chooser, which picks one file (or one folder). Qt reads a name
// field that holds a double quote as a list of quoted names and keeps the
// first of them: my "best" job typed saved best.pcr, and a file whose name
// holds a quote, clicked in the list, was not the one opened. A name with a
// quote is taken whole, in the folder shown (or as the path typed): a
// folder of that name is entered, a file that stands is replaced only
// after Qt's own question, a missing one to open is refused as Qt refuses
// it. A name wholly in one pair of quotes stays Qt's ("job" is job).
class one_file_dialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  QString typed;  // the name taken whole, where Qt's reading would cut it

  void accept() override {
    auto* edit = findChild<QLineEdit*>("fileNameEdit");
    const QString text = edit ? edit->text() : QString();
    const bool one_quoted = text.size() >= 2 && text.startsWith('"') && text.endsWith('"') && text.count('"') == 2;
    if (fileMode() == Directory || !text.contains('"') || one_quoted) {
      QFileDialog::accept();
      return;
    }
    const QString path = QDir(directory().absolutePath()).absoluteFilePath(text);
    const QFileInfo info(path);
    if (info.isDir()) {
      setDirectory(path);
      edit->clear();
      return;
    }
    if (acceptMode() == AcceptSave) {
      if (info.exists() && !testOption(DontConfirmOverwrite) &&
          QMessageBox::warning(this, windowTitle(),
                               QString("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    } else if (!info.exists()) {
      QMessageBox::warning(this, windowTitle(),
                           QString("%1\nFile not found.\nPlease verify the correct file name was given.")
                               .arg(info.fileName()));
      return;
    }
    typed = path;
    QDialog::accept();
  }
};

class qt_backend;
qt_backend* self = nullptr;
bool exiting = false;

void post(kit::message m);

// Mouse events of a window's drawing area or text, as the kit reports them:
// a left or right click on release, at the position of the press; moves. A
// window that asked for moves or releases drags: it hears the press at
// once, so that the moves that follow come after it, as a script's press,
// moves and release do (the drawables of resource dialogs do the same).
struct mouse_source {
  int handle = 0;
  QPoint press;
  bool press_sent = false;
  bool drags() const {
    kit::window* w = kit::find(handle);
    return w && (w->mouse_mask & (4096 | 8192)) != 0;
  }
  static int code_of(QMouseEvent* e) {
    return e->button() == Qt::LeftButton ? 512 : e->button() == Qt::RightButton ? 2048 : 0;
  }
  void pressed(QMouseEvent* e) {
    press = e->position().toPoint();
    press_sent = drags() && code_of(e) != 0;
    if (press_sent) send(code_of(e), press);
  }
  void released(QMouseEvent* e) {
    if (!press_sent && code_of(e) != 0) send(code_of(e), press);
    press_sent = false;
    send(8192, e->position().toPoint());  // the release itself, where a window asks for it
  }
  void moved(QMouseEvent* e) { send(4096, e->position().toPoint()); }
  void send(int code, QPoint at) {
    kit::window* w = kit::find(handle);
    if (!w || !kit::wants_mouse(*w, code)) return;
    post({msg_kind::mouse, handle, code, at.x(), at.y()});
  }
};

// The same for the text of a text window.
class text_mouse : public QObject {
 public:
  text_mouse(int handle, QObject* parent) : QObject(parent) { src_.handle = handle; }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress: src_.pressed(static_cast<QMouseEvent*>(e)); break;
      case QEvent::MouseButtonRelease: src_.released(static_cast<QMouseEvent*>(e)); break;
      case QEvent::MouseMove: src_.moved(static_cast<QMouseEvent*>(e)); break;
      default: break;
    }
    return false;
  }

 private:
  mouse_source src_;
};

// The drawing area of a window: replays the retained list, reports the mouse.
class canvas : public QWidget {
 public:
  explicit canvas(int handle) : handle_(handle) {
    mouse_.handle = handle;
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  double last_paint_ms = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QElapsedTimer t;
    t.start();
    kit::window* w = kit::find(handle_);
    QPainter p(this);
    const kit::colour bg = w ? w->background : kit::rgb(255, 255, 255);
    p.fillRect(rect(), QColor(kit::red(bg), kit::green(bg), kit::blue(bg)));
    if (w) replay(p, w->drawing, width(), height(), w->font);
    last_paint_ms = static_cast<double>(t.nsecsElapsed()) * 1e-6;
  }
  void mousePressEvent(QMouseEvent* e) override { mouse_.pressed(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { mouse_.released(e); }
  void mouseMoveEvent(QMouseEvent* e) override { mouse_.moved(e); }

 private:
  int handle_;
  mouse_source mouse_;
};

// The height of a window manager's title bar, which it puts above the place
// a new window or dialog is given (kept below the screen's top).
constexpr int title_bar = 32;

class kit_window : public QMainWindow {
 public:
  explicit kit_window(int handle) : handle(handle) {
    auto* centre = new QWidget;
    auto* lay = new QVBoxLayout(centre);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    draw = new canvas(handle);
    draw->setObjectName("drawing");  // found by name by tests that click on it
    text = new QPlainTextEdit;
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->viewport()->setMouseTracking(true);
    text->viewport()->installEventFilter(new text_mouse(handle, text));
    input = new QLineEdit;
    // The drawing fills the window, and scrolls in a window smaller than
    // the least size its texts need (fit_drawing).
    area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);  // as the drawing: a click leaves the focus where it was
    area->setWidget(draw);
    lay->addWidget(area, 1);
    lay->addWidget(text, 1);
    lay->addWidget(input);
    // (no widget: it takes no spacing, and hides nothing it would stand for)
    title_room = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    lay->addItem(title_room);
    text->hide();
    input->hide();
    setCentralWidget(centre);
    keep_room_to_scroll();
    QObject::connect(input, &QLineEdit::returnPressed, [this] {
      typed = input->text();
      have_line = true;
      input->clear();
      if (line_loop) line_loop->quit();
    });
  }
  void show_text() {
    if (text->isHidden()) {
      area->hide();
      text->show();
    }
  }
  // The text and the drawing keep, in a window dragged to its least size,
  // a view with room for both scroll bars to be dragged: each bar's groove
  // twice its handle's least length, beside its arrows and the other bar.
  // Without it the window went down to a view some 50 pixels square, bars
  // whose handles filled their grooves, that showed no line whole.
  void keep_room_to_scroll() {
    QStyle* st = area->style();
    const int bar = st->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    const int handle = st->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, area);
    scroll_side = 2 * handle + 3 * bar + 2 * text->frameWidth();
    area->setMinimumSize(scroll_side, scroll_side);
    text->setMinimumSize(scroll_side, scroll_side);
  }
  // A window dragged to its least width keeps its title readable in the
  // frame, with the frame's buttons beside it (as a message box does), up to
  // 380 pixels: a longer title (a file's path) may be cut, so that the
  // window can still be made 400 pixels narrow. It keeps room for the
  // widest entry of its menu bar and the widest button of its tool bar as
  // well (as far as the screen is wide); the others go to the bars' rows
  // below (wrap_menus, wrap_tools).
  // The room is a spacer of the window's layout, a floor beside what the
  // layout holds: a least width set on the window's body would stand in
  // place of the one a form shown in the window asks for, and cut it.
  void keep_room_for_title() {
    const int title = qt::title_room(windowTitle());
    const int sides = 8;  // a window manager's borders
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int most = s ? s->availableGeometry().width() - sides : 1024;
    int bars = tool_bar_width();  // (the buttons wrap_tools lays out in rows)
    if (QMenuBar* bar = qobject_cast<QMenuBar*>(menuWidget()))
      for (QAction* a : all_menus()) bars = std::max(bars, menu_entry_width(bar, a) + 2 * menu_bar_margin(bar));
    const int floor = std::max(std::min(title, 380), std::min(most, bars));
    if (title_room->sizeHint().width() == floor) return;
    title_room->changeSize(floor, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    centralWidget()->layout()->invalidate();
  }
  // The tool bar of the program's buttons (not a row of the menu bar), or
  // null before it is built.
  QToolBar* tool_bar() const {
    for (QToolBar* tb : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
      if (tb->objectName() != "menu_row" && tb->objectName() != "tool_row") return tb;
    return nullptr;
  }
  // The buttons of the tool bar in their order, over all its rows.
  QList<QAction*> all_tools() const {
    QList<QAction*> all;
    if (QToolBar* tb = tool_bar()) all = tb->actions();
    for (QToolBar* row : tool_rows) all += row->actions();
    return all;
  }
  // The room a tool bar's button takes (0 for one not shown).
  static int tool_width(QToolBar* bar, QAction* a) {
    QWidget* w = bar->widgetForAction(a);
    return a->isVisible() && w ? w->sizeHint().width() + bar->layout()->spacing() : 0;
  }
  // The ends of a tool bar's row: its handle and margins.
  static int tool_ends(QToolBar* bar) {
    return bar->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, bar) +
           2 * bar->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, bar) +
           2 * bar->style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, bar) + 12;
  }
  // The width the widest of the tool bar's buttons takes in a row of its own
  // (0 without a bar).
  int tool_bar_width() const {
    QToolBar* tb = tool_bar();
    if (!tb || tb->isHidden()) return 0;
    int widest = 0;
    for (QToolBar* bar : tool_bars())
      for (QAction* a : bar->actions()) widest = std::max(widest, tool_width(bar, a));
    return widest + tool_ends(tb);
  }
  // The tool bar and its rows past the first.
  std::vector<QToolBar*> tool_bars() const {
    std::vector<QToolBar*> out;
    if (QToolBar* tb = tool_bar()) out.push_back(tb);
    out.insert(out.end(), tool_rows.begin(), tool_rows.end());
    return out;
  }
  // The tool bar's buttons laid out in rows, as the menu bar's entries are
  // (wrap_menus): narrower than its buttons, the bar hid its last ones
  // behind a "more" button (the GL plotter's forty buttons once a pattern is
  // read). The rows past the first are tool bars of their own, below it.
  void wrap_tools() {
    QToolBar* first = tool_bar();
    if (!first) return;
    std::vector<std::pair<QAction*, int>> all;  // each button and its width
    for (QToolBar* bar : tool_bars())
      for (QAction* a : bar->actions()) all.emplace_back(a, tool_width(bar, a));
    const int room = width() - tool_ends(first);
    std::vector<std::size_t> row_of;
    std::size_t row = 0;
    int x = 0;
    for (const auto& [a, w] : all) {
      // (a separator does not begin a row)
      if (x > 0 && w > 0 && x + w > room && !a->isSeparator()) {
        ++row;
        x = 0;
      }
      x += w;
      row_of.push_back(row);
    }
    auto bar_of = [&](std::size_t r) { return r == 0 ? first : tool_rows[r - 1]; };
    bool same = true;
    for (std::size_t i = 0; i < all.size() && same; ++i)
      same = row_of[i] <= tool_rows.size() && bar_of(row_of[i])->actions().contains(all[i].first);
    if (!same) {
      while (tool_rows.size() < row) {
        addToolBarBreak();
        auto* bar = addToolBar("tools");
        bar->setObjectName("tool_row");
        bar->setIconSize(first->iconSize());
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->toggleViewAction()->setVisible(false);
        tool_rows.push_back(bar);
      }
      for (QToolBar* bar : tool_bars())
        for (QAction* a : bar->actions()) bar->removeAction(a);
      for (std::size_t i = 0; i < all.size(); ++i) bar_of(row_of[i])->addAction(all[i].first);
    }
    for (QToolBar* bar : tool_rows) bar->setVisible(!first->isHidden() && !bar->actions().isEmpty());
  }
  // The room a menu bar's entry takes (0 for one not shown), and the bar's
  // margin at either end.
  static int menu_entry_width(QMenuBar* bar, QAction* a) {
    if (!a->isVisible()) return 0;
    QStyleOptionMenuItem opt;
    opt.initFrom(bar);
    opt.menuItemType = a->isSeparator() ? QStyleOptionMenuItem::Separator : QStyleOptionMenuItem::Normal;
    opt.text = a->text();
    const QSize text = bar->fontMetrics().size(Qt::TextShowMnemonic, a->text());
    return bar->style()->sizeFromContents(QStyle::CT_MenuBarItem, &opt, text, bar).width();
  }
  static int menu_bar_margin(QMenuBar* bar) {
    return bar->style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar) +
           bar->style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, bar) + 2;
  }
  // The entries of the menu bar in their order, over all its rows.
  QList<QAction*> all_menus() const {
    QList<QAction*> all;
    if (QMenuBar* bar = qobject_cast<QMenuBar*>(menuWidget())) all = bar->actions();
    for (QMenuBar* row : menu_rows) all += row->actions();
    return all;
  }
  // The menu bar's entries laid out in rows: as many as the window's width
  // holds in the bar, the next ones in a row below it, and so on. A menu bar
  // wider than its window hid its last menus behind a "more" button, and in
  // a window narrower than the bar (the pattern plotter's eleven menus on a
  // screen 800 pixels wide, the GL plotter at its least size) the Tools and
  // Help menus were out of sight. The rows past the first are menu bars of
  // their own, each in a row of the tool-bar area above the tool bar.
  void wrap_menus() {
    QMenuBar* first = qobject_cast<QMenuBar*>(menuWidget());
    if (!first) return;
    const QList<QAction*> all = all_menus();
    const int spacing = first->style()->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, first);
    // (the rows below the first lose a few pixels to their tool bar's margins)
    const int margin = menu_bar_margin(first), room = width() - 12;
    std::vector<std::size_t> row_of;
    std::size_t row = 0;
    int x = 2 * margin, in_row = 0;
    for (QAction* a : all) {
      const int w = menu_entry_width(first, a);
      if (in_row > 0 && w > 0 && x + spacing + w > room) {
        ++row;
        x = 2 * margin;
        in_row = 0;
      }
      if (w > 0) x += (in_row++ > 0 ? spacing : 0) + w;
      row_of.push_back(row);
    }
    auto bar_of = [&](std::size_t r) { return r == 0 ? first : menu_rows[r - 1]; };
    bool same = true;
    for (qsizetype i = 0; i < all.size() && same; ++i)
      same = row_of[static_cast<std::size_t>(i)] <= menu_rows.size() &&
             bar_of(row_of[static_cast<std::size_t>(i)])->actions().contains(all[i]);
    if (same) return;
    while (menu_rows.size() < row) {
      auto* tools = new QToolBar("menus");
      tools->setObjectName("menu_row");
      tools->setMovable(false);
      tools->setFloatable(false);
      tools->toggleViewAction()->setVisible(false);
      tools->setContentsMargins(0, 0, 0, 0);
      tools->layout()->setContentsMargins(0, 0, 0, 0);
      auto* bar = new QMenuBar;
      bar->setNativeMenuBar(false);
      tools->addWidget(bar);
      // Each row of its own, in order, above the tool bar's row.
      QToolBar* before = tool_bar();
      if (before && toolBarArea(before) == Qt::TopToolBarArea) {
        insertToolBar(before, tools);
        insertToolBarBreak(before);
      } else {
        if (!menu_rows.empty()) addToolBarBreak();
        addToolBar(tools);
      }
      menu_rows.push_back(bar);
    }
    for (QMenuBar* bar : menu_rows)
      for (QAction* a : bar->actions()) bar->removeAction(a);
    for (QAction* a : first->actions()) first->removeAction(a);
    for (qsizetype i = 0; i < all.size(); ++i) bar_of(row_of[static_cast<std::size_t>(i)])->addAction(all[i]);
    for (QMenuBar* bar : menu_rows) {
      auto* tools = qobject_cast<QToolBar*>(bar->parentWidget());
      if (tools) tools->setVisible(!bar->actions().isEmpty());
    }
  }
  // Every entry back in the first row (before the menu is built anew).
  void unwrap_menus() {
    QMenuBar* first = qobject_cast<QMenuBar*>(menuWidget());
    if (!first) return;
    for (QMenuBar* bar : menu_rows)
      for (QAction* a : bar->actions()) {
        bar->removeAction(a);
        first->addAction(a);
      }
  }
  // The drawing area's least size: the window's own, and the height and
  // width of the running text lines of its drawing, which are placed in
  // pixels from the top and so do not follow the window's size. (A drawing
  // without such lines is not walked: a program drawing into its window
  // tells of a change after each shape.)
  void fit_drawing(const kit::window& w) {
    int width = w.min_width, height = w.min_height;
    int font = w.font;
    double lines = 0, widest = 0;
    bool any = false;
    if (w.drawing.text_lines)
      for (const kit::draw_op& o : w.drawing.ops) {
        if (o.kind == kit::op::font) font = o.arg;
        if (o.kind != kit::op::text_line) continue;
        const QFontMetricsF fm(qfont(font));
        lines += fm.lineSpacing();
        widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(w.drawing.texts[static_cast<size_t>(o.arg)])));
        any = true;
      }
    if (any) {
      width = std::max(width, static_cast<int>(std::ceil(widest)) + 4);
      height = std::max(height, static_cast<int>(std::ceil(lines)) + 2);
    }
    if (draw->minimumSize() != QSize(width, height)) draw->setMinimumSize(width, height);
    // The least size of the window's view, as far as the screen holds it
    // (with the window's frame, bars and borders).
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QSize chrome = isVisible() ? size() - area->size() : QSize(0, 100);
    const QSize room = s ? s->availableGeometry().size() - QSize(8, 40) - chrome : QSize(1 << 20, 1 << 20);
    const QSize view =
        QSize(w.view_min_width, w.view_min_height).boundedTo(room).expandedTo(QSize(scroll_side, scroll_side));
    if (area->minimumSize() != view) area->setMinimumSize(view);
  }
  int handle;
  canvas* draw;
  QScrollArea* area;
  QPlainTextEdit* text;
  QLineEdit* input;
  int scroll_side = 0;  // the least side of a view with room for its scroll bars (keep_room_to_scroll)
  QSpacerItem* title_room = nullptr;  // the least width of the window's title (keep_room_for_title)
  QString typed;
  bool have_line = false;
  QEventLoop* line_loop = nullptr;
  bool reading = false;              // a line is awaited (from the field's showing to the answer)
  bool close_while_reading = false;  // the close box pressed while a line was awaited
  bool may_close = false;
  // The menu bar as built: its outline, and the action of each entry in the
  // order of the program's menu (a separator's too).
  std::string menu_shape;
  std::vector<QPointer<QAction>> menu_actions;
  std::string toolbar_shape;  // the tool bar's buttons as built
  // The rows of the menu bar past the first (wrap_menus), each a bar in a
  // tool-bar row of its own above the tool bar.
  std::vector<QMenuBar*> menu_rows;
  std::vector<QToolBar*> tool_rows;  // the tool bar's rows past the first (wrap_tools)
  // Called when the window takes a new size (the status bar's parts follow it).
  std::function<void()> on_resized;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    if (e->oldSize().width() != e->size().width()) {
      wrap_menus();
      wrap_tools();
    }
    if (on_resized) on_resized();
    // A new size is an expose notice of the window, as a drawable's is, so
    // that a program that draws on its own bitmap of the window's size draws
    // it again (the first kit's programs take none).
    if (isVisible() && e->oldSize().isValid() && e->oldSize() != e->size()) post({msg_kind::expose, handle});
  }
  void closeEvent(QCloseEvent* e) override {
    if (may_close) {
      e->accept();
      return;
    }
    // The kit decides: the close procedure of the window is asked first.
    e->ignore();
    if (reading) {
      // The program waits for a typed line: the wait ends, and the kit runs
      // the close procedure as soon as it has the empty answer.
      close_while_reading = true;
      if (line_loop) line_loop->quit();
      return;
    }
    post({msg_kind::close, handle});
  }
};

// A dialog of the first kit. Escape and the close box ask its reject(); one
// shown without waiting (the one button that stops or continues a running
// computation) is never closed by them, since the program still counts on it
// being there: they press its Cancel item where it has one, else nothing.
class kit_dialog : public QDialog {
 public:
  using QDialog::QDialog;
  std::function<void()> instead_of_closing;  // set for a dialog shown without waiting

 protected:
  void reject() override {
    if (instead_of_closing) instead_of_closing();
    else QDialog::reject();
  }
};

// A common dialog (files, folders, colours, fonts) hands the focus back to
// the window that was active before it: Qt gives it to the dialog's parent,
// which is not that window where none was active as it opened (the main
// window then), and a child window the user worked in would fall behind.
class keep_active {
 public:
  keep_active() : was_(QApplication::activeWindow()) {}
  ~keep_active() {
    if (was_ && was_->isVisible() && QApplication::activeWindow() != was_) {
      was_->raise();
      was_->activateWindow();
    }
    gl_resume();
  }
  keep_active(const keep_active&) = delete;
  keep_active& operator=(const keep_active&) = delete;

 private:
  QPointer<QWidget> was_;
};

struct open_dialog {
  QDialog* dlg = nullptr;
  kit::dialog_request* req = nullptr;
  std::vector<QWidget*> widgets;  // one per item (may be null)
  std::map<int, QButtonGroup*> groups;
};

class qt_backend final : public kit::backend {
 public:
  qt_backend() {
    ensure_app();
    self = this;
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit([] { exiting = true; });
    }
  }
  ~qt_backend() override {
    self = nullptr;
    // At the process's end Qt's own state may be gone already: the windows
    // are left to the end of the process.
    if (exiting) return;
    for (auto& [h, w] : windows_) {
      w->may_close = true;
      delete w;
    }
    windows_.clear();
    self = nullptr;
  }
  std::string name() const override { return "qt"; }

  void screen_size(int& w, int& h) override {
    QRect g = QGuiApplication::primaryScreen()->availableGeometry();
    w = g.width();
    h = g.height();
  }
  void client_size(const kit::window& w, int& width, int& height) override {
    auto it = windows_.find(w.handle);
    if (it != windows_.end() && it->second->draw->isVisible()) {
      width = std::max(1, it->second->draw->width());
      height = std::max(1, it->second->draw->height());
      return;
    }
    int sw = 0, sh = 0;
    screen_size(sw, sh);
    width = std::max(1, static_cast<int>(w.width * sw));
    height = std::max(1, static_cast<int>(w.height * sh));
  }

  void window_created(kit::window& w) override {
    auto* q = new kit_window(w.handle);
    windows_[w.handle] = q;
    q->setWindowTitle(QString::fromStdString(w.title));
    q->keep_room_for_title();
    if (QIcon icon = picture_icon(w.icon); !icon.isNull()) q->setWindowIcon(icon);
    if (w.font) q->text->setFont(qfont(w.font));
    else q->text->setFont(QFont(QString::fromStdString(kit::installed_face("Courier New")), 9));
    int sw = 0, sh = 0;
    screen_size(sw, sh);
    const QRect g = QGuiApplication::primaryScreen()->availableGeometry();
    // Qt places a new window by its inside (it knows no frame yet) and asks
    // the window manager to keep the inside there, so that the manager puts
    // its title bar above that place: a window placed near the screen's top
    // (the periodic table, at 1 % of the screen) had its title bar above
    // the screen, where it could be neither seen nor dragged. The inside
    // keeps a title bar's height below the screen's top.
    q->move(g.x() + static_cast<int>(w.left * sw), std::max(g.y() + title_bar, g.y() + static_cast<int>(w.top * sh)));
    if (w.text_window) q->show_text();
    q->fit_drawing(w);
    build_menu(w);
    build_status(w);
    build_toolbar(w);
    q->keep_room_for_title();  // now with the bars' widths
    q->wrap_menus();
    q->wrap_tools();
    // Time and date fields of the status bar follow the clock.
    auto* clock = new QTimer(q);
    QObject::connect(clock, &QTimer::timeout, q, [this, h = w.handle] {
      if (kit::window* kw = kit::find(h)) build_status(*kw);
    });
    clock->start(30000);
    // The parts' shares of the bar are shares of the window's width: a new
    // width gives them new widths at once (not at the clock's next turn,
    // with the texts of the old widths drawn over one another meanwhile).
    q->on_resized = [this, h = w.handle] {
      if (kit::window* kw = kit::find(h)) build_status(*kw);
    };
    if (w.width > 0 && w.height > 0) {
      q->resize(static_cast<int>(w.width * sw), static_cast<int>(w.height * sh));
      q->show();
      QCoreApplication::processEvents();
      open_large_enough(q, g);
    }
    QCoreApplication::processEvents();
  }
  // A window whose share of the screen leaves its drawing less room than
  // the drawing's least size is made as much larger as the screen allows,
  // and a window passing the screen's edges is moved back onto it: on a screen of 800 x 600 the periodic
  // table's share (480 x 270) showed a third of the table behind scroll
  // bars, though the screen had room for the whole of it.
  static void open_large_enough(kit_window* q, const QRect& room) {
    if (!q->area->isVisible() || q->area->widget() != q->draw) return;
    const QSize need = q->draw->minimumSize(), has = q->area->viewport()->size();
    const int sides = 8, frame = 40;  // a window manager's borders and title bar
    const QSize most = room.size() - QSize(sides, frame);
    const QSize to(std::min(most.width(), q->width() + std::max(0, need.width() - has.width())),
                   std::min(most.height(), q->height() + std::max(0, need.height() - has.height())));
    if (to.width() > q->width() || to.height() > q->height()) q->resize(to.expandedTo(q->size()));
    // (moved also where the least size of the view made the window larger
    // than its share)
    const int left = std::max(room.left(), std::min(q->x(), room.right() + 1 - sides - q->width()));
    const int top = std::max(room.top() + title_bar, std::min(q->y(), room.bottom() + 1 - frame - q->height()));
    if (left != q->x() || top != q->y()) q->move(left, top);
    QCoreApplication::processEvents();
  }
  void window_destroyed(int handle) override {
    auto it = windows_.find(handle);
    if (it == windows_.end()) return;
    it->second->may_close = true;
    if (it->second->line_loop) it->second->line_loop->quit();
    it->second->close();
    it->second->deleteLater();
    windows_.erase(it);
    QCoreApplication::processEvents();
  }
  void window_changed(kit::window& w, change what) override {
    auto it = windows_.find(w.handle);
    if (it == windows_.end()) return;
    kit_window* q = it->second;
    switch (what) {
      case change::title:
        q->setWindowTitle(QString::fromStdString(w.title));
        q->keep_room_for_title();
        break;
      case change::lines:
        q->show_text();
        q->text->appendPlainText(QString::fromStdString(w.lines.back()));
        break;
      case change::show_text: {
        q->show_text();
        // One block a line, as appended lines make them (a newline after the
        // last made an empty line at the end).
        QStringList all;
        all.reserve(static_cast<qsizetype>(w.lines.size()));
        for (const auto& l : w.lines) all.push_back(QString::fromStdString(l));
        q->text->setPlainText(all.join(QChar('\n')));
        break;
      }
      case change::drawing:
        q->fit_drawing(w);
        q->draw->update();
        break;
      case change::status: build_status(w); break;
      case change::menu:
        build_menu(w);
        build_toolbar(w);  // the buttons take their hints from the menu
        q->keep_room_for_title();
        q->wrap_menus();
        q->wrap_tools();
        break;
      case change::toolbar:
        build_toolbar(w);
        q->keep_room_for_title();
        q->wrap_tools();
        break;
      case change::foreground:
        q->raise();
        q->activateWindow();
        break;
      case change::cursor:
        q->setCursor(w.cursor == 32515 ? Qt::CrossCursor : w.cursor == 32514 ? Qt::WaitCursor : Qt::ArrowCursor);
        break;
    }
    // The program computes in this thread: what it wrote shows at once, but
    // the window repaints at most every 20 ms, so that many lines cost little.
    if (!repaint_clock_.isValid() || repaint_clock_.elapsed() >= 20) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      repaint_clock_.restart();
    }
  }

  // The widest text line a message box shows whole: Qt's box is at most as
  // wide as the screen, less 480 pixels, and 1000 (a screen up to 1024
  // pixels wide its whole width), the icon and the margins taken from that.
  static int box_text_room(QWidget* owner) {
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const int width = screen ? screen->availableGeometry().width() : 1024;
    return (width <= 1024 ? width : std::min(width - 480, 1000)) - 120;
  }
  // A box's text with a line break allowed inside each word wider than the
  // box can show (a file named with its folders): after each folder
  // separator, and where a part between them is still too wide, before the
  // letter that would pass the width. Qt breaks a box's lines only between
  // words and after a '/', never after a '\' nor inside a name, and cut
  // such a word at the box's right edge, the file's name with it. Texts
  // without such words are kept as they are, and so are their boxes.
  static QString breakable_long_words(const QString& text, const QFontMetrics& fm, int room) {
    const QChar may_break(0x200B);  // zero width space: a break, no mark
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
      if (text[i].isSpace()) {
        out += text[i++];
        continue;
      }
      qsizetype j = i;
      while (j < text.size() && !text[j].isSpace()) ++j;
      const QString word = text.mid(i, j - i);
      i = j;
      if (fm.horizontalAdvance(word) <= room) {
        out += word;
        continue;
      }
      QString run;
      for (QChar c : word) {
        if (!run.isEmpty() && fm.horizontalAdvance(run + c) > room) {
          out += may_break;
          run.clear();
        }
        out += c;
        run += c;
        if (c == '/' || c == '\\') {
          out += may_break;
          run.clear();
        }
      }
    }
    return out;
  }

  int message_box(const std::string& text, const std::string& caption, int style) override {
    // The box belongs to the window it comes from (dialog_owner), the dialog
    // the user works in rather than the main window under it: transient for
    // that dialog, it opens over it and a window manager keeps it above it
    // (a click on the dialog would otherwise raise the dialog over the box
    // that blocks it). The dialog may go while the box waits (closed by the
    // program): the box goes with it, and counts as left unanswered.
    QPointer<QMessageBox> guard = new QMessageBox(dialog_owner());
    QMessageBox& box = *guard;
    box.setWindowTitle(QString::fromStdString(caption));
    // The programs break the lines of a box with CR, as the first system's
    // boxes do; Qt breaks plain text only at LF, so a CR (or CR LF) becomes LF
    // (the lines ran together: "...file.Error reading line 1...").
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\r') lines += text[i];
      else if (i + 1 >= text.size() || text[i + 1] != '\n') lines += '\n';
    }
    box.setText(breakable_long_words(QString::fromStdString(lines), box.fontMetrics(), box_text_room(dialog_owner())));
    // A box at least as wide as its title with the frame's buttons beside
    // it, so that the window manager does not cut the title. Only a text
    // narrower than that is widened: a minimum width on a longer text would
    // stand for the text's own and the box would cut its lines.
    if (auto* label = box.findChild<QLabel*>("qt_msgbox_label"); label && !caption.empty()) {
      const int title = qt::title_room(box.windowTitle());
      if (label->sizeHint().width() < title) label->setMinimumWidth(std::min(title, 900));
    }
    const int icon = style & 0xF0;
    box.setIcon(icon == 16 ? QMessageBox::Critical : icon == 32 ? QMessageBox::Question
                : icon == 48 ? QMessageBox::Warning : icon == 64 ? QMessageBox::Information : QMessageBox::NoIcon);
    std::map<int, QAbstractButton*> buttons;
    std::vector<QPushButton*> in_order;
    auto add = [&](int code, QMessageBox::StandardButton b) {
      QPushButton* p = box.addButton(b);
      buttons[code] = p;
      in_order.push_back(p);
    };
    switch (style & 15) {
      case 1: add(1, QMessageBox::Ok); add(2, QMessageBox::Cancel); break;
      case 3: add(6, QMessageBox::Yes); add(7, QMessageBox::No); add(2, QMessageBox::Cancel); break;
      case 4: add(6, QMessageBox::Yes); add(7, QMessageBox::No); break;
      default: add(1, QMessageBox::Ok); break;
    }
    // The button Enter presses: the first, or the second or third where the
    // style says so (256, 512: "No preselected" in a question whether to end).
    const std::size_t preselected = static_cast<std::size_t>((style >> 8) & 3);
    box.setDefaultButton(in_order[preselected < in_order.size() ? preselected : 0]);
    qt::run_message_box_probe(&box);
    screenshots_of(box);
    // At the script's quit (before the program's loop has taken it, as when
    // a program asks for its input file first), the box is answered Yes (OK
    // where it has no Yes); after it, the kit answers so where the script
    // says nothing more.
    const bool quitting = quit_at_head();
    int scripted = quitting ? -1 : kit::answer_message_box(style, "message_box " + kit::quote_text(caption));
    if (scripted < 0 && quitting)
      scripted = (style & 15) == 3 || (style & 15) == 4 ? 6 : 1;
    if (scripted >= 0) QTimer::singleShot(0, &box, [&, scripted] { buttons[scripted]->click(); });
    box.exec();
    gl_resume();
    int code = (style & 15) == 4 ? 7 : (style & 15) == 0 ? 1 : 2;
    if (!guard) return code;
    for (auto& [c, b] : buttons)
      if (guard->clickedButton() == b) code = c;
    delete guard.data();
    return code;
  }

  int dialog(kit::dialog_request& req) override {
    auto* d = new kit_dialog(parent_widget(req.parent));
    d->setWindowTitle(QString::fromStdString(req.title));
    open_dialog& od = dialogs_[req.handle];
    od.dlg = d;
    od.req = &req;
    build_dialog(od);
    place_dialog(d, req);
    if (req.modeless) {
      d->instead_of_closing = [this, h = req.handle] {
        auto it = dialogs_.find(h);
        if (it == dialogs_.end()) return;
        const auto& items = *it->second.req->items;
        for (size_t k = 0; k < items.size(); ++k)
          if (items[k].kind == kit::k_cancel) {
            pressed(h, static_cast<int>(k) + 1);
            return;
          }
      };
      d->setModal(false);
      d->show();
      QCoreApplication::processEvents();
      run_dialog_probe(d);
      return 0;
    }
    // Beside an open modeless dialog, a modal one blocks only its own
    // parent windows: the modeless dialog's buttons stay live (a press ends
    // the wait, see pressed()).
    if (!kit::kit().modeless.empty()) d->setWindowModality(Qt::WindowModal);
    QTimer::singleShot(0, d, [this, h = req.handle] {
      auto it = dialogs_.find(h);
      if (it == dialogs_.end()) return;
      if (const int probed = run_dialog_probe(it->second.dlg); probed > 0) {
        it->second.dlg->done(probed);
        return;
      }
      read_widgets(it->second);
      if (quit_at_head()) {
        // The session ends: the dialog is closed as a user leaving it would.
        if (const int item = leaving_item(*it->second.req->items))
          if (const int code = kit::press_item(h, *it->second.req->items, item)) it->second.dlg->done(code);
        return;
      }
      const int code = kit::answer_dialog(*it->second.req, [this, h] { sync_widgets(dialogs_[h]); });
      if (code >= 0) it->second.dlg->done(code);
    });
    modal_running_.push_back(d);
    const int code = d->exec();
    modal_running_.pop_back();
    gl_resume();
    read_widgets(od);
    dialogs_.erase(req.handle);
    d->deleteLater();
    // A dialog closed by its window's close box counts as Cancel.
    return code == 0 ? 2 : code;
  }
  void dialog_closed(int handle) override {
    auto it = dialogs_.find(handle);
    if (it == dialogs_.end()) return;
    if (auto* k = dynamic_cast<kit_dialog*>(it->second.dlg)) k->instead_of_closing = nullptr;
    it->second.dlg->close();
    it->second.dlg->deleteLater();
    dialogs_.erase(it);
  }
  void dialog_items_changed(int handle) override {
    auto it = dialogs_.find(handle);
    if (it != dialogs_.end()) sync_widgets(it->second);
  }

  // The columns after the name in the chooser's list (size, type, date) as
  // wide as what they show once a folder is read, the dialog widened by as
  // much as the screen allows: at their default widths the type and the
  // date were cut short ("pla...ent", "2 Jan 2...2:21:09").
  static void fit_file_columns(QFileDialog& fd) {
    auto* view = fd.findChild<QTreeView*>("treeView");
    auto* model = fd.findChild<QFileSystemModel*>();
    if (!view || !model) return;
    QPointer<QFileDialog> dialog(&fd);
    QPointer<QTreeView> list(view);
    auto fit = [dialog, list] {
      if (!dialog || !list) return;
      QHeaderView* head = list->header();
      for (int c = 1; c < head->count(); ++c) {
        if (head->isSectionHidden(c)) continue;
        const int had = head->sectionSize(c);
        list->resizeColumnToContents(c);
        if (head->sectionSize(c) < had) head->resizeSection(c, had);  // never narrower
      }
      // The dialog as much wider as the columns pass the list's width.
      const int over = head->length() - list->viewport()->width();
      const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
      const int room = screen ? screen->availableGeometry().width() - 16 : dialog->width();
      if (over > 0 && dialog->width() < room) {
        dialog->resize(std::min(dialog->width() + over, room), dialog->height());
        platform::qt::place_over(dialog, dialog->parentWidget());  // (its right edge kept on the screen)
      }
    };
    // Once the folder is read and the dialog laid out on the screen.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &fd, [&fd, fit] { QTimer::singleShot(0, &fd, fit); });
  }

  bool file_dialog(kit::file_request& req) override {
    const keep_active focus;
    // The dialog belongs to the window it is opened from (dialog_owner), as
    // a message box does: transient for the dialog the user works in, it
    // opens over that dialog and a window manager keeps it above it. That
    // window may go while the chooser waits (closed by the program): the
    // chooser goes with it, and counts as cancelled.
    QPointer<one_file_dialog> guard =
        new one_file_dialog(dialog_owner(), QString::fromStdString(req.title), QString::fromStdString(req.directory));
    struct drop {
      QPointer<one_file_dialog>& dialog;
      ~drop() { delete dialog.data(); }
    } const dropped{guard};
    one_file_dialog& fd = *guard;
    fd.setOption(QFileDialog::DontUseNativeDialog, true);
    fd.setAcceptMode(req.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    fd.setFileMode(req.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The directory chooser: a file dialog that picks folders.
    const bool folders = req.filters.size() == 1 && req.filters[0].second == "<dir>";
    if (folders) {
      fd.setFileMode(QFileDialog::Directory);
      fd.setOption(QFileDialog::ShowDirsOnly, true);
      req.filters.clear();
    }
    QStringList filters;
    for (const auto& [desc, pat] : req.filters) {
      QString p = QString::fromStdString(pat).replace(";", " ");
      // Patterns are matched whatever the case of their extension.
      QStringList both;
      for (const QString& one : p.split(' ', Qt::SkipEmptyParts)) both << one.toLower() << one.toUpper();
      both.removeDuplicates();
      filters << QString::fromStdString(desc) + " (" + both.join(' ') + ")";
    }
    filters << "All files (*)";
    fd.setNameFilters(filters);
    if (!req.name.empty()) fd.selectFile(QString::fromStdString(req.name));
    fit_file_columns(fd);
    // Dragged to Qt's own least size the chooser kept a list of two names,
    // its scroll bar without room for its handle, and cut the chosen file
    // type: its least size keeps a list to choose from and the widest type
    // whole (within the screen).
    {
      int types = 0;
      if (auto* combo = fd.findChild<QComboBox*>("fileTypeCombo")) {
        const QFontMetrics fm(combo->font());
        for (const QString& f : filters) types = std::max(types, fm.horizontalAdvance(f));
        types += fd.minimumSizeHint().width() - combo->minimumSizeHint().width() + 40;
      }
      const QScreen* screen = fd.screen() ? fd.screen() : QGuiApplication::primaryScreen();
      const QSize room = screen ? screen->availableGeometry().size() - QSize(16, 48) : QSize(1264, 976);
      fd.setMinimumSize(QSize(std::max({fd.minimumSizeHint().width(), 480, types}), std::max(fd.minimumSizeHint().height(), 320))
                            .boundedTo(room));
    }
    // Centred by Qt over a window near the screen's top, the chooser, taller
    // than that window, had its title bar above the screen (morlinix's
    // first question on a screen of 800 x 600): it is placed as the kit's
    // dialogs are.
    platform::qt::place_over(&fd, fd.parentWidget());
    screenshots_of(fd);
    std::string scripted;
    bool have = false, cancel = false;
    if (!kit::kit().script.empty()) {
      const std::string w = kit::kit().script.head_word();
      if (w == "quit") {
        // The script ends the session here: the dialog is cancelled, the
        // quit kept for the program's message loop.
        have = cancel = true;
      } else if (w == "file" || w == "cancel") {
        const std::string line = kit::kit().script.pop();
        have = true;
        cancel = w == "cancel";
        if (!cancel) scripted = kit::rest_of_line(line, 1);
      }
    }
    if (have)
      QTimer::singleShot(0, &fd, [&] {
        if (cancel) {
          fd.reject();
        } else {
          // Accepted as named, also a file that does not exist: the program
          // reports what it cannot open, as it does in the headless run.
          fd.selectFile(QString::fromStdString(scripted));
          QMetaObject::invokeMethod(&fd, "done", Q_ARG(int, QDialog::Accepted));
        }
      });
    if (fd.exec() != QDialog::Accepted || !guard) return false;
    if (have && !cancel) {
      req.name = scripted;  // the file named, even where the dialog would refuse a missing one
      return true;
    }
    if (!fd.typed.isEmpty()) {
      req.name = fd.typed.toStdString();
      return true;
    }
    const QStringList sel = fd.selectedFiles();
    if (sel.isEmpty()) return false;
    req.name = sel.front().toStdString();
    return true;
  }

  std::string read_line(kit::window& w) override {
    auto it = windows_.find(w.handle);
    if (it == windows_.end()) return {};
    kit_window* q = it->second;
    q->show_text();
    const bool at_end = q->text->verticalScrollBar()->value() == q->text->verticalScrollBar()->maximum();
    q->input->show();
    q->input->setFocus();
    // The input line takes its height from the text above it: laid out now,
    // and the text kept at its end, so that the last line written stays in
    // sight above the input line rather than half under it.
    if (QLayout* lay = q->centralWidget()->layout()) lay->activate();
    if (at_end) q->text->verticalScrollBar()->setValue(q->text->verticalScrollBar()->maximum());
    q->have_line = false;
    q->close_while_reading = false;
    // Screenshots asked for before the line show the window as it waits.
    kit::take_screenshots(*this);
    if (kit::script_closes(w)) {
      q->input->hide();
      return {};
    }
    const bool scripted = !kit::kit().script.empty() && kit::kit().script.head_word() == "line";
    if (scripted) {
      const std::string l = kit::kit().script.pop();
      QTimer::singleShot(0, q, [q, t = l.size() > 5 ? l.substr(5) : std::string()] {
        q->input->setText(QString::fromStdString(t));
        emit q->input->returnPressed();
      });
    } else if (!kit::kit().script.empty() && kit::kit().script.head_word() != "screenshot") {
      throw kit::script_error("script: read_scroll_line " + std::to_string(w.handle) +
                              " expects a line, got: " + kit::kit().script.front());
    }
    q->reading = true;
    QPointer<kit_window> guard(q);
    while (guard && !q->have_line && !q->close_while_reading) {
      // The screenshots after a scripted line belong to what comes next.
      if (!scripted) kit::take_screenshots(*this);
      QEventLoop loop;
      q->line_loop = &loop;
      loop.exec();
      if (guard) q->line_loop = nullptr;
    }
    if (!guard) return {};
    q->reading = false;
    q->input->hide();
    if (!q->have_line) {
      q->close_while_reading = false;
      w.close_asked = true;
      return {};
    }
    return q->typed.toStdString();
  }

  kit::colour choose_colour(const std::string& title, kit::colour initial) override {
    if (!kit::kit().script.empty() && (kit::kit().script.head_word() == "colour" || kit::kit().script.head_word() == "cancel"))
      return kit::colour_answer(kit::kit().script.pop(), "choose_color " + kit::quote_text(title));
    const keep_active focus;
    // Over the window it is opened from, as the file dialog is, and gone
    // (cancelled) with that window.
    QPointer<QColorDialog> dlg =
        new QColorDialog(QColor(kit::red(initial), kit::green(initial), kit::blue(initial)), dialog_owner());
    dlg->setWindowTitle(QString::fromStdString(title));
    const bool ok = dlg->exec() == QDialog::Accepted && dlg;
    const QColor c = ok ? dlg->selectedColor() : QColor();
    delete dlg.data();
    return c.isValid() ? kit::rgb(c.red(), c.green(), c.blue()) : -1;
  }
  bool choose_font(const std::string& title, kit::font_spec& f) override {
    if (!kit::kit().script.empty() && (kit::kit().script.head_word() == "font" || kit::kit().script.head_word() == "cancel"))
      return kit::font_answer(kit::kit().script.pop(), "choose_font " + kit::quote_text(title), f);
    bool ok = false;
    const keep_active focus;
    // Over the window it is opened from, as the file dialog is, and gone
    // (cancelled) with that window.
    QPointer<QFontDialog> dlg =
        new QFontDialog(QFont(QString::fromStdString(kit::installed_face(f.face)), f.size), dialog_owner());
    if (!title.empty()) dlg->setWindowTitle(QString::fromStdString(title));
    ok = dlg->exec() == QDialog::Accepted && dlg;
    const QFont q = ok ? dlg->selectedFont() : QFont();
    delete dlg.data();
    if (!ok) return false;
    f.face = q.family().toStdString();
    f.size = q.pointSize();
    f.bold = q.bold();
    f.italic = q.italic();
    return true;
  }

  kit::message next_message(bool wait) override {
    const input_point here(input_depth_);
    for (;;) {
      QCoreApplication::processEvents();
      gl_resume();
      if (!queue_.empty()) {
        kit::message m = queue_.front();
        queue_.pop_front();
        return m;
      }
      // Messages of the resource dialogs go to the kit's own queue.
      if (!kit::kit().posted.empty()) return {};
      if (!kit::kit().script.empty()) {
        kit::message m = kit::script_message("the message loop", *this, wait);
        gl_resume();
        if (m.kind != msg_kind::none) return m;
      }
      if (!wait) return {};
      QEventLoop loop;
      wait_loop_ = &loop;
      loop.exec();
      wait_loop_ = nullptr;
    }
  }
  bool messages_waiting() const override { return !queue_.empty(); }
  // A modal window's own loop (a message box, a file chooser, a wait for a
  // line) is an event loop run by exec; the program's own code runs outside
  // any, between its calls.
  bool taking_input() const override { return input_depth_ > 0 || QThread::currentThread()->loopLevel() > 0; }
  void process_pending() override {
    const input_point here(input_depth_);
    QCoreApplication::processEvents();
    gl_resume();
  }
  void start_timer(int hundredths) override {
    if (!timer_) {
      timer_ = new QTimer;
      QObject::connect(timer_, &QTimer::timeout, [] { post({msg_kind::timer}); });
    }
    timer_->start(std::max(1, hundredths) * 10);
  }
  void stop_timer() override {
    if (timer_) timer_->stop();
  }
  std::string text_mark(const kit::window& w) override {
    kit_window* q = widget(w.handle);
    if (!q || q->text->isHidden()) return {};
    // Qt marks line ends with the paragraph separator.
    return q->text->textCursor().selectedText().replace(QChar(0x2029), '\n').toStdString();
  }
  void set_clipboard(const std::string& text) override { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); }
  void cancel_text_mark(const kit::window& w) override {
    kit_window* q = widget(w.handle);
    if (!q) return;
    QTextCursor c = q->text->textCursor();
    c.clearSelection();
    q->text->setTextCursor(c);
  }
  bool screenshot(int window, const std::string& file) override {
    QWidget* target = nullptr;
    if (window == kit::dialog_window) {
      // The modal window on top: a message box or a file dialog over the
      // program's dialogs, else the dialog shown last.
      if (QWidget* m = QApplication::activeModalWidget(); m && m->isVisible()) target = m;
      if (!target && !dialogs_.empty()) target = dialogs_.rbegin()->second.dlg;
      // The dialog shown last: the one on top when a dialog opens another.
      if (!target && qt::topmost_form()) target = qt::form_widget(qt::topmost_form());
      for (const auto& [id, f] : kit::forms())
        if (!target && f.shown && f.owner == 0) target = qt::form_widget(id);
    } else if (kit_window* w = widget(window)) {
      target = w;
    }
    if (!target) return false;
    QCoreApplication::processEvents();
    const bool ok = target->grab().save(QString::fromStdString(file), "PNG");
    kit::log("screenshot " + std::to_string(window) + " " + kit::quote_text(file) + (ok ? " saved" : " failed"));
    return ok;
  }

  void form_show(kit::form& f) override {
    QLayout* embed = nullptr;
    if (f.mode == 4)
      if (kit_window* w = widget(f.window ? f.window : kit::kit().main_window)) {
        w->area->hide();
        embed = w->centralWidget()->layout();
      }
    qt::form_show(f, parent_widget(0), embed);
  }
  void form_hide(int id) override {
    // The window's own drawing comes back when the form that filled it goes.
    const kit::form* f = kit::find_form(id);
    const int window = f && f->mode == 4 ? (f->window ? f->window : kit::kit().main_window) : 0;
    qt::form_hide(id);
    if (kit_window* w = window ? widget(window) : nullptr)
      if (w->text->isHidden()) w->area->show();
  }
  void form_update(kit::form& f, int field) override { qt::form_update(f, field); }
  void wake() override {
    if (wait_loop_) wait_loop_->quit();
  }
  bool gl_select(int form, int field, int w, int h) override { return qt::gl_select(form, field, w, h); }
  void gl_swap() override { qt::gl_swap(); }
  bool gl_save(const std::string& file) override { return qt::gl_save(file); }
  bool gl_size(int& w, int& h) override { return qt::gl_size(w, h); }
  bool gl_bands(const std::vector<int>& ends, const std::function<void(int, int, int)>& draw) override {
    return qt::gl_bands(ends, draw);
  }
  // Replays a drawing of w x h units over the printer's whole printable
  // area.
  static bool print_on(QPrinter& printer, const kit::drawable& d, int w, int h) {
    QPainter p;
    if (!p.begin(&printer)) return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    p.scale(static_cast<double>(page.width()) / w, static_cast<double>(page.height()) / h);
    replay(p, d, w, h, 0);
    return p.end();
  }
  bool save_image(const kit::drawable& d, int w, int h, const std::string& file) override {
    const bool bmp = file.size() > 4 && QString::fromStdString(file.substr(file.size() - 4)).toLower() == ".bmp";
    return render_image(d, w, h, file, bmp ? "BMP" : "PNG");
  }
  bool print_pdf(const kit::drawable& d, int w, int h, const std::string& file) override {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    printer.setPageSize(QPageSize(QSizeF(w, h), QPageSize::Point));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    return print_on(printer, d, w, h);
  }
  bool print_drawing(const kit::drawable& d, int w, int h) override {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(w > h ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintDialog dlg(&printer, parent_widget(0));
    if (dlg.exec() != QDialog::Accepted) return false;
    return print_on(printer, d, w, h);
  }
  bool print_text(const std::vector<std::string>& lines, bool portrait, int columns, const std::string& pdf) override {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    if (!pdf.empty()) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdf));
    } else {
      QPrintDialog dlg(&printer, parent_widget(0));
      if (dlg.exec() != QDialog::Accepted) return false;
    }
    QPainter p;
    if (!p.begin(&printer)) return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    QFont font(QString::fromStdString(kit::installed_face("Courier New")));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // The face's size that puts `columns` characters across the page.
    font.setPixelSize(100);
    const double per_char = QFontMetricsF(font, &printer).horizontalAdvance(QString(100, QChar('M'))) / 100.0;
    font.setPixelSize(std::max(1, static_cast<int>(100.0 * page.width() / (std::max(1, columns) * per_char))));
    p.setFont(font);
    const QFontMetrics fm(font, &printer);
    const int per_page = std::max(1, page.height() / fm.lineSpacing());
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0 && i % static_cast<size_t>(per_page) == 0) printer.newPage();
      const int row = static_cast<int>(i % static_cast<size_t>(per_page));
      p.drawText(0, row * fm.lineSpacing() + fm.ascent(), QString::fromStdString(lines[i]));
    }
    return p.end();
  }

  void push(kit::message m) {
    if (m.kind == msg_kind::mouse && m.id == 4096 && !queue_.empty() && queue_.back().kind == msg_kind::mouse &&
        queue_.back().id == 4096 && queue_.back().window == m.window) {
      queue_.back() = m;  // moves are coalesced
    } else {
      queue_.push_back(m);
    }
    if (wait_loop_) wait_loop_->quit();
  }
  kit_window* widget(int handle) {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second;
  }

 private:
  // The script's next line is its quit (screenshots before it taken).
  bool quit_at_head() {
    kit::take_screenshots(*this);
    return !kit::kit().script.empty() && kit::kit().script.head_word() == "quit";
  }
  // The item that leaves a dialog: its Cancel, else its No (a question
  // whether to go on: "Continue with the same PCR file?"), else its Enter
  // button, else its one push button; 0 when there is none to choose.
  static int leaving_item(const std::vector<kit::dialog_item>& items) {
    int no = 0, push = 0, pushes = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      const int item = static_cast<int>(k) + 1;
      if (items[k].kind == kit::k_cancel) return item;
      if (items[k].kind == kit::k_no && !no) no = item;
      if (items[k].kind == kit::k_push) push = item, ++pushes;
    }
    if (no) return no;
    if (const int item = kit::default_item(items)) return item;
    return pushes == 1 ? push : 0;
  }

  // Screenshot lines at the head of the script are taken with the box on
  // the screen, before the script's answer to it is read (they were taken
  // before it was shown, and found no window to save).
  void screenshots_of(QDialog& box) {
    if (kit::kit().script.empty() || kit::kit().script.head_word() != "screenshot") return;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QCoreApplication::processEvents();
    kit::take_screenshots(*this);
  }

  // The window a message box or a common dialog (files, folders, colours,
  // fonts) comes from, and so belongs to: the active window where it is one
  // of the program's dialogs or windows. Where none is active (the file
  // dialog a box follows has just closed, and the window under it has not
  // had the focus back yet), the dialog waiting innermost or the resource
  // dialog shown last in a window of its own; else the main window.
  QWidget* dialog_owner() {
    QWidget* a = QApplication::activeWindow();
    if (a && a->isVisible() && (qobject_cast<QDialog*>(a) || dynamic_cast<kit_window*>(a)) &&
        !qobject_cast<QMessageBox*>(a))
      return a;
    if (!a) {
      if (!modal_running_.empty() && modal_running_.back()->isVisible()) return modal_running_.back();
      if (const int f = qt::topmost_form())
        if (QWidget* w = qt::form_widget(f); w && w->isWindow() && w->isVisible()) return w;
    }
    return parent_widget(0);
  }

  QWidget* parent_widget(int handle) {
    if (kit_window* w = widget(handle)) return w;
    if (kit_window* w = widget(kit::kit().main_window)) return w;
    return nullptr;
  }

  // The menu bar of a window. A change of states, checks or help lines only
  // (the same items in the same order, as the programs' enabling rules make
  // them, one item at a time) is put on the actions in place; another menu
  // is built anew, the former menus deleted with their actions.
  void build_menu(kit::window& w) {
    kit_window* q = widget(w.handle);
    if (!q || w.menu.empty()) return;
    std::string shape;
    std::function<void(const std::vector<kit::menu_entry>&)> outline = [&](const std::vector<kit::menu_entry>& es) {
      for (const auto& e : es) {
        shape += (e.state & 2048) ? "-" : e.submenu.empty() ? "i" + std::to_string(e.id) + ":" + e.caption : "m" + e.caption;
        shape += '\n';
        if (!(e.state & 2048) && !e.submenu.empty()) {
          outline(e.submenu);
          shape += "}\n";
        }
      }
    };
    outline(w.menu);
    // The state of an item's action, or of a submenu's.
    auto put_state = [&w](QAction* a, const kit::menu_entry& e, bool top) {
      a->setEnabled((e.state & 3) == 0);
      if (!e.submenu.empty() || top) return;
      a->setStatusTip(QString::fromStdString(e.help));
      // A check box only on items that are checked or that the program checks.
      a->setCheckable((e.state & 8) || w.checkable_menu.count(e.id));
      a->setChecked(e.state & 8);
    };
    if (shape == q->menu_shape) {
      std::size_t k = 0;
      std::function<void(const std::vector<kit::menu_entry>&, bool)> update = [&](const std::vector<kit::menu_entry>& es,
                                                                                  bool top) {
        for (const auto& e : es) {
          QAction* a = k < q->menu_actions.size() ? q->menu_actions[k].data() : nullptr;
          ++k;
          if (e.state & 2048) continue;
          if (a && !(top && e.submenu.empty())) put_state(a, e, top);
          if (!e.submenu.empty()) update(e.submenu, false);
        }
      };
      update(w.menu, true);
      return;
    }
    q->unwrap_menus();
    for (QMenu* old : q->menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    q->menuBar()->clear();
    q->menu_actions.clear();
    q->menu_shape = shape;
    std::function<void(QMenu*, const std::vector<kit::menu_entry>&)> fill = [&](QMenu* m,
                                                                                 const std::vector<kit::menu_entry>& es) {
      for (const auto& e : es) {
        if (e.state & 2048) {
          q->menu_actions.emplace_back(m->addSeparator());
        } else if (!e.submenu.empty()) {
          QMenu* sub = m->addMenu(QString::fromStdString(e.caption));
          q->menu_actions.emplace_back(sub->menuAction());
          put_state(sub->menuAction(), e, false);
          fill(sub, e.submenu);
        } else {
          QAction* a = m->addAction(QString::fromStdString(e.caption));
          q->menu_actions.emplace_back(a);
          put_state(a, e, false);
          QObject::connect(a, &QAction::triggered, [h = w.handle, id = e.id] { post({msg_kind::command, h, id}); });
        }
      }
    };
    for (const auto& top : w.menu) {
      if (top.state & 2048) {
        q->menu_actions.emplace_back(nullptr);
      } else if (top.submenu.empty()) {
        QAction* a = q->menuBar()->addAction(QString::fromStdString(top.caption));
        q->menu_actions.emplace_back(a);
        QObject::connect(a, &QAction::triggered, [h = w.handle, id = top.id] { post({msg_kind::command, h, id}); });
      } else {
        QMenu* m = q->menuBar()->addMenu(QString::fromStdString(top.caption));
        q->menu_actions.emplace_back(m->menuAction());
        put_state(m->menuAction(), top, true);
        fill(m, top.submenu);
      }
    }
  }
  void build_status(kit::window& w) {
    kit_window* q = widget(w.handle);
    if (!q || w.status.empty()) return;
    QStatusBar* bar = q->statusBar();
    auto labels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    const bool message = !bar->currentMessage().isEmpty();
    // The parts are the bar's normal widgets, so that the hint of the menu
    // entry or tool-bar button under the pointer (its status tip) is shown
    // across the bar while it is highlighted, the parts again after it.
    while (labels.size() < static_cast<qsizetype>(w.status.size())) {
      auto* l = new QLabel;
      bar->addWidget(l, 1);
      labels.push_back(l);
    }
    std::vector<int> text_w(w.status.size());
    for (size_t i = 0; i < w.status.size(); ++i) {
      const auto& f = w.status[i];
      QString t = QString::fromStdString(f.text);
      if (f.kind >= 4 && f.kind <= 6) t = QTime::currentTime().toString("hh:mm");
      if (f.kind >= 7 && f.kind <= 11) t = QDate::currentDate().toString("dd/MM/yyyy");
      QLabel* l = labels[static_cast<qsizetype>(i)];
      l->setText(t);
      text_w[i] = l->fontMetrics().horizontalAdvance(t) + 2 * l->margin() + 8;
    }
    // Each field takes its share of the bar, and never less than its text;
    // where the shares and the longer texts together pass the bar's width
    // (a narrow window), the shares give way, so that the fields stay side
    // by side instead of being drawn over one another.
    const int room = q->width() - 24 - 8 * static_cast<int>(w.status.size());  // less the grip and the gaps
    double share = 0.9;
    auto widths = [&](double k, int& total) {
      std::vector<int> out(w.status.size());
      total = 0;
      for (size_t i = 0; i < w.status.size(); ++i) {
        out[i] = std::max(static_cast<int>(w.status[i].portion * q->width() * k), text_w[i]);
        total += out[i];
      }
      return out;
    };
    int total = 0;
    std::vector<int> min_w = widths(share, total);
    while (total > room && share > 0) {
      share = std::max(0.0, share - 0.05);
      min_w = widths(share, total);
    }
    // The texts alone still pass the bar's width (a window narrower than
    // they are): the widest fields give way first, down to a common width
    // at which all fit, so that the short ones stay whole and a longer one
    // is cut at its own edge rather than drawn under its neighbours.
    if (total > room && room > 0) {
      std::vector<int> sorted = min_w;
      std::sort(sorted.begin(), sorted.end());
      int cap = 0, below = 0;
      const int n = static_cast<int>(sorted.size());
      for (int i = 0; i < n; ++i) {
        cap = (room - below) / (n - i);
        if (cap <= sorted[static_cast<size_t>(i)]) break;
        below += sorted[static_cast<size_t>(i)];
      }
      cap = std::max(cap, 1);  // a least width of 0 would stand for the text's own
      for (int& m : min_w) m = std::min(m, cap);
    }
    keep_short_parts_whole(text_w, min_w);
    int floor_total = 24 + 8 * static_cast<int>(w.status.size());
    for (size_t i = 0; i < w.status.size(); ++i) floor_total += std::min(text_w[i], short_status_part);
    bar->setMinimumWidth(floor_total);
    for (size_t i = 0; i < w.status.size(); ++i) {
      QLabel* l = labels[static_cast<qsizetype>(i)];
      l->setMinimumWidth(min_w[i]);
      // While a hint has the bar the part stays hidden, as the bar itself
      // hides it (not hidden for good), so that it comes back with the others
      // when the hint goes; shown at once it would be drawn over the hint.
      if (message) {
        l->hide();
        l->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
      } else {
        l->setVisible(true);
      }
    }
    // A shorter layout: the fields after it are not shown.
    for (qsizetype i = static_cast<qsizetype>(w.status.size()); i < labels.size(); ++i) labels[i]->setVisible(false);
  }
  // The parts of a status bar give way to a narrow window only down to a
  // floor, so that the window dragged to its least size still shows them:
  // a part whose text is short (a date, a time, a name) keeps its whole
  // text, a longer one the width of a short one, and the bar the room for
  // them all (a least width the window keeps). Without it each drag gave
  // the parts less room, and the window went on down to parts a few pixels
  // wide that showed nothing.
  static constexpr int short_status_part = 120;  // pixels: a date, a time, an element's name
  static void keep_short_parts_whole(const std::vector<int>& text_w, std::vector<int>& min_w) {
    for (size_t i = 0; i < min_w.size() && i < text_w.size(); ++i)
      min_w[i] = std::max(min_w[i], std::min(text_w[i], short_status_part));
  }
  // The menu command entry of number id, nullptr when the menu has none.
  static const kit::menu_entry* menu_entry_of(const std::vector<kit::menu_entry>& menu, int id) {
    for (const auto& e : menu) {
      if (e.submenu.empty() && e.id == id) return &e;
      if (const kit::menu_entry* in = menu_entry_of(e.submenu, id)) return in;
    }
    return nullptr;
  }
  // A tool-bar button's hint in the status bar: that of the menu entry of
  // its command (none when the menu has no such entry).
  static void button_hint(QAction* a, const kit::window& w, int id) {
    const kit::menu_entry* e = menu_entry_of(w.menu, id);
    const QString hint = e ? QString::fromStdString(e->help) : QString();
    if (a->statusTip() != hint) a->setStatusTip(hint);
  }
  // The standard tool-bar pictures by their one-based index: 6 delete,
  // 8 open, 9 save, 10 print preview, 13 find, 15 print.
  static QIcon standard_icon(int picture) {
    QStyle* st = QApplication::style();
    switch (picture) {
      case 6: return st->standardIcon(QStyle::SP_DialogCloseButton);
      case 8: return st->standardIcon(QStyle::SP_DialogOpenButton);
      case 9: return st->standardIcon(QStyle::SP_DialogSaveButton);
      case 10: return st->standardIcon(QStyle::SP_FileDialogContentsView);
      case 13: return st->standardIcon(QStyle::SP_FileDialogInfoView);
      case 15: return QIcon::fromTheme("document-print", st->standardIcon(QStyle::SP_ComputerIcon));
      default: return {};
    }
  }
  // How many pixels a button's own picture has (none before the program
  // registers them): a picture given later builds the bar anew.
  static std::size_t picture_pixels(const kit::toolbar_button& b) {
    if (b.bitmap == "std") return 0;
    const kit::picture* p = kit::find_picture(kit::picture_handle(b.bitmap));
    return p ? p->pixels.size() : 0;
  }
  void build_toolbar(kit::window& w) {
    kit_window* q = widget(w.handle);
    if (!q) return;
    QToolBar* tb = q->tool_bar();
    // A bar emptied by the program goes away with its buttons.
    if (w.toolbar.empty()) {
      if (tb) {
        for (QToolBar* bar : q->tool_bars())
          for (QAction* a : bar->actions()) {
            bar->removeAction(a);
            if (a->parent() == tb) a->deleteLater();
          }
        tb->hide();
        q->wrap_tools();  // (the rows hidden)
        q->toolbar_shape.clear();
      }
      return;
    }
    if (!tb) {
      if (!q->menu_rows.empty()) q->addToolBarBreak();  // below the menu bar's rows
      tb = q->addToolBar("tools");
      tb->setIconSize(QSize(16, 16));
    }
    tb->show();
    // Buttons shown or hidden, enabled or greyed (the programs' toggles of
    // button groups, one button at a time) change the actions in place; a
    // bar of other buttons is built anew, the former actions deleted.
    std::string shape;
    for (const auto& b : w.toolbar)
      shape += std::to_string(b.style) + " " + std::to_string(b.id) + " " + b.bitmap + " " + std::to_string(b.picture) +
               " " + std::to_string(picture_pixels(b)) + " " + b.tooltip + "\n";
    const QList<QAction*> shown = q->all_tools();
    if (shape == q->toolbar_shape && shown.size() == static_cast<qsizetype>(w.toolbar.size())) {
      for (std::size_t k = 0; k < w.toolbar.size(); ++k) {
        const auto& b = w.toolbar[k];
        QAction* a = shown[static_cast<qsizetype>(k)];
        if (b.style != 1) {
          a->setEnabled(b.state & 4);
          button_hint(a, w, b.id);
        }
        a->setVisible(!(b.state & 8));
      }
      return;
    }
    for (QToolBar* bar : q->tool_bars())
      for (QAction* a : bar->actions()) {
        bar->removeAction(a);
        if (a->parent() == tb) a->deleteLater();
      }
    q->toolbar_shape = shape;
    for (const auto& b : w.toolbar) {
      if (b.style == 1) {
        tb->addSeparator()->setVisible(!(b.state & 8));
        continue;
      }
      QAction* a = tb->addAction(QString::fromStdString(b.tooltip.empty() ? std::to_string(b.id) : b.tooltip));
      const QIcon icon = b.bitmap == "std" ? standard_icon(b.picture) : picture_icon(kit::picture_handle(b.bitmap));
      if (!icon.isNull()) a->setIcon(icon);
      a->setToolTip(QString::fromStdString(b.tooltip));
      button_hint(a, w, b.id);
      a->setEnabled(b.state & 4);
      a->setVisible(!(b.state & 8));
      QObject::connect(a, &QAction::triggered, [h = w.handle, id = b.id] { post({msg_kind::command, h, id}); });
    }
  }


  void build_dialog(open_dialog& od) {
    std::vector<kit::dialog_item>& items = *od.req->items;
    QDialog* d = od.dlg;
    if (od.req->font) d->setFont(qfont(od.req->font));
    const QFontMetrics fm(d->font());
    bool placed = false;
    for (const auto& it : items)
      if (it.x != 0 || it.y != 0) placed = true;
    auto* column = placed ? nullptr : new QVBoxLayout(d);
    QHBoxLayout* buttons = placed ? nullptr : new QHBoxLayout;
    od.widgets.assign(items.size(), nullptr);
    int right = 0, bottom = 0;
    std::vector<QWidget*> unplaced, unplaced_buttons;
    for (size_t i = 0; i < items.size(); ++i) {
      kit::dialog_item& it = items[i];
      const int item = static_cast<int>(i) + 1;
      QWidget* wdg = nullptr;
      const QString cap = QString::fromStdString(it.caption);
      switch (it.kind) {
        case kit::k_static: {
          auto* l = new QLabel(cap.isEmpty() ? QString::fromStdString(it.text) : cap);
          if (it.bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
          }
          wdg = l;
          break;
        }
        case kit::k_real_edit:
          // A real field given a range and a step has up and down arrows.
          if (it.rstep > 0 && it.rmin < it.rmax) {
            auto* s = new qt::real_spin_box;
            s->set_steps(it.rstep, 10 * it.rstep, it.rmin, it.rmax,
                         std::max(0, static_cast<int>(std::ceil(-std::log10(it.rstep) - 1e-9))));
            s->edit()->setMaxLength(it.length > 0 ? it.length : 256);
            wdg = s;
            break;
          }
          [[fallthrough]];
        case kit::k_edit: {
          auto* e = new QLineEdit;
          e->setMaxLength(it.length > 0 ? it.length : 256);
          wdg = e;
          break;
        }
        case kit::k_int_edit: {
          auto* s = new qt::ranged_spin_box;
          s->set_step_range(it.imin, it.imax);
          s->setSingleStep(it.istep > 0 ? it.istep : 1);
          wdg = s;
          break;
        }
        case kit::k_check: wdg = new qt::check_box(cap); break;
        case kit::k_radio: {
          auto* r = new qt::radio_button(cap);
          QButtonGroup*& g = od.groups[it.group];
          if (!g) g = new QButtonGroup(d);
          g->addButton(r);
          wdg = r;
          break;
        }
        case kit::k_group: wdg = new QGroupBox(cap); break;
        case kit::k_list: {
          auto* l = new QListWidget;
          for (const auto& e : it.entries) l->addItem(QString::fromStdString(e));
          wdg = l;
          break;
        }
        case kit::k_combo: {
          auto* c = new QComboBox;
          c->setEditable(true);
          for (const auto& e : it.entries) c->addItem(QString::fromStdString(e));
          wdg = c;
          break;
        }
        case kit::k_scroll: {
          auto* s = new QScrollBar(Qt::Horizontal);
          if (it.imin < it.imax) s->setRange(it.imin, it.imax);
          s->setSingleStep(it.istep > 0 ? it.istep : 1);
          QObject::connect(s, &QScrollBar::valueChanged, d, [this, h = od.req->handle, item](int v) {
            auto f = dialogs_.find(h);
            if (f == dialogs_.end() || syncing_) return;
            auto& its = *f->second.req->items;
            its[static_cast<size_t>(item - 1)].ivalue = v;
            its[static_cast<size_t>(item - 1)].text = std::to_string(v);
            // The bar's own call-back (a value shown beside it follows the
            // bar); the kit presses only buttons.
            if (auto cb = its[static_cast<size_t>(item - 1)].callback) {
              read_widgets(f->second);
              cb(h, its, item);
              if (auto again = dialogs_.find(h); again != dialogs_.end()) sync_widgets(again->second);
            }
          });
          wdg = s;
          break;
        }
        default: {
          if (kit::closing_button(it.kind) || it.kind == kit::k_push) {
            auto* b = new QPushButton(cap.isEmpty() ? QString::fromStdString(kit::default_caption(it.kind)) : cap);
            // Enter presses the dialog's OK button and no other: none where it has none.
            b->setAutoDefault(false);
            b->setDefault(item == kit::default_item(items));
            QObject::connect(b, &QPushButton::clicked, d, [this, h = od.req->handle, item] { pressed(h, item); });
            wdg = b;
          }
          break;
        }
      }
      if (!wdg) continue;
      if (it.font) wdg->setFont(qfont(it.font));
      if (!it.tip.empty()) wdg->setToolTip(QString::fromStdString(it.tip));
      wdg->setProperty("kit_item", true);
      // Items are found by name ("item<k>") by tests that press and type on them.
      wdg->setObjectName(QString("item%1").arg(item));
      od.widgets[i] = wdg;
      const bool button = kit::closing_button(it.kind) || it.kind == kit::k_push;
      if (placed && it.x == 0 && it.y == 0) {
        // No place of its own among placed items: the kit's default places.
        size_unplaced(wdg, d, fm, it.w, it.h);
        (button ? unplaced_buttons : unplaced).push_back(wdg);
      } else if (placed) {
        place_widget(wdg, d, fm, it.x, it.y, it.w, it.h, it.kind == kit::k_group, right, bottom);
      } else if (kit::closing_button(it.kind) || it.kind == kit::k_push) {
        buttons->addWidget(wdg);
      } else {
        column->addWidget(wdg);
      }
    }
    // The dialog is at least as wide as its title needs, so that the
    // window manager's frame does not cut it ("Enter U,V,W instrumental
    // resolution parame..." over three short fields).
    const int title = qt::title_room(d->windowTitle());
    if (placed) {
      QPoint s = dialog_units(fm, od.req->w, od.req->h);
      place_defaults(d, unplaced, unplaced_buttons, s.x(), right, bottom);
      adopt_members(d);
      d->setFixedSize(fit_to_screen(d, QSize(std::max({s.x(), right + 8, title}), std::max(s.y(), bottom + 8))));
    } else {
      column->addLayout(buttons);
      const QMargins m = column->contentsMargins();
      column->addItem(new QSpacerItem(std::max(0, title - m.left() - m.right()), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    }
    sync_widgets(od);
  }

  void place_dialog(QDialog* d, const kit::dialog_request& req) {
    int sw = 0, sh = 0;
    screen_size(sw, sh);
    double x = req.x, y = req.y;
    if (kit::window* p = kit::find(req.parent)) {
      x = p->left;
      y = p->top;
    }
    // The whole dialog stays on the screen, with the room a window manager's
    // title bar and frame take: placed at its parent's corner, a tall
    // dialog reached past the screen's bottom and hid its buttons there, and
    // one placed near the right edge had the frame's right border and the
    // title bar's button cut (the frame's sides were not counted).
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = d->testAttribute(Qt::WA_Resized) ? d->size() : d->sizeHint();
    const int frame = 40, sides = 8;
    const int left =
        std::max(room.left(), std::min(static_cast<int>(x * sw), room.right() + 1 - sides - size.width()));
    const int top =
        std::max(room.top() + title_bar, std::min(static_cast<int>(y * sh), room.bottom() + 1 - frame - size.height()));
    d->move(left, top);
  }

  void pressed(int h, int item) {
    auto f = dialogs_.find(h);
    if (f == dialogs_.end()) return;
    open_dialog& od = f->second;
    read_widgets(od);
    if (od.req->modeless) {
      post({msg_kind::press, h, item});
      if (!modal_running_.empty()) modal_running_.back()->done(kit::dialog_interrupted);
      return;
    }
    const int code = kit::press_item(h, *od.req->items, item);
    auto again = dialogs_.find(h);
    if (again == dialogs_.end()) return;
    if (code) again->second.dlg->done(code);
    else sync_widgets(again->second);
  }

  void read_widgets(open_dialog& od) {
    auto& items = *od.req->items;
    for (size_t i = 0; i < items.size() && i < od.widgets.size(); ++i) {
      QWidget* w = od.widgets[i];
      kit::dialog_item& it = items[i];
      if (!w) continue;
      if (auto* r = dynamic_cast<qt::real_spin_box*>(w)) w = r->edit();
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        it.text = e->text().toStdString();
        if (it.kind == kit::k_real_edit) it.rvalue = std::atof(it.text.c_str());
      } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        it.ivalue = s->value();
        it.text = std::to_string(it.ivalue);
      } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
        it.state = c->isChecked() ? 1 : 0;
      } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
        it.state = r->isChecked() ? 1 : 0;
      } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        it.state = l->currentRow() + 1;
        if (l->currentItem()) it.text = l->currentItem()->text().toStdString();
      } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        it.text = cb->currentText().toStdString();
        it.state = cb->findText(cb->currentText()) + 1;
      } else if (auto* sb = qobject_cast<QScrollBar*>(w)) {
        it.ivalue = sb->value();
      }
    }
  }
  void sync_widgets(open_dialog& od) {
    syncing_ = true;
    auto& items = *od.req->items;
    for (size_t i = 0; i < items.size() && i < od.widgets.size(); ++i) {
      QWidget* w = od.widgets[i];
      const kit::dialog_item& it = items[i];
      if (!w) continue;
      if (auto* r = dynamic_cast<qt::real_spin_box*>(w)) w = r->edit();
      if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(QString::fromStdString(it.text));
      else if (auto* s = qobject_cast<QSpinBox*>(w)) s->setValue(it.ivalue);
      else if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(it.state != 0);
      else if (auto* r = qobject_cast<QRadioButton*>(w)) r->setChecked(it.state != 0);
      else if (auto* l = qobject_cast<QListWidget*>(w)) l->setCurrentRow(it.state - 1);
      else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        const int k = cb->findText(QString::fromStdString(it.text));
        if (k >= 0) cb->setCurrentIndex(k);
        cb->setEditText(QString::fromStdString(it.text));
      }
      else if (auto* sb = qobject_cast<QScrollBar*>(w)) sb->setValue(it.ivalue);
      else if (auto* lb = qobject_cast<QLabel*>(w); lb && it.kind == kit::k_static)
        lb->setText(QString::fromStdString(it.caption.empty() ? it.text : it.caption));
    }
    syncing_ = false;
  }

  std::map<int, kit_window*> windows_;
  std::map<int, open_dialog> dialogs_;
  std::vector<QDialog*> modal_running_;  // the modal dialogs waiting, innermost last
  std::deque<kit::message> queue_;
  QEventLoop* wait_loop_ = nullptr;
  // Calls of the program that take its input, as they nest.
  int input_depth_ = 0;
  struct input_point {
    explicit input_point(int& d) : depth(d) { ++depth; }
    ~input_point() { --depth; }
    input_point(const input_point&) = delete;
    input_point& operator=(const input_point&) = delete;
    int& depth;
  };
  QTimer* timer_ = nullptr;
  bool syncing_ = false;
  QElapsedTimer repaint_clock_;
};

void post(kit::message m) {
  if (self) self->push(m);
}

}  // namespace

double repaint_now_ms(int window) {
  if (!self) return -1;
  kit_window* w = self->widget(window);
  if (!w) return -1;
  w->draw->repaint();
  return w->draw->last_paint_ms;
}

}  // namespace platform::qt

namespace platform::kit {
std::unique_ptr<backend> make_qt_backend() { return std::make_unique<qt::qt_backend>(); }
}  // namespace platform::kit
