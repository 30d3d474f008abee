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

}  // namespace platform::qt
