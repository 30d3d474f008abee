// Resource dialogs on Qt Widgets: every field of a form becomes a widget
// (tab controls a QTabWidget whose pages are built the same way, grids a
// QTableWidget, trees a QTreeWidget, track bars a QSlider, drawables an
// OpenGL widget). What the user does goes into the form's values through the
// kit's own rules (apply_value, apply_cell, focus_moved, form_pressed), so the
// messages are those of the script backend. The program's changes reach the
// widgets when control next returns to the event loop, so that filling a
// grid of many cells costs one refresh.
#include "platform/qt/qt_forms.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QResizeEvent>
#include <QPixmap>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QMouseEvent>
#include <QListWidget>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QKeyEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <QTreeWidget>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gl/gl_table.h"
#include "platform/qt/qt_layout.h"
#include "platform/qt/qt_replay.h"

namespace platform::qt {

namespace {

using key = std::pair<int, int>;  // form, field

// A drawable that OpenGL draws into outside paint events: the program makes
// it current, draws, and swaps; the widget keeps what was drawn.
class gl_area : public QOpenGLWidget {
 public:
  explicit gl_area(int form = 0) : form_(form) {
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setDepthBufferSize(24);
    setFormat(f);
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  }

 protected:
  // A drawable inside a window that asked for mouse moves or releases reports
  // the mouse to it in the drawable's pixels: the press at once (a drag
  // starts there), the moves while a button is held, the release.
  void mousePressEvent(QMouseEvent* e) override {
    send(e->button() == Qt::RightButton ? 2048 : 512, e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override { send(4096, e->position().toPoint()); }
  void mouseReleaseEvent(QMouseEvent* e) override { send(8192, e->position().toPoint()); }
  // A new size is an expose notice of the window, so that the program takes
  // the drawable's size again and redraws.
  void resizeGL(int, int) override {
    kit::form* f = kit::find_form(form_);
    const int handle = f ? kit::top_form(*f).window : 0;
    if (!handle) return;
    kit::message m;
    m.kind = kit::msg_kind::expose;
    m.window = handle;
    kit::post_message(m);
  }

 private:
  void send(int code, QPoint at) {
    kit::form* f = kit::find_form(form_);
    if (!f) return;
    const int handle = kit::top_form(*f).window;
    kit::window* w = handle ? kit::find(handle) : nullptr;
    // Only a window that asked for drags (moves or releases) hears its drawables.
    if (!w || (w->mouse_mask & (4096 | 8192)) == 0 || !kit::wants_mouse(*w, code)) return;
    kit::message m;
    m.kind = kit::msg_kind::mouse;
    m.window = handle;
    m.id = code;
    m.x = at.x();
    m.y = at.y();
    kit::post_message(m);
  }
  int form_;
};

// A picture field: its picture scaled to the field's size, again at each
// new size (a field made narrower by its window keeps the whole picture).
class picture_label : public QLabel {
 public:
  void show_picture(const QPixmap& p) {
    source_ = p;
    if (p.isNull()) setPixmap(QPixmap());
    else fit();
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    if (!source_.isNull() && e->size() != e->oldSize()) fit();
  }

 private:
  void fit() {
    // (its frame's inside: a picture as large as the field would make the
    // field ask for more room, in a layout again and again)
    const QSize room = width() > 1 ? contentsRect().size() : QSize(320, 240);
    setPixmap(source_.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  QPixmap source_;
};

// A placed form shown inside its window follows the window's size: its
// drawables take the room the window has beyond the form's own size, the
// fields under a drawable move down with its bottom edge and those as wide
// as a drawable widen with it. A window smaller than the form gives way in
// its views instead, each down to half its side: a window lower than the
// form in its 3-D views (the fields under them moving up), one narrower in
// its pictures (the fields right of them moving left). The viewer's form
// under a tool bar wrapped to four rows needed a vertical scroll bar on a
// screen 600 pixels high, its input line out of sight below the view, and
// the editor's main form, 961 pixels wide, a horizontal one on a screen 800
// pixels wide, its Information texts and buttons cut at the window's edge.
class follow_window : public QObject {
 public:
  explicit follow_window(QWidget* page) : QObject(page), page_(page), own_(page->minimumSize()) {
    for (QWidget* w : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) start_[w] = w->geometry();
    // Each kind of view gives the least of what its views can give.
    auto give = [](int side) { return std::max(0, side - std::max(least_side, side / 2)); };
    int low = -1, narrow = -1;
    for (const auto& [w, g] : start_) {
      if (qobject_cast<QOpenGLWidget*>(w)) {
        areas_.push_back(g);
        low = low < 0 ? give(g.height()) : std::min(low, give(g.height()));
      } else if (w->property("kit_picture").toBool()) {
        pictures_.push_back(g);
        narrow = narrow < 0 ? give(g.width()) : std::min(narrow, give(g.width()));
      }
    }
    lower_ = std::max(low, 0);
    narrower_ = std::max(narrow, 0);
    page->setMinimumSize(own_ - QSize(narrower_, lower_));
    page->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == page_ && e->type() == QEvent::Resize) arrange();
    return false;
  }

 private:
  static constexpr int least_side = 64;  // (a view's least side, as built)
  void arrange() {
    const QSize room = page_->size();
    const int dw = std::max(0, room.width() - own_.width());
    const int dh = std::max(-lower_, room.height() - own_.height());
    const int pw = std::max(-narrower_, std::min(0, room.width() - own_.width()));  // (pictures only give way)
    for (const auto& [w, g] : start_) {
      QRect n = g;
      if (qobject_cast<QOpenGLWidget*>(w)) {
        n.setSize(g.size() + QSize(dw, dh));
      } else if (w->property("kit_picture").toBool()) {
        n.setWidth(g.width() + pw);
      } else {
        for (const QRect& a : areas_)
          if (g.top() >= a.bottom()) {
            n.translate(0, dh);
            if (g.width() * 10 >= a.width() * 9) n.setWidth(g.width() + dw);
            break;
          }
        for (const QRect& a : pictures_)
          if (g.left() >= a.right()) {
            n.translate(pw, 0);
            break;
          }
      }
      if (n != w->geometry()) w->setGeometry(n);
    }
  }
  QWidget* page_;
  QSize own_;         // the form's own size, as laid out
  int lower_ = 0;     // the height its 3-D views may give up
  int narrower_ = 0;  // the width its pictures may give up
  std::map<QWidget*, QRect> start_;
  std::vector<QRect> areas_, pictures_;
};

// Enter in a form shown on its own or in a window: the kit's rule (its OK
// button, or Enter reported as button 1), never the first push button that
// a Qt dialog would otherwise press. The press waits for what Enter queued
// first (a grid cell's edit taken back), so that the program reads it.
class enter_key : public QObject {
 public:
  enter_key(QWidget* view, int form) : QObject(view), form_(form) { view->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return false;
    if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    QTimer::singleShot(0, [id = form_] {
      if (kit::form* f = kit::find_form(id); f && f->shown) kit::form_enter(*f);
    });
    return true;
  }

 private:
  int form_;
};

// Arrow keys on a radio button of a form: the next (Down, Right) or the
// previous (Up, Left) enabled radio button of its group in the order of the
// table, round at the ends, takes the focus and is chosen as a click chooses
// it. Without this, Qt moves the focus to the nearest button of any kind in
// that direction and chooses nothing (the buttons are not exclusive in Qt's
// sense: the kit keeps one on per group).
class radio_keys : public QObject {
 public:
  radio_keys(QWidget* button, int form, int field) : QObject(button), form_(form), field_(field) {
    button->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override;

 private:
  int form_, field_;
};

// The window of a form shown on its own. Escape and the close box are its
// Cancel button (2), and only that: the program hides or unloads the form
// when it takes the press, as it does after any other button; a form whose
// program reads on (one without a Cancel button) stays on the screen.
class form_dialog : public QDialog {
 public:
  form_dialog(QWidget* parent, int form) : QDialog(parent), form_(form) {}

 protected:
  void reject() override {
    if (kit::form* fo = kit::find_form(form_); fo && fo->shown) kit::form_pressed(*fo, 2);
  }

 private:
  int form_;
};

// A helper of gl_bands: a thread with a GL context of its own (made there,
// sharing the surface's display lists) drawing one band into a framebuffer
// of the surface's size, colour and depth in renderbuffers the surface's
// context copies from. Its off-screen surface is made on the GUI thread.
struct band_helper {
  std::unique_ptr<QOffscreenSurface> surface;
  std::thread thread;
  std::mutex mu;
  std::condition_variable cv;
  std::function<void()> job;  // given by the GUI thread, run here and cleared
  // The helper's own (used on its thread only, and by the GUI thread while the helper waits):
  std::unique_ptr<QOpenGLContext> context;
  QPointer<QOpenGLContext> share;  // null once that context is gone (another may then take its address)
  GLuint fbo = 0, colour = 0, depth = 0;
  int w = 0, h = 0;
  bool drawn = false;  // the last job drew its band

  void run() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mu);
      cv.wait(lock, [this] { return static_cast<bool>(job); });
      std::function<void()> j = job;
      lock.unlock();
      j();
      lock.lock();
      job = nullptr;
      cv.notify_all();
    }
  }
  void post(std::function<void()> j) {
    std::lock_guard<std::mutex> lock(mu);
    job = std::move(j);
    cv.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [this] { return !job; });
  }
  // On the helper's thread: its context current, sharing `with`, and a
  // framebuffer of w x h pixels bound.
  bool ready(QOpenGLContext* with, int width, int height) {
    if (!context || share.isNull() || share.data() != with) {
      if (context) context->doneCurrent();
      context.reset();
      fbo = colour = depth = 0;
      w = h = 0;
      auto c = std::make_unique<QOpenGLContext>();
      c->setFormat(with->format());
      c->setShareContext(with);
      if (!c->create()) return false;
      context = std::move(c);
      share = with;
    }
    if (!context->makeCurrent(surface.get())) return false;
    QOpenGLExtraFunctions* f = context->extraFunctions();
    if (w != width || h != height) {
      if (fbo) f->glDeleteFramebuffers(1, &fbo);
      if (colour) f->glDeleteRenderbuffers(1, &colour);
      if (depth) f->glDeleteRenderbuffers(1, &depth);
      f->glGenRenderbuffers(1, &colour);
      f->glBindRenderbuffer(GL_RENDERBUFFER, colour);
      f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
      f->glGenRenderbuffers(1, &depth);
      f->glBindRenderbuffer(GL_RENDERBUFFER, depth);
      f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
      f->glGenFramebuffers(1, &fbo);
      f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
      f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
      f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
      w = width, h = height;
      if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        w = h = 0;
        return false;
      }
      f->glClearStencil(0);
      f->glClear(GL_STENCIL_BUFFER_BIT);
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return true;
  }
};

struct registry {
  std::map<key, QWidget*> widgets;
  std::map<int, QPointer<QWidget>> shells;  // top forms: their dialog or embedded widget
  // The window that was active when a form's dialog was shown: it is active
  // again when the dialog goes while active (a progress box over a child
  // window hands the child its place back, not the main window).
  std::map<int, QPointer<QWidget>> came_from;
  std::set<key> dirty;
  bool flush_queued = false;
  bool syncing = false;
  // The GL target: a drawable's widget or an off-screen bitmap.
  QPointer<gl_area> gl_widget;
  std::unique_ptr<QOffscreenSurface> surface;
  std::unique_ptr<QOpenGLContext> context;
  std::unique_ptr<QOpenGLFramebufferObject> fbo;
  bool gl_bitmap = false;
  std::vector<std::unique_ptr<band_helper>> band_helpers;
};
// Left to the end of the process: Qt's own state may be gone before static
// destructors run.
registry& G() {
  static registry* r = new registry;
  return *r;
}

kit::form_field* lookup(int form, int field, kit::form** f = nullptr) {
  kit::form* fo = kit::find_form(form);
  if (f) *f = fo;
  return fo ? fo->field(field) : nullptr;
}

bool radio_keys::eventFilter(QObject*, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  if ((k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  int step = 0;
  switch (k->key()) {
    case Qt::Key_Down: case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: case Qt::Key_Left: step = -1; break;
    default: return false;
  }
  kit::form* f = nullptr;
  const kit::form_field* x = lookup(form_, field_, &f);
  if (!x || !f) return true;
  std::vector<int> ring;
  for (const auto& y : f->fields)
    if (y.kind == kit::f_radio && y.group == x->group && (y.state == kit::field_enabled || y.id == field_))
      ring.push_back(y.id);
  const auto at = std::find(ring.begin(), ring.end(), field_);
  if (ring.size() < 2 || at == ring.end()) return true;
  const long n = static_cast<long>(ring.size());
  const int to = ring[static_cast<size_t>(((at - ring.begin()) + step + n) % n)];
  auto w = G().widgets.find({form_, to});
  if (w == G().widgets.end() || !w->second->isVisible()) return true;
  auto* b = static_cast<QAbstractButton*>(w->second);
  b->setFocus(Qt::OtherFocusReason);
  b->click();
  return true;
}

// The decimals a real field is written with: those of its "(fW.D)" format,
// else those of its text, else 2.
int format_decimals(const kit::form_field& x) {
  const std::string& f = x.format;
  const std::size_t e = f.find_first_of("fF");
  if (e != std::string::npos) {
    const std::size_t dot = f.find('.', e);
    if (dot != std::string::npos && dot + 1 < f.size() && std::isdigit(static_cast<unsigned char>(f[dot + 1])))
      return std::atoi(f.c_str() + dot + 1);
  }
  const std::size_t dot = x.text.find('.');
  if (dot != std::string::npos) {
    std::size_t n = 0;
    while (dot + 1 + n < x.text.size() && std::isdigit(static_cast<unsigned char>(x.text[dot + 1 + n]))) ++n;
    return static_cast<int>(n);
  }
  return 2;
}

// The width W of a real field's "(fW.D)" format, 0 when it has none.
int format_width(const kit::form_field& x) {
  const std::string& f = x.format;
  const std::size_t e = f.find_first_of("fF");
  if (e == std::string::npos || e + 1 >= f.size() || !std::isdigit(static_cast<unsigned char>(f[e + 1]))) return 0;
  return std::atoi(f.c_str() + e + 1);
}

// An input field of a plain column dialog keeps room for the value it shows
// (and for the W characters of its format), a list for its widest entry
// beside its scroll bar: the layout gives their rows no less, so that the
// dialog at its least width cuts no value (trailing blanks show nothing and
// ask no room). Placed fields keep the size their resource gives them.
void keep_room_for_value(const kit::form_field& x, QWidget* w) {
  if (!w->property("kit_column_field").toBool()) return;
  auto shown = [](QString t) {
    while (t.endsWith(' ')) t.chop(1);
    return t;
  };
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    int widest = 0;
    for (int i = 0; i < l->count(); ++i)
      widest = std::max(widest, l->fontMetrics().horizontalAdvance(shown(l->item(i)->text())));
    const int need = widest + 2 * 3 + 2 * l->frameWidth() + l->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, l);
    l->setMinimumWidth(std::max(need, l->minimumSizeHint().width()));
    return;
  }
  auto* sp = dynamic_cast<real_spin_box*>(w);
  QLineEdit* e = sp ? sp->edit() : qobject_cast<QLineEdit*>(w);
  if (!e) return;
  QString room = shown(e->text());
  if (const int width = format_width(x); width > room.size()) room = QString(width, QChar('0'));
  int need = 0;
  if (sp) {
    need = sp->width_for(room);
  } else {
    // As the edit's own size hint counts: the text's margins, 2 pixels on
    // either side, the frame.
    const QMargins tm = e->textMargins(), cm = e->contentsMargins();
    const int text = e->fontMetrics().horizontalAdvance(room) + 4 + 1 + tm.left() + tm.right() + cm.left() + cm.right();
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    need = e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text, e->sizeHint().height()), e).width();
  }
  w->setMinimumWidth(std::max(need, w->minimumSizeHint().width()));
}

