// What the real-event plays of vistrelle run in the test's process share: a
// scene of two atoms, the text of a field, the picture of the drawing area
// and the pixels two pictures differ in, a key on a track bar, pictures kept
// for a person to look at, and the steps that take the first picture and
// leave the program.
#pragma once

#include <QImage>
#include <QScreen>
#include <QWindow>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <cstdlib>
#include <set>

#include "platform/qt/tests/platform/qt_input.h"
#include "viewer/wotgl_display.h"

namespace vistrelle_play {

// Silicon carbide (zinc blende): every Si has four C at 1.888 A.
inline const char* const sic_scene =
    "!Title: SiC\n"
    "SPACEG F -4 3 m\n"
    "CELL     4.359600    4.359600    4.359600  90.0000  90.0000  90.0000   DISPLAY MULTIPLE\n"
    "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15\n"
    "ATOM Si1 SI 0.00000 0.00000 0.00000\n"
    "ATOM C1  C  0.25000 0.25000 0.25000\n";

// The text a field shows (a line edit, or the line edit of a spinner).
inline QString text_of(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = w ? w->findChild<QLineEdit*>() : nullptr) return e->text();
  return {};
}

// The scene as the drawing area shows it now: an OpenGL widget, whose grab
// reads its frame buffer.
inline QImage scene() {
  QWidget* gl = qt_input::find("1001");
  return gl ? gl->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The drawing area as the screen shows it now (the window's pixels on the
// display, not a new rendering of the widget).
inline QImage on_screen() {
  QWidget* gl = qt_input::find("1001");
  if (!gl || !gl->window()->windowHandle()) return {};
  const QPoint at = gl->mapTo(gl->window(), QPoint(0, 0));
  return gl->window()->windowHandle()->screen()->grabWindow(gl->window()->winId(), at.x(), at.y(), gl->width(),
                                                            gl->height()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The pixels in which two pictures of one size differ (-1: not comparable).
inline int differing(const QImage& a, const QImage& b) {
  if (a.isNull() || a.size() != b.size()) return -1;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) n += x.pixel(c, r) != y.pixel(c, r);
  return n;
}

// The colours a picture holds: a lit sphere shows many, a flat disc one,
// an area nothing was drawn in one.
inline int colours(const QImage& i) {
  std::set<QRgb> s;
  for (int r = 0; r < i.height(); ++r)
    for (int c = 0; c < i.width(); ++c) s.insert(i.pixel(c, r));
  return static_cast<int>(s.size());
}

// A key pressed on a track bar (its value changes as a user's key moves it).
inline void press(const char* id, Qt::Key key) {
  QWidget* s = qt_input::find(id);
  qt_input::activate(s);
  s->setFocus(Qt::TabFocusReason);
  QTest::keyClick(s, key);
}

// Pictures of the dialogs and the scene go to this folder when it is set.
inline void keep(QWidget* w, const char* name) {
  if (const char* d = std::getenv("VISTRELLE_EVENTS_PICTURES"); d && w)
    w->grab().save(QString("%1/%2.png").arg(d, name));
}
inline void keep(const QImage& i, const char* name) {
  if (const char* d = std::getenv("VISTRELLE_EVENTS_PICTURES")) i.save(QString("%1/%2.png").arg(d, name));
}

// The first picture of the scene, taken once the program has drawn it (and
// kept under that name).
inline qt_input::player::step first_picture(QImage& first, const char* name) {
  return {"the scene drawn", [&first, name] {
            if (!qt_input::main_window() || !qt_input::find("1001") ||
                viewer::wotgl_display::current_screen_width == 0)
              return false;
            first = scene();
            keep(first, name);
            return !first.isNull();
          }};
}

// File > Exit once the main window is there.
inline qt_input::player::step exit_step() {
  return {"exit", [] {
            QMainWindow* m = qt_input::main_window();
            if (!m) return false;
            qt_input::action(m, "Exit")->trigger();
            return true;
          }};
}

}  // namespace vistrelle_play
