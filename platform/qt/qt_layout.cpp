// The places of the items of resource dialogs on Qt, one set of rules for
// both kits, and the check of a shown dialog that the layout tests use.
#include "platform/qt/qt_layout.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "platform/kit/kit.h"

namespace platform::qt {

QPoint dialog_units(const QFontMetrics& fm, double x, double y) {
  static const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const double across = fm.horizontalAdvance(letters) / 52.0;
  return QPoint(static_cast<int>(std::lround(x * across / 4.0)), static_cast<int>(std::lround(y * fm.height() / 8.0)));
}

namespace {

// A label's text wraps only when its rectangle is two lines of text tall or more.
void fit_label(QLabel* label) {
  const QFontMetrics fm(label->font());
  label->setWordWrap(label->height() >= 2 * fm.height());
}

}  // namespace

void place_widget(QWidget* widget, QWidget* parent, const QFontMetrics& fm, double x, double y, double w, double h,
                  bool behind, int& right, int& bottom) {
  widget->setParent(parent);
  // The far corner rounded as the near one, so that items that touch in
  // dialog units touch in pixels and never overlap.
  // An item given a place but no width takes its own; no height, the
  // kit's height of its kind: a push button 14 units, a list its own, any
  // other item one line of 10 units.
  const bool list = qobject_cast<QAbstractItemView*>(widget) != nullptr;
  if (h <= 0 && !list) h = qobject_cast<QPushButton*>(widget) ? 14 : 10;
  const QPoint p = dialog_units(fm, x, y);
  QPoint s = dialog_units(fm, x + w, y + h) - p;
  if (w <= 0) s.setX(widget->sizeHint().width());
  if (h <= 0) s.setY(widget->sizeHint().height());
  widget->setGeometry(p.x(), p.y(), s.x(), s.y());
  if (auto* l = qobject_cast<QLabel*>(widget)) fit_label(l);
  if (behind) widget->lower();
  right = std::max(right, p.x() + s.x());
  bottom = std::max(bottom, p.y() + s.y());
}

namespace {

// The widgets of a parent that a new rectangle must keep clear of.
bool clear_of_siblings(QWidget* parent, const QRect& r, const QWidget* self) {
  if (r.left() < 0 || r.top() < 0) return false;
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w == self || w->isWindow() || w->isHidden()) continue;
    if (qobject_cast<QGroupBox*>(w) && w->geometry().contains(r)) continue;
    if (w->geometry().intersects(r)) return false;
  }
  return true;
}

}  // namespace

namespace {

struct caption_spots {
  QRect left, above, beside;
};
caption_spots spots_of(const QSize& s, const QRect& field) {
  const int gap = 4;
  const int mid = field.top() + (field.height() - s.height()) / 2;
  return {QRect(field.left() - gap - s.width(), mid, s.width(), s.height()),
          QRect(field.left(), field.top() - s.height() - 1, s.width(), s.height()),
          QRect(field.right() + 1 + gap, mid, s.width(), s.height())};
}

}  // namespace

void place_captions(QWidget* parent, const std::vector<std::pair<QWidget*, QString>>& captions, int& right,
                    int& bottom) {
  std::vector<QLabel*> labels;
  for (const auto& c : captions) {
    auto* l = new QLabel(c.second, parent);
    l->setProperty("kit_caption", true);
    l->hide();
    labels.push_back(l);
  }
  // One side for the whole dialog: right of the fields when one of them has
  // no room on its left, so that a caption is never read with its neighbour.
  bool all_right = false;
  for (size_t i = 0; i < captions.size(); ++i)
    if (!captions[i].second.startsWith(": ") &&
        !clear_of_siblings(parent, spots_of(labels[i]->sizeHint(), captions[i].first->geometry()).left, labels[i]))
      all_right = true;
  for (size_t i = 0; i < captions.size(); ++i) {
    QLabel* l = labels[i];
    const caption_spots at = spots_of(l->sizeHint(), captions[i].first->geometry());
    const bool on_right = all_right || captions[i].second.startsWith(": ");
    const QRect order[3] = {on_right ? at.beside : at.left, at.above, on_right ? at.left : at.beside};
    QRect r = order[0];
    for (const QRect& o : order)
      if (clear_of_siblings(parent, o, l)) {
        r = o;
        break;
      }
    l->setGeometry(r);
    l->show();
    right = std::max(right, r.right() + 1);
    bottom = std::max(bottom, r.bottom() + 1);
  }
}