QColor qc(kit::colour c) { return QColor(kit::red(c), kit::green(c), kit::blue(c)); }


void user_changed(int form, int field) {
  if (G().syncing) return;
  kit::form* f = kit::find_form(form);
  if (f) kit::focus_moved(*f, field);
}

// The header of a grid fitted to one line of text: the style keeps a margin
// above and below a section's label, and at that height the label lost the
// foot of its letters ("y", "p", the underscores). Its label is given the
// section's whole height (the margins left and right kept): the text shows
// whole and the header keeps its height, the rows their room.
class fitted_header_style : public QProxyStyle {
 public:
  explicit fitted_header_style(QObject* owner) : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {
    setParent(owner);
  }
  void drawControl(ControlElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
    if (e == CE_HeaderLabel && w && qstyleoption_cast<const QStyleOptionHeader*>(o)) {
      // The label's place is the section less the margin on every side.
      QStyleOptionHeader label = *static_cast<const QStyleOptionHeader*>(o);
      const int m = pixelMetric(PM_HeaderMargin, o, w);
      label.rect.adjust(0, -m, 0, m);
      QProxyStyle::drawControl(e, &label, p, w);
      return;
    }
    QProxyStyle::drawControl(e, o, p, w);
  }
};

// A grid of few rows given little height (a row of parameters and their
// codes, 20 dialog units high) showed its header and scroll bar and no row
// at all: its header and rows are then made one line of text high, and when
// even so the scroll bar leaves no room for the rows it goes (the columns
// still scroll as the current cell moves, by the keys or a click).
void fit_rows(QTableWidget* t) {
  const int rows = t->rowCount();
  if (rows <= 0 || t->height() <= 0) return;
  QHeaderView* top = t->horizontalHeader();
  QHeaderView* side = t->verticalHeader();
  const int inside = t->height() - 2 * t->frameWidth();
  const int bar = t->horizontalScrollBar()->sizeHint().height();
  if (inside - bar - top->sizeHint().height() - rows * side->defaultSectionSize() >= 0) return;
  // The header and each row one line high (a little more where there is
  // room); the scroll bar kept when the lines still fit beside it.
  const int text = t->fontMetrics().height();
  // A grid whose rows would not all show even one line high (a list of
  // atoms) scrolls through them: its rows keep their height (a row one line
  // high cut the accents of capitals) and it keeps its scroll bar.
  if (inside - (text + 1) < rows * (text + 1)) return;
  const bool with_bar = (inside - bar) / (rows + 1) >= text + 2;
  const int room = inside - (with_bar ? bar : 0);
  // The header first (its labels' underscores showed cut at one line high),
  // the rows what it leaves.
  const int head = std::clamp(room - rows * (text + 1), text + 1, text + 4);
  const int line = std::clamp((room - head) / rows, text + 1, text + 4);
  top->setFixedHeight(head);
  if (!dynamic_cast<fitted_header_style*>(top->style())) top->setStyle(new fitted_header_style(top));
  side->setMinimumSectionSize(line);
  side->setDefaultSectionSize(line);
  for (int r = 0; r < rows; ++r) t->setRowHeight(r, line);
  if (!with_bar) t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Widths of columns that want `want` pixels, squeezed into `room`: each in
// proportion to what it wants and none below its `least`; where the least
// widths alone pass the room, those.
std::vector<int> squeezed(const std::vector<int>& want, const std::vector<int>& least, int room) {
  const size_t n = want.size();
  long total = 0;
  for (int w : want) total += w;
  if (total <= room) return want;
  std::vector<bool> held(n, false);
  double scale = 0;
  for (bool more = true; more;) {
    long fixed = 0, free = 0;
    for (size_t i = 0; i < n; ++i) {
      if (held[i]) fixed += least[i];
      else free += want[i];
    }
    if (free == 0) break;
    scale = static_cast<double>(room - fixed) / static_cast<double>(free);
    more = false;
    for (size_t i = 0; i < n; ++i)
      if (!held[i] && want[i] * scale < least[i]) held[i] = more = true;
  }
  std::vector<int> w(n);
  long used = 0;
  for (size_t i = 0; i < n; ++i) {
    w[i] = held[i] ? least[i] : std::max(least[i], static_cast<int>(want[i] * scale));
    used += w[i];
  }
  // The pixels that rounding down left go to the first columns that shrank.
  for (size_t i = 0; i < n && used < room; ++i)
    if (!held[i] && w[i] < want[i]) ++w[i], ++used;
  return w;
}

// The rows and columns of a grid fitted to its frame whenever it is given
// its size, its columns change, the program fills it or the user edits a
// cell. A column is as wide as its table gives it in characters of the
// grid's font (a digit's width: the cells hold numbers mostly) with the
// cell's margins, and never narrower than its header's label whole (nor, a
// check box column, than its box), nor than the widest value it holds, so
// that every value reads whole. Where the columns add up to more than the
// frame holds they shrink together, in proportion, to fit it, each kept as
// wide as its label and its values: a grid whose labels and values alone
// pass its frame scrolls sideways. A column its table gives no width has
// the header's default width (wider where a value needs it), and a grid of
// such columns is not squeezed. Once the user drags a column's edge the
// widths are the user's until the grid's columns change in number.
class grid_fitter : public QObject {
 public:
  explicit grid_fitter(QTableWidget* t) : QObject(t), t_(t) { t->installEventFilter(this); }
  // (The class has no meta-object of its own, so it is found by its C++ type.)
  static grid_fitter* of(QTableWidget* t) {
    for (QObject* o : t->children())
      if (auto* f = dynamic_cast<grid_fitter*>(o)) return f;
    return nullptr;
  }
  // The columns' widths in characters and kinds, from the grid's table.
  void set_columns(const std::vector<kit::grid_column>& columns) {
    std::vector<std::pair<int, int>> c;
    for (const auto& x : columns) c.emplace_back(x.width, x.kind);
    if (c.size() != columns_.size()) set_.clear();
    columns_ = std::move(c);
    fit_columns();
  }
  // A cell's text changed by the user: its column may need more room.
  void refit() { fit_columns(); }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == t_ && e->type() == QEvent::Resize) {
      fit_rows(t_);
      fit_columns();
    }
    return false;
  }

 private:
  // The width the columns have beside the row labels and a vertical scroll
  // bar the rows need.
  int room() const {
    int room = t_->width() - 2 * t_->frameWidth();
    QHeaderView* side = t_->verticalHeader();
    if (!side->isHidden()) room -= side->sizeHint().width();
    QHeaderView* top = t_->horizontalHeader();
    const int tall = t_->height() - 2 * t_->frameWidth() - (top->isHidden() ? 0 : top->sizeHint().height()) -
                     (t_->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                          ? 0
                          : t_->horizontalScrollBar()->sizeHint().height());
    const Qt::ScrollBarPolicy bar = t_->verticalScrollBarPolicy();
    if (bar == Qt::ScrollBarAlwaysOn || (bar == Qt::ScrollBarAsNeeded && side->length() > tall))
      room -= t_->verticalScrollBar()->sizeHint().width();
    return room;
  }
  void fit_columns() {
    const int n = t_->columnCount();
    if (n == 0 || n != static_cast<int>(columns_.size())) return;
    QHeaderView* top = t_->horizontalHeader();
    // A width that is no longer the one set here is the user's: kept, with all the others.
    if (static_cast<int>(set_.size()) == n)
      for (int c = 0; c < n; ++c)
        if (top->sectionSize(c) != set_[static_cast<size_t>(c)]) return;
    const QFontMetrics fm = t_->fontMetrics();
    QStyle* st = t_->style();
    const int margin = 2 * (st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t_) + 1) + 1;
    const int box = st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, t_) + margin;
    const int digit = fm.horizontalAdvance(QLatin1Char('0'));
    std::vector<int> want(static_cast<size_t>(n)), least(static_cast<size_t>(n));
    bool given = false;
    for (int c = 0; c < n; ++c) {
      const auto [chars, kind] = columns_[static_cast<size_t>(c)];
      const size_t i = static_cast<size_t>(c);
      // The widest text of the column's cells (a check box cell has none).
      int values = 0;
      if (kind != kit::c_check)
        for (int r = 0; r < t_->rowCount(); ++r)
          if (const QTableWidgetItem* it = t_->item(r, c); it && !it->text().isEmpty())
            values = std::max(values, cell_text_need(t_, it->text()));
      if (chars <= 0) {
        want[i] = least[i] = std::max(top->defaultSectionSize(), values);
        continue;
      }
      given = true;
      least[i] = std::max({top->sectionSizeHint(c), kind == kit::c_check ? box : 0, values});
      want[i] = std::max(least[i], chars * digit + margin);
    }
    // In a dialog laid out in one column, whose width follows the window,
    // the grid keeps room for every column at its least width (its label
    // and its values whole): dragged to its least size the window stops
    // there instead of hiding the columns after the first behind a
    // sideways scroll bar. A very wide grid is held at 900 pixels and
    // scrolls.
    if (given && t_->property("kit_column_field").toBool()) {
      int need = t_->width() - room();
      for (int w : least) need += w;
      need = std::min(need, 900);
      if (t_->minimumWidth() != need) t_->setMinimumWidth(need);
    }
    const std::vector<int> widths = given ? squeezed(want, least, room()) : want;
    set_.assign(static_cast<size_t>(n), 0);
    for (int c = 0; c < n; ++c) {
      if (top->sectionSize(c) != widths[static_cast<size_t>(c)]) t_->setColumnWidth(c, widths[static_cast<size_t>(c)]);
      set_[static_cast<size_t>(c)] = top->sectionSize(c);
    }
  }

  QTableWidget* t_;
  std::vector<std::pair<int, int>> columns_;  // characters, cell kind
  std::vector<int> set_;                      // the widths last set here (Qt's own bounds applied)
};

