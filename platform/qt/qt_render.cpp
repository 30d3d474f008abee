// Replay of the retained drawing lists with QPainter. Runs of lines in one
// pen are handed to QPainter in one call, so that a list of a million
// segments repaints within a mouse movement on the software renderer.
#include <QElapsedTimer>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/qt/qt_render.h"
#include "platform/qt/qt_replay.h"

namespace platform::qt {

namespace {
QColor qcolour(kit::colour c) { return QColor(kit::red(c), kit::green(c), kit::blue(c)); }
}  // namespace

QFont qfont(int handle) {
  const kit::font_spec& f = kit::font(handle);
  QFont q(QString::fromStdString(kit::installed_face(f.face)));
  q.setPointSizeF(f.size > 0 ? f.size : 10);
  q.setBold(f.bold);
  q.setItalic(f.italic);
  q.setUnderline(f.underline);
  q.setStrikeOut(f.strikeout);
  return q;
}

void replay(QPainter& p, const kit::drawable& d, int width, int height, int base_font) {
  const double mean = 0.5 * (width + height);
  auto X = [&](const kit::draw_op& o, double v) { return o.pixels ? v : v * width; };
  auto Y = [&](const kit::draw_op& o, double v) { return o.pixels ? v : v * height; };
  QPen pen(Qt::black, 0);
  pen.setCosmetic(true);
  QColor brush = Qt::white;
  bool hollow = false;
  QColor text_colour = Qt::black;
  int font = base_font;
  p.setPen(pen);
  p.setFont(qfont(font));
  double text_y = 0;  // running text position
  std::vector<QLineF> run;
  run.reserve(4096);
  // A thin pen draws a connected run of segments that stay inside one pixel
  // column as one vertical stroke over the span they cover: the same pixels,
  // and a dense pattern costs no more than its width in columns.
  bool thin = true;
  bool span_open = false;
  double span_x = 0, span_lo = 0, span_hi = 0, last_x = NAN, last_y = NAN;
  auto close_span = [&] {
    if (span_open) {
      run.emplace_back(span_x, span_lo, span_x, span_hi);
      span_open = false;
    }
  };
  auto add_line = [&](double x1, double y1, double x2, double y2) {
    const bool connected = x1 == last_x && y1 == last_y;
    last_x = x2;
    last_y = y2;
    if (thin && std::floor(x1) == std::floor(x2)) {
      if (span_open && connected && std::floor(x1) == std::floor(span_x)) {
        span_lo = std::min({span_lo, y1, y2});
        span_hi = std::max({span_hi, y1, y2});
        return;
      }
      close_span();
      span_open = true;
      span_x = x1;
      span_lo = std::min(y1, y2);
      span_hi = std::max(y1, y2);
      return;
    }
    close_span();
    run.emplace_back(x1, y1, x2, y2);
  };
  auto flush = [&] {
    close_span();
    last_x = last_y = NAN;
    if (!run.empty()) {
      p.drawLines(run.data(), static_cast<int>(run.size()));
      run.clear();
    }
  };
  for (const kit::draw_op& o : d.ops) {
    if (o.kind != kit::op::line) flush();
    switch (o.kind) {
      case kit::op::pen: {
        pen.setColor(qcolour(o.arg));
        const double w = o.a > 0 ? std::max(1.0, std::round(o.a * mean)) : 0;
        pen.setWidthF(w);
        pen.setCosmetic(w == 0);
        p.setPen(pen);
        thin = w <= 1 && !p.testRenderHint(QPainter::Antialiasing);
        break;
      }
      case kit::op::brush:
        hollow = o.arg < 0;
        if (!hollow) brush = qcolour(o.arg);
        break;
      case kit::op::font:
        font = o.arg;
        p.setFont(qfont(font));
        break;
      case kit::op::text_colour: text_colour = qcolour(o.arg); break;
      case kit::op::line: add_line(X(o, o.a), Y(o, o.b), X(o, o.c), Y(o, o.d)); break;
      case kit::op::rectangle: {
        QRectF r(QPointF(X(o, o.a), Y(o, o.b)), QPointF(X(o, o.c), Y(o, o.d)));
        r = r.normalized();
        if (o.fill && !hollow) p.fillRect(r, brush);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        break;
      }
      case kit::op::circle: {
        const double r = o.pixels ? o.c : o.c * mean;
        p.setBrush(o.fill && !hollow ? QBrush(brush) : QBrush(Qt::NoBrush));
        p.drawEllipse(QPointF(X(o, o.a), Y(o, o.b)), r, r);
        p.setBrush(Qt::NoBrush);
        break;
      }
      case kit::op::text: {
        const QString t = QString::fromStdString(d.texts[static_cast<size_t>(o.arg)]);
        const QFontMetricsF fm(p.font());
        double x = X(o, o.a);
        if (o.fill) x -= fm.horizontalAdvance(t) / 2;
        // The position is the top left corner of the text, as the kit's callers place it.
        p.save();
        p.setPen(text_colour);
        p.translate(x, Y(o, o.b));
        const double angle = o.c != 0 ? o.c : kit::font(font).angle;
        if (angle != 0) p.rotate(-angle);
        p.drawText(QPointF(0, fm.ascent()), t);
        p.restore();
        break;
      }
      case kit::op::text_line: {
        const QFontMetricsF fm(p.font());
        p.save();
        p.setPen(text_colour);
        p.drawText(QPointF(2, text_y + fm.ascent()), QString::fromStdString(d.texts[static_cast<size_t>(o.arg)]));
        p.restore();
        text_y += fm.lineSpacing();
        break;
      }
      case kit::op::clear: p.fillRect(QRectF(0, 0, width, height), qcolour(o.arg)); break;
    }
  }
  flush();
}

bool render_png(const kit::drawable& d, int width, int height, const std::string& file) {
  ensure_app();
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    replay(p, d, width, height, 0);
  }
  return img.save(QString::fromStdString(file), "PNG");
}

double render_offscreen_ms(const kit::drawable& d, int width, int height) {
  ensure_app();
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(Qt::white);
  QElapsedTimer t;
  t.start();
  {
    QPainter p(&img);
    replay(p, d, width, height, 0);
  }
  return static_cast<double>(t.nsecsElapsed()) * 1e-6;
}

}  // namespace platform::qt

#include <set>

namespace platform::qt {

bool png_summary(const std::string& file, int& width, int& height, int& colours, int limit) {
  QImage img;
  if (!img.load(QString::fromStdString(file), "PNG")) return false;
  width = img.width();
  height = img.height();
  std::set<QRgb> seen;
  for (int y = 0; y < height && static_cast<int>(seen.size()) < limit; ++y)
    for (int x = 0; x < width && static_cast<int>(seen.size()) < limit; ++x) seen.insert(img.pixel(x, y));
  colours = static_cast<int>(seen.size());
  return true;
}

}  // namespace platform::qt
