#pragma once
// The level/window slider (three thumbs on a picture ruler) and the single-thumb slider as widgets. The
// values, layout and interaction live in the models of OXT_Level_Window_Slider_Model; these classes hold
// the pictures, paint with QPainter and translate Qt's events.

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "base/Color_Unit.h"
#include "components/OXT_Level_Window_Slider_Model.h"

class QPainter;

namespace qrn {

// The repeat timer of a ruler press on a QTimer.
class TQt_Slider_Timer : public TSlider_Timer {
 public:
  TQt_Slider_Timer();
  void Start(int interval_ms) override;
  void Stop() override;

 private:
  QTimer timer_;
};

// The widget glue both sliders share: the slot pictures, the host hooks of the core and Qt's input,
// focus and enable events forwarded to it. The derived constructor calls Create_Widget_Pictures, so
// that the core reaches the final overrides (ruler building, hint) while it loads the defaults.
template <class TCore>
class TSlider_Widget : public QWidget, public TCore {
 public:
  explicit TSlider_Widget(QWidget* parent);
  ~TSlider_Widget() override;

  // Slot pictures. Writing a null image restores the slot's default picture.
  QImage Image(T_Slider_Image slot) const { return images_[slot]; }
  void Set_Image(T_Slider_Image slot, const QImage& picture);
  // The ruler as built for the current size.
  const QImage& Ruler_Bitmap() const { return ruler_bitmap_; }
  // The background colour: the parent's while ParentColor is set (the default); an own colour clears it.
  TColor Color() const;
  void Set_Color(TColor color);
  bool ParentColor() const { return parent_color_; }
  void Set_ParentColor(bool value);

  // Draws the tick marks instead of the default ones when assigned.
  std::function<void(QPainter&)> OnDrawPoints;
  virtual void Default_Draw_Points(QPainter& painter, int32_t step, int32_t normal_length, int32_t extreme_length) = 0;

 protected:
  void Create_Widget_Pictures();
  // Bevel, background, ruler, focus frame (inset 2 across and `focus_inset_y` down) and tick marks;
  // returns the bounds rectangle.
  TSlider_Rect Paint_Background(QPainter& p, int focus_inset_y);

  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

  void Invalidate() override;
  void Invalidate_Rect(const TSlider_Rect& r) override;
  void Repaint_Now() override;
  bool Can_Focus() const override;
  void Take_Focus() override;
  void Capture_Mouse() override;
  void Release_Mouse() override;
  bool Has_Mouse_Capture() const override;
  void Set_Bounds_Size(int32_t width, int32_t height) override;
  TSlider_Size Load_Picture(T_Slider_Image slot, const std::string& name) override;

  std::array<QImage, Slider_Image_Count> images_;
  QImage ruler_bitmap_;
  bool parent_color_ = true;
};

extern template class TSlider_Widget<TLevel_Window_Slider_Model>;
extern template class TSlider_Widget<TCustom_Slider_Model>;

class TOXT_Level_Window_Slider : public TSlider_Widget<TLevel_Window_Slider_Model> {
  Q_OBJECT

 public:
  explicit TOXT_Level_Window_Slider(QWidget* parent = nullptr);

  QImage Image_Main_Thumb() const { return images_[si_Main_Thumb]; }
  void Set_Image_Main_Thumb(const QImage& picture) { Set_Image(si_Main_Thumb, picture); }
  QImage Image_Left_Thumb() const { return images_[si_Left_Thumb]; }
  void Set_Image_Left_Thumb(const QImage& picture) { Set_Image(si_Left_Thumb, picture); }
  QImage Image_Right_Thumb() const { return images_[si_Right_Thumb]; }
  void Set_Image_Right_Thumb(const QImage& picture) { Set_Image(si_Right_Thumb, picture); }
  QImage Image_Ruler() const { return images_[si_Ruler]; }
  void Set_Image_Ruler(const QImage& picture) { Set_Image(si_Ruler, picture); }

  void Default_Draw_Points(QPainter& painter, int32_t step, int32_t normal_length, int32_t extreme_length) override;

  QSize sizeHint() const override { return QSize(150, 40); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void Build_Ruler_Picture(T_Slider_Image slot, TSlider_Size size) override;
  void Hint_Changed(const std::string& hint) override;
};

class TOXT_Custom_Slider : public TSlider_Widget<TCustom_Slider_Model> {
  Q_OBJECT

 public:
  explicit TOXT_Custom_Slider(QWidget* parent = nullptr);

  QImage ImageHThumb() const { return images_[si_H_Thumb]; }
  void Set_ImageHThumb(const QImage& picture) { Set_Image(si_H_Thumb, picture); }
  QImage ImageHRuler() const { return images_[si_H_Ruler]; }
  void Set_ImageHRuler(const QImage& picture) { Set_Image(si_H_Ruler, picture); }
  QImage ImageVThumb() const { return images_[si_V_Thumb]; }
  void Set_ImageVThumb(const QImage& picture) { Set_Image(si_V_Thumb, picture); }
  QImage ImageVRuler() const { return images_[si_V_Ruler]; }
  void Set_ImageVRuler(const QImage& picture) { Set_Image(si_V_Ruler, picture); }

  void Default_Draw_Points(QPainter& painter, int32_t step, int32_t normal_length, int32_t extreme_length) override;

  QSize sizeHint() const override { return Orientation() == soHorizontal ? QSize(150, 40) : QSize(40, 150); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void Build_Ruler_Picture(T_Slider_Image slot, TSlider_Size size) override;
};

// The published single-thumb slider; it adds nothing.
class TOXT_Slider : public TOXT_Custom_Slider {
  Q_OBJECT

 public:
  explicit TOXT_Slider(QWidget* parent = nullptr) : TOXT_Custom_Slider(parent) {}
};

}  // namespace qrn