void fill_table(QTableWidget* t, kit::grid_model& g) {
  t->blockSignals(true);
  t->setColumnCount(g.ncols());
  t->setRowCount(g.rows);
  QStringList heads, rows;
  for (const auto& c : g.columns) heads << QString::fromStdString(c.label);
  for (const auto& r : g.row_labels) rows << QString::fromStdString(r);
  t->setHorizontalHeaderLabels(heads);
  t->setVerticalHeaderLabels(rows);
  // Rows that have no labels show no row header: blank labels made it a strip
  // a few pixels wide that looked squeezed.
  const bool labelled = std::any_of(g.row_labels.begin(), g.row_labels.end(), [](const std::string& r) {
    return r.find_first_not_of(' ') != std::string::npos;
  });
  t->verticalHeader()->setVisible(labelled);
  for (int r = 1; r <= g.rows; ++r)
    for (int c = 1; c <= g.ncols(); ++c) {
      const kit::grid_column& col = g.columns[static_cast<size_t>(c - 1)];
      kit::grid_cell& cell = *g.cell(c, r);
      const int st = cell.state >= 0 ? cell.state : col.state;
      QTableWidgetItem* it = t->item(r - 1, c - 1);
      if (!it) {
        it = new QTableWidgetItem;
        t->setItem(r - 1, c - 1, it);
      }
      Qt::ItemFlags fl = Qt::ItemIsSelectable;
      if (st != kit::field_disabled) fl |= Qt::ItemIsEnabled;
      if (col.kind == kit::c_check) {
        if (st == kit::field_enabled) fl |= Qt::ItemIsUserCheckable;
        it->setCheckState(cell.ivalue ? Qt::Checked : Qt::Unchecked);
      } else {
        if (st == kit::field_enabled) fl |= Qt::ItemIsEditable;
        it->setText(QString::fromStdString(cell.text));
      }
      // Only what differs is set: every change of an item (its flags even
      // when they stay the same) reloads the editor open on it, and a cell
      // the user was typing into when the program wrote another lost what
      // had been typed.
      if (it->flags() != fl) it->setFlags(fl);
      if (cell.fg >= 0 && it->foreground() != QBrush(qc(cell.fg))) it->setForeground(qc(cell.fg));
      if (cell.bg >= 0 && it->background() != QBrush(qc(cell.bg))) it->setBackground(qc(cell.bg));
    }
  fit_rows(t);
  if (grid_fitter* f = grid_fitter::of(t)) f->set_columns(g.columns);
  t->blockSignals(false);
  // A greyed grid shows no current cell: its first row would read as chosen
  // where the user can choose nothing.
  if (g.rows > 0 && g.ncols() > 0 && t->isEnabled()) {
    t->setCurrentCell(g.current_row - 1, g.current_col - 1);
  } else {
    t->setCurrentCell(-1, -1);
    t->clearSelection();
  }
}

