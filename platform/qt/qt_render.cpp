// Replay of the retained drawing lists with QPainter. Runs of lines in one
// pen are handed to QPainter in one call, and markers of one shape are copied
// from one image of that shape, so that a list of a million segments or a few
// hundred thousand markers repaints within a mouse movement on the software
// renderer.
#include <QElapsedTimer>
#include <QImage>
#include <QLineF>
#include <QPaintEngine>
#include <QPolygonF>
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

bool marker_copies = true;

// Circles drawn by copying one image of the circle. On the raster engine an
// aliased circle of whole-pixel centre and radius, in an opaque thin pen and
// brush, is drawn by an integer algorithm: its pixels are the same wherever
// it lies, so copying the image of it drawn once (its transparent surround
// leaving the picture untouched, the painter's clip applying to the copy as
// to the shape) gives the very pixels of drawing it there, at a fraction of
// the cost. On an image of 32-bit pixels the copy of a circle that lies well
// inside the image and the clip writes its opaque pixels straight into the
// image; the copies that reach near an edge are left to the painter, which
// clips them. Other painters (antialiased, transformed, printers, PDF) and
// other circles draw the shape itself.
class circle_stamps {
 public:
  explicit circle_stamps(QPainter& p) {
    const QPaintEngine* e = p.paintEngine();
    const QTransform& t = p.deviceTransform();
    usable_ = marker_copies && e && e->type() == QPaintEngine::Raster && !p.testRenderHint(QPainter::Antialiasing) &&
              p.compositionMode() == QPainter::CompositionMode_SourceOver && p.opacity() == 1.0 &&
              p.worldTransform().isIdentity() && t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
              t.dy() == std::floor(t.dy());
    // Straight writes: the painter paints this very image (no redirection,
    // no offset) and nothing shares its pixels, so they are the painter's.
    QPaintDevice* d = p.device();
    if (usable_ && d && d->devType() == QInternal::Image && t.isIdentity()) {
      QImage* img = static_cast<QImage*>(d);
      const QImage::Format f = img->format();
      if ((f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied) &&
          img->isDetached() && img->devicePixelRatio() == 1.0) {
        image_ = img;
        bits_ = img->bits();
        stride_ = img->bytesPerLine();
      }
    }
    clip_changed(p);
  }
  // The painter's clip was set or removed: the rectangle where straight
  // writes are sure to stay inside the clip, a pixel clear of its edges
  // whichever way they are rounded to pixels.
  void clip_changed(const QPainter& p) {
    if (!image_) return;
    x0_ = 0;
    y0_ = 0;
    x1_ = image_->width() - 1;
    y1_ = image_->height() - 1;
    if (!p.hasClipping()) return;
    const QRectF c = p.clipBoundingRect();
    if (!(std::fabs(c.left()) < 1e6 && std::fabs(c.right()) < 1e6 && std::fabs(c.top()) < 1e6 &&
          std::fabs(c.bottom()) < 1e6)) {
      x1_ = y1_ = -1;
      return;
    }
    x0_ = std::max(x0_, static_cast<int>(std::ceil(c.left())) + 1);
    y0_ = std::max(y0_, static_cast<int>(std::ceil(c.top())) + 1);
    x1_ = std::min(x1_, static_cast<int>(std::floor(c.right())) - 2);
    y1_ = std::min(y1_, static_cast<int>(std::floor(c.bottom())) - 2);
  }
  // Draws the circle by a copy when it can; false when the caller must draw
  // it. style counts the changes of pen and brush, so that a run of markers
  // in one style looks its copy up once.
  bool draw(QPainter& p, double x, double y, double r, const QPen& pen, const QColor* fill, unsigned style) {
    if (!usable_ || !(r >= 1 && r <= max_radius) || r != std::floor(r) || x != std::floor(x) || y != std::floor(y) ||
        std::fabs(x) > 1e6 || std::fabs(y) > 1e6)
      return false;
    const int ir = static_cast<int>(r);
    const bool filled = fill != nullptr;
    if (style != style_ || ir != style_r_ || filled != style_filled_) {
      style_ = style;
      style_r_ = ir;
      style_filled_ = filled;
      const bool fits = pen.style() == Qt::SolidLine && pen.widthF() <= 1 && pen.color().alpha() == 255 &&
                        (!fill || fill->alpha() == 255);
      current_ = fits ? find(ir, pen, fill) : none;
    }
    if (current_ == none) return false;
    const stamp& s = kept_[current_];
    if (s.w == 0) return true;
    const int left = static_cast<int>(x) + s.dx, top = static_cast<int>(y) + s.dy;
    if (image_ && s.opaque && left >= x0_ && top >= y0_ && left + s.w - 1 <= x1_ && top + s.h - 1 <= y1_) {
      const QRgb* from = s.pixels.data();
      for (int j = 0; j < s.h; ++j, from += s.w) {
        QRgb* to = reinterpret_cast<QRgb*>(bits_ + static_cast<qsizetype>(top + j) * stride_) + left;
        for (int i = 0; i < s.w; ++i)
          if (from[i] != 0) to[i] = from[i];
      }
    } else {
      p.drawImage(QPoint(left, top), s.image);
    }
    return true;
  }