void size_unplaced(QWidget* widget, QWidget* parent, const QFontMetrics& fm, double w, double h) {
  const QPoint s = dialog_units(fm, w, h);
  widget->setParent(parent);
  widget->resize(s.x() > 0 && s.y() > 0 ? QSize(s.x(), s.y()) : widget->sizeHint());
}

void place_defaults(QWidget* parent, const std::vector<QWidget*>& items, const std::vector<QWidget*>& buttons,
                    int width, int& right, int& bottom) {
  const int margin = 8, spacing = 6;
  const int room = std::max(width, right + margin);
  int x = margin, y = bottom + spacing, row = 0;
  for (QWidget* w : items) {
    w->setParent(parent);
    const QSize s = w->size().isValid() && !w->size().isEmpty() ? w->size() : w->sizeHint();
    if (x > margin && x + s.width() > room - margin) {
      x = margin;
      y += row + spacing;
      row = 0;
    }
    w->setGeometry(x, y, s.width(), s.height());
    x += s.width() + spacing;
    row = std::max(row, s.height());
    right = std::max(right, w->geometry().right() + 1);
    bottom = std::max(bottom, w->geometry().bottom() + 1);
  }
  if (buttons.empty()) return;
  int total = 0, tall = 0;
  for (QWidget* b : buttons) {
    const QSize s = b->size().isValid() && !b->size().isEmpty() ? b->size() : b->sizeHint();
    b->resize(s);
    total += s.width() + spacing;
    tall = std::max(tall, s.height());
  }
  total -= spacing;
  const int top = bottom + spacing + (bottom > 0 ? 4 : 0);
  int bx = std::max(margin, std::max(room, total + 2 * margin) - margin - total);
  for (QWidget* b : buttons) {
    b->setParent(parent);
    b->move(bx, top);
    bx += b->width() + spacing;
    right = std::max(right, b->geometry().right() + 1);
    bottom = std::max(bottom, b->geometry().bottom() + 1);
  }
}

void adopt_members(QWidget* parent) {
  std::vector<QGroupBox*> boxes;
  for (QObject* o : parent->children())
    if (auto* g = qobject_cast<QGroupBox*>(o)) boxes.push_back(g);
  // The largest boxes first: a box inside another goes in with its members.
  std::sort(boxes.begin(), boxes.end(), [](QGroupBox* a, QGroupBox* b) {
    return a->width() * a->height() > b->width() * b->height();
  });
  for (QGroupBox* g : boxes) {
    if (g->parentWidget() != parent) continue;
    const QRect box = g->geometry();
    std::vector<QWidget*> members;
    for (QObject* o : parent->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && w != g && !w->isWindow() && box.contains(w->geometry()) && w->geometry() != box) members.push_back(w);
    }
    for (QWidget* w : members) {
      const bool hidden = w->isHidden();
      const QRect at = w->geometry();
      w->setParent(g);
      w->setGeometry(at.translated(-box.topLeft()));
      if (!hidden) w->show();
    }
    adopt_members(g);
  }
}

namespace {
int height_limit = 0;
int width_limit = 0;
}

void set_dialog_height_limit(int pixels) { height_limit = pixels; }
void set_dialog_width_limit(int pixels) { width_limit = pixels; }