void sync(kit::form& f, kit::form_field& x, QWidget* w) {
  G().syncing = true;
  w->setEnabled(x.state != kit::field_disabled);
  if (x.fg >= 0 || x.bg >= 0) {
    QPalette p = w->palette();
    if (x.fg >= 0) p.setColor(QPalette::WindowText, qc(x.fg)), p.setColor(QPalette::Text, qc(x.fg));
    if (x.bg >= 0) p.setColor(QPalette::Button, qc(x.bg)), p.setColor(QPalette::Base, qc(x.bg));
    w->setPalette(p);
    w->setAutoFillBackground(x.kind == kit::f_colour);
    if (x.kind == kit::f_colour && x.bg >= 0) w->setStyleSheet(QString("background-color: %1").arg(qc(x.bg).name()));
  }
  switch (x.kind) {
    // The text the program put stands over the resource's caption.
    case kit::f_static: static_cast<QLabel*>(w)->setText(QString::fromStdString(x.text.empty() ? x.caption : x.text)); break;
    case kit::f_string: case kit::f_real: {
      if (auto* sp = dynamic_cast<real_spin_box*>(w)) {
        sp->set_steps(x.rstep > 0 ? x.rstep : 1, x.rbig > 0 ? x.rbig : 10, x.rmin, x.rmax, format_decimals(x));
        sp->edit()->setText(QString::fromStdString(x.text));
        sp->setReadOnly(x.state == kit::field_read_only);
        keep_room_for_value(x, w);
        break;
      }
      auto* e = static_cast<QLineEdit*>(w);
      e->setText(QString::fromStdString(x.text));
      e->setReadOnly(x.state == kit::field_read_only);
      keep_room_for_value(x, w);
      break;
    }
    case kit::f_integer: {
      auto* s = static_cast<ranged_spin_box*>(w);
      s->set_step_range(x.imin, x.imax);
      s->setSingleStep(std::max(1, x.istep));
      s->setValue(x.ivalue);
      s->setReadOnly(x.state == kit::field_read_only);
      break;
    }
    case kit::f_check: static_cast<QCheckBox*>(w)->setChecked(x.ivalue != 0); break;
    case kit::f_radio: static_cast<QRadioButton*>(w)->setChecked(x.ivalue != 0); break;
    case kit::f_menu: {
      auto* c = static_cast<QComboBox*>(w);
      c->clear();
      for (const auto& e : x.entries) c->addItem(QString::fromStdString(e));
      c->setCurrentIndex(x.ivalue - 1);
      break;
    }
    case kit::f_list: {
      auto* l = static_cast<QListWidget*>(w);
      l->clear();
      for (const auto& e : x.entries) l->addItem(QString::fromStdString(e));
      l->setCurrentRow(x.ivalue - 1);
      keep_room_for_value(x, w);
      break;
    }
    case kit::f_track: {
      auto* s = static_cast<QSlider*>(w);
      if (x.imin < x.imax) s->setRange(x.imin, x.imax);
      s->setSingleStep(std::max(1, x.istep));
      s->setPageStep(std::max(1, x.ibig));
      s->setValue(x.ivalue);
      break;
    }
    case kit::f_progress: static_cast<QProgressBar*>(w)->setValue(x.ivalue); break;
    case kit::f_tab: {
      auto* t = static_cast<QTabWidget*>(w);
      for (int i = 0; i < t->count() && i < static_cast<int>(x.page_states.size()); ++i)
        t->setTabEnabled(i, x.page_states[static_cast<size_t>(i)] != 0);
      t->setCurrentIndex(x.tab - 1);
      break;
    }
    case kit::f_grid: if (x.grid) fill_table(static_cast<QTableWidget*>(w), *x.grid); break;
    case kit::f_tree: {
      auto* t = static_cast<QTreeWidget*>(w);
      t->clear();
      std::map<int, QTreeWidgetItem*> made;
      for (const auto& n : x.tree) {
        QTreeWidgetItem* parent = n.parent ? made[n.parent] : nullptr;
        auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(t);
        it->setText(0, QString::fromStdString(n.text));
        it->setData(0, Qt::UserRole, n.id);
        made[n.id] = it;
        if (n.id == x.selected) t->setCurrentItem(it);
      }
      t->expandAll();
      break;
    }
    case kit::f_group:
      static_cast<QGroupBox*>(w)->setTitle(QString::fromStdString(x.text.empty() ? x.caption : x.text));
      break;
    case kit::f_push:
      static_cast<QPushButton*>(w)->setText(QString::fromStdString(x.text.empty() ? x.caption : x.text));
      break;
    case kit::f_picture_button: {
      // The picture of the program's table, the caption as its tip; the
      // caption stands in for a picture the table does not have.
      auto* b = static_cast<QPushButton*>(w);
      const QIcon icon = x.picture.empty() ? QIcon() : picture_icon(kit::picture_handle(x.picture));
      b->setIcon(icon);
      b->setToolTip(QString::fromStdString(x.caption));
      b->setText(icon.isNull() ? QString::fromStdString(x.text.empty() ? x.caption : x.text) : QString());
      break;
    }
    case kit::f_picture: {
      auto* l = static_cast<picture_label*>(w);
      const QPixmap pic(QString::fromStdString(x.text));
      if (x.text.empty() || pic.isNull()) {
        l->show_picture(QPixmap());
        l->setText(QString::fromStdString(x.caption));
      } else {
        l->show_picture(pic);
      }
      break;
    }
    default: break;
  }
  (void)f;
  G().syncing = false;
}