 private:
  static constexpr int max_radius = 64, max_kept = 16;
  static constexpr size_t none = static_cast<size_t>(-1);
  struct stamp {
    int r = 0;
    QRgb pen = 0, brush = 0;
    double pen_width = 0;
    bool cosmetic = false, filled = false;
    QImage image;  // cut to the drawn pixels; null when none
    int dx = 0, dy = 0;  // offset of the image's corner from the centre
    int w = 0, h = 0;    // size of the image (0: nothing drawn)
    std::vector<QRgb> pixels;  // its pixels row after row, 0 where transparent
    bool opaque = false;       // every pixel either fully transparent or opaque
  };
  bool usable_ = false;
  std::vector<stamp> kept_;
  // The copy of the last style looked up (none: the shape is drawn).
  unsigned style_ = 0;
  int style_r_ = -1;
  bool style_filled_ = false;
  size_t current_ = none;
  // The image written straight into, with its pixels; the pixel rectangle
  // (inclusive) where straight writes may go.
  QImage* image_ = nullptr;
  uchar* bits_ = nullptr;
  qsizetype stride_ = 0;
  int x0_ = 0, y0_ = 0, x1_ = -1, y1_ = -1;

  static bool same(const stamp& s, int r, const QPen& pen, const QColor* fill) {
    return s.r == r && s.pen == pen.color().rgba() && s.pen_width == pen.widthF() && s.cosmetic == pen.isCosmetic() &&
           s.filled == (fill != nullptr) && (!fill || s.brush == fill->rgba());
  }
  size_t find(int r, const QPen& pen, const QColor* fill) {
    for (size_t i = 0; i < kept_.size(); ++i)
      if (same(kept_[i], r, pen, fill)) return i;
    if (kept_.size() >= max_kept) kept_.clear();
    stamp s;
    s.r = r;
    s.pen = pen.color().rgba();
    s.pen_width = pen.widthF();
    s.cosmetic = pen.isCosmetic();
    s.filled = fill != nullptr;
    if (fill) s.brush = fill->rgba();
    // Drawn about the centre of a canvas with room to spare, then cut to the
    // pixels the shape set.
    const int c = r + 4, side = 2 * c + 1;
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
      QPainter q(&canvas);
      q.setPen(pen);
      q.setBrush(fill ? QBrush(*fill) : QBrush(Qt::NoBrush));
      q.drawEllipse(QPointF(c, c), r, r);
    }
    int x0 = side, y0 = side, x1 = -1, y1 = -1;
    for (int y = 0; y < side; ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
      for (int x = 0; x < side; ++x)
        if (qAlpha(line[x]) != 0) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    }
    if (x1 >= 0) {
      s.image = canvas.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
      s.dx = x0 - c;
      s.dy = y0 - c;
      s.w = s.image.width();
      s.h = s.image.height();
      s.opaque = true;
      for (int y = 0; y < s.h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(s.image.constScanLine(y));
        for (int x = 0; x < s.w; ++x) {
          const QRgb v = qAlpha(line[x]) != 0 ? line[x] : 0;
          if (qAlpha(v) != 0 && qAlpha(v) != 255) s.opaque = false;
          s.pixels.push_back(v);
        }
      }
    }
    kept_.push_back(std::move(s));
    return kept_.size() - 1;
  }
};
}  // namespace

