// Replay of a retained list on a QPainter (inside platform/qt only).
#pragma once

#include <QFont>
#include <QPainter>
#include <QWidget>

#include "platform/kit/kit.h"

namespace platform::qt {

// The application object, made at the first need (an offscreen one when no
// display is there).
void ensure_app();
QFont qfont(int handle);
// Draws the list on a drawing area of width x height pixels; base_font is
// the window's font for running text.
void replay(QPainter& p, const kit::drawable& d, int width, int height, int base_font);
// Dialog units to pixels, the one rule of both kinds of dialog: a quarter of
// the mean character width across, an eighth of the character height down.
QPoint dialog_units(const QFontMetrics& fm, double x, double y);
// Places a widget of a dialog at (x, y) of size (w, h) in dialog units (its
// own size when none is given), group boxes behind the rest; right and
// bottom grow to the widget's far corner.
void place_widget(QWidget* widget, QWidget* parent, const QFontMetrics& fm, double x, double y, double w, double h,
                  bool behind, int& right, int& bottom);

}  // namespace platform::qt