QWidget* build(kit::form& f);

QWidget* make_field(kit::form& f, kit::form_field& x) {
  const int fid = f.id, id = x.id;
  const QString cap = QString::fromStdString(x.caption);
  switch (x.kind) {
    case kit::f_static: {
      // Across its rectangle as the resource places it (one line or wrapped).
      auto* l = new QLabel(cap);
      const Qt::Alignment across = x.align == kit::align_centre  ? Qt::AlignHCenter
                                   : x.align == kit::align_right ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
      l->setAlignment(across | Qt::AlignVCenter);
      return l;
    }
    case kit::f_group: return new QGroupBox(cap);
    case kit::f_string: case kit::f_real: {
      if (x.kind == kit::f_real && x.spinner) {
        auto* sp = new real_spin_box;
        QObject::connect(sp->edit(), &QLineEdit::textEdited, [fid, id](const QString& t) {
          if (kit::form_field* y = lookup(fid, id)) kit::apply_value(*y, t.toStdString());
        });
        // A step is a change inside the field, as a click in a track bar is.
        sp->stepped = [fid, id](const QString& t) {
          if (kit::form_field* y = lookup(fid, id)) kit::apply_value(*y, t.toStdString());
          user_changed(fid, id);
        };
        return sp;
      }
      auto* e = new QLineEdit;
      QObject::connect(e, &QLineEdit::textEdited, [fid, id](const QString& t) {
        if (kit::form_field* y = lookup(fid, id)) kit::apply_value(*y, t.toStdString());
      });
      return e;
    }
    case kit::f_integer: {
      auto* s = new ranged_spin_box;
      QObject::connect(s, &QSpinBox::valueChanged, [fid, id](int v) {
        if (G().syncing) return;
        if (kit::form_field* y = lookup(fid, id)) kit::apply_value(*y, std::to_string(v));
      });
      // A step is a change inside the field, as for the real spinner.
      s->stepped = [fid, id] { user_changed(fid, id); };
      return s;
    }
    case kit::f_check: {
      auto* c = new check_box(cap);
      QObject::connect(c, &QCheckBox::clicked, [fid, id](bool on) {
        if (kit::form_field* y = lookup(fid, id)) kit::apply_value(*y, on ? "1" : "0");
        user_changed(fid, id);
      });
      return c;
    }
    case kit::f_radio: {
      auto* r = new radio_button(cap);
      r->setAutoExclusive(false);  // the kit keeps one on per group
      new radio_keys(r, fid, id);
      QObject::connect(r, &QRadioButton::clicked, [fid, id] {
        kit::form* fo = nullptr;
        if (kit::form_field* y = lookup(fid, id, &fo)) {
          kit::set_radio(*fo, *y);
          form_update(*fo, 0);
        }
        user_changed(fid, id);
      });
      return r;
    }
    case kit::f_menu: {
      auto* c = new QComboBox;
      QObject::connect(c, &QComboBox::activated, [fid, id](int i) {
        if (kit::form_field* y = lookup(fid, id)) y->ivalue = i + 1;
        user_changed(fid, id);
      });
      return c;
    }
    case kit::f_list: {
      auto* l = new QListWidget;
      QObject::connect(l, &QListWidget::currentRowChanged, [fid, id](int i) {
        if (G().syncing) return;
        if (kit::form_field* y = lookup(fid, id)) y->ivalue = i + 1;
        user_changed(fid, id);
      });
      return l;
    }
    case kit::f_track: {
      auto* s = new QSlider(Qt::Horizontal);
      QObject::connect(s, &QSlider::valueChanged, [fid, id](int v) {
        if (G().syncing) return;
        if (kit::form_field* y = lookup(fid, id)) y->ivalue = v;
        user_changed(fid, id);
      });
      return s;
    }
    case kit::f_progress: return new QProgressBar;
    case kit::f_tab: {
      auto* t = new QTabWidget;
      for (int p : x.pages) {
        kit::form* page = kit::find_form(p);
        t->addTab(page ? build(*page) : new QWidget, QString::fromStdString(page ? page->title : std::to_string(p)));
      }
      QObject::connect(t, &QTabWidget::currentChanged, [fid, id](int i) {
        if (G().syncing) return;
        kit::form* fo = nullptr;
        if (kit::form_field* y = lookup(fid, id, &fo)) kit::tab_shown(*fo, *y, i + 1);
      });
      return t;
    }
    case kit::f_grid: {
      auto* t = new QTableWidget;
      t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
      new grid_fitter(t);
      QObject::connect(t, &QTableWidget::currentCellChanged, [fid, id](int r, int c, int, int) {
        if (G().syncing || r < 0 || c < 0) return;
        if (kit::form* fo = kit::find_form(fid)) kit::focus_moved(*fo, id, c + 1, r + 1);
      });
      QObject::connect(t, &QTableWidget::itemChanged, [fid, id](QTableWidgetItem* it) {
        if (G().syncing) return;
        kit::form* fo = nullptr;
        kit::form_field* y = lookup(fid, id, &fo);
        if (!y || !y->grid) return;
        const int c = it->column() + 1, r = it->row() + 1;
        const bool check = y->grid->columns[static_cast<size_t>(c - 1)].kind == kit::c_check;
        kit::apply_cell(*y->grid, c, r, check ? (it->checkState() == Qt::Checked ? "1" : "0") : it->text().toStdString());
        if (check) kit::focus_moved(*fo, id, c, r);  // a click inside the cell
        else if (grid_fitter* g = grid_fitter::of(it->tableWidget())) g->refit();
      });
      return t;
    }
    case kit::f_tree: {
      auto* t = new QTreeWidget;
      t->setHeaderHidden(true);
      QObject::connect(t, &QTreeWidget::currentItemChanged, [fid, id](QTreeWidgetItem* it, QTreeWidgetItem*) {
        if (G().syncing || !it) return;
        if (kit::form_field* y = lookup(fid, id)) y->selected = it->data(0, Qt::UserRole).toInt();
        user_changed(fid, id);
      });
      return t;
    }
    case kit::f_drawable: {
      // Without OpenGL on the display the drawable is an empty frame: the
      // program's GL calls find no surface. The offscreen platform is such a
      // display even when it makes GL contexts through an X server it finds
      // (DISPLAY set): its windows have no GL surface, so a GL widget there
      // has no framebuffer and its first flush crashes.
      static const bool have_gl = [] {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
        QOpenGLContext probe;
        return probe.create();
      }();
      if (!have_gl) {
        auto* blank = new QFrame;
        blank->setFrameShape(QFrame::StyledPanel);
        blank->setMinimumSize(64, 64);
        return blank;
      }
      auto* g = new gl_area(fid);
      g->setMinimumSize(64, 64);
      return g;
    }
    case kit::f_colour: return new QLabel;
    case kit::f_picture: {
      auto* l = new picture_label;
      l->setProperty("kit_picture", true);
      l->setAlignment(Qt::AlignCenter);
      l->setFrameShape(QFrame::StyledPanel);
      l->setMinimumSize(64, 64);
      return l;
    }
    case kit::f_push: case kit::f_picture_button: {
      auto* b = new QPushButton(cap);
      // Enter is the form's own (enter_key): no button presses itself on it.
      b->setAutoDefault(false);
      b->setDefault(kit::enter_button(kit::top_form(f)) == &x);
      QObject::connect(b, &QPushButton::clicked, [fid, id] {
        kit::form* fo = kit::find_form(fid);
        if (fo) kit::form_pressed(*fo, id);
      });
      return b;
    }
    default: return new QLabel(cap);
  }
}