void copy_markers(bool on) { marker_copies = on; }

namespace {

// Where a text may show: the clipping rectangle the program set, else the
// whole drawing area.
QRectF text_area(const QPainter& p, int width, int height) {
  return p.hasClipping() ? p.clipBoundingRect() : QRectF(0, 0, width, height);
}

// A text drawn level or upright (at 90 or 270 degrees) that is longer than
// the drawing area it runs along is drawn in a smaller size of its font, so
// that the whole of it shows on a small window; any other stays as it is,
// and so does one the program clips to a part of the area (a file name in
// the plot frame is cut at the frame's edge, its start shown).
void fit_text(QPainter& p, const QString& t, double angle, const QRectF& area) {
  if (p.hasClipping()) return;
  const double turn = std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0);
  const bool level = turn == 0 || turn == 180, upright = turn == 90 || turn == 270;
  if (!level && !upright) return;
  const double room = level ? area.width() : area.height();
  const double length = QFontMetricsF(p.font()).horizontalAdvance(t);
  if (room <= 0 || length <= room) return;
  QFont f = p.font();
  f.setPointSizeF(std::max(4.0, f.pointSizeF() * room / length * 0.98));
  p.setFont(f);
}

// The top left corner (x, y) of a text drawn level or upright, moved the
// least that keeps the whole text within the area where it would run past
// one of its edges; a text that lies within it stays where it is.
void keep_text_inside(double& x, double& y, double length, double tall, double angle, const QRectF& area) {
  const double turn = std::fmod(std::fmod(angle, 360.0) + 360.0, 360.0);
  // The text's box relative to its corner, as the rotation about it lays it.
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (turn == 0) x1 = length, y1 = tall;
  else if (turn == 90) x1 = tall, y0 = -length;
  else if (turn == 180) x0 = -length, y0 = -tall;
  else if (turn == 270) x0 = -tall, y1 = length;
  else return;
  auto inside = [](double& at, double lo, double hi, double from, double to) {
    // A glyph's ink may stand out of the text's box by a pixel or two.
    lo -= 2;
    hi += 2;
    if (hi - lo > to - from) return;  // longer than the area even so: left as placed
    if (at + lo < from) at = from - lo;
    else if (at + hi > to) at = to - hi;
  };
  inside(x, x0, x1, area.left(), area.right());
  inside(y, y0, y1, area.top(), area.bottom());
}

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
  // Pixel coordinates taken on an area of another size are scaled to this
  // one, as fractions are; on the same area they are used as they are.
  const bool rescale = d.width > 0 && d.height > 0 && (d.width != width || d.height != height);
  const double px = rescale ? static_cast<double>(width) / d.width : 1.0;
  const double py = rescale ? static_cast<double>(height) / d.height : 1.0;
  const double pm = rescale ? mean / (0.5 * (d.width + d.height)) : 1.0;
  auto X = [&](const kit::draw_op& o, double v) { return o.pixels ? (rescale ? v * px : v) : v * width; };
  auto Y = [&](const kit::draw_op& o, double v) { return o.pixels ? (rescale ? v * py : v) : v * height; };
  QPen pen(Qt::black, 0);
  pen.setCosmetic(true);
  QColor brush = Qt::white;
  bool hollow = false;
  circle_stamps stamps(p);
  unsigned style = 0;  // changes of pen and brush
  p.setBrush(Qt::NoBrush);
  // The painter's brush, set only when a shape needs another one.
  bool painter_filled = false;
  QColor painter_brush;
  auto use_brush = [&](bool filled) {
    if (filled == painter_filled && (!filled || painter_brush == brush)) return;
    p.setBrush(filled ? QBrush(brush) : QBrush(Qt::NoBrush));
    painter_filled = filled;
    painter_brush = brush;
  };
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
        ++style;
        break;
      }
      case kit::op::brush:
        hollow = o.arg < 0;
        if (!hollow) brush = qcolour(o.arg);
        ++style;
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
        use_brush(false);
        p.drawRect(r);
        break;
      }
      case kit::op::circle: {
        const double r = o.pixels ? (rescale ? o.c * pm : o.c) : o.c * mean, x = X(o, o.a), y = Y(o, o.b);
        const bool filled = o.fill && !hollow;
        if (stamps.draw(p, x, y, r, pen, filled ? &brush : nullptr, style)) break;
        use_brush(filled);
        p.drawEllipse(QPointF(x, y), r, r);
        break;
      }
      case kit::op::text: {
        const QString t = QString::fromStdString(d.texts[static_cast<size_t>(o.arg)]);
        const double angle = o.c != 0 ? o.c : kit::font(font).angle;
        const QRectF area = text_area(p, width, height);
        p.save();
        fit_text(p, t, angle, area);
        const QFontMetricsF fm(p.font());
        double x = X(o, o.a), y = Y(o, o.b);
        if (o.fill) x -= fm.horizontalAdvance(t) / 2;
        // The position is the top left corner of the text, as the kit's callers place it.
        keep_text_inside(x, y, fm.horizontalAdvance(t), fm.height(), angle, area);
        p.setPen(text_colour);
        p.translate(x, y);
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
      case kit::op::polygon: {
        QPolygonF poly;
        const size_t a = static_cast<size_t>(o.a), n = static_cast<size_t>(o.b);
        for (size_t i = a; i < a + 2 * n && i + 1 < d.points.size(); i += 2)
          poly << QPointF(X(o, d.points[i]), Y(o, d.points[i + 1]));
        use_brush(o.fill && !hollow);
        p.drawPolygon(poly);
        break;
      }
      case kit::op::clip:
        if (o.fill) p.setClipRect(QRectF(QPointF(X(o, o.a), Y(o, o.b)), QPointF(X(o, o.c), Y(o, o.d))).normalized());
        else p.setClipping(false);
        stamps.clip_changed(p);
        break;
    }
  }
  flush();
}

