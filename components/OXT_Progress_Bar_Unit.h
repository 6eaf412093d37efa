#pragma once
// The segmented progress bar: a percentage as a row (or column) of filled segments with the
// percentage as text over them, composed off screen and copied in one step.

#include <QImage>
#include <QWidget>
#include <functional>

#include "base/Color_Unit.h"
#include "components/OXT_Progress_Bar_Model.h"
#include "platform/Align_Unit.h"

namespace qrn {

class TOXT_Progress_Bar : public QWidget {
 public:
  explicit TOXT_Progress_Bar(QWidget* parent = nullptr);

  StyleType BorderStyle() const { return border_style_; }
  void Set_BorderStyle(StyleType v);
  int32_t XSegmentGap() const { return geometry_.XSegmentGap; }
  void Set_XSegmentGap(int32_t v);
  int32_t YSegmentGap() const { return geometry_.YSegmentGap; }
  void Set_YSegmentGap(int32_t v);
  int32_t SegmentWidth() const { return geometry_.SegmentWidth; }
  void Set_SegmentWidth(int32_t v);
  TColor SegmentColor() const { return segment_color_; }
  void Set_SegmentColor(TColor c);
  TColor BackGroundColor() const { return background_color_; }
  void Set_BackGroundColor(TColor c);
  int32_t Progress() const { return progress_; }
  void Set_Progress(int32_t v);
  TGaugeKind Kind() const { return geometry_.Kind; }
  void Set_Kind(TGaugeKind v);
  bool ShowText() const { return show_text_; }
  void Set_ShowText(bool v);
  TAlign Align() const { return Align_Of(this); }
  void Set_Align(TAlign a) { qrn::Set_Align(this, a); }

  // The picture of the last paint (the off-screen bitmap).
  const QImage& Off_Screen_Bitmap() const { return off_screen_; }

  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Compose();
  QImage off_screen_;
  TPb_Geometry geometry_;
  int32_t progress_ = 0;
  TColor background_color_;
  TColor segment_color_ = 0x800000;
  StyleType border_style_ = st95Lowered;
  bool show_text_ = true;
};

}  // namespace qrn