// Input fields whose caption the kit draws beside them.
bool has_caption(const kit::form_field& x) {
  return !x.caption.empty() && (x.kind == kit::f_string || x.kind == kit::f_real || x.kind == kit::f_integer ||
                                x.kind == kit::f_menu || x.kind == kit::f_track);
}
bool stretches(const kit::form_field& x) {
  return x.kind == kit::f_grid || x.kind == kit::f_tab || x.kind == kit::f_drawable || x.kind == kit::f_picture;
}

namespace {
// The form being built to fill a window (0: none).
int filling_window = 0;
}  // namespace

QWidget* build(kit::form& f) {
  auto* page = new QWidget;
  const QFontMetrics fm(page->font());
  bool placed = false;
  for (const auto& x : f.fields)
    if (x.x != 0 || x.y != 0) placed = true;
  auto* column = placed ? nullptr : new QVBoxLayout(page);
  QVBoxLayout* into = column;  // a stacked dialog: the group box that takes the fields that follow it
  int right = 0, bottom = 0;
  std::vector<QWidget*> unplaced, unplaced_buttons;
  std::vector<std::pair<QWidget*, QString>> captions;
  for (auto& x : f.fields) {
    QWidget* w = make_field(f, x);
    G().widgets[{f.id, x.id}] = w;
    w->setObjectName(QString::number(x.id));
    w->setProperty("kit_item", true);
    if (!placed) {
      w->setProperty("kit_column_field", true);
      // Every page's title shown whole, none behind scroll arrows: the
      // dialog's least width has room for them all.
      if (auto* t = qobject_cast<QTabWidget*>(w)) {
        t->setUsesScrollButtons(false);
        t->setElideMode(Qt::ElideNone);
      }
      // A track bar keeps a groove its handle moves along, not only the
      // handle.
      if (auto* s = qobject_cast<QSlider*>(w)) s->setMinimumWidth(s->sizeHint().width());
    }
    const QString cap = has_caption(x) ? QString::fromStdString(x.caption) : QString();
    if (placed && x.x == 0 && x.y == 0) {
      // No place of its own: the kit's default places.
      size_unplaced(w, page, fm, x.w, x.h);
      (x.kind == kit::f_push || x.kind == kit::f_picture_button ? unplaced_buttons : unplaced).push_back(w);
      if (!cap.isEmpty()) captions.push_back({w, cap});
    } else if (placed) {
      place_widget(w, page, fm, x.x, x.y, x.w, x.h, x.kind == kit::f_group, right, bottom);
      if (!cap.isEmpty()) captions.push_back({w, cap});
    } else if (x.kind == kit::f_group) {
      // A group box holds the fields after it, up to the next one.
      column->addWidget(w);
      into = new QVBoxLayout(w);
    } else if (!cap.isEmpty()) {
      auto* row = new QHBoxLayout;
      auto* l = new QLabel(cap);
      l->setProperty("kit_caption", true);
      if (cap.startsWith(": ")) row->addWidget(w, 1), row->addWidget(l);
      else row->addWidget(l), row->addWidget(w, 1);
      into->addLayout(row, stretches(x) ? 1 : 0);
    } else {
      into->addWidget(w, stretches(x) ? 1 : 0);
    }
    sync(f, x, w);
  }
  if (placed) {
    const QPoint s = dialog_units(fm, f.w, f.h);
    place_defaults(page, unplaced, unplaced_buttons, s.x(), right, bottom);
    place_captions(page, captions, right, bottom);
    adopt_members(page);
    // A form shown on its own has the dialog's margins around it.
    // A form that fills a window scrolls across in the window's own scroll
    // area (scrolled_in_window), which follows the window's size.
    page->setMinimumSize(fit_to_screen(page, QSize(std::max(s.x(), right + 8), std::max(s.y(), bottom + 8)), 8,
                                       f.id != filling_window));
  }
  return page;
}

void forget(int id) {
  auto& ws = G().widgets;
  for (auto it = ws.begin(); it != ws.end();) {
    kit::form* f = kit::find_form(it->first.first);
    if (it->first.first == id || !f || kit::top_form(*f).id == id) it = ws.erase(it);
    else ++it;
  }
}

// The focus entering widget `now` (or a part of it, as the line of a spin
// box): a focus move of the kit onto the field that holds it; a grid
// reports its cells itself.
void focus_entered(QWidget* now) {
  if (G().syncing || !now) return;
  for (QWidget* w = now; w; w = w->parentWidget())
    for (const auto& [k, fw] : G().widgets)
      if (fw == w) {
        kit::form* f = kit::find_form(k.first);
        if (!f) return;
        if (f->focus == k.second) return;
        kit::form_field* x = f->field(k.second);
        if (x && (x->kind == kit::f_tab || x->kind == kit::f_static || x->kind == kit::f_group)) continue;
        if (x && x->grid) kit::focus_moved(*f, k.second, x->grid->current_col, x->grid->current_row);
        else kit::focus_moved(*f, k.second);
        return;
      }
}

// Qt tells of focus changes only inside the active window. A dialog shown
// without waiting is not made active when it opens (only a modal one is),
// and a click can reach it before the window system has made it active:
// the click still puts the focus on the field clicked (Qt keeps it for the
// window), yet no focus change is told, and the program would hear the
// button's change as coming from no field. So a press in a window that is
// not the active one is a focus move onto the widget Qt gives the focus to,
// before the widget acts on it; in the active window Qt's own focus change
// tells it, through the same rule.
class press_focus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (w->isActiveWindow()) return false;
    // The widget a click focuses: the first one, from the widget pressed
    // up to its window, that is enabled and takes the focus by a click.
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget())
      if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
        focus_entered(w);
        break;
      }
    return false;
  }
};

void watch_focus() {
  static bool on = false;
  if (on) return;
  on = true;
  QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* now) { focus_entered(now); });
  qApp->installEventFilter(new press_focus(qApp));
}

}  // namespace

void form_flush() {
  registry& r = G();
  r.flush_queued = false;
  std::set<key> dirty;
  dirty.swap(r.dirty);
  for (const auto& [fid, field] : dirty) {
    kit::form* f = kit::find_form(fid);
    if (!f) continue;
    if (field == 0) {
      for (auto& x : f->fields) {
        auto it = r.widgets.find({fid, x.id});
        if (it != r.widgets.end()) sync(*f, x, it->second);
      }
      auto sh = r.shells.find(kit::top_form(*f).id);
      if (sh != r.shells.end() && sh->second && f->owner == 0) sh->second->setWindowTitle(QString::fromStdString(f->title));
      continue;
    }
    kit::form_field* x = f->field(field);
    auto it = r.widgets.find({fid, field});
    if (x && it != r.widgets.end()) sync(*f, *x, it->second);
  }
}

void form_update(kit::form& f, int field) {
  registry& r = G();
  if (r.widgets.find({f.id, field}) == r.widgets.end() && field != 0) return;
  r.dirty.insert({f.id, field});
  if (!r.flush_queued) {
    r.flush_queued = true;
    QTimer::singleShot(0, [] { form_flush(); });
  }
}

namespace {

// The dialogs shown in their own window, in the order they were shown.
std::vector<int>& shown_order() {
  static std::vector<int> order;
  return order;
}

}  // namespace

