// Resource dialogs and OpenGL surfaces on Qt (inside platform/qt only).
#pragma once

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QRadioButton>
#include <QLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>

#include "platform/kit/forms.h"
#include "platform/kit/kit.h"

namespace platform::qt {

// An integer field of either kit: its arrows step within the field's range,
// a typed number stands as typed, also outside it, so that the program reads
// it and says what the range is (a spin box held to the range dropped the
// key that left it: 600 typed into a field of 0 to 500 became 60, -3 became
// 3, and the program never heard of it).
class ranged_spin_box : public QSpinBox {
 public:
  ranged_spin_box() { setRange(-2147483647, 2147483647); }
  // The arrows' range; lo >= hi: none.
  void set_step_range(int lo, int hi) {
    lo_ = lo;
    hi_ = hi;
  }
  // A step taken with the arrows or keys, once the field holds its number.
  std::function<void()> stepped;
  void stepBy(int steps) override {
    long long v = static_cast<long long>(value()) + static_cast<long long>(steps) * singleStep();
    if (lo_ < hi_) v = std::clamp<long long>(v, lo_, hi_);
    setValue(static_cast<int>(std::clamp<long long>(v, minimum(), maximum())));
    selectAll();
    if (stepped) stepped();
  }

 protected:
  StepEnabled stepEnabled() const override {
    if (lo_ >= hi_) return QSpinBox::stepEnabled();
    StepEnabled e = StepNone;
    if (value() < hi_) e |= StepUpEnabled;
    if (value() > lo_) e |= StepDownEnabled;
    return e;
  }

 private:
  int lo_ = 0, hi_ = 0;
};

// A check box or radio button that a click anywhere in its rectangle
// presses, as the kits' buttons are pressed (Qt takes clicks on the box and
// the text only, so a click right of the text of a wide button did nothing).
template <class Button>
class whole_rect_button : public Button {
 public:
  using Button::Button;

 protected:
  bool hitButton(const QPoint& p) const override { return this->rect().contains(p); }
};
using check_box = whole_rect_button<QCheckBox>;
using radio_button = whole_rect_button<QRadioButton>;

// A real spinner of the second kit: the text as the program put it or as
// typed (a line edit), and arrows (Up and Down, Page Up and Page Down) that
// step the number read from it by the field's small and large steps, within
// its range when it has one, written with the decimals of its format.
class real_spin_box : public QAbstractSpinBox {
 public:
  real_spin_box() { setButtonSymbols(UpDownArrows); }
  void set_steps(double small_step, double large_step, double lo, double hi, int decimals) {
    small_ = small_step;
    large_ = large_step;
    lo_ = lo;
    hi_ = hi;
    decimals_ = decimals;
  }
  // A step taken with the arrows or keys (the program's field then follows).
  std::function<void(const QString&)> stepped;
  void stepBy(int steps) override {
    bool ok = false;
    double v = lineEdit()->text().trimmed().toDouble(&ok);
    if (!ok) v = 0;
    v += (steps == 10 || steps == -10) ? (steps > 0 ? large_ : -large_) : steps * small_;
    if (lo_ < hi_) v = std::clamp(v, lo_, hi_);
    const QString t = QString::number(v, 'f', decimals_);
    lineEdit()->setText(t);
    selectAll();
    if (stepped) stepped(t);
  }
  QLineEdit* edit() const { return lineEdit(); }
  // The least width at which the spinner shows text whole beside its arrows.
  int width_for(const QString& text) const {
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    const int w = lineEdit()->fontMetrics().horizontalAdvance(text) + 2;  // the cursor's room, as Qt's own hint
    return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, QSize(w, lineEdit()->minimumSizeHint().height()), this)
        .width();
  }

 protected:
  StepEnabled stepEnabled() const override {
    if (isReadOnly()) return StepNone;
    if (lo_ >= hi_) return StepUpEnabled | StepDownEnabled;
    bool ok = false;
    const double v = lineEdit()->text().trimmed().toDouble(&ok);
    StepEnabled e = StepNone;
    if (!ok || v < hi_) e |= StepUpEnabled;
    if (!ok || v > lo_) e |= StepDownEnabled;
    return e;
  }

 private:
  double small_ = 1, large_ = 10, lo_ = 0, hi_ = 0;
  int decimals_ = 2;
};

// Moves dialog `d` (not shown yet, or shown at its size) to the centre of
// parent's window, the room of a window manager's title bar and frame kept
// on the screen.
void place_over(QWidget* d, QWidget* parent);

// The widget that holds a form filling a window: the form itself, or, where
// the form is larger than the room the screen leaves it in that window, a
// scroll area around it as large as that room.
QWidget* scrolled_in_window(QWidget* view, QWidget* window);

// Shows a form: modal, modeless and semi-modeless ones in a dialog of their
// own over parent; a form of mode 4 inside `embed` (the window's layout).
void form_show(kit::form& f, QWidget* parent, QLayout* embed);
void form_hide(int id);
// The program changed a field (0: all): the widgets follow when control
// next returns to the event loop.
void form_update(kit::form& f, int field);
// The shown widget of a form (screenshots), or null.
QWidget* form_widget(int id);
// The dialog shown last in a window of its own and still shown (0: none).
int topmost_form();
// Applies pending changes now.
void form_flush();

bool gl_select(int form, int field, int w, int h);
void gl_swap();
// The program's GL target current again after Qt handled events: a paint
// or a new size of any window makes Qt's own contexts current, and the
// program draws when it likes, outside paint events.
void gl_resume();
bool gl_save(const std::string& file);
bool gl_size(int& w, int& h);
// One frame in horizontal bands on helper contexts (kit::backend::gl_bands).
bool gl_bands(const std::vector<int>& ends, const std::function<void(int, int, int)>& draw);

}  // namespace platform::qt