namespace {

// The greatest height of a dialog: the screen's available height less a
// window frame, or the limit a test sets (0: the screen's again).
int dialog_height_limit() {
  if (height_limit > 0) return height_limit;
  // The screen's room less the title bar and frame a window manager adds.
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? std::max(200, s->availableGeometry().height() - 40) : 1 << 20;
}

// The greatest width of a dialog: the screen's available width less the
// borders a window manager adds on either side, or the limit a test sets.
int dialog_width_limit() {
  if (width_limit > 0) return width_limit;
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? std::max(300, s->availableGeometry().width() - 16) : 1 << 20;
}

// Whether a button is one that closes its dialog, by its text.
bool closes_dialog(const QAbstractButton* b) {
  static const QStringList closing{"OK", "Cancel", "Yes", "No", "Close", "Return", "Apply", "Exit"};
  return closing.contains(b->text().remove('&').trimmed(), Qt::CaseInsensitive);
}

// The buttons of a column kept in sight beside a scrolling body, moved down
// or up so that all lie within `length` pixels: shifted back together where
// the last passes that length, set one under the other from the top where
// even that does not fit.
void keep_in_column(std::vector<QWidget*> column, int length) {
  if (column.empty()) return;
  std::stable_sort(column.begin(), column.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  const int first = column.front()->y();
  int last = 0;
  for (QWidget* w : column) last = std::max(last, w->geometry().bottom() + 1);
  const int end = length - 4;
  if (last <= end) return;
  if (first - (last - end) >= 4) {
    for (QWidget* w : column) w->move(w->x(), w->y() - (last - end));
    return;
  }
  int y = 4;
  for (QWidget* w : column) {
    w->move(w->x(), y);
    y += w->height() + 4;
  }
}

// The buttons of a bottom row kept within `width` pixels: each line of the
// row (buttons of one top) shifted left together where its last button
// passes that width, else set side by side from the left, on as many lines
// as they need, the lines below moved down to make room. The height the row
// gained.
int keep_in_row(std::vector<QWidget*> row, int width) {
  std::stable_sort(row.begin(), row.end(), [](QWidget* a, QWidget* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  const int end = width - 4;
  int gained = 0;
  for (size_t i = 0; i < row.size();) {
    size_t j = i;
    const int top = row[i]->y();
    int last = 0, high = 0;
    for (; j < row.size() && row[j]->y() == top; ++j) {
      last = std::max(last, row[j]->geometry().right() + 1);
      high = std::max(high, row[j]->height());
    }
    const int shift = last - end;
    if (shift <= 0) {
      for (size_t k = i; k < j; ++k) row[k]->move(row[k]->x(), row[k]->y() + gained);
    } else if (row[i]->x() - shift >= 4) {
      for (size_t k = i; k < j; ++k) row[k]->move(row[k]->x() - shift, row[k]->y() + gained);
    } else {
      int x = 4, y = top + gained;
      for (size_t k = i; k < j; ++k) {
        if (x > 4 && x + row[k]->width() > end) {
          x = 4;
          y += high + 4;
          gained += high + 4;
        }
        row[k]->move(x, y);
        x += row[k]->width() + 4;
      }
    }
    i = j;
  }
  return gained;
}

}  // namespace

int title_room(const QString& title) {
  const QString t = title.trimmed();
  if (t.isEmpty()) return 0;
  // Window managers write titles in bold, and wider than the widgets' font.
  QFont bold = QApplication::font("QMdiSubWindowTitleBar");
  bold.setBold(true);
  const int need = QFontMetrics(bold).horizontalAdvance(t) * 6 / 5 + 120;
  return std::min(need, dialog_width_limit());
}

QSize fit_to_screen(QWidget* page, QSize size, int frame, bool scroll_across) {
  const int room = dialog_height_limit() - frame;
  const int room_w = scroll_across ? dialog_width_limit() - frame : 1 << 20;
  const bool wide = size.width() > room_w;
  if (size.height() <= room && !wide) return size;
  // The push buttons that make the bottom row: none of the other items
  // reaches below their top. On a dialog wider than the screen, also those
  // that make a column at the right: none of the other items reaches right
  // of their left side. Both stay in sight beside the scrolling body.
  std::vector<QWidget*> items, row, column;
  for (QObject* o : page->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) items.push_back(w);
  int lowest = 0, rightmost = 0;
  for (QWidget* w : items)
    if (!qobject_cast<QPushButton*>(w)) {
      lowest = std::max(lowest, w->geometry().bottom());
      rightmost = std::max(rightmost, w->geometry().right());
    }
  int row_top = size.height(), column_left = size.width();
  for (QWidget* w : items)
    if (qobject_cast<QPushButton*>(w) && w->geometry().top() > lowest) {
      row.push_back(w);
      row_top = std::min(row_top, w->geometry().top() - 4);
    }
  if (wide)
    for (QWidget* w : items)
      if (qobject_cast<QPushButton*>(w) && std::find(row.begin(), row.end(), w) == row.end() &&
          w->geometry().left() > rightmost) {
        column.push_back(w);
        column_left = std::min(column_left, w->geometry().left() - 4);
      }
  // A button that closes the dialog and stands among the items (in a group
  // at the top) would scroll out of sight with them: it goes to the bottom
  // row, after that row's buttons, or makes a row of its own at the right.
  int height = size.height();
  std::vector<QWidget*> lifted;
  auto on_a_page = [page](QWidget* w) {  // one of the pages of a tab control, shown in turn
    for (QWidget* p = w->parentWidget(); p && p != page; p = p->parentWidget())
      if (qobject_cast<QStackedWidget*>(p)) return true;
    return false;
  };
  for (QPushButton* b : page->findChildren<QPushButton*>())
    if (b->window() == page->window() && !b->isHidden() && closes_dialog(b) && !on_a_page(b) &&
        std::find(row.begin(), row.end(), b) == row.end() && std::find(column.begin(), column.end(), b) == column.end())
      lifted.push_back(b);
  if (!lifted.empty()) {
    int line = -1, x = 0, high = 0;
    for (QWidget* b : row) line = std::max(line, b->y());
    for (QWidget* b : row)
      if (b->y() == line) x = std::max(x, b->geometry().right() + 1), high = std::max(high, b->height());
    if (line < 0) {
      for (QWidget* b : lifted) high = std::max(high, b->height());
      line = height + 4;
      row_top = height;
      height += high + 8;
      int width = 0;
      for (QWidget* b : lifted) width += b->width() + 4;
      x = column_left - 4 - width;
    }
    for (QWidget* b : lifted) {
      const QRect at(b->mapTo(page, QPoint(0, 0)), b->size());
      if (b->parentWidget() != page) b->setParent(page);
      b->setGeometry(x + 4, line, at.width(), at.height());
      b->show();
      x += at.width() + 4;
      row.push_back(b);
    }
  }
  int strip = height - row_top;
  const int side = size.width() - column_left;
  // The body is in the page's window before the items move into it, so
  // that they keep their places in the order Tab takes them in (a widget
  // moved into another window goes to the end of that order: the buttons
  // kept in sight came first, before every field of the body).
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName("kit_scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  body->setObjectName("kit_scrolled_body");
  scroll->setWidget(body);
  for (QWidget* w : items) {
    if (std::find(row.begin(), row.end(), w) != row.end() || std::find(column.begin(), column.end(), w) != column.end())
      continue;
    const bool hidden = w->isHidden();
    const QRect at = w->geometry();
    w->setParent(body);
    w->setGeometry(at);
    if (!hidden) w->show();
  }
  body->setFixedSize(column_left, row_top);
  const int bar = scroll->verticalScrollBar()->sizeHint().width();
  const int hbar = scroll->horizontalScrollBar()->sizeHint().height();
  // Which scroll bars the body needs: one takes room from the other's way.
  bool down = false, across = false;
  auto bars = [&] {
    down = row_top + strip > room;
    across = column_left + side > room_w;
    if (across && !down) down = row_top + strip + hbar > room;
    if (down && !across) across = column_left + side + bar > room_w;
  };
  bars();
  // The bottom row within the page (as wide as the room where it scrolls
  // across), on more lines if need be.
  strip += keep_in_row(row, across ? room_w : size.width());
  bars();
  scroll->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const int shown_w = across ? std::max(2 * bar, room_w - side - (down ? bar : 0)) : column_left;
  const int shown_h = down ? std::max(2 * hbar, room - strip - (across ? hbar : 0)) : row_top;
  const int view_w = shown_w + (down ? bar : 0), view_h = shown_h + (across ? hbar : 0);
  scroll->setGeometry(0, 0, view_w, view_h);
  scroll->lower();
  const QSize fitted(view_w + side, view_h + strip);
  for (QWidget* b : row) b->move(b->x(), b->y() - row_top + view_h);
  for (QWidget* b : column) b->move(b->x() - column_left + view_w, b->y());
  keep_in_column(column, view_h);
  // The scroll area is no stop of its own: Tab goes from field to field,
  // and the area brings the field that takes the focus into sight.
  scroll->setFocusPolicy(Qt::NoFocus);
  return fitted;
}

int cell_text_need(const QTableWidget* grid, const QString& text) {
  // The view lays a cell's text out in the cell less the grid line and a
  // margin of the focus frame's and one pixel on each side, and elides it
  // where its natural width passes that room.
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  const QFontMetricsF fm(grid->font());
  return static_cast<int>(std::ceil(fm.horizontalAdvance(text))) + 2 * margin + (grid->showGrid() ? 1 : 0);
}

QIcon picture_icon(int handle) {
  const kit::picture* p = kit::find_picture(handle);
  if (!p || p->pixels.empty()) return {};
  QImage img(p->width, p->height, QImage::Format_ARGB32);
  for (int y = 0; y < p->height; ++y)
    for (int x = 0; x < p->width; ++x)
      img.setPixel(x, y, p->pixels[static_cast<size_t>(y) * static_cast<size_t>(p->width) + static_cast<size_t>(x)]);
  return QIcon(QPixmap::fromImage(img));
}

namespace {

dialog_probe& probe() {
  static dialog_probe p;
  return p;
}

std::function<void(QWidget*)>& box_probe() {
  static std::function<void(QWidget*)> p;
  return p;
}

QString widget_text(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return {};
}

std::string describe(QWidget* w, QWidget* dialog) {
  const QRect r(w->mapTo(dialog, QPoint(0, 0)), w->size());
  QString t = widget_text(w);
  if (t.isEmpty()) t = w->objectName();
  return std::string(w->metaObject()->className()) + " \"" + t.toStdString() + "\" at " + std::to_string(r.x()) +
         "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

bool is_item(QWidget* w) { return w->property("kit_item").toBool() || w->property("kit_caption").toBool(); }

// Whether the text of a widget fits it at its font, in pixels.
bool text_fits(QWidget* w) {
  const QFontMetrics fm(w->font());
  QStyle* st = w->style();
  if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->text().isEmpty() || !l->pixmap().isNull()) return true;
    const QRect room = l->contentsRect();
    if (l->wordWrap()) return l->heightForWidth(room.width()) <= room.height() || l->heightForWidth(room.width()) < 0;
    return fm.horizontalAdvance(l->text()) <= room.width() && fm.height() <= room.height();
  }
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    return g->title().isEmpty() || fm.horizontalAdvance(g->title().trimmed()) + 8 <= g->width();
  }
  if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
    const auto* b = static_cast<QAbstractButton*>(w);
    if (b->text().isEmpty()) return true;
    const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
    const int mark = st->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth) +
                     st->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing);
    return mark + fm.horizontalAdvance(b->text()) <= w->width() && fm.height() <= w->height();
  }
  if (auto* b = qobject_cast<QPushButton*>(w)) {
    if (b->text().isEmpty()) return true;
    const int frame = 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
    return fm.horizontalAdvance(b->text()) + frame <= w->width() && fm.height() <= w->height();
  }
  return true;
}