// A dialog opens centred over its window, with the room a window manager's
// title bar and frame take kept on the screen: centred by Qt over a window
// at the top of the screen, a dialog taller than that window (the viewer's
// Atoms) had its top at the screen's top and its title bar above it, where
// it could be neither seen nor dragged.
void place_over(QWidget* d, QWidget* parent) {
  QWidget* over = parent ? parent->window() : nullptr;
  if (!over || !over->isVisible()) return;
  const QScreen* screen = over->screen() ? over->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QSize size = d->testAttribute(Qt::WA_Resized) ? d->size()
                                                      : d->sizeHint().expandedTo(d->minimumSizeHint()).expandedTo(d->minimumSize());
  const int title = 32, frame = 40, sides = 8;  // a title bar and the frame's borders
  const QPoint centre = over->geometry().center();
  const int left = std::max(room.left() + sides / 2,
                            std::min(centre.x() - size.width() / 2, room.right() + 1 - sides / 2 - size.width()));
  const int top = std::max(room.top() + title,
                           std::min(centre.y() - size.height() / 2, room.bottom() + 1 - (frame - title) - size.height()));
  d->move(left, top);
}

namespace {
// The room a form that fills a window has on the screen: the screen's
// available room less the window manager's frame and title bar and less the
// window's menu bar, tool bars and status bar.
QSize room_in_window(QWidget* window) {
  const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return {1 << 20, 1 << 20};
  const QSize room = screen->availableGeometry().size() - QSize(16, 40);
  int chrome = 0;
  if (auto* main = qobject_cast<QMainWindow*>(window)) {
    if (main->menuWidget() && !main->menuWidget()->isHidden()) chrome += main->menuWidget()->sizeHint().height();
    for (QToolBar* t : main->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
      if (!t->isHidden() && t->orientation() == Qt::Horizontal) chrome += t->sizeHint().height();
    if (auto* bar = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly); bar && !bar->isHidden())
      chrome += bar->sizeHint().height();
  }
  return {room.width(), std::max(120, room.height() - chrome)};
}
}  // namespace