bool render_png(const kit::drawable& d, int width, int height, const std::string& file) {
  return render_image(d, width, height, file, "PNG");
}

bool render_image(const kit::drawable& d, int width, int height, const std::string& file, const char* format) {
  ensure_app();
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    replay(p, d, width, height, 0);
  }
  return img.save(QString::fromStdString(file), format);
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

bool png_pixel(const std::string& file, int x, int y, kit::colour& c) {
  QImage img;
  if (!img.load(QString::fromStdString(file)) || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return false;
  const QRgb p = img.pixel(x, y);
  c = kit::rgb(qRed(p), qGreen(p), qBlue(p));
  return true;
}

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

int png_count_colour(const std::string& file, kit::colour c, double left, double top, double right, double bottom) {
  QImage img;
  if (!img.load(QString::fromStdString(file), "PNG")) return -1;
  const QRgb want = qRgb(kit::red(c), kit::green(c), kit::blue(c));
  const int x0 = static_cast<int>(left * img.width()), x1 = static_cast<int>(right * img.width());
  const int y0 = static_cast<int>(top * img.height()), y1 = static_cast<int>(bottom * img.height());
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, img.height()); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, img.width()); ++x)
      if ((img.pixel(x, y) & 0xffffff) == (want & 0xffffff)) ++n;
  return n;
}

}  // namespace platform::qt

#include <QPageSize>
#include <QPdfWriter>

namespace platform::qt {

bool render_pdf(const kit::drawable& d, int width, int height, const std::string& file) {
  ensure_app();
  QPdfWriter writer(QString::fromStdString(file));
  writer.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setResolution(72);
  QPainter p;
  if (!p.begin(&writer)) return false;
  replay(p, d, width, height, 0);
  return p.end();
}

}  // namespace platform::qt
