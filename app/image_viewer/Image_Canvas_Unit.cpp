/*
 * Paints an image bitmap scaled into a widget, with overlay layers on top, and converts between
 * control and bitmap coordinates. Layers and the canvas share one repaint rule: Changed schedules
 * a repaint only while no Begin_Update is pending, and a layer's Changed goes through its owner
 * canvas. paintEvent stretches only the exposed part of the drawn rectangle into a reused buffer,
 * then draws each visible layer clipped to that part. Paint_To_Bitmap composes the same picture at
 * the bitmap's own size.
 */
#include "app/image_viewer/Image_Canvas_Unit.h"

#include <QPaintEvent>
#include <QPainter>

#include "app/common/Image_Stretch_Unit.h"

namespace qrn {

void TImage_Layer::Set_Location(const QRectF& r) {
  // Setting an equal value does not repaint.
  if (r == location_) return;
  location_ = r;
  Changed();
}

void TImage_Layer::Set_Visible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Changed();
}

void TImage_Layer::End_Update() {
  // An unmatched End_Update leaves the count at 0 and just repaints.
  if (update_count_ > 0) --update_count_;
  if (update_count_ == 0) Changed();
}

void TImage_Layer::Changed() {
  // A layer's change goes through its canvas, so the canvas's own suspension also holds it back.
  if (update_count_ == 0 && owner_) owner_->Changed();
}

QImage Wrap_Bitmap(const TBitmap32& bitmap, QImage::Format format) {
  if (bitmap.Empty()) return QImage();
  // The stride is four bytes per pixel. The image refers to the bitmap's memory, so it must not
  // outlive the bitmap.
  return QImage(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                qsizetype(bitmap.Width()) * 4, format);
}

TImage_Canvas::TImage_Canvas(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Qt does not clear the widget before painting, because paintEvent fills every exposed pixel:
  // the picture's part from the buffer and the rest with the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TImage_Canvas::~TImage_Canvas() = default;

void TImage_Canvas::Set_Interpolated(bool v) {
  if (v == interpolated_) return;
  interpolated_ = v;
  Changed();
}

void TImage_Canvas::End_Update() {
  if (update_count_ > 0) --update_count_;
  if (update_count_ == 0) Changed();
}

void TImage_Canvas::Changed() {
  if (update_count_ == 0) update();
}

TImage_Layer* TImage_Canvas::Add_Layer() {
  // The canvas owns its layers, and they are painted in the order added, later ones on top.
  layers_.push_back(std::make_unique<TImage_Layer>(this));
  return layers_.back().get();
}

TDrawn_Rect TImage_Canvas::Drawn() const { return Drawn_Rect(width(), height(), bitmap_.Width(), bitmap_.Height()); }

QPoint TImage_Canvas::Control_To_Bitmap(QPoint p) const {
  const TDrawn_Rect r = Drawn();
  return QPoint(qrn::Control_To_Bitmap(p.x(), r.Left, r.Width, bitmap_.Width()),
                qrn::Control_To_Bitmap(p.y(), r.Top, r.Height, bitmap_.Height()));
}

QPointF TImage_Canvas::Bitmap_To_Control(QPointF p) const {
  const TDrawn_Rect r = Drawn();
  // An empty bitmap would divide by zero, so every point maps to the drawn origin. Otherwise, with
  // a drawn width of 400 for a 200-pixel bitmap, x = 10 maps to Left + 20.
  if (bitmap_.Empty()) return QPointF(r.Left, r.Top);
  return QPointF(r.Left + p.x() * r.Width / bitmap_.Width(), r.Top + p.y() * r.Height / bitmap_.Height());
}

QImage TImage_Canvas::Paint_To_Bitmap() const {
  // The conversion makes a copy, so the result owns its pixels and layers can be drawn into it.
  QImage out = Wrap_Bitmap(bitmap_, QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
  if (out.isNull()) return out;
  // Colour voxels carry alpha 0: the picture is opaque.
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const auto& layer : layers_) {
    if (!layer->Visible() || layer->Bitmap.Empty()) continue;
    p.setRenderHint(QPainter::SmoothPixmapTransform, layer->Linear);
    // Location is in bitmap pixels, so each layer lands at its own size here.
    p.drawImage(layer->Location(), Wrap_Bitmap(layer->Bitmap, QImage::Format_ARGB32));
  }
  return out;
}

void TImage_Canvas::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QRect exposed = event->rect();
  const TDrawn_Rect d = Drawn();
  const QRect drawn(d.Left, d.Top, d.Width, d.Height);
  const QRect region = exposed.intersected(drawn);
  // Background around the picture.
  const QColor back = palette().color(QPalette::Window);
  // The background fills only the exposed parts outside the picture.
  for (const QRect& r : (QRegion(exposed) - QRegion(region))) p.fillRect(r, back);
  // A paint that draws no picture reports 0 pixels.
  last_painted_ = 0;
  if (region.isEmpty() || bitmap_.Empty()) return;

  // The buffer only grows, and is reused by later paints of equal or smaller regions.
  if (buffer_.width() < region.width() || buffer_.height() < region.height())
    buffer_ = QImage(std::max(region.width(), buffer_.width()), std::max(region.height(), buffer_.height()),
                     QImage::Format_RGB32);
  TStretch_Region s;
  s.Drawn_Width = d.Width;
  s.Drawn_Height = d.Height;
  // The region is given relative to the drawn rectangle. With the picture drawn from x = 50 and an
  // exposed part starting at x = 80, X0 is 30.
  s.X0 = region.left() - d.Left;
  s.Y0 = region.top() - d.Top;
  s.Width = region.width();
  s.Height = region.height();
  uint32_t* bits = reinterpret_cast<uint32_t*>(buffer_.bits());
  const int32_t stride = int32_t(buffer_.bytesPerLine() / 4);
  if (interpolated_)
    Stretch_Lanczos(bitmap_, s, bits, stride);
  else
    Stretch_Nearest(bitmap_, s, bits, stride);
  p.drawImage(region.topLeft(), buffer_, QRect(0, 0, region.width(), region.height()));
  last_painted_ = int64_t(region.width()) * region.height();

  // Layers are clipped to the same region, so they never cover the background filled above.
  p.setClipRect(region);
  for (const auto& layer : layers_) {
    if (!layer->Visible() || layer->Bitmap.Empty()) continue;
    const QRectF loc = layer->Location();
    // A layer's bitmap-pixel rectangle is mapped through the same fit as the image, so it scales
    // and moves with it.
    const QPointF a = Bitmap_To_Control(loc.topLeft()), b = Bitmap_To_Control(loc.bottomRight());
    p.setRenderHint(QPainter::SmoothPixmapTransform, layer->Linear);
    p.drawImage(QRectF(a, b), Wrap_Bitmap(layer->Bitmap, QImage::Format_ARGB32));
  }
}

}  // namespace qrn