// The dark pixels of a grid header's label as the header's own style paints
// it in a section of that size, in black on the style's face (the section's
// side lines left out, so that only the text counts).
int label_ink(QHeaderView* h, int section, QSize size) {
  QStyleOptionHeader o;
  o.initFrom(h);
  o.rect = QRect(QPoint(0, 0), size);
  o.section = section;
  o.orientation = Qt::Horizontal;
  o.text = h->model()->headerData(section, Qt::Horizontal).toString();
  o.textAlignment = Qt::AlignCenter;
  o.state |= QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal;
  o.palette.setColor(QPalette::ButtonText, Qt::black);
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(h->font());
  h->style()->drawControl(QStyle::CE_Header, &o, &p, h);
  p.end();
  int ink = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 3; x < img.width() - 3; ++x) ink += qGray(img.pixel(x, y)) < 100;
  return ink;
}

// The labels of a grid's header that its sections cut, above, below or at
// the sides: fewer dark pixels at the section's size than in a section two
// lines taller and twice as much wider as the label is long.
std::vector<QString> cut_header_labels(QTableWidget* t) {
  std::vector<QString> cut;
  QHeaderView* h = t->horizontalHeader();
  if (!h->isVisibleTo(t->window())) return cut;
  const QFontMetrics fm(h->font());
  for (int i = 0; i < h->count(); ++i) {
    const QString label = h->model()->headerData(i, Qt::Horizontal).toString();
    if (label.trimmed().isEmpty() || h->isSectionHidden(i)) continue;
    const QSize size(h->sectionSize(i), h->height());
    // Widened by an even number of pixels, so that the centred label stands
    // on the same pixels and antialiases alike; a pixel or two of the
    // section's own face may differ with its size.
    const QSize room = size + QSize(2 * fm.horizontalAdvance(label), 2 * fm.height());
    if (label_ink(h, i, size) + 2 < label_ink(h, i, room)) cut.push_back(label);
  }
  return cut;
}