QWidget* scrolled_in_window(QWidget* view, QWidget* window) {
  // A form larger than that room goes in a scroll area as large as the
  // room: its window could not be made small enough for the screen (the
  // editor's main form, 961 pixels wide, passed an 800-pixel screen, and
  // its right part could be neither seen nor reached). A form that fits
  // fills the window as before.
  const QSize need = view->minimumSize().expandedTo(view->minimumSizeHint());
  const QSize room = room_in_window(window);
  if (need.width() <= room.width() && need.height() <= room.height()) return view;
  auto* scroll = new QScrollArea;
  scroll->setObjectName("kit_window_scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(view);
  const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
  const QSize with_bars(need.width() + (need.height() > room.height() ? bar : 0),
                        need.height() + (need.width() > room.width() ? bar : 0));
  scroll->setMinimumSize(with_bars.boundedTo(room));
  return scroll;
}

void form_show(kit::form& f, QWidget* parent, QLayout* embed) {
  watch_focus();
  registry& r = G();
  auto sh = r.shells.find(f.id);
  if (sh != r.shells.end() && sh->second) {
    form_update(f, 0);
    form_flush();
    sh->second->show();
    sh->second->raise();
    return;
  }
  forget(f.id);
  filling_window = embed ? f.id : 0;
  QWidget* view = build(f);
  filling_window = 0;
  if (!embed) shown_order().push_back(f.id);
  // Found by name by tests that drive the dialogs with real input events:
  // the dialog "dlg<id>", its fields by their ids.
  view->setObjectName(QString("dlg%1").arg(f.id));
  new enter_key(view, f.id);
  if (embed) {
    const QSize own = view->minimumSize();  // (before its 3-D views may give way)
    if (!view->layout()) new follow_window(view);
    QWidget* shell = scrolled_in_window(view, embed->parentWidget() ? embed->parentWidget()->window() : nullptr);
    embed->addWidget(shell);
    r.shells[f.id] = shell;
    view->show();
    shell->show();
    // The window, as large as the form needs, is kept on the screen: placed
    // at its share of the screen it reached past the right edge of a small
    // screen.
    // It opens with room for the form's own size where the screen has it:
    // the least size lets the form's 3-D views give way, not the size the
    // window takes at first.
    if (QWidget* top = shell->window(); top && top != shell) {
      QPointer<QWidget> guard(top);
      QPointer<QWidget> form(view);
      QTimer::singleShot(0, top, [guard, form, own] {
        if (!guard) return;
        const QScreen* screen = guard->screen() ? guard->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect room = screen->availableGeometry();
        const int sides = 8, frame = 40;  // the window manager's borders and title bar
        if (form) {
          const QSize lack = (own - form->size()).expandedTo(QSize(0, 0));
          const QSize to = (guard->size() + lack).boundedTo(room.size() - QSize(sides, frame)).expandedTo(guard->size());
          if (to != guard->size()) guard->resize(to);
        }
        const QSize size = guard->size().expandedTo(guard->minimumSize());
        const int left = std::max(room.left(), std::min(guard->x(), room.right() + 1 - sides - size.width()));
        const int top_y = std::max(room.top(), std::min(guard->y(), room.bottom() + 1 - frame - size.height()));
        if (left != guard->x() || top_y != guard->y()) guard->move(left, top_y);
      });
    }
  } else {
    auto* d = new form_dialog(parent, f.id);
    d->setWindowTitle(QString::fromStdString(f.title));
    auto* lay = new QVBoxLayout(d);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(view);
    // As wide as its title needs in the window manager's frame, as the
    // kit's dialogs are.
    lay->addItem(new QSpacerItem(std::max(0, title_room(d->windowTitle()) - 8), 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
    d->setModal(f.mode == 1);
    r.shells[f.id] = d;
    r.came_from[f.id] = QApplication::activeWindow();
    place_over(d, parent);
    d->show();
  }
  QCoreApplication::processEvents();
  run_dialog_probe(r.shells[f.id]);
}

void form_hide(int id) {
  registry& r = G();
  auto sh = r.shells.find(id);
  if (sh == r.shells.end()) return;
  if (r.gl_widget && sh->second && sh->second->isAncestorOf(r.gl_widget)) r.gl_widget = nullptr;
  QPointer<QWidget> back = r.came_from[id];
  r.came_from.erase(id);
  const bool active = sh->second && sh->second->isActiveWindow();
  if (sh->second) {
    sh->second->blockSignals(true);
    sh->second->hide();
    sh->second->deleteLater();
  }
  r.shells.erase(sh);
  if (active && back && back->isVisible()) {
    back->raise();
    back->activateWindow();
  }
  forget(id);
  auto& order = shown_order();
  order.erase(std::remove(order.begin(), order.end(), id), order.end());
}

int topmost_form() {
  for (auto it = shown_order().rbegin(); it != shown_order().rend(); ++it)
    if (form_widget(*it)) return *it;
  return 0;
}

QWidget* form_widget(int id) {
  auto sh = G().shells.find(id);
  return sh == G().shells.end() ? nullptr : sh->second.data();
}

namespace {
// Runs the events until the window is exposed (at most ten seconds: a
// window that is never shown does not hold the program).
void wait_exposed(QWidget* top) {
  QWindow* win = top ? top->windowHandle() : nullptr;
  if (!win || !top->isVisible() || win->isExposed()) return;
  QEventLoop loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (win->isExposed() || !top->isVisible()) loop.quit();
  });
  guard.start(10000);
  poll.start(10);
  loop.exec();
  QCoreApplication::processEvents();
}
}  // namespace

bool gl_select(int form, int field, int w, int h) {
  registry& r = G();
  // An off-screen bitmap shares the display lists of the drawable that was
  // current, so that a scene compiled there can be drawn into the bitmap.
  QOpenGLContext* share = r.gl_widget ? r.gl_widget->context() : nullptr;
  if (r.gl_widget) r.gl_widget->doneCurrent();
  if (r.context) r.context->doneCurrent();
  r.gl_widget = nullptr;
  r.gl_bitmap = false;
  if (w < 0 && h < 0) return true;
  if (field != 0) {
    form_flush();
    auto it = r.widgets.find({form, field});
    if (it == r.widgets.end()) return false;
    auto* g = dynamic_cast<gl_area*>(it->second);
    if (!g) return false;
    QCoreApplication::processEvents();
    if (!g->isValid()) {
      g->show();
      QCoreApplication::processEvents();
    }
    // A window the window system has not put on the screen yet (a slow
    // display server) has painted nothing, so its GL surface is not made:
    // wait for its first expose, then have the surface made at once.
    if (!g->isValid()) wait_exposed(g->window());
    if (!g->isValid()) (void)g->grabFramebuffer();
    if (!g->isValid()) return false;
    // The X server may still owe the window notices of its geometry: a
    // window made at the size a new widget has (before its layout sized it)
    // is told that size after the layout's one was set, and only the next
    // notice brings the layout's size back. Read before then, the drawable's
    // size is that of the window as it was made, and the picture drawn at it
    // does not fit. A round trip to the server takes every notice it has
    // sent, in order, and the layout is settled on the window's last size.
    QGuiApplication::sync();
    if (QLayout* lay = g->window()->layout()) lay->activate();
    g->makeCurrent();
    r.gl_widget = g;
    return gl::install_real();
  }
  // An off-screen bitmap of w x h pixels.
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setVersion(2, 1);
  f.setDepthBufferSize(24);
  if (r.context && share && r.context->shareContext() != share) {
    r.fbo.reset();
    r.context.reset();
  }
  if (!r.context) {
    r.context = std::make_unique<QOpenGLContext>();
    r.context->setFormat(f);
    if (share) r.context->setShareContext(share);
    if (!r.context->create()) {
      r.context.reset();
      return false;
    }
    r.surface = std::make_unique<QOffscreenSurface>();
    r.surface->setFormat(r.context->format());
    r.surface->create();
  }
  if (!r.context->makeCurrent(r.surface.get())) return false;
  if (!r.fbo || r.fbo->width() != w || r.fbo->height() != h)
    r.fbo = std::make_unique<QOpenGLFramebufferObject>(std::max(1, w), std::max(1, h),
                                                       QOpenGLFramebufferObject::CombinedDepthStencil);
  r.fbo->bind();
  r.gl_bitmap = true;
  return gl::install_real();
}

void gl_swap() {
  registry& r = G();
  if (r.gl_widget) {
    gl::current().Finish();
    r.gl_widget->update();
    QCoreApplication::processEvents();
    r.gl_widget->makeCurrent();
  } else if (r.gl_bitmap) {
    gl::current().Finish();
  }
}

void gl_resume() {
  registry& r = G();
  if (r.gl_widget && r.gl_widget->isValid()) {
    // Always: a new size gives the widget a new frame buffer to bind.
    r.gl_widget->makeCurrent();
  } else if (r.gl_bitmap && r.context && r.surface && r.fbo && QOpenGLContext::currentContext() != r.context.get()) {
    r.context->makeCurrent(r.surface.get());
    r.fbo->bind();
  }
}

bool gl_save(const std::string& file) {
  registry& r = G();
  QImage img;
  if (r.gl_widget) {
    img = r.gl_widget->grabFramebuffer();
    r.gl_widget->makeCurrent();
  } else if (r.gl_bitmap && r.fbo) {
    img = r.fbo->toImage();
  } else {
    return false;
  }
  return img.save(QString::fromStdString(file));
}

namespace {

// A GL that rasterises on the processor: there a frame of many lines takes
// its time in the per-line work of the thread that draws, which bands share
// out. A GL on a graphics card draws them in parallel itself, and the bands'
// contexts, copies and threads would only add to its frame.
bool software_rasteriser(QOpenGLContext* c) {
  const auto* name = reinterpret_cast<const char*>(c->functions()->glGetString(GL_RENDERER));
  if (!name) return false;
  const std::string renderer(name);
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (renderer.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace

bool gl_bands(const std::vector<int>& ends, const std::function<void(int, int, int)>& draw) {
  const int bands = static_cast<int>(ends.size());
  registry& r = G();
  QOpenGLContext* share = r.gl_widget ? r.gl_widget->context() : r.gl_bitmap ? r.context.get() : nullptr;
  int w = 0, h = 0;
  if (bands < 2 || !share || QOpenGLContext::currentContext() != share || !gl_size(w, h)) return false;
  if (!software_rasteriser(share)) return false;
  for (int k = 0; k + 1 < bands; ++k)
    if (ends[static_cast<size_t>(k)] <= (k ? ends[static_cast<size_t>(k - 1)] : 0) || ends[static_cast<size_t>(k)] >= h) return false;
  const GLuint target = r.gl_widget ? r.gl_widget->defaultFramebufferObject() : r.fbo->handle();
  while (static_cast<int>(r.band_helpers.size()) < bands - 1) {
    auto b = std::make_unique<band_helper>();
    b->surface = std::make_unique<QOffscreenSurface>();
    b->surface->setFormat(share->format());
    b->surface->create();
    band_helper* p = b.get();
    try {
      b->thread = std::thread([p] { p->run(); });
    } catch (const std::system_error&) {
      break;
    }
    r.band_helpers.push_back(std::move(b));
  }
  auto rows = [&](int k) { return k == 0 ? 0 : k == bands ? h : ends[static_cast<size_t>(k - 1)]; };
  const int helpers = std::min(bands - 1, static_cast<int>(r.band_helpers.size()));
  for (int k = 1; k <= helpers; ++k) {
    band_helper* b = r.band_helpers[static_cast<size_t>(k - 1)].get();
    b->drawn = false;
    b->post([b, share, w, h, k, y0 = rows(k), y1 = rows(k + 1), &draw] {
      if (!b->ready(share, w, h)) return;
      QOpenGLExtraFunctions* f = b->context->extraFunctions();
      f->glScissor(0, y0, w, y1 - y0);
      f->glEnable(GL_SCISSOR_TEST);
      draw(k, y0, y1);
      f->glDisable(GL_SCISSOR_TEST);
      f->glFinish();
      // Not left current while it waits: nothing of it is then in use when
      // the surface's context or the application goes.
      b->context->doneCurrent();
      b->drawn = true;
    });
  }
  QOpenGLExtraFunctions* f = share->extraFunctions();
  GLint box[4] = {0, 0, w, h};
  f->glGetIntegerv(GL_SCISSOR_BOX, box);
  const bool scissor = f->glIsEnabled(GL_SCISSOR_TEST);
  // Band 0 here, and any band a helper could not draw.
  auto here = [&](int k) {
    f->glScissor(0, rows(k), w, rows(k + 1) - rows(k));
    f->glEnable(GL_SCISSOR_TEST);
    draw(k, rows(k), rows(k + 1));
  };
  here(0);
  std::vector<int> copied;
  for (int k = 1; k < bands; ++k) {
    band_helper* b = k <= helpers ? r.band_helpers[static_cast<size_t>(k - 1)].get() : nullptr;
    if (b) b->wait();
    if (b && b->drawn) copied.push_back(k);
    else here(k);
  }
  f->glDisable(GL_SCISSOR_TEST);
  if (!copied.empty()) {
    // The helpers' rows, colour, depth and stencil as they stand; drawn here
    // instead where the GL cannot copy them (buffers of other formats).
    while (f->glGetError() != GL_NO_ERROR) {
    }
    GLuint read = 0;
    f->glGenFramebuffers(1, &read);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    for (int k : copied) {
      band_helper* b = r.band_helpers[static_cast<size_t>(k - 1)].get();
      f->glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, b->colour);
      f->glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, b->depth);
      const int y0 = rows(k), y1 = rows(k + 1);
      f->glBlitFramebuffer(0, y0, w, y1, 0, y0, w, y1, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                           GL_NEAREST);
    }
    const bool failed = f->glGetError() != GL_NO_ERROR;
    f->glBindFramebuffer(GL_FRAMEBUFFER, target);
    f->glDeleteFramebuffers(1, &read);
    if (failed) {
      for (int k : copied) here(k);
      f->glDisable(GL_SCISSOR_TEST);
    }
  }
  f->glScissor(box[0], box[1], box[2], box[3]);
  if (scissor) f->glEnable(GL_SCISSOR_TEST);
  return true;
}

bool gl_size(int& w, int& h) {
  registry& r = G();
  if (r.gl_widget) {
    const qreal dpr = r.gl_widget->devicePixelRatioF();
    w = static_cast<int>(r.gl_widget->width() * dpr);
    h = static_cast<int>(r.gl_widget->height() * dpr);
    return true;
  }
  if (r.gl_bitmap && r.fbo) {
    w = r.fbo->width();
    h = r.fbo->height();
    return true;
  }
  return false;
}

}  // namespace platform::qt
