// The layout rules of the resource dialogs of both kits on Qt (inside
// platform/qt and its tests only): dialog units, the places of items and of
// the captions of input fields, group boxes holding their members, and a
// check of a shown dialog's widgets as a user sees them.
#pragma once

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QRect>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QTableWidget;

namespace platform::qt {

// Dialog units to pixels by the Windows rule: a quarter of the mean width of
// the 52 letters A-Z a-z of the dialog's font across, an eighth of its
// height down.
QPoint dialog_units(const QFontMetrics& fm, double x, double y);
// Places a widget of a dialog at (x, y) of size (w, h) in dialog units (its
// own width when none is given, the height of its kind when none is given),
// group boxes behind the rest; right and bottom grow to the widget's far
// corner.
void place_widget(QWidget* widget, QWidget* parent, const QFontMetrics& fm, double x, double y, double w, double h,
                  bool behind, int& right, int& bottom);
// The captions of a dialog's input fields (each field placed in parent):
// left of their fields, or right of them all when one has no room on its
// left; above a field where that side is taken. A caption starting with
// ": " stands right of its field.
void place_captions(QWidget* parent, const std::vector<std::pair<QWidget*, QString>>& captions, int& right,
                    int& bottom);
// An item without a place of its own: a child of parent at its size in
// dialog units (its own size when none is given), waiting for place_defaults.
void size_unplaced(QWidget* widget, QWidget* parent, const QFontMetrics& fm, double w, double h);
// Items of a dialog whose other items have places, given none themselves:
// a row below the placed items, push buttons in a row at the bottom right.
// `width` is the dialog's own width in pixels (0: none).
void place_defaults(QWidget* parent, const std::vector<QWidget*>& items, const std::vector<QWidget*>& buttons,
                    int width, int& right, int& bottom);
// Group boxes of a placed dialog take the widgets whose rectangles lie
// inside theirs as children, at places relative to the box.
void adopt_members(QWidget* parent);

// The greatest height and width of a dialog a test sets (0: the screen's).
void set_dialog_height_limit(int pixels);
void set_dialog_width_limit(int pixels);
// A placed dialog's page of `size` with `frame` pixels of its window around
// it: when taller or wider than the screen allows, its items but the row of
// push buttons at the bottom (and, when wider, a column of push buttons at
// the right) go into a scrolling body and those buttons stay beside it,
// always in sight and within the page. The page's size to take.
// With `scroll_across` false, a page wider than the screen is left as wide (its
// window scrolls it).
QSize fit_to_screen(QWidget* page, QSize size, int frame = 0, bool scroll_across = true);

// The width a window needs to show `title` whole in a window manager's
// frame (its text in bold, a fifth wider than the widgets' font), beside
// the frame's buttons and margins (120 pixels), at most the
// screen's width less the frame's borders (or the width limit a test sets):
// a longer title may then be cut, but the window stays on the screen. 0 for
// an empty title.
int title_room(const QString& title);

// The width a grid's column must have to show a cell's text whole: the text
// at the grid's font with the cell's margins on both sides and the grid
// line: the least width at which the view does not cut it short.
int cell_text_need(const QTableWidget* grid, const QString& text);

// A program's picture (platform/kit's picture table) as an icon; null when
// it has no pixels.
QIcon picture_icon(int handle);

// Faults of a shown dialog as a user meets them: an item outside the client
// area, two items overlapping (a group box may hold others), a text cut by
// its widget, a grid's header that cuts its labels' letters above, below or
// at the sides, a grid's column past its frame with no scroll bar to reach it,
// a grid's column narrower than a value it holds (the value shown cut), a
// button covered by a sibling. Each fault one line, naming the
// dialog by `name`.
std::vector<std::string> layout_faults(QWidget* dialog, const std::string& name);
// The texts a dialog shows (labels, buttons, group titles, tab titles).
std::vector<std::string> shown_texts(QWidget* dialog);

// Called with every resource dialog of either kit once it is shown and laid
// out (tests: checks and pictures). A positive result closes a modal dialog
// of the first kit at once with that code.
using dialog_probe = std::function<int(QWidget* dialog)>;
void set_dialog_probe(dialog_probe probe);
int run_dialog_probe(QWidget* dialog);
// Called with every message box once it is on the screen, before it takes
// its answer (tests: checks and pictures).
void set_message_box_probe(std::function<void(QWidget* box)> probe);
void run_message_box_probe(QWidget* box);

}  // namespace platform::qt