// The columns of a grid that run past its frame where the grid has no
// scroll bar to bring them in: the user sees them cut or not at all.
std::vector<QString> columns_past_frame(QTableWidget* t) {
  std::vector<QString> past;
  QHeaderView* h = t->horizontalHeader();
  if (t->horizontalScrollBar()->isVisibleTo(t)) return past;
  const int frame = t->viewport()->width();
  for (int i = 0; i < h->count(); ++i)
    if (!h->isSectionHidden(i) && h->sectionPosition(i) + h->sectionSize(i) > frame)
      past.push_back(QString::number(i + 1) + " \"" + h->model()->headerData(i, Qt::Horizontal).toString() + "\"");
  return past;
}

// The cells of a grid whose text its column cuts, one line a column: the
// column, the first such cell (row and text) and how many more there are.
std::vector<std::string> cut_cell_values(QTableWidget* t) {
  std::vector<std::string> cut;
  QHeaderView* h = t->horizontalHeader();
  for (int c = 0; c < t->columnCount(); ++c) {
    if (h->isSectionHidden(c)) continue;
    int first = -1, more = 0;
    QString text;
    for (int r = 0; r < t->rowCount(); ++r) {
      const QTableWidgetItem* it = t->item(r, c);
      if (!it || it->text().trimmed().isEmpty() || cell_text_need(t, it->text()) <= t->columnWidth(c)) continue;
      if (first < 0) first = r, text = it->text();
      else ++more;
    }
    if (first < 0) continue;
    cut.push_back("column " + std::to_string(c + 1) + " \"" +
                  h->model()->headerData(c, Qt::Horizontal).toString().toStdString() + "\" cuts the value \"" +
                  text.toStdString() + "\" of row " + std::to_string(first + 1) +
                  (more ? " (and " + std::to_string(more) + " more)" : ""));
  }
  return cut;
}

}  // namespace

