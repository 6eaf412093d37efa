#pragma once
// The framed group of controls: a caption at twelve places (turned on the sides), its own caption
// font, an optional border, an embossed caption when disabled, and enabling or disabling all children
// with the box (each child may be left alone by a handler).

#include <QFont>
#include <QWidget>
#include <functional>
#include <string>

#include "base/Color_Unit.h"
#include "components/OXT_GroupBoxEx_Model.h"
#include "platform/Align_Unit.h"
#include "platform/Component_State.h"

class QPainter;

namespace qrn {

class TGroupBoxOptions {
 public:
  TGroupBoxOptions();
  std::function<void()> OnChange;

  bool CaptionSpaces() const { return caption_spaces_; }
  void Set_CaptionSpaces(bool v);
  bool ShowBorder() const { return show_border_; }
  void Set_ShowBorder(bool v);
  const QFont& CaptionFont() const { return caption_font_; }
  void Set_CaptionFont(const QFont& font);
  TGroupBoxCaptionPos CaptionPos() const { return caption_pos_; }
  void Set_CaptionPos(TGroupBoxCaptionPos v);

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  bool caption_spaces_ = true;
  bool show_border_ = true;
  QFont caption_font_;
  TGroupBoxCaptionPos caption_pos_ = gbTopLeft;
};

// True for fonts that can be drawn turned (the original platform's bitmap fonts cannot).
bool Is_TrueType_Font(const QFont& font);

class TCustomGroupBoxEx : public QWidget, public TComponent_State {
 public:
  explicit TCustomGroupBoxEx(QWidget* parent = nullptr);
  ~TCustomGroupBoxEx() override;

  TGroupBoxOptions& Advanced() { return advanced_; }
  const std::string& Caption() const { return caption_; }
  void Set_Caption(const std::string& text);
  TColor Color() const;
  void Set_Color(TColor c);
  bool Ctl3D() const { return ctl3d_; }
  void Set_Ctl3D(bool v);
  bool Enabled() const { return Own_Enabled(this); }
  void Set_Enabled(bool v) { Set_Control_Enabled(this, v); }
  TAlign Align() const { return Align_Of(this); }
  void Set_Align(TAlign a) { qrn::Set_Align(this, a); }

  // The client rectangle the children are aligned in: one line of the control font off the top,
  // then 1 pixel (2 with Ctl3D) off every side.
  QRect Client_Rect() const;

  // (box, child, the box's new state, handled): handled leaves the child alone.
  std::function<void(TCustomGroupBoxEx*, QWidget*, bool, bool&)> OnEnableDisableQuery;
  // (box, painter, caption rectangle, handled): handled draws the caption transparently.
  std::function<void(TCustomGroupBoxEx*, QPainter&, const TRect&, bool&)> OnPaintCaptionBackground;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Paint_Caption(QPainter& p);
  TGroupBoxOptions advanced_;
  std::string caption_;
  bool ctl3d_ = true;
  TAligner* aligner_;
};

class TOXT_GroupBoxEx : public TCustomGroupBoxEx {
 public:
  explicit TOXT_GroupBoxEx(QWidget* parent = nullptr) : TCustomGroupBoxEx(parent) {}
};

}  // namespace qrn
