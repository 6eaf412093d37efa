#pragma once
// The image control of an image viewer cell: a 32-bit bitmap drawn scaled to fit the control and
// centred, by nearest neighbour or Lanczos-3, with overlay layers blended on top. Only the part of the
// control that needs painting is computed; there is never a scaled copy of the whole bitmap.

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <memory>
#include <vector>

#include <cstddef>  // size_t for the bitmap header
#include "app/image_viewer/Image_Viewer_Model.h"
#include "base/Bitmap32_Unit.h"

namespace qrn {

class TImage_Canvas;

// A bitmap over the image, placed by a rectangle in bitmap coordinates and scaled with the image.
class TImage_Layer {
 public:
  explicit TImage_Layer(TImage_Canvas* owner) : owner_(owner) {}

  TBitmap32 Bitmap;  // 0xAARRGGBB, blended over the image by its alpha
  // Where the layer lies, in the image bitmap's pixels.
  QRectF Location() const { return location_; }
  void Set_Location(const QRectF& r);
  bool Visible() const { return visible_; }
  void Set_Visible(bool v);
  // Linear stretch (true) or nearest neighbour (false).
  bool Linear = false;

  // Repaint suspension of the layer; Changed repaints unless suspended.
  void Begin_Update() { ++update_count_; }
  void End_Update();
  void Changed();

 private:
  TImage_Canvas* owner_;
  QRectF location_;
  bool visible_ = false;
  int update_count_ = 0;
};

class TImage_Canvas : public QWidget {
 public:
  explicit TImage_Canvas(QWidget* parent = nullptr);
  ~TImage_Canvas() override;

  TBitmap32& Bitmap() { return bitmap_; }
  const TBitmap32& Bitmap() const { return bitmap_; }
  // Stretch filter: Lanczos-3 when set, nearest neighbour otherwise.
  bool Interpolated() const { return interpolated_; }
  void Set_Interpolated(bool v);
  // The image fills its scroll box (fit) instead of taking its own size.
  bool Fit_Mode() const { return fit_mode_; }
  void Set_Fit_Mode(bool v) { fit_mode_ = v; }

  // Repaint suspension; Changed repaints unless suspended.
  void Begin_Update() { ++update_count_; }
  void End_Update();
  void Changed();

  TImage_Layer* Add_Layer();
  const std::vector<std::unique_ptr<TImage_Layer>>& Layers() const { return layers_; }

  // Where the bitmap is drawn in the control.
  TDrawn_Rect Drawn() const;
  // Control -> bitmap coordinates.
  QPoint Control_To_Bitmap(QPoint p) const;
  // Bitmap (fractional) -> control coordinates.
  QPointF Bitmap_To_Control(QPointF p) const;

  // The bitmap with its visible layers at its own size (what printing takes).
  QImage Paint_To_Bitmap() const;
  // Pixels computed by the last paint (the visible part only).
  int64_t Last_Painted_Pixels() const { return last_painted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBitmap32 bitmap_;
  bool interpolated_ = false;
  bool fit_mode_ = false;
  int update_count_ = 0;
  std::vector<std::unique_ptr<TImage_Layer>> layers_;
  QImage buffer_;  // reused region buffer
  int64_t last_painted_ = 0;
};

// Wraps a bitmap's pixels (no copy) as an image of the given format.
QImage Wrap_Bitmap(const TBitmap32& bitmap, QImage::Format format);

}  // namespace qrn