std::vector<std::string> layout_faults(QWidget* dialog, const std::string& name) {
  std::vector<std::string> faults;
  auto fault = [&](const std::string& what) { faults.push_back(name + ": " + what); };
  std::vector<QWidget*> items;
  // The items of this window only: a dialog owned by a window is among its
  // children, but stands in a window of its own.
  for (QWidget* w : dialog->findChildren<QWidget*>())
    if (is_item(w) && w->isVisibleTo(dialog) && w->window() == dialog->window()) items.push_back(w);
  // An item of a scrolling body lies in the body, reached by its scroll bar,
  // and so does an item of a form that a window scrolls.
  auto frame = [dialog](QWidget* w) -> QWidget* {
    for (QWidget* p = w->parentWidget(); p && p != dialog; p = p->parentWidget()) {
      if (p->objectName() == "kit_scrolled_body") return p;
      auto* area = qobject_cast<QScrollArea*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
      if (area && area->objectName() == "kit_window_scroll" && area->widget() == p) return p;
    }
    return dialog;
  };
  auto place = [&](QWidget* w) { return QRect(w->mapTo(frame(w), QPoint(0, 0)), w->size()); };
  if (dialog->isWindow() && dialog->height() > dialog_height_limit())
    fault("the dialog is " + std::to_string(dialog->height()) + " px tall, taller than the screen's " +
          std::to_string(dialog_height_limit()) + " px");
  if (dialog->isWindow() && dialog->width() > dialog_width_limit())
    fault("the dialog is " + std::to_string(dialog->width()) + " px wide, wider than the screen's " +
          std::to_string(dialog_width_limit()) + " px");
  for (QWidget* w : items) {
    const QRect r = place(w);
    if (!frame(w)->rect().contains(r)) fault(describe(w, dialog) + " lies outside the dialog");
    else if (QWidget* p = w->parentWidget(); p && p != dialog && !p->rect().contains(w->geometry()))
      fault(describe(w, dialog) + " lies outside its group box");
    // A text cut by its item is still read whole where the item's tool tip
    // holds it (a list of file names in columns of a fixed width); blanks
    // alone are no text to cut.
    const QString shown = widget_text(w).trimmed();
    if (!shown.isEmpty() && !text_fits(w) && !w->toolTip().trimmed().startsWith(shown))
      fault(describe(w, dialog) + " cuts its text");
  }
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = i + 1; j < items.size(); ++j) {
      QWidget* a = items[i];
      QWidget* b = items[j];
      if (a->isAncestorOf(b) || b->isAncestorOf(a) || frame(a) != frame(b)) continue;
      const QRect ra = place(a), rb = place(b);
      if (ra.intersects(rb)) fault(describe(a, dialog) + " overlaps " + describe(b, dialog));
    }
  for (QWidget* w : items)
    if (auto* t = qobject_cast<QTableWidget*>(w)) {
      for (const QString& label : cut_header_labels(t))
        fault(describe(w, dialog) + " cuts its header's label \"" + label.toStdString() + "\"");
      for (const QString& column : columns_past_frame(t))
        fault(describe(w, dialog) + ": column " + column.toStdString() + " runs past the grid's frame");
      for (const std::string& value : cut_cell_values(t)) fault(describe(w, dialog) + ": " + value);
    }
  for (QWidget* w : items) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (!b) continue;
    QWidget* in = frame(b);
    const QPoint centre = b->mapTo(in, b->rect().center());
    QWidget* hit = in->childAt(centre);
    if (hit != b && !b->isAncestorOf(hit)) fault(describe(b, dialog) + " cannot be clicked: covered");
    // The buttons that close a dialog never scroll out of sight.
    if (in != dialog && closes_dialog(b))
      fault(describe(b, dialog) + " scrolls with the dialog's body");
  }
  return faults;
}

std::vector<std::string> shown_texts(QWidget* dialog) {
  std::vector<std::string> out;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    const QString t = widget_text(w);
    if (!t.isEmpty()) out.push_back(t.toStdString());
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < tabs->count(); ++i) out.push_back(tabs->tabText(i).toStdString());
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->toolTip().isEmpty()) out.push_back(b->toolTip().toStdString());
  }
  return out;
}

void set_dialog_probe(dialog_probe p) { probe() = std::move(p); }

int run_dialog_probe(QWidget* dialog) {
  if (!probe() || !dialog) return 0;
  return probe()(dialog);
}

void set_message_box_probe(std::function<void(QWidget*)> p) { box_probe() = std::move(p); }

void run_message_box_probe(QWidget* box) {
  if (!box_probe() || !box) return;
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
  QCoreApplication::processEvents();
  box_probe()(box);
}

}  // namespace platform::qt
